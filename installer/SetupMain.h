// setup's only window: the full-screen backdrop with the product's banner, carrying every
// install component of the product. On its first activation it reads "files.inf" from the
// Windows system directory into the three file entries; after a good install it makes the
// installed screen saver the active one and opens the Display Properties on it. It never lets
// itself be closed: only the install object ends the program.
#pragma once

#include <string>

#include "framework/Forms.h"

class TpsBDEDLL;
class TpsCommonFiles;
class TpsContainerArchiveFile;
class TpsContainerDestDir;
class TpsDesktopMenu;
class TpsInstallSource;
class TpsMainInstall;
class TpsProgramFiles;
class TpsProgramMenu;
class TpsStartMenu;
class TpsStartupMenu;
class TpsSystem;
class TpsMainArchiveFile;
class TpsWindow;
class TTranslator;
class TInstall;
class TBackdrop;
class TRotate3DLabel;
class TMemo;
class TInstallFile;
class TUninstallEXE;
class TGraphicLabel;
class TDialogManager;
class TCopyFileDlg;
class TBadInstallationDlg;
class TGoodInstallationDlg;
class TInstallStatusDlg;

class TSetupMainForm : public TForm {
  DECLARE_CLASS(TSetupMainForm, TForm)

  using TForm::TForm;
  static void DescribeClass(TClassBuilder<TSetupMainForm>& c);

  // Published fields, filled from the form resource.
  TpsBDEDLL* psBDEDLL = nullptr;
  TpsCommonFiles* psCommonFiles = nullptr;
  TpsContainerArchiveFile* psContainerArchiveFile = nullptr;
  TpsContainerDestDir* psContainerDestDir = nullptr;
  TpsDesktopMenu* psDesktopMenu = nullptr;
  TpsInstallSource* psInstallSource = nullptr;
  TpsMainInstall* psMainInstall = nullptr;
  TpsProgramFiles* psProgramFiles = nullptr;
  TpsProgramMenu* psProgramMenu = nullptr;
  TpsStartMenu* psStartMenu = nullptr;
  TpsStartupMenu* psStartupMenu = nullptr;
  TpsSystem* psSystem = nullptr;
  TpsMainArchiveFile* psMainArchiveFile = nullptr;
  TpsWindow* psWindow = nullptr;
  TTranslator* MainTranslator = nullptr;
  TInstall* Install1 = nullptr;
  TBackdrop* BackDrop = nullptr;
  TRotate3DLabel* ProductLabel = nullptr;
  TDialogManager* DialogManager2 = nullptr;
  TDialogManager* DialogManager3 = nullptr;
  TCopyFileDlg* CopyFileDlg = nullptr;
  TBadInstallationDlg* BadInstallationDlg = nullptr;
  TGoodInstallationDlg* GoodInstallationDlg = nullptr;
  TMemo* FileContentsRead = nullptr;
  TInstallFile* InstallFile2 = nullptr;
  TInstallFile* InstallFile = nullptr;
  TUninstallEXE* UninstallEXE = nullptr;
  TInstallStatusDlg* InstallStatusDlg = nullptr;
  TGraphicLabel* Label1 = nullptr;

  // Published handlers.
  // The first activation (through the install object's hook, before the run): raises
  // IEInstall "files.inf file not found" without the file, else reads it (ReadFilesInf) and
  // names the product after the screen saver it names: banner, product name, short name.
  // Once that has been done, later activations change nothing.
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // Before a build (-b): the window is prepared as for an install (FormActivate), so that the
  // build archives the three files "files.inf" names, under the paths an install with the same
  // "files.inf" asks the archive for.
  void Install1BeforeBuild(TObject* Sender);
  // After the good-install notification: the screen saver becomes the active one (the Windows
  // profile, SYSTEM.INI, the system's setting) and the Display Properties open on it. Nothing
  // when no "files.inf" was read. Failures of these calls are not examined.
  void Install1AfterNotifyGoodInstall(TObject* Sender);
  // Always refuses: neither the user nor the system closes this window.
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // Reads "files.inf" from the system directory into FileContentsRead and the three file
  // entries (line 1 the screen saver, line 2 its package, line 3 the uninstaller), and sets
  // the install object's Reboot False. A file without three named files, or whose first file
  // gives no usable product name, raises IEInstall and fills in nothing.
  void ReadFilesInf();

  // The screen saver's 8.3-style file name as made from the product name ("Flower~1.scr").
  const std::string& MadeShortName() const { return ShortName; }

 private:
  // The name SYSTEM.INI and the Display Properties get: the installed file's own short name
  // when it is there, else the made one.
  std::string InstalledShortName();

  std::string ShortName;
  bool filesInfRead_ = false;
};
