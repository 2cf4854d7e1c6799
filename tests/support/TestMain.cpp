// The one main of every test program: on Windows no test may ever wait on a
// system error dialog, nor on a debugger after a crash.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/StartedPrograms.h"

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

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  startupFilter = SetUnhandledExceptionFilter(ReportCrash);
#endif
  testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
  testing::UnitTest::GetInstance()->listeners().Append(new ProgramsLeftRunning);
#endif
  return RUN_ALL_TESTS();
}
