// The page that reports a failed or cancelled install.
#pragma once

#include "installer/dialogs/ordlg_ResultForm.h"

class TBadInstallForm : public TResultInstallForm {
  DECLARE_CLASS(TBadInstallForm, TResultInstallForm)
  // Belongs to the manager of the after-bad-install messages; Order 10.
  explicit TBadInstallForm(TComponent* owner);
  static void DescribeClass(TClassBuilder<TBadInstallForm>& c);

  TTranslateLabel* TopLabel = nullptr;
};
