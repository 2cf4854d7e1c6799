// The uninstaller's window: names the product, and on Start removes what its uninstall record
// lists, then ends the program.
#pragma once

#include <string>

#include "framework/Forms.h"
#include "uninstaller/UninstallRecord.h"

class TPanel;
class TImage;
class TBevel;
class TLabel;
class TProgressBar;
class TButton;

// The uninstaller's error box: the message with the error icon and an OK button.
void ShowUninstallError(const std::string& message);

class TUnInstallMainForm : public TForm, private TRemovalPrompts {
  DECLARE_CLASS(TUnInstallMainForm, TForm)

  using TForm::TForm;
  static void DescribeClass(TClassBuilder<TUnInstallMainForm>& c);

  // Published fields, filled from the form resource.
  TPanel* Panel1 = nullptr;
  TImage* ThemeBitmap = nullptr;
  TBevel* Bevel2 = nullptr;
  TLabel* Label1 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TBevel* Bevel1 = nullptr;
  TButton* StartBtn = nullptr;
  TButton* CloseBtn = nullptr;

  // Published handlers.
  void FormCreate(TObject* Sender);
  void StartBtnClick(TObject* Sender);
  void CloseBtnClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);

  // The product named on the command line, and its record's key under HKEY_LOCAL_MACHINE.
  std::string UninstallName;
  std::string UninstallKeyPath;

 private:
  // The recorded files, with one report of whatever could not be done.
  void RemoveFiles();
  // The registry entries the record lists; false when one of them failed.
  bool RemoveRegistryKeys();
  bool ConfirmSharedFileDelete(const std::string& Path) override;
  void ShowProgress(int percent) override;
  void PauseAfterFile() override;
  // Ends the program once the handler in hand is done.
  void Finish();
};
