// Real input: keys and typed text reach the focused window, the pointer lands where it is sent,
// clicks reach windows and controls.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/e2e/selftest/SelfTestSupport.h"

namespace {

using selftest::kReactMs;
using selftest::kStartMs;

class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    fixture_.emplace(selftest::StartFixture("/code 9"));
    window_ = fixture_->window;
    e2e::Activate(window_, kStartMs);
  }

  // Waits for the main window's caption to read `expected`.
  void ExpectCaption(const std::string& expected) {
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::TextOf(window_) == expected; }, kReactMs))
        << "caption is \"" << e2e::TextOf(window_) << "\", not \"" << expected << "\"";
  }

  // Waits for a label of the fixture to read `expected`.
  void ExpectLabel(int id, const std::string& expected) {
    HWND label = e2e::FindChild(window_, {.controlId = id});
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::TextOf(label) == expected; }, kReactMs))
        << "label " << id << " is \"" << e2e::TextOf(label) << "\", not \"" << expected << "\"";
  }

  // Waits for the paint area to be `color` all over.
  void ExpectPaint(COLORREF color) {
    e2e::RegionCheck check;
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          check = e2e::CompareRegion(e2e::CaptureClient(window_), selftest::kPaintArea, color, 0);
          return check.AllMatch();
        },
        kReactMs))
        << check.Describe(color);
  }

  // The screen point of the window's client point (x, y).
  POINT OnScreen(int x, int y) {
    const RECT client = e2e::ClientRectOnScreen(window_);
    return POINT{client.left + x, client.top + y};
  }

  std::optional<selftest::Fixture> fixture_;
  HWND window_ = nullptr;
};

TEST_F(InputTest, ActivateMakesTheWindowForeground) {
  EXPECT_EQ(GetForegroundWindow(), window_);
  selftest::Fixture other = selftest::StartFixture("/caption Other");
  e2e::Activate(other.window, kStartMs);
  EXPECT_EQ(GetForegroundWindow(), other.window);
  e2e::Activate(window_, kStartMs);
  EXPECT_EQ(GetForegroundWindow(), window_);
  // A control stands for its top-level window.
  e2e::Activate(other.window, kStartMs);
  e2e::Activate(e2e::FindChild(window_, {.controlId = selftest::kEditId}), kStartMs);
  EXPECT_EQ(GetForegroundWindow(), window_);
  EXPECT_THROW(e2e::Activate(nullptr, 100), e2e::DriverError);
}

// A program under test that hangs must fail its test within the test's own time-outs, not hold
// it until the run's.
TEST(InputHungTest, ActivatingAHungWindowDoesNotWaitForItsThread) {
  selftest::Fixture hung = selftest::StartFixture("/caption Hung");
  selftest::Fixture other = selftest::StartFixture("/caption Other");
  e2e::Activate(other.window, kStartMs);
  PostMessageA(hung.window, WM_APP, 0, 0);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        DWORD_PTR answer = 0;
        return SendMessageTimeoutA(hung.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &answer) == 0;
      },
      kStartMs))
      << "the fixture did not hang";

  // On a thread of its own, so that a wait for the hung thread fails this test instead of
  // holding it.
  std::atomic<bool> returned{false};
  std::thread activation([&] {
    try {
      e2e::Activate(hung.window, 2000);
    } catch (const e2e::DriverError&) {
      // A time-out is as good as success here: the call came back.
    }
    returned = true;
  });
  const bool inTime = e2e::WaitUntil([&] { return returned.load(); }, 10000);
  hung.process.Terminate(1, 5000);  // ends a wait for its thread
  activation.join();
  EXPECT_TRUE(inTime) << "Activate waited for the hung window's thread";
}

TEST_F(InputTest, KeyPressReachesTheFocusedWindow) {
  e2e::PressKey(VK_F5);
  ExpectCaption("F5 pressed");
  ExpectPaint(selftest::kGreen);
}

TEST_F(InputTest, KeysArriveAsTheirOwnVirtualKeys) {
  // Without the extended flag an arrow or Delete would arrive as the number pad's key.
  const struct {
    const char* name;
    WORD key;
    const char* shown;
  } cases[] = {
      {"letter", 'A', "down 65 ext 0"},         {"digit", '7', "down 55 ext 0"},
      {"left arrow", VK_LEFT, "down 37 ext 1"}, {"down arrow", VK_DOWN, "down 40 ext 1"},
      {"delete", VK_DELETE, "down 46 ext 1"},   {"home", VK_HOME, "down 36 ext 1"},
      {"page down", VK_NEXT, "down 34 ext 1"},  {"return", VK_RETURN, "down 13 ext 0"},
      {"space", VK_SPACE, "down 32 ext 0"},     {"f1", VK_F1, "down 112 ext 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::PressKey(c.key);
    ExpectLabel(selftest::kKeyId, c.shown);
    e2e::PressKey(VK_TAB);  // something else in between, so each case sees its own key
    ExpectLabel(selftest::kKeyId, "down 9 ext 0");
  }
}

TEST_F(InputTest, KeyDownAndUpAreSeparateEvents) {
  e2e::KeyDown(VK_F5);
  ExpectCaption("F5 pressed");
  e2e::KeyUp(VK_F5);
  // Held and released Shift around a letter gives a capital.
  e2e::KeyDown(VK_SHIFT);
  e2e::PressKey('Q');
  e2e::KeyUp(VK_SHIFT);
  e2e::PressKey('Q');
  ExpectLabel(selftest::kTypedId, "Qq");
}

TEST_F(InputTest, TypedTextArrivesAsCharacters) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"letters and digits", "abc XYZ 0129", "abc XYZ 0129"},
      {"shifted punctuation", "!@#$%^&*()_+{}|:\"<>?~", "!@#$%^&*()_+{}|:\"<>?~"},
      {"plain punctuation", "-=[]\\;',./`", "-=[]\\;',./`"},
      {"not on the keyboard", "\xE9\xFC", "\xE9\xFC"},  // e acute, u umlaut in Windows-1252
  };
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TypeText(c.text);
    expected += c.shown;
    ExpectLabel(selftest::kTypedId, expected);
  }
}

TEST_F(InputTest, KeyChordsHoldTheModifiers) {
  e2e::PressKeys({VK_SHIFT, 'A'});
  e2e::PressKeys({VK_CONTROL, 'B'});
  e2e::PressKey('C');  // the key, unshifted
  ExpectLabel(selftest::kTypedId, "A^Bc");
}

TEST_F(InputTest, EscapeEndsTheProgramWithItsCode) {
  e2e::PressKey(VK_ESCAPE);
  EXPECT_EQ(fixture_->process.ExitCode(kStartMs), 9u);
  EXPECT_TRUE(e2e::WaitUntilGone(window_, kStartMs));
}

TEST_F(InputTest, AbsoluteMovesLandOnTheExactPixel) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  const POINT points[] = {{0, 0},    {1, 1},     {width - 1, height - 1}, {width / 2, height / 2},
                          {333, 77}, {1000, 700}};
  for (const POINT& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    e2e::MoveMouseTo(p.x, p.y);
    POINT at{};
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          at = e2e::CursorPosition();
          return at.x == p.x && at.y == p.y;
        },
        kReactMs))
        << "pointer at " << at.x << "," << at.y;
  }
}

TEST_F(InputTest, MovesReachTheWindowUnderThePointer) {
  const POINT p = OnScreen(50, 60);
  e2e::MoveMouseTo(p.x, p.y);
  ExpectLabel(selftest::kMoveId, "move 50,60");
  e2e::MoveMouseTo(p.x + 7, p.y + 3);
  ExpectLabel(selftest::kMoveId, "move 57,63");
}

TEST_F(InputTest, RelativeMovesMoveThePointerTheWayAsked) {
  const POINT p = OnScreen(100, 100);
  e2e::MoveMouseTo(p.x, p.y);
  ExpectLabel(selftest::kMoveId, "move 100,100");
  const struct { int dx, dy; } moves[] = {{10, 0}, {0, 10}, {-25, -15}, {3, -2}};
  for (const auto& m : moves) {
    SCOPED_TRACE(std::to_string(m.dx) + "," + std::to_string(m.dy));
    const POINT before = e2e::CursorPosition();
    e2e::MoveMouseBy(m.dx, m.dy);
    POINT after = before;
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          after = e2e::CursorPosition();
          return after.x != before.x || after.y != before.y;
        },
        kReactMs));
    // The system's pointer speed may scale a relative move, but never turns it round.
    EXPECT_EQ((after.x > before.x) - (after.x < before.x), (m.dx > 0) - (m.dx < 0));
    EXPECT_EQ((after.y > before.y) - (after.y < before.y), (m.dy > 0) - (m.dy < 0));
    const std::string label = "move " +
                              std::to_string(after.x - e2e::ClientRectOnScreen(window_).left) +
                              "," + std::to_string(after.y - e2e::ClientRectOnScreen(window_).top);
    ExpectLabel(selftest::kMoveId, label);
  }
}

TEST_F(InputTest, ClicksReachTheWindowWhereTheyAreSent) {
  const struct {
    const char* name;
    e2e::MouseButton button;
    int x, y;
    const char* caption;
    COLORREF paint;
  } cases[] = {
      {"left", e2e::MouseButton::Left, 20, 30, "left up 20,30", selftest::kBlue},
      {"right", e2e::MouseButton::Right, 399, 199, "right up 399,199", selftest::kYellow},
      {"left at the origin", e2e::MouseButton::Left, 0, 0, "left up 0,0", selftest::kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ClickInWindow(window_, c.x, c.y, c.button);
    ExpectCaption(c.caption);
    ExpectPaint(c.paint);
  }
}

TEST_F(InputTest, ButtonDownAndUpAreSeparateEvents) {
  const POINT p = OnScreen(150, 120);
  e2e::MoveMouseTo(p.x, p.y);
  e2e::MouseDown(e2e::MouseButton::Left);
  ExpectCaption("left down 150,120");
  ExpectPaint(selftest::kBlue);
  e2e::MouseUp(e2e::MouseButton::Left);
  ExpectCaption("left up 150,120");
  e2e::MouseDown(e2e::MouseButton::Right);
  ExpectCaption("right down 150,120");
  e2e::MouseUp(e2e::MouseButton::Right);
  ExpectCaption("right up 150,120");
  e2e::ClickAt(p.x + 1, p.y + 1, e2e::MouseButton::Left);
  ExpectCaption("left up 151,121");
}

// Refuses, through a low-level mouse hook of this process, the first move that carries no button
// to `point`, as if the pointer had been set back at once: under Wine the process that owns the
// window below the pointer handles the X events of earlier moves late and sets the pointer back
// to where they saw it, between a test's move and its press.
class TPointerHeldBack {
 public:
  explicit TPointerHeldBack(POINT point)
      : ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    point_ = point;
    refused_ = false;
    // The thread is told to end by an event, not by a message to its id: a thread that starts
    // late, after the constructor has given up on it, still ends when the object goes.
    thread_ = std::thread([this] {
      HHOOK hook = SetWindowsHookExA(WH_MOUSE_LL, &Hook, GetModuleHandleA(nullptr), 0);
      hooked_ = hook != nullptr;
      SetEvent(ready_);
      // The hook is called while the thread takes its messages.
      while (hook != nullptr &&
             MsgWaitForMultipleObjects(1, &stop_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      }
      if (hook != nullptr) UnhookWindowsHookEx(hook);
    });
    hookedInTime_ = WaitForSingleObject(ready_, kReactMs) == WAIT_OBJECT_0 && hooked_;
  }
  ~TPointerHeldBack() {
    SetEvent(stop_);
    thread_.join();
    CloseHandle(stop_);
    CloseHandle(ready_);
  }
  TPointerHeldBack(const TPointerHeldBack&) = delete;
  TPointerHeldBack& operator=(const TPointerHeldBack&) = delete;
  // Whether the hook was in place within the time a window is given to react.
  bool Hooked() const { return hookedInTime_; }
  static bool Refused() { return refused_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM message, LPARAM data) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    if (code == HC_ACTION && message == WM_MOUSEMOVE && !refused_ && event->pt.x == point_.x &&
        event->pt.y == point_.y && GetAsyncKeyState(VK_LBUTTON) >= 0) {
      refused_ = true;
      return 1;
    }
    return CallNextHookEx(nullptr, code, message, data);
  }

  HANDLE ready_;
  HANDLE stop_;
  std::thread thread_;
  std::atomic<bool> hooked_ = false;
  bool hookedInTime_ = false;
  static inline POINT point_{};
  static inline std::atomic<bool> refused_ = false;
};

TEST_F(InputTest, AClickLandsWhereItIsSentWhenThePointerIsSetBack) {
  const POINT from = OnScreen(30, 40);
  const POINT to = OnScreen(300, 150);
  e2e::MoveMouseTo(from.x, from.y);
  ExpectLabel(selftest::kMoveId, "move 30,40");
  TPointerHeldBack heldBack(to);
  ASSERT_TRUE(heldBack.Hooked());
  e2e::ClickAt(to.x, to.y, e2e::MouseButton::Left);
  ExpectCaption("left up 300,150");
  EXPECT_TRUE(TPointerHeldBack::Refused()) << "the move was not held back";
}

TEST_F(InputTest, ClicksWorkControls) {
  HWND check = e2e::FindChild(window_, {.controlId = selftest::kCheckId});
  HWND push = e2e::FindChild(window_, {.controlId = selftest::kPushId});
  ASSERT_NE(check, nullptr);
  ASSERT_NE(push, nullptr);
  e2e::ClickCenter(check, e2e::MouseButton::Left);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::CheckStateOf(check) == BST_CHECKED; }, kReactMs));
  e2e::ClickCenter(check, e2e::MouseButton::Left);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::CheckStateOf(check) == BST_UNCHECKED; }, kReactMs));
  e2e::ClickCenter(push, e2e::MouseButton::Left);
  ExpectCaption("Pushed");
  // The fixture takes the focus back after a click, so keys still reach it.
  e2e::PressKey(VK_F5);
  ExpectCaption("F5 pressed");
}

TEST(InputDisabledTest, ClickOnADisabledButtonDoesNothing) {
  selftest::Fixture fixture = selftest::StartFixture("/disabled");
  HWND push = e2e::FindChild(fixture.window, {.controlId = selftest::kPushId});
  ASSERT_NE(push, nullptr);
  e2e::ClickCenter(push, e2e::MouseButton::Left);
  // Wait for a reaction that must not come, then prove input was flowing meanwhile.
  e2e::Pause(300);
  EXPECT_NE(e2e::TextOf(fixture.window), "Pushed");
  e2e::ClickInWindow(fixture.window, 5, 5, e2e::MouseButton::Left);
  EXPECT_TRUE(
      e2e::WaitUntil([&] { return e2e::TextOf(fixture.window) == "left up 5,5"; }, kReactMs));
}

}  // namespace
