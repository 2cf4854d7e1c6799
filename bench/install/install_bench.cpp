// The install of the product's three files into the system directory by five programs, each
// timed the same way: from the process's start until the last of the files is in place at its
// full size, as seen from outside.
//   - the silent peer: an NSIS 3 installer of the same files, /S (no window at all);
//   - the windowed peer: an NSIS 3 installer of the same files with its progress page, which
//     closes itself when done;
//   - the floor: install_floor, which shows one full-screen window and extracts "files.1" with
//     a bare zlib inflate loop, the least a program that shows a window while it installs does;
//   - the floor with setup's windows: install_floor_windows, which shows the windows setup
//     shows until its files are in place, made with plain Win32 calls, over the same loop: what
//     those windows cost here without any of setup's code;
//   - ours: setup.exe -s<PAYLOAD> (backdrop, status, copy window, result).
// Ours is judged against the windowed peer and the floor with setup's windows, each by the
// median over the rounds of the ratio within a round; the floor and the silent peer are
// printed beside them. Then the archive component's extraction of the same entries beside the
// bare loop.
//   install_bench PAYLOAD WORK SETUP_EXE FLOOR_EXE WINDOWS_FLOOR_EXE [SCHEDULING]
// PAYLOAD holds the three files, "files.inf" naming them (its lines are the entries' source
// paths), "files.1" holding them and the NSIS installers "peer.exe" (silent) and
// "peer-window.exe"; WORK is made and emptied for every extraction; SCHEDULING says on which
// CPUs the bench runs, for the printout. Exit code 2 when ours misses a bound, 1 on a failure.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/BareInflate.h"
#include "framework/FileStream.h"
#include "framework/Strings.h"
#include "installer/components/archive/cmp_TTmbrCompress.h"

namespace {

using Clock = std::chrono::steady_clock;
using TBytes = std::vector<std::uint8_t>;

// Odd, so that the median is one round's ratio.
constexpr int kInstallRounds = 9;
constexpr int kExtractRuns = 5;
constexpr DWORD kInstallTimeoutMs = 120000;
// The bounds on ours, and the stretch goal beside the silent peer.
constexpr double kWindowedPeerBound = 1.0;
constexpr double kWindowsFloorBound = 1.25;
constexpr double kSilentPeerGoal = 1.2;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "install_bench: %s\n", message.c_str());
  std::exit(1);
}

double Seconds(const std::function<void()>& action) {
  const auto start = Clock::now();
  action();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

TBytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = Join(folder, name);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

void EmptyFolder(const std::string& folder) {
  RemoveTree(folder);
  if (!CreateDirectoryA(folder.c_str(), nullptr)) Fail("cannot make " + folder);
}

std::string SystemDirectory() {
  char folder[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length > MAX_PATH) Fail("no system directory");
  return std::string(folder, length);
}

// The three files the installer installs: the lines of "files.inf", each with its payload file.
struct TPayloadFile {
  std::string SourcePath;  // the line, the entry's source path in "files.1"
  std::string Name;
  TBytes Bytes;
};

std::vector<TPayloadFile> ReadPayload(const std::string& payload) {
  std::ifstream in(Join(payload, "files.inf"));
  std::vector<TPayloadFile> files;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
    if (line.empty()) continue;
    const std::string name = NameOf(line);
    files.push_back({line, name, ReadAll(Join(payload, name))});
  }
  if (files.size() != 3) Fail("files.inf names " + std::to_string(files.size()) + " files, not 3");
  return files;
}

double Megabytes(const std::vector<TPayloadFile>& files) {
  double bytes = 0;
  for (const TPayloadFile& file : files) bytes += static_cast<double>(file.Bytes.size());
  return bytes / (1024.0 * 1024.0);
}

void CheckInstalled(const std::vector<TPayloadFile>& files, const std::string& folder,
                    const char* who) {
  for (const TPayloadFile& file : files) {
    if (ReadAll(Join(folder, file.Name)) != file.Bytes) {
      Fail(std::string(who) + " left " + Join(folder, file.Name) + " unlike its source");
    }
  }
}

// What an install leaves, taken away so that the next run starts alike: the files, and what
// ours records besides.
void RemoveInstall(const std::vector<TPayloadFile>& files, const std::string& folder) {
  for (const TPayloadFile& file : files) DeleteFileA(Join(folder, file.Name).c_str());
  const std::string product = files[0].Name.substr(0, files[0].Name.size() - 4);
  const std::string record = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (record + "\\Files").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, record.c_str());
  WriteProfileStringA("boot", "SCRNSAVE.EXE", nullptr);
  WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", nullptr, "SYSTEM.INI");
}

// ---- What the polling sees of a run ---------------------------------------------------------

// One of the process's top-level windows: when the polling first saw it (shown or not), when
// first shown and when it went, in seconds from the start.
struct TWindowPhase {
  HWND Window;
  std::string Caption;
  double Made;
  std::optional<double> Shown;
  std::optional<double> Gone;
};

struct TPhaseWatch {
  DWORD ProcessId;
  double Now;
  std::vector<TWindowPhase>* Phases;
  std::vector<HWND> Seen;
};

BOOL CALLBACK NoteWindow(HWND window, LPARAM data) {
  auto& watch = *reinterpret_cast<TPhaseWatch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != watch.ProcessId) return TRUE;
  watch.Seen.push_back(window);
  const bool visible = IsWindowVisible(window) != FALSE;
  for (TWindowPhase& phase : *watch.Phases) {
    if (phase.Window == window && !phase.Gone) {
      if (visible && !phase.Shown) phase.Shown = watch.Now;
      return TRUE;
    }
  }
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  std::optional<double> shown;
  if (visible) shown = watch.Now;
  watch.Phases->push_back({window, *text ? text : "(no caption)", watch.Now, shown, std::nullopt});
  return TRUE;
}

void WatchPhases(DWORD processId, double now, std::vector<TWindowPhase>& phases) {
  TPhaseWatch watch = {processId, now, &phases, {}};
  EnumWindows(NoteWindow, reinterpret_cast<LPARAM>(&watch));
  for (TWindowPhase& phase : phases) {
    if (!phase.Gone &&
        std::find(watch.Seen.begin(), watch.Seen.end(), phase.Window) == watch.Seen.end()) {
      phase.Gone = now;
    }
  }
}

// The process's creation time in seconds after start (Wine makes the process before it
// loads the program).
double CreatedAfter(HANDLE process, const FILETIME& start) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& time) {
    return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime);
  };
  return (ticks(created) - ticks(start)) / 1e7;
}

struct TWindowSearch {
  DWORD ProcessId;
  const char* Caption;
  HWND Found;
};

BOOL CALLBACK MatchShownWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<TWindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char text[64] = {};
  if (owner != search.ProcessId || !IsWindowVisible(window)) return TRUE;
  GetWindowTextA(window, text, sizeof text);
  if (std::string(text) != search.Caption) return TRUE;
  search.Found = window;
  return FALSE;
}

BOOL CALLBACK MatchChild(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<TWindowSearch*>(data);
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  if (std::string(text) != search.Caption) return TRUE;
  search.Found = window;
  return FALSE;
}

// ---- The four installers --------------------------------------------------------------------

struct TInstaller {
  const char* Name;
  std::string CommandLine;
  // Ours waits on its result window for a click on this button; the others end by themselves.
  const char* ResultCaption = nullptr;
  const char* ResultButton = nullptr;
};

// When the polling first saw a file, and first saw it at its full size.
struct TFilePhase {
  std::optional<double> Appeared;
  std::optional<double> Complete;
};

struct TInstallRun {
  double Seconds = 0;  // until the last file was in place at its full size
  double Created = 0;  // when Wine had made the process
  std::vector<TFilePhase> Files;
  std::vector<TWindowPhase> Phases;
};

// Notes which files are there and which at their full size; true when all are.
bool WatchFiles(const std::vector<TPayloadFile>& files, const std::string& folder, double now,
                std::vector<TFilePhase>& phases) {
  bool all = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    TFilePhase& phase = phases[i];
    if (phase.Complete) continue;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(Join(folder, files[i].Name).c_str(), GetFileExInfoStandard, &data)) {
      all = false;
      continue;
    }
    if (!phase.Appeared) phase.Appeared = now;
    if (data.nFileSizeLow == files[i].Bytes.size() && data.nFileSizeHigh == 0) {
      phase.Complete = now;
    } else {
      all = false;
    }
  }
  return all;
}

// The installer's result window, once shown; its button clicked.
void ClickResult(const TInstaller& installer, const PROCESS_INFORMATION& process) {
  const auto start = Clock::now();
  for (;;) {
    TWindowSearch search = {process.dwProcessId, installer.ResultCaption, nullptr};
    EnumWindows(MatchShownWindow, reinterpret_cast<LPARAM>(&search));
    if (search.Found != nullptr) {
      // The button lies in the dialog's panels.
      TWindowSearch button = {0, installer.ResultButton, nullptr};
      EnumChildWindows(search.Found, MatchChild, reinterpret_cast<LPARAM>(&button));
      if (button.Found == nullptr) {
        Fail(std::string(installer.Name) + ": \"" + installer.ResultCaption + "\" has no " +
             installer.ResultButton + " button");
      }
      PostMessageA(button.Found, BM_CLICK, 0, 0);
      return;
    }
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
      Fail(std::string(installer.Name) + " ended before it showed \"" + installer.ResultCaption +
           "\"");
    }
    if (SecondsSince(start) * 1000 > kInstallTimeoutMs) {
      TerminateProcess(process.hProcess, 1);
      Fail(std::string(installer.Name) + " did not show \"" + installer.ResultCaption + "\"");
    }
  }
}

// One install into folder, which holds none of the files before; timed from just before the
// process is made until the polling finds every file at its full size. The program is then
// let finish, its files are checked and taken away again.
TInstallRun TimeInstall(const TInstaller& installer, const std::vector<TPayloadFile>& files,
                        const std::string& folder) {
  RemoveInstall(files, folder);
  std::string commandLine = installer.CommandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  TInstallRun run;
  run.Files.resize(files.size());
  FILETIME startTime{};
  GetSystemTimePreciseAsFileTime(&startTime);
  const auto start = Clock::now();
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    Fail("cannot start " + installer.CommandLine + ": error " + std::to_string(GetLastError()));
  }
  CloseHandle(process.hThread);
  for (;;) {
    // Asked before the look at the files: a program that ends just after its last file has
    // still put it in place.
    const bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    const double now = SecondsSince(start);
    if (WatchFiles(files, folder, now, run.Files)) {
      run.Seconds = now;
      break;
    }
    if (ended) Fail(std::string(installer.Name) + " ended before its files were in place");
    if (now * 1000 > kInstallTimeoutMs) {
      TerminateProcess(process.hProcess, 1);
      Fail(std::string(installer.Name) + " did not install its files");
    }
    WatchPhases(process.dwProcessId, now, run.Phases);
    Sleep(1);
  }
  run.Created = CreatedAfter(process.hProcess, startTime);
  if (installer.ResultCaption != nullptr) ClickResult(installer, process);
  if (WaitForSingleObject(process.hProcess, kInstallTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    Fail(std::string(installer.Name) + " did not end");
  }
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (code != 0) Fail(std::string(installer.Name) + " ended with " + std::to_string(code));
  CheckInstalled(files, folder, installer.Name);
  RemoveInstall(files, folder);
  return run;
}

void PrintPhases(const TInstallRun& run, const std::vector<TPayloadFile>& files) {
  std::printf("      process made at %.0f ms", run.Created * 1000);
  bool first = true;
  for (const TWindowPhase& phase : run.Phases) {
    // Of the windows never shown (the system's helpers) only the first is told: the program
    // has begun making windows.
    if (!phase.Shown && !first) continue;
    std::printf("; \"%s\" made at %.0f ms", phase.Caption.c_str(), phase.Made * 1000);
    if (phase.Shown) std::printf(", shown at %.0f ms", *phase.Shown * 1000);
    if (phase.Gone) std::printf(", gone at %.0f ms", *phase.Gone * 1000);
    first = false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::printf("; %s from %.0f to %.0f ms", files[i].Name.c_str(),
                run.Files[i].Appeared.value_or(0) * 1000, run.Files[i].Complete.value_or(0) * 1000);
  }
  std::printf("\n");
}

// ---- Extraction of the same entries ---------------------------------------------------------

void ExtractWithComponent(const std::vector<TPayloadFile>& files, const std::string& archive,
                          const std::string& destination) {
  TTmbrCompress component(nullptr);
  component.SetCompressedFile(archive);
  component.ExtractDirectory = destination;
  TStringList request;
  for (const TPayloadFile& file : files) request.Add(file.SourcePath);
  component.SetFilesToProcess(request);
  component.Extract();
  if (component.Abort) Fail("the archive component did not extract files.1");
}

void ExtractWithZlib(const std::string& archive, const std::string& destination) {
  try {
    InflateArchiveEntries(archive, destination);
  } catch (const std::exception& e) {
    Fail(std::string("the bare inflate: ") + e.what());
  }
}

// ---- Judging over the rounds ----------------------------------------------------------------

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The run of the median time (the lower of the two middle ones for an even count).
const TInstallRun& MedianRun(const std::vector<TInstallRun>& runs) {
  std::vector<const TInstallRun*> sorted;
  for (const TInstallRun& run : runs) sorted.push_back(&run);
  std::sort(sorted.begin(), sorted.end(),
            [](const TInstallRun* a, const TInstallRun* b) { return a->Seconds < b->Seconds; });
  return *sorted[(sorted.size() - 1) / 2];
}

std::vector<double> TimesOf(const std::vector<TInstallRun>& runs) {
  std::vector<double> seconds;
  for (const TInstallRun& run : runs) seconds.push_back(run.Seconds);
  return seconds;
}

// One program's time over another's within each round, where both met about the same load.
std::vector<double> RoundRatios(const std::vector<TInstallRun>& runs,
                                const std::vector<TInstallRun>& references) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < runs.size(); ++round) {
    ratios.push_back(runs[round].Seconds / references[round].Seconds);
  }
  return ratios;
}

// Prints the median of the round ratios beside what it is held to and every round's ratio;
// returns the median.
double PrintRatio(const char* what, const std::vector<double>& ratios, const std::string& limit) {
  const double median = Median(ratios);
  std::printf("%-38s %.2f (%s); by round:", what, median, limit.c_str());
  for (double ratio : ratios) std::printf(" %.2f", ratio);
  std::printf("\n");
  return median;
}

std::string Limit(const char* kind, double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%s <= %.2f", kind, value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    Fail("usage: install_bench PAYLOAD WORK SETUP_EXE FLOOR_EXE WINDOWS_FLOOR_EXE [SCHEDULING]");
  }
  const std::string payload = argv[1], work = argv[2], setup = argv[3], floor = argv[4],
                    windowsFloor = argv[5];
  if (argc == 7) std::printf("-- on %s\n", argv[6]);
  const std::string archive = Join(payload, "files.1");
  const std::vector<TPayloadFile> files = ReadPayload(payload);
  const double megabytes = Megabytes(files);
  const std::string system = SystemDirectory();
  EmptyFolder(work);

  std::printf("payload: 3 files, %.1f MB (files.1 %.1f MB)\n", megabytes,
              static_cast<double>(ReadAll(archive).size()) / (1024.0 * 1024.0));
  std::fflush(stdout);

  // Ours installs what "files.inf" in the system directory names; "/D=" must come last and
  // unquoted.
  if (!CopyFileA(Join(payload, "files.inf").c_str(), Join(system, "files.inf").c_str(), FALSE)) {
    Fail("cannot put files.inf into the system directory");
  }
  enum { kSilentPeer, kWindowedPeer, kFloor, kWindowsFloor, kOurs, kInstallers };
  const std::array<TInstaller, kInstallers> installers = {{
      {"NSIS 3, silent (/S)", "\"" + Join(payload, "peer.exe") + "\" /S /D=" + system},
      {"NSIS 3 with its progress window",
       "\"" + Join(payload, "peer-window.exe") + "\" /D=" + system},
      {"floor: a full-screen window + bare inflate",
       "\"" + floor + "\" \"" + archive + "\" \"" + system + "\""},
      {"floor with setup's windows + bare inflate",
       "\"" + windowsFloor + "\" \"" + archive + "\" \"" + system + "\""},
      {"ours, setup.exe -s", "\"" + setup + "\" \"-s" + payload + "\"", "Setup complete", "Finish"},
  }};
  // Every round times each installer once, in turn, beginning with the next installer from
  // round to round, so that within a round all meet about the same load.
  std::array<std::vector<TInstallRun>, kInstallers> runs;
  for (int round = 0; round < kInstallRounds; ++round) {
    for (int step = 0; step < kInstallers; ++step) {
      const int which = (round + step) % kInstallers;
      runs[which].push_back(TimeInstall(installers[which], files, system));
    }
  }
  DeleteFileA(Join(system, "files.inf").c_str());

  std::printf(
      "install into the system directory, from process start until the last file is in place at "
      "its full size (%d rounds, each installer once a round, taken in turn):\n",
      kInstallRounds);
  for (int which = 0; which < kInstallers; ++which) {
    const std::vector<double> seconds = TimesOf(runs[which]);
    const double median = Median(seconds);
    std::printf("  %-44s median %.3f s (%.1f MB/s), best %.3f s\n", installers[which].Name, median,
                megabytes / median, *std::min_element(seconds.begin(), seconds.end()));
  }
  std::printf("  their median runs as the polling saw them:\n");
  for (int which = 0; which < kInstallers; ++which) {
    std::printf("    %s:\n", installers[which].Name);
    PrintPhases(MedianRun(runs[which]), files);
  }
  // Judged by the median over the rounds of the ratio within each round: a round in which one
  // of the two met a burst of load moves the median by one place at most.
  std::printf("ratios, the median over the rounds of each round's ratio:\n");
  const auto oursTo = [&](int reference) { return RoundRatios(runs[kOurs], runs[reference]); };
  const double toWindowed = PrintRatio("ours / NSIS with its window:", oursTo(kWindowedPeer),
                                       Limit("bound", kWindowedPeerBound));
  const double toWindowsFloor =
      PrintRatio("ours / floor with setup's windows:", oursTo(kWindowsFloor),
                 Limit("bound", kWindowsFloorBound));
  PrintRatio("ours / floor:", oursTo(kFloor), "printed only");
  PrintRatio("ours / NSIS silent:", oursTo(kSilentPeer),
             Limit("stretch goal", kSilentPeerGoal) + ", printed only");
  PrintRatio("floor with setup's windows / floor:", RoundRatios(runs[kWindowsFloor], runs[kFloor]),
             "printed only");
  const bool withinBounds =
      toWindowed <= kWindowedPeerBound && toWindowsFloor <= kWindowsFloorBound;
  std::printf("bounds: %s\n", withinBounds ? "met" : "MISSED");
  std::fflush(stdout);

  // Extraction of the same entries, each run into an empty folder, in alternating order.
  const std::string componentFolder = Join(work, "component"), zlibFolder = Join(work, "zlib");
  double componentBest = 1e30, zlibBest = 1e30;
  for (int run = 0; run < kExtractRuns; ++run) {
    auto component = [&] {
      EmptyFolder(componentFolder);
      componentBest = std::min(
          componentBest, Seconds([&] { ExtractWithComponent(files, archive, componentFolder); }));
    };
    auto bare = [&] {
      EmptyFolder(zlibFolder);
      zlibBest = std::min(zlibBest, Seconds([&] { ExtractWithZlib(archive, zlibFolder); }));
    };
    if (run % 2 == 0) {
      component();
      bare();
    } else {
      bare();
      component();
    }
  }
  CheckInstalled(files, componentFolder, "the archive component");
  CheckInstalled(files, zlibFolder, "the bare inflate");
  std::printf(
      "extraction of files.1: archive component %.1f MB/s; bare zlib inflate of the same "
      "entries %.1f MB/s (reference); %.2f x the bare time\n",
      megabytes / componentBest, megabytes / zlibBest, componentBest / zlibBest);
  RemoveTree(work);
  return withinBounds ? 0 : 2;
}
