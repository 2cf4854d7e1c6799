// The one-line input box, answered by a user with the keyboard and the mouse.
#include "framework/Dialogs.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "framework/Application.h"
#include "tests/e2e/driver/Driver.h"

namespace {

// The user thread finds the box by this caption, and the test passes the same caption to
// InputQuery.
constexpr char kCaption[] = "Create New Folder";

// What the user found in the box before answering it.
struct Seen {
  std::string prompt;
  std::string text;
  bool wholeTextSelected = false;
  bool editFocused = false;
};

// Waits for the input box, reads it, then answers it with answer (on another thread, so
// that the box's own loop runs meanwhile). A box still open afterwards is closed.
class InputBoxUser {
 public:
  // The thread starts before InputQuery is called, because InputQuery does not return until the
  // box is answered.
  explicit InputBoxUser(std::function<void(HWND box)> answer) {
    thread_ = std::thread([this, answer] {
      // Any exception, such as a wait that runs out, is swallowed so that it cannot end the
      // process from the thread; answered_ then stays false and the test fails on it.
      try {
        HWND box = e2e::WaitForTopLevel({.caption = kCaption, .visibleOnly = true}, 5000);
        e2e::Activate(box, 5000);
        HWND edit = e2e::WaitForChild(box, {.className = "Edit"}, 2000);
        HWND label = e2e::FindChild(box, {.className = "Static"});
        seen_.prompt = label ? e2e::TextOf(label) : "<none>";
        // Focus is read only after the box is in front, so the check does not catch the box half
        // activated.
        e2e::WaitUntil([&] { return GetForegroundWindow() == box; }, 2000);
        // cbSize must be set before the call. The focus is read for the box's own thread, because
        // focus is kept per thread.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui);
        seen_.editFocused = gui.hwndFocus == edit;
        seen_.text = e2e::TextOf(edit);
        DWORD start = 0;
        DWORD end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        // The selection must run from 0 to the text's length, which is 10 for "New Folder".
        seen_.wholeTextSelected = start == 0 && end == seen_.text.size();
        answer(box);
        // Set only once answer has returned without throwing.
        answered_ = true;
        // A box left open would keep InputQuery waiting; posting WM_CLOSE does not block this
        // thread on the box's loop.
        if (!e2e::WaitUntilGone(box, 5000) && IsWindowVisible(box)) {
          PostMessageA(box, WM_CLOSE, 0, 0);
        }
      } catch (...) {
      }
    });
  }
  // Joining here keeps the thread from writing seen_ after the object is gone.
  ~InputBoxUser() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  const Seen& What() const { return seen_; }
  bool Answered() const { return answered_; }

 private:
  Seen seen_;
  std::atomic<bool> answered_{false};
  std::thread thread_;
};

// The button is found by class and caption, then clicked with the mouse at its centre.
void ClickButton(HWND box, const char* caption) {
  e2e::ClickCenter(e2e::WaitForChild(box, {.className = "Button", .caption = caption}, 2000),
                   e2e::MouseButton::Left);
}

TEST(InputQueryTest, AnswersTheTypedTextForOkAndKeepsTheValueOtherwise) {
  Application->ResetTerminated();
  struct Case {
    const char* what;
    std::function<void(HWND)> answer;
    bool result;
    const char* value;
  };
  const Case cases[] = {
      {"type over the text, Enter",
       [](HWND) {
         // Typing replaces the whole text only because all of it is selected when the box opens.
         e2e::TypeText("My Pictures");
         e2e::PressKey(VK_RETURN);
       },
       true, "My Pictures"},
      {"add to the text, click OK",
       [](HWND box) {
         // End clears the selection, so "2" is added after "New Folder".
         e2e::PressKey(VK_END);
         e2e::TypeText("2");
         ClickButton(box, "OK");
       },
       true, "New Folder2"},
      {"type, then Escape",
       [](HWND) {
         e2e::TypeText("gone");
         e2e::PressKey(VK_ESCAPE);
       },
       false, "New Folder"},
      {"type, then click Cancel",
       [](HWND box) {
         e2e::TypeText("gone");
         ClickButton(box, "Cancel");
       },
       false, "New Folder"},
      {"the close box", [](HWND box) { PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, false,
       "New Folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, since the box must open showing this text.
    std::string value = "New Folder";
    InputBoxUser user(c.answer);
    bool result = InputQuery(kCaption, "Type the name of the folder:", value);
    // Joined before seen_ is read, so every write of the thread is finished.
    user.Join();
    ASSERT_TRUE(user.Answered());
    EXPECT_EQ(user.What().prompt, "Type the name of the folder:");
    EXPECT_EQ(user.What().text, "New Folder");
    EXPECT_TRUE(user.What().wholeTextSelected);
    EXPECT_TRUE(user.What().editFocused);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(value, c.value);
    // No visible box may be left behind, or the next case's thread could find it.
    EXPECT_EQ(e2e::FindTopLevel({.caption = kCaption, .visibleOnly = true}), nullptr);
  }
}

}  // namespace
