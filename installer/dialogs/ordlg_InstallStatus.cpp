// The plain status window.
#include "installer/dialogs/ordlg_InstallStatus.h"

IMPLEMENT_FORM_CLASS(TInstallStatusForm)

void TInstallStatusForm::DescribeClass(TClassBuilder<TInstallStatusForm>& c) {
  // Each string names a component of the form and is paired with the member that refers to it; all
  // four members start as nullptr.
  c.Field("pnlBack", &TInstallStatusForm::pnlBack);
  c.Field("Image1", &TInstallStatusForm::Image1);
  c.Field("pnlMessage", &TInstallStatusForm::pnlMessage);
  c.Field("lblMessage", &TInstallStatusForm::lblMessage);
  // The control classes this form holds: panels, an image and a label.
  c.Uses<TPanel, TImage, TLabel>();
}
