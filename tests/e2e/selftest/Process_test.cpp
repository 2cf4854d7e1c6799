// Processes: exit codes, raw command lines, bounded waits, and the guard that ends them.
#include "tests/e2e/selftest/SelfTestSupport.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using selftest::FixturePath;
using selftest::kStartMs;

// A handle of our own to the process, to see it end after the driver's object is gone.
struct Watch {
  explicit Watch(std::uint32_t id) : handle(OpenProcess(SYNCHRONIZE, FALSE, id)) {}
  ~Watch() {
    if (handle) CloseHandle(handle);
  }
  bool Ended(DWORD waitMs) const { return WaitForSingleObject(handle, waitMs) == WAIT_OBJECT_0; }
  HANDLE handle;
};

TEST(ProcessTest, ExitCodeComesBackWhole) {
  const struct {
    const char* tail;
    std::uint32_t code;
  } cases[] = {
      {"/exit 0", 0},
      {"/exit 7", 7},
      {"/exit 255", 255},
      {"/exit 256", 256},  // more than a Unix exit status holds
      {"/exit 0x12345678", 0x12345678},
      {"/sleep 200 /exit 3", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    e2e::Process process = e2e::Process::Start(FixturePath(), c.tail);
    EXPECT_NE(process.Id(), 0u);
    EXPECT_EQ(process.ExitCode(kStartMs), c.code);
    EXPECT_FALSE(process.IsRunning());
  }
}

TEST(ProcessTest, WaitForExitIsBoundedWhileTheProgramRuns) {
  e2e::Process process = e2e::Process::Start(FixturePath(), "/sleep 1500 /exit 4");
  const std::uint64_t start = e2e::NowMs();
  EXPECT_EQ(process.WaitForExit(100), std::nullopt);
  const std::uint64_t elapsed = e2e::NowMs() - start;
  EXPECT_GE(elapsed, 90u);
  EXPECT_LT(elapsed, 1000u);
  EXPECT_TRUE(process.IsRunning());
  EXPECT_THROW(process.ExitCode(50), e2e::TimeoutError);
  EXPECT_EQ(process.ExitCode(kStartMs), 4u);
  EXPECT_FALSE(process.IsRunning());
}

TEST(ProcessTest, RawTailReachesTheProgramUnchanged) {
  // The fixture shows its raw tail in its edit control.
  const char* tails[] = {
      "/code 1",
      "/caption \"two words\" /x",
      "-s\"C:\\Temp\\\" -c",  // one argument to MinGW's argv; our programs see it raw
      "a  b\t c",
      "",
  };
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    selftest::Fixture fixture = selftest::StartFixture(tail, false);
    HWND edit = e2e::FindChild(fixture.window, {.controlId = selftest::kEditId});
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(e2e::TextOf(edit), tail);
  }
}

TEST(ProcessTest, WholeCommandLineIsTheCallersToSpell) {
  // An unquoted program name, the way Windows 95 starts a screen saver.
  const std::string exe = FixturePath();
  ASSERT_EQ(exe.find(' '), std::string::npos) << "the build path must have no blanks";
  e2e::Process process = e2e::Process::StartWithCommandLine(exe, exe + " /exit 12");
  EXPECT_EQ(process.ExitCode(kStartMs), 12u);
}

TEST(ProcessTest, CaptionArgumentIsHonoured) {
  selftest::Fixture fixture = selftest::StartFixture("/caption \"Started With Args\"", false);
  EXPECT_EQ(e2e::TextOf(fixture.window), "Started With Args");
}

TEST(ProcessTest, StartFailsClearlyForAMissingProgram) {
  try {
    e2e::Process::Start("C:\\no\\such\\program.exe", "/x");
    FAIL() << "no DriverError";
  } catch (const e2e::DriverError& e) {
    EXPECT_NE(std::string(e.what()).find("program.exe"), std::string::npos) << e.what();
  }
  EXPECT_THROW(e2e::Process::Start(""), e2e::DriverError);
}

TEST(ProcessTest, TerminateEndsTheProgramWithTheGivenCode) {
  selftest::Fixture fixture = selftest::StartFixture();
  EXPECT_TRUE(fixture.process.IsRunning());
  fixture.process.Terminate(42, kStartMs);
  EXPECT_FALSE(fixture.process.IsRunning());
  EXPECT_EQ(fixture.process.ExitCode(0), 42u);
  EXPECT_TRUE(e2e::WaitUntilGone(fixture.window, kStartMs));
  // Terminating what has already ended changes nothing.
  EXPECT_NO_THROW(fixture.process.Terminate(43, 100));
  EXPECT_EQ(fixture.process.ExitCode(0), 42u);
}

TEST(ProcessTest, GuardEndsTheProgramWhenTheTestLeavesItsScope) {
  std::optional<Watch> watch;
  {
    e2e::Process process = e2e::Process::Start(FixturePath(), "/sleep 60000 /exit 0");
    watch.emplace(process.Id());
    ASSERT_NE(watch->handle, nullptr);
    EXPECT_FALSE(watch->Ended(0));
  }
  EXPECT_TRUE(watch->Ended(0)) << "the guard returned before the process was gone";
}

TEST(ProcessTest, GuardEndsTheProgramWhenTheTestFails) {
  std::optional<Watch> watch;
  try {
    e2e::Process process = e2e::Process::Start(FixturePath(), "/sleep 60000 /exit 0");
    watch.emplace(process.Id());
    throw std::runtime_error("a failing step");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->Ended(0));
}

TEST(ProcessTest, MovedGuardOwnsTheProgramOnce) {
  e2e::Process first = e2e::Process::Start(FixturePath(), "/sleep 60000 /exit 0");
  Watch firstWatch(first.Id());
  e2e::Process second = std::move(first);
  EXPECT_EQ(first.Handle(), nullptr);
  EXPECT_FALSE(first.IsRunning());
  EXPECT_TRUE(second.IsRunning());
  // Assigning over a guard ends the program it held.
  second = e2e::Process::Start(FixturePath(), "/sleep 60000 /exit 0");
  EXPECT_TRUE(firstWatch.Ended(0));
  EXPECT_TRUE(second.IsRunning());
}

TEST(ProcessTest, AdoptedProcessIsEndedToo) {
  e2e::Process started = e2e::Process::Start(FixturePath(), "/sleep 60000 /exit 0");
  {
    e2e::Process adopted = e2e::Process::Adopt(started.Id());
    EXPECT_EQ(adopted.Id(), started.Id());
    EXPECT_TRUE(adopted.IsRunning());
  }
  EXPECT_EQ(started.WaitForExit(kStartMs), std::optional<std::uint32_t>(1));
  EXPECT_THROW(e2e::Process::Adopt(0xFFFFFFF0u), e2e::DriverError);
}

// What a started program starts in turn is found by its parent; a wait for it ends it when it
// still runs at the deadline, and only then.
TEST(ProcessTest, WhatAStartedProgramStartsInTurnIsFoundWaitedForAndEnded) {
  const std::string shell = e2e::JoinPath(e2e::SystemDirectory(), "cmd.exe");
  const auto startThroughTheShell = [&](const std::string& tail) {
    return e2e::Process::Start(shell, "/c " + e2e::QuoteArgument(FixturePath()) + " " + tail);
  };
  const auto named = [](const std::vector<e2e::StartedInTurn>& programs, DWORD id) {
    for (const e2e::StartedInTurn& program : programs) {
      if (program.id == id) return program.name;
    }
    return std::string();
  };

  const std::string marker = "InTurn" + std::to_string(GetCurrentProcessId());
  e2e::Process started = startThroughTheShell("/caption " + marker);
  DWORD id = 0;
  GetWindowThreadProcessId(e2e::WaitForTopLevel({.caption = marker}, kStartMs), &id);
  const Watch program(id);
  ASSERT_NE(program.handle, nullptr);
  EXPECT_EQ(lstrcmpiA(named(e2e::ProgramsStartedInTurn(), id).c_str(), "e2e_driver_fixture.exe"),
            0);
  EXPECT_FALSE(named(e2e::EndProgramsStartedInTurn(200), id).empty())
      << "the program still running at the deadline was not reported";
  EXPECT_TRUE(program.Ended(kStartMs)) << "the program still running at the deadline was not ended";
  EXPECT_TRUE(e2e::WaitUntil([] { return e2e::ProgramsStartedInTurn().empty(); }, kStartMs));

  // One that ends by itself before the deadline is waited for.
  e2e::Process quick = startThroughTheShell("/sleep 1000 /exit 0");
  ASSERT_TRUE(e2e::WaitUntil([] { return !e2e::ProgramsStartedInTurn().empty(); }, kStartMs));
  EXPECT_TRUE(e2e::EndProgramsStartedInTurn(kStartMs).empty());
}

// A test process killed at its time-out must not leave the programs it started running on the
// bench's shared screen. Run with kHolderCaption set, this test is that test process: it starts
// the fixture with the caption it names and waits to be killed.
constexpr const char* kHolderCaption = "KESTREL_SELFTEST_HOLDER_CAPTION";

TEST(ProcessTest, AKilledTestProcessTakesTheProgramsItStartedWithIt) {
  char caption[64] = {};
  if (GetEnvironmentVariableA(kHolderCaption, caption, sizeof caption) != 0) {
    e2e::Process held = e2e::Process::Start(FixturePath(), std::string("/caption ") + caption);
    Sleep(6 * kStartMs);
    FAIL() << "the holder was not killed";
  }

  // The test process is started as CTest starts one: outside any job of ours.
  const std::string marker = "Held" + std::to_string(GetCurrentProcessId());
  char self[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  std::string line =
      std::string("\"") + self +
      "\" --gtest_filter=ProcessTest.AKilledTestProcessTakesTheProgramsItStartedWithIt";
  ASSERT_TRUE(SetEnvironmentVariableA(kHolderCaption, marker.c_str()));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION holder = {};
  const BOOL started = CreateProcessA(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &holder);
  SetEnvironmentVariableA(kHolderCaption, nullptr);
  ASSERT_TRUE(started);
  CloseHandle(holder.hThread);

  DWORD programId = 0;
  try {
    GetWindowThreadProcessId(e2e::WaitForTopLevel({.caption = marker}, kStartMs), &programId);
  } catch (const e2e::TimeoutError&) {
  }
  const Watch program(programId);
  TerminateProcess(holder.hProcess, 9);
  WaitForSingleObject(holder.hProcess, kStartMs);
  CloseHandle(holder.hProcess);
  ASSERT_NE(program.handle, nullptr) << "the holder's program did not show";
  const bool ended = program.Ended(kStartMs);
  if (!ended) e2e::Process::Adopt(programId);  // ends it on the way out
  EXPECT_TRUE(ended) << "the program outlived the test process that started it";
}

TEST(ProcessTest, WaitForInputIdleSeesTheWindowUp) {
  e2e::Process process = e2e::Process::Start(FixturePath());
  EXPECT_TRUE(process.WaitForInputIdle(kStartMs));
  e2e::WindowQuery query{.className = selftest::kFixtureClass, .processId = process.Id()};
  EXPECT_NE(e2e::WaitForTopLevel(query, kStartMs), nullptr);
}

TEST(ProcessTest, QuotedArgumentsParseBackToThemselves) {
  const struct {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"C:\\Temp\\", "C:\\Temp\\"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"C:\\My Dir\\", "\"C:\\My Dir\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::string quoted = e2e::QuoteArgument(c.argument);
    EXPECT_EQ(quoted, c.quoted);
    // The system's own splitter must give the argument back.
    const std::string line = "prog.exe " + quoted;
    std::wstring wide(line.begin(), line.end());
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &count);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(count, 2);
    const std::wstring back = argv[1];
    LocalFree(argv);
    EXPECT_EQ(std::string(back.begin(), back.end()), c.argument);
  }
}

}  // namespace
