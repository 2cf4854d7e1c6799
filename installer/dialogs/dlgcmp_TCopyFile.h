// The copy-progress dialog component: it registers the copy-progress window with itself for
// the manager of the during-copy messages, which opens, places, updates and closes it.
#pragma once

#include "installer/dialogs/dlgcmp_TBaseDlg.h"

// 474 x 146 at the bottom centre, 30 above the bottom. Published: AutoSetFont, AutoTranslate,
// Container, DialogManager, Height, OverrideMainTranslator, Position, RelativeLeftOffset,
// RelativeTopOffset, ThemeBitmap, TranslateIntoLanguage, Width.
class TCopyFileDlg : public TCustomBaseInstallDlg {
  DECLARE_CLASS(TCopyFileDlg, TCustomBaseInstallDlg)

  // Registers the window class with itself and takes the manager of the during-copy messages.
  explicit TCopyFileDlg(TComponent* owner);
  // Withdraws its registration.
  ~TCopyFileDlg() override;
  static void DescribeClass(TClassBuilder<TCopyFileDlg>& c);

  TDCFEntry* FormEntry() const { return formEntry_; }
  const TClassInfo& FormClass() const override;

 private:
  TDCFEntry* formEntry_ = nullptr;
};
