// The good-install page.
#include "installer/dialogs/ordlg_GoodInstallForm.h"

IMPLEMENT_FORM_CLASS(TGoodInstallForm)

TGoodInstallForm::TGoodInstallForm(TComponent* owner) : TResultInstallForm(owner) {
  // Ties the page to the after-good-install dialog manager and sets Order to 10.
  DM = FindDialogManager(dmAfterGoodInstall);
  Order = 10;
}

void TGoodInstallForm::DescribeClass(TClassBuilder<TGoodInstallForm>& c) {
  // Only Label1 is bound here; the panels, buttons and picture are declared in TResultInstallForm,
  // whose own DescribeClass binds them.
  c.Field("Label1", &TGoodInstallForm::Label1);
}
