// The good-install dialog component.
#include "installer/dialogs/dlgcmp_TGoodInstallationDlg.h"

#include "installer/dialogs/ordlg_GoodInstallForm.h"

IMPLEMENT_CLASS(TGoodInstallationDlg)

TGoodInstallationDlg::TGoodInstallationDlg(TComponent* owner)
    : TResultInstallationDlg(owner, TGoodInstallForm::StaticClassInfo(), dmAfterGoodInstall,
                             dcGoodInstall) {}

// The same class handed to TResultInstallationDlg's constructor, so the inherited modal ShowDialog
// makes the same form the wizard would.
const TClassInfo& TGoodInstallationDlg::FormClass() const {
  return TGoodInstallForm::StaticClassInfo();
}
