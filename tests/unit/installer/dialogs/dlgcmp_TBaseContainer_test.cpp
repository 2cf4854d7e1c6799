// The wizard container as a user drives it: pages sorted by Order (the exchange rule), paging
// forward and back with Previous hidden on the first page and Finish on the last, skipped pages,
// every close request refused, Cancel through the user-abort question, each page a plain child
// window of the container, and the bad-install wizard of the product's setup form.
#include "installer/dialogs/dlgcmp_TBaseContainer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/dialogs/dlg_Startup.h"
#include "installer/dialogs/dlgcmp_TBadInstallationDlg.h"
#include "installer/dialogs/ordlg_BadInstallForm.h"
#include "installer/dialogs/ordlg_Reboot.h"
#include "installer/dialogs/ordlg_ResultForm.h"
#include "routines/exceptions_Tamberly.h"
#include "tests/unit/installer/dialogs/DialogTestSupport.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

// Three pages, of the before-install manager unless a case says otherwise; each case sets
// their Order and which ask to be skipped, and reads how often each was prepared for showing.
struct TPageSettings {
  // Sort key for the page's place in the wizard.
  std::int32_t order = 0;
  bool skip = false;
  // How many times InitPage ran for this page.
  int initCount = 0;
  TManagerType manager = dmBeforeInstall;
};
// One static shared by the pages and the tests; the fixture resets it for each test because it
// outlives them.
std::array<TPageSettings, 3>& Settings() {
  static std::array<TPageSettings, 3> settings;
  return settings;
}

// N indexes Settings(); the manager and Order are read when a page is constructed, so each test
// must set them before pages are made.
template <int N>
class TWizardPage : public TResultInstallForm {
 public:
  using inherited = TResultInstallForm;
  explicit TWizardPage(TComponent* owner) : TResultInstallForm(owner) {
    DM = FindDialogManager(Settings()[N].manager);
    Order = Settings()[N].order;
  }
  // A page whose skip flag is set is passed over when paging.
  bool ShouldSkip() override { return Settings()[N].skip; }
  // Counts the call and then runs the base preparation as well.
  void InitPage() override {
    ++Settings()[N].initCount;
    TResultInstallForm::InitPage();
  }
};

// Gives each page its own class name for registration and for the ClassName checks.
#define WIZARD_PAGE(Class, N)                \
  class Class : public TWizardPage<N> {      \
    DECLARE_CLASS(Class, TResultInstallForm) \
    using TWizardPage<N>::TWizardPage;       \
  };                                         \
  IMPLEMENT_CLASS(Class)
WIZARD_PAGE(TPageA, 0)
WIZARD_PAGE(TPageB, 1)
WIZARD_PAGE(TPageC, 2)

// A bitmap file of width x height 24-bit pixels, all of one colour.
std::vector<std::uint8_t> PlainBitmap(std::uint32_t width, std::uint32_t height) {
  // Each row is padded to a multiple of 4 bytes: a 21-pixel row takes 63 bytes and rounds up to
  // 64.
  const std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
  // 54 header bytes plus the rows: 21 x 34 gives 54 + 64 * 34 = 2230.
  const std::uint32_t size = 54 + rowBytes * height;
  std::vector<std::uint8_t> bytes(size, 0);
  // Writes value as count little-endian bytes at offset at.
  auto put = [&](std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  // File size, then pixel-data offset, info-header size 40, width, height, one plane, 24 bits per
  // pixel, and the pixel-data size.
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, rowBytes * height, 4);
  for (std::uint32_t row = 0; row < height; ++row) {
    // Padding bytes at the end of each row stay zero.
    for (std::uint32_t x = 0; x < width; ++x) put(54 + row * rowBytes + x * 3, 0x20C040, 3);
  }
  return bytes;
}

class Wizard : public testing::Test {
 protected:
  Wizard() {
    RegisterEngineTestClasses();
    StartSetupDialogs();
    Settings() = {};
  }
  ~Wizard() override {
    // Unregisters every page this test registered, so none of them leak into the next test.
    for (TBIFEntry* entry : entries_) UnregisterInstallForm(entry);
    if (form_ != nullptr) FreeTestForm(form_);
  }
  // One install object that does not run automatically, and one before-install manager named
  // "Before" whose container is that install object.
  void StreamManager() {
    form_ = StreamForm(holder_,
                       "object Setup: TForm\n"
                       "object Install: TInstall RunAutomatic = False end\n"
                       "object Before: TDialogManager Container = Install end\n"
                       "end\n");
    manager_ = dynamic_cast<TDialogManager*>(form_->FindComponent("Before"));
  }
  void RegisterPages() {
    // Registered in the order A, B, C; the order they are shown in comes from Order alone.
    entries_.push_back(RegisterInstallForm(TPageA::StaticClassInfo(), nullptr));
    entries_.push_back(RegisterInstallForm(TPageB::StaticClassInfo(), nullptr));
    entries_.push_back(RegisterInstallForm(TPageC::StaticClassInfo(), nullptr));
  }
  static TBaseFormContainer* Shown() { return ShownForm<TBaseFormContainer>(); }
  // The page the container shows now.
  static TResultInstallForm* Current() {
    TBaseFormContainer* container = Shown();
    if (container == nullptr) return nullptr;
    // TabIndex picks the page; an index outside Pages() gives null.
    const int index = container->Tabs->TabIndex();
    if (index < 0 || index >= static_cast<int>(container->Pages().size())) return nullptr;
    return static_cast<TResultInstallForm*>(container->Pages()[static_cast<std::size_t>(index)]);
  }
  static bool Showing(const char* className) {
    TResultInstallForm* page = Current();
    return page != nullptr && page->ClassName() == className && IsWindowVisible(page->Handle());
  }
  static void Click(TControl* button) {
    // The button must be a windowed control for the cast and its handle to be valid.
    SendMessageA(static_cast<TWinControl*>(button)->Handle(), BM_CLICK, 0, 0);
  }
  // Previous, Next and Finish as the user sees them.
  static std::string Buttons(TResultInstallForm* page) {
    std::string shown;
    if (page->BackBtn->Visible()) shown += "Previous ";
    if (page->ProceedBtn->Visible()) shown += "Next ";
    if (page->FinishBtn->Visible()) shown += "Finish";
    return shown;
  }

  TComponent holder_{nullptr};
  TForm* form_ = nullptr;
  TDialogManager* manager_ = nullptr;
  std::vector<TBIFEntry*> entries_;
};

TEST_F(Wizard, PagesInOrderForwardAndBackFinishOnTheLastAndCloseRequestsRefused) {
  // Orders 10, 10 and 5 sort as C (5), then B, then A: of the two pages with 10, B comes before A,
  // the reverse of their registration.
  Settings()[0].order = 10;
  Settings()[1].order = 10;
  Settings()[2].order = 5;
  StreamManager();
  RegisterPages();
  int closeRequests = 0;
  TModalScript script({
      [&] {
        // Waits until the container shows TPageC.
        if (!Showing("TPageC")) return false;
        TBaseFormContainer* container = Shown();
        EXPECT_EQ(container->Pages().size(), 3u);
        EXPECT_EQ(container->Pages()[1]->ClassName(), "TPageB");
        EXPECT_EQ(container->Pages()[2]->ClassName(), "TPageA");
        for (TBaseInstallForm* page : container->Pages()) {
          SCOPED_TRACE(std::string(page->ClassName()));
          // Apart from the visible bit, each page's style is exactly WS_CHILD | WS_CLIPSIBLINGS.
          EXPECT_EQ(StyleOf(page->Handle()) & ~WS_VISIBLE, WS_CHILD | WS_CLIPSIBLINGS);
          EXPECT_EQ(GetParent(page->Handle()), container->Handle());
          RECT r{};
          GetWindowRect(page->Handle(), &r);
          // Turns the rectangle's two corners from screen into container client coordinates.
          MapWindowPoints(nullptr, container->Handle(), reinterpret_cast<POINT*>(&r), 2);
          EXPECT_EQ(r.left, container->DisplayPanel->Left());
          EXPECT_EQ(r.top, container->DisplayPanel->Top());
          EXPECT_EQ(r.right - r.left, container->DisplayPanel->Width());
        }
        EXPECT_EQ(container->Width(), 478);
        EXPECT_EQ(container->Height(), 395);
        EXPECT_EQ(Buttons(Current()), "Next ");
        EXPECT_TRUE(Current()->IsFirst());
        EXPECT_FALSE(Current()->IsLast());
        Click(Current()->ProceedBtn);
        return true;
      },
      [&] {
        EXPECT_TRUE(Showing("TPageB"));
        EXPECT_EQ(Buttons(Current()), "Previous Next ");
        Click(Current()->BackBtn);
        return true;
      },
      [&] {
        EXPECT_TRUE(Showing("TPageC"));
        // C has been prepared twice: when first shown and again after Back.
        EXPECT_EQ(Settings()[2].initCount, 2);
        // Two clicks in one step move from C to B and then to A.
        Click(Current()->ProceedBtn);
        Click(Current()->ProceedBtn);
        return true;
      },
      [&] {
        EXPECT_TRUE(Showing("TPageA"));
        EXPECT_EQ(Buttons(Current()), "Previous Finish");
        EXPECT_TRUE(Current()->IsLast());
        // On the last page the focus is on Finish.
        EXPECT_EQ(GetFocus(), Current()->FinishBtn->Handle());
        TBaseFormContainer* container = Shown();
        TCloseEvent original = container->OnClose;
        // Wraps OnClose to count the requests and still runs the original handler, which refuses
        // them.
        container->OnClose = [&closeRequests, original](TObject* sender, TCloseAction& action) {
          ++closeRequests;
          original(sender, action);
        };
        // Alt+F4, the system menu's close and a plain close request.
        SendMessageA(container->Handle(), WM_SYSKEYDOWN, VK_F4, 1 << 29);
        SendMessageA(container->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessageA(container->Handle(), WM_CLOSE, 0, 0);
        return true;
      },
      [&] {
        // The posted WM_CLOSE may come in later, so the step waits until at least two requests
        // have been counted.
        if (closeRequests < 2) return false;
        EXPECT_TRUE(Showing("TPageA"));
        // The refused requests left the wizard open and unfinished.
        EXPECT_FALSE(Shown()->Finished());
        Click(Current()->FinishBtn);
        return true;
      },
  });
  // Runs the wizard modally; it returns once the script has pressed Finish.
  manager_->DialogMessage(manager_, dcBeforeInstall, nullptr);
  EXPECT_TRUE(script.Finished());
  EXPECT_GE(closeRequests, 2);
  // No manager is left current after the wizard ends.
  EXPECT_EQ(CurrentDialogManager, nullptr);
  EXPECT_FALSE(AnyFormOfClass(TBaseFormContainer::StaticClassInfo()));
  EXPECT_FALSE(AnyFormOfClass(TPageA::StaticClassInfo()));
}

TEST_F(Wizard, SkippedPagesArePassedOverAndNextBeforeThemFinishes) {
  // Fields are order, skip and initCount; manager stays dmBeforeInstall. A and C are skipped, so
  // only B is shown.
  Settings()[0] = {1, true, 0};
  Settings()[1] = {2, false, 0};
  Settings()[2] = {3, true, 0};
  StreamManager();
  RegisterPages();
  TModalScript script({
      [&] {
        if (!Showing("TPageB")) return false;
        // The first shown page counts as first; the skipped page after it does not make it
        // the last.
        EXPECT_TRUE(Current()->IsFirst());
        EXPECT_FALSE(Current()->IsLast());
        // A skipped page is never prepared.
        EXPECT_EQ(Settings()[0].initCount, 0);
        // Back with only skipped pages before it shows the same page again.
        Current()->GoBack();
        return true;
      },
      [&] {
        EXPECT_TRUE(Showing("TPageB"));
        // B was prepared again when Back showed it a second time.
        EXPECT_EQ(Settings()[1].initCount, 2);
        // C is skipped, so Next on B ends the wizard.
        Click(Current()->ProceedBtn);
        return true;
      },
  });
  manager_->ShowDialogs();
  EXPECT_TRUE(script.Finished());
  // C, skipped and after B, was never prepared either.
  EXPECT_EQ(Settings()[2].initCount, 0);
}

TEST_F(Wizard, CancelAsksTheUserAbortQuestionAndOnYesEndsTheWizardAsTheUsersAbort) {
  StreamManager();
  RegisterPages();
  auto* install = dynamic_cast<TCustomInstall*>(form_->FindComponent("Install"));
  int questions = 0;
  bool answer = false;
  install->OnUserAbort = [&](TCustomInstall*, bool& quitOut) {
    ++questions;
    quitOut = answer;
  };
  TModalScript script({
      [&] {
        if (!Showing("TPageA")) return false;
        // Asks the user-abort question; the answer here is No.
        Current()->CancelWithConfirm();
        return true;
      },
      [&] {
        // No: the wizard stays on its page.
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(Showing("TPageA"));
        answer = true;
        Current()->CancelWithConfirm();
        return true;
      },
  });
  // The Yes answer ends ShowDialogs with EAIUserAbort.
  EXPECT_THROW(manager_->ShowDialogs(), EAIUserAbort);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(CurrentDialogManager, nullptr);
  EXPECT_FALSE(AnyFormOfClass(TBaseFormContainer::StaticClassInfo()));
}

TEST_F(Wizard, TheRebootPageBeforeAnotherShowsNextAndNextGoesOn) {
  // TPageA is put under the reboot manager with Order 20.
  Settings()[0] = {20, false, 0, dmReboot};
  form_ =
      StreamForm(holder_,
                 "object Setup: TForm\n"
                 "object Install: TInstall RunAutomatic = False end\n"
                 "object Reboot: TDialogManager Container = Install ManagerType = dmReboot end\n"
                 "end\n");
  auto* manager = dynamic_cast<TDialogManager*>(form_->FindComponent("Reboot"));
  auto* install = dynamic_cast<TCustomInstall*>(form_->FindComponent("Install"));
  ASSERT_NE(manager, nullptr);
  install->Reboot = true;
  entries_.push_back(RegisterInstallForm(TRebootForm::StaticClassInfo(), nullptr));
  entries_.push_back(RegisterInstallForm(TPageA::StaticClassInfo(), nullptr));
  // Like Current but typed as the base page, so the result can be cast to TRebootForm.
  auto currentPage = []() -> TBaseInstallForm* {
    TBaseFormContainer* container = Shown();
    if (container == nullptr) return nullptr;
    const int index = container->Tabs->TabIndex();
    if (index < 0 || index >= static_cast<int>(container->Pages().size())) return nullptr;
    return container->Pages()[static_cast<std::size_t>(index)];
  };
  std::string rebootButtons;
  bool nextHasFocus = false;
  TModalScript script({
      [&] {
        auto* page = dynamic_cast<TRebootForm*>(currentPage());
        if (page == nullptr || !IsWindowVisible(page->Handle())) return false;
        if (page->BackBtn->Visible()) rebootButtons += "Previous ";
        // Each caption is followed by a space, hence the expected "Next > ".
        if (page->ProceedBtn->Visible()) rebootButtons += page->ProceedBtn->Caption() + " ";
        if (page->FinishBtn->Visible()) rebootButtons += page->FinishBtn->Caption();
        nextHasFocus = GetFocus() == page->ProceedBtn->Handle();
        // The first choice is selected when the page is shown.
        EXPECT_EQ(page->RG->ItemIndex(), 0);
        Click(page->ProceedBtn);
        return true;
      },
      [&] {
        if (!Showing("TPageA")) return false;
        // The page after the reboot page is the last one: Previous and Finish.
        EXPECT_EQ(Buttons(Current()), "Previous Finish");
        Click(Current()->FinishBtn);
        return true;
      },
  });
  manager->ShowDialogs();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(rebootButtons, "Next > ");
  EXPECT_TRUE(nextHasFocus);
  EXPECT_TRUE(install->Reboot) << "Next leaves the choice as it was";
  EXPECT_FALSE(AnyFormOfClass(TBaseFormContainer::StaticClassInfo()));
}

TEST_F(Wizard, AManagerWithoutPagesShowsNothing) {
  StreamManager();
  // Pages of another manager's type are made and dropped unseen.
  entries_.push_back(RegisterInstallForm(TBadInstallForm::StaticClassInfo(), nullptr));
  manager_->ShowDialogs();
  EXPECT_EQ(CurrentDialogManager, nullptr);
  EXPECT_FALSE(AnyFormOfClass(TBaseFormContainer::StaticClassInfo()));
  EXPECT_FALSE(AnyFormOfClass(TBadInstallForm::StaticClassInfo()));
  // LoadPages with no current dialog manager throws; the Free object's destructor frees the
  // container while the exception unwinds.
  EXPECT_EQ(MessageOf([] {
              TBaseFormContainer* container = NewForm<TBaseFormContainer>(*Application);
              struct Free {
                TBaseFormContainer* c;
                ~Free() { FreeForm(c); }
              } free{container};
              container->LoadPages();
            }),
            "The current dialog manager is not defined");
}

TEST_F(Wizard, TheBadInstallWizardShowsItsOnePageWithFinish) {
  form_ = StreamForm(holder_, std::string("object Setup: TForm\n") + kSetupDialogsForm + "end\n");
  auto* bad = dynamic_cast<TBadInstallationDlg*>(form_->FindComponent("BadInstallationDlg"));
  auto* install = dynamic_cast<TInstallContainer*>(form_->FindComponent("Install"));
  // The dialog's own picture goes to the page's picture area, not the install object's.
  auto* setup = dynamic_cast<TCustomInstall*>(install);
  ASSERT_NE(setup, nullptr);
  ASSERT_NE(setup->DialogThemeBitmap(), nullptr);
  // The install object's picture is 117 wide, as in the result dialog's own check.
  ASSERT_EQ(setup->DialogThemeBitmap()->Width(), 117);
  // A 21 by 34 picture of the dialog's own, to tell it apart from the install object's.
  bad->ThemeBitmap()->SetData(PlainBitmap(21, 34));
  TModalScript script({[&] {
    TBaseFormContainer* container = Shown();
    if (container == nullptr || Current() == nullptr) return false;
    EXPECT_EQ(container->Pages().size(), 1u);
    EXPECT_EQ(Current()->ClassName(), "TBadInstallForm");
    EXPECT_EQ(WindowTextOf(container->Handle()), "Setup incomplete");
    EXPECT_EQ(bad->Form(), Current());
    EXPECT_EQ(Current()->DC, bad);
    EXPECT_EQ(Buttons(Current()), "Finish");
    EXPECT_EQ(GetFocus(), Current()->FinishBtn->Handle());
    // No system menu on the container, so only Finish can end it.
    EXPECT_EQ(StyleOf(container->Handle()) & WS_SYSMENU, 0);
    const TStoredPicture* picture = Current()->ThemeBitmap->Picture();
    EXPECT_EQ(picture->Width(), 21);
    EXPECT_EQ(picture->Height(), 34);
    SaveShot(container->Handle(), "bad-install-wizard");
    Click(Current()->FinishBtn);
    return true;
  }});
  // The bad dialog leaves its own message to its manager.
  install->SendDialogMessage(install, dcBadInstall, nullptr);
  // No bad-install page exists after dcBadInstall alone; the wizard is only run by
  // dcAfterBadInstall.
  EXPECT_FALSE(AnyFormOfClass(TBadInstallForm::StaticClassInfo()));
  install->SendDialogMessage(install, dcAfterBadInstall, nullptr);
  EXPECT_TRUE(script.Finished());
  // The page went with its wizard and the dialog no longer points at it.
  EXPECT_EQ(bad->Form(), nullptr);
}

}  // namespace
