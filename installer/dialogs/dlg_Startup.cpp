// The start-up of setup's dialog framework.
#include "installer/dialogs/dlg_Startup.h"

#include "installer/dialogs/dlgcmp_TBadInstallationDlg.h"
#include "installer/dialogs/dlgcmp_TCopyFile.h"
#include "installer/dialogs/dlgcmp_TGoodInstallationDlg.h"
#include "installer/dialogs/dlgcmp_TInstallStatusDlg.h"
#include "installer/dialogs/ordlg_BadInstallForm.h"
#include "installer/dialogs/ordlg_CopyFile.h"
#include "installer/dialogs/ordlg_GoodInstallForm.h"

void StartSetupDialogs() {
  InitializeDialogRegistries();

  // Each pair in this order: the form unit makes its class known, its dialog component unit
  // withdraws it again.
  TBIFEntry* goodForm = RegisterInstallForm(TGoodInstallForm::StaticClassInfo(), nullptr);
  UnregisterInstallForm(goodForm);
  TBIFEntry* badForm = RegisterInstallForm(TBadInstallForm::StaticClassInfo(), nullptr);
  UnregisterInstallForm(badForm);
  TDCFEntry* copyForm = RegisterDuringCopyForm(TCopyFileForm::StaticClassInfo(), nullptr);
  UnregisterDuringCopyForm(copyForm);

  // The classes a setup form names.
  RegisterClasses<TBaseInstallDlg, TDialogManager, TInstallStatusDlg, TCopyFileDlg,
                  TGoodInstallationDlg, TBadInstallationDlg>();
}
