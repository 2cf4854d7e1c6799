// Programs under test, owned by the test so none outlives it.
#include "tests/e2e/driver/Process.h"

#include <tlhelp32.h>

#include <utility>
#include <vector>

#include "tests/e2e/driver/Error.h"

namespace e2e {

namespace {

// The job that holds every program this test process starts. Its only handle stays open for as
// long as the test process lives, and closing it ends whatever of the job still runs, so a test
// process that is killed (CTest's time-out) takes the programs it started with it instead of
// leaving them on the shared screen for the tests after it. What those programs start in turn
// is not held (silent breakaway): that includes the session's desktop process, which Wine
// starts from whichever program needs it first and which every other test shares.
HANDLE ProgramsJob() {
  static const HANDLE job = [] {
    HANDLE created = CreateJobObjectA(nullptr, nullptr);
    if (!created) ThrowLastError("cannot create the job for the programs under test");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
      ThrowLastError("cannot set the limits of the job for the programs under test");
    }
    return created;
  }();
  return job;
}

// Starts the process; returns its handle (the caller owns it) and id.
std::pair<HANDLE, std::uint32_t> StartProcess(const std::string& exe,
                                              const std::string& commandLine,
                                              const std::string& workingDirectory) {
  if (exe.empty()) throw DriverError("cannot start a process: no program given");
  // CreateProcessA may write into the command line, so it gets a private copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  const HANDLE job = ProgramsJob();
  // Suspended until it is in the job: it runs no instruction outside it.
  if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                      nullptr, workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
                      &startup, &info)) {
    ThrowLastError("cannot start \"" + commandLine + "\"");
  }
  if (!AssignProcessToJobObject(job, info.hProcess)) {
    const DWORD error = GetLastError();
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    SetLastError(error);
    ThrowLastError("cannot hold \"" + commandLine + "\" in the job for the programs under test");
  }
  KeepStartedProgram(info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return {info.hProcess, info.dwProcessId};
}

}  // namespace

Process Process::Start(const std::string& exe, const std::string& tail,
                       const std::string& workingDirectory) {
  std::string commandLine = "\"" + exe + "\"";
  if (!tail.empty()) commandLine += " " + tail;
  return StartWithCommandLine(exe, commandLine, workingDirectory);
}

Process Process::StartWithCommandLine(const std::string& exe, const std::string& commandLine,
                                      const std::string& workingDirectory) {
  auto [handle, id] = StartProcess(exe, commandLine, workingDirectory);
  return Process(handle, id);
}

Process Process::Adopt(std::uint32_t processId) {
  HANDLE handle =
      OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
  if (!handle) ThrowLastError("cannot open process " + std::to_string(processId));
  KeepStartedProgram(handle);
  return Process(handle, processId);
}

Process::Process(Process&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), id_(std::exchange(other.id_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Process::~Process() { Release(); }

void Process::Release() noexcept {
  if (!handle_) return;
  if (WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(handle_, 1);
    WaitForSingleObject(handle_, kReapTimeoutMs);
  }
  CloseHandle(handle_);
  handle_ = nullptr;
}

bool Process::IsRunning() const {
  if (!handle_) return false;
  DWORD result = WaitForSingleObject(handle_, 0);
  if (result == WAIT_FAILED) ThrowLastError("cannot query process " + std::to_string(id_));
  return result == WAIT_TIMEOUT;
}

std::optional<std::uint32_t> Process::WaitForExit(std::uint32_t timeoutMs) const {
  if (!handle_) throw DriverError("no process to wait for");
  DWORD result = WaitForSingleObject(handle_, timeoutMs);
  if (result == WAIT_TIMEOUT) return std::nullopt;
  if (result != WAIT_OBJECT_0) ThrowLastError("cannot wait for process " + std::to_string(id_));
  DWORD code = 0;
  if (!GetExitCodeProcess(handle_, &code)) {
    ThrowLastError("cannot read the exit code of process " + std::to_string(id_));
  }
  return code;
}

std::uint32_t Process::ExitCode(std::uint32_t timeoutMs) const {
  std::optional<std::uint32_t> code = WaitForExit(timeoutMs);
  if (!code) {
    throw TimeoutError("process " + std::to_string(id_) + " still runs after " +
                       std::to_string(timeoutMs) + " ms");
  }
  return *code;
}

bool Process::WaitForInputIdle(std::uint32_t timeoutMs) const {
  if (!handle_) throw DriverError("no process to wait for");
  return ::WaitForInputIdle(handle_, timeoutMs) == 0;
}

void Process::Terminate(std::uint32_t exitCode, std::uint32_t timeoutMs) const {
  if (!IsRunning()) return;
  if (!TerminateProcess(handle_, exitCode) && IsRunning()) {
    ThrowLastError("cannot terminate process " + std::to_string(id_));
  }
  if (!WaitForExit(timeoutMs)) {
    throw TimeoutError("process " + std::to_string(id_) + " still runs " +
                       std::to_string(timeoutMs) + " ms after it was terminated");
  }
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only where a quote follows them.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

namespace {

// The module of process `processId` loaded from `path`, or null.
HMODULE ModuleOfProcess(std::uint32_t processId, const std::string& path) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) {
    ThrowLastError("cannot list the modules of process " + std::to_string(processId));
  }
  MODULEENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  HMODULE found = nullptr;
  for (BOOL more = Module32First(snapshot, &entry); more && !found;
       more = Module32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExePath, path.c_str()) == 0) found = entry.hModule;
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace

void LoadLibraryInto(const Process& target, const std::string& library, std::uint32_t timeoutMs) {
  const std::string what =
      "cannot load " + library + " into process " + std::to_string(target.Id());
  // LoadLibraryA at the same offset in the target's copy of the system library.
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  char kernelPath[MAX_PATH] = {};
  const auto* load = reinterpret_cast<const BYTE*>(GetProcAddress(kernel, "LoadLibraryA"));
  if (!load || GetModuleFileNameA(kernel, kernelPath, sizeof kernelPath) == 0) {
    ThrowLastError(what);
  }
  const auto* targetKernel =
      reinterpret_cast<const BYTE*>(ModuleOfProcess(target.Id(), kernelPath));
  if (!targetKernel) throw DriverError(what + ": it has no " + kernelPath);
  const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
      const_cast<BYTE*>(targetKernel + (load - reinterpret_cast<const BYTE*>(kernel)))));

  void* name = VirtualAllocEx(target.Handle(), nullptr, library.size() + 1,
                              MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!name) ThrowLastError(what);
  HANDLE thread = nullptr;
  if (WriteProcessMemory(target.Handle(), name, library.c_str(), library.size() + 1, nullptr)) {
    thread = CreateRemoteThread(target.Handle(), nullptr, 0, start, name, 0, nullptr);
  }
  if (!thread) {
    const DWORD error = GetLastError();
    VirtualFreeEx(target.Handle(), name, 0, MEM_RELEASE);
    SetLastError(error);
    ThrowLastError(what);
  }
  const bool returned = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  // A call that is still running still reads the name.
  if (!returned) {
    throw TimeoutError(what + ": LoadLibraryA did not return in " + std::to_string(timeoutMs) +
                       " ms");
  }
  VirtualFreeEx(target.Handle(), name, 0, MEM_RELEASE);
  if (!ModuleOfProcess(target.Id(), library)) throw DriverError(what + ": LoadLibraryA failed");
}

SuspendedProcess::SuspendedProcess(std::uint32_t processId) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
      CloseHandle(thread);
      continue;
    }
    threads_.push_back(thread);
  }
  CloseHandle(snapshot);
}

SuspendedProcess::~SuspendedProcess() {
  for (HANDLE thread : threads_) {
    ResumeThread(thread);
    CloseHandle(thread);
  }
}

}  // namespace e2e
