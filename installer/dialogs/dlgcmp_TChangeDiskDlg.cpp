// The change-disk form's dialog-component unit.
#include "installer/dialogs/dlgcmp_TChangeDiskDlg.h"

#include <utility>

#include "installer/dialogs/ordlg_ChangeDisk.h"

// std::exchange leaves the global null before the entry is withdrawn, so a second call, or one
// made with no registration, does nothing.
void WithdrawChangeDiskFormClass() {
  if (TBCDFEntry* entry = std::exchange(ChangeDiskFormRegistration, nullptr)) {
    UnregisterChangeDiskForm(entry);
  }
}
