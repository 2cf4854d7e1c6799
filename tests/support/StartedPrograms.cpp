// The programs a test's programs start in turn, found through the process list.
#include "tests/support/StartedPrograms.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace e2e {

namespace {

std::vector<HANDLE>& KeptPrograms() {
  static std::vector<HANDLE> processes;
  return processes;
}

// Wine's programs that serve the whole session, started by whichever program needs them first.
bool IsSessionProgram(const char* name) {
  for (const char* session : {"explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe",
                              "svchost.exe", "rpcss.exe", "conhost.exe", "winemenubuilder.exe"}) {
    if (lstrcmpiA(name, session) == 0) return true;
  }
  return false;
}

std::vector<PROCESSENTRY32> RunningProcesses() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot list the running processes: error " +
                             std::to_string(GetLastError()));
  }
  std::vector<PROCESSENTRY32> running;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    running.push_back(entry);
  }
  CloseHandle(snapshot);
  return running;
}

// When a process was made, in file-time units; 0 when that cannot be asked (it has ended).
std::uint64_t CreationTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

std::uint64_t CreationTimeOf(std::uint32_t id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return 0;
  const std::uint64_t created = CreationTime(process);
  CloseHandle(process);
  return created;
}

// A process whose programs are looked for, and when it was made.
struct Parent {
  std::uint32_t id;
  std::uint64_t created;
};

}  // namespace

void KeepStartedProgram(HANDLE process) {
  HANDLE kept = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &kept,
                      PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, 0)) {
    KeptPrograms().push_back(kept);
  }
}

std::vector<StartedInTurn> ProgramsStartedInTurn() {
  std::vector<Parent> known{{GetCurrentProcessId(), CreationTime(GetCurrentProcess())}};
  for (HANDLE process : KeptPrograms()) {
    known.push_back({GetProcessId(process), CreationTime(process)});
  }
  const std::vector<PROCESSENTRY32> running = RunningProcesses();
  const auto isKnown = [&](std::uint32_t id) {
    return std::any_of(known.begin(), known.end(), [&](const Parent& p) { return p.id == id; });
  };
  // Generation by generation: each program found is a parent to look for in turn.
  std::vector<StartedInTurn> found;
  for (std::size_t parent = 0; parent < known.size(); ++parent) {
    for (const PROCESSENTRY32& process : running) {
      if (process.th32ParentProcessID != known[parent].id || IsSessionProgram(process.szExeFile) ||
          isKnown(process.th32ProcessID)) {
        continue;
      }
      // A program made before the parent was started by an earlier process of the same id.
      const std::uint64_t created = CreationTimeOf(process.th32ProcessID);
      if (created == 0 || created < known[parent].created) continue;
      known.push_back({process.th32ProcessID, created});
      found.push_back({process.th32ProcessID, process.szExeFile});
    }
  }
  return found;
}

std::vector<StartedInTurn> EndProgramsStartedInTurn(std::uint32_t timeoutMs) {
  const DWORD begun = GetTickCount();
  std::vector<StartedInTurn> left = ProgramsStartedInTurn();
  while (!left.empty() && GetTickCount() - begun < timeoutMs) {
    Sleep(50);
    left = ProgramsStartedInTurn();
  }
  for (const StartedInTurn& program : left) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program.id);
    if (process == nullptr) continue;  // it has ended meanwhile
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
  return left;
}

void EndProgramsStartedInTurnOrFail(std::uint32_t timeoutMs) {
  try {
    for (const StartedInTurn& program : EndProgramsStartedInTurn(timeoutMs)) {
      ADD_FAILURE() << program.name << " (process " << program.id
                    << "), started by a program of the case, still ran " << timeoutMs
                    << " ms after the case and was ended";
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

}  // namespace e2e
