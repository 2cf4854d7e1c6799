// The full-screen window of the screen saver and its end-of-run rules.
#include "saver/savRun.h"

#include <windows.h>
#include <mmsystem.h>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Registry.h"
#include "routines/routines_API.h"
#include "routines/routines_Strings.h"
#include "saver/SaverComm.h"

IMPLEMENT_FORM_CLASS(TfrmFullScreen)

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
  c.Uses<TTimer, TMediaPlayer, TMPEGPlayer>();
  c.Field("Timer1", &TfrmFullScreen::Timer1);
  c.Field("SaverMediaPlayer", &TfrmFullScreen::SaverMediaPlayer);
  c.Field("Mpeg3Player", &TfrmFullScreen::Mpeg3Player);
  c.Handler("FormCreate", &TfrmFullScreen::FormCreate);
  c.Handler("FormShow", &TfrmFullScreen::FormShow);
  c.Handler("FormPaint", &TfrmFullScreen::FormPaint);
  c.Handler("FormClose", &TfrmFullScreen::FormClose);
  c.Handler("FormMouseUp", &TfrmFullScreen::FormMouseUp);
  c.Handler("FormMouseMove", &TfrmFullScreen::FormMouseMove);
  c.Handler("FormMouseDown", &TfrmFullScreen::FormMouseDown);
  c.Handler("Timer1Timer", &TfrmFullScreen::Timer1Timer);
  c.Handler("Mpeg3PlayerPlayEnd", &TfrmFullScreen::Mpeg3PlayerPlayEnd);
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
    // A library of that name that is not ours (stale or planted) is replaced before it can
    // ever be loaded.
    if (!DecoderLibraryIsCurrent()) ExtractDecoderLibrary();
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
  StartMusic();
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
  StopMusic();
  Action = caFree;
}

void TfrmFullScreen::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  RequestClose();
}

void TfrmFullScreen::FormMouseMove(TObject*, TShiftState, int, int) { MouseActivity(); }

void TfrmFullScreen::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) { MouseActivity(); }

void TfrmFullScreen::Timer1Timer(TObject*) { MouseCountdown = kMouseAllowance; }

void TfrmFullScreen::Mpeg3PlayerPlayEnd(TObject*) { Mpeg3Player->Restart(); }

void TfrmFullScreen::StartMusic() {
  if (musicStarted_) return;
  musicStarted_ = true;
  if (MusicTempPath.empty() || waveOutGetNumDevs() == 0) return;
  try {
    if (GetSoundOff(PackagePath()) != 0 || !FileExists(MusicTempPath)) return;
    if (!SameText(EntryExtension(MusicTempPath), ".MP3")) {
      SaverMediaPlayer->SetFileName(MusicTempPath);
      SaverMediaPlayer->Open();
      SaverMediaPlayer->Play();
      return;
    }
    Mpeg3Player->SetPathToDLL(GetSystemDir());
    Mpeg3Player->LoadDecoder();
    AssignStreamHandlers();
    Mpeg3Player->SetStreamName(MusicTempPath);
    Mpeg3Player->SetStartPos(0);
    Mpeg3Player->SetEndPos(0);  // the whole stream
    Mpeg3Player->Open();
    Mpeg3Player->Play();
  } catch (const Exception&) {
    StopMusic();
  }
}

void TfrmFullScreen::StopMusic() {
  SaverMediaPlayer->Close();
  if (!Mpeg3Player->DecoderLoaded()) return;
  try {
    Mpeg3Player->UnloadDecoder();
  } catch (const Exception&) {
    // Unloading releases the library whatever its last call answered.
  }
}

void TfrmFullScreen::AssignStreamHandlers() {
  // The stream is this window's own file stream, handed to the library as the context.
  Mpeg3Player->OnOpenStream = [this](bool& Nonseekable, void*& Context) {
    Context = new TFileStream(Mpeg3Player->StreamName(), fmOpenRead | fmShareExclusive);
    Nonseekable = false;
  };
  Mpeg3Player->OnCloseStream = [](void* Context) { delete static_cast<TFileStream*>(Context); };
  Mpeg3Player->OnRestartStream = [](void* Context, bool& res) {
    res = static_cast<TFileStream*>(Context)->Seek(0, TSeekOrigin::soBeginning) == 0;
  };
  Mpeg3Player->OnReadStream = [](void* Context, void* read_buffer,
                                 std::int32_t nNumberOfBytesToRead,
                                 std::int32_t& nNumberOfBytesRead, bool& res) {
    nNumberOfBytesRead =
        static_cast<TFileStream*>(Context)->Read(read_buffer, nNumberOfBytesToRead);
    res = true;
  };
  Mpeg3Player->OnSeekStream = [](void* Context, std::int32_t numbytes, std::int32_t MoveMethod,
                                 std::int32_t& res) {
    const TSeekOrigin origin = MoveMethod == 1   ? TSeekOrigin::soCurrent
                               : MoveMethod == 2 ? TSeekOrigin::soEnd
                                                 : TSeekOrigin::soBeginning;
    res = static_cast<std::int32_t>(static_cast<TFileStream*>(Context)->Seek(numbytes, origin));
  };
  Mpeg3Player->OnGetStreamSize = [](void* Context, std::int32_t& res) {
    res = static_cast<std::int32_t>(static_cast<TFileStream*>(Context)->Size());
  };
}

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
