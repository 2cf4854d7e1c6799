// The folder browser, driven from inside the shell's own modal loop: a thread timer finds the
// shell's window of this thread and plays the user's part step by step, while Execute runs.
// Also the free routines behind it.
#include "routines/routines_FileSystem.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/FileStream.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/support/TempFolder.h"

namespace {

// The id of a string held in the test program's own string table; the last test expects the id
// after it to hold none.
constexpr int kOwnString = 4711;

// Compares without regard to letter case, so that a path the shell or the edit reports counts as
// equal to the typed one when only case differs; the lengths of -1 make both strings read up to
// their terminator.
bool SameText(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
         CSTR_EQUAL;
}

std::string ClassOf(HWND window) {
  // 257 chars hold the longest class name Windows allows plus its terminator, so the name is never
  // cut short and compared wrongly.
  char name[257] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  // Longer window texts are cut at 1023 characters; the texts compared here are far shorter.
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Carries the predicate into an enumeration callback through its LPARAM and brings back the first
// window it accepts, or nullptr when none does.
struct TFound {
  std::function<bool(HWND)> wanted;
  HWND window = nullptr;
};

// Answering FALSE stops the enumeration at the first match, so the result is the first window in
// the system's enumeration order, not the last.
BOOL CALLBACK Collect(HWND window, LPARAM parameter) {
  auto& found = *reinterpret_cast<TFound*>(parameter);
  if (found.wanted(window)) {
    found.window = window;
    return FALSE;
  }
  return TRUE;
}

// EnumChildWindows walks every descendant, not only the direct children, so controls nested in
// inner dialogs of the browser are found too.
HWND FindChild(HWND parent, std::function<bool(HWND)> wanted) {
  TFound found{std::move(wanted)};
  EnumChildWindows(parent, &Collect, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// Only top-level windows of the calling thread are visited. The shell's browse dialog and its
// message boxes run on this thread's modal loop, and the timer fires on the same thread, so they
// are found here. Hidden windows are skipped.
HWND FindThreadWindow(std::function<bool(HWND)> wanted) {
  TFound found{[&](HWND w) { return IsWindowVisible(w) && wanted(w); }};
  EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// The shell's browse window of this thread: a dialog holding a folder tree.
HWND Browser() {
  // "#32770" is the class of every dialog, message boxes included; the folder tree is what tells
  // the browser apart from the boxes shown over it.
  return FindThreadWindow([](HWND w) {
    return ClassOf(w) == "#32770" &&
           FindChild(w, [](HWND c) { return ClassOf(c) == "SysTreeView32"; }) != nullptr;
  });
}

// Marks a window as met, to tell a window opened again from the same one: a new window may
// get the handle of one that has gone.
const char kMet[] = "KestrelTestMet";
// Answers its argument, so a find can be marked in the same expression; a null handle passes
// through unmarked.
HWND MarkMet(HWND window) {
  if (window) SetPropA(window, kMet, reinterpret_cast<HANDLE>(1));
  return window;
}
// A window made after another has closed may reuse its handle, but not its properties, so a
// missing mark shows it is a new window.
bool Met(HWND window) { return GetPropA(window, kMet) != nullptr; }

// The tree is searched anew at each call, since a reopened browser has a tree of its own.
HWND Tree(HWND browser) {
  return FindChild(browser, [](HWND c) { return ClassOf(c) == "SysTreeView32"; });
}

// Finds the first control in the browser that the framework wraps as T; the wrapper is looked up
// again for the found handle, because the predicate can hand back only a bool.
template <class T>
T* Ours(HWND browser) {
  HWND found = FindChild(
      browser, [](HWND c) { return dynamic_cast<T*>(TWinControl::FromHandle(c)) != nullptr; });
  return found ? dynamic_cast<T*>(TWinControl::FromHandle(found)) : nullptr;
}

// Screen coordinates, so that rectangles of controls with different parents can be compared with
// each other.
RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// Types text into the edit key by key, as the keyboard delivers it: a character, then the
// key's release.
void Type(HWND edit, const std::string& text) {
  // The edit gets focus first, as the user's typing would give it. In WM_CHAR, lParam 1 is a
  // repeat count of one; in WM_KEYUP, 0xC0000001 sets the previous-state and transition bits a
  // release carries, and the low byte of VkKeyScanA is the character's virtual key. Sending both
  // lets code that reacts on key release see each character.
  SetFocus(edit);
  for (char c : text) {
    SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    SendMessageA(edit, WM_KEYUP, static_cast<WPARAM>(VkKeyScanA(c) & 0xFF), 0xC0000001);
  }
}

// Clicks as the user does, after the step that asks for it has returned.
void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

// Empties the browser's path edit and types text into it.
void TypeIntoPathEdit(HWND browser, const std::string& text) {
  // Dereferenced unchecked, so the step calling this must first have waited for the edit to exist.
  auto* edit = Ours<TOFDPathEdit>(browser);
  edit->SetText("");
  Type(edit->Handle(), text);
}

// Plays the user: every 50 ms the next step runs; a step answers true when it is done, false
// to be tried again at the next tick. A step that is not done within the time limit fails
// the script, which then closes whatever this thread has open so that Execute returns.
class TUserScript {
 public:
  using Step = std::function<bool()>;
  // The script becomes the one current_ that every tick drives, so only one script may live at a
  // time. The timer has no window, so it fires only while this thread dispatches messages, that
  // is, while Execute runs its modal loop.
  explicit TUserScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    current_ = this;
    stepStart_ = GetTickCount();
    timer_ = SetTimer(nullptr, 0, 50, &Tick);
  }
  // Clearing current_ here is why a second script must only be made after the first is gone:
  // destroying an older script later would stop the newer one.
  ~TUserScript() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  TUserScript(const TUserScript&) = delete;
  TUserScript& operator=(const TUserScript&) = delete;

  // Done only when every step has answered true and no step timed out; a script whose dialog never
  // opened stays not done.
  bool Done() const { return next_ == steps_.size() && failure_.empty(); }
  const std::string& Failure() const { return failure_; }

 private:
  // running_ keeps a tick from starting while an earlier one is still inside a step, as happens
  // when a step's call runs a nested message loop that dispatches the timer again.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TUserScript* self = current_;
    if (self == nullptr || self->running_) return;
    self->running_ = true;
    self->Advance();
    self->running_ = false;
  }

  // Once failed, every tick closes one more window until Execute returns. Each step gets 15 s from
  // the moment the step before it was done; the unsigned subtraction of tick counts stays right
  // across the counter's wraparound.
  void Advance() {
    if (!failure_.empty()) {
      CloseEverything();
      return;
    }
    if (next_ == steps_.size()) return;
    if (steps_[next_]()) {
      ++next_;
      stepStart_ = GetTickCount();
    } else if (GetTickCount() - stepStart_ > 15000) {
      // Steps are counted from 1 in the message, so "step 3" is steps_[2].
      failure_ = "step " + std::to_string(next_ + 1) + " was not done in time";
    }
  }

  static void CloseEverything() {
    // Only an enabled window is closed: an owner with a box over it is disabled, so the box on top
    // goes first and the browser under it at a later tick. Both IDCANCEL and WM_CLOSE are posted,
    // so that dialogs and plain windows alike are closed.
    if (HWND open = FindThreadWindow([](HWND w) { return IsWindowEnabled(w) != FALSE; })) {
      PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
      PostMessageA(open, WM_CLOSE, 0, 0);
    }
  }

  // Static because the thread timer's callback gets no pointer to the script.
  static inline TUserScript* current_ = nullptr;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  DWORD stepStart_ = 0;
  UINT_PTR timer_ = 0;
  bool running_ = false;
  std::string failure_;
};

// Execute brings COM to the thread itself.
class FolderBrowserTest : public testing::Test {
 protected:
  // A fresh folder for each test, so folders one test makes cannot be found by the next.
  TempFolder temp_;
  // No owner window; Execute runs the shell's dialog modally on the test's thread.
  TOpenFolderDialog dialog_{nullptr};
};

// Layout and captions of the added button and path edit, checked in place inside the open browser.
TEST_F(FolderBrowserTest, ButtonAndEditJoinTheShellsWindowInTheirPlaces) {
  HWND browser = nullptr;
  std::string shown;
  TUserScript user({
      [&] { return (browser = Browser()) != nullptr; },
      [&] {
        auto* edit = Ours<TOFDPathEdit>(browser);
        shown = edit ? edit->Text() : "no edit";
        // The directory was set with a trailing backslash, yet the edit is expected to show the
        // path without it; the step is tried again until the shell's selection has reached it.
        return SameText(shown, temp_.Path());
      },
      [&] {
        auto* button = Ours<TOFDCreateButton>(browser);
        auto* edit = Ours<TOFDPathEdit>(browser);
        HWND ok = GetDlgItem(browser, IDOK);
        HWND tree = Tree(browser);
        EXPECT_NE(ok, nullptr);
        EXPECT_NE(tree, nullptr);
        EXPECT_NE(button, nullptr);
        // Checks answer true even when something is missing, so that the script still goes on to
        // Cancel and Execute returns instead of waiting for the time limit.
        if (!button || !ok || !tree) return true;
        const RECT buttonRect = ScreenRect(button->Handle());
        const RECT okRect = ScreenRect(ok);
        const RECT treeRect = ScreenRect(tree);
        const RECT editRect = ScreenRect(edit->Handle());
        EXPECT_EQ(buttonRect.top, okRect.top);
        EXPECT_EQ(buttonRect.bottom, okRect.bottom);
        EXPECT_EQ(buttonRect.left, treeRect.left);
        EXPECT_LT(buttonRect.right, okRect.left);
        EXPECT_GT(editRect.top, treeRect.bottom);
        EXPECT_LT(editRect.bottom, okRect.top);
        EXPECT_EQ(editRect.left, treeRect.left);
        EXPECT_EQ(editRect.right, treeRect.right);
        EXPECT_TRUE(GetWindowLongPtrA(tree, GWL_STYLE) & TVS_SHOWSELALWAYS);
        EXPECT_TRUE(IsWindowVisible(button->Handle()));
        EXPECT_EQ(button->Caption(), TOFDResourceStrings::CreateFolderCaption());
        EXPECT_NE(FindChild(browser,
                            [](HWND c) {
                              return ClassOf(c) == "Static" &&
                                     TextOf(c) == TOFDResourceStrings::BrowseTitle();
                            }),
                  nullptr)
            << "the title";
        // When this environment variable names a file, a picture of the browser is saved there;
        // the window is painted first so that the capture is complete.
        if (const char* shot = std::getenv("KESTREL_BROWSER_SHOT")) {
          RedrawWindow(browser, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
          e2e::SaveBmp(e2e::CaptureWindow(browser), shot);
        }
        return true;
      },
      [&] {
        Click(GetDlgItem(browser, IDCANCEL));
        return true;
      },
  });
  dialog_.SetDirectory(temp_.Path() + "\\");
  // Cancel answers false and leaves Directory as it was set, trailing backslash included.
  EXPECT_FALSE(dialog_.Execute());
  EXPECT_TRUE(user.Done()) << user.Failure() << "; the edit showed " << shown;
  EXPECT_EQ(dialog_.Directory(), temp_.Path() + "\\") << "left as it was";
}

TEST_F(FolderBrowserTest, TypedFullPathIsMadeByTheButtonAndTheBrowserReopensOnIt) {
  // Two levels that do not exist yet, so the button must make both.
  const std::string typed = temp_.Path() + "\\New\\Deeper";
  dialog_.SetDirectory(temp_.Path());
  HWND first = nullptr;
  HWND second = nullptr;
  TUserScript user({
      [&] { return (first = MarkMet(Browser())) != nullptr && Ours<TOFDPathEdit>(first); },
      [&] {
        TypeIntoPathEdit(first, typed);
        EXPECT_EQ(Ours<TOFDPathEdit>(first)->Text(), typed);
        Click(Ours<TOFDCreateButton>(first)->Handle());
        return true;
      },
      [&] {
        second = Browser();
        // The browser has to close and open again on the new folder: the step waits for a browser
        // that carries no mark and so is not the first window.
        return second != nullptr && !Met(second) && Ours<TOFDPathEdit>(second) != nullptr;
      },
      [&] {
        // The folder is made before the browser reopens, so it already exists when the second
        // window is found.
        EXPECT_TRUE(DirectoryExists(typed));
        return SameText(Ours<TOFDPathEdit>(second)->Text(), typed);
      },
      [&] {
        Click(GetDlgItem(second, IDOK));
        return true;
      },
  });
  EXPECT_TRUE(dialog_.Execute());
  EXPECT_TRUE(user.Done()) << user.Failure();
  EXPECT_TRUE(SameText(dialog_.Directory(), typed)) << dialog_.Directory();
}

// OK takes the typed folder and makes what is missing of it.
TEST_F(FolderBrowserTest, TypedFolderIsMadeOnOkWhenItIsAFullPath) {
  const std::string typed = temp_.Path() + "\\Typed\\Folder";
  dialog_.SetDirectory(temp_.Path());
  HWND browser = nullptr;
  TUserScript user({
      [&] { return (browser = Browser()) != nullptr && Ours<TOFDPathEdit>(browser) != nullptr; },
      [&] {
        TypeIntoPathEdit(browser, typed);
        Click(GetDlgItem(browser, IDOK));
        return true;
      },
  });
  EXPECT_TRUE(dialog_.Execute());
  EXPECT_TRUE(user.Done()) << user.Failure();
  EXPECT_EQ(dialog_.Directory(), typed);
  EXPECT_TRUE(DirectoryExists(typed));
}

// OK answers what the edit shows, also when the dialog is run again after a folder was typed.
TEST_F(FolderBrowserTest, ARunAgainAnswersWhatItsEditShows) {
  const std::string typed = temp_.Path() + "\\First";
  dialog_.SetDirectory(temp_.Path());
  HWND browser = nullptr;
  {
    TUserScript user({
        [&] { return (browser = Browser()) != nullptr && Ours<TOFDPathEdit>(browser) != nullptr; },
        [&] {
          TypeIntoPathEdit(browser, typed);
          Click(GetDlgItem(browser, IDOK));
          return true;
        },
    });
    ASSERT_TRUE(dialog_.Execute());
    EXPECT_TRUE(user.Done()) << user.Failure();
  }
  // With no directory set, the browser opens on the shell's own choice, which must not be the
  // folder typed in the first run.
  dialog_.SetDirectory("");
  std::string shown = "not seen";
  TUserScript user({
      [&] { return (browser = Browser()) != nullptr && Ours<TOFDPathEdit>(browser) != nullptr; },
      [&] {
        shown = Ours<TOFDPathEdit>(browser)->Text();
        Click(GetDlgItem(browser, IDOK));
        return true;
      },
  });
  const bool chosen = dialog_.Execute();
  EXPECT_TRUE(user.Done()) << user.Failure();
  EXPECT_NE(shown, typed) << "the shell's own first selection";
  // An empty edit means nothing a folder can be made in was selected, and then OK answers false
  // with Directory left empty.
  EXPECT_EQ(chosen, !shown.empty()) << shown;
  EXPECT_EQ(dialog_.Directory(), chosen ? shown : "");
}

TEST_F(FolderBrowserTest, DesktopSelectedAnswersFalse) {
  dialog_.SetDirectory(temp_.Path());
  HWND browser = nullptr;
  TUserScript user({
      [&] { return (browser = Browser()) != nullptr && Ours<TOFDPathEdit>(browser) != nullptr; },
      [&] {
        HWND tree = Tree(browser);
        // The first root item of the shell's tree is the desktop; selecting it with TVGN_CARET is
        // what a user's click on it does.
        auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
        return true;
      },
      [&] {
        // Nothing to make a folder in, and nothing to show.
        return Ours<TOFDPathEdit>(browser)->Text().empty() &&
               !IsWindowVisible(Ours<TOFDCreateButton>(browser)->Handle());
      },
      [&] {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(browser, IDOK))) << "the shell lets it be chosen";
        Click(GetDlgItem(browser, IDOK));
        return true;
      },
  });
  // The shell lets OK be pressed, yet the desktop names no folder, so Execute answers false and
  // Directory keeps its old value.
  EXPECT_FALSE(dialog_.Execute());
  EXPECT_TRUE(user.Done()) << user.Failure();
  EXPECT_EQ(dialog_.Directory(), temp_.Path());
}

// The first drive letter that names no drive here.
std::string UnmappedDrive() {
  const DWORD drives = GetLogicalDrives();
  // Bit n of GetLogicalDrives stands for drive 'A' + n. The search runs from Z down to D, so A, B
  // and C are never taken; an empty answer means every letter from D to Z is in use.
  for (int letter = 'Z' - 'A'; letter > 2; --letter) {
    if (!(drives & (1u << letter))) return std::string(1, static_cast<char>('A' + letter)) + ":";
  }
  return std::string();
}

// Each typed text, with the create button and with OK: the failure to make the folder is
// shown over the browser, which stays open; nothing is made and nothing is answered.
TEST_F(FolderBrowserTest, FailuresOfTheButtonAndOfOkAreShownAndTheBrowserStaysOpen) {
  // The current directory, to check afterwards that no relative text was made below it or below
  // the root of its drive.
  char currentDir[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof currentDir, currentDir);
  const std::string relative = "kestrel-relative-" + std::to_string(GetCurrentProcessId());
  const std::string unmapped = UnmappedDrive();
  ASSERT_FALSE(unmapped.empty());
  // A bare name, a relative path, a path from the drive's root, a drive-relative path and a full
  // path on a missing drive: none names a folder that can be made.
  const std::vector<std::string> typedTexts = {relative, relative + "\\Below", "\\" + relative,
                                               unmapped + relative, unmapped + "\\" + relative};
  // Every text is tried first with the create button, then with OK.
  for (const bool ok : {false, true}) {
    for (const std::string& typed : typedTexts) {
      SCOPED_TRACE(typed + (ok ? " with OK" : " with the create button"));
      dialog_.SetDirectory(temp_.Path());
      HWND browser = nullptr;
      HWND box = nullptr;
      TUserScript user({
          [&] { return (browser = MarkMet(Browser())) != nullptr && Ours<TOFDPathEdit>(browser); },
          [&] {
            TypeIntoPathEdit(browser, typed);
            Click(ok ? GetDlgItem(browser, IDOK) : Ours<TOFDCreateButton>(browser)->Handle());
            return true;
          },
          [&] {
            // The message box is found as the thread's window owned by the browser, which also
            // proves it is shown over the browser.
            box = FindThreadWindow([&](HWND w) { return GetWindow(w, GW_OWNER) == browser; });
            return box != nullptr;
          },
          [&] {
            HWND text = FindChild(
                box, [&](HWND c) { return TextOf(c).rfind("Cannot create the folder", 0) == 0; });
            EXPECT_NE(text, nullptr) << "the message tells the folder was not made";
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return true;
          },
          [&] { return !IsWindow(box) && Met(Browser()); },
          [&] {
            Click(GetDlgItem(browser, IDCANCEL));
            return true;
          },
      });
      // Starts true, so that an exception, which leaves it unchanged, also fails the next check.
      bool chosen = true;
      EXPECT_NO_THROW(chosen = dialog_.Execute());
      EXPECT_FALSE(chosen);
      EXPECT_TRUE(user.Done()) << user.Failure();
      EXPECT_EQ(dialog_.Directory(), temp_.Path());
      EXPECT_FALSE(DirectoryExists(std::string(currentDir) + "\\" + relative));
      // The first two characters of the current directory, such as "C:", give its drive for the
      // root check.
      EXPECT_FALSE(DirectoryExists(std::string(currentDir, 2) + "\\" + relative))
          << "the drive's root";
    }
  }
}

// With an existing folder in the edit the button asks for a name, made below that folder.
TEST_F(FolderBrowserTest, ExistingFolderInTheEditAsksForTheNewFoldersName) {
  struct Case {
    bool confirm;
    std::string name;
  };
  // The name box is answered once with Cancel, where nothing is made, and once with OK, where the
  // folder is made and chosen.
  for (const Case& c : {Case{false, "Cancelled"}, Case{true, "Named"}}) {
    SCOPED_TRACE(c.name);
    const std::string expected = temp_.Path() + "\\" + c.name;
    dialog_.SetDirectory(temp_.Path());
    HWND browser = nullptr;
    HWND box = nullptr;
    std::string state;
    TUserScript user({
        [&] {
          return (browser = MarkMet(Browser())) != nullptr && Ours<TOFDCreateButton>(browser);
        },
        [&] {
          Click(Ours<TOFDCreateButton>(browser)->Handle());
          return true;
        },
        [&] {
          // The name box is found by its caption, which is the same text the create button shows.
          box = FindThreadWindow(
              [](HWND w) { return TextOf(w) == TOFDResourceStrings::CreateFolderCaption(); });
          return box != nullptr;
        },
        [&] {
          EXPECT_NE(FindChild(box,
                              [](HWND w) {
                                return TextOf(w) == TOFDResourceStrings::CreateFolderPrompt();
                              }),
                    nullptr);
          HWND edit =
              FindChild(box, [](HWND w) { return ClassOf(w).find("Edit") != std::string::npos; });
          SetWindowTextA(edit, c.name.c_str());
          // The box's buttons are found by their texts "OK" and "Cancel".
          Click(FindChild(box, [&](HWND w) { return TextOf(w) == (c.confirm ? "OK" : "Cancel"); }));
          return true;
        },
        [&] {
          HWND now = Browser();
          // Kept for the failure message, so a time-out tells which condition the last try still
          // waited for.
          state = Format("box %d, browser %d, met %d, edit %s",
                         {IsWindow(box) ? 1 : 0, now ? 1 : 0, Met(now) ? 1 : 0,
                          now && Ours<TOFDPathEdit>(now) ? Ours<TOFDPathEdit>(now)->Text() : "-"});
          // Waits for the box to close and a browser with a path edit to be there.
          if (IsWindow(box)) return false;
          if (!now || !Ours<TOFDPathEdit>(now)) return false;
          if (!c.confirm) {
            EXPECT_TRUE(Met(now)) << "still the same window";
            EXPECT_FALSE(DirectoryExists(expected));
          } else if (Met(now) || !SameText(Ours<TOFDPathEdit>(now)->Text(), expected)) {
            return false;  // opening again on the new folder
          }
          Click(GetDlgItem(now, c.confirm ? IDOK : IDCANCEL));
          return true;
        },
    });
    EXPECT_EQ(dialog_.Execute(), c.confirm);
    EXPECT_TRUE(user.Done()) << user.Failure() << ": " << state;
    EXPECT_EQ(DirectoryExists(expected), c.confirm);
    if (c.confirm) {
      EXPECT_TRUE(SameText(dialog_.Directory(), expected)) << dialog_.Directory();
    }
  }
}

// The event before a folder is made may keep it from being made.
TEST_F(FolderBrowserTest, RefusedBeforeCreatingNothingIsMade) {
  const std::string typed = temp_.Path() + "\\Refused";
  TObject* asking = nullptr;
  // The handler sets proceed to false, so no folder may be made; its sender is expected to be the
  // create button.
  dialog_.OnBeforeCreateFolder = [&](TObject* sender, bool& proceed) {
    asking = sender;
    proceed = false;
  };
  dialog_.SetDirectory(temp_.Path());
  HWND browser = nullptr;
  TOFDCreateButton* button = nullptr;
  TUserScript user({
      [&] {
        browser = MarkMet(Browser());
        return browser && (button = Ours<TOFDCreateButton>(browser)) != nullptr;
      },
      [&] {
        TypeIntoPathEdit(browser, typed);
        Click(button->Handle());
        return true;
      },
      [&] {
        // The step waits until the handler has run, and then checks that the refusal left the same
        // browser open.
        if (asking == nullptr) return false;
        EXPECT_EQ(asking, button);
        EXPECT_TRUE(Met(Browser())) << "still open";
        Click(GetDlgItem(browser, IDCANCEL));
        return true;
      },
  });
  EXPECT_FALSE(dialog_.Execute());
  EXPECT_TRUE(user.Done()) << user.Failure();
  EXPECT_FALSE(DirectoryExists(typed));
}

// Without the additions the shell's own selection answers; a folder that does not exist
// opens on its nearest existing parent, a drive on its root.
TEST_F(FolderBrowserTest, BareBrowserAnswersTheSelectedFolder) {
  struct Case {
    std::string directory;
    std::string expected;
  };
  // The Windows folder, not the test's own: the shell now and then does not find a folder made
  // a moment ago, and the bare browser has no path edit to fall back on.
  char windows[MAX_PATH] = {};
  // GetWindowsDirectoryA answers 0 on failure, so the test stops rather than using an empty path.
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  const std::string existing = windows;
  // A missing path opens on its nearest existing parent; a bare drive opens on its root, answered
  // with a backslash.
  const std::vector<Case> cases = {{existing + "\\KestrelMissing\\Deeper", existing},
                                   {"C:", "C:\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    // Both additions are switched off in every case, before the directory is set.
    dialog_.SetShowCreateButton(false);
    dialog_.SetShowPathEdit(false);
    dialog_.SetDirectory(c.directory);
    HWND browser = nullptr;
    TUserScript user({
        [&] { return (browser = Browser()) != nullptr; },
        [&] {
          // The shell moves its selection off the desktop only once its tree is filled.
          HWND tree = Tree(browser);
          const LPARAM root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
          const LPARAM selected = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
          // A selection of 0 or of the root means the tree is not filled yet, so the step is tried
          // again.
          if (selected == 0 || selected == root) return false;
          EXPECT_EQ(Ours<TWinControl>(browser), nullptr) << "nothing of ours added";
          Click(GetDlgItem(browser, IDOK));
          return true;
        },
    });
    EXPECT_TRUE(dialog_.Execute());
    EXPECT_TRUE(user.Done()) << user.Failure();
    EXPECT_TRUE(SameText(dialog_.Directory(), c.expected)) << dialog_.Directory();
  }
  // Opening on a missing path made nothing of it.
  EXPECT_FALSE(DirectoryExists(existing + "\\KestrelMissing"));
}

TEST(FileSystemRoutinesTest, NearestExistingDirectory) {
  TempFolder temp;
  ASSERT_TRUE(CreateDirectoryA((temp.Path() + "\\A").c_str(), nullptr));
  struct Case {
    std::string path;
    std::string expected;
  };
  // An existing path answers itself, a missing one its nearest existing parent; a bare drive stays
  // as given, while blank, relative and unmapped paths answer empty.
  const std::vector<Case> cases = {
      {temp.Path() + "\\A", temp.Path() + "\\A"},
      {temp.Path() + "\\A\\B\\C", temp.Path() + "\\A"},
      {temp.Path() + "\\Missing", temp.Path()},
      {"C:", "C:"},
      {"", ""},
      {"   ", ""},
      {"nowhere-kestrel", ""},
      {UnmappedDrive() + "\\A\\B", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestExistingDirectory(c.path), c.expected) << c.path;
  }
}

TEST(FileSystemRoutinesTest, OnlyFullPathsNameAFolderAnywhere) {
  // A drive letter followed by either slash, or two slashes of either kind with a server and a
  // share, both named.
  for (const char* full : {"C:\\", "c:\\Data", "C:/Data", "\\\\server\\share",
                           "\\\\server\\share\\Data", "//server/share"}) {
    EXPECT_TRUE(IsFullPath(full)) << full;
  }
  for (const char* relative :
       {"", "Data", "Data\\Below", "\\Data", "C:", "C:Data", "1:\\Data", "\\\\", "\\\\server",
        "\\\\server\\", "\\\\\\share", "\\\\server\\\\share"}) {
    EXPECT_FALSE(IsFullPath(relative)) << relative;
  }
}

TEST(FileSystemRoutinesTest, LibraryStringsAndTheirEnglishFallbacks) {
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, sizeof program);
  // The program's own module is read as a library; an id without a string and a library that
  // cannot be loaded both answer an empty string.
  EXPECT_EQ(LoadLibraryString(program, kOwnString), "A string of this program");
  EXPECT_EQ(LoadLibraryString(program, kOwnString + 1), "");
  EXPECT_EQ(LoadLibraryString("no-such-library-kestrel.dll", 703), "");
  // The system's texts where it has them, ours where it has none.
  EXPECT_FALSE(TOFDResourceStrings::CreateFolderCaption().empty());
  EXPECT_FALSE(TOFDResourceStrings::CreateFolderPrompt().empty());
  EXPECT_FALSE(TOFDResourceStrings::BrowseTitle().empty());
  // When shell32 has no string at this id, BrowseTitle falls back to its English text.
  if (LoadLibraryString("shell32.dll", 9248).empty()) {
    EXPECT_EQ(TOFDResourceStrings::BrowseTitle(), "Choose a folder:");
  }
}

}  // namespace
