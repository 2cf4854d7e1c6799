// The shared part of the result dialog components.
#include "installer/dialogs/dlgcmp_ResultDlg.h"

#include "installer/dialogs/ordlg_ResultForm.h"

// Shared result-page component: construction registers the given form class with this component
// and stores the manager found for its type, destruction withdraws that entry, and with no manager
// the component calls Execute itself on its result code.
IMPLEMENT_CLASS(TResultInstallationDlg)

TResultInstallationDlg::TResultInstallationDlg(TComponent* owner, const TClassInfo& formClass,
                                               TManagerType managerType, std::int32_t resultCode)
    : TBaseInstallDlg(owner), resultCode_(resultCode) {
  Order = 10;
  formEntry_ = RegisterInstallForm(formClass, this);
  StoreDialogManager(FindDialogManager(managerType));
}

TResultInstallationDlg::~TResultInstallationDlg() { UnregisterInstallForm(formEntry_); }

void TResultInstallationDlg::DialogMessage(TInstallContainer* Sender, std::int32_t Code,
                                           TObject* PO) {
  TBaseInstallDlg::DialogMessage(Sender, Code, PO);
  // The base handling runs first; Execute is reached only when no manager was stored and Code
  // equals the code given at construction.
  if (DialogManager() == nullptr && Code == resultCode_) Execute();
}

void TResultInstallationDlg::AssignDialogProperties() {
  TBaseInstallDlg::AssignDialogProperties();
  auto* form = dynamic_cast<TResultInstallForm*>(Form());
  if (form == nullptr) return;
  form->BackBtn->Hide();
  form->ProceedBtn->SetModalResult(mrOk);
  form->FinishBtn->SetModalResult(mrOk);
  LoadThemeBitmap(form->ThemeBitmap->Picture());
}
