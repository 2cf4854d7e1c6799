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

// The device's mode (MCI_MODE_STOP, MCI_MODE_PLAY, ...); 0 when the device does not answer.
DWORD_PTR DeviceMode(MCIDEVICEID device) {
  MCI_STATUS_PARMS parameters{};
  parameters.dwItem = MCI_STATUS_MODE;
  const MCIERROR error = mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                                         reinterpret_cast<DWORD_PTR>(&parameters));
  return error == 0 ? parameters.dwReturn : 0;
}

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
  played_ = true;
}

void TMediaPlayer::Close() {
  if (deviceId_ == 0) return;
  const MCIDEVICEID device = deviceId_;
  deviceId_ = 0;
  played_ = false;
  mciSendCommandA(device, MCI_CLOSE, MCI_WAIT, 0);
}

// The end of a play: the device is closed, so the file is free again. A notice does not tell
// which play ended: MCI gives a device opened next the id of one closed, a driver may post the
// end of a play after its device has been closed and another opened (it marks the device
// stopped first, and that is all a close waits for), and it may cut the window's handle to its
// low 16 bits, which a window made since can share. So the open device is asked whether its
// own play has ended.
bool TMediaPlayer::Notified(TMessage& message) {
  if (message.Msg != MM_MCINOTIFY) return false;
  if (message.WParam == MCI_NOTIFY_SUCCESSFUL &&
      static_cast<unsigned>(message.LParam) == deviceId_ && played_ &&
      DeviceMode(deviceId_) == MCI_MODE_STOP) {
    Close();
  }
  message.Result = 0;
  return true;
}
