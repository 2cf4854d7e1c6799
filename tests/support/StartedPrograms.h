// The programs a test's programs start in turn: a test process and the programs it starts (or
// adopts) are known; what those start, and what that starts, is found by the parent's id while
// the parent runs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// A program started by this test process or by a program it started or adopted, or started
// by a program found so that still runs, and made after its parent (an earlier process of the
// parent's id is not its parent); not one this test process started through the driver itself.
// A program whose parent has ended before the list is read is not found: one started through
// a short-lived program is out of sight once that program has ended.
struct StartedInTurn {
  std::uint32_t id = 0;
  std::string name;  // its file's name, as the process list gives it
};

// Keeps a handle of a process this test process started or adopted for as long as the test
// process lives: an id is not given to another process while a handle of its process is open,
// so the programs it starts in turn can be told by their parent's id.
void KeepStartedProgram(HANDLE process);

// Those programs that still run. Wine's own programs, which serve the whole session whichever
// program started them (its desktop, its services), are not among them. Raises
// std::runtime_error when the process list cannot be read.
std::vector<StartedInTurn> ProgramsStartedInTurn();

// Waits up to `timeoutMs` for every program started in turn to end, and terminates those that
// still run then. Returns those it had to end.
std::vector<StartedInTurn> EndProgramsStartedInTurn(std::uint32_t timeoutMs);

// The same, failing the running case for each program it had to end (and when the process list
// cannot be read): a case that leaves one running is the one that fails.
void EndProgramsStartedInTurnOrFail(std::uint32_t timeoutMs);

}  // namespace e2e
