// Forms as pages inside another form: made by class, child windows of the host's
// panel that never take the activation, left enabled by the host's modal loop,
// stacked by BringToFront, with the focus they asked for before the host showed,
// and with Enter, Escape and Tab reaching the host's buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "tests/e2e/driver/Driver.h"

namespace {

// The modal host (PageHostForm.form): a display panel for the pages above a strip
// with the default and the cancel button. It closes only with OK or Abort, like the
// installer's wizard.
class TPageHostForm : public TForm {
  DECLARE_CLASS(TPageHostForm, TForm)
  using TForm::TForm;

  static void DescribeClass(TClassBuilder<TPageHostForm>& c) {
    c.Handler("FormCloseQuery", &TPageHostForm::FormCloseQuery);
    c.Handler("FinishBtnClick", &TPageHostForm::FinishBtnClick);
    c.Field("DisplayPanel", &TPageHostForm::DisplayPanel);
    c.Field("FinishBtn", &TPageHostForm::FinishBtn);
    c.Field("CancelBtn", &TPageHostForm::CancelBtn);
  }

  TPanel* DisplayPanel = nullptr;
  TButton* FinishBtn = nullptr;
  TButton* CancelBtn = nullptr;

  std::atomic<int> closeQueries{0};
  std::atomic<int> finishClicks{0};
  std::atomic<bool> closeAnyway{false};
  void FormCloseQuery(TObject*, bool& canClose) {
    ++closeQueries;
    canClose = closeAnyway || ModalResult() == mrOk || ModalResult() == mrAbort;
  }
  void FinishBtnClick(TObject*) { ++finishClicks; }
};

// The page in front (FrontPage.form): it asks for the focus while it is shown,
// before its host is on the screen.
class TFrontPage : public TForm {
  DECLARE_CLASS(TFrontPage, TForm)
  using TForm::TForm;

  static void DescribeClass(TClassBuilder<TFrontPage>& c) {
    c.Handler("FormCreate", &TFrontPage::FormCreate);
    c.Handler("FormShow", &TFrontPage::FormShow);
    c.Field("NameEdit", &TFrontPage::NameEdit);
    c.Field("PageBtn", &TFrontPage::PageBtn);
  }

  TEdit* NameEdit = nullptr;
  TButton* PageBtn = nullptr;
  bool created = false;
  void FormCreate(TObject*) { created = NameEdit != nullptr; }
  void FormShow(TObject*) { NameEdit->SetFocus(); }
};

// A page covered by the front one (BackPage.form); its default and cancel button
// must not answer keys meant for the page the user sees.
class TBackPage : public TForm {
  DECLARE_CLASS(TBackPage, TForm)
  using TForm::TForm;

  static void DescribeClass(TClassBuilder<TBackPage>& c) {
    c.Handler("CoveredBtnClick", &TBackPage::CoveredBtnClick);
    c.Field("CoveredBtn", &TBackPage::CoveredBtn);
  }

  TButton* CoveredBtn = nullptr;
  std::atomic<int> clicks{0};
  void CoveredBtnClick(TObject*) { ++clicks; }
};

IMPLEMENT_CLASS(TPageHostForm)
IMPLEMENT_CLASS(TFrontPage)
IMPLEMENT_CLASS(TBackPage)

HWND FocusOf(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

class FormsPageTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses<TPageHostForm, TFrontPage, TBackPage, TPanel, TButton, TEdit>();
    Application->ResetTerminated();
    host_ = NewForm<TPageHostForm>(*owner_);
    back_ = dynamic_cast<TBackPage*>(NewFormOfClass(TBackPage::StaticClassInfo(), *host_));
    front_ = dynamic_cast<TFrontPage*>(NewFormOfClass(TFrontPage::StaticClassInfo(), *host_));
    ASSERT_NE(back_, nullptr);
    ASSERT_NE(front_, nullptr);
    foregroundBefore_ = GetForegroundWindow();
    for (TCustomForm* page :
         {static_cast<TCustomForm*>(back_), static_cast<TCustomForm*>(front_)}) {
      page->SetParent(host_->DisplayPanel);
      page->SetAlign(alClient);
      page->Show();
    }
  }
  void TearDown() override {
    FreeForm(host_);
    Application->ProcessMessages();
    Application->ResetTerminated();
  }

  // Runs the host modally while user gives its input from another thread; a user
  // whose input went astray still ends the loop.
  template <class User>
  TModalResult RunModal(User user) {
    const DWORD mainThread = GetCurrentThreadId();
    HWND window = host_->Handle();
    std::atomic<bool> done{false};
    std::thread thread([&] {
      try {
        e2e::WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 5000);
        e2e::Activate(window, 5000);
        user(mainThread);
        done = true;
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      if (!e2e::WaitUntil([&] { return !IsWindowVisible(window); }, 5000)) {
        host_->closeAnyway = true;
        PostMessageA(window, WM_CLOSE, 0, 0);
      }
    });
    TModalResult result = host_->ShowModal();
    thread.join();
    EXPECT_TRUE(done);
    return result;
  }

  std::unique_ptr<TComponent> owner_ = std::make_unique<TComponent>(nullptr);
  TPageHostForm* host_ = nullptr;
  TBackPage* back_ = nullptr;
  TFrontPage* front_ = nullptr;
  HWND foregroundBefore_ = nullptr;
};

TEST_F(FormsPageTest, PagesAreChildWindowsOfTheHostsPanelStackedByBringToFront) {
  // Made by class in both steps: streamed, then OnCreate.
  EXPECT_TRUE(front_->created);
  EXPECT_EQ(front_->NameEdit->Text(), "Typed on the page");
  EXPECT_THROW(NewFormOfClass(TPanel::StaticClassInfo(), *host_), EInvalidOperation);

  for (TCustomForm* page : {static_cast<TCustomForm*>(back_), static_cast<TCustomForm*>(front_)}) {
    SCOPED_TRACE(page->Name());
    HWND window = page->Handle();
    EXPECT_TRUE(page->IsChildForm());
    EXPECT_EQ(e2e::StyleOf(window) & ~static_cast<LONG_PTR>(WS_VISIBLE),
              static_cast<LONG_PTR>(WS_CHILD | WS_CLIPSIBLINGS));
    EXPECT_EQ(GetParent(window), host_->DisplayPanel->Handle());
    EXPECT_EQ(page->BoundsRect(), Bounds(0, 0, 487, 324));
  }
  // Shown pages took neither the activation nor the foreground.
  EXPECT_EQ(GetForegroundWindow(), foregroundBefore_);
  EXPECT_FALSE(IsWindowVisible(host_->Handle()));

  HWND panel = host_->DisplayPanel->Handle();
  back_->BringToFront();
  EXPECT_EQ(GetWindow(panel, GW_CHILD), back_->Handle());
  front_->BringToFront();
  EXPECT_EQ(GetWindow(panel, GW_CHILD), front_->Handle());

  // A page filling the panel follows the host's new size.
  host_->SetClientHeight(400);
  EXPECT_EQ(front_->BoundsRect(), Bounds(0, 0, 487, 356));
}

TEST_F(FormsPageTest, KeysInAPageReachTheHostsButtonsAndTheHostRefusesToClose) {
  front_->BringToFront();
  HWND edit = front_->NameEdit->Handle();
  HWND finish = host_->FinishBtn->Handle();
  const char* shots = std::getenv("KESTREL_SHOTS");
  TModalResult result = RunModal([&](DWORD mainThread) {
    // The focus the page asked for before the host showed.
    e2e::WaitOrThrow([&] { return FocusOf(mainThread) == edit; }, 3000, "the focus in the page");
    EXPECT_TRUE(IsWindowEnabled(front_->Handle()));
    EXPECT_TRUE(IsWindowEnabled(back_->Handle()));
    EXPECT_EQ(GetForegroundWindow(), host_->Handle());
    if (shots) e2e::SaveBmp(e2e::CaptureWindow(host_->Handle()), std::string(shots) + "/page.bmp");

    // Alt+F4 asks the host, which refuses.
    e2e::PressKeys({VK_MENU, VK_F4});
    e2e::WaitOrThrow([&] { return host_->closeQueries > 0; }, 3000, "the close query");
    e2e::Pause(100);
    EXPECT_TRUE(IsWindowVisible(host_->Handle()));

    // Tab leaves the page for the host's buttons, and comes back.
    e2e::PressKey(VK_TAB);
    e2e::PressKey(VK_TAB);
    if (!e2e::WaitUntil([&] { return FocusOf(mainThread) == finish; }, 3000)) {
      ADD_FAILURE() << "Tab to Finish: focus on " << e2e::Describe(FocusOf(mainThread));
    }
    e2e::PressKeys({VK_SHIFT, VK_TAB});
    e2e::PressKeys({VK_SHIFT, VK_TAB});
    e2e::WaitOrThrow([&] { return FocusOf(mainThread) == edit; }, 3000, "Shift+Tab back");

    // Enter in the page's edit presses the host's default button.
    e2e::PressKey(VK_RETURN);
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(host_->finishClicks, 1);
  EXPECT_GE(host_->closeQueries, 2);
  EXPECT_EQ(back_->clicks, 0);

  // Escape in the page presses the host's cancel button, not the covered page's.
  result = RunModal([&](DWORD mainThread) {
    e2e::ClickCenter(edit, e2e::MouseButton::Left);
    e2e::WaitOrThrow([&] { return FocusOf(mainThread) == edit; }, 3000, "the clicked edit");
    e2e::PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(result, mrAbort);
  EXPECT_EQ(back_->clicks, 0);
}

}  // namespace
