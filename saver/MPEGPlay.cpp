// The MPEG audio player component over the decoder library mpegdll.dll.
#include "saver/MPEGPlay.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

IMPLEMENT_CLASS(TMPEGPlayer)

using namespace mpegdll;

namespace {

constexpr std::uint8_t kNoStreamCode = 254;
const char kCantLoad[] = "Can't load MPEG library";
const char kNoStream[] = "Can't play non-specified stream";

// The Win32 priority of each TPlayPriority member, in the members' order.
constexpr std::array<std::int32_t, 7> kPriorityValues = {
    THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,       THREAD_PRIORITY_BELOW_NORMAL,
    THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
    THREAD_PRIORITY_TIME_CRITICAL};

// Play hands the library the address of ended_ as a byte pointer, which works only if the atomic
// is exactly one byte and needs no lock.
static_assert(sizeof(std::atomic<std::uint8_t>) == 1 &&
                  std::atomic<std::uint8_t>::is_always_lock_free,
              "the library writes the ended byte as a plain byte");

// Copies text with its zero into a buffer of N bytes; false when it does not fit.
template <std::size_t N>
bool CopyToBuffer(const std::string& text, std::array<char, N>& buffer) {
  // The limit is N-1 characters because the zero also needs a byte: for N = 4, "abc" fits and
  // "abcd" does not.
  if (text.size() >= N) return false;
  // Zeroing first leaves every byte after the text zero, so the copy is always terminated.
  buffer.fill(0);
  std::memcpy(buffer.data(), text.data(), text.size());
  return true;
}

}  // namespace

TMPEGError::TMPEGError(std::string message, std::uint8_t code)
    : Exception(std::move(message)), errorCode_(code) {}

// The ordinals 0 to 6 follow TPlayPriority's members, which are also the indexes into
// kPriorityValues.
const TEnumInfo& EnumInfoOf(TPlayPriority) {
  static const TEnumInfo info("TPlayPriority", {{"Idle", 0},
                                                {"Lowest", 1},
                                                {"BelowNormal", 2},
                                                {"Normal", 3},
                                                {"AboveNormal", 4},
                                                {"Highest", 5},
                                                {"TimeCritical", 6}});
  return info;
}

const TEnumInfo& EnumInfoOf(TOutputDevice) {
  static const TEnumInfo info("TOutputDevice", {{"wavemapper", 0}, {"pcmfile", 1}});
  return info;
}

// The library's entry points, resolved by name in this order.
struct TMPEGPlayer::TEntryPoints {
  InitProc init;
  DeinitProc deinit;
  OpenProc open;
  PauseProc pause;
  RestartProc restart;
  StopProc stop;
  SetPriorityProc setPriority;
  SetOutputDeviceProc setOutputDevice;
  PlayProc play;
  CloseProc close;
  GetFrequencyProc getFrequency;
  GetBitrateProc getBitrate;
  GetLayerProc getLayer;
  GetPlayerModeProc getPlayerMode;
  GetCurrentPosProc getCurrentPos;
  GetLengthProc getLength;
  ResetPlayerModeProc resetPlayerMode;
  SeekProc seek;
  LastErrorProc lastError;

  // Resolves every name; false when one is missing.
  bool Resolve(HMODULE library) {
    bool complete = true;
    // Every name is tried and every entry assigned, null included; a missing name only clears the
    // complete flag, so one call reports any gap.
    auto bind = [&](auto& entry, const char* name) {
      FARPROC address = GetProcAddress(library, name);
      if (address == nullptr) complete = false;
      // FARPROC is first cast to void* and then to the entry's own pointer type, taken from the
      // lambda's reference parameter.
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
          reinterpret_cast<void*>(address));
    };
    bind(init, "init");
    bind(deinit, "deinit");
    bind(open, "Open");
    bind(pause, "Pause");
    bind(restart, "Restart");
    bind(stop, "Stop");
    bind(setPriority, "SetPriority");
    bind(setOutputDevice, "SetOutputDevice");
    bind(play, "Play");
    bind(close, "Close");
    bind(getFrequency, "GetFrequency");
    bind(getBitrate, "GetBitrate");
    bind(getLayer, "GetLayer");
    bind(getPlayerMode, "GetPlayerMode");
    bind(getCurrentPos, "GetCurrentPos");
    bind(getLength, "GetLength");
    bind(resetPlayerMode, "ResetPlayerMode");
    bind(seek, "Seek");
    bind(lastError, "LastError");
    return complete;
  }
};

TMPEGPlayer::TMPEGPlayer(TComponent* owner) : TComponent(owner) {}

TMPEGPlayer::~TMPEGPlayer() {
  // With nothing loaded, UnloadDecoder would raise through CheckLoaded, so the destructor simply
  // returns.
  if (library_ == nullptr) return;
  try {
    // Close can raise through Check before deinit runs; the handler then still frees the library
    // and clears the play state.
    UnloadDecoder();
  } catch (const Exception&) {
    // The library is gone anyway: a failing close is no reason to keep it.
    ReleaseLibrary();
  }
}

void TMPEGPlayer::DescribeClass(TClassBuilder<TMPEGPlayer>& c) {
  c.Property("Seekable", &TMPEGPlayer::Seekable, &TMPEGPlayer::SetSeekable);
  c.Property("FromStream", &TMPEGPlayer::FromStream, &TMPEGPlayer::SetFromStream);
  c.Property("PlayerPriority", &TMPEGPlayer::PlayerPriority, &TMPEGPlayer::SetPlayerPriority);
  c.Property("UseTimer", &TMPEGPlayer::UseTimer, &TMPEGPlayer::SetUseTimer);
  c.Property("TimerFreq", &TMPEGPlayer::TimerFreq, &TMPEGPlayer::SetTimerFreq);
  c.Property("AutoPlay", &TMPEGPlayer::AutoPlay, &TMPEGPlayer::SetAutoPlay);
  c.Property("StreamName", &TMPEGPlayer::StreamName, &TMPEGPlayer::SetStreamName);
  c.Property("OutputDevice", &TMPEGPlayer::OutputDevice, &TMPEGPlayer::SetOutputDevice);
  c.Property("OutFilename", &TMPEGPlayer::OutFilename, &TMPEGPlayer::SetOutFilename);
  c.Property("PathToDLL", &TMPEGPlayer::PathToDLL, &TMPEGPlayer::SetPathToDLL);
  c.Property("StartPos", &TMPEGPlayer::StartPos, &TMPEGPlayer::SetStartPos);
  c.Property("EndPos", &TMPEGPlayer::EndPos, &TMPEGPlayer::SetEndPos);
  // PlayedXTimes is described with a getter only, so it is read-only.
  c.Property("PlayedXTimes", &TMPEGPlayer::PlayedXTimes);
  c.Event("OnOpenStream", &TMPEGPlayer::OnOpenStream);
  c.Event("OnCloseStream", &TMPEGPlayer::OnCloseStream);
  c.Event("OnRestartStream", &TMPEGPlayer::OnRestartStream);
  c.Event("OnGetStreamSize", &TMPEGPlayer::OnGetStreamSize);
  c.Event("OnSeekStream", &TMPEGPlayer::OnSeekStream);
  c.Event("OnReadStream", &TMPEGPlayer::OnReadStream);
  c.Event("OnPosUpdate", &TMPEGPlayer::OnPosUpdate);
  c.Event("OnPlayEnd", &TMPEGPlayer::OnPlayEnd);
}

TPlayPriority TMPEGPlayer::PlayerPriority() const {
  // priority_ holds the Win32 value and this maps it back to the member. The initial 0 is
  // THREAD_PRIORITY_NORMAL, found at index 3, so the answer is Normal.
  const auto found = std::find(kPriorityValues.begin(), kPriorityValues.end(), priority_);
  if (found == kPriorityValues.end()) return TPlayPriority::Normal;
  return static_cast<TPlayPriority>(found - kPriorityValues.begin());
}

void TMPEGPlayer::SetPlayerPriority(TPlayPriority value) {
  const auto index = static_cast<std::size_t>(value);
  // Any value outside the seven members falls back to the normal Win32 priority.
  priority_ = index < kPriorityValues.size() ? kPriorityValues[index] : THREAD_PRIORITY_NORMAL;
  // While the library is unloaded the value is only stored; Play hands priority_ to the library
  // each time it starts.
  if (library_ == nullptr) return;
  entries_->setPriority(priority_);
  Check();
}

void TMPEGPlayer::SetTimerFreq(std::int32_t value) {
  timerFreq_ = value;
  // A zero frequency also turns UseTimer off. The timer's interval is fixed by LoadDecoder, so a
  // new frequency only takes effect on the next load.
  if (value == 0) useTimer_ = false;
}

void TMPEGPlayer::SetStreamName(const std::string& value) {
  // Closing here makes the next Open or Play use the new name rather than keep the old stream.
  if (opened_) Close();
  streamName_ = value;
}

void TMPEGPlayer::SetOutputDevice(TOutputDevice value) {
  // pcmfile needs a target file, so with an empty OutFilename wavemapper is stored instead.
  // OutFilename must therefore be set before OutputDevice.
  outputDevice_ =
      value == TOutputDevice::pcmfile && outFilename_.empty() ? TOutputDevice::wavemapper : value;
}

void TMPEGPlayer::CheckLoaded() const {
  if (library_ == nullptr) throw TMPEGError(kErrorMessages[0], 0);
}

void TMPEGPlayer::RaiseCode(std::int32_t code) {
  lastError_ = code;
  // The exception carries only a byte, so the code is clamped: 300 is stored as 255 and -1 as 0,
  // while lastError_ keeps the full value.
  const std::uint8_t stored = static_cast<std::uint8_t>(std::clamp(code, 0, 255));
  // Codes 0 to kLastKnownError take their text from kErrorMessages; any other code gets a numbered
  // message.
  if (code >= 0 && code <= kLastKnownError) throw TMPEGError(kErrorMessages[code], stored);
  throw TMPEGError(Format("MPEG library error %d", {code}), stored);
}

void TMPEGPlayer::Check() {
  // Only a positive code raises; zero and negative codes count as success.
  const std::int32_t code = entries_->lastError();
  lastError_ = code;
  if (code > 0) RaiseCode(code);
}

void TMPEGPlayer::ReleaseLibrary() {
  if (library_ != nullptr) FreeLibrary(library_);
  library_ = nullptr;
  entries_.reset();
  // All play state is reset, so the player can load again later. The timer is disabled but kept.
  opened_ = playing_ = paused_ = false;
  playedXTimes_ = 0;
  if (timer_) timer_->SetEnabled(false);
}

void TMPEGPlayer::LoadDecoder() {
  if (library_ != nullptr) UnloadDecoder();
  std::string path = pathToDll_;
  // A separator is added unless the path ends in "\" or ":". "C:\dlls" gives
  // "C:\dlls\mpegdll.dll", "C:" gives "C:mpegdll.dll", and an empty path leaves the bare name to
  // Windows' search rules.
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  path += "mpegdll.dll";
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) throw TMPEGError(kCantLoad, 0);
  auto entries = std::make_unique<TEntryPoints>();
  // On a missing entry point the module is freed before raising, and library_ stays null.
  if (!entries->Resolve(library)) {
    FreeLibrary(library);
    throw TMPEGError(kErrorMessages[0], 0);
  }
  // Only init's low byte carries success. The error code is read before FreeLibrary because
  // lastError lives in the library being freed.
  if ((entries->init() & 0xFF) == 0) {
    const std::int32_t code = entries->lastError();
    FreeLibrary(library);
    RaiseCode(code);
  }
  // library_ and entries_ are set only after init succeeds, so every failure above leaves the
  // player unloaded.
  library_ = library;
  entries_ = std::move(entries);
  timer_ = std::make_unique<TTimer>(nullptr);
  timer_->SetEnabled(false);
  // The interval is 0 unless UseTimer is on with a positive TimerFreq; StartTimer never enables a
  // timer whose interval is 0.
  timer_->SetInterval(useTimer_ && timerFreq_ > 0 ? static_cast<std::uint32_t>(timerFreq_) : 0);
  // The handler captures this; the timer is owned by timer_ and is destroyed with the player.
  timer_->OnTimer = [this](TObject* sender) { TimerTick(sender); };
  length_ = 0;
}

void TMPEGPlayer::UnloadDecoder() {
  CheckLoaded();
  if (opened_) Close();
  entries_->deinit();
  ReleaseLibrary();
}

void TMPEGPlayer::Open() {
  CheckLoaded();
  if (opened_) Close();
  // opened_ stays false until Check accepts the open, so a failing open leaves the player closed.
  opened_ = false;
  if (fromStream_) {
    // In stream mode the player itself is the context handed to the six callbacks, which turn it
    // back into the object.
    entries_->open(nullptr, modeStream, OpenStreamCallback, CloseStreamCallback,
                   RestartStreamCallback, ReadStreamCallback, SeekStreamCallback,
                   GetStreamSizeCallback, this);
  } else {
    if (streamName_.empty()) throw TMPEGError(kNoStream, kNoStreamCode);
    std::array<char, kStreamNameSize> name;
    // A name too long for the fixed buffer raises errInputStream before the library is called.
    if (!CopyToBuffer(streamName_, name)) RaiseCode(errInputStream);
    entries_->open(name.data(), modeFile, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  }
  Check();
  opened_ = true;
  // A count of 1 means opened but not yet played. Open gives 1, Play gives 2, and a later Play
  // after the end sees 2 > 1 and goes to Restart, which gives 3.
  playedXTimes_ = 1;
  // The length is cached here for TimerTick, which compares each position with it.
  length_ = GetLength();
  // Play runs with opened_ already true, so it starts playback directly without reopening.
  if (autoPlay_) Play();
}

void TMPEGPlayer::Play() {
  CheckLoaded();
  if (paused_) {
    Pause(false);
    return;
  }
  if (playing_) return;
  if (!opened_) {
    Open();
    if (!opened_) return;
    // AutoPlay may already have started it.
    if (playing_) return;
  }
  if (playedXTimes_ > 1) {
    Restart();
    return;
  }
  std::array<char, kOutFilenameSize> outName;
  // A too-long OutFilename raises errOutputDevice before any setting reaches the library.
  if (!CopyToBuffer(outFilename_, outName)) RaiseCode(errOutputDevice);
  entries_->setPriority(priority_);
  Check();
  entries_->setOutputDevice(
      outputDevice_ == TOutputDevice::pcmfile ? devicePcmFile : deviceWaveMapper, outName.data());
  Check();
  // The library keeps the address of ended_ and sets the byte when the stream has been played;
  // TimerTick polls it.
  const std::int32_t started =
      entries_->play(startPos_, endPos_, reinterpret_cast<std::uint8_t*>(&ended_));
  const std::int32_t code = entries_->lastError();
  lastError_ = code;
  // Playback fails when play returns nonzero or the library reports a positive code; in both cases
  // lastError's code is raised.
  if (code > 0 || started != 0) RaiseCode(code);
  playing_ = true;
  ++playedXTimes_;
  StartTimer();
}

void TMPEGPlayer::StartTimer() {
  if (!useTimer_ || timer_->Interval() == 0) return;
  timer_->SetEnabled(true);
  // One immediate tick reports the starting position without waiting a whole interval.
  TimerTick(this);
}

void TMPEGPlayer::Pause(bool Value) {
  CheckLoaded();
  // Pausing while not playing, or after the end, raises errIncorrectMode; resuming in that state
  // only clears paused_.
  if (!playing_ || ended_.load() != 0) {
    paused_ = false;
    if (Value) RaiseCode(errIncorrectMode);
    return;
  }
  // The library is passed 0 to pause and 1 to resume.
  entries_->pause(Value ? 0 : 1);
  Check();
  paused_ = Value;
}

void TMPEGPlayer::Restart() {
  CheckLoaded();
  if (!opened_) RaiseCode(errIncorrectMode);
  // Clearing the ended byte first stops the timer from at once seeing the previous play's end.
  ended_.store(0);
  entries_->restart();
  Check();
  playing_ = true;
  ++playedXTimes_;
  StartTimer();
}

void TMPEGPlayer::Close() {
  CheckLoaded();
  // The flags are cleared before the library call, so the player counts as closed even if Check
  // then raises.
  opened_ = paused_ = playing_ = false;
  playedXTimes_ = 0;
  entries_->close();
  Check();
}

std::int32_t TMPEGPlayer::GetPosition() {
  CheckLoaded();
  const std::int32_t position = entries_->getCurrentPos();
  Check();
  return position;
}

std::int32_t TMPEGPlayer::GetLength() {
  CheckLoaded();
  const std::int32_t length = entries_->getLength();
  Check();
  return length;
}

void TMPEGPlayer::TimerTick(TObject*) {
  if (!opened_ || !playing_) {
    if (timer_) timer_->SetEnabled(false);
    return;
  }
  std::int32_t position = GetPosition();
  // A position beyond the cached length is reported as 0.
  if (position > length_) position = 0;
  if (OnPosUpdate) OnPosUpdate(position, length_);
  if (ended_.load() != 0) {
    timer_->SetEnabled(false);
    playing_ = false;
    // The ended byte is cleared only when a handler exists, and before the call so the handler can
    // Play or Restart. Without a handler the byte stays set until Restart clears it.
    if (OnPlayEnd) {
      ended_.store(0);
      OnPlayEnd(this);
    }
  }
}

// Stream callbacks: the library calls them with the player as context, possibly on its own
// thread; each answers on its own when its event has no handler. A handler's failure is
// answered as a failed call: nothing unwinds into the library.
namespace {
template <class Handler>
bool Guard(Handler handler) {
  // Every exception type is caught and turned into false, so nothing unwinds through the library's
  // frames.
  try {
    handler();
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

void WINAPI TMPEGPlayer::OpenStreamCallback(void* player, std::uint8_t* nonSeekable,
                                            void** context) {
  auto& self = *static_cast<TMPEGPlayer*>(player);
  void* handle = nullptr;
  // The library's flag is offered to the handler and written back only when the handler returns
  // normally.
  bool nonseekable = *nonSeekable != 0;
  if (self.OnOpenStream && Guard([&] { self.OnOpenStream(nonseekable, handle); })) {
    *nonSeekable = nonseekable ? 1 : 0;
  } else {
    // A missing or failing handler gives the library a null context.
    handle = nullptr;
  }
  *context = handle;
}

void WINAPI TMPEGPlayer::CloseStreamCallback(void* player, void* context) {
  auto& self = *static_cast<TMPEGPlayer*>(player);
  if (self.OnCloseStream) Guard([&] { self.OnCloseStream(context); });
}

void WINAPI TMPEGPlayer::RestartStreamCallback(void* player, void* context, std::uint8_t* res) {
  auto& self = *static_cast<TMPEGPlayer*>(player);
  bool ok = false;
  // ok starts false, so a missing handler counts as failure; a throwing handler's partial answer
  // is discarded.
  if (self.OnRestartStream && !Guard([&] { self.OnRestartStream(context, ok); })) ok = false;
  *res = ok ? 1 : 0;
}

void WINAPI TMPEGPlayer::ReadStreamCallback(void* player, void* context, void* buffer,
                                            std::int32_t count, std::int32_t* countRead,
                                            std::uint8_t* res) {
  auto& self = *static_cast<TMPEGPlayer*>(player);
  bool ok = false;
  std::int32_t read = 0;
  if (self.OnReadStream && !Guard([&] { self.OnReadStream(context, buffer, count, read, ok); })) {
    ok = false;
  }
  *countRead = read;
  *res = ok ? 1 : 0;
}

void WINAPI TMPEGPlayer::SeekStreamCallback(void* player, void* context, std::int32_t numBytes,
                                            std::int32_t moveMethod, std::int32_t* res) {
  auto& self = *static_cast<TMPEGPlayer*>(player);
  // -1 is the failure answer, kept when no handler exists or the handler throws; otherwise the
  // handler's new position is passed on.
  std::int32_t position = -1;
  if (self.OnSeekStream &&
      !Guard([&] { self.OnSeekStream(context, numBytes, moveMethod, position); })) {
    position = -1;
  }
  *res = position;
}

void WINAPI TMPEGPlayer::GetStreamSizeCallback(void* player, void* context, std::int32_t* res) {
  auto& self = *static_cast<TMPEGPlayer*>(player);
  // -1 reports an unknown or failed size to the library.
  std::int32_t size = -1;
  if (self.OnGetStreamSize && !Guard([&] { self.OnGetStreamSize(context, size); })) size = -1;
  *res = size;
}
