// The welcome page's dialog-component unit. This program places no welcome component on a
// form, so the unit only withdraws the page's start-up registration: the page is never shown.
#pragma once

// Removes the entry RegisterWelcomeFormClass made (nothing when there is none).
void WithdrawWelcomeFormClass();
