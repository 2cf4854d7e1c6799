// The install of the product's three files, timed from process start until the files are in
// place, for our setup program beside an NSIS 3 installer of the same files; and the
// extraction of the same archive entries by the archive component beside a bare zlib inflate.
//   install_bench PAYLOAD WORK SETUP_EXE [SCHEDULING]
// PAYLOAD holds the three files, "files.inf" naming them (its lines are the entries' source
// paths), "files.1" holding them and "peer.exe" (the NSIS installer); WORK is made and emptied
// for every install and extraction; SCHEDULING says on which CPUs the bench runs, for the
// printout.
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "framework/Strings.h"
#include "installer/components/archive/cmp_TTmbrCompress.h"
#include "installer/components/archive/routines_ArchiveFormat.h"

namespace {

using Clock = std::chrono::steady_clock;
using TBytes = std::vector<std::uint8_t>;

constexpr int kInstallRuns = 7;
constexpr int kExtractRuns = 5;
constexpr DWORD kInstallTimeoutMs = 120000;
constexpr std::int32_t kInflateBuffer = 65536;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "install_bench: %s\n", message.c_str());
  std::exit(1);
}

double Seconds(const std::function<void()>& action) {
  const auto start = Clock::now();
  action();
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

// Starts commandLine and waits for the process to end; its exit code.
DWORD RunToExit(const std::string& commandLine) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string text = commandLine;
  if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    Fail("cannot start " + commandLine + ": error " + std::to_string(GetLastError()));
  }
  CloseHandle(process.hThread);
  DWORD code = 1;
  if (WaitForSingleObject(process.hProcess, kInstallTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    Fail(commandLine + " did not end");
  }
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return code;
}

// The peer: the NSIS installer, silent, into an empty folder; it has installed when it ends.
double TimePeerInstall(const std::string& peer, const std::string& destination) {
  EmptyFolder(destination);
  RemoveDirectoryA(destination.c_str());  // the installer makes its folder itself
  DWORD code = 0;
  // "/D=" must come last and unquoted.
  const double seconds =
      Seconds([&] { code = RunToExit("\"" + peer + "\" /S /D=" + destination); });
  if (code != 0) Fail("the NSIS installer ended with " + std::to_string(code));
  return seconds;
}

// ---- Our setup program ---------------------------------------------------------------------

std::string SystemDirectory() {
  char folder[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length > MAX_PATH) Fail("no system directory");
  return std::string(folder, length);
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

// Setup's top-level window of that caption, when it is shown.
HWND ShownWindow(DWORD processId, const char* caption) {
  TWindowSearch search = {processId, caption, nullptr};
  EnumWindows(MatchShownWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// When each of setup's top-level windows was first seen shown and when it went, in seconds
// from the start, as the polling loop sees them: the phases of a run without asking setup.
struct TWindowPhase {
  HWND Window;
  std::string Caption;
  double Shown;
  std::optional<double> Gone;
};

struct TPhaseWatch {
  DWORD ProcessId;
  double Now;
  std::vector<TWindowPhase>* Phases;
  std::vector<HWND> Seen;
};

BOOL CALLBACK NoteShownWindow(HWND window, LPARAM data) {
  auto& watch = *reinterpret_cast<TPhaseWatch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != watch.ProcessId || !IsWindowVisible(window)) return TRUE;
  watch.Seen.push_back(window);
  for (const TWindowPhase& phase : *watch.Phases) {
    if (phase.Window == window && !phase.Gone) return TRUE;
  }
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  watch.Phases->push_back({window, *text ? text : "(no caption)", watch.Now, std::nullopt});
  return TRUE;
}

void WatchPhases(DWORD processId, double now, std::vector<TWindowPhase>& phases) {
  TPhaseWatch watch = {processId, now, &phases, {}};
  EnumWindows(NoteShownWindow, reinterpret_cast<LPARAM>(&watch));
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

struct TOurRun {
  double Seconds;
  double Created;
  std::vector<TWindowPhase> Phases;
};

void PrintPhases(const TOurRun& run) {
  std::printf("  its phases (seen from outside): process made at %.0f ms", run.Created * 1000);
  for (const TWindowPhase& phase : run.Phases) {
    std::printf("; \"%s\" shown at %.0f ms", phase.Caption.c_str(), phase.Shown * 1000);
    if (phase.Gone) std::printf(", gone at %.0f ms", *phase.Gone * 1000);
  }
  std::printf("; done at %.0f ms\n", run.Seconds * 1000);
}

bool InPlace(const std::vector<TPayloadFile>& files, const std::string& folder) {
  for (const TPayloadFile& file : files) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(Join(folder, file.Name).c_str(), GetFileExInfoStandard, &data)) {
      return false;
    }
    if (data.nFileSizeLow != file.Bytes.size() || data.nFileSizeHigh != 0) return false;
  }
  return true;
}

// What an install of the product leaves, taken away so that the next run starts alike.
void RemoveOurInstall(const std::vector<TPayloadFile>& files, const std::string& system,
                      const std::string& product) {
  for (const TPayloadFile& file : files) DeleteFileA(Join(system, file.Name).c_str());
  const std::string record = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (record + "\\Files").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, record.c_str());
  WriteProfileStringA("boot", "SCRNSAVE.EXE", nullptr);
  WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", nullptr, "SYSTEM.INI");
}

// setup.exe -s<PAYLOAD> installs the three files that "files.inf" (put into the system
// directory) names from PAYLOAD\files.1 into the system directory; timed from the process
// start until the good-install dialog shows with the last file in place at its full size.
// Finish is then clicked, the files are checked and the install is taken away again.
std::optional<TOurRun> TimeOurInstall(const std::vector<TPayloadFile>& files,
                                      const std::string& payload, const std::string& setup) {
  const std::string system = SystemDirectory();
  const std::string product = files[0].Name.substr(0, files[0].Name.size() - 4);
  RemoveOurInstall(files, system, product);
  if (!CopyFileA(Join(payload, "files.inf").c_str(), Join(system, "files.inf").c_str(), FALSE)) {
    Fail("cannot put files.inf into the system directory");
  }
  std::string commandLine = "\"" + setup + "\" \"-s" + payload + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  TOurRun run{};
  FILETIME startTime{};
  GetSystemTimePreciseAsFileTime(&startTime);
  const auto start = Clock::now();
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    Fail("cannot start " + setup);
  }
  CloseHandle(process.hThread);
  HWND good = nullptr;
  for (;;) {
    good = ShownWindow(process.dwProcessId, "Setup complete");
    if (good != nullptr && InPlace(files, system)) {
      run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    WatchPhases(process.dwProcessId, std::chrono::duration<double>(Clock::now() - start).count(),
                run.Phases);
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
      Fail("setup ended before it reported a good install");
    }
    if (Clock::now() - start > std::chrono::milliseconds(kInstallTimeoutMs)) {
      TerminateProcess(process.hProcess, 1);
      Fail("setup did not report a good install");
    }
  }
  run.Created = CreatedAfter(process.hProcess, startTime);
  // The button lies in the dialog's panels.
  TWindowSearch button = {0, "Finish", nullptr};
  EnumChildWindows(good, MatchChild, reinterpret_cast<LPARAM>(&button));
  HWND finish = button.Found;
  if (finish == nullptr) Fail("the good-install dialog has no Finish button");
  PostMessageA(finish, BM_CLICK, 0, 0);
  if (WaitForSingleObject(process.hProcess, kInstallTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    Fail("setup did not end after Finish");
  }
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (code != 0) Fail("setup ended with " + std::to_string(code));
  CheckInstalled(files, system, "setup");
  RemoveOurInstall(files, system, product);
  DeleteFileA(Join(system, "files.inf").c_str());
  return run;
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

// The bare loop, as the archive benchmark has it: each entry's stored bytes read from the
// archive 64 KiB at a time, inflated by zlib and each inflated buffer written to the entry's
// file as it comes (extracting cannot help writing its files, so the reference writes them too).
void ExtractWithZlib(const std::string& archive, const std::string& destination) {
  TFileStream input(archive, fmOpenRead | fmShareDenyNone);
  const TArchiveDirectory directory = ReadArchiveDirectory(input, 0);
  std::vector<std::uint8_t> packed(kInflateBuffer), buffer(kInflateBuffer);
  for (const TArchiveEntryHeader& header : directory.Headers) {
    TFileStream output(Join(destination, NameOf(header.SourcePath.Text())), fmCreate);
    input.SetPosition(header.DataStart);
    z_stream zlib{};
    if (inflateInit2(&zlib, MAX_WBITS) != Z_OK) Fail("inflateInit2");
    std::int64_t left = header.PackedSize;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      if (zlib.avail_in == 0) {
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(left, kInflateBuffer));
        if (count == 0) Fail("an entry's stream ends early");
        input.ReadBuffer(packed.data(), count);
        left -= count;
        zlib.next_in = packed.data();
        zlib.avail_in = static_cast<uInt>(count);
      }
      zlib.next_out = buffer.data();
      zlib.avail_out = static_cast<uInt>(buffer.size());
      result = inflate(&zlib, Z_NO_FLUSH);
      if (result < 0) Fail("inflate");
      output.WriteBuffer(buffer.data(), static_cast<std::int32_t>(buffer.size() - zlib.avail_out));
    }
    inflateEnd(&zlib);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) Fail("usage: install_bench PAYLOAD WORK SETUP_EXE [SCHEDULING]");
  const std::string payload = argv[1], work = argv[2], setup = argv[3];
  if (argc == 5) std::printf("-- on %s\n", argv[4]);
  const std::string archive = Join(payload, "files.1"), peer = Join(payload, "peer.exe");
  const std::vector<TPayloadFile> files = ReadPayload(payload);
  const double megabytes = Megabytes(files);
  const std::string peerFolder = Join(work, "peer");
  EmptyFolder(work);

  std::printf("payload: 3 files, %.1f MB (files.1 %.1f MB)\n", megabytes,
              static_cast<double>(ReadAll(archive).size()) / (1024.0 * 1024.0));
  std::fflush(stdout);

  // Installs in turn, ours first on odd runs, so that both meet the same load.
  double peerBest = 1e30;
  std::optional<TOurRun> oursBest;
  for (int run = 0; run < kInstallRuns; ++run) {
    auto ours = [&] {
      if (std::optional<TOurRun> timed = TimeOurInstall(files, payload, setup)) {
        if (!oursBest || timed->Seconds < oursBest->Seconds) oursBest = std::move(timed);
      }
    };
    if (run % 2 == 1) ours();
    peerBest = std::min(peerBest, TimePeerInstall(peer, peerFolder));
    if (run == 0) CheckInstalled(files, peerFolder, "the NSIS installer");
    if (run % 2 == 0) ours();
  }
  std::printf("peer, NSIS 3 (zlib, amd64-unicode, /S): %.3f s, best of %d (%.1f MB/s)\n", peerBest,
              kInstallRuns, megabytes / peerBest);
  bool withinBound = true;
  if (oursBest) {
    const double ours = oursBest->Seconds;
    withinBound = ours <= peerBest;
    std::printf(
        "ours, setup.exe -s: %.3f s, best of %d (%.1f MB/s), %.2f x the peer's time "
        "(goal <= 1.00)\n",
        ours, kInstallRuns, megabytes / ours, ours / peerBest);
    PrintPhases(*oursBest);
  } else {
    std::printf("ours: not built yet\n");
  }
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
  // 1 is a failure (Fail), 2 a run that was over its bound.
  return withinBound ? 0 : 2;
}
