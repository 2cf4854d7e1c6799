// The reboot page's dialog-component unit. This program places no reboot component on a form,
// so the unit only withdraws the page's start-up registration.
#pragma once

void WithdrawRebootFormClass();
