// The shared part of the result pages.
#include "installer/dialogs/ordlg_ResultForm.h"

IMPLEMENT_CLASS(TResultInstallForm)

void TResultInstallForm::DescribeClass(TClassBuilder<TResultInstallForm>& c) {
  c.Field("Panel1", &TResultInstallForm::Panel1);
  c.Field("Panel2", &TResultInstallForm::Panel2);
  c.Field("Panel3", &TResultInstallForm::Panel3);
  c.Field("Panel4", &TResultInstallForm::Panel4);
  c.Field("Bevel1", &TResultInstallForm::Bevel1);
  c.Field("BackBtn", &TResultInstallForm::BackBtn);
  c.Field("ProceedBtn", &TResultInstallForm::ProceedBtn);
  c.Field("FinishBtn", &TResultInstallForm::FinishBtn);
  c.Field("ThemeBitmap", &TResultInstallForm::ThemeBitmap);
  c.Handler("FormCreate", &TResultInstallForm::FormCreate);
  c.Handler("BackBtnClick", &TResultInstallForm::BackBtnClick);
  c.Handler("ProceedBtnClick", &TResultInstallForm::ProceedBtnClick);
  c.Uses<TPanel, TBevel, TTranslateBitBtn, TImage, TTranslateLabel>();
}

void TResultInstallForm::FormCreate(TObject*) {
  // Only an empty picture is replaced, so a bitmap stored with the form is kept.
  if (ThemeBitmap->Picture()->Empty()) LoadDefaultThemeBitmap(ThemeBitmap->Picture());
}

void TResultInstallForm::InitPage() {
  TBaseInstallForm::InitPage();
  // On a manager with one page, IsFirst and IsLast are both true, so only Finish shows; on a
  // middle page, Previous and Next show and Finish is hidden.
  BackBtn->SetVisible(!IsFirst());
  ProceedBtn->SetVisible(!IsLast());
  FinishBtn->SetVisible(!ProceedBtn->Visible());
  // At most one of these two branches runs, because Finish is visible exactly when Next is not.
  if (ProceedBtn->Visible() && Visible()) ProceedBtn->SetFocus();
  if (FinishBtn->Visible() && Visible()) FinishBtn->SetFocus();
}

// Both handlers only hand navigation to the base class's GoBack and GoNext.
void TResultInstallForm::BackBtnClick(TObject*) { GoBack(); }

void TResultInstallForm::ProceedBtnClick(TObject*) { GoNext(); }
