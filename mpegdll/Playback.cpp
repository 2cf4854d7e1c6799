// The player inside mpegdll.dll. The caller's thread asks (through mutex_ and command_); the
// playing thread decodes block by block, feeds the output, and sets the ended byte once
// everything up to the end position is in the output. A restart then follows on after what
// the output still holds, on the same open device, so a looped stream plays without a seam.
#include "mpegdll/Playback.h"

#include <algorithm>
#include <vector>

namespace mpegdll {

namespace {
// How long the playing thread waits on the output before it looks at its commands again.
constexpr std::uint32_t kPollMs = 20;
}  // namespace

TPlayback::~TPlayback() { Close(); }

ErrorCode TPlayback::Open(std::unique_ptr<TByteSource> source) {
  Close();
  auto decoder = std::make_unique<TDecoder>();
  if (!decoder->Open(std::move(source))) return errInputStream;
  std::lock_guard lock(mutex_);
  decoder_ = std::move(decoder);
  bitrate_ = decoder_->Format().Bitrate;
  mode_ = pmStopped;
  startSample_ = endSample_ = baseSample_ = seamAt_ = 0;
  return errNone;
}

void TPlayback::StopThread() {
  if (thread_ == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    command_ = TCommand::Quit;
  }
  wake_.notify_all();
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  command_ = TCommand::None;
}

void TPlayback::Close() {
  StopThread();
  std::lock_guard lock(mutex_);
  output_.reset();
  decoder_.reset();
  mode_ = pmClosed;
  ended_ = nullptr;
}

ErrorCode TPlayback::Play(std::int32_t startMs, std::int32_t endMs, std::uint8_t* ended) {
  if (mode_ == pmClosed) return errIncorrectMode;
  if (startMs < 0 || endMs < 0) return errIncorrectMode;
  const std::int64_t start = MsToSample(startMs);
  const std::int64_t end = MsToSample(endMs);
  if (thread_ != nullptr) {
    {
      std::lock_guard lock(mutex_);
      startSample_ = start;
      endSample_ = end;
      ended_ = ended;
    }
    return Restart();
  }
  const TStreamFormat& format = decoder_->Format();
  std::unique_ptr<TAudioOutput> output = device_ == devicePcmFile
                                             ? OpenPcmFileOutput(outFileName_, format.Channels)
                                             : OpenWaveOutput(format.Rate, format.Channels);
  if (!output) return errOutputDevice;
  // While no thread plays, baseSample_ is where the decoder stands: at 0 after the open, or
  // where a seek put it. A play starts at its own start all the same.
  if (start != baseSample_ && !decoder_->SeekSample(start)) return errNonSeekable;
  {
    std::lock_guard lock(mutex_);
    output_ = std::move(output);
    startSample_ = baseSample_ = start;
    seamAt_ = written_ = 0;
    playQueued_ = false;
    endSample_ = end;
    ended_ = ended;
    if (ended_ != nullptr) std::atomic_ref<std::uint8_t>(*ended_).store(0);
    mode_ = pmPlaying;
    command_ = TCommand::None;
  }
  thread_ = CreateThread(nullptr, 0, ThreadEntry, this, CREATE_SUSPENDED, nullptr);
  if (thread_ == nullptr) {
    std::lock_guard lock(mutex_);
    output_.reset();
    mode_ = pmStopped;
    return errInternal;
  }
  SetThreadPriority(thread_, priority_);
  ResumeThread(thread_);
  return errNone;
}

ErrorCode TPlayback::Pause(bool pause) {
  std::lock_guard lock(mutex_);
  if (pause) {
    if (mode_ != pmPlaying) return errIncorrectMode;
    output_->Pause();
    mode_ = pmPaused;
  } else {
    if (mode_ != pmPaused) return errIncorrectMode;
    output_->Resume();
    mode_ = pmPlaying;
    wake_.notify_all();
  }
  return errNone;
}

ErrorCode TPlayback::Restart() {
  if (mode_ == pmClosed) return errIncorrectMode;
  if (thread_ == nullptr) return Play(SampleToMs(startSample_), SampleToMs(endSample_), ended_);
  std::lock_guard lock(mutex_);
  if (ended_ != nullptr) std::atomic_ref<std::uint8_t>(*ended_).store(0);
  command_ = TCommand::Restart;
  // A paused play goes back to its start and stays paused: only the caller that paused it
  // resumes it, so the caller's own idea of being paused stays true.
  if (mode_ != pmPaused) mode_ = pmPlaying;
  wake_.notify_all();
  return errNone;
}

ErrorCode TPlayback::Stop() {
  if (mode_ == pmClosed) return errIncorrectMode;
  if (thread_ == nullptr) return errNone;
  std::lock_guard lock(mutex_);
  if (mode_ == pmPaused) output_->Resume();
  command_ = TCommand::Stop;
  mode_ = pmStopped;
  wake_.notify_all();
  return errNone;
}

ErrorCode TPlayback::Seek(std::int32_t positionMs) {
  if (mode_ == pmClosed || positionMs < 0) return errIncorrectMode;
  const std::int64_t sample = MsToSample(positionMs);
  if (thread_ == nullptr) {
    if (!decoder_->SeekSample(sample)) return errNonSeekable;
    startSample_ = baseSample_ = sample;
    return errNone;
  }
  std::lock_guard lock(mutex_);
  seekSample_ = sample;
  command_ = TCommand::Seek;
  wake_.notify_all();
  return errNone;
}

void TPlayback::SetPriority(std::int32_t priority) {
  priority_ = priority;
  if (thread_ != nullptr) SetThreadPriority(thread_, priority);
}

void TPlayback::SetOutput(std::int32_t device, std::string fileName) {
  device_ = device;
  outFileName_ = std::move(fileName);
}

std::int32_t TPlayback::PositionMs() const {
  std::lock_guard lock(mutex_);
  if (mode_ == pmClosed) return 0;
  const std::int64_t played = output_ ? output_->PlayedSamples() : 0;
  // While the last samples of the play before still sound, the new one stands at its start.
  return SampleToMs(baseSample_ + std::max<std::int64_t>(played - seamAt_, 0));
}

std::int32_t TPlayback::LengthMs() const {
  std::lock_guard lock(mutex_);
  return decoder_ ? SampleToMs(decoder_->Format().LengthSamples) : 0;
}

std::int32_t TPlayback::Frequency() const {
  std::lock_guard lock(mutex_);
  return decoder_ ? decoder_->Format().Rate : 0;
}

std::int32_t TPlayback::Layer() const {
  std::lock_guard lock(mutex_);
  return decoder_ ? decoder_->Format().Layer : 0;
}

std::int32_t TPlayback::Mode() const {
  std::lock_guard lock(mutex_);
  return mode_.load();
}

void TPlayback::ResetMode() {
  std::lock_guard lock(mutex_);
  if (mode_ == pmEnded) mode_ = pmStopped;
}

std::int64_t TPlayback::MsToSample(std::int32_t ms) const {
  const std::int64_t rate = decoder_ ? decoder_->Format().Rate : 0;
  return static_cast<std::int64_t>(ms) * rate / 1000;
}

std::int32_t TPlayback::SampleToMs(std::int64_t sample) const {
  const std::int64_t rate = decoder_ ? decoder_->Format().Rate : 0;
  if (rate <= 0) return 0;
  const std::int64_t ms = sample * 1000 / rate;
  return ms > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(ms);
}

DWORD WINAPI TPlayback::ThreadEntry(LPVOID self) {
  static_cast<TPlayback*>(self)->Run();
  return 0;
}

void TPlayback::Obey(std::int64_t& decodedTo, bool& decoderEnded) {
  const TCommand command = command_;
  command_ = TCommand::None;
  if (command == TCommand::None) return;
  const std::int64_t target = command == TCommand::Seek ? seekSample_ : startSample_;
  if (command == TCommand::Restart && playQueued_) {
    // The last play is all in the output, perhaps still sounding: the next one follows it.
    seamAt_ = written_;
  } else {
    output_->Reset();
    seamAt_ = written_ = 0;
  }
  playQueued_ = false;
  decoderEnded = !decoder_->SeekSample(target);
  decodedTo = baseSample_ = target;
}

void TPlayback::Run() {
  std::vector<unsigned char> block(output_->BlockBytes());
  const std::size_t frameBytes = decoder_->FrameBytes();
  std::int64_t decodedTo = startSample_;
  bool decoderEnded = false;
  std::int64_t endSample = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return command_ != TCommand::None || mode_ == pmPlaying; });
      if (command_ == TCommand::Quit) return;
      Obey(decodedTo, decoderEnded);
      if (mode_ != pmPlaying) continue;
      endSample = endSample_;
    }
    if (decoderEnded) {
      // Reported while the output still plays its queue, so that the caller's restart (at its
      // own pace) reaches the output before it runs dry.
      std::lock_guard lock(mutex_);
      if (command_ == TCommand::None && mode_ == pmPlaying) {
        mode_ = pmEnded;
        playQueued_ = true;
        if (ended_ != nullptr) std::atomic_ref<std::uint8_t>(*ended_).store(1);
      }
      continue;
    }
    if (!output_->WaitReady(kPollMs)) continue;
    std::size_t wanted = block.size();
    if (endSample > 0) {
      const std::int64_t left = endSample - decodedTo;
      if (left <= 0) {
        decoderEnded = true;
        continue;
      }
      if (static_cast<std::uint64_t>(left) * frameBytes < wanted) {
        wanted = static_cast<std::size_t>(left) * frameBytes;
      }
    }
    std::size_t done = 0;
    const TDecoder::TResult result = decoder_->Decode(block.data(), wanted, done);
    bitrate_ = decoder_->Format().Bitrate;
    if (done > 0) {
      if (output_->Write(block.data(), done)) {
        written_ += static_cast<std::int64_t>(done / frameBytes);
      } else {
        decoderEnded = true;
      }
      decodedTo += static_cast<std::int64_t>(done / frameBytes);
    }
    // A stream that cannot be decoded further ends where it breaks.
    if (result != TDecoder::TResult::Ok) decoderEnded = true;
  }
}

}  // namespace mpegdll
