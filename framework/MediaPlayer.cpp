// The media player control over the MCI command messages.
#include "framework/MediaPlayer.h"

#include <windows.h>
#include <mmsystem.h>
#include <tlhelp32.h>

#include <algorithm>
#include <vector>

#include "framework/Properties.h"

IMPLEMENT_CLASS(TMediaPlayer)

namespace {

[[noreturn]] void RaiseMciError(MCIERROR error) {
  char text[256] = {};
  if (!mciGetErrorStringA(error, text, sizeof text) || text[0] == 0) {
    throw EMCIDeviceError(Format("MCI error %u", {static_cast<std::uint64_t>(error)}));
  }
  throw EMCIDeviceError(text);
}

// Posted to the player's window by each close, behind the notices the closed device posted
// there: those may still wait when the next open is given the closed device's id.
constexpr UINT kClosedMessage = WM_APP + 0x250;

// How often the module listing is asked before it is given up.
constexpr int kListingAttempts = 20;

// The modules of this process; none when the system cannot list them. The listing answers
// ERROR_BAD_LENGTH while a module is being loaded or unloaded, and then is asked again.
std::vector<HMODULE> LoadedModules() {
  std::vector<HMODULE> modules;
  HANDLE snapshot = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kListingAttempts; ++attempt) {
    if (attempt > 0) Sleep(1);
    snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot != INVALID_HANDLE_VALUE || GetLastError() != ERROR_BAD_LENGTH) break;
  }
  if (snapshot == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    modules.push_back(entry.hModule);
  }
  CloseHandle(snapshot);
  return modules;
}

// Keeps every module loaded since `before` was listed until the process ends.
void PinModulesLoadedSince(const std::vector<HMODULE>& before) {
  for (HMODULE module : LoadedModules()) {
    if (std::find(before.begin(), before.end(), module) != before.end()) continue;
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(module), &pinned);
  }
}

}  // namespace

TMediaPlayer::TMediaPlayer(TComponent* owner) : TComponent(owner) {
  window_ = std::make_unique<TMessageWindow>(
      [this](TMessage& message) { return Notified(message); }, this);
}

TMediaPlayer::~TMediaPlayer() { Close(); }

void TMediaPlayer::DescribeClass(TClassBuilder<TMediaPlayer>& c) {
  c.Property("FileName", &TMediaPlayer::FileName, &TMediaPlayer::SetFileName);
  c.Property("Visible", &TMediaPlayer::Visible, &TMediaPlayer::SetVisible);
  c.Property("Left", &TMediaPlayer::designLeft_, &TMediaPlayer::designLeft_).Hidden();
  c.Property("Top", &TMediaPlayer::designTop_, &TMediaPlayer::designTop_).Hidden();
  c.Property("Width", &TMediaPlayer::designWidth_, &TMediaPlayer::designWidth_).Hidden();
  c.Property("Height", &TMediaPlayer::designHeight_, &TMediaPlayer::designHeight_).Hidden();
}

void TMediaPlayer::Open() {
  Close();
  const std::vector<HMODULE> before = LoadedModules();
  MCI_OPEN_PARMSA parameters{};
  parameters.lpstrElementName = fileName_.c_str();
  const MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT,
                                         reinterpret_cast<DWORD_PTR>(&parameters));
  if (error != 0) RaiseMciError(error);
  // A driver that an earlier open loaded is pinned already.
  PinModulesLoadedSince(before);
  deviceId_ = parameters.wDeviceID;
}

void TMediaPlayer::Play() {
  if (deviceId_ == 0) RaiseMciError(MCIERR_INVALID_DEVICE_ID);
  MCI_PLAY_PARMS parameters{};
  parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_->Handle());
  parameters.dwFrom = 0;
  const MCIERROR error = mciSendCommandA(deviceId_, MCI_PLAY, MCI_NOTIFY | MCI_FROM,
                                         reinterpret_cast<DWORD_PTR>(&parameters));
  if (error != 0) RaiseMciError(error);
}

void TMediaPlayer::Close() {
  if (deviceId_ == 0) return;
  const MCIDEVICEID device = deviceId_;
  deviceId_ = 0;
  mciSendCommandA(device, MCI_CLOSE, MCI_WAIT, 0);
  if (PostMessageA(window_->Handle(), kClosedMessage, 0, 0)) ++closesQueued_;
}

// The end of a play: the device is closed, so the file is free again. Notices ahead of a
// close's message are a closed device's.
bool TMediaPlayer::Notified(TMessage& message) {
  if (message.Msg == kClosedMessage) {
    if (closesQueued_ > 0) --closesQueued_;
    message.Result = 0;
    return true;
  }
  if (message.Msg != MM_MCINOTIFY) return false;
  if (closesQueued_ == 0 && message.WParam == MCI_NOTIFY_SUCCESSFUL &&
      static_cast<unsigned>(message.LParam) == deviceId_) {
    Close();
  }
  message.Result = 0;
  return true;
}
