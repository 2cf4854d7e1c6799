// How the tests' main ends a test program that fails outside any test's checks: a crash with a
// line naming the test, an uncaught C++ exception with the exception's own text; and how it fails
// a case that leaves a file in the temporary folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/driver/Files.h"

namespace {

// Set in the environment of the child copy of this program, to how it is to end.
constexpr const char* kEndingVariable = "KESTREL_TEST_MAIN_ENDING";
constexpr const char* kTestName = "TestMain.AFailureOutsideTheChecksEndsTheProgramSayingWhat";

// Thrown on a thread of its own, past every handler up to the system's.
DWORD WINAPI ThrowUncaught(LPVOID) { throw std::runtime_error("the child's own words"); }

struct TEnded {
  DWORD id = 0;
  DWORD code = 0;
  std::string errors;  // what it wrote to its standard error
};

// Runs a copy of this program that ends the given way, its output in a file.
TEnded RunChildEnding(const char* ending, const e2e::TempFolder& folder) {
  char self[MAX_PATH] = {};
  if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) throw std::runtime_error("no name");
  const std::string output = folder.File(std::string(ending) + ".txt");
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE file = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                            CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + output);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = file;
  std::string line = std::string("\"") + self + "\" --gtest_filter=" + kTestName;
  PROCESS_INFORMATION child = {};
  SetEnvironmentVariableA(kEndingVariable, ending);
  const BOOL started = CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &child);
  SetEnvironmentVariableA(kEndingVariable, nullptr);
  CloseHandle(file);
  if (!started) throw std::runtime_error("cannot start " + line);
  CloseHandle(child.hThread);
  const bool ended = WaitForSingleObject(child.hProcess, 20000) == WAIT_OBJECT_0;
  TEnded result;
  result.id = child.dwProcessId;
  GetExitCodeProcess(child.hProcess, &result.code);
  if (!ended) TerminateProcess(child.hProcess, 1);
  CloseHandle(child.hProcess);
  if (!ended)
    throw std::runtime_error(std::string("the child that ends by ") + ending +
                             " still runs after 20 s");
  result.errors = e2e::ReadWholeFile(output);
  return result;
}

TEST(TestMain, AFailureOutsideTheChecksEndsTheProgramSayingWhat) {
  if (const char* ending = std::getenv(kEndingVariable)) {
    if (std::string(ending) == "temp file") {
      e2e::WriteWholeFile(e2e::JoinPath(e2e::TempDirectory(), "left.txt"), "12345");
      return;
    }
    if (std::string(ending) == "exception") {
      HANDLE thread = CreateThread(nullptr, 0, &ThrowUncaught, nullptr, 0, nullptr);
      WaitForSingleObject(thread, INFINITE);
      return;
    }
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }

  const e2e::TempFolder folder{"testmain"};
  const struct {
    const char* ending;
    const char* said;
  } cases[] = {
      {"exception", "what():  the child's own words"},
      {"crash",
       "[  CRASHED ] TestMain.AFailureOutsideTheChecksEndsTheProgramSayingWhat: "
       "exception 0xC0000005"},
      {"temp file", "left.txt (5 bytes) in the temporary folder"},
  };
  // The folder of a test program that still runs (this one's id) stays.
  const std::string running =
      e2e::JoinPath(e2e::TempDirectory(), "tests-" + std::to_string(GetCurrentProcessId()));
  e2e::MakeDirectories(running);
  std::vector<DWORD> children;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    const TEnded ended = RunChildEnding(c.ending, folder);
    EXPECT_NE(ended.code, 0u);
    EXPECT_NE(ended.errors.find(c.said), std::string::npos) << ended.errors;
    children.push_back(ended.id);
  }
  // A child that ends at its end takes its own temporary folder with it; those of the children
  // that crashed went when the next one started.
  for (const DWORD id : children) {
    EXPECT_FALSE(
        e2e::DirectoryExists(e2e::JoinPath(e2e::TempDirectory(), "tests-" + std::to_string(id))))
        << id;
  }
  EXPECT_TRUE(e2e::DirectoryExists(running));
  e2e::RemoveDirectoryTree(running);
}

}  // namespace
