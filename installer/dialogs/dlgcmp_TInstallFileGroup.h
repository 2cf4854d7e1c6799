// The file-group page's dialog-component unit. This program places no file-group component on
// a form, so the unit only withdraws the page's start-up registration.
#pragma once

void WithdrawFileGroupSelectFormClass();
