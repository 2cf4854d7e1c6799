// The two start-up modes that need no form: the live preview inside a window of the
// display settings, and the change of the screen-saver password.
#pragma once

// Asks the system's password service to change the screen-saver password, owned by
// ParentWindow; returns when its dialog has closed, or at once when the service is
// not there. Nothing is shown when it is missing.
void ChangePassword();
