// The change-disk form.
#include "installer/dialogs/ordlg_ChangeDisk.h"

#include "installer/components/translator/cmp_TTranslator.h"
#include "routines/routines_FileSystem.h"

// Set by RegisterChangeDiskFormClass; WithdrawChangeDiskFormClass nulls it and withdraws the
// entry.
TBCDFEntry* ChangeDiskFormRegistration = nullptr;

void RegisterChangeDiskFormClass() {
  // Appends this form class to the change-disk registry. ShowChangeDisk shows only the first class
  // registered there.
  ChangeDiskFormRegistration = RegisterChangeDiskForm(TChangeDiskForm::StaticClassInfo());
}

std::string DiskPrompt(std::int32_t diskNumber) {
  // The disk number is the single format argument. Example: disk 3 gives "Please insert disk
  // number 3" when no translation applies.
  return TranslatedFormat("Please insert disk number %d", {diskNumber});
}

IMPLEMENT_FORM_CLASS(TChangeDiskForm)

TChangeDiskForm::TChangeDiskForm(TComponent* owner) : TBaseChangeDiskForm(owner) {
  // The next-disk manager present when the form is made; null when there is none.
  DM = FindDialogManager(dmChangeDisk);
}

void TChangeDiskForm::DescribeClass(TClassBuilder<TChangeDiskForm>& c) {
  c.Field("ThemeBitmap", &TChangeDiskForm::ThemeBitmap);
  c.Field("PromptDiskLabel", &TChangeDiskForm::PromptDiskLabel);
  c.Field("Label2", &TChangeDiskForm::Label2);
  c.Field("Label4", &TChangeDiskForm::Label4);
  c.Field("Bevel1", &TChangeDiskForm::Bevel1);
  c.Field("PathEdit", &TChangeDiskForm::PathEdit);
  c.Field("BrowseBtn", &TChangeDiskForm::BrowseBtn);
  c.Field("InstallBtn", &TChangeDiskForm::InstallBtn);
  c.Field("CancelBtn", &TChangeDiskForm::CancelBtn);
  c.Handler("FormShow", &TChangeDiskForm::FormShow);
  c.Handler("BrowseBtnClick", &TChangeDiskForm::BrowseBtnClick);
  c.Handler("CancelBtnClick", &TChangeDiskForm::CancelBtnClick);
  c.Uses<TImage, TTranslateLabel, TBevel, TEdit, TTranslateBitBtn>();
}

void TChangeDiskForm::FormShow(TObject*) {
  // Without a disk parameter, the prompt and the path keep their designed texts.
  if (DiskParameter != nullptr) {
    PromptDiskLabel->SetCaption(DiskPrompt(DiskParameter->DiskNumber));
    PathEdit->SetText(DiskParameter->Path);
  }
  InstallBtn->SetFocus();
}

void TChangeDiskForm::BrowseBtnClick(TObject*) {
  // Without a disk parameter there is no path to browse for or to store.
  if (DiskParameter == nullptr) return;
  TOpenFolderDialog browser(nullptr);
  // With the create button and the path edit hidden, the user can only pick a folder that already
  // exists.
  browser.SetShowCreateButton(false);
  browser.SetShowPathEdit(false);
  // A cancelled browse keeps the old path. The edit is reloaded from DiskParameter->Path either
  // way, so it always shows what the parameter holds.
  if (browser.Execute()) DiskParameter->Path = browser.Directory();
  PathEdit->SetText(DiskParameter->Path);
}

void TChangeDiskForm::CancelBtnClick(TObject*) { CancelChangeDisk(); }
