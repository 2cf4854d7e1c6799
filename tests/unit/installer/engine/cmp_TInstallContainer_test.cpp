// The component tree: helper order by registered type and Order (and while a form is
// streamed), install types, the dialog messages of a walk as a receiver sees them, helpers
// that go during a walk, cycles, teardown in every order, and the tree's messages word for word.
#include "installer/components/engine/cmp_TInstallContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "installer/components/engine/cmp_TUninstallEXE.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

class InstallTree : public testing::Test {
 protected:
  // Registers the engine test classes before any form is streamed, and empties the shared message
  // log so that a case sees only the messages sent during that case.
  InstallTree() {
    RegisterEngineTestClasses();
    SeenMessages().clear();
  }
  // Frees the streamed forms newest first. Forms removed from forms_ by a case are not freed again
  // here.
  ~InstallTree() override {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) FreeTestForm(*it);
  }
  // Wraps the body in a form named F plus the number of forms streamed so far, so each form's name
  // differs; the third form is F2. The form is kept for teardown.
  TForm* Stream(const std::string& body) {
    forms_.push_back(StreamForm(
        holder_, "object F" + std::to_string(forms_.size()) + ": TForm\n" + body + "end\n"));
    return forms_.back();
  }
  // A missing component, or one of another type, records a failure naming it and returns null.
  template <class T = TInstallContainer>
  T* Find(TForm* form, const std::string& name) {
    auto* component = dynamic_cast<T*>(form->FindComponent(name));
    EXPECT_NE(component, nullptr) << name;
    return component;
  }
  // Lists helper names in index order. Together with Orders it shows both the place and the stored
  // Order of each helper.
  static std::vector<std::string> HelperNames(const TInstallContainer& container) {
    std::vector<std::string> names;
    for (int i = 0; i < container.HelperCount(); ++i) names.push_back(container.Helpers(i)->Name());
    return names;
  }
  static std::vector<std::int32_t> Orders(const TInstallContainer& container) {
    std::vector<std::int32_t> orders;
    for (int i = 0; i < container.HelperCount(); ++i)
      orders.push_back(container.Helpers(i)->Order());
    return orders;
  }
  // Filters the shared log down to the codes seen by one receiver, in the order they arrived.
  static std::vector<std::int32_t> Codes(const std::string& receiver) {
    std::vector<std::int32_t> codes;
    for (const TSeenMessage& m : SeenMessages()) {
      if (m.receiver == receiver) codes.push_back(m.code);
    }
    return codes;
  }

  // Owner handed to StreamForm for every form; it has no owner itself.
  TComponent holder_{nullptr};
  std::vector<TForm*> forms_;
};

// The helpers are added as H2, H0, Hn, H1. They are sorted by Order 0, 1, 2, and Hn, which has no
// stored Order, goes last. Renumbering then gives Hn 3, so Orders always equals the index within
// one type.
TEST_F(InstallTree, HelpersWithOrdersTakeTheirPlacesAndAreRenumbered) {
  TForm* form = Stream(
      "object Root: TTestGroup end\n"
      "object H2: TOrderedHelper Order = 2 end\n"
      "object H0: TOrderedHelper Order = 0 end\n"
      "object Hn: TOrderedHelper end\n"
      "object H1: TOrderedHelper Order = 1 end\n");
  auto* root = Find(form, "Root");
  for (const char* name : {"H2", "H0", "Hn", "H1"}) root->AddHelper(Find(form, name));
  EXPECT_EQ(HelperNames(*root), (std::vector<std::string>{"H0", "H1", "H2", "Hn"}));
  EXPECT_EQ(Orders(*root), (std::vector<std::int32_t>{0, 1, 2, 3}));
  // A helper that joins through its Container goes last; a new Order moves it, and the
  // renumbering gives it the place it reached.
  auto* late = TComponent::Create<TOrderedHelper>(*form);
  late->SetName("Late");
  late->SetContainer(root);
  // Late joins after four helpers, so it gets 4. SetOrder(0) moves it to the front and the others
  // shift to 1 through 4.
  EXPECT_EQ(late->Order(), 4);
  late->SetOrder(0);
  EXPECT_EQ(HelperNames(*root), (std::vector<std::string>{"Late", "H0", "H1", "H2", "Hn"}));
  EXPECT_EQ(Orders(*root), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

// Runs by registered type: groups before ordered helpers before dialogs, whatever the order of
// joining. The BDE helper is put ahead of every run.
TEST_F(InstallTree, RegisteredTypesComeFirstAndTheBdeHelperLeadsThemAll) {
  TForm* form = Stream(
      "object Root: TTestGroup end\n"
      "object Dialog: TRecordingDialog end\n"
      "object File: TOrderedHelper end\n"
      "object File2: TOrderedHelper end\n"
      "object Group: TTestGroup end\n"
      "object Bde: TInstallBDE end\n"
      "object Lone: TOrderedHelper Order = 4 end\n");
  auto* root = Find(form, "Root");
  for (const char* name : {"Dialog", "File", "Group", "File2"}) {
    Find<TInstallObject>(form, name)->SetContainer(root);
  }
  EXPECT_EQ(HelperNames(*root), (std::vector<std::string>{"Group", "File", "File2", "Dialog"}));
  // Order counts within each run of one registered type.
  EXPECT_EQ(Orders(*root), (std::vector<std::int32_t>{0, 0, 1, 0}));
  Find<TInstallObject>(form, "Bde")->SetContainer(root);
  EXPECT_EQ(HelperNames(*root),
            (std::vector<std::string>{"Bde", "Group", "File", "File2", "Dialog"}));
  EXPECT_EQ(Orders(*root), (std::vector<std::int32_t>{0, 0, 0, 1, 0}));
  // Without a container a new Order is ignored.
  auto* lone = Find<TInstallObject>(form, "Lone");
  // Lone has no container, so the new Order is dropped and the streamed 4 stays.
  lone->SetOrder(1);
  EXPECT_EQ(lone->Order(), 4);
}

// Loading keeps the stored Orders as they stand, so 3, 1, 0, 7 are not renumbered. Within a type
// the form order holds, so Second stays ahead of First; Bde still leads the list.
TEST_F(InstallTree, AStreamedFormKeepsItsHelpersInFormOrderWithTheirStoredOrders) {
  TForm* form = Stream(
      "object Root: TTestGroup end\n"
      "object Second: TOrderedHelper Container = Root Order = 1 end\n"
      "object First: TOrderedHelper Container = Root Order = 0 end\n"
      "object Dialog: TRecordingDialog Container = Root Order = 7 end\n"
      "object Bde: TInstallBDE Container = Root Order = 3 end\n");
  auto* root = Find(form, "Root");
  EXPECT_EQ(HelperNames(*root), (std::vector<std::string>{"Bde", "Second", "First", "Dialog"}));
  EXPECT_EQ(Orders(*root), (std::vector<std::int32_t>{3, 1, 0, 7}));
  // The container's default destination came with the container, outside loading only.
  EXPECT_EQ(Find(form, "First")->DestDirType(), nullptr);
}

// Each case sets before, then value, and expects after. From {itFull}, asking for {itFull,
// itAlways} leaves only itAlways. From {itAlways}, the same request leaves only itFull. From
// {itAlways}, an empty request leaves {itAlways}.
TEST_F(InstallTree, InstallTypesNeverHoldAlwaysBesideOthers) {
  TForm* form = Stream("object Root: TTestGroup end\n");
  auto* root = Find(form, "Root");
  struct Case {
    TInstallTypeSet before, value, after;
  } cases[] = {
      {{itAlways}, {}, {itAlways}},
      {{itFull}, {itFull, itAlways}, {itAlways}},
      {{itAlways}, {itFull, itAlways}, {itFull}},
      {{itAlways}, {itAlways}, {itAlways}},
      {{itAlways}, {itCompact, itCustom}, {itCompact, itCustom}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    root->SetInstallTypes(cases[i].before);
    // Confirms the starting set first, since setting it can itself rewrite what was asked for.
    ASSERT_EQ(root->InstallTypes(), cases[i].before);
    root->SetInstallTypes(cases[i].value);
    EXPECT_EQ(root->InstallTypes(), cases[i].after);
  }
}

// Left is excluded, so LeftDialog sees only the first code of Left. Each container's messages
// reach only the dialogs below it: Inner sees Group's, and Top sees Install's. Install's closing
// codes come after the whole subtree.
TEST_F(InstallTree, AWalkSendsItsMessagesInOrderToEachContainersOwnDialogs) {
  TForm* form = Stream(
      "object Install: TInstall end\n"
      "object Top: TRecordingDialog Container = Install end\n"
      "object Group: TTestGroup Container = Install end\n"
      "object Inner: TRecordingDialog Container = Group end\n"
      "object Left: TTestGroup Container = Install end\n"
      "object LeftDialog: TRecordingDialog Container = Left end\n");
  auto* install = Find<TInstall>(form, "Install");
  Find(form, "Left")->Include = false;
  install->InstallTree();
  const std::vector<TSeenMessage> expected = {
      {"Top", "Install", -990},
      {"Top", "Install", -999},
      // The install object reads the archive's directory once, with its status text.
      {"Top", "Install", -984},
      {"Top", "Install", -974},
      {"Top", "Install", -973},
      {"Top", "Install", -983},
      {"Top", "Install", -992},
      {"Inner", "Group", -990},
      {"Inner", "Group", -999},
      {"Inner", "Group", -992},
      {"Inner", "Group", -996},
      {"Inner", "Group", -989},
      {"LeftDialog", "Left", -990},
      {"Top", "Install", -996},
      {"Top", "Install", -989},
  };
  EXPECT_EQ(SeenMessages(), expected);

  // An install type outside the container's: entered and included, nothing installed.
  SeenMessages().clear();
  auto* group = Find(form, "Group");
  // The group allows only itFull while itCompact is current, so Inner receives only the two entry
  // codes and no install codes.
  group->SetInstallTypes({itFull});
  group->SetCurrentInstallType(itCompact);
  group->Install();
  EXPECT_EQ(Codes("Inner"), (std::vector<std::int32_t>{-990, -999}));

  // Status texts travel in their parameter object; the run's start codes keep their order.
  SeenMessages().clear();
  // Clears earlier texts so the check below sees only this status text.
  Find<TRecordingDialog>(form, "Top")->Texts.clear();
  install->ShowStatusMessage("Reading file information...");
  install->HideStatusMessage();
  // Show and hide give the first two codes; the run's start codes follow in kRunStartCodes order.
  for (std::int32_t code : kRunStartCodes) install->SendDialogMessage(install, code, nullptr);
  EXPECT_EQ(Codes("Top"),
            (std::vector<std::int32_t>{-974, -973, -986, -976, -975, -982, -981, -977}));
  EXPECT_EQ(Find<TRecordingDialog>(form, "Top")->Texts,
            std::vector<std::string>{"Reading file information..."});
  // Inner belongs to Group, so messages Install sends to itself never reach it.
  EXPECT_TRUE(Codes("Inner").empty());
}

TEST_F(InstallTree, ARefusingReceiverStopsTheBroadcastAndAGoneHelperIsNotAsked) {
  TForm* form = Stream(
      "object Root: TTestGroup end\n"
      "object A: TRecordingDialog Container = Root end\n"
      "object B: TRecordingDialog Container = Root end\n"
      "object C: TRecordingDialog Container = Root end\n");
  auto* root = Find(form, "Root");
  // B throws on -988. MessageOf returns the thrown text, and C never sees the code.
  Find<TRecordingDialog>(form, "B")->RaiseOn = -988;
  EXPECT_EQ(MessageOf([&] { root->SendDialogMessage(root, -988, nullptr); }),
            "receiver refused -988");
  EXPECT_EQ(Codes("C"), std::vector<std::int32_t>{});
  // A receiver that frees the next one: the broadcast ends at the list's real end.
  SeenMessages().clear();
  auto* a = Find<TRecordingDialog>(form, "A");
  // A frees B during the -987 broadcast. C still receives it, and B is dropped from the helper
  // list.
  a->FreeOnCode = -987;
  a->FreeTarget = form->FindComponent("B");
  root->SendDialogMessage(root, -987, nullptr);
  EXPECT_EQ(SeenMessages(), (std::vector<TSeenMessage>{{"A", "Root", -987}, {"C", "Root", -987}}));
  EXPECT_EQ(HelperNames(*root), (std::vector<std::string>{"A", "C"}));
}

TEST_F(InstallTree, CyclesAreRefusedAndLeaveTheListsAlone) {
  TForm* form = Stream(
      "object Root: TTestGroup end\n"
      "object Group: TTestGroup Container = Root end\n"
      "object Sub: TTestGroup Container = Group end\n");
  auto* root = Find<TTestGroup>(form, "Root");
  auto* sub = Find<TTestGroup>(form, "Sub");
  // Root would sit below Sub, which is below Group, which is below Root. Both this and Root below
  // itself are refused, and Root's container stays null with Sub's list empty.
  EXPECT_EQ(MessageOf([&] { root->SetContainer(sub); }), "Circular reference");
  EXPECT_EQ(MessageOf([&] { root->SetContainer(root); }), "Circular reference");
  EXPECT_EQ(root->Container(), nullptr);
  EXPECT_EQ(HelperNames(*sub), std::vector<std::string>{});
  EXPECT_EQ(MessageOf([&] { root->AddHelper(nullptr); }),
            "Cannot add a blank base helper component to Root");
}

TEST_F(InstallTree, MessagesOfTheTreeWordForWord) {
  TForm* form = Stream("object Root: TTestGroup end\nobject Plain: TOrderedHelper end\n");
  auto* root = Find(form, "Root");
  // A bare TInstallObject has no registered type, so asking for one throws.
  TInstallObject bare(nullptr);
  EXPECT_EQ(MessageOf([&] { bare.RegisteredType(); }), "Class must declare a registered type");
  // Root has no helpers, so index 3 is out of range; the message names the container and the
  // index.
  EXPECT_EQ(MessageOf([&] { root->Helpers(3); }),
            "Tried to reference a helper component in the following component: Root. The "
            "following index was used: 3");
  // An index and a class go to HelperOfClass; the message reports both.
  EXPECT_EQ(MessageOf([&] { root->HelperOfClass(0, TFileContainer::StaticClassInfo()); }),
            "Bad call to the Comp procedure which returns a TInstallObject for a "
            "TInstallContainer component. The parameters are probably reversed. Index: 0, "
            "ComponentType: TFileContainer");
  TInstallContainerList containers;
  EXPECT_EQ(MessageOf([&] { containers.Add(nullptr); }),
            "Cannot add a blank entry to the TInstallContainerList object");
  TCustomInstallFileList files;
  EXPECT_EQ(MessageOf([&] { files.Add(nullptr); }),
            "Cannot add a blank entry to the TCustomInstallFileList object");
  // A non-empty start value shows the out parameter is emptied even when the search fails.
  std::string folder = "sentinel";
  EXPECT_EQ(MessageOf([&] { FindLibraryDirectory(true, folder); }),
            "Cannot find the the Tamberly directory on the VCL library search path");
  EXPECT_EQ(folder, "");
}

// The group is on one form while its files are on another and on no form. FreeFiles frees Readme,
// which its form owns, and Readme leaves the group's list. Loose, which has no owner, and Dialog
// stay listed, with Loose ahead.
TEST_F(InstallTree, AGroupFreesItsOwnFilesWhereverTheyLie) {
  TForm* groups = Stream("object Group: TTestGroup end\n");
  TForm* files = Stream(
      "object Readme: TInstallFile end\n"
      "object Dialog: TRecordingDialog end\n");
  auto* group = Find(groups, "Group");
  Find<TInstallObject>(files, "Readme")->SetContainer(group);
  Find<TInstallObject>(files, "Dialog")->SetContainer(group);
  TInstallFile loose(nullptr);
  loose.SetName("Loose");
  loose.SetContainer(group);
  static_cast<TFileContainer*>(group)->FreeFiles();
  EXPECT_EQ(files->FindComponent("Readme"), nullptr);
  // Only what an owner holds is freed; the rest stays listed.
  EXPECT_EQ(HelperNames(*group), (std::vector<std::string>{"Loose", "Dialog"}));
}

TEST_F(InstallTree, OneInstallObjectOnAForm) {
  Stream("object Install: TInstall end\n");
  // The refused second form is never pushed, so forms_.back() below is still the Install form.
  EXPECT_EQ(MessageOf([&] { Stream("object Second: TInstall end\n"); }),
            "Form TestForm, line 2: The TInstall component does not currently support the use of 2 "
            "TInstall components in the same project");
  // A plain component owner is not a form, so creating a TInstall under it is refused.
  TComponent owner(nullptr);
  FreeTestForm(forms_.back());
  forms_.pop_back();
  EXPECT_EQ(MessageOf([&] { TComponent::Create<TInstall>(owner); }),
            "The owner of the TInstall component must be a form");
  // Freeing the form and the refused creation both leave GlobalInstall null.
  EXPECT_EQ(GlobalInstall, nullptr);
}

// The stored State = ifsInstall is read back as ifsNone, and loading sends no dialog message.
TEST_F(InstallTree, FormDataNeverStartsAnOperation) {
  TForm* form = Stream(
      "object Install: TInstall end\n"
      "object Uninstaller: TUninstallEXE Container = Install State = ifsInstall\n"
      "  FileName = 'uninstall.exe' end\n"
      "object Dialog: TRecordingDialog Container = Uninstaller end\n");
  auto* uninstaller = Find<TCustomInstallFile>(form, "Uninstaller");
  EXPECT_EQ(uninstaller->State(), ifsNone);
  EXPECT_TRUE(SeenMessages().empty());
  EXPECT_TRUE(uninstaller->Net());
}

// In design mode a new file joins GlobalInstall and takes the default specifiers found on the form
// by name. The file itself is unnamed, so the helper list shows one empty name.
TEST_F(InstallTree, AComponentMadeInTheDesignerStartsBelowTheInstallObject) {
  TForm* form = Stream("object Install: TInstall end\n");
  form->SetDesigning(true);
  auto* file = TComponent::Create<TInstallFile>(*form);
  EXPECT_EQ(file->Container(), GlobalInstall);
  EXPECT_EQ(file->DestDirType(), form->FindComponent("psContainerDestDir"));
  EXPECT_EQ(file->ArchiveFileType(), form->FindComponent("psContainerArchiveFile"));
  EXPECT_EQ(HelperNames(*GlobalInstall), std::vector<std::string>{""});
  // Loaded from a form that stored none of them: the defaults go again.
  file->Loaded();
  EXPECT_EQ(file->Container(), nullptr);
  EXPECT_EQ(file->DestDirType(), nullptr);
  EXPECT_EQ(file->ArchiveFileType(), nullptr);
  EXPECT_EQ(GlobalInstall->HelperCount(), 0);
  // At run time nothing of this happens.
  form->SetDesigning(false);
  // Outside design mode a new file has no container.
  EXPECT_EQ(TComponent::Create<TInstallFile>(*form)->Container(), nullptr);
}

// Three forms: the install object with its specifiers, a group on another form below it, and
// a third form whose dialog and group hang below both.
class CrossFormTree : public InstallTree {
 protected:
  // Each call streams three new forms and links them across forms. Group and Leaf go below Install
  // and Group; GroupDialog goes below Group; LeafDialog goes below Install.
  void Build() {
    install_ = Stream("object Install: TInstall end\n");
    groups_ = Stream("object Group: TTestGroup end\nobject GroupDialog: TRecordingDialog end\n");
    leaves_ = Stream("object Leaf: TTestGroup end\nobject LeafDialog: TRecordingDialog end\n");
    auto* install = Find(install_, "Install");
    auto* group = Find<TTestGroup>(groups_, "Group");
    group->SetContainer(install);
    Find<TInstallObject>(groups_, "GroupDialog")->SetContainer(group);
    Find<TInstallObject>(leaves_, "Leaf")->SetContainer(group);
    Find<TInstallObject>(leaves_, "LeafDialog")->SetContainer(install);
    // The leaf's destination is the group's, whose specifier lies on the first form.
    ASSERT_NE(Find(leaves_, "Leaf")->DestDirType(), nullptr);
  }
  TForm* install_ = nullptr;
  TForm* groups_ = nullptr;
  TForm* leaves_ = nullptr;
};

// Captures the container count before any Build so that each of the six permutations can be
// checked against it.
TEST_F(CrossFormTree, FormsHoldingTreesGoInEveryOrder) {
  const int containersBefore = GlobalContainerList->Count();
  std::array<int, 3> order = {0, 1, 2};
  do {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    Build();
    std::array<TForm*, 3> forms = {install_, groups_, leaves_};
    // The three forms are freed by hand here, so they leave forms_ and the destructor does not
    // free them a second time.
    forms_.clear();
    for (int i = 0; i < 3; ++i) {
      FreeTestForm(forms[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])]);
      // What is left still walks and broadcasts.
      for (int j = 0; j < GlobalContainerList->Count(); ++j) {
        TInstallContainer* left = GlobalContainerList->Items(j);
        left->SendDialogMessage(left, -987, nullptr);
        left->GetDestDir();
        for (int k = 0; k < left->HelperCount(); ++k) EXPECT_NE(left->Helpers(k), nullptr);
      }
    }
    EXPECT_EQ(GlobalContainerList->Count(), containersBefore);
    // After all three forms go, no path specifier is left registered and GlobalInstall is cleared.
    EXPECT_EQ(AllPathSpecifiers->Count(), 0);
    EXPECT_EQ(StandardPathSpecifiers->Count(), 0);
    EXPECT_EQ(GlobalInstall, nullptr);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(CrossFormTree, AContainerThatGoesLeavesItsHelpersWithoutIt) {
  Build();
  auto* leaf = Find<TTestGroup>(leaves_, "Leaf");
  // Freeing Group's form takes Group, and with it the leaf's container and both defaults. Install
  // keeps only LeafDialog.
  FreeTestForm(groups_);
  // Removed from forms_ so the destructor does not free it again.
  forms_.erase(std::find(forms_.begin(), forms_.end(), groups_));
  EXPECT_EQ(leaf->Container(), nullptr);
  // The default destination went with the container; the archive default too.
  EXPECT_EQ(leaf->DestDirType(), nullptr);
  EXPECT_EQ(leaf->ArchiveFileType(), nullptr);
  auto* install = Find(install_, "Install");
  EXPECT_EQ(HelperNames(*install), std::vector<std::string>{"LeafDialog"});
  // A specifier that goes leaves no reference behind, on any form.
  auto* dialog = Find<TInstallObject>(leaves_, "LeafDialog");
  ASSERT_NE(dialog->DestDirType(), nullptr);
  // LeafDialog's specifier lives on the install form; freeing that form clears the reference on
  // the third form.
  FreeTestForm(install_);
  forms_.erase(std::find(forms_.begin(), forms_.end(), install_));
  EXPECT_EQ(dialog->DestDirType(), nullptr);
  EXPECT_EQ(dialog->Container(), nullptr);
}

}  // namespace
