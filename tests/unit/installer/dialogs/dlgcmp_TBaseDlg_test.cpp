// Dialog components, managers and registries: the registries after start-up and with the
// product's dialogs on a form, routing of the dialog messages to managers by type, the
// parameter checks, the managers found by type, the placement as the dialogs use it, and the
// references that must not outlive their forms.
#include "installer/dialogs/dlgcmp_TBaseDlg.h"

#include <gtest/gtest.h>

#include "framework/Application.h"
#include "installer/dialogs/dlg_Startup.h"
#include "installer/dialogs/dlgcmp_TBadInstallationDlg.h"
#include "installer/dialogs/dlgcmp_TCopyFile.h"
#include "installer/dialogs/dlgcmp_TGoodInstallationDlg.h"
#include "installer/dialogs/ordlg_BadInstallForm.h"
#include "installer/dialogs/ordlg_CopyFile.h"
#include "installer/dialogs/ordlg_GoodInstallForm.h"
#include "tests/unit/installer/dialogs/DialogTestSupport.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

// A manager that records which messages made it show its wizard or its change-disk form.
class TRecordingManager : public TDialogManager {
  // Records, in order, the message code that led the base class to show this manager's wizard or
  // change-disk form. The tests then read which messages got through to which manager.
  DECLARE_CLASS(TRecordingManager, TDialogManager)
  using TDialogManager::TDialogManager;
  void ShowDialogs() override { shown.push_back(lastCode); }
  void ShowChangeDisk(TObject*) override { shown.push_back(lastCode); }
  // Stores the code before passing the message to the base class. Any ShowDialogs or
  // ShowChangeDisk call made during that routing then records the code that caused it.
  void DialogMessage(TInstallContainer* Sender, std::int32_t Code, TObject* PO) override {
    lastCode = Code;
    TDialogManager::DialogMessage(Sender, Code, PO);
  }
  std::int32_t lastCode = 0;
  // Holds one entry per show call. The routing test expects at most one entry per message and
  // clears the list after each case.
  std::vector<std::int32_t> shown;
};
IMPLEMENT_CLASS(TRecordingManager)

class DialogFramework : public testing::Test {
 protected:
  // Runs the start-up of the setup dialogs, then registers the recording manager so that streamed
  // form text can name TRecordingManager as a class.
  DialogFramework() {
    RegisterEngineTestClasses();
    StartSetupDialogs();
    RegisterClasses<TRecordingManager>();
  }
  // A test that has already freed its form sets form_ to null first, so this does not free it a
  // second time.
  ~DialogFramework() override {
    if (form_ != nullptr) FreeTestForm(form_);
  }
  // Wraps the body in a top-level TForm named Setup. It keeps the form so that the destructor
  // frees it.
  TForm* Stream(const std::string& body) {
    form_ = StreamForm(holder_, "object Setup: TForm\n" + body + "end\n");
    return form_;
  }
  template <class T>
  T* Find(const std::string& name) {
    // dynamic_cast gives null both for a missing name and for a component of another class. Either
    // way the failure is reported with the name.
    auto* component = dynamic_cast<T*>(form_->FindComponent(name));
    EXPECT_NE(component, nullptr) << name;
    return component;
  }
  TInstallContainer* Install() { return Find<TInstallContainer>("Install"); }

  TComponent holder_{nullptr};
  TForm* form_ = nullptr;
};

// The registries are empty until a form holding the dialogs is streamed. Streaming registers each
// dialog under its form class, and freeing that form removes the entries again.
TEST_F(DialogFramework, StartUpLeavesTheRegistriesEmptyAndTheSetupFormFillsThem) {
  EXPECT_EQ(InstallFormCount(), 0);
  EXPECT_EQ(DuringCopyFormCount(), 0);
  EXPECT_EQ(ChangeDiskFormCount(), 0);
  EXPECT_EQ(CurrentDialogManager, nullptr);
  for (const char* name : {"TDialogManager", "TInstallStatusDlg", "TCopyFileDlg",
                           "TGoodInstallationDlg", "TBadInstallationDlg"}) {
    EXPECT_NE(GetClass(name), nullptr) << name;
  }

  Stream(kSetupDialogsForm);
  auto* bad = Find<TBadInstallationDlg>("BadInstallationDlg");
  auto* good = Find<TGoodInstallationDlg>("GoodInstallationDlg");
  auto* copy = Find<TCopyFileDlg>("CopyFileDlg");
  // Two install-form entries are expected, the bad dialog at index 0 and the good one at index 1.
  // The copy dialog goes into the during-copy registry instead.
  ASSERT_EQ(InstallFormCount(), 2);
  EXPECT_EQ(InstallFormEntry(0)->FormClass, &TBadInstallForm::StaticClassInfo());
  EXPECT_EQ(InstallFormEntry(0)->Dialog, bad);
  EXPECT_EQ(InstallFormEntry(1)->FormClass, &TGoodInstallForm::StaticClassInfo());
  EXPECT_EQ(InstallFormEntry(1)->Dialog, good);
  ASSERT_EQ(DuringCopyFormCount(), 1);
  EXPECT_EQ(DuringCopyFormEntry(0)->FormClass, &TCopyFileForm::StaticClassInfo());
  EXPECT_EQ(DuringCopyFormEntry(0)->Dialog, copy);
  EXPECT_EQ(ChangeDiskFormCount(), 0);

  // The bad dialog found its manager when it was made; the good one has none.
  EXPECT_EQ(bad->DialogManager(), Find<TDialogManager>("DialogManager2"));
  EXPECT_EQ(good->DialogManager(), nullptr);
  EXPECT_EQ(copy->DialogManager(), Find<TDialogManager>("DialogManager3"));
  EXPECT_EQ(bad->Order, 10);
  EXPECT_EQ(good->Order, 10);

  // std::exchange clears form_ before the free, so the fixture's destructor skips it. The counts
  // checked next show that freeing the dialogs removed their registry entries.
  FreeTestForm(std::exchange(form_, nullptr));
  EXPECT_EQ(InstallFormCount(), 0);
  EXPECT_EQ(DuringCopyFormCount(), 0);

  // A second start-up (a second program run in the same process) changes nothing.
  StartSetupDialogs();
  EXPECT_EQ(InstallFormCount(), 0);
}

// Entries are appended in the order they are registered. Removing the first shifts the second down
// to index 0.
TEST_F(DialogFramework, RegistryEntriesKeepOrderAndBadIndexesRaise) {
  TBIFEntry* first = RegisterInstallForm(TGoodInstallForm::StaticClassInfo(), nullptr);
  TBIFEntry* second = RegisterInstallForm(TBadInstallForm::StaticClassInfo(), nullptr);
  EXPECT_EQ(InstallFormEntry(0), first);
  EXPECT_EQ(InstallFormEntry(1), second);
  // Any index outside 0..count-1, negative ones included, raises a message that names the index.
  EXPECT_EQ(MessageOf([] { InstallFormEntry(2); }), "2 is an invalid index in the BIFList");
  EXPECT_EQ(MessageOf([] { InstallFormEntry(-1); }), "-1 is an invalid index in the BIFList");
  UnregisterInstallForm(first);
  EXPECT_EQ(InstallFormEntry(0), second);
  UnregisterInstallForm(second);
  // Unregistering null is expected to go through without raising.
  UnregisterInstallForm(nullptr);
  EXPECT_EQ(InstallFormCount(), 0);
}

// Each manager type is present exactly once under the install object. The test checks the managers
// that show something; the during-copy manager shows nothing for any of these codes.
TEST_F(DialogFramework, EachDialogMessageReachesOnlyTheManagerOfItsType) {
  Stream(
      "object Install: TInstall end\n"
      "object Before: TRecordingManager Container = Install ManagerType = dmBeforeInstall end\n"
      "object Good: TRecordingManager Container = Install ManagerType = dmAfterGoodInstall end\n"
      "object Bad: TRecordingManager Container = Install ManagerType = dmAfterBadInstall end\n"
      "object Copy: TRecordingManager Container = Install ManagerType = dmDuringCopyFiles end\n"
      "object Disk: TRecordingManager Container = Install ManagerType = dmChangeDisk end\n"
      "object Reboot: TRecordingManager Container = Install ManagerType = dmReboot end\n");
  // Lists only the codes that the test expects to show something or nothing. dcNewDisk reaches the
  // change-disk manager, and the codes paired with null show no manager at all.
  const struct {
    std::int32_t code;
    const char* manager;  // the one that shows something; null: none
  } cases[] = {
      {dcBeforeInstall, "Before"}, {dcAfterGoodInstall, "Good"}, {dcAfterBadInstall, "Bad"},
      {dcRebootNeeded, "Reboot"},  {dcNewDisk, "Disk"},          {dcGoodInstall, nullptr},
      {dcBadInstall, nullptr},     {dcShowStatus, nullptr},      {dcInstallEntered, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The message goes to the install object, not to a manager, so the routing by manager type is
    // what is tested.
    Install()->SendDialogMessage(Install(), c.code, nullptr);
    for (const char* name : {"Before", "Good", "Bad", "Copy", "Disk", "Reboot"}) {
      auto* manager = Find<TRecordingManager>(name);
      const bool expected = c.manager != nullptr && std::string(c.manager) == name;
      EXPECT_EQ(manager->shown.size(), expected ? 1u : 0u) << name;
      manager->shown.clear();
    }
  }
}

// File and download status messages carry a parameter object. The during-copy manager rejects a
// null parameter and a parameter of the wrong class, and each message names the manager.
TEST_F(DialogFramework, ProgressMessagesAreCheckedOnlyByTheDuringCopyManager) {
  Stream(
      "object Install: TInstall end\n"
      "object Other: TDialogManager Container = Install ManagerType = dmAfterBadInstall end\n"
      "object Copy: TDialogManager Container = Install ManagerType = dmDuringCopyFiles end\n");
  // A plain TMessageParameter, which the test expects to be rejected as neither a file-status nor
  // a download-status parameter.
  TMessageParameter wrong;
  const struct {
    std::int32_t code;
    TObject* po;
    const char* message;
  } cases[] = {
      {dcFileStatus, nullptr, "Copy got a nil PO parameter"},
      {dcFileStatus, &wrong, "The PO object passed to Copy is not a TFileStatusParameter object"},
      {dcDownloadStatus, nullptr, "Copy got a nil PO parameter"},
      {dcDownloadStatus, &wrong,
       "The PO object passed to Copy is not a TDownloadStatusParameter object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(MessageOf([&] { Install()->SendDialogMessage(Install(), c.code, c.po); }), c.message);
    // The manager of another type lets the same message pass unchecked.
    EXPECT_EQ(
        MessageOf([&] { Find<TDialogManager>("Other")->DialogMessage(Install(), c.code, c.po); }),
        "(nothing raised)");
  }
}

// Two managers share a type, and another sits inside a group that is itself under the install
// object.
TEST_F(DialogFramework, ManagersAreFoundByTypeFirstInListAndOnlyBelowTheInstallObject) {
  Stream(
      "object Install: TInstall end\n"
      "object Group: TTestGroup Container = Install end\n"
      "object Stray: TDialogManager Container = Group ManagerType = dmReboot end\n"
      "object First: TDialogManager Container = Install ManagerType = dmAfterBadInstall end\n"
      "object Second: TDialogManager Container = Install ManagerType = dmAfterBadInstall end\n");
  // The earlier one in the stream, First, wins over Second.
  EXPECT_EQ(FindDialogManager(dmAfterBadInstall), Find<TDialogManager>("First"));
  // Stray has the only dmReboot manager, but it is nested in Group, so the lookup does not reach
  // it.
  EXPECT_EQ(FindDialogManager(dmReboot), nullptr);
  EXPECT_EQ(FindDialogManager(dmBeforeInstall), nullptr);
}

TEST_F(DialogFramework, AttachingToManagersKeepsOneEntryAndForgetsTheDestroyedManager) {
  Stream(
      "object Install: TInstall end\n"
      "object M1: TDialogManager Container = Install end\n"
      "object M2: TDialogManager Container = Install end\n"
      "object Dlg: TGoodInstallationDlg Container = Install DialogManager = M1 end\n");
  auto* dialog = Find<TGoodInstallationDlg>("Dlg");
  auto* m1 = Find<TDialogManager>("M1");
  auto* m2 = Find<TDialogManager>("M2");
  // Naming M1 in the stream already attached the dialog, so M1 starts with one entry.
  ASSERT_EQ(m1->Dialogs().size(), 1u);
  // Setting the same manager again does not add a second entry.
  dialog->SetDialogManager(m1);
  EXPECT_EQ(m1->Dialogs().size(), 1u);
  // Moving to M2 removes the dialog from M1's list.
  dialog->SetDialogManager(m2);
  EXPECT_TRUE(m1->Dialogs().empty());
  EXPECT_EQ(m2->Dialogs().size(), 1u);
  EXPECT_EQ(MessageOf([&] { m1->AddDialog(nullptr); }),
            "Cannot add a NIL Dialog to the Dialog Manager M1");
  // Freeing M2 clears the dialog's reference to it, and AssignDialogProperties then raises a
  // message naming the dialog.
  form_->FreeComponent(m2);
  EXPECT_EQ(dialog->DialogManager(), nullptr);
  EXPECT_EQ(MessageOf([&] { dialog->AssignDialogProperties(); }),
            "Cannot AssignDialogProperties for Dlg because the Dialog is Nil");
}

TEST_F(DialogFramework, TheCopyDialogIsPlacedAtTheBottomCentreOfTheScreen) {
  Stream(kSetupDialogsForm);
  auto* copy = Find<TCopyFileDlg>("CopyFileDlg");
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  // Arguments are the screen's height then its width, and bounds read left, top, width, height.
  // For 474×146 on 800×600, left is (800-474)/2 = 163. Top lies 30 above the bottom edge less one
  // caption bar.
  EXPECT_EQ(copy->ComputeDialogBounds(600, 800),
            (TDialogBounds{163, 600 - caption - 146 - 30, 474, 146}));
  // Top-right with a left offset of 12 gives left 800-474-12 = 314. The top stays at the dialog's
  // offset of 30.
  copy->Position = tdpTopRight;
  copy->RelativeLeftOffset = 12;
  EXPECT_EQ(copy->ComputeDialogBounds(600, 800), (TDialogBounds{800 - 474 - 12, 30, 474, 146}));
}

// The dialog's reference to its form is cleared when the form is freed.
TEST_F(DialogFramework, AFormThatGoesClearsTheDialogsReference) {
  Stream(kSetupDialogsForm);
  auto* good = Find<TGoodInstallationDlg>("GoodInstallationDlg");
  TCustomForm* page = NewForm<TGoodInstallForm>(*Application);
  good->SetForm(page);
  FreeForm(page);
  EXPECT_EQ(good->Form(), nullptr);
  // And the dialog that goes first leaves the form alone.
  page = NewForm<TGoodInstallForm>(*Application);
  good->SetForm(page);
  // Here the dialog is freed first, and freeing the form afterwards is expected to leave the freed
  // dialog untouched.
  form_->FreeComponent(good);
  FreeForm(page);
}

}  // namespace
