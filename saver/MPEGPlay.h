// The MPEG audio player component: plays through the decoder library "mpegdll.dll", loaded by
// name at run time, polls the play position and the end of play with a timer on the main thread,
// and reads either a named file or a stream through six events.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/Component.h"
#include "framework/Timer.h"
#include "mpegdll/MpegDecoderInterface.h"

// Every failure of the player: the message and the library's error code (254 for a stream
// that has no name).
class TMPEGError : public Exception {
 public:
  TMPEGError(std::string message, std::uint8_t code);
  std::uint8_t ErrorCode() const { return errorCode_; }

 private:
  std::uint8_t errorCode_;
};

// Thread priorities handed to the library (the Win32 values).
enum class TPlayPriority : std::uint8_t {
  Idle,
  Lowest,
  BelowNormal,
  Normal,
  AboveNormal,
  Highest,
  TimeCritical
};
const TEnumInfo& EnumInfoOf(TPlayPriority);

// wavemapper plays through the system's wave mapper; pcmfile writes raw PCM to OutFilename.
enum class TOutputDevice : std::uint8_t { wavemapper, pcmfile };
const TEnumInfo& EnumInfoOf(TOutputDevice);

using TOpenStreamEvent = std::function<void(bool& Nonseekable, void*& Context)>;
using TCloseStreamEvent = std::function<void(void* Context)>;
using TRestartStreamEvent = std::function<void(void* Context, bool& res)>;
using TGetStreamSizeEvent = std::function<void(void* Context, std::int32_t& res)>;
using TSeekStreamEvent = std::function<void(void* Context, std::int32_t numbytes,
                                            std::int32_t MoveMethod, std::int32_t& res)>;
using TReadStreamEvent =
    std::function<void(void* Context, void* read_buffer, std::int32_t nNumberOfBytesToRead,
                       std::int32_t& nNumberOfBytesRead, bool& res)>;
using TPosUpdateEvent = std::function<void(std::int32_t Pos, std::int32_t Len)>;

// Positions and lengths are the library's milliseconds. Every method but LoadDecoder and
// TimerTick raises TMPEGError "MPEG library not loaded" (0) while the library is not loaded,
// and every library call that reports an error raises TMPEGError with its code.
class TMPEGPlayer : public TComponent {
  DECLARE_CLASS(TMPEGPlayer, TComponent)

  explicit TMPEGPlayer(TComponent* owner);
  // Unloads the library when it is loaded, so its thread never writes into a freed player.
  ~TMPEGPlayer() override;
  static void DescribeClass(TClassBuilder<TMPEGPlayer>& c);

  // Loads PathToDLL\mpegdll.dll (a loaded one is unloaded first), resolves its nineteen entry
  // points and calls "init"; then makes the position timer. Raises "Can't load MPEG library"
  // (0), "MPEG library not loaded" (0) for a missing entry point, or init's error; the library
  // is released on every failure.
  void LoadDecoder();
  // Closes an open stream, calls "deinit" and releases the library.
  void UnloadDecoder();
  // Opens StreamName (or the stream events with FromStream); "Can't play non-specified
  // stream" (254) without a name, "Input stream error" (3) for a name over 511 characters.
  void Open();
  // Starts playing (opening first when needed); resumes when paused; restarts a stream already
  // played. "Output device failure" (5) for an OutFilename over 259 characters.
  void Play();
  void Pause(bool Value);
  // Plays the open stream again from StartPos; "Incorrect mode" (2) when none is open.
  void Restart();
  void Close();
  std::int32_t GetPosition();
  std::int32_t GetLength();
  // The position timer's handler: reports the position and, once the library has set the
  // ended byte, stops the timer and raises OnPlayEnd.
  virtual void TimerTick(TObject* Sender);

  bool DecoderLoaded() const { return library_ != nullptr; }
  bool Opened() const { return opened_; }
  bool Playing() const { return playing_; }
  bool Paused() const { return paused_; }

  // Published properties.
  bool Seekable() const { return seekable_; }
  void SetSeekable(bool value) { seekable_ = value; }
  bool FromStream() const { return fromStream_; }
  void SetFromStream(bool value) { fromStream_ = value; }
  TPlayPriority PlayerPriority() const;
  void SetPlayerPriority(TPlayPriority value);
  bool UseTimer() const { return useTimer_; }
  void SetUseTimer(bool value) { useTimer_ = value; }
  std::int32_t TimerFreq() const { return timerFreq_; }
  void SetTimerFreq(std::int32_t value);
  bool AutoPlay() const { return autoPlay_; }
  void SetAutoPlay(bool value) { autoPlay_ = value; }
  const std::string& StreamName() const { return streamName_; }
  void SetStreamName(const std::string& value);
  TOutputDevice OutputDevice() const { return outputDevice_; }
  void SetOutputDevice(TOutputDevice value);
  const std::string& OutFilename() const { return outFilename_; }
  void SetOutFilename(const std::string& value) { outFilename_ = value; }
  const std::string& PathToDLL() const { return pathToDll_; }
  void SetPathToDLL(const std::string& value) { pathToDll_ = value; }
  std::int32_t StartPos() const { return startPos_; }
  void SetStartPos(std::int32_t value) { startPos_ = value; }
  std::int32_t EndPos() const { return endPos_; }
  void SetEndPos(std::int32_t value) { endPos_ = value; }
  std::int32_t PlayedXTimes() const { return playedXTimes_; }

  TOpenStreamEvent OnOpenStream;
  TCloseStreamEvent OnCloseStream;
  TRestartStreamEvent OnRestartStream;
  TGetStreamSizeEvent OnGetStreamSize;
  TSeekStreamEvent OnSeekStream;
  TReadStreamEvent OnReadStream;
  TPosUpdateEvent OnPosUpdate;
  TNotifyEvent OnPlayEnd;

 private:
  struct TEntryPoints;

  void CheckLoaded() const;
  // Raises the error the library reports for its last call, if any.
  void Check();
  [[noreturn]] void RaiseCode(std::int32_t code);
  void StartTimer();
  void ReleaseLibrary();

  static void WINAPI OpenStreamCallback(void* player, std::uint8_t* nonSeekable, void** context);
  static void WINAPI CloseStreamCallback(void* player, void* context);
  static void WINAPI RestartStreamCallback(void* player, void* context, std::uint8_t* res);
  static void WINAPI ReadStreamCallback(void* player, void* context, void* buffer,
                                        std::int32_t count, std::int32_t* countRead,
                                        std::uint8_t* res);
  static void WINAPI SeekStreamCallback(void* player, void* context, std::int32_t numBytes,
                                        std::int32_t moveMethod, std::int32_t* res);
  static void WINAPI GetStreamSizeCallback(void* player, void* context, std::int32_t* res);

  HMODULE library_ = nullptr;
  bool opened_ = false;
  bool playing_ = false;
  bool paused_ = false;
  // Set by the library's thread when the stream has been played; read here on the main thread.
  std::atomic<std::uint8_t> ended_{0};
  std::int32_t priority_ = 0;
  std::unique_ptr<TTimer> timer_;
  std::int32_t length_ = 0;
  std::unique_ptr<TEntryPoints> entries_;
  std::int32_t lastError_ = 0;

  bool seekable_ = false;
  bool fromStream_ = false;
  bool useTimer_ = false;
  std::int32_t timerFreq_ = 0;
  bool autoPlay_ = false;
  std::string streamName_;
  TOutputDevice outputDevice_ = TOutputDevice::wavemapper;
  std::string outFilename_;
  std::string pathToDll_;
  std::int32_t startPos_ = 0;
  std::int32_t endPos_ = 0;
  std::int32_t playedXTimes_ = 0;
};
