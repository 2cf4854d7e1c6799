// The good-install dialog component.
#pragma once

#include "installer/dialogs/dlgcmp_ResultDlg.h"

// Shows "Setup complete": modally by itself on -995 when it has no manager, else as a
// page of its manager's wizard. Published as TBaseInstallDlg.
class TGoodInstallationDlg : public TResultInstallationDlg {
  DECLARE_CLASS(TGoodInstallationDlg, TResultInstallationDlg)
  explicit TGoodInstallationDlg(TComponent* owner);
  const TClassInfo& FormClass() const override;

 protected:
  // The report of a good install is read, not answered: however the user closes it (Finish,
  // the close box, Alt+F4), the install stays good.
  bool IsAcknowledgment(TModalResult) const override { return true; }
};
