// The change-disk form's dialog-component unit. This program places no change-disk component
// on a form, so the unit only withdraws the form's start-up registration.
#pragma once

void WithdrawChangeDiskFormClass();
