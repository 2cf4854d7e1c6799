// The welcome page.
#include "installer/dialogs/ordlg_WelcomeDlg.h"

TBIFEntry* WelcomeFormRegistration = nullptr;

void RegisterWelcomeFormClass() {
  WelcomeFormRegistration = RegisterInstallForm(TWelcomeForm::StaticClassInfo(), nullptr);
}

IMPLEMENT_FORM_CLASS(TWelcomeForm)

TWelcomeForm::TWelcomeForm(TComponent* owner) : TBaseInstallForm(owner) {
  // Ties the page to the before-install manager with Order 5, which is lower than the 10 that the
  // reboot and good-install pages use.
  DM = FindDialogManager(dmBeforeInstall);
  Order = 5;
}

void TWelcomeForm::DescribeClass(TClassBuilder<TWelcomeForm>& c) {
  c.Field("Panel1", &TWelcomeForm::Panel1);
  c.Field("Panel2", &TWelcomeForm::Panel2);
  c.Field("Panel3", &TWelcomeForm::Panel3);
  c.Field("Panel4", &TWelcomeForm::Panel4);
  c.Field("Bevel1", &TWelcomeForm::Bevel1);
  c.Field("BackBtn", &TWelcomeForm::BackBtn);
  c.Field("ProceedBtn", &TWelcomeForm::ProceedBtn);
  // CancelBtn takes the place of the result pages' Finish button; among these forms, only this one
  // binds a cancel handler.
  c.Field("CancelBtn", &TWelcomeForm::CancelBtn);
  c.Field("ThemeBitmap", &TWelcomeForm::ThemeBitmap);
  c.Field("Label1", &TWelcomeForm::Label1);
  c.Field("Label2", &TWelcomeForm::Label2);
  c.Field("Label3", &TWelcomeForm::Label3);
  c.Field("Label6", &TWelcomeForm::Label6);
  c.Field("Label7", &TWelcomeForm::Label7);
  c.Handler("FormCreate", &TWelcomeForm::FormCreate);
  c.Handler("BackBtnClick", &TWelcomeForm::BackBtnClick);
  c.Handler("ProceedBtnClick", &TWelcomeForm::ProceedBtnClick);
  c.Handler("CancelBtnClick", &TWelcomeForm::CancelBtnClick);
  c.Uses<TPanel, TBevel, TTranslateBitBtn, TImage, TTranslateLabel>();
}

void TWelcomeForm::FormCreate(TObject*) {
  if (ThemeBitmap->Picture()->Empty()) LoadDefaultThemeBitmap(ThemeBitmap->Picture());
}

void TWelcomeForm::InitPage() {
  // The base InitPage runs first, and then Previous is hidden on the first page.
  TBaseInstallForm::InitPage();
  // Unlike on the result pages, ProceedBtn's visibility is left as the form was streamed, so Next
  // shows even when this is the last page.
  BackBtn->SetVisible(!IsFirst());
  // Focus goes to Next only when the button and the form are both visible.
  if (ProceedBtn->Visible() && Visible()) ProceedBtn->SetFocus();
}

void TWelcomeForm::BackBtnClick(TObject*) { GoBack(); }

void TWelcomeForm::ProceedBtnClick(TObject*) { GoNext(); }

// Cancelling is handed to CancelWithConfirm from the base class instead of closing the form here.
void TWelcomeForm::CancelBtnClick(TObject*) { CancelWithConfirm(); }
