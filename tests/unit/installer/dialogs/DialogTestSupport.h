// What the dialog tests share: the product's setup form of dialogs, a script of steps run by a
// timer inside the modal loops of the dialogs under test, window queries and screenshots.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/Forms.h"

// The dialog helpers as the setup form carries them: the install object "Install", the
// managers "DialogManager2" (after a bad install) and "DialogManager3" (during the copy), and
// "InstallStatusDlg", "CopyFileDlg", "BadInstallationDlg" and "GoodInstallationDlg", in that
// order.
extern const char kSetupDialogsForm[];

// Steps run one a tick (every 30 ms) by a thread timer while the test's modal dialog runs.
// A step answers false to be tried again at the next tick (a window not shown yet). Once the
// time is up, every shown form is ended with Abort so that no modal loop hangs the test, and
// the script counts as failed.
class TModalScript {
 public:
  using Step = std::function<bool()>;
  explicit TModalScript(std::vector<Step> steps, unsigned timeoutMs = 10000);
  ~TModalScript();
  TModalScript(const TModalScript&) = delete;
  TModalScript& operator=(const TModalScript&) = delete;

  // Whether every step ran before the time was up.
  bool Finished() const;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  UINT_PTR timer_ = 0;
};

// The first form of that class among the application's forms that is shown; null when none.
TCustomForm* ShownFormOfClass(const TClassInfo& cls);
template <class T>
T* ShownForm() {
  return static_cast<T*>(ShownFormOfClass(T::StaticClassInfo()));
}
// Whether any form of that class exists now.
bool AnyFormOfClass(const TClassInfo& cls);

// The window's style bits.
LONG_PTR StyleOf(HWND window);
// The window's text.
std::string WindowTextOf(HWND window);
// The pixel width of text in the font that control asks for (measured by GDI from the font's
// name and height, not by the control).
int TextWidthInFont(const std::string& fontName, int height, const std::string& text);

// With KESTREL_DIALOG_SHOTS set to a folder, saves what the screen shows of window there as
// <name>.bmp.
void SaveShot(HWND window, const std::string& name);
