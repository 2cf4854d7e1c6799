// The reboot page's dialog-component unit.
#include "installer/dialogs/dlgcmp_TReboot.h"

#include <utility>

#include "installer/dialogs/ordlg_Reboot.h"

// Clears the global first, then withdraws the old entry; when nothing was registered, nothing
// happens.
void WithdrawRebootFormClass() {
  if (TBIFEntry* entry = std::exchange(RebootFormRegistration, nullptr))
    UnregisterInstallForm(entry);
}
