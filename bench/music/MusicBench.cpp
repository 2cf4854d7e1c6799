// What playing MP3 music costs, measured three ways in one run and printed beside references
// from the same run:
//   1. a bare libmpg123 decode loop of the file (the reference speed),
//   2. mpegdll.dll writing the whole file to a PCM file (its speed against real time),
//   3. mpegdll.dll playing through the wave mapper for a few seconds: the process's processor
//      time against the wall clock, beside the same process sitting idle for as long and beside
//      a bare wave-out loop of silence (what the system's audio path costs by itself),
//   4. the seam of looped music: LOOP.mp3 (a sine that ends where it starts again) restarted on
//      each end of play, the end polled every half second as the screen saver's timer does; the
//      silence at each seam read back from the bench's sound sink, beside restarts made at the
//      first poll after the device has run dry.
//   music_bench FILE.mp3 LOOP.mp3 LOOP_SECONDS FOLDER_OF_MPEGDLL
#include <windows.h>

#include <mmsystem.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mpegdll/MpegDecoderInterface.h"
#include "tools/SinkSound.h"

namespace {

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Processor time (user and kernel) the process has used, in seconds.
double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](FILETIME t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Decodes the whole file with libmpg123 alone; returns the seconds of audio.
double BareDecode(const std::string& path) {
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  double audio = 0;
  if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_getformat(handle, &rate, &channels, &encoding);
    std::vector<unsigned char> block(16384);
    size_t done = 0, total = 0;
    while (mpg123_read(handle, block.data(), block.size(), &done) == MPG123_OK) total += done;
    total += done;
    audio = static_cast<double>(total) / (rate * channels * 2);
    mpg123_close(handle);
  }
  mpg123_delete(handle);
  return audio;
}

// Keeps four blocks of silence queued on the wave mapper for seconds; false without a device.
bool BareWaveOut(double seconds) {
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    CloseHandle(event);
    return false;
  }
  std::vector<std::vector<char>> blocks(4, std::vector<char>(16384));
  std::vector<WAVEHDR> headers(4);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    headers[i] = WAVEHDR{};
    headers[i].lpData = blocks[i].data();
    headers[i].dwBufferLength = static_cast<DWORD>(blocks[i].size());
    waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
  }
  const double until = Now() + seconds;
  while (Now() < until) {
    for (WAVEHDR& header : headers) {
      if ((header.dwFlags & WHDR_INQUEUE) == 0) waveOutWrite(device, &header, sizeof header);
    }
    WaitForSingleObject(event, 20);
  }
  waveOutReset(device);
  for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
  waveOutClose(device);
  CloseHandle(event);
  return true;
}

struct TLibrary {
  HMODULE module = nullptr;
  template <class Proc>
  Proc Get(const char* name) const {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
};

// Plays the file through the library on device until it ends or seconds have passed; returns
// false when the library refused.
bool LibraryPlay(const TLibrary& library, const std::string& path, std::int32_t device,
                 const std::string& outFile, double seconds, std::atomic<std::uint8_t>& ended) {
  char name[mpegdll::kStreamNameSize] = {}, out[mpegdll::kOutFilenameSize] = {};
  if (path.size() >= sizeof name || outFile.size() >= sizeof out) return false;
  path.copy(name, path.size());
  outFile.copy(out, outFile.size());
  library.Get<mpegdll::OpenProc>("Open")(name, mpegdll::modeFile, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr);
  if (library.Get<mpegdll::LastErrorProc>("LastError")() != 0) return false;
  library.Get<mpegdll::SetOutputDeviceProc>("SetOutputDevice")(device, out);
  ended = 0;
  if (library.Get<mpegdll::PlayProc>("Play")(0, 0, reinterpret_cast<std::uint8_t*>(&ended)) != 0) {
    return false;
  }
  const double until = Now() + seconds;
  while (ended.load() == 0 && Now() < until) Sleep(1);
  library.Get<mpegdll::CloseProc>("Close")();
  return true;
}

// The bench's sound sink: what the wave-out device played since it was last opened.
std::string SinkPath() {
  const char* bench = std::getenv("KESTREL_BENCH");
  if (bench == nullptr) return std::string();
  std::string path = std::string("Z:") + bench + "/SINK.wav";
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Plays the loop plays times through the wave mapper, restarting it when a look every half
// second (as the screen saver's timer looks at the end byte) finds its end: the end byte, or
// with untilDry the device having played everything as well. Then waits for the last play to be
// heard. False when the library refused.
bool LoopThroughDevice(const TLibrary& library, const std::string& path, int plays, bool untilDry,
                       std::atomic<std::uint8_t>& ended) {
  constexpr DWORD kPollMs = 500;
  char name[mpegdll::kStreamNameSize] = {}, out[mpegdll::kOutFilenameSize] = {};
  if (path.size() >= sizeof name) return false;
  path.copy(name, path.size());
  library.Get<mpegdll::OpenProc>("Open")(name, mpegdll::modeFile, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr);
  if (library.Get<mpegdll::LastErrorProc>("LastError")() != 0) return false;
  library.Get<mpegdll::SetOutputDeviceProc>("SetOutputDevice")(mpegdll::deviceWaveMapper, out);
  ended = 0;
  if (library.Get<mpegdll::PlayProc>("Play")(0, 0, reinterpret_cast<std::uint8_t*>(&ended)) != 0) {
    return false;
  }
  const auto length = library.Get<mpegdll::GetLengthProc>("GetLength")();
  const auto position = library.Get<mpegdll::GetCurrentPosProc>("GetCurrentPos");
  auto over = [&] { return ended.load() != 0 && (!untilDry || position() >= length); };
  for (int play = 1; play < plays; ++play) {
    while (!over()) Sleep(kPollMs);
    library.Get<mpegdll::RestartProc>("Restart")();
  }
  const double until = Now() + 20;
  while ((ended.load() == 0 || position() < length) && Now() < until) Sleep(1);
  library.Get<mpegdll::CloseProc>("Close")();
  return true;
}

// The seams the sink holds, for a loop of loopSeconds: the most silence at one of them.
struct TSeamFigures {
  std::size_t count = 0;
  std::size_t mostSamples = 0;
  double mostMs = 0;
};

TSeamFigures SinkSeams(const std::string& sink, double loopSeconds) {
  std::ifstream in(sink, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TSeamFigures figures;
  for (const sinksound::TSeam& seam :
       sinksound::FindSeams(sinksound::ReadWav(bytes), loopSeconds)) {
    ++figures.count;
    if (seam.SilentSamples >= figures.mostSamples) {
      figures.mostSamples = seam.SilentSamples;
      figures.mostMs = seam.SilentMs;
    }
  }
  return figures;
}

// Loops the tone and reads its seams from the sink (emptied first); count 0 when nothing could
// be measured.
TSeamFigures MeasureSeams(const TLibrary& library, const std::string& loop, double loopSeconds,
                          bool untilDry, std::atomic<std::uint8_t>& ended) {
  constexpr int kPlays = 4;
  const std::string sink = SinkPath();
  if (sink.empty()) return TSeamFigures();
  std::ofstream(sink, std::ios::binary | std::ios::trunc).close();
  if (!LoopThroughDevice(library, loop, kPlays, untilDry, ended)) return TSeamFigures();
  return SinkSeams(sink, loopSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: music_bench FILE.mp3 LOOP.mp3 LOOP_SECONDS FOLDER_OF_MPEGDLL\n");
    return 2;
  }
  const std::string file = argv[1], loop = argv[2];
  const double loopSeconds = std::atof(argv[3]);
  TLibrary library;
  library.module = LoadLibraryA((std::string(argv[4]) + "\\mpegdll.dll").c_str());
  if (library.module == nullptr || !library.Get<mpegdll::InitProc>("init")()) {
    std::fprintf(stderr, "cannot load mpegdll.dll from %s\n", argv[4]);
    return 1;
  }

  double cpu = ProcessSeconds(), wall = Now();
  const double audio = BareDecode(file);
  const double bareCpu = ProcessSeconds() - cpu, bareWall = Now() - wall;
  std::printf("audio: %.1f s of %s\n", audio, file.c_str());
  std::printf("reference, bare libmpg123 decode loop: %.0fx real time (%.3f s processor)\n",
              audio / bareWall, bareCpu);

  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string pcm = std::string(temp) + "music_bench.pcm";
  std::atomic<std::uint8_t> ended{0};
  cpu = ProcessSeconds();
  wall = Now();
  if (!LibraryPlay(library, file, mpegdll::devicePcmFile, pcm, 600, ended)) return 1;
  const double fileCpu = ProcessSeconds() - cpu, fileWall = Now() - wall;
  DeleteFileA(pcm.c_str());
  std::printf("mpegdll.dll, pcmfile:                  %.0fx real time (%.3f s processor)\n",
              audio / fileWall, fileCpu);

  constexpr double kPlaySeconds = 5;
  cpu = ProcessSeconds();
  wall = Now();
  Sleep(static_cast<DWORD>(kPlaySeconds * 1000));
  const double idle = (ProcessSeconds() - cpu) / (Now() - wall) * 100;
  cpu = ProcessSeconds();
  wall = Now();
  if (!BareWaveOut(kPlaySeconds)) {
    std::printf("no wave-out device\n");
    return 1;
  }
  const double bareOut = (ProcessSeconds() - cpu) / (Now() - wall) * 100;
  cpu = ProcessSeconds();
  wall = Now();
  if (!LibraryPlay(library, file, mpegdll::deviceWaveMapper, "", kPlaySeconds, ended)) return 1;
  const double playing = (ProcessSeconds() - cpu) / (Now() - wall) * 100;
  std::printf("reference, the same process idle:      %.2f %% of one core\n", idle);
  std::printf("reference, bare wave-out loop:         %.2f %% of one core (silence, %.0f s)\n",
              bareOut, kPlaySeconds);
  std::printf("reference, bare decode at real time:   %.2f %% of one core\n",
              bareCpu / audio * 100);
  std::printf(
      "mpegdll.dll, wave mapper:              %.2f %% of one core, %.2f %% beyond the"
      " bare wave-out loop\n",
      playing, playing - bareOut);

  const TSeamFigures seams = MeasureSeams(library, loop, loopSeconds, false, ended);
  const TSeamFigures dry = MeasureSeams(library, loop, loopSeconds, true, ended);
  library.Get<mpegdll::DeinitProc>("deinit")();
  if (seams.count == 0 || dry.count == 0) {
    std::printf("seams: the bench's sound sink held no loop to measure\n");
    return 1;
  }
  std::printf(
      "mpegdll.dll, looped %.1f s tone:        %zu silent samples (%.1f ms) at the worst of %zu"
      " seams\n",
      loopSeconds, seams.mostSamples, seams.mostMs, seams.count);
  std::printf(
      "reference, restarted once run dry:     %zu silent samples (%.1f ms) at the worst of %zu"
      " seams\n",
      dry.mostSamples, dry.mostMs, dry.count);
  return 0;
}
