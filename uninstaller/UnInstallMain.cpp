// The uninstaller's window and its run over the product's uninstall record.
#include "uninstaller/UnInstallMain.h"

#include <windows.h>

#include "framework/Application.h"
#include "framework/ComCtrls.h"
#include "framework/Dialogs.h"
#include "framework/ExtCtrls.h"
#include "framework/StdCtrls.h"
#include "uninstaller/UninstallMessages.h"
#include "uninstaller/UninstallName.h"

IMPLEMENT_FORM_CLASS(TUnInstallMainForm)

namespace {

// Long enough for the user to follow the removal file by file.
constexpr DWORD kPauseAfterFileMs = 1000;

}  // namespace

// The box has an empty caption.
void ShowUninstallError(const std::string& message) {
  Application->MessageBox(message, "", MB_OK | MB_ICONERROR);
}

// Each name must match the field or handler name in the form resource, which binds it to the
// member given.
void TUnInstallMainForm::DescribeClass(TClassBuilder<TUnInstallMainForm>& c) {
  c.Uses<TPanel, TImage, TBevel, TLabel, TProgressBar, TButton>();
  c.Field("Panel1", &TUnInstallMainForm::Panel1);
  c.Field("ThemeBitmap", &TUnInstallMainForm::ThemeBitmap);
  c.Field("Bevel2", &TUnInstallMainForm::Bevel2);
  c.Field("Label1", &TUnInstallMainForm::Label1);
  c.Field("ProgressBar1", &TUnInstallMainForm::ProgressBar1);
  c.Field("Bevel1", &TUnInstallMainForm::Bevel1);
  c.Field("StartBtn", &TUnInstallMainForm::StartBtn);
  c.Field("CloseBtn", &TUnInstallMainForm::CloseBtn);
  c.Handler("FormCreate", &TUnInstallMainForm::FormCreate);
  c.Handler("StartBtnClick", &TUnInstallMainForm::StartBtnClick);
  c.Handler("CloseBtnClick", &TUnInstallMainForm::CloseBtnClick);
  c.Handler("FormClose", &TUnInstallMainForm::FormClose);
  c.Handler("FormDestroy", &TUnInstallMainForm::FormDestroy);
}

// The product name is taken from the raw command line, and the record's key is built from it.
void TUnInstallMainForm::FormCreate(TObject*) {
  UninstallName = ProductNameFromCommandLine(GetCommandLineA());
  SetCaption("Remove " + UninstallName);
  UninstallKeyPath = UninstallKeyPathOf(UninstallName);
}

void TUnInstallMainForm::StartBtnClick(TObject* Sender) {
  // The clicked button is disabled so the removal cannot be started twice; Repaint shows this
  // before the long work on this thread.
  if (auto* button = dynamic_cast<TControl*>(Sender)) button->SetEnabled(false);
  Repaint();
  // Only a record that is there can be removed; telling "finished" for none would mislead.
  if (!UninstallRecordExists(UninstallKeyPath)) {
    ShowUninstallError(Format(kNoUninstallRecord, {UninstallName}));
    Finish();
    return;
  }
  // Files first, then registry keys, and the record last: both steps read their lists from the
  // record, so deleting it earlier would lose them.
  ProgressBar1->Show();
  ProgressBar1->SetPosition(0);
  RemoveFiles();
  Repaint();
  if (!RemoveRegistryKeys()) ShowMessage(kRegistryKeysFailed);
  Repaint();
  DeleteUninstallRecord(UninstallKeyPath);
  ShowMessage(UninstallName + kFinishedRemoving);
  Finish();
}

void TUnInstallMainForm::CloseBtnClick(TObject*) { Close(); }

// caFree frees the form once it is closed.
void TUnInstallMainForm::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TUnInstallMainForm::FormDestroy(TObject*) {}

void TUnInstallMainForm::RemoveFiles() {
  // The free function does the work, with this form answering its prompts; an empty message means
  // nothing went wrong.
  const std::string problems = FileProblemsMessage(::RemoveFiles(UninstallKeyPath, *this));
  if (!problems.empty()) ShowUninstallError(problems);
}

bool TUnInstallMainForm::RemoveRegistryKeys() { return ::RemoveRegistryKeys(UninstallKeyPath); }

// Only Yes lets the shared file go.
bool TUnInstallMainForm::ConfirmSharedFileDelete(const std::string& Path) {
  return Application->MessageBox(Format(kConfirmSharedFileDelete, {Path}), "",
                                 MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TUnInstallMainForm::ShowProgress(int percent) {
  ProgressBar1->SetPosition(percent);
  // Repainting at once makes the bar move while the removal loop holds the thread.
  ProgressBar1->Repaint();
}

// Blocks the window's thread for a second after each file.
void TUnInstallMainForm::PauseAfterFile() { Sleep(kPauseAfterFileMs); }

// Terminate ends the message loop only after the running handler returns.
void TUnInstallMainForm::Finish() {
  Hide();
  Application->Terminate();
}
