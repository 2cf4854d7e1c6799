// The plain status window: a picture and one line of text, borderless in the screen's centre.
#pragma once

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

class TInstallStatusForm : public TForm {
  DECLARE_CLASS(TInstallStatusForm, TForm)
  using TForm::TForm;
  static void DescribeClass(TClassBuilder<TInstallStatusForm>& c);

  TPanel* pnlBack = nullptr;
  TImage* Image1 = nullptr;
  TPanel* pnlMessage = nullptr;
  TLabel* lblMessage = nullptr;
};
