// Windows: finding them by caption, class and process, and reading their controls' state.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/selftest/SelfTestSupport.h"

namespace {

using selftest::kFixtureCaption;
using selftest::kFixtureClass;
using selftest::kReactMs;
using selftest::kStartMs;

// A linear search, since the window lists here are short.
bool Contains(const std::vector<HWND>& list, HWND window) {
  return std::find(list.begin(), list.end(), window) != list.end();
}

// The caption must match exactly and with the same case, while the class matches in any case. A
// prefix or an empty caption does not match.
TEST(WindowTest, FindsTheWindowByCaptionClassAndProcess) {
  // The /caption tail sets the window's caption. Painting is not awaited because only the window
  // itself is needed.
  selftest::Fixture fixture = selftest::StartFixture("/caption \"Window Test\"", false);
  const DWORD pid = fixture.process.Id();
  const struct {
    const char* name;
    e2e::WindowQuery query;
    bool found;
  } cases[] = {
      {"caption", {.caption = "Window Test"}, true},
      {"class", {.className = kFixtureClass, .processId = pid}, true},
      {"class in other case", {.className = "kestrele2efixture", .processId = pid}, true},
      {"all three", {.caption = "Window Test", .className = kFixtureClass, .processId = pid}, true},
      {"visible", {.caption = "Window Test", .visibleOnly = true}, true},
      {"caption differs in case", {.caption = "window test"}, false},
      {"caption prefix only", {.caption = "Window"}, false},
      {"empty caption", {.caption = "", .processId = pid}, false},
      {"other class", {.caption = "Window Test", .className = "Edit"}, false},
      {"other process", {.className = kFixtureClass, .processId = GetCurrentProcessId()}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND found = e2e::FindTopLevel(c.query);
    if (c.found) {
      EXPECT_EQ(found, fixture.window) << e2e::Describe(found);
    } else {
      // A case that should not match checks only that the fixture's window was not returned, since
      // some other window could still fit the query.
      EXPECT_NE(found, fixture.window) << e2e::Describe(found);
    }
  }
  EXPECT_EQ(e2e::ProcessIdOf(fixture.window), pid);
  EXPECT_EQ(e2e::ClassOf(fixture.window), kFixtureClass);
  EXPECT_EQ(e2e::TextOf(fixture.window), "Window Test");
}

// The caption is one no window has. The time bounds show the wait lasts at least the timeout and
// gives up soon after it.
TEST(WindowTest, WaitingForAWindowThatNeverComesTimesOut) {
  const std::uint64_t start = e2e::NowMs();
  EXPECT_THROW(e2e::WaitForTopLevel({.caption = "No Such Window 7f3a"}, 200), e2e::TimeoutError);
  const std::uint64_t elapsed = e2e::NowMs() - start;
  EXPECT_GE(elapsed, 200u);
  EXPECT_LT(elapsed, 2000u);
}

// The tail "/code 3" appears as the edit's text. Queries match class in any case ("button"), but
// ClassOf returns the class in its registered case.
TEST(WindowTest, ReadsTheControlsOfTheWindow) {
  selftest::Fixture fixture = selftest::StartFixture("/code 3", false);
  const struct {
    const char* name;
    e2e::ChildQuery query;
    int id;
    const char* cls;
    const char* text;
  } cases[] = {
      {"edit by id", {.controlId = selftest::kEditId}, selftest::kEditId, "Edit", "/code 3"},
      {"check box by caption", {.caption = "Check me"}, selftest::kCheckId, "Button", "Check me"},
      {"button by class and caption",
       {.className = "button", .caption = "Push"},
       selftest::kPushId,
       "Button",
       "Push"},
      {"label by class and id",
       {.className = "Static", .controlId = selftest::kTypedId},
       selftest::kTypedId,
       "Static",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND child = e2e::FindChild(fixture.window, c.query);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(e2e::ControlIdOf(child), c.id);
    EXPECT_EQ(e2e::ClassOf(child), c.cls);
    EXPECT_EQ(e2e::TextOf(child), c.text);
    EXPECT_TRUE(e2e::IsVisible(child));
    EXPECT_TRUE(e2e::IsEnabled(child));
    EXPECT_NE(e2e::StyleOf(child) & WS_CHILD, 0);
  }
  // A query matches only when every field it sets matches. An Edit class combined with the push
  // button's id therefore finds nothing.
  EXPECT_EQ(e2e::FindChild(fixture.window, {.caption = "Nothing like it"}), nullptr);
  EXPECT_EQ(e2e::FindChild(fixture.window, {.className = "Edit", .controlId = selftest::kPushId}),
            nullptr);
  // The fixture's main window has exactly six child windows.
  EXPECT_EQ(e2e::ChildWindows(fixture.window).size(), 6u);
  EXPECT_EQ(e2e::WaitForChild(fixture.window, {.controlId = selftest::kPushId}, kReactMs),
            e2e::FindChild(fixture.window, {.caption = "Push"}));
  // An id that no control has makes WaitForChild time out after 100 ms.
  EXPECT_THROW(e2e::WaitForChild(fixture.window, {.controlId = 999}, 100), e2e::TimeoutError);
}

TEST(WindowTest, ReadsCheckAndEnabledState) {
  // The /disabled tail disables only the push button, so the check box is expected to stay
  // enabled.
  selftest::Fixture fixture = selftest::StartFixture("/disabled", false);
  HWND check = e2e::FindChild(fixture.window, {.controlId = selftest::kCheckId});
  HWND push = e2e::FindChild(fixture.window, {.controlId = selftest::kPushId});
  ASSERT_NE(check, nullptr);
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(e2e::CheckStateOf(check), BST_UNCHECKED);
  EXPECT_FALSE(e2e::IsEnabled(push));
  EXPECT_TRUE(e2e::IsEnabled(check));
  // A state set from outside reads back: the check state is the button's, not a cached copy.
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(e2e::CheckStateOf(check), BST_CHECKED);
}

TEST(WindowTest, ReadsRectanglesAndStyles) {
  selftest::Fixture fixture = selftest::StartFixture({}, false);
  const RECT client = e2e::ClientRectOnScreen(fixture.window);
  const RECT frame = e2e::WindowRectOf(fixture.window);
  // The client area is 400 by 290, taller than the 400 by 200 paint area, so there is room for the
  // edit placed 210 pixels down.
  EXPECT_EQ(client.right - client.left, 400);
  EXPECT_EQ(client.bottom - client.top, 290);
  // The frame encloses the client area on every side, and lies strictly above it because of the
  // caption.
  EXPECT_LE(frame.left, client.left);
  EXPECT_LT(frame.top, client.top) << "the caption lies above the client area";
  EXPECT_GE(frame.right, client.right);
  EXPECT_GE(frame.bottom, client.bottom);
  EXPECT_NE(e2e::StyleOf(fixture.window) & WS_CAPTION, 0);
  EXPECT_EQ(e2e::StyleOf(fixture.window) & WS_CHILD, 0);
  EXPECT_FALSE(e2e::IsTopmost(fixture.window));
  EXPECT_TRUE(e2e::IsVisible(fixture.window));

  HWND edit = e2e::FindChild(fixture.window, {.controlId = selftest::kEditId});
  const RECT editRect = e2e::WindowRectOf(edit);
  EXPECT_EQ(editRect.left - client.left, 10);
  EXPECT_EQ(editRect.top - client.top, 210);
  EXPECT_NE(e2e::StyleOf(edit) & ES_AUTOHSCROLL, 0);
}

// The /topmost tail must show up both through IsTopmost and through the WS_EX_TOPMOST extended
// style.
TEST(WindowTest, SeesTopmost) {
  selftest::Fixture fixture = selftest::StartFixture("/topmost", false);
  EXPECT_TRUE(e2e::IsTopmost(fixture.window));
  EXPECT_NE(e2e::ExStyleOf(fixture.window) & WS_EX_TOPMOST, 0);
}

TEST(WindowTest, ListsTheTopLevelWindowsOfAProcess) {
  // The /tool tail opens a second top-level window, of another class, in the same process.
  selftest::Fixture fixture = selftest::StartFixture("/tool", false);
  const DWORD pid = fixture.process.Id();
  HWND tool = e2e::WaitForTopLevel(
      {.caption = "E2E Fixture Tool", .className = "KestrelE2EFixtureTool", .processId = pid},
      kStartMs);
  const std::vector<HWND> windows = e2e::TopLevelWindows(pid);
  EXPECT_TRUE(Contains(windows, fixture.window));
  EXPECT_TRUE(Contains(windows, tool));
  // Helper windows that Wine makes for the process may be gone by the time they are asked.
  for (HWND window : windows) {
    DWORD owner = 0;
    // GetWindowThreadProcessId returns 0 for a window that has already gone, and such windows are
    // skipped.
    if (GetWindowThreadProcessId(window, &owner)) {
      EXPECT_EQ(owner, pid) << e2e::Describe(window);
    }
  }
  EXPECT_NE(e2e::ExStyleOf(tool) & WS_EX_TOOLWINDOW, 0);
  // A process id of 0 lists the windows of every process, which must be more than the fixture's
  // own.
  const std::vector<HWND> all = e2e::TopLevelWindows(0);
  EXPECT_TRUE(Contains(all, fixture.window));
  EXPECT_GT(all.size(), windows.size());
  EXPECT_FALSE(Contains(e2e::TopLevelWindows(GetCurrentProcessId()), fixture.window));
}

TEST(WindowTest, WaitsUntilAWindowIsGone) {
  // The /code 21 tail sets the exit code that the process reports once its window is closed.
  selftest::Fixture fixture = selftest::StartFixture("/code 21", false);
  // While the window exists, WaitUntilGone returns false after its 100 ms timeout.
  EXPECT_FALSE(e2e::WaitUntilGone(fixture.window, 100));
  PostMessageA(fixture.window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(e2e::WaitUntilGone(fixture.window, kStartMs));
  EXPECT_EQ(fixture.process.ExitCode(kStartMs), 21u);
  // Reading a window that is gone is an error, not an empty answer.
  EXPECT_THROW(e2e::TextOf(fixture.window), e2e::DriverError);
  EXPECT_THROW(e2e::ClassOf(fixture.window), e2e::DriverError);
  EXPECT_THROW(e2e::StyleOf(fixture.window), e2e::DriverError);
  EXPECT_THROW(e2e::FindChild(fixture.window, {}), e2e::DriverError);
  // A null handle throws as well, just like a handle to a window that is gone.
  EXPECT_THROW(e2e::CheckStateOf(nullptr), e2e::DriverError);
  // Describe does not throw for a gone window, and its text says "gone".
  EXPECT_NE(e2e::Describe(fixture.window).find("gone"), std::string::npos);
}

// Describe shows the caption in double quotes and the class in square brackets.
TEST(WindowTest, DescribeNamesCaptionAndClass) {
  selftest::Fixture fixture = selftest::StartFixture({}, false);
  const std::string text = e2e::Describe(fixture.window);
  EXPECT_NE(text.find(std::string("\"") + kFixtureCaption + "\""), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("[") + kFixtureClass + "]"), std::string::npos) << text;
}

}  // namespace
