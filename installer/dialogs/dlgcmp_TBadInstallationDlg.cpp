// The bad-install dialog component.
#include "installer/dialogs/dlgcmp_TBadInstallationDlg.h"

#include "installer/dialogs/ordlg_BadInstallForm.h"

// Binds the shared result component to the bad-install form, the after-bad-install manager type
// and dcBadInstall; FormClass returns that same form class.
IMPLEMENT_CLASS(TBadInstallationDlg)

TBadInstallationDlg::TBadInstallationDlg(TComponent* owner)
    : TResultInstallationDlg(owner, TBadInstallForm::StaticClassInfo(), dmAfterBadInstall,
                             dcBadInstall) {}

const TClassInfo& TBadInstallationDlg::FormClass() const {
  return TBadInstallForm::StaticClassInfo();
}
