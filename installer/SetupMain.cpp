// setup's main window: the backdrop and banner, "files.inf" into the file entries, and the
// screen saver made the active one after a good install.
#include "installer/SetupMain.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>

#include "framework/FileStream.h"
#include "framework/StdCtrls.h"
#include "installer/components/backdrop/cmp_Rotate3DLabel.h"
#include "installer/components/backdrop/cmp_TBackDrop.h"
#include "installer/components/translator/cmp_TTranslator.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TInstallPaths.h"
#include "installer/components/engine/cmp_TUninstallEXE.h"
#include "installer/dialogs/dlgcmp_TBadInstallationDlg.h"
#include "installer/dialogs/dlgcmp_TBaseDlg.h"
#include "installer/dialogs/dlgcmp_TCopyFile.h"
#include "installer/dialogs/dlgcmp_TGoodInstallationDlg.h"
#include "installer/dialogs/dlgcmp_TInstallStatusDlg.h"
#include "installer/routines_FilesInf.h"
#include "routines/routines_API.h"

IMPLEMENT_FORM_CLASS(TSetupMainForm)

namespace {

// SystemParametersInfoA's screen-saver-active setting.
constexpr UINT kScreenSaverActive = 17;

std::string FilesInfPath() { return GetSystemDir() + "\\files.inf"; }

// The entry takes the file's name as its own and as its destination's, and its folder.
void FillEntry(TCustomInstallFile& entry, const TFilesInfFile& file) {
  entry.SetFileName(file.FileName);
  entry.SetDestName(file.FileName);
  entry.SetIncludeFromDir(file.IncludeFromDir);
}

std::string TrimmedRight(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  return text;
}

bool HasLines(const TStrings& list, const std::vector<std::string>& lines) {
  if (list.Count() != static_cast<int>(lines.size())) return false;
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Strings(i) != lines[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

}  // namespace

void TSetupMainForm::DescribeClass(TClassBuilder<TSetupMainForm>& c) {
  c.Uses<TpsBDEDLL, TpsCommonFiles, TpsContainerArchiveFile, TpsContainerDestDir, TpsDesktopMenu,
         TpsInstallSource, TpsMainInstall, TpsProgramFiles, TpsProgramMenu, TpsStartMenu,
         TpsStartupMenu, TpsSystem, TpsMainArchiveFile, TpsWindow>();
  c.Uses<TTranslator, TInstall, TBackdrop, TRotate3DLabel, TMemo, TInstallFile, TUninstallEXE,
         TGraphicLabel>();
  c.Uses<TDialogManager, TCopyFileDlg, TBadInstallationDlg, TGoodInstallationDlg,
         TInstallStatusDlg>();
  c.Field("psBDEDLL", &TSetupMainForm::psBDEDLL);
  c.Field("psCommonFiles", &TSetupMainForm::psCommonFiles);
  c.Field("psContainerArchiveFile", &TSetupMainForm::psContainerArchiveFile);
  c.Field("psContainerDestDir", &TSetupMainForm::psContainerDestDir);
  c.Field("psDesktopMenu", &TSetupMainForm::psDesktopMenu);
  c.Field("psInstallSource", &TSetupMainForm::psInstallSource);
  c.Field("psMainInstall", &TSetupMainForm::psMainInstall);
  c.Field("psProgramFiles", &TSetupMainForm::psProgramFiles);
  c.Field("psProgramMenu", &TSetupMainForm::psProgramMenu);
  c.Field("psStartMenu", &TSetupMainForm::psStartMenu);
  c.Field("psStartupMenu", &TSetupMainForm::psStartupMenu);
  c.Field("psSystem", &TSetupMainForm::psSystem);
  c.Field("psMainArchiveFile", &TSetupMainForm::psMainArchiveFile);
  c.Field("psWindow", &TSetupMainForm::psWindow);
  c.Field("MainTranslator", &TSetupMainForm::MainTranslator);
  c.Field("Install1", &TSetupMainForm::Install1);
  c.Field("BackDrop", &TSetupMainForm::BackDrop);
  c.Field("ProductLabel", &TSetupMainForm::ProductLabel);
  c.Field("DialogManager2", &TSetupMainForm::DialogManager2);
  c.Field("DialogManager3", &TSetupMainForm::DialogManager3);
  c.Field("CopyFileDlg", &TSetupMainForm::CopyFileDlg);
  c.Field("BadInstallationDlg", &TSetupMainForm::BadInstallationDlg);
  c.Field("GoodInstallationDlg", &TSetupMainForm::GoodInstallationDlg);
  c.Field("FileContentsRead", &TSetupMainForm::FileContentsRead);
  c.Field("InstallFile2", &TSetupMainForm::InstallFile2);
  c.Field("InstallFile", &TSetupMainForm::InstallFile);
  c.Field("UninstallEXE", &TSetupMainForm::UninstallEXE);
  c.Field("InstallStatusDlg", &TSetupMainForm::InstallStatusDlg);
  c.Field("Label1", &TSetupMainForm::Label1);
  c.Handler("FormActivate", &TSetupMainForm::FormActivate);
  c.Handler("FormClose", &TSetupMainForm::FormClose);
  c.Handler("Install1BeforeBuild", &TSetupMainForm::Install1BeforeBuild);
  c.Handler("Install1AfterNotifyGoodInstall", &TSetupMainForm::Install1AfterNotifyGoodInstall);
  c.Handler("FormCloseQuery", &TSetupMainForm::FormCloseQuery);
}

void TSetupMainForm::FormActivate(TObject*) {
  // The window is activated again during the run (a click on the backdrop beside the copy
  // window): the entries then belong to the run, which may have given one a numbered name
  // to replace a file in use after the restart, and must not be filled in again.
  if (filesInfRead_) return;
  if (!FileExists(FilesInfPath())) throw IEInstall(FilesInfNotFoundMessage);
  ReadFilesInf();
  const std::string base = ProductBaseName(InstallFile->FileName());
  ProductLabel->SetCaption("  " + base);
  Install1->Information()->ProductName = base;
  ShortName = ShortSaverName(base);
  filesInfRead_ = true;
}

void TSetupMainForm::Install1BeforeBuild(TObject* Sender) { FormActivate(Sender); }

void TSetupMainForm::ReadFilesInf() {
  TStringList read;
  read.LoadFromFile(FilesInfPath());
  std::vector<std::string> lines;
  for (int i = 0; i < read.Count(); ++i) lines.push_back(read.Strings(i));
  // Checked whole before anything is filled in, so that a refused file changes nothing.
  const TFilesInfReading reading = ::ReadFilesInf(lines);
  if (!reading.files) throw IEInstall(reading.refusal);
  const TFilesInf& files = *reading.files;
  // Every change of the lines is a round trip to the edit window, and each activation of the
  // window reads the file again: the lines are replaced only when they differ, in one change.
  TStrings& memo = *FileContentsRead->Lines();
  if (!HasLines(memo, files.lines)) {
    memo.BeginUpdate();
    memo.Clear();
    for (const std::string& line : files.lines) memo.Add(line);
    memo.EndUpdate();
  }
  FillEntry(*InstallFile, files.screenSaver);
  FillEntry(*InstallFile2, files.secondFile);
  FillEntry(*UninstallEXE, files.uninstaller);
  Install1->Reboot = false;
}

void TSetupMainForm::Install1AfterNotifyGoodInstall(TObject*) {
  if (FileContentsRead->Lines()->Count() < 2) return;
  const std::string saverName = TrimmedRight(InstallFile->FileName());
  const std::string shortName = InstalledShortName();
  WriteProfileStringA("boot", "SCRNSAVE.EXE", saverName.c_str());
  const std::string systemIniValue = GetSystemDir() + "\\" + shortName;
  WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", systemIniValue.c_str(), "SYSTEM.INI");
  // At once, without writing the profile: the profile lines above are the lasting setting.
  SystemParametersInfoA(kScreenSaverActive, 1, nullptr, 0);
  const std::string parameters = "desk.cpl,InstallScreenSaver " + shortName;
  ShellExecuteA(Handle(), "open", "rundll32.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void TSetupMainForm::FormClose(TObject*, TCloseAction&) {}

void TSetupMainForm::FormCloseQuery(TObject*, bool& CanClose) { CanClose = false; }

std::string TSetupMainForm::InstalledShortName() {
  // A name of six to eight characters is 8.3 already and has no "~1" alias, so the made name
  // would name nothing; the file system knows the name that reaches the file.
  const std::string installed = InstallFile->GetDestinationPath();
  std::optional<std::string> shortPath;
  if (FileExists(installed)) shortPath = GetShortPath(installed);
  return InstalledSaverShortName(shortPath, ShortName);
}
