// The bad-install page.
#include "installer/dialogs/ordlg_BadInstallForm.h"

IMPLEMENT_FORM_CLASS(TBadInstallForm)

TBadInstallForm::TBadInstallForm(TComponent* owner) : TResultInstallForm(owner) {
  // Takes whichever after-bad-install manager exists when the page is made, or null. Order 10
  // places the page among that wizard's pages.
  DM = FindDialogManager(dmAfterBadInstall);
  Order = 10;
}

void TBadInstallForm::DescribeClass(TClassBuilder<TBadInstallForm>& c) {
  c.Field("TopLabel", &TBadInstallForm::TopLabel);
}
