// The welcome, reboot, change-disk and file-group pages, registered by the test itself (this
// program's start-up withdraws them), shown by their dialog managers as the engine's messages
// would, and driven by a timer inside the modal loops.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/FileStream.h"
#include "framework/Forms.h"
#include "installer/components/translator/cmp_TTranslator.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/dialogs/dlg_Startup.h"
#include "installer/dialogs/ordlg_ChangeDisk.h"
#include "installer/dialogs/ordlg_FileGroupSelect.h"
#include "installer/dialogs/ordlg_Reboot.h"
#include "installer/dialogs/ordlg_WelcomeDlg.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_Strings.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/TempFolder.h"

namespace {

using Strings = std::vector<std::string>;

// Steps run one a tick by a thread timer while a modal window of the test runs; a step
// answers false to be tried again at the next tick.
class TTimerScript {
 public:
  using Step = std::function<bool()>;
  // Remembers the script that was current and makes this one current, then starts a windowless
  // thread timer that fires every 40 ms. Such a timer fires only while this thread pumps messages,
  // and the modal loop under test does that. A step that opens another modal window can build its
  // own script, which then takes every tick until it is destroyed.
  explicit TTimerScript(std::vector<Step> steps) : steps_(std::move(steps)), previous_(current_) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 40, &Tick);
  }
  // Stops this script's timer and hands the ticks back to the script that was current before it.
  // Scripts therefore end in the reverse order of their construction, as scoped locals do.
  ~TTimerScript() {
    KillTimer(nullptr, timer_);
    current_ = previous_;
  }
  TTimerScript(const TTimerScript&) = delete;
  TTimerScript& operator=(const TTimerScript&) = delete;
  // True once every step has answered true. An empty list of steps counts as finished from the
  // start.
  bool Finished() const { return next_ == steps_.size(); }

 private:
  // Every script's timer calls this, but only the current script advances, so while a nested
  // script lives both timers drive it. running_ keeps a step that pumps messages (a click, a wait,
  // a nested modal loop) from being entered again by a tick it lets through.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TTimerScript* script = current_;
    if (script == nullptr || script->running_) return;
    script->running_ = true;
    // Only one step runs per tick, and next_ moves only when that step answers true. After the
    // last step, ticks are counted; past 250 of them (about 10 s at 40 ms), every form on the
    // screen gets mrAbort. Only ticks after the last step count toward that limit.
    if (script->next_ < script->steps_.size()) {
      if (script->steps_[script->next_]()) ++script->next_;
    } else if (++script->idleTicks_ > 250) {
      // Nothing ended the modal window: end every installer window so the test goes on.
      for (int i = 0; i < Screen->FormCount(); ++i) Screen->Forms(i)->SetModalResult(mrAbort);
    }
    // Cleared only after the step returns, so a later tick may run the following step.
    script->running_ = false;
  }

  // Points to the innermost live script. The static callback gets no object of its own, so it
  // reads this pointer, which is shared by every instance.
  static inline TTimerScript* current_ = nullptr;
  std::vector<Step> steps_;
  TTimerScript* previous_;  // a script whose step opened this one's modal window
  std::size_t next_ = 0;
  // Counts the ticks after the last step and is never reset.
  int idleTicks_ = 0;
  bool running_ = false;
  UINT_PTR timer_ = 0;
};

// The first shown form of that class; null when none.
template <class T>
T* ShownForm() {
  // Forms are searched in the screen's order, and the first match wins.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    // dynamic_cast also matches classes derived from T. The form's own Visible flag must be set as
    // well.
    if (auto* form = dynamic_cast<T*>(Screen->Forms(i)); form && form->Visible()) {
      // HandleAllocated is checked first, so a form with no window yet is passed over. The window
      // must also be visible to Windows itself.
      if (form->HandleAllocated() && IsWindowVisible(form->Handle())) return form;
    }
  }
  return nullptr;
}

void Shot(HWND window, const std::string& name) {
  // Shots are opt-in. Without the variable, or with it empty, nothing is redrawn or saved.
  const char* folder = std::getenv("KESTREL_DIALOG_SHOTS");
  if (folder == nullptr || *folder == '\0') return;
  // Forces an immediate repaint of the window and all its children, lets queued paint messages
  // run, then waits 150 ms so the capture shows a finished picture.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Application->ProcessMessages();
  e2e::Pause(150);
  // Saved as <folder>\<name>.bmp, so a name reused by a later shot overwrites the earlier file.
  e2e::SaveBmp(e2e::CaptureWindow(window), std::string(folder) + "\\" + name + ".bmp");
}

// A setup form of the test's own: the install object and one manager of each kind the
// pages belong to.
class PagesTest : public ::testing::Test {
 protected:
  // Builds the setup form under holder_. The install object's group name "Everything" becomes the
  // text of the group tree's root row in the file-group tests. All three managers take the install
  // object as their container.
  void SetUp() override {
    StartSetupDialogs();
    form_ = NewForm<TForm>(holder_);
    install_ = TComponent::Create<TInstall>(*form_);
    install_->SetName("Install");
    install_->GroupName = "Everything";
    // One manager per type. before_ shows the welcome and group pages, reboot_ the reboot page and
    // disk_ the change-disk form.
    before_ = Manager(dmBeforeInstall, "BeforeManager");
    reboot_ = Manager(dmReboot, "RebootManager");
    disk_ = Manager(dmChangeDisk, "DiskManager");
  }
  // Registrations are withdrawn before the form goes, so the next test starts with none (the
  // start-up test relies on that). ProcessMessages then runs whatever the freed windows left
  // queued before the next test begins.
  void TearDown() override {
    for (TBIFEntry* entry : pages_) UnregisterInstallForm(entry);
    if (diskEntry_ != nullptr) UnregisterChangeDiskForm(diskEntry_);
    FreeForm(form_);
    Application->ProcessMessages();
  }

  // The manager is owned by form_, so FreeForm in TearDown frees it.
  TDialogManager* Manager(TManagerType type, const char* name) {
    auto* manager = TComponent::Create<TDialogManager>(*form_);
    manager->SetName(name);
    manager->ManagerType = type;
    manager->SetContainer(install_);
    return manager;
  }
  template <class T>
  void RegisterPage() {
    // Records the registration so that TearDown can withdraw it.
    pages_.push_back(RegisterInstallForm(T::StaticClassInfo(), nullptr));
  }
  // The group's destination type is cleared, so the folder given is its destination. One install
  // file is made per size, so the group's bytes are their sum: {1500000000, 1500000000} gives
  // 3,000,000,000. Each size fits in 32 bits, so sums beyond 2 GiB need several files.
  TFileContainer* Group(TInstallContainer* parent, const char* name, const char* folder,
                        std::vector<std::int32_t> fileSizes) {
    auto* group = TComponent::Create<TFileContainer>(*form_);
    group->SetName(name);
    group->GroupName = name;
    group->SetContainer(parent);
    group->SetDestDirType(nullptr);
    group->SetDestDir(folder);
    for (std::int32_t size : fileSizes) {
      auto* file = TComponent::Create<TInstallFile>(*form_);
      file->SetContainer(group);
      file->FileSize = size;
    }
    return group;
  }

  // Owns form_ and is declared first, so it is destroyed after every other member.
  TComponent holder_{nullptr};
  TForm* form_ = nullptr;
  TInstall* install_ = nullptr;
  TDialogManager *before_ = nullptr, *reboot_ = nullptr, *disk_ = nullptr;
  // Every page registration a test makes, withdrawn in TearDown.
  std::vector<TBIFEntry*> pages_;
  TBCDFEntry* diskEntry_ = nullptr;
};

// Start-up leaves every registration empty, so each test registers exactly the pages it needs.
TEST_F(PagesTest, StartUpLeavesThePagesUnregistered) {
  EXPECT_EQ(InstallFormCount(), 0);
  EXPECT_EQ(ChangeDiskFormCount(), 0);
  EXPECT_EQ(WelcomeFormRegistration, nullptr);
  EXPECT_EQ(RebootFormRegistration, nullptr);
  EXPECT_EQ(ChangeDiskFormRegistration, nullptr);
  EXPECT_EQ(FileGroupSelectFormRegistration, nullptr);
}

TEST_F(PagesTest, OrderPlacesTheWelcomeFirstWithoutPreviousAndTheGroupPageAfterIt) {
  // Registered in the opposite order of their places.
  RegisterPage<TFileGroupSelectForm>();
  // The welcome page is registered last.
  RegisterPage<TWelcomeForm>();
  // The group gives the group page something to list.
  Group(install_, "Pictures", "C:\\Kestrel\\Pictures", {1000});
  install_->SetDestDirType(nullptr);
  install_->SetDestDir("C:\\Kestrel");

  std::vector<int> orders;
  Strings captions;
  // Each flag starts opposite to what is expected, so a step that never ran fails its expectation.
  bool previousShownOnWelcome = true, previousShownOnGroups = false;
  // The first step reads the Order of every page in the wizard's container, including pages not
  // yet shown.
  TTimerScript script({
      [&] {
        auto* welcome = ShownForm<TWelcomeForm>();
        if (welcome == nullptr) return false;
        auto* container = dynamic_cast<TBaseFormContainer*>(welcome->Owner());
        for (TBaseInstallForm* page : container->Pages()) orders.push_back(page->Order);
        captions.push_back(container->Caption());
        previousShownOnWelcome = welcome->BackBtn->Visible();
        Shot(container->Handle(), "welcome");
        welcome->ProceedBtn->Click();
        return true;
      },
      [&] {
        auto* groups = ShownForm<TFileGroupSelectForm>();
        auto* container = groups ? dynamic_cast<TBaseFormContainer*>(groups->Owner()) : nullptr;
        // The container stays the same window after Proceed. Only its caption changing from the
        // welcome's shows that the group page is up; until then, the step is tried again.
        if (container == nullptr || container->Caption() == captions.front()) return false;
        captions.push_back(container->Caption());
        previousShownOnGroups = groups->BackBtn->Visible();
        groups->ProceedBtn->Click();
        return true;
      },
  });
  before_->ShowDialogs();
  EXPECT_TRUE(script.Finished());
  // Order 5 puts the welcome first and order 50 puts the group page after it, whatever the
  // registration order.
  EXPECT_EQ(orders, (std::vector<int>{5, 50}));
  EXPECT_EQ(captions, (Strings{"Welcome", "Select components to install"}));
  EXPECT_FALSE(previousShownOnWelcome);
  EXPECT_TRUE(previousShownOnGroups);
  // No manager stays current once ShowDialogs returns.
  EXPECT_EQ(CurrentDialogManager, nullptr);
}

TEST_F(PagesTest, TheRebootPageFollowsRebootAndOnlyTheUsersChoiceWritesItBack) {
  RegisterPage<TRebootForm>();
  struct Case {
    bool rebootBefore;
    int shown;   // the item the page opens on
    int choose;  // -1 for no choice
    bool rebootAfter;
    bool finishShown;
  };
  // Item 0 writes Reboot true and item 1 writes false. With no choice, the page opens on the item
  // matching Reboot and leaves it: true opens on 0 and stays true, false opens on 1 and stays
  // false. A click writes its item: false with 0 becomes true, and true with 1 becomes false.
  const Case cases[] = {{true, 0, -1, true, true},
                        {false, 1, -1, false, true},
                        {false, 1, 0, true, true},
                        {true, 0, 1, false, true}};
  for (const Case& c : cases) {
    // The trace prints rebootBefore as 1 or 0.
    SCOPED_TRACE(std::to_string(c.rebootBefore) + " choose " + std::to_string(c.choose));
    install_->Reboot = c.rebootBefore;
    int shown = -1;
    // Each flag starts opposite to what is expected, so a step that never ran shows up.
    bool finish = false, next = true, previous = true;
    TTimerScript script({[&] {
                           auto* page = ShownForm<TRebootForm>();
                           if (page == nullptr) return false;
                           shown = page->RG->ItemIndex();
                           finish = page->FinishBtn->Visible();
                           next = page->ProceedBtn->Visible();
                           previous = page->BackBtn->Visible();
                           // A real mouse click, so the choice arrives as user input would.
                           if (c.choose >= 0)
                             e2e::ClickCenter(page->RG->Buttons(c.choose)->Handle(),
                                              e2e::MouseButton::Left);
                           if (c.choose == 1)
                             Shot(static_cast<TForm*>(page->Owner())->Handle(), "reboot");
                           return true;
                         },
                         [&] {
                           auto* page = ShownForm<TRebootForm>();
                           if (page == nullptr) return false;
                           // The click's effect comes through the message queue, so Finish waits
                           // until the radio group shows the chosen item.
                           if (c.choose >= 0 && page->RG->ItemIndex() != c.choose) return false;
                           page->FinishBtn->Click();
                           return true;
                         }});
    // Returns once Finish ends the reboot wizard.
    reboot_->ShowDialogs();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(install_->Reboot, c.rebootAfter);
    EXPECT_EQ(finish, c.finishShown);
    EXPECT_FALSE(next);
    EXPECT_FALSE(previous);
  }
}

TEST_F(PagesTest, ChoosingNoAndGoingBackKeepsNoAndRebootFalse) {
  RegisterPage<TRebootForm>();
  // The welcome page belongs to the before-install manager: the reboot wizard leaves it out.
  RegisterPage<TWelcomeForm>();
  install_->Reboot = true;
  // Counts how often the first step found the page.
  int visits = 0;
  TTimerScript script({[&] {
                         auto* page = ShownForm<TRebootForm>();
                         if (page == nullptr) return false;
                         ++visits;
                         e2e::ClickCenter(page->RG->Buttons(1)->Handle(), e2e::MouseButton::Left);
                         return true;
                       },
                       [&] {
                         auto* page = ShownForm<TRebootForm>();
                         // No null check is made here: after the first step, the reboot page, as
                         // the only page, is still shown. The step retries until the click on item
                         // 1 has landed.
                         if (page->RG->ItemIndex() != 1) return false;
                         page->GoBack();  // no earlier page: the same page again
                         return true;
                       },
                       [&] {
                         auto* page = ShownForm<TRebootForm>();
                         EXPECT_EQ(page->RG->ItemIndex(), 1);
                         auto* container = static_cast<TBaseFormContainer*>(page->Owner());
                         // Only the reboot page is in the container. The welcome page was
                         // registered but not added to this wizard.
                         EXPECT_EQ(container->Pages().size(), 1u);
                         page->FinishBtn->Click();
                         return true;
                       }});
  reboot_->ShowDialogs();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(visits, 1);
  // Reboot was true before the page, No wrote false, and going back kept it false.
  EXPECT_FALSE(install_->Reboot);
}

// The change-disk request as an install file sends it.
struct TDiskRequest {
  // The list holds the install file first and the disk parameter second, the order the manager
  // checks (see the refusal test). The file is owned by owner. The list holds the address of this
  // object's own parameter, so a request stays where it was built.
  explicit TDiskRequest(TComponent& owner, std::int32_t disk, std::string path)
      : file(TComponent::Create<TInstallFile>(owner)) {
    parameter.DiskNumber = disk;
    parameter.Path = std::move(path);
    list.Add(file);
    list.Add(&parameter);
  }
  TInstallFile* file;
  TDiskParameter parameter;
  TList list;
};

TEST_F(PagesTest, TheChangeDiskFormAsksForTheDiskAndCancelIsTheUsersAbort) {
  // Kept so that TearDown can withdraw the registration.
  diskEntry_ = RegisterChangeDiskForm(TChangeDiskForm::StaticClassInfo());
  TDiskRequest request(*form_, 3, "A:\\");
  std::string prompt, path, caption;
  bool readOnly = false;
  TTimerScript script({[&] {
    auto* form = ShownForm<TChangeDiskForm>();
    if (form == nullptr) return false;
    prompt = form->PromptDiskLabel->Caption();
    path = form->PathEdit->Text();
    caption = form->Caption();
    readOnly = form->PathEdit->ReadOnly();
    Shot(form->Handle(), "changedisk");
    form->CancelBtn->Click();
    return true;
  }});
  // Stays mrNone unless the user-abort exception leaves ShowChangeDisk, which tells an abort apart
  // from a normal return.
  TModalResult result = mrNone;
  try {
    // Blocks in the form's modal loop, where the step reads the form and clicks Cancel.
    disk_->ShowChangeDisk(&request.list);
  } catch (const EAIUserAbort&) {
    result = mrAbort;
  }
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(result, mrAbort) << "Cancel ends the form with modal result 3";
  // Pins mrAbort at 3, so the message on the expectation above holds.
  EXPECT_EQ(static_cast<int>(mrAbort), 3);
  EXPECT_EQ(prompt, "Please insert disk number 3");
  EXPECT_EQ(path, "A:\\");
  EXPECT_EQ(caption, "Setup needs the next disk");
  // The path edit is read-only, so the path changes only through Browse.
  EXPECT_TRUE(readOnly);
  // The install file's Tag is 1 once the form has answered, even by Cancel. The refusal test
  // expects 0 when the form never shows.
  EXPECT_EQ(request.file->Tag(), 1);
}

// InstallBtn is the Proceed button. Nothing is edited, so the parameter keeps its path.
TEST_F(PagesTest, ProceedOnTheChangeDiskFormHandsThePathOn) {
  diskEntry_ = RegisterChangeDiskForm(TChangeDiskForm::StaticClassInfo());
  TDiskRequest request(*form_, 2, "D:\\disks");
  TTimerScript script({[&] {
    auto* form = ShownForm<TChangeDiskForm>();
    if (form == nullptr) return false;
    form->InstallBtn->Click();
    return true;
  }});
  EXPECT_NO_THROW(disk_->ShowChangeDisk(&request.list));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(request.parameter.Path, "D:\\disks");
}

// Closing the form in any way but Proceed is the user's cancel: the abort question is asked;
// No keeps the form, Yes ends the request as the user's abort.
TEST_F(PagesTest, ClosingTheChangeDiskFormAsksAsCancelDoes) {
  diskEntry_ = RegisterChangeDiskForm(TChangeDiskForm::StaticClassInfo());
  int questions = 0;
  bool answer = false;
  // Stands in for the abort question: each call is counted and answered with answer, and quitOut
  // true ends the request.
  install_->OnUserAbort = [&](TCustomInstall*, bool& quitOut) {
    ++questions;
    quitOut = answer;
  };
  // Each way is sent synchronously to the form's window. Alt+F4 is a WM_SYSKEYDOWN whose lParam
  // has bit 29 set, the context code that says Alt is held.
  const struct {
    const char* name;
    void (*close)(HWND);
  } ways[] = {
      {"Alt+F4", [](HWND form) { SendMessageA(form, WM_SYSKEYDOWN, VK_F4, 1 << 29); }},
      {"the system close", [](HWND form) { SendMessageA(form, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"a close request", [](HWND form) { SendMessageA(form, WM_CLOSE, 0, 0); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Reset for each way, so every way must ask exactly twice.
    questions = 0;
    answer = false;
    TDiskRequest request(*form_, 2, "A:\\");
    bool stayedAfterNo = false;
    // The first close comes while answer is false, so the question is answered No and the form
    // should stay.
    TTimerScript script({[&] {
                           auto* form = ShownForm<TChangeDiskForm>();
                           if (form == nullptr) return false;
                           way.close(form->Handle());
                           return true;
                         },
                         [&] {
                           // The form must still be shown after exactly one question. If it has
                           // gone, the step ends so that the test fails on the expectations below
                           // instead of waiting.
                           auto* form = ShownForm<TChangeDiskForm>();
                           stayedAfterNo = form != nullptr && questions == 1;
                           if (form == nullptr) return true;
                           // Now Yes: the second close asks again and ends the request with
                           // EAIUserAbort.
                           answer = true;
                           way.close(form->Handle());
                           return true;
                         }});
    bool aborted = false;
    try {
      disk_->ShowChangeDisk(&request.list);
    } catch (const EAIUserAbort&) {
      aborted = true;
    }
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(stayedAfterNo);
    // One question per close, two closes.
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(CurrentDialogManager, nullptr);
  }
  // The handler holds references to locals of this test, so it is cleared before they go.
  install_->OnUserAbort = nullptr;
}

// The lParam points to the HWND that receives the first visible window of the standard dialog
// class "#32770"; FALSE stops the enumeration there. Any visible dialog of that class matches, and
// in these tests it is the shell's folder browser.
BOOL CALLBACK FindShownDialog(HWND window, LPARAM found) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The shell's folder browser of this thread; null while none is shown.
HWND ShownFolderBrowser() {
  HWND browser = nullptr;
  // Only this thread's top-level windows are searched, since the browser runs inside this thread's
  // modal loop.
  EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&browser));
  return browser;
}

TEST_F(PagesTest, BrowseOnTheChangeDiskFormChangesThePathOnlyWhenAFolderIsChosen) {
  diskEntry_ = RegisterChangeDiskForm(TChangeDiskForm::StaticClassInfo());
  TempFolder other("disk");
  // Both outcomes are tried, each with a fresh request. The folder chosen is the temporary one.
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "chosen" : "cancelled");
    TDiskRequest request(*form_, 2, "A:\\");
    std::string shownPath;
    bool browserDone = false;
    TTimerScript script({[&] {
      auto* form = ShownForm<TChangeDiskForm>();
      if (form == nullptr) return false;
      // The shell's browser runs its own modal loop: a script of its own drives it.
      TTimerScript browserScript({[&] {
                                    // The first step waits for the browser window. With wParam
                                    // TRUE, BFFM_SETSELECTIONA takes lParam as a path string.
                                    HWND browser = ShownFolderBrowser();
                                    if (browser == nullptr) return false;
                                    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE,
                                                 reinterpret_cast<LPARAM>(other.Path().c_str()));
                                    return true;
                                  },
                                  [&] {
                                    // Posted, not sent, so the step returns and the browser
                                    // handles OK or Cancel in its own loop.
                                    PostMessageA(ShownFolderBrowser(), WM_COMMAND,
                                                 choose ? IDOK : IDCANCEL, 0);
                                    return true;
                                  }});
      // Returns only after the browser closes. Meanwhile browserScript is current and gets the
      // ticks, and it gives them back to the outer script when it is destroyed at the end of this
      // step.
      form->BrowseBtn->Click();
      // Read before browserScript is destroyed.
      browserDone = browserScript.Finished();
      // Read after the browser has closed: either the chosen folder or the original A:\.
      shownPath = form->PathEdit->Text();
      // Proceed hands the edit's path to the request's parameter, which is checked below.
      form->InstallBtn->Click();
      return true;
    }});
    EXPECT_NO_THROW(disk_->ShowChangeDisk(&request.list));
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(browserDone);
    const std::string expected = choose ? other.Path() : "A:\\";
    EXPECT_TRUE(SameFoldedText(request.parameter.Path, expected)) << request.parameter.Path;
    EXPECT_TRUE(SameFoldedText(shownPath, expected)) << shownPath;
  }
}

// Replaces the language's strings with lines of the form "id;text".
void SetLines(TLanguage& language, const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  language.SetStrings(list);
}

TEST(DiskPromptTest, ATranslationWhosePlaceholdersDoNotFitFallsBackToEnglish) {
  // With no translator yet made, the built-in English text is used.
  EXPECT_EQ(DiskPrompt(3), "Please insert disk number 3") << "without a translator";
  TTranslator translator(nullptr);
  SetLines(*translator.FindLanguage(qlEnglish), {"45;Please insert disk number %d"});
  translator.SetTranslateIntoLanguage(qlGerman);
  // Only a single %d, the same placeholder as the English line, fits. A %s, two %d, no placeholder
  // or the indexed %1:d each fall back to the English with 3 filled in.
  const struct {
    const char* german;
    const char* expected;
  } cases[] = {
      {"45;Bitte Diskette %d einlegen", "Bitte Diskette 3 einlegen"},
      {"45;Bitte Diskette %s einlegen", "Please insert disk number 3"},
      {"45;Bitte Diskette %d von %d einlegen", "Please insert disk number 3"},
      {"45;Bitte Diskette einlegen", "Please insert disk number 3"},
      {"45;Bitte Diskette %1:d einlegen", "Please insert disk number 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.german);
    SetLines(*translator.FindLanguage(qlGerman), {c.german});
    EXPECT_EQ(DiskPrompt(3), c.expected);
  }
}

// The change-disk request is checked before the form shows, in this order; the first three
// texts go through the translator, the last two do not. The form made for the request goes,
// and the install file is not told that the request was answered.
TEST_F(PagesTest, AChangeDiskRequestThatIsNotAFileAndADiskIsRefusedWithItsMessage) {
  diskEntry_ = RegisterChangeDiskForm(TChangeDiskForm::StaticClassInfo());
  // A translator for this test only, with texts 901 to 905 in English and German and German
  // chosen.
  TTranslator translator(nullptr);
  SetLines(
      *translator.FindLanguage(qlEnglish),
      {"901;The ParameterObject is Nil in the TDialogManager. Cannot show the change disk form",
       "902;TChangeDiskDlg--PO is not a TList object",
       "903;TChangeDiskDlg--Not engouh parameters for status event",
       "904;TChangeDiskDlg says bad first parameter",
       "905;TChangeDiskDlg says bad second parameter"});
  SetLines(*translator.FindLanguage(qlGerman),
           {"901;Kein Parameter", "902;Keine Liste", "903;Zu wenige Parameter",
            "904;Erster Parameter falsch", "905;Zweiter Parameter falsch"});
  translator.SetTranslateIntoLanguage(qlGerman);
  // The request's file and parameter are reused to build lists of the wrong shape.
  TDiskRequest request(*form_, 2, "A:\\");
  TObject* file = request.file;
  TObject* disk = &request.parameter;
  TList notAList, one, diskFirst, fileTwice;
  one.Add(file);
  diskFirst.Add(disk);
  diskFirst.Add(file);
  fileTwice.Add(file);
  fileTwice.Add(file);
  const struct {
    const char* name;
    TObject* parameter;
    const char* message;
  } cases[] = {
      {"nil", nullptr, "Kein Parameter"},
      {"not a list", disk, "Keine Liste"},
      {"one item", &one, "Zu wenige Parameter"},
      {"a disk first", &diskFirst, "TChangeDiskDlg says bad first parameter"},
      {"no disk second", &fileTwice, "TChangeDiskDlg says bad second parameter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The form count before the call shows that the form made for the request is gone afterwards.
    const int forms = Screen->FormCount();
    std::string message;
    try {
      // Any Exception is caught and its message kept. An empty message means nothing was raised.
      disk_->ShowChangeDisk(c.parameter);
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Screen->FormCount(), forms);
    EXPECT_EQ(CurrentDialogManager, nullptr);
    // Tag 0: the install file is never told of an answer.
    EXPECT_EQ(request.file->Tag(), 0);
  }
}

// ---- The file-group page.

// Free space by drive, for exact figures.
class FreeSpaceSeam {
 public:
  // Swaps the global DriveFreeSpace for query and keeps the previous one, which is restored on
  // destruction, so a seam affects only its own scope.
  explicit FreeSpaceSeam(std::function<std::int64_t(char)> query)
      : saved_(std::exchange(DriveFreeSpace, std::move(query))) {}
  ~FreeSpaceSeam() { DriveFreeSpace = std::move(saved_); }
  FreeSpaceSeam(const FreeSpaceSeam&) = delete;
  FreeSpaceSeam& operator=(const FreeSpaceSeam&) = delete;

 private:
  TDriveFreeSpaceQuery saved_;
};

// A drive letter that names no drive here.
char UnmappedDrive() {
  // Bit 0 of GetLogicalDrives stands for A. Letters Z down to D are tried, and C and below never
  // are. The result is 0 when D to Z are all mapped, which callers assert against.
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter > 'C'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  }
  return 0;
}

// Each row becomes "col0|col1|col2|state", where state is the state image index minus one. Bits 12
// to 15 hold a 1-based index, so no image gives -1 and image 2 gives 1, the warning in these
// tests.
Strings ListRows(TListView& list) {
  Strings rows;
  HWND window = list.Handle();
  const auto count = static_cast<int>(SendMessageA(window, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::string line;
    for (int column = 0; column < 3; ++column) {
      // A 128-character buffer per cell; longer text is cut.
      char text[128] = {};
      LVITEMA item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(window, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
      // The separator goes before every column but the first.
      line += (column ? "|" : "") + std::string(text);
    }
    const auto state = static_cast<UINT>(
        SendMessageA(window, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    line += "|" + std::to_string(static_cast<int>(state >> 12) - 1);
    rows.push_back(line);
  }
  return rows;
}

// A drive is named only by a letter followed by a colon, and a lower-case letter comes back upper
// case ('d' gives 'D'). UNC paths, rooted or relative paths without a drive, a digit, an empty
// string, a bare letter and a bare colon all give 0.
TEST(DestinationDriveTest, OnlyALetterFollowedByAColonNamesADrive) {
  const std::pair<const char*, char> cases[] = {{"C:\\Program Files", 'C'},
                                                {"d:\\games", 'D'},
                                                {"z:", 'Z'},
                                                {"\\\\server\\share", 0},
                                                {"\\kestrel", 0},
                                                {"kestrel\\bin", 0},
                                                {"1:\\x", 0},
                                                {"", 0},
                                                {"C", 0},
                                                {":\\", 0}};
  for (const auto& [folder, drive] : cases) EXPECT_EQ(DestinationDrive(folder), drive) << folder;
}

TEST(SystemDriveFreeSpaceTest, CountsBeyond32BitsAndAnUnmappedDriveIsUnreadable) {
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &free, nullptr, nullptr));
  const std::int64_t shown = SystemDriveFreeSpace('C');
  // Another program may write meanwhile: the two readings stay close.
  EXPECT_NEAR(static_cast<double>(shown), static_cast<double>(free.QuadPart), 64.0 * 1024 * 1024);
  // Above 4 GiB shows the value is not cut to 32 bits. This depends on the machine's C: having
  // that much room.
  EXPECT_GT(shown, std::int64_t{0xFFFFFFFF}) << "the bench's C: has more than 4 GiB free";
  const char unmapped = UnmappedDrive();
  ASSERT_NE(unmapped, 0);
  // An unmapped drive gives -1, the same value the drive list shows as "-1 Bytes".
  EXPECT_EQ(SystemDriveFreeSpace(unmapped), -1);
}

class FileGroupPageTest : public PagesTest {
 protected:
  // Adds the group page, the install destination C:\Kestrel and a 2,000-byte file held by the
  // install object itself. C: therefore carries 2,000 bytes before any group, as in "C|2,000
  // Bytes".
  void SetUp() override {
    PagesTest::SetUp();
    RegisterPage<TFileGroupSelectForm>();
    install_->SetDestDirType(nullptr);
    install_->SetDestDir("C:\\Kestrel");
    auto* root = TComponent::Create<TInstallFile>(*form_);
    root->SetContainer(install_);
    root->FileSize = 2000;
  }

  // Shows the wizard, runs check on the page once it is up, then leaves with Next.
  void OnPage(const std::function<void(TFileGroupSelectForm&)>& check) {
    // ran shows that check was actually called.
    bool ran = false;
    TTimerScript script({[&] {
      auto* page = ShownForm<TFileGroupSelectForm>();
      if (page == nullptr) return false;
      // check runs inside a timer tick, inside the wizard's modal loop. A failed ASSERT returns
      // from check only, after which Proceed still ends the wizard.
      check(*page);
      ran = true;
      page->ProceedBtn->Click();
      return true;
    }});
    before_->ShowDialogs();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(script.Finished());
  }
};

TEST_F(FileGroupPageTest, RowsColumnsAndDrivesFollowTheCheckedGroups) {
  // Needed for a drive whose free space cannot be read.
  const char unmapped = UnmappedDrive();
  ASSERT_NE(unmapped, 0);
  const std::string u(1, unmapped);
  const std::string unmappedFolder = u + ":\\Extras";
  // Pictures has two 1.5e9-byte files on C:. Music is on the unmapped drive with 4,096 bytes, and
  // Songs (700 bytes on c:) sits under it. Extras has 2e9 bytes on C:.
  Group(install_, "Pictures", "C:\\Kestrel\\Pictures", {1500000000, 1500000000});
  TFileContainer* music = Group(install_, "Music", unmappedFolder.c_str(), {4096});
  TFileContainer* songs = Group(music, "Songs", "c:\\songs", {700});
  Group(install_, "Extras", "C:\\Extras", {2000000000});
  // C: reports 50 GiB (53,687,091,200 bytes) and every other drive -1.
  FreeSpaceSeam seam(
      [&](char drive) -> std::int64_t { return drive == 'C' ? std::int64_t{53687091200} : -1; });

  OnPage([&](TFileGroupSelectForm& page) {
    TTreeView& tree = *page.GroupTree();
    TTreeNodes& nodes = *tree.Items();
    TListView& list = *page.DriveList();
    // The wizard is the container form that owns the page.
    HWND wizard = static_cast<TForm*>(page.Owner())->Handle();
    // The rows shown (node indexes), with their check boxes and size labels level with them.
    auto columns = [&] {
      Strings shown;
      int row = 0;
      for (int i = 0; i < nodes.Count(); ++i) {
        TTreeNode* node = nodes.Item(i);
        if (!node->IsVisible()) continue;
        TIncludeCheckBox* box = page.IncludeList()->Items(row);
        TSizeLabel* label = page.SizeList()->Items(row);
        EXPECT_TRUE(box->Visible() && label->Visible()) << node->Text();
        EXPECT_EQ(box->Group, node->Data());
        EXPECT_EQ(label->FileContainer, node->Data());
        EXPECT_EQ(box->Top(), node->DisplayRect(false).Top) << node->Text();
        EXPECT_EQ(label->Top(), node->DisplayRect(false).Top) << node->Text();
        shown.push_back(node->Text() + (box->Checked() ? " [x] " : " [ ] ") + label->Caption());
        ++row;
      }
      // Boxes past the shown rows must be hidden.
      for (int i = row; i < page.IncludeList()->Count(); ++i) {
        EXPECT_FALSE(page.IncludeList()->Items(i)->Visible());
      }
      return shown;
    };

    // The install object at the root, opened one level: Songs is under the closed Music.
    ASSERT_EQ(nodes.Count(), 5);
    EXPECT_TRUE(nodes.Item(0)->Expanded());
    // Node 3 is Songs. Everything = 2,000 + 3,000,000,000 + 4,796 + 2,000,000,000 = 5,000,006,796,
    // and Music = 4,096 + 700 = 4,796.
    EXPECT_FALSE(nodes.Item(3)->IsVisible());
    // Groups and drives beyond 2 GiB count every byte.
    EXPECT_EQ(columns(),
              (Strings{"Everything [x] 5,000,006,796 Bytes", "Pictures [x] 3,000,000,000 Bytes",
                       "Music [x] 4,796 Bytes", "Extras [x] 2,000,000,000 Bytes"}));
    // The tree keeps its selection drawn even without focus.
    EXPECT_TRUE(e2e::StyleOf(tree.Handle()) & TVS_SHOWSELALWAYS);
    EXPECT_TRUE(e2e::StyleOf(list.Handle()) & LVS_NOSORTHEADER);
    EXPECT_TRUE(e2e::StyleOf(list.Handle()) & LVS_REPORT);
    ASSERT_EQ(list.Columns()->Count(), 3);
    // Column widths are 50, 120 and 120.
    EXPECT_EQ(list.Columns()->Items(0)->Width(), 50);
    EXPECT_EQ(list.Columns()->Items(1)->Width(), 120);
    EXPECT_EQ(list.Columns()->Items(2)->Width(), 120);
    EXPECT_EQ(list.Columns()->Items(1)->Caption(), "Space Required:");
    EXPECT_EQ(list.Columns()->Items(2)->Caption(), "Space Available:");
    // C: holds the install object's, Pictures', Songs' and Extras' files; the unmapped
    // drive cannot be read and warns.
    EXPECT_EQ(ListRows(list), (Strings{"C|5,000,002,700 Bytes|53,687,091,200 Bytes|-1",
                                       u + "|4,096 Bytes|-1 Bytes|1"}));
    // C: = 2,000 + 3,000,000,000 + 700 + 2,000,000,000 = 5,000,002,700, below its free space, so
    // no warning. The unmapped drive reads -1 and warns. The panel is 25 pixels plus 18 per drive
    // row, so two rows give 61.
    EXPECT_EQ(page.pnlDriveSpace->Height(), 25 + 18 * 2);
    Shot(wizard, "filegroups");

    // The user opens Music with the arrow key: Songs gets a row, box and label.
    e2e::Activate(wizard, 3000);
    // With the wizard active, the key reaches the tree: Music is selected and the right arrow
    // opens it.
    tree.SetSelected(nodes.Item(2));
    tree.SetFocus();
    e2e::PressKey(VK_RIGHT);
    // The expansion arrives through the queue, so the test waits up to 3 s, then lets the columns
    // lay themselves out.
    ASSERT_TRUE(e2e::WaitUntil([&] { return nodes.Item(3)->IsVisible(); }, 3000));
    Application->ProcessMessages();
    EXPECT_EQ(columns(), (Strings{"Everything [x] 5,000,006,796 Bytes",
                                  "Pictures [x] 3,000,000,000 Bytes", "Music [x] 4,796 Bytes",
                                  "Songs [x] 700 Bytes", "Extras [x] 2,000,000,000 Bytes"}));

    // Clearing Songs lowers its parent's size and its drive's bytes.
    e2e::ClickCenter(page.IncludeList()->Items(3)->Handle(), e2e::MouseButton::Left);
    // Songs' box is on row 3 now. The click reaches the group through the queue, hence the wait.
    ASSERT_TRUE(e2e::WaitUntil([&] { return !songs->Include; }, 3000));
    Application->ProcessMessages();
    // Music = 4,796 - 700 = 4,096, and C: = 5,000,002,700 - 700 = 5,000,002,000.
    EXPECT_EQ(columns()[2], "Music [x] 4,096 Bytes");
    EXPECT_EQ(ListRows(list)[0], "C|5,000,002,000 Bytes|53,687,091,200 Bytes|-1");

    // Clearing Music keeps its drive listed with 0 bytes; a sub-group of an excluded group
    // is not counted even when it is checked again.
    e2e::ClickCenter(page.IncludeList()->Items(2)->Handle(), e2e::MouseButton::Left);
    // Music's box is on row 2. Songs is checked again right after.
    ASSERT_TRUE(e2e::WaitUntil([&] { return !music->Include; }, 3000));
    e2e::ClickCenter(page.IncludeList()->Items(3)->Handle(), e2e::MouseButton::Left);
    ASSERT_TRUE(e2e::WaitUntil([&] { return songs->Include; }, 3000));
    Application->ProcessMessages();
    // The unmapped row stays with 0 bytes. C: is unchanged because Songs, under the excluded
    // Music, is not counted.
    EXPECT_EQ(ListRows(list), (Strings{"C|5,000,002,000 Bytes|53,687,091,200 Bytes|-1",
                                       u + "|0 Bytes|-1 Bytes|1"}));
    EXPECT_EQ(nodes.Count(), 5) << "cleared groups stay in the tree";
    Shot(wizard, "filegroups-cleared");
  });
}

TEST_F(FileGroupPageTest, EachGroupShowsItsFolderAndTypingStoresItInLowerCase) {
  TFileContainer* pictures = Group(install_, "Pictures", "C:\\Kestrel\\Pictures", {10});
  // Browse is disabled for this group, which also has a description.
  pictures->AllowChangeDir = false;
  TStringList lines;
  lines.Add("The pictures of the show.");
  pictures->SetDescription(lines);
  // Core's include box is disabled.
  TFileContainer* fixedInclude = Group(install_, "Core", "C:\\Kestrel\\Core", {10});
  fixedInclude->AllowChangeInclude = false;
  // Every drive reports 1,000 bytes free.
  FreeSpaceSeam seam([](char) -> std::int64_t { return 1000; });

  OnPage([&](TFileGroupSelectForm& page) {
    TTreeView& tree = *page.GroupTree();
    // The edit shows every folder in lower case.
    EXPECT_EQ(page.DirectoryLabel->Text(), "c:\\kestrel");
    // The root row is selected first and has no description. The drive row: 2,000 + 10 + 10 =
    // 2,020, at least 1,000, so it warns.
    EXPECT_TRUE(page.BrowseBtn->Enabled());
    EXPECT_FALSE(page.DescriptionMemo->Visible());
    // Required at least as much as available: the warning.
    EXPECT_EQ(ListRows(*page.DriveList()), (Strings{"C|2,020 Bytes|1,000 Bytes|1"}));

    // Selecting row 1 (Pictures) shows its folder, description and disabled Browse.
    tree.SetSelected(tree.Items()->Item(1));
    EXPECT_EQ(page.DirectoryLabel->Text(), "c:\\kestrel\\pictures");
    EXPECT_FALSE(page.BrowseBtn->Enabled());
    EXPECT_TRUE(page.DescriptionMemo->Visible());
    EXPECT_TRUE(page.GroupDescLabel->Visible());
    EXPECT_EQ(page.DescriptionMemo->Lines()->Strings(0), "The pictures of the show.");
    // Pictures' box (row 1) is enabled and Core's (row 2) is not.
    EXPECT_TRUE(page.IncludeList()->Items(1)->Enabled());
    EXPECT_FALSE(page.IncludeList()->Items(2)->Enabled());

    tree.SetSelected(tree.Items()->Item(2));
    EXPECT_EQ(page.DirectoryLabel->Text(), "c:\\kestrel\\core");
    EXPECT_FALSE(page.DescriptionMemo->Visible());
    // The group keeps the case it was given.
    EXPECT_EQ(fixedInclude->DestDir(), "C:\\Kestrel\\Core") << "showing a folder stores nothing";

    // Typed text: the edit makes it lower case and the group takes it at once.
    e2e::Activate(static_cast<TForm*>(page.Owner())->Handle(), 3000);
    // All the edit's text is selected, so the typing replaces it.
    page.DirectoryLabel->SetFocus();
    SendMessageA(page.DirectoryLabel->Handle(), EM_SETSEL, 0, -1);
    e2e::TypeText("D:\\New");
    // The keys arrive through the queue. The group stores the lower-case text.
    ASSERT_TRUE(e2e::WaitUntil([&] { return fixedInclude->DestDir() == "d:\\new"; }, 3000))
        << fixedInclude->DestDir();
    // Typing clears the destination type as well.
    EXPECT_EQ(fixedInclude->DestDirType(), nullptr);
    // The drive list waits for the next Browse, click or visit.
    EXPECT_EQ(ListRows(*page.DriveList()), (Strings{"C|2,020 Bytes|1,000 Bytes|1"}));
  });
}

TEST_F(FileGroupPageTest, BrowseOnAMissingFolderRemovesWhatItMadeWhenTheUserBacksOut) {
  TempFolder temp("pages");
  // Neither top nor the two levels below it exist before Browse.
  const std::string top = temp.Path() + "\\made";
  const std::string deepest = top + "\\for\\browse";
  Group(install_, "Pictures", deepest.c_str(), {10});
  FreeSpaceSeam seam([](char) -> std::int64_t { return 1000000; });
  bool existedWhileOpen = false;

  OnPage([&](TFileGroupSelectForm& page) {
    // Pictures is selected so that Browse acts on its folder.
    page.GroupTree()->SetSelected(page.GroupTree()->Items()->Item(1));
    // The shell's browser: its folders exist while it is open, then Cancel.
    TTimerScript browserScript({[&] {
      HWND browser = ShownFolderBrowser();
      if (browser == nullptr) return false;
      // Whether the deepest folder exists while the browser is open.
      existedWhileOpen = DirectoryExists(deepest);
      Shot(browser, "browse");
      // Posted so that the browser handles Cancel in its own loop.
      PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
      return true;
    }});
    // Returns after the browser closes. browserScript drives it meanwhile.
    page.BrowseBtn->Click();
    EXPECT_TRUE(browserScript.Finished());
    EXPECT_TRUE(SameFoldedText(page.DirectoryLabel->Text(), deepest)) << "cancelled: it stays";
    EXPECT_EQ(install_->FileContainers(0)->DestDir(), deepest);
  });
  EXPECT_TRUE(existedWhileOpen);
  // After the wizard ends, every level from deepest up to top is gone, while the temporary folder
  // stays.
  EXPECT_FALSE(DirectoryExists(deepest));
  EXPECT_FALSE(DirectoryExists(top)) << "every folder it made, not only the deepest";
  EXPECT_TRUE(DirectoryExists(temp.Path()));
}

TEST_F(FileGroupPageTest, ADriveShortOfRoomForAGroupBeyond2GiBWarns) {
  // 2 × 1,500,000,000 = 3,000,000,000 bytes. C: needs that plus the root's 2,000 = 3,000,002,000,
  // more than 2,500,000,000 free, so it warns.
  Group(install_, "Pictures", "C:\\Kestrel\\Pictures", {1500000000, 1500000000});
  FreeSpaceSeam seam([](char) -> std::int64_t { return 2500000000; });
  OnPage([&](TFileGroupSelectForm& page) {
    EXPECT_EQ(page.SizeList()->Items(1)->Caption(), "3,000,000,000 Bytes");
    EXPECT_EQ(ListRows(*page.DriveList()),
              (Strings{"C|3,000,002,000 Bytes|2,500,000,000 Bytes|1"}));
  });
}

TEST_F(FileGroupPageTest, TheDrivePanelGrowsWithEachDriveUpToThree) {
  // Three groups with blank folders, which the cases then set.
  TFileContainer* first = Group(install_, "First", "", {10});
  TFileContainer* second = Group(install_, "Second", "", {10});
  TFileContainer* third = Group(install_, "Third", "", {10});
  FreeSpaceSeam seam([](char) -> std::int64_t { return 1000000; });
  struct Case {
    std::vector<const char*> folders;  // of the install object and the three groups
    int rows;
    int height;
  };
  // Case by case: UNC, relative, rooted-without-drive and blank folders give 0 rows and 25 pixels.
  // C: with c: merge into one row (43). C:, D: and c: give two rows (61). Four drives give four
  // rows, and the panel stays at 61.
  const Case cases[] = {
      {{"\\\\server\\kestrel", "kestrel\\first", "\\second", ""}, 0, 25},
      {{"C:\\Kestrel", "\\\\server\\first", "c:\\second", ""}, 1, 43},
      {{"C:\\Kestrel", "D:\\First", "c:\\second", ""}, 2, 61},
      {{"C:\\Kestrel", "D:\\First", "E:\\Second", "F:\\Third"}, 4, 61},
  };
  OnPage([&](TFileGroupSelectForm& page) {
    TFileContainer* owners[] = {install_, first, second, third};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.rows) + " drives");
      for (std::size_t i = 0; i < 4; ++i) owners[i]->SetDestDir(c.folders[i]);
      // Refills the drive list for the install object from the folders just set.
      page.FillDriveSpaceList(page.DriveList(), install_);
      EXPECT_EQ(ListRows(*page.DriveList()).size(), static_cast<std::size_t>(c.rows));
      EXPECT_EQ(page.pnlDriveSpace->Height(), c.height);
    }
  });
}

// Browse on each kind of destination: the browser opens, Browse raises nothing, and the group
// takes the folder chosen in the browser or keeps its own when the user backs out.
TEST_F(FileGroupPageTest, BrowseOpensOnAnyDestinationAndTheGroupTakesTheFolderChosen) {
  TempFolder temp("browse");
  const std::string chosen = temp.Path() + "\\chosen";
  // The chosen folder must exist before the browser can select it.
  ASSERT_TRUE(CreateDirectoryA(chosen.c_str(), nullptr));
  const char unmapped = UnmappedDrive();
  ASSERT_NE(unmapped, 0);
  const std::string u(1, unmapped);
  // made is never created by the test. The "missing" case points the browser below it.
  const std::string made = temp.Path() + "\\made";
  struct Case {
    const char* what;
    std::string destination;
    bool choose;
    Strings drivesKept;  // the drive rows when the user backs out
  };
  // The root's 2,000 bytes on C:, with 1,000,000 free and no warning.
  const std::string kestrelOnly = "C|2,000 Bytes|1,000,000 Bytes|-1";
  // The rows kept when backing out: a blank group adds none, and a group on the unmapped drive
  // adds its 10 bytes, unreadable and warning. After choosing, only C: with 2,010 bytes is
  // expected.
  const Case cases[] = {
      {"blank", "", false, {kestrelOnly}},
      {"blank", "", true, {}},
      {"on a missing drive", u + ":\\Extras", false, {kestrelOnly, u + "|10 Bytes|-1 Bytes|1"}},
      {"on a missing drive", u + ":\\Extras", true, {}},
      {"missing", made + "\\for\\browse", true, {}},
  };
  // The group starts blank, and each case sets its destination.
  TFileContainer* group = Group(install_, "Pictures", "", {10});
  FreeSpaceSeam seam([](char drive) -> std::int64_t { return drive == 'C' ? 1000000 : -1; });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.choose ? ", chosen" : ", backed out"));
    group->SetDestDir(c.destination);
    std::string raised;
    bool browserShown = false;
    OnPage([&](TFileGroupSelectForm& page) {
      page.GroupTree()->SetSelected(page.GroupTree()->Items()->Item(1));
      TTimerScript browserScript(
          {[&] {
             HWND browser = ShownFolderBrowser();
             if (browser == nullptr) return false;
             browserShown = true;
             return true;
           },
           [&] {
             // Backing out needs no selection.
             if (!c.choose) return true;
             // Selected until the browser's path edit shows it, as
             // the user sees it before OK.
             HWND browser = ShownFolderBrowser();
             // The selection is sent again each tick until the browser's first EDIT child shows
             // the path; until then the step answers false.
             SendMessageA(browser, BFFM_SETSELECTIONA, TRUE,
                          reinterpret_cast<LPARAM>(chosen.c_str()));
             HWND edit = FindWindowExA(browser, nullptr, "EDIT", nullptr);
             return edit != nullptr && SameFoldedText(e2e::TextOf(edit), chosen);
           },
           [&] {
             // Posted, so the browser's own loop handles OK or Cancel.
             PostMessageA(ShownFolderBrowser(), WM_COMMAND, c.choose ? IDOK : IDCANCEL, 0);
             return true;
           }});
      // Anything raised by Click is kept as text instead of leaving the step.
      try {
        page.BrowseBtn->Click();
      } catch (const std::exception& e) {
        raised = e.what();
      }
      EXPECT_TRUE(browserScript.Finished());
      const std::string expected = c.choose ? chosen : c.destination;
      EXPECT_TRUE(SameFoldedText(group->DestDir(), expected)) << group->DestDir();
      EXPECT_TRUE(SameFoldedText(page.DirectoryLabel->Text(), expected));
      const Strings drives = c.choose ? Strings{"C|2,010 Bytes|1,000,000 Bytes|-1"} : c.drivesKept;
      EXPECT_EQ(ListRows(*page.DriveList()), drives);
    });
    EXPECT_EQ(raised, "");
    EXPECT_TRUE(browserShown);
    // Nothing made for the browser may be left, on C: or on the unmapped drive.
    EXPECT_FALSE(DirectoryExists(made)) << "what was made for the browser is gone";
    EXPECT_FALSE(DirectoryExists(std::string(1, unmapped) + ":\\Extras"));
  }
}

// The tree moves its rows without a scroll message on a wheel notch, End, Home, a typed name
// or a click on a half-shown row: each box and size stays with its row, and a click on a box
// includes or excludes the group that the row beside it names.
TEST_F(FileGroupPageTest, TheColumnsStayWithTheRowsHoweverTheTreeMoves) {
  // Twelve groups sized 1,000 × (i+1), from Alder at 1,000 to Willow at 12,000. Every size
  // differs, so a label beside the wrong row shows a wrong size.
  const char* names[] = {"Alder", "Birch", "Cedar", "Elm",   "Fir",  "Hazel",
                         "Larch", "Maple", "Oak",   "Rowan", "Sorb", "Willow"};
  std::vector<TFileContainer*> groups;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    groups.push_back(Group(install_, names[i], "C:\\Kestrel\\Trees",
                           {static_cast<std::int32_t>(1000 * (i + 1))}));
  }
  // Every drive reports 1,000,000,000 bytes free.
  FreeSpaceSeam seam([](char) -> std::int64_t { return 1000000000; });

  OnPage([&](TFileGroupSelectForm& page) {
    TTreeView& tree = *page.GroupTree();
    HWND treeWindow = tree.Handle();
    HWND wizard = static_cast<TForm*>(page.Owner())->Handle();
    // The node whose row lies level with the middle of a control of a column.
    auto rowBeside = [&](TPanel& column, const TControl& control) -> TTreeNode* {
      // The middle of the control in its column panel's coordinates is mapped into the tree's
      // client coordinates. Only the y value is kept; x is set to 4, inside the rows.
      POINT point{0, control.Top() + control.Height() / 2};
      MapWindowPoints(column.Handle(), treeWindow, &point, 1);
      TVHITTESTINFO hit{};
      hit.pt = {4, point.y};
      // TVM_HITTEST gives the item under the point, or null.
      const auto item = reinterpret_cast<HTREEITEM>(
          SendMessageA(treeWindow, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      // The node whose ItemId matches. A blank spot gives null.
      for (int i = 0; i < tree.Items()->Count(); ++i) {
        if (tree.Items()->Item(i)->ItemId() == item) return tree.Items()->Item(i);
      }
      return nullptr;
    };
    auto nameOf = [](const void* group) {
      return group ? static_cast<const TFileContainer*>(group)->GroupName : std::string("none");
    };
    // Every shown box and size beside a row of another group.
    auto strayColumns = [&] {
      // A box is stray when the row beside it holds another group. A label is stray when its group
      // differs or its caption differs from BytesText of that group's AllFilesSize(false).
      Strings stray;
      for (int i = 0; i < page.IncludeList()->Count(); ++i) {
        TIncludeCheckBox* box = page.IncludeList()->Items(i);
        if (!box->Visible()) continue;
        TTreeNode* row = rowBeside(*page.pnlInclude, *box);
        const void* group = row ? row->Data() : nullptr;
        if (box->Group != group)
          stray.push_back("box of " + nameOf(box->Group) + " beside " + nameOf(group));
      }
      for (int i = 0; i < page.SizeList()->Count(); ++i) {
        TSizeLabel* label = page.SizeList()->Items(i);
        if (!label->Visible()) continue;
        TTreeNode* row = rowBeside(*page.pnlSize, *label);
        auto* group = row ? static_cast<TFileContainer*>(row->Data()) : nullptr;
        if (label->FileContainer != group ||
            (group &&
             label->Caption() != TFileGroupSelectForm::BytesText(group->AllFilesSize(false)))) {
          stray.push_back("size " + label->Caption() + " beside " + nameOf(group));
        }
      }
      return stray;
    };
    // The Include flags of the groups in their creation order.
    auto included = [&] {
      std::vector<bool> shown;
      for (TFileContainer* group : groups) shown.push_back(group->Include);
      return shown;
    };

    struct Move {
      const char* what;
      std::function<void()> act;
    };
    // The moves run in this order, each from where the last one left: a wheel notch down, End to
    // the bottom, "Ced" searching up to Cedar, Home to the top, then a click that pulls the
    // half-shown bottom row into full view. Each must change the first visible row.
    const Move moves[] = {
        {"a wheel notch down",
         [&] {
           // The mouse goes over the tree's middle so the wheel reaches it. -1 is one notch down.
           const RECT r = e2e::ClientRectOnScreen(treeWindow);
           e2e::MoveMouseTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
           e2e::TurnWheel(-1);
         }},
        {"End", [] { e2e::PressKey(VK_END); }},
        {"a typed name", [] { e2e::TypeText("Ced"); }},
        {"Home", [] { e2e::PressKey(VK_HOME); }},
        {"a click on the half-shown row at the bottom",
         [&] {
           RECT client{};
           GetClientRect(treeWindow, &client);
           // Two pixels above the client bottom, inside the partly shown last row.
           e2e::ClickInWindow(treeWindow, 40, client.bottom - 2, e2e::MouseButton::Left);
         }},
    };
    e2e::Activate(wizard, 3000);
    for (const Move& move : moves) {
      SCOPED_TRACE(move.what);
      // Focus returns to the tree for each move, since clicking a box takes it away.
      tree.SetFocus();
      // The first visible row before the move, used to see that the rows moved.
      const HTREEITEM topBefore = TreeView_GetFirstVisible(treeWindow);
      move.act();
      ASSERT_TRUE(e2e::WaitUntil(
          [&] {
            Application->ProcessMessages();
            return TreeView_GetFirstVisible(treeWindow) != topBefore;
          },
          3000))
          << "the tree's rows did not move";
      Application->ProcessMessages();
      // No box or size may sit beside another group's row.
      EXPECT_EQ(strayColumns(), Strings{});

      // The box on the second row shown: the row names the group it includes or excludes.
      TIncludeCheckBox* box = page.IncludeList()->Items(1);
      // The row beside the second box shown. Its group must be the one the click flips.
      TTreeNode* row = rowBeside(*page.pnlInclude, *box);
      ASSERT_NE(row, nullptr);
      const std::vector<bool> before = included();
      // The click reaches the group through the queue, so the test waits until some Include
      // changes.
      e2e::ClickCenter(box->Handle(), e2e::MouseButton::Left);
      ASSERT_TRUE(e2e::WaitUntil(
          [&] {
            Application->ProcessMessages();
            return included() != before;
          },
          3000));
      // Only the group of the row beside the box may flip.
      std::vector<bool> expected = before;
      for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] == row->Data()) expected[i] = !expected[i];
      }
      EXPECT_EQ(included(), expected) << "the click's row is " << row->Text();
    }
    Shot(wizard, "filegroups-moved");
  });
}

TEST_F(PagesTest, TheGroupPageRefusesAMissingOrAPlainContainer) {
  // A page made directly on the setup form finds by itself the install object as container, order
  // 50 and the before-install manager.
  TFileGroupSelectForm* page = NewForm<TFileGroupSelectForm>(*form_);
  EXPECT_EQ(page->Container(), install_);
  EXPECT_EQ(page->Order, 50);
  EXPECT_EQ(page->DM, before_);
  const std::string blank =
      "Cannot show the install file groups dialog for blank container property";
  // Returns the message of an IEFileGroupSelectForm, or "(nothing raised)".
  auto message = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const IEFileGroupSelectForm& e) {
      return e.Message();
    }
    return std::string("(nothing raised)");
  };
  // A null container gives the blank message, both for the drive list and for the tree.
  EXPECT_EQ(message([&] { page->FillDriveSpaceList(page->DriveList(), nullptr); }), blank);
  EXPECT_EQ(message([&] { page->GroupTree()->LoadGroups(nullptr); }), blank);
  // A manager is not a TFileContainer, so each user names itself in the message.
  EXPECT_EQ(message([&] { page->FillDriveSpaceList(page->DriveList(), before_); }),
            "Container is not a TFileContainer for DriveSpaceList");
  EXPECT_EQ(message([&] { page->GroupTree()->LoadGroups(before_); }),
            "Container is not a TFileContainer for GroupTree");
  // Without an install object the page is left out.
  page->SetContainer(nullptr);
  // With no container, the page asks to be skipped.
  EXPECT_TRUE(page->ShouldSkip());
  // Made outside any wizard, so it is freed here.
  FreeForm(page);
}

TEST_F(FileGroupPageTest, WithoutAnInstallTypeChosenByHandThePageIsSkipped) {
  // The install type is set through code, not chosen by hand on a page.
  install_->SetCurrentInstallType(itFull);
  RegisterPage<TWelcomeForm>();
  std::vector<int> orders;
  TTimerScript script({[&] {
    auto* welcome = ShownForm<TWelcomeForm>();
    if (welcome == nullptr) return false;
    auto* container = static_cast<TBaseFormContainer*>(welcome->Owner());
    // The skipped group page is still in the container, so orders holds 50 too.
    for (TBaseInstallForm* page : container->Pages()) orders.push_back(page->Order);
    EXPECT_FALSE(container->IsLastPage()) << "the skipped page after it still counts";
    welcome->ProceedBtn->Click();
    return true;
  }});
  // The script has one step. After Proceed the group page is skipped and the wizard ends without
  // showing it.
  before_->ShowDialogs();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(orders, (std::vector<int>{5, 50}));
}

}  // namespace
