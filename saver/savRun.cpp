// The full-screen window of the screen saver and its end-of-run rules.
#include "saver/savRun.h"

#include <windows.h>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Registry.h"
#include "routines/routines_API.h"
#include "routines/routines_Strings.h"
#include "saver/SaverComm.h"

IMPLEMENT_CLASS(TfrmFullScreen)

namespace {

constexpr int kMouseAllowance = 6;

using TVerifyScreenSavePwd = BOOL(WINAPI*)(HWND);

// Whether the user asked for the screen-saver password: the current user's
// "ScreenSaveUsePassword" integer; missing, unreadable or not an integer is no.
bool PasswordWanted() {
  TRegistry registry(KEY_READ);
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKeyReadOnly("Control Panel\\desktop")) return false;
  if (registry.GetDataType("ScreenSaveUsePassword") != TRegDataType::rdInteger) return false;
  try {
    return registry.ReadInteger("ScreenSaveUsePassword") != 0;
  } catch (const Exception&) {
    return false;
  }
}

// The system's screen-saver password check; true when it accepted. A missing
// library or entry point counts as accepted, like no password at all.
bool PasswordAccepted(HWND owner) {
  const std::string path = AddTrailingBackslash(GetSystemDir()) + "PASSWORD.CPL";
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) return true;
  auto verify = reinterpret_cast<TVerifyScreenSavePwd>(
      reinterpret_cast<void*>(GetProcAddress(library, "VerifyScreenSavePwd")));
  const bool accepted = verify == nullptr || verify(owner) != FALSE;
  FreeLibrary(library);
  return accepted;
}

}  // namespace

void TfrmFullScreen::DescribeClass(TClassBuilder<TfrmFullScreen>& c) {
  c.Field("Timer1", &TfrmFullScreen::Timer1);
  c.Handler("FormCreate", &TfrmFullScreen::FormCreate);
  c.Handler("FormShow", &TfrmFullScreen::FormShow);
  c.Handler("FormPaint", &TfrmFullScreen::FormPaint);
  c.Handler("FormClose", &TfrmFullScreen::FormClose);
  c.Handler("FormMouseUp", &TfrmFullScreen::FormMouseUp);
  c.Handler("FormMouseMove", &TfrmFullScreen::FormMouseMove);
  c.Handler("FormMouseDown", &TfrmFullScreen::FormMouseDown);
  c.Handler("Timer1Timer", &TfrmFullScreen::Timer1Timer);
}

BEGIN_MESSAGE_MAP(TfrmFullScreen)
  MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown)
  MESSAGE_HANDLER(WM_SYSKEYDOWN, WMSysKeyDown)
  MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd)
  MESSAGE_HANDLER(WM_SYSCOMMAND, WMSysCommand)
END_MESSAGE_MAP()

TfrmFullScreen::~TfrmFullScreen() {
  StopSlideshow();
  RestoreSystemState();
}

void TfrmFullScreen::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.ExStyle |= WS_EX_TOPMOST;
}

void TfrmFullScreen::FormCreate(TObject*) {
  const std::string package = PackagePath();
  if (!FileExists(package)) ExitProcess(1);

  SetBounds(0, 0, Screen->Width(), Screen->Height());
  SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 1, nullptr, 0);
  saverRunningSet_ = true;
  MouseCountdown = kMouseAllowance;
  ShowCursor(FALSE);
  cursorHidden_ = true;

  // The music and its decoder are written out before the window shows. A package
  // whose music cannot be read leaves the run without music; the screen stays
  // usable and input still ends it.
  try {
    if (GetMusicCount(package) == 0) return;
    const std::string decoder = AddTrailingBackslash(GetSystemDir()) + "Mpegdll.dll";
    if (!FileExists(decoder)) ExtractDecoderLibrary();
    MusicTempPath = GetMusicTempPath(package);
    ExtractMusicFile(package);
  } catch (const Exception&) {
    MusicTempPath.clear();
    return;
  }
  Sleep(1000);
}

void TfrmFullScreen::FormShow(TObject*) {
  if (SaverThread) return;
  StartSlideshow();
}

void TfrmFullScreen::FormPaint(TObject*) {
  // The window draws nothing itself: the slideshow thread does all drawing and is
  // told here which area to bring back.
  if (SaverThread) SaverThread->IncludeRect(Canvas().ClipRect());
}

void TfrmFullScreen::StartSlideshow() {
  try {
    SaverThread = TThread::Run<TSaverThread>(&Canvas(), Rect(0, 0, Width(), Height()));
  } catch (const Exception&) {
    SaverThread.reset();
  }
}

void TfrmFullScreen::StopSlideshow() { SaverThread.reset(); }

void TfrmFullScreen::FormClose(TObject*, TCloseAction& Action) {
  StopSlideshow();
  RestoreSystemState();
  Action = caFree;
}

void TfrmFullScreen::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  RequestClose();
}

void TfrmFullScreen::FormMouseMove(TObject*, TShiftState, int, int) { MouseActivity(); }

void TfrmFullScreen::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) { MouseActivity(); }

void TfrmFullScreen::Timer1Timer(TObject*) { MouseCountdown = kMouseAllowance; }

void TfrmFullScreen::WMKeyDown(TMessage&) { RequestClose(); }

void TfrmFullScreen::WMSysKeyDown(TMessage&) { RequestClose(); }

void TfrmFullScreen::WMEraseBkgnd(TMessage& Message) { Message.Result = 0; }

void TfrmFullScreen::WMSysCommand(TMessage& Message) {
  if ((Message.WParam & 0xFFF0) == SC_SCREENSAVE) {
    Message.Result = 1;
    return;
  }
  InheritedMessage<inherited>(Message);
}

void TfrmFullScreen::MouseActivity() {
  if (MouseCountdown <= 0) {
    RequestClose();
  } else {
    --MouseCountdown;
  }
}

void TfrmFullScreen::RequestClose() {
  // Keys and movements keep arriving while the password dialog is up.
  if (verifyingPassword_) return;
  if (!PasswordWanted()) {
    CloseSaver();
    return;
  }
  verifyingPassword_ = true;
  ShowCursor(TRUE);
  cursorHidden_ = false;
  const bool accepted = PasswordAccepted(Handle());
  verifyingPassword_ = false;
  if (accepted) {
    CloseSaver();
    return;
  }
  MouseCountdown = kMouseAllowance;
  ShowCursor(FALSE);
  cursorHidden_ = true;
}

void TfrmFullScreen::CloseSaver() {
  StopSlideshow();
  RestoreSystemState();
  Close();
}

void TfrmFullScreen::RestoreSystemState() {
  if (saverRunningSet_) {
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 0, nullptr, 0);
    saverRunningSet_ = false;
  }
  if (cursorHidden_) {
    ShowCursor(TRUE);
    cursorHidden_ = false;
  }
}
