// Our controls in windows that are not ours: a plain window of another class, and the
// shell's folder browser, as the installer adds its create button and path edit to it.
#include "framework/ForeignParent.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "tests/e2e/driver/Driver.h"

namespace {

constexpr UINT kOwnQuestion = WM_APP + 1;

// A top-level window of a class of its own, whose procedure counts the WM_COMMANDs it gets
// and answers a question of its own.
class ForeignWindow {
 public:
  ForeignWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "KestrelForeignHost";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "Foreign host",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 120, 120, 420,
                              200, nullptr, nullptr, windowClass.hInstance, nullptr);
    commands = 0;
  }
  ~ForeignWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  HWND Handle() const { return window_; }

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) ++commands;
    if (message == kOwnQuestion) return 42;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  static inline int commands = 0;

 private:
  HWND window_ = nullptr;
};

// A create button and a path edit as the installer places them on a shell window.
struct Additions {
  explicit Additions(HWND host) {
    button = TComponent::Create<TButton>(owner);
    button->SetParentWindow(host);
    button->SetBounds(10, 10, 110, 25);
    button->SetCaption("Make New Folder");
    button->OnClick = [this](TObject*) { ++clicks; };
    edit = TComponent::Create<TEdit>(owner);
    edit->SetParentWindow(host);
    edit->SetBounds(10, 50, 220, 21);
    edit->OnChange = [this](TObject*) { changes.push_back(edit->Text()); };
    edit->OnKeyUp = [this](TObject*, std::uint16_t&, TShiftState) { ++keyUps; };
    button->HandleNeeded();
    edit->HandleNeeded();
  }

  TComponent owner{nullptr};
  TButton* button = nullptr;
  TEdit* edit = nullptr;
  std::atomic<int> clicks{0};
  std::atomic<int> keyUps{0};
  std::vector<std::string> changes;
};

TEST(ForeignParentTest, ClicksTypingAndKeysReachOurControlsInAWindowOfAnotherClass) {
  Application->ResetTerminated();
  ForeignWindow host;
  auto additions = std::make_unique<Additions>(host.Handle());
  Additions& a = *additions;
  EXPECT_EQ(GetParent(a.button->Handle()), host.Handle());
  EXPECT_EQ(GetParent(a.edit->Handle()), host.Handle());
  EXPECT_TRUE(TForeignParent::IsHosting(host.Handle()));
  e2e::Activate(host.Handle(), 3000);

  e2e::ClickCenter(a.button->Handle(), e2e::MouseButton::Left);
  EXPECT_TRUE(e2e::WaitUntil([&] { return a.clicks == 1; }, 3000));
  // The keyboard clicks it too.
  e2e::PressKey(VK_SPACE);
  EXPECT_TRUE(e2e::WaitUntil([&] { return a.clicks == 2; }, 3000));

  e2e::ClickCenter(a.edit->Handle(), e2e::MouseButton::Left);
  e2e::TypeText("C:\\new");
  EXPECT_TRUE(e2e::WaitUntil([&] { return a.edit->Text() == "C:\\new"; }, 3000));
  EXPECT_TRUE(e2e::WaitUntil([&] { return a.keyUps >= 6; }, 3000));
  ASSERT_EQ(a.changes.size(), 6u);
  EXPECT_EQ(a.changes.back(), "C:\\new");

  // What belongs to our controls stays with them; the window's own messages still reach it.
  EXPECT_EQ(ForeignWindow::commands, 0);
  EXPECT_EQ(SendMessageA(host.Handle(), kOwnQuestion, 0, 0), 42);

  // The window gets its own procedure back when the last of ours goes.
  a.owner.FreeComponent(a.button);
  EXPECT_TRUE(TForeignParent::IsHosting(host.Handle()));
  a.edit->SetParentWindow(nullptr);
  EXPECT_FALSE(a.edit->HandleAllocated());
  EXPECT_FALSE(TForeignParent::IsHosting(host.Handle()));
  EXPECT_EQ(GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC),
            reinterpret_cast<LONG_PTR>(&ForeignWindow::Proc));
  additions.reset();

  // A host that goes takes our windows with it; the controls forget it.
  auto again = std::make_unique<Additions>(host.Handle());
  DestroyWindow(host.Handle());
  EXPECT_FALSE(again->button->HandleAllocated());
  EXPECT_EQ(again->button->ParentWindow(), nullptr);
  EXPECT_FALSE(TForeignParent::IsHosting(host.Handle()));
  again.reset();
}

TEST(ForeignParentTest, OnlyWindowsOfThisProgramThatAreNotOursHost) {
  TComponent owner(nullptr);
  TForm* form = NewForm<TForm>(owner);
  auto* button = TComponent::Create<TButton>(owner);
  EXPECT_THROW(button->SetParentWindow(form->Handle()), EInvalidOperation)
      << "a form of ours takes controls as its children";
  EXPECT_THROW(button->SetParentWindow(reinterpret_cast<HWND>(0x7FFF0)), EInvalidOperation);
  EXPECT_THROW(button->SetParentWindow(GetDesktopWindow()), EInvalidOperation);
  EXPECT_EQ(button->ParentWindow(), nullptr);
  FreeForm(form);
}

// The shell's folder browser, running its own modal loop: our button and edit join it
// when it tells it is ready, and the user's clicks and keys reach them there.
struct BrowseState {
  std::unique_ptr<Additions> additions;
  std::atomic<HWND> dialog{nullptr};
};

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  auto& state = *reinterpret_cast<BrowseState*>(data);
  if (message == BFFM_INITIALIZED) {
    state.additions = std::make_unique<Additions>(window);
    // The button goes into the row of OK and Cancel, at its left.
    RECT client{};
    GetClientRect(window, &client);
    state.additions->button->SetTop(client.bottom - 37);
    state.dialog = window;
  }
  return 0;
}

TEST(ForeignParentTest, OurControlsWorkInsideTheShellsFolderBrowser) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  BrowseState state;
  std::atomic<bool> done{false};
  std::string failure;
  std::thread user([&] {
    try {
      e2e::WaitOrThrow([&] { return state.dialog.load() != nullptr; }, 10000, "the browser");
      HWND dialog = state.dialog;
      Additions& a = *state.additions;
      e2e::Activate(dialog, 5000);
      e2e::ClickCenter(a.button->Handle(), e2e::MouseButton::Left);
      e2e::WaitOrThrow([&] { return a.clicks == 1; }, 3000, "the click");
      e2e::ClickCenter(a.edit->Handle(), e2e::MouseButton::Left);
      e2e::TypeText("x");
      e2e::WaitOrThrow([&] { return a.keyUps >= 1; }, 3000, "the key release");
      done = true;
      e2e::ClickCenter(
          e2e::WaitForChild(dialog, {.className = "Button", .caption = "Cancel"}, 2000),
          e2e::MouseButton::Left);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (HWND dialog = state.dialog; dialog && !e2e::WaitUntilGone(dialog, 3000)) {
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  BROWSEINFOA info{};
  char name[MAX_PATH] = {};
  info.pszDisplayName = name;
  info.lpszTitle = "Choose a folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&state);
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  user.join();
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(done);
  EXPECT_EQ(chosen, nullptr) << "cancelled";
  if (chosen) CoTaskMemFree(chosen);
  ASSERT_NE(state.additions, nullptr);
  EXPECT_EQ(state.additions->changes, (std::vector<std::string>{"x"}));
  EXPECT_FALSE(state.additions->button->HandleAllocated()) << "gone with the browser";
  EXPECT_FALSE(TForeignParent::IsHosting(state.dialog));
  state.additions.reset();
  CoUninitialize();
}

}  // namespace
