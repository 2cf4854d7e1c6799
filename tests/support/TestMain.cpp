// The one main of every test program: on Windows no test may ever wait on a
// system error dialog, nor on a debugger after a crash.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/driver/Error.h"
#include "tests/e2e/driver/Files.h"
#include "tests/support/StartedPrograms.h"
#include "tests/support/TempFolderCheck.h"

namespace {

// The code with which the 64-bit runtime raises a C++ exception that no handler catches; the
// start-up's own filter hands it back to the runtime, which ends the program with its text.
constexpr DWORD kUncaughtCppException = 0x20474343;

LPTOP_LEVEL_EXCEPTION_FILTER startupFilter = nullptr;

// A crash ends the program at once with a line naming the test that ran. Without it, Wine hands
// the crash to its debugger, which names no test (and, where Wine shows its crash window, waits
// until the run's time-out).
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode == kUncaughtCppException &&
      startupFilter != nullptr) {
    return startupFilter(exception);
  }
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // Written without the heap, which the crash may have left damaged.
  char line[512];
  const int length =
      std::snprintf(line, sizeof line, "[  CRASHED ] %s.%s: exception 0x%08lX at %p\n",
                    test != nullptr ? test->test_suite_name() : "(between tests)",
                    test != nullptr ? test->name() : "", exception->ExceptionRecord->ExceptionCode,
                    exception->ExceptionRecord->ExceptionAddress);
  DWORD written = 0;
  if (length > 0) {
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line,
              static_cast<DWORD>(std::min<int>(length, sizeof line - 1)), &written, nullptr);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

// A case after which a program it caused to start still runs fails, and the program is ended:
// left running, it may hold a file that the case put in place, or change what the next case
// meets. Called before the result printer's end of the case, so the failure is the case's.
class ProgramsLeftRunning : public testing::EmptyTestEventListener {
  static constexpr std::uint32_t kWaitMs = 10000;

  void OnTestEnd(const testing::TestInfo&) override {
    e2e::EndProgramsStartedInTurnOrFail(kWaitMs);
  }
};

// A case that leaves a file or folder in the temporary folder fails, and what it left goes, so
// that the cases after it meet the folder as it was: what an operation makes there is its own to
// remove (a user's temporary folder is not to fill up with it), and a case removes what it
// makes. Each case is compared with the folder as the case began.
class LeftInTheTempFolder : public testing::EmptyTestEventListener {
 public:
  explicit LeftInTheTempFolder(std::string folder) : folder_(std::move(folder)) {}

 private:
  void OnTestStart(const testing::TestInfo&) override { before_ = Entries(); }

  void OnTestEnd(const testing::TestInfo&) override {
    try {
      // A copy of a test program that the case ran has ended without removing its folder.
      e2e::RemoveFoldersOfEndedTestPrograms(folder_);
    } catch (const e2e::DriverError& e) {
      ADD_FAILURE() << e.what();
    }
    for (const std::string& name : Entries()) {
      if (std::binary_search(before_.begin(), before_.end(), name)) continue;
      const std::string path = e2e::JoinPath(folder_, name);
      ADD_FAILURE() << "the case left " << Described(path) << " in the temporary folder";
      if (!e2e::RemoveWhole(path)) ADD_FAILURE() << "and it cannot be removed";
    }
  }

  // "the folder <path>", or "<path> (<size> bytes)".
  static std::string Described(const std::string& path) {
    if (e2e::DirectoryExists(path)) return "the folder " + path;
    try {
      return path + " (" + std::to_string(e2e::FileSizeOf(path)) + " bytes)";
    } catch (const e2e::DriverError&) {
      return path;  // gone meanwhile
    }
  }

  // The names in the folder, sorted; none when it cannot be read (the failure said so).
  std::vector<std::string> Entries() const {
    try {
      return e2e::ListDirectory(folder_);
    } catch (const e2e::DriverError& e) {
      ADD_FAILURE() << e.what();
      return {};
    }
  }

  std::string folder_;
  std::vector<std::string> before_;
};

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  startupFilter = SetUnhandledExceptionFilter(ReportCrash);
#endif
  testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
  const std::string tempFolder = e2e::UseATempFolderOfOurOwn();
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  // Ends are told in the reverse order: the programs left running are ended first, as they may
  // hold what they made in the temporary folder.
  if (!tempFolder.empty()) listeners.Append(new LeftInTheTempFolder(tempFolder));
  listeners.Append(new ProgramsLeftRunning);
#endif
  const int result = RUN_ALL_TESTS();
#ifdef _WIN32
  if (!tempFolder.empty()) e2e::RemoveWhole(tempFolder);
#endif
  return result;
}
