// The bad-install dialog component.
#pragma once

#include "installer/dialogs/dlgcmp_ResultDlg.h"

// Shows "Setup incomplete": modally by itself on -994 when it has no manager, else as a
// page of its manager's wizard. Published as TBaseInstallDlg.
class TBadInstallationDlg : public TResultInstallationDlg {
  DECLARE_CLASS(TBadInstallationDlg, TResultInstallationDlg)
  explicit TBadInstallationDlg(TComponent* owner);
  const TClassInfo& FormClass() const override;
};
