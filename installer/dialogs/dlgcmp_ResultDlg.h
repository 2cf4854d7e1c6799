// What the good-install and the bad-install dialog components share: each registers its page
// with itself, takes the manager of its after-install type, and without a manager shows its
// page modally on its own result message.
#pragma once

#include "installer/dialogs/dlgcmp_TBaseDlg.h"

class TResultInstallationDlg : public TBaseInstallDlg {
  DECLARE_CLASS(TResultInstallationDlg, TBaseInstallDlg)

  TBIFEntry* FormEntry() const { return formEntry_; }

  // Without a manager: Execute on the result message.
  void DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) override;
  // The inherited settings, then on the page: Previous hidden, Next and Finish answer OK, the
  // theme picture.
  void AssignDialogProperties() override;

 protected:
  // Order 10; registers formClass with itself; takes the first manager of managerType.
  TResultInstallationDlg(TComponent* owner, const TClassInfo& formClass, TManagerType managerType,
                         std::int32_t resultCode);
  // Withdraws the registration.
  ~TResultInstallationDlg() override;

 private:
  TBIFEntry* formEntry_ = nullptr;
  std::int32_t resultCode_;
};
