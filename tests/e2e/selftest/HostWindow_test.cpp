// The test's own host window: found like any window, and a working parent for another
// program's window while the test waits through the driver.
#include <gtest/gtest.h>

#include "tests/e2e/selftest/SelfTestSupport.h"

namespace {

using selftest::kReactMs;
using selftest::kStartMs;

constexpr COLORREF kTeal = RGB(0, 128, 128);

TEST(HostWindowTest, IsAVisibleWindowOfThisProcessInItsColour) {
  e2e::HostWindow host("Host Window Test", 520, 40, 300, 200, kTeal);
  EXPECT_EQ(e2e::FindTopLevel({.caption = "Host Window Test", .processId = GetCurrentProcessId()}),
            host.Handle());
  EXPECT_TRUE(e2e::IsVisible(host.Handle()));
  const RECT client = e2e::ClientRectOnScreen(host.Handle());
  EXPECT_EQ(client.right - client.left, 300);
  EXPECT_EQ(client.bottom - client.top, 200);
  EXPECT_EQ(std::stoull(host.HandleText()), reinterpret_cast<std::uintptr_t>(host.Handle()));
  e2e::RegionCheck check;
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        check =
            e2e::CompareRegion(e2e::CaptureClient(host.Handle()), RECT{0, 0, 300, 200}, kTeal, 0);
        return check.AllMatch();
      },
      kReactMs))
      << check.Describe(kTeal);

  HWND handle = host.Handle();
  host.Destroy();
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(host.Handle(), nullptr);
  host.Destroy();  // twice is harmless
}

TEST(HostWindowTest, HostsAnotherProgramsWindow) {
  e2e::HostWindow host("Preview Host", 100, 100, 600, 300, kTeal);
  e2e::Process process =
      e2e::Process::Start(selftest::FixturePath(), "/code 17 /parent " + host.HandleText());
  HWND child = e2e::WaitForChild(host.Handle(), {.className = selftest::kFixtureClass}, kStartMs);
  EXPECT_EQ(e2e::ProcessIdOf(child), process.Id());
  EXPECT_NE(e2e::StyleOf(child) & WS_CHILD, 0);
  EXPECT_EQ(GetParent(child), host.Handle());

  // Only the host's own colour is checked on the screen: under Wine 8 what a program paints
  // into a child of another process's window does not reach the screen (measured), while
  // everything else about the child (its place, input, text, life) works as on Windows.
  const RECT hostClient = e2e::ClientRectOnScreen(host.Handle());
  const RECT childRect = e2e::WindowRectOf(child);
  EXPECT_EQ(childRect.left, hostClient.left);
  EXPECT_EQ(childRect.top, hostClient.top);
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        return e2e::CompareRegion(e2e::CaptureClient(host.Handle()), RECT{420, 0, 600, 300}, kTeal,
                                  0)
            .AllMatch();
      },
      kReactMs));

  // Input reaches it where it lies.
  e2e::ClickInWindow(host.Handle(), 30, 40, e2e::MouseButton::Left);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::TextOf(child) == "left up 30,40"; }, kReactMs))
      << e2e::TextOf(child);

  // The hosted program goes with its host, with its own exit code.
  host.Destroy();
  EXPECT_EQ(process.ExitCode(kStartMs), 17u);
}

}  // namespace
