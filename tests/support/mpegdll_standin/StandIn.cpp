// A stand-in for the decoder library, for the player's tests only. It plays nothing: each export
// appends a line naming itself and its arguments to the file named by STANDIN_LOG and answers as
// the test has set in its environment:
//   STANDIN_INIT     init's answer (1 when unset)
//   STANDIN_FAIL     "<export>=<code>": that export leaves <code> for LastError (others 0)
//   STANDIN_POSITION GetCurrentPos's answer; STANDIN_LENGTH GetLength's answer
//   STANDIN_PLAY     Play's answer (0 when unset)
// StandInEnd (not one of the nineteen) sets the ended byte Play was given, as the library's own
// thread does at the end of the stream. In stream mode Open calls each stream callback once and
// logs what they answered.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mpegdll/MpegDecoderInterface.h"

using namespace mpegdll;

namespace {

std::int32_t lastError = 0;
std::uint8_t* endedByte = nullptr;

std::string Environment(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  if (length == 0 || length >= sizeof value) return std::string();
  return std::string(value, length);
}

std::int32_t EnvironmentNumber(const char* name, std::int32_t fallback) {
  const std::string value = Environment(name);
  return value.empty() ? fallback : std::atoi(value.c_str());
}

void Log(const std::string& line) {
  const std::string path = Environment("STANDIN_LOG");
  if (path.empty()) return;
  if (FILE* file = std::fopen(path.c_str(), "ab")) {
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
  }
}

// Logs the call and sets LastError for it.
void Called(const char* name, const std::string& arguments = "") {
  Log(arguments.empty() ? name : std::string(name) + " " + arguments);
  const std::string fail = Environment("STANDIN_FAIL");
  const std::string prefix = std::string(name) + "=";
  lastError =
      fail.compare(0, prefix.size(), prefix) == 0 ? std::atoi(fail.c_str() + prefix.size()) : 0;
}

std::string Number(std::int64_t value) { return std::to_string(value); }

}  // namespace

extern "C" {

BOOL WINAPI init() {
  Called("init");
  return EnvironmentNumber("STANDIN_INIT", 1) != 0;
}
void WINAPI deinit() { Called("deinit"); }

void WINAPI Open(const char* name, std::int32_t mode, OpenStreamProc openStream,
                 CloseStreamProc closeStream, RestartStreamProc restartStream,
                 ReadStreamProc readStream, SeekStreamProc seekStream,
                 GetStreamSizeProc getStreamSize, void* context) {
  if (mode == modeFile) {
    Called("Open", "file " + std::string(name) + " length " + Number(std::string(name).size()) +
                       (openStream == nullptr && context == nullptr ? " no callbacks" : ""));
    return;
  }
  std::uint8_t nonSeekable = 7, ok = 7, restarted = 7;
  void* stream = reinterpret_cast<void*>(1);
  openStream(context, &nonSeekable, &stream);
  std::int32_t size = 7, got = 7, position = 7;
  getStreamSize(context, stream, &size);
  char buffer[8] = "-------";
  readStream(context, stream, buffer, 4, &got, &ok);
  seekStream(context, stream, 2, 1, &position);
  restartStream(context, stream, &restarted);
  closeStream(context, stream);
  Called("Open", "stream nonseekable " + Number(nonSeekable) + " context " +
                     Number(reinterpret_cast<std::intptr_t>(stream)) + " size " + Number(size) +
                     " read " + Number(got) + " " + Number(ok) + " " + std::string(buffer, 4) +
                     " seek " + Number(position) + " restart " + Number(restarted));
}

void WINAPI Pause(std::int32_t value) { Called("Pause", Number(value)); }
void WINAPI Restart() { Called("Restart"); }
void WINAPI Stop() { Called("Stop"); }
void WINAPI SetPriority(std::int32_t priority) { Called("SetPriority", Number(priority)); }
void WINAPI SetOutputDevice(std::int32_t device, const char* fileName) {
  Called("SetOutputDevice", Number(device) + " '" + std::string(fileName) + "'");
}
std::int32_t WINAPI Play(std::int32_t startPos, std::int32_t endPos, std::uint8_t* ended) {
  endedByte = ended;
  Called("Play", Number(startPos) + " " + Number(endPos));
  return EnvironmentNumber("STANDIN_PLAY", 0);
}
void WINAPI Close() { Called("Close"); }
std::int32_t WINAPI GetFrequency() { return 44100; }
std::int32_t WINAPI GetBitrate() { return 128; }
std::int32_t WINAPI GetLayer() { return 3; }
std::int32_t WINAPI GetPlayerMode() { return pmStopped; }
std::int32_t WINAPI GetCurrentPos() {
  lastError = 0;
  return EnvironmentNumber("STANDIN_POSITION", 0);
}
std::int32_t WINAPI GetLength() {
  Called("GetLength");
  return EnvironmentNumber("STANDIN_LENGTH", 0);
}
void WINAPI ResetPlayerMode() { Called("ResetPlayerMode"); }
void WINAPI Seek(std::int32_t position) { Called("Seek", Number(position)); }
std::int32_t WINAPI LastError() { return lastError; }

void WINAPI StandInEnd() {
  if (endedByte != nullptr) std::atomic_ref<std::uint8_t>(*endedByte).store(1);
}

}  // extern "C"
