// The reboot page: lets the user decide whether Windows restarts after files that were in use
// have been replaced.
#pragma once

#include "framework/ExtCtrls.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/dialogs/dlgcmp_TBaseContainer.h"

class TRebootForm : public TBaseInstallForm {
  DECLARE_CLASS(TRebootForm, TBaseInstallForm)
  // Belongs to the manager of the restart-needed messages; Order 10.
  explicit TRebootForm(TComponent* owner);
  static void DescribeClass(TClassBuilder<TRebootForm>& c);

  TPanel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
  TBevel* Bevel1 = nullptr;
  TTranslateBitBtn *BackBtn = nullptr, *ProceedBtn = nullptr, *FinishBtn = nullptr;
  TImage* ThemeBitmap = nullptr;
  TTranslateLabel *Label1 = nullptr, *Label2 = nullptr;
  TRadioGroup* RG = nullptr;

  // The buttons as on the result pages, then the choice shows the install object's Reboot
  // ("No" without an install object).
  void InitPage() override;
  void LeavePage() override {}
  bool ShouldSkip() override { return false; }

  void FormCreate(TObject* Sender);
  void BackBtnClick(TObject* Sender);
  void ProceedBtnClick(TObject* Sender);
  // The user's choice becomes the install object's Reboot; the page's own setting does not.
  void RGClick(TObject* Sender);

 private:
  bool updatingChoice_ = false;
};

void RegisterRebootFormClass();
extern TBIFEntry* RebootFormRegistration;
