// The welcome page, the first page of the wizard shown before the install starts.
#pragma once

#include "framework/ExtCtrls.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/dialogs/dlgcmp_TBaseContainer.h"

class TWelcomeForm : public TBaseInstallForm {
  DECLARE_CLASS(TWelcomeForm, TBaseInstallForm)
  // Belongs to the manager of the before-install messages; Order 5.
  explicit TWelcomeForm(TComponent* owner);
  static void DescribeClass(TClassBuilder<TWelcomeForm>& c);

  TPanel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
  TBevel* Bevel1 = nullptr;
  TTranslateBitBtn *BackBtn = nullptr, *ProceedBtn = nullptr, *CancelBtn = nullptr;
  TImage* ThemeBitmap = nullptr;
  TTranslateLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label6 = nullptr,
                  *Label7 = nullptr;

  // Previous on every page but the first; Next takes the focus.
  void InitPage() override;
  bool ShouldSkip() override { return false; }

  // The install object's picture when the form holds none.
  void FormCreate(TObject* Sender);
  void BackBtnClick(TObject* Sender);
  void ProceedBtnClick(TObject* Sender);
  void CancelBtnClick(TObject* Sender);
};

// Makes the page known in the install-form registry and keeps the entry for its withdrawal.
void RegisterWelcomeFormClass();
// The entry RegisterWelcomeFormClass made; null before it and once it is withdrawn.
extern TBIFEntry* WelcomeFormRegistration;
