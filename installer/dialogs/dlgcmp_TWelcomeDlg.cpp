// The welcome page's dialog-component unit.
#include "installer/dialogs/dlgcmp_TWelcomeDlg.h"

#include <utility>

#include "installer/dialogs/ordlg_WelcomeDlg.h"

// std::exchange leaves the global null, so the entry is withdrawn at most once, however often this
// runs.
void WithdrawWelcomeFormClass() {
  if (TBIFEntry* entry = std::exchange(WelcomeFormRegistration, nullptr))
    UnregisterInstallForm(entry);
}
