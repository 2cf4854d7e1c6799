// The reboot page.
#include "installer/dialogs/ordlg_Reboot.h"

#include "installer/components/engine/cmp_TInstall.h"

// Holds the entry that RegisterInstallForm returns; it stays null until RegisterRebootFormClass
// runs.
TBIFEntry* RebootFormRegistration = nullptr;

void RegisterRebootFormClass() {
  RebootFormRegistration = RegisterInstallForm(TRebootForm::StaticClassInfo(), nullptr);
}

namespace {

// Item indexes of RG: Yes is the first item and No the second; InitPage and RGClick both compare
// against these.
constexpr int kRebootYes = 0;
constexpr int kRebootNo = 1;

}  // namespace

IMPLEMENT_FORM_CLASS(TRebootForm)

TRebootForm::TRebootForm(TComponent* owner) : TBaseInstallForm(owner) {
  DM = FindDialogManager(dmReboot);
  Order = 10;
}

void TRebootForm::DescribeClass(TClassBuilder<TRebootForm>& c) {
  c.Field("Panel1", &TRebootForm::Panel1);
  c.Field("Panel2", &TRebootForm::Panel2);
  c.Field("Panel3", &TRebootForm::Panel3);
  c.Field("Panel4", &TRebootForm::Panel4);
  c.Field("Bevel1", &TRebootForm::Bevel1);
  c.Field("BackBtn", &TRebootForm::BackBtn);
  c.Field("ProceedBtn", &TRebootForm::ProceedBtn);
  c.Field("FinishBtn", &TRebootForm::FinishBtn);
  c.Field("ThemeBitmap", &TRebootForm::ThemeBitmap);
  c.Field("Label1", &TRebootForm::Label1);
  c.Field("Label2", &TRebootForm::Label2);
  c.Field("RG", &TRebootForm::RG);
  c.Handler("FormCreate", &TRebootForm::FormCreate);
  c.Handler("BackBtnClick", &TRebootForm::BackBtnClick);
  c.Handler("ProceedBtnClick", &TRebootForm::ProceedBtnClick);
  c.Handler("RGClick", &TRebootForm::RGClick);
  c.Uses<TPanel, TBevel, TTranslateBitBtn, TImage, TTranslateLabel, TRadioGroup>();
}

void TRebootForm::FormCreate(TObject*) {
  if (ThemeBitmap->Picture()->Empty()) LoadDefaultThemeBitmap(ThemeBitmap->Picture());
}

void TRebootForm::InitPage() {
  TBaseInstallForm::InitPage();
  BackBtn->SetVisible(!IsFirst());
  ProceedBtn->SetVisible(!IsLast());
  // Finish is shown exactly where Next is hidden, that is on the last page.
  FinishBtn->SetVisible(!ProceedBtn->Visible());
  // Focus goes to Next only when the button and the form are both shown; Finish is never given the
  // focus on this page.
  if (ProceedBtn->Visible() && Visible()) ProceedBtn->SetFocus();
  // While this flag is set, RGClick returns at once, so if setting ItemIndex below raises the
  // click handler, the page's own default is not written back to GlobalInstall->Reboot.
  updatingChoice_ = true;
  // No is the default; it stays when there is no install object or when its Reboot is false.
  RG->SetItemIndex(kRebootNo);
  if (GlobalInstall != nullptr && GlobalInstall->Reboot) RG->SetItemIndex(kRebootYes);
  updatingChoice_ = false;
}

void TRebootForm::BackBtnClick(TObject*) { GoBack(); }

void TRebootForm::ProceedBtnClick(TObject*) { GoNext(); }

void TRebootForm::RGClick(TObject*) {
  // The handler ignores changes made by InitPage and does nothing when there is no install object
  // to write to.
  if (updatingChoice_ || GlobalInstall == nullptr) return;
  // Any index other than Yes, including -1 for no selection, stores false.
  GlobalInstall->Reboot = RG->ItemIndex() == kRebootYes;
}
