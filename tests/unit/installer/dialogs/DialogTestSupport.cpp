// What the dialog tests share.
#include "tests/unit/installer/dialogs/DialogTestSupport.h"

#include <cstdlib>
#include <utility>

#include "framework/Application.h"
#include "tests/e2e/driver/Pixels.h"

// The form description has an Install container, two dialog managers with different ManagerType,
// and four dialogs. The copy and bad-installation dialogs are each bound to one manager by name.
const char kSetupDialogsForm[] =
    "object Install: TInstall end\n"
    "object DialogManager2: TDialogManager\n"
    "  Container = Install\n"
    "  ManagerType = dmAfterBadInstall\n"
    "end\n"
    "object DialogManager3: TDialogManager\n"
    "  Container = Install\n"
    "  ManagerType = dmDuringCopyFiles\n"
    "end\n"
    "object InstallStatusDlg: TInstallStatusDlg\n"
    "  Container = Install\n"
    "end\n"
    "object CopyFileDlg: TCopyFileDlg\n"
    "  Container = Install\n"
    "  DialogManager = DialogManager3\n"
    "end\n"
    "object BadInstallationDlg: TBadInstallationDlg\n"
    "  Container = Install\n"
    "  DialogManager = DialogManager2\n"
    "end\n"
    "object GoodInstallationDlg: TGoodInstallationDlg\n"
    "  Container = Install\n"
    "end\n";

namespace {

// The timer callback gets no pointer to its TModalScript, so the state lives in one function-local
// static. Only one script can run at a time, and each new script resets it.
struct TScriptState {
  std::vector<TModalScript::Step> steps;
  std::size_t next = 0;
  DWORD deadline = 0;
  bool timedOut = false;
  bool running = false;
};
TScriptState& State() {
  static TScriptState state;
  return state;
}

void AbortShownForms() {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* form = Screen->Forms(i);
    if (form->Visible() && !form->IsChildForm()) form->SetModalResult(mrAbort);
  }
}

}  // namespace

TModalScript::TModalScript(std::vector<Step> steps, unsigned timeoutMs) {
  TScriptState& state = State();
  state.steps = std::move(steps);
  state.next = 0;
  state.timedOut = false;
  state.running = false;
  state.deadline = GetTickCount() + timeoutMs;
  // The timer is a 30 ms thread timer with no window. It fires only while this thread dispatches
  // messages, for example inside a dialog's modal loop.
  timer_ = SetTimer(nullptr, 0, 30, &TModalScript::Tick);
}

TModalScript::~TModalScript() {
  KillTimer(nullptr, timer_);
  State().steps.clear();
}

bool TModalScript::Finished() const {
  const TScriptState& state = State();
  return !state.timedOut && state.next == state.steps.size();
}

void CALLBACK TModalScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
  TScriptState& state = State();
  // A step's own message loop (a nested dialog) must not run the next step inside it.
  if (state.running) return;
  // The signed difference of the wrapping tick counts turns positive once the deadline has passed.
  // From then on, every tick aborts the shown forms again, so dialogs opened later close too.
  if (static_cast<LONG>(GetTickCount() - state.deadline) > 0) {
    if (state.next < state.steps.size()) state.timedOut = true;
    AbortShownForms();
    return;
  }
  if (state.next >= state.steps.size()) return;
  state.running = true;
  bool done = false;
  try {
    // A step returns false to be tried again on the next tick.
    done = state.steps[state.next]();
  } catch (...) {
    // A step that throws counts as timed out, so Finished reports false, and the remaining steps
    // are skipped.
    state.timedOut = true;
    state.next = state.steps.size();
    AbortShownForms();
  }
  state.running = false;
  if (done) ++state.next;
}

TCustomForm* ShownFormOfClass(const TClassInfo& cls) {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* form = Screen->Forms(i);
    // Only a form whose window exists and is visible counts here, whereas AnyFormOfClass also
    // counts hidden forms and forms with no window.
    if (form->InheritsFrom(cls) && form->HandleAllocated() && IsWindowVisible(form->Handle())) {
      return form;
    }
  }
  return nullptr;
}

bool AnyFormOfClass(const TClassInfo& cls) {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (Screen->Forms(i)->InheritsFrom(cls)) return true;
  }
  return false;
}

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrA(window, GWL_STYLE); }

std::string WindowTextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

int TextWidthInFont(const std::string& fontName, int height, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HFONT font =
      CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, fontName.c_str());
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The old object is put back before the font is deleted, so the font is never deleted while it
  // is still selected.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

void SaveShot(HWND window, const std::string& name) {
  const char* folder = std::getenv("KESTREL_DIALOG_SHOTS");
  // If the environment variable is unset or empty, no picture is saved.
  if (folder == nullptr || *folder == '\0') return;
  e2e::SaveBmp(e2e::CaptureWindow(window), std::string(folder) + "\\" + name + ".bmp");
}
