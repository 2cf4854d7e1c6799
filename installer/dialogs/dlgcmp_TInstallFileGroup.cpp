// The file-group page's dialog-component unit.
#include "installer/dialogs/dlgcmp_TInstallFileGroup.h"

#include <utility>

#include "installer/dialogs/ordlg_FileGroupSelect.h"

// std::exchange clears the global before the entry is withdrawn, so repeated calls, or one made
// with no registration, do nothing.
void WithdrawFileGroupSelectFormClass() {
  if (TBIFEntry* entry = std::exchange(FileGroupSelectFormRegistration, nullptr)) {
    UnregisterInstallForm(entry);
  }
}
