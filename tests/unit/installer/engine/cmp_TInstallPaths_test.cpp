// Path specifiers: every standard one against what Windows itself answers, their checks and
// messages word for word, the lists, and the fourteen made for the first install container.
#include "installer/components/engine/cmp_TInstallPaths.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <shlobj.h>

#include "tests/e2e/driver/Registry.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

// Asks the shell for the folder that csidl names as it stands now, failing the current test unless
// the call returns S_OK; the zeroed buffer makes a failed call yield an empty string.
std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << csidl;
  return path;
}

// The return value is ignored: on failure the zeroed buffer gives an empty string, which
// WindowsFoldersComeFromWindows rejects before comparing.
std::string SystemFolder() {
  char path[MAX_PATH] = {};
  GetSystemDirectoryA(path, MAX_PATH);
  return path;
}

std::string WindowsFolder() {
  char path[MAX_PATH] = {};
  GetWindowsDirectoryA(path, MAX_PATH);
  return path;
}

// The constructor registers the engine test classes before any form is streamed. The destructor
// frees the forms newest first and deletes the database engine key that a test may have written,
// so the next test reads the default folder again.
class PathSpecifiers : public testing::Test {
 protected:
  PathSpecifiers() { RegisterEngineTestClasses(); }
  ~PathSpecifiers() override {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) FreeTestForm(*it);
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, kDatabaseEngineKey);
  }
  // Each form's object is named from the count of forms so far (S0, S1, ...), which keeps names
  // apart; the form is kept for the destructor to free.
  TForm* Stream(const std::string& body) {
    forms_.push_back(StreamForm(
        holder_, "object S" + std::to_string(forms_.size()) + ": TForm\n" + body + "end\n"));
    return forms_.back();
  }
  // FindByClass raises "Could not find the path specifier" when the list holds no T (see the last
  // test), so use this only after a stream has made the fourteen.
  template <class T>
  T& Standard() {
    return *StandardPathSpecifiers->FindByClass<T>();
  }

  // The holder owns every streamed form; forms_ keeps their order so they are freed in reverse.
  TComponent holder_{nullptr};
  std::vector<TForm*> forms_;
};

// Streaming a second form must add no specifiers: it holds only its group, and both lists stay at
// fourteen.
TEST_F(PathSpecifiers, TheFirstContainerOnAFormBringsTheFourteenAndOnlyOnce) {
  TForm* first = Stream("object Install: TInstall end\n");
  const char* names[] = {"psBDEDLL",           "psCommonFiles",  "psContainerArchiveFile",
                         "psContainerDestDir", "psDesktopMenu",  "psInstallSource",
                         "psMainInstall",      "psProgramFiles", "psProgramMenu",
                         "psStartMenu",        "psStartupMenu",  "psSystem",
                         "psMainArchiveFile",  "psWindow"};
  // Fourteen specifiers come first, at indices 0 to 13 in the order of names, then the Install
  // object itself at index 14.
  ASSERT_EQ(first->ComponentCount(), 15);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(names[i]);
    auto* specifier = dynamic_cast<TStandardPathSpecifier*>(first->Components(i));
    ASSERT_NE(specifier, nullptr);
    EXPECT_EQ(specifier->Name(), names[i]);
    EXPECT_EQ(specifier->StandardName(), names[i]);
  }
  EXPECT_EQ(StandardPathSpecifiers->Count(), 14);
  TForm* second = Stream("object Group: TTestGroup end\n");
  EXPECT_EQ(second->ComponentCount(), 1);
  EXPECT_EQ(AllPathSpecifiers->Count(), 14);
  // The install object's defaults are the standard ones of the first form.
  auto* install = GlobalInstall;
  // The defaults point at the first form's components, so freeing that form while the install
  // object lives would leave them dangling.
  EXPECT_EQ(install->DestDirType(), first->FindComponent("psProgramFiles"));
  EXPECT_EQ(install->ArchiveFileType(), first->FindComponent("psMainArchiveFile"));
}

// The comparison is SameText, because the engine and the shell may differ in letter case.
TEST_F(PathSpecifiers, WindowsFoldersComeFromWindows) {
  Stream("object Install: TInstall end\nobject Group: TTestGroup Container = Install end\n");
  TInstallContainer* group = GlobalInstall->Helpers(0);
  struct Case {
    TCustomPathSpecifier& specifier;
    std::string expected;
  } cases[] = {
      {Standard<TpsSystem>(), SystemFolder()},
      {Standard<TpsWindow>(), WindowsFolder()},
      {Standard<TpsProgramFiles>(), ShellFolder(CSIDL_PROGRAM_FILES)},
      {Standard<TpsCommonFiles>(), ShellFolder(CSIDL_PROGRAM_FILES_COMMON)},
      {Standard<TpsDesktopMenu>(), ShellFolder(CSIDL_DESKTOPDIRECTORY)},
      {Standard<TpsStartMenu>(), ShellFolder(CSIDL_STARTMENU)},
      {Standard<TpsProgramMenu>(), ShellFolder(CSIDL_PROGRAMS)},
      {Standard<TpsStartupMenu>(), ShellFolder(CSIDL_STARTUP)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specifier.StandardName());
    // Guards against an expansion that also returns "" passing against an empty answer.
    ASSERT_FALSE(c.expected.empty());
    EXPECT_TRUE(SameText(c.specifier.Expand(group), c.expected)) << c.specifier.Expand(group);
  }
}

// The Group has DestDirType psSystem and DestDir "\\Sub", so psContainerDestDir on Sub gives
// System + "\\Sub". A trailing backslash is dropped. psMainInstall gives Program Files +
// "\\Kestrel" through the install's default psProgramFiles.
TEST_F(PathSpecifiers, ContainerAndInstallSpecifiersFollowTheTree) {
  Stream(
      "object Install: TInstall DestDir = '\\Kestrel' end\n"
      "object Group: TTestGroup Container = Install\n"
      "  ArchiveFileType = psContainerArchiveFile end\n"
      "object Sub: TTestGroup Container = Group DestDirType = psContainerDestDir end\n");
  TInstallContainer* group = GlobalInstall->Helpers(0);
  auto* sub = static_cast<TTestGroup*>(group->Helpers(0));
  group->SetDestDirType(&Standard<TpsSystem>());
  group->SetDestDir("\\Sub");
  EXPECT_EQ(Standard<TpsContainerDestDir>().Expand(sub), SystemFolder() + "\\Sub");
  group->SetDestDir("\\Sub\\");
  EXPECT_EQ(Standard<TpsContainerDestDir>().Expand(sub), SystemFolder() + "\\Sub");
  EXPECT_EQ(sub->GetDestDir(), SystemFolder() + "\\Sub");
  EXPECT_EQ(Standard<TpsMainInstall>().Expand(sub), ShellFolder(CSIDL_PROGRAM_FILES) + "\\Kestrel");

  // Without the self-extractor switch the main archive is SourceDir + "\\files.1". With it, the
  // switch value replaces the name, so "Setup.exe" gives "C:\\SRC\\Setup.exe", and a value of
  // blanks raises.
  GlobalInstall->SourceDir = "C:\\SRC";
  EXPECT_EQ(Standard<TpsInstallSource>().Expand(sub), "C:\\SRC");
  EXPECT_EQ(Standard<TpsMainArchiveFile>().Expand(sub), "C:\\SRC\\files.1");
  EXPECT_EQ(GlobalInstall->GetArchiveFile(), "C:\\SRC\\files.1");
  // The group's archive is the install object's, and so is the sub-group's below it.
  EXPECT_EQ(Standard<TpsContainerArchiveFile>().Expand(sub), "C:\\SRC\\files.1");
  GlobalInstall->Switches.Include(swSelfExtractor);
  GlobalInstall->SwitchValues[swSelfExtractor] = "Setup.exe";
  EXPECT_EQ(Standard<TpsMainArchiveFile>().Expand(sub), "C:\\SRC\\Setup.exe");
  GlobalInstall->SwitchValues[swSelfExtractor] = "   ";
  EXPECT_EQ(MessageOf([&] { Standard<TpsMainArchiveFile>().Expand(sub); }),
            "You forgot to pass in the name of the self-extracting executable. Usage example: "
            "\"-eSetup.exe\"");
  // psMainInstall refuses the install object itself as its argument.
  EXPECT_EQ(MessageOf([&] { Standard<TpsMainInstall>().Expand(GlobalInstall); }),
            "Cannot use the ddMainInstallDir path specifier for a TInstall component");

  // The containing group's GroupName goes inside the angle brackets, empty until it is set. The
  // install object, which has no group, gets the generic text.
  EXPECT_EQ(Standard<TpsContainerDestDir>().GetDescriptionFor(sub), "Path of the <> group");
  static_cast<TFileContainer*>(group)->GroupName = "Tools";
  EXPECT_EQ(Standard<TpsContainerDestDir>().GetDescriptionFor(sub), "Path of the <Tools> group");
  EXPECT_EQ(Standard<TpsContainerDestDir>().GetDescriptionFor(GlobalInstall),
            "Path of the group (container)");
}

// With no DLLPath value the folder is Program Files + the default folder. Given
// "C:\\Engine;D:\\Other", only the part before the first ';' is used.
TEST_F(PathSpecifiers, TheDatabaseEngineFolderIsTheFirstOfItsList) {
  Stream("object Group: TTestGroup end\n");
  TCustomPathSpecifier& bde = Standard<TpsBDEDLL>();
  EXPECT_EQ(bde.Expand(nullptr),
            ShellFolder(CSIDL_PROGRAM_FILES) + "\\" + kDatabaseEngineDefaultFolder);
  e2e::WriteString(HKEY_LOCAL_MACHINE, kDatabaseEngineKey, "DLLPath", "C:\\Engine;D:\\Other");
  EXPECT_EQ(bde.Expand(nullptr), "C:\\Engine");
}

// Every case is checked twice, through Validate and through Expand, expecting the same words.
// plain lives on the stack outside any form, and Free has no Container.
TEST_F(PathSpecifiers, ChecksNameWhatIsMissingWordForWord) {
  TForm* form = Stream(
      "object Group: TTestGroup end\n"
      "object Free: TTestGroup end\n"
      "object Dialog: TRecordingDialog Container = Group end\n");
  auto* freeGroup = static_cast<TInstallContainer*>(form->FindComponent("Free"));
  auto* dialogInGroup = static_cast<TInstallContainer*>(form->FindComponent("Dialog"));
  TInstallContainer plain(nullptr);
  plain.SetName("Plain");
  struct Case {
    TCustomPathSpecifier& specifier;
    TInstallContainer* obj;
    const char* message;
  } cases[] = {
      {Standard<TpsContainerArchiveFile>(), &plain,
       "Plain must be a TInstallObject to use the psContainerArchiveFile path specifier"},
      {Standard<TpsContainerDestDir>(), &plain,
       "Plain must be a TInstallObject to use the psContainerDestDir path specifier"},
      {Standard<TpsContainerArchiveFile>(), freeGroup,
       "Cannot use ddContainerArchiveFile for Free unless you assign a Container"},
      {Standard<TpsContainerDestDir>(), freeGroup,
       "Cannot use ddContainerDestDir for Free unless you assign a Container"},
      {Standard<TpsInstallSource>(), freeGroup,
       "There is no TInstall component so the path specifier could not be expanded for Free"},
      {Standard<TpsMainInstall>(), freeGroup,
       "There is no TInstall component so the path specifier could not be expanded for Free"},
      {Standard<TpsMainArchiveFile>(), freeGroup,
       "There is no TInstall component so the path specifier could not be expanded for Free"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(MessageOf([&] { c.specifier.Validate(c.obj); }), c.message);
    EXPECT_EQ(MessageOf([&] { c.specifier.Expand(c.obj); }), c.message);
  }
  // A container that is not file-related has no archive to give.
  TForm* other = Stream("object Inner: TRecordingDialog end\n");
  auto* inner = static_cast<TInstallObject*>(other->FindComponent("Inner"));
  EXPECT_EQ(MessageOf([&] { inner->SetContainer(dialogInGroup); }), "(nothing raised)");
  EXPECT_EQ(MessageOf([&] { Standard<TpsContainerArchiveFile>().Validate(inner); }),
            "Cannot use the ddContainerArchiveFile path specifier for Inner because the "
            "Container is not a TFileRelated descendant");
  // Setting an unusable specifier raises and keeps the old one.
  EXPECT_EQ(MessageOf([&] { freeGroup->SetDestDirType(&Standard<TpsContainerDestDir>()); }),
            "Cannot use ddContainerDestDir for Free unless you assign a Container");
  // The failed set leaves DestDirType as it was, null here.
  EXPECT_EQ(freeGroup->DestDirType(), nullptr);
}

// Without OnExpand the bare specifier expands to "" and describes itself as "Unspecified". No form
// is streamed here, so it is the first entry of all specifiers once constructed.
TEST_F(PathSpecifiers, ListsAndTheBareSpecifier) {
  TCustomPathSpecifier bare(nullptr);
  EXPECT_EQ(bare.Expand(nullptr), "");
  EXPECT_EQ(bare.GetDescription(), "Unspecified");
  bare.OnExpand = [](TObject*, std::string& path) { path = "C:\\Given"; };
  EXPECT_EQ(bare.Expand(nullptr), "C:\\Given");
  EXPECT_EQ(AllPathSpecifiers->IndexOf(&bare), 0);
  // No form means no standard specifiers, so the lookup raises instead of returning null.
  EXPECT_EQ(MessageOf([] { StandardPathSpecifiers->FindByClass<TpsSystem>(); }),
            "Could not find the path specifier");
  // A null entry is refused with a message rather than stored.
  TPathSpecifierList list;
  EXPECT_EQ(MessageOf([&] { list.Add(nullptr); }),
            "Tried to add a nil object to the path specifier list");
}

}  // namespace
