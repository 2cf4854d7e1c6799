// The page that reports a good install.
#pragma once

#include "installer/dialogs/ordlg_ResultForm.h"

class TGoodInstallForm : public TResultInstallForm {
  DECLARE_CLASS(TGoodInstallForm, TResultInstallForm)
  // Belongs to the manager of the after-good-install messages; Order 10.
  explicit TGoodInstallForm(TComponent* owner);
  static void DescribeClass(TClassBuilder<TGoodInstallForm>& c);

  TTranslateLabel* Label1 = nullptr;
};
