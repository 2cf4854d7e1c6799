// What the good-install and the bad-install pages share: a picture strip on the left, the
// text, and the Previous, Next and Finish buttons.
#pragma once

#include "framework/ExtCtrls.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/dialogs/dlgcmp_TBaseContainer.h"

class TResultInstallForm : public TBaseInstallForm {
  DECLARE_CLASS(TResultInstallForm, TBaseInstallForm)
  using TBaseInstallForm::TBaseInstallForm;
  static void DescribeClass(TClassBuilder<TResultInstallForm>& c);

  TPanel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
  TBevel* Bevel1 = nullptr;
  TTranslateBitBtn *BackBtn = nullptr, *ProceedBtn = nullptr, *FinishBtn = nullptr;
  TImage* ThemeBitmap = nullptr;

  // Previous on every page but the first; Next on every page but the last, Finish there; the
  // button shown takes the focus.
  void InitPage() override;
  bool ShouldSkip() override { return false; }

  // The install object's picture when the form holds none.
  void FormCreate(TObject* Sender);
  void BackBtnClick(TObject* Sender);
  void ProceedBtnClick(TObject* Sender);
};
