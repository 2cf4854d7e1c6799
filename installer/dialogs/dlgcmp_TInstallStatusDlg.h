// The status dialog component: a stack of status texts that the engine pushes (-974) and pops
// (-973), the latest shown in the status window.
#pragma once

#include <memory>
#include <string>

#include "framework/Strings.h"
#include "installer/dialogs/dlgcmp_TBaseDlg.h"

// Published: AutoSetFont, AutoTranslate, Container, OverrideMainTranslator, ThemeBitmap,
// TranslateIntoLanguage. It has no published DialogManager: it answers its messages itself.
class TInstallStatusDlg : public TCustomBaseInstallDlg {
  DECLARE_CLASS(TInstallStatusDlg, TCustomBaseInstallDlg)

  explicit TInstallStatusDlg(TComponent* owner);
  ~TInstallStatusDlg() override;
  static void DescribeClass(TClassBuilder<TInstallStatusDlg>& c);

  std::string StatusText;  // the text shown now
  // The texts pushed and not yet popped, oldest first.
  TStringList* MessageStack() const { return messageStack_.get(); }

  // -974 (a TMessageParameter, else IException) pushes and shows its text; -973 pops and
  // shows the previous text, or hides the window when none is left.
  void DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) override;
  // The inherited translation; the next text arrives in English again.
  void Translate() override;
  const TClassInfo& FormClass() const override;

  // Makes the window at the first text (owned by the application), sizes it to the text
  // (text width + 80), centres it and shows it at once.
  void ShowStatus();
  void HideStatus();

 private:
  std::unique_ptr<TStringList> messageStack_;
};
