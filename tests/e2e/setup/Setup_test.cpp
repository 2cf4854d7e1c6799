// The ways setup.exe ends without installing: no "files.inf", no source folder, a damaged
// archive, Cancel in the copy window. And the build machine's -b, whose self-extracting
// program setup installs from with -e.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/setup/SetupTestSupport.h"

namespace {

using namespace setup_test;

// The tracking key of a setup program (setup.exe unless told): the key below the installers'
// own whose Path names the program; empty when there is none.
std::string SetupTrackingKey(const std::string& program = e2e::UnixToWindowsPath(SETUP_EXE)) {
  const std::string parent = std::string(kTrackingKeys) + "\\Install";
  if (!e2e::KeyExists(HKEY_LOCAL_MACHINE, parent)) return "";
  const std::string setup = Lower(program);
  for (const std::string& name : e2e::SubKeyNames(HKEY_LOCAL_MACHINE, parent)) {
    const std::string key = parent + "\\" + name;
    const std::optional<std::string> program = e2e::ReadString(HKEY_LOCAL_MACHINE, key, "Path");
    if (program && Lower(*program) == setup) return key;
  }
  return "";
}

class SetupFailures : public SetupTest {};

TEST_F(SetupFailures, WithoutFilesInfOneMessageAndTheEnd) {
  e2e::Process setup = StartSetup(SourceSwitch());
  auto [box, text] = NextMessage(setup);
  EXPECT_EQ(text, kNotFound);
  Answer(box, "OK");
  EXPECT_FALSE(MessageBoxBeforeExit(setup));
  EXPECT_EQ(setup.ExitCode(kStepMs), 1u);
  EXPECT_FALSE(e2e::FileExists(saver_.Path()));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
}

// A first file whose name begins with a blank would name the product " kestrel": a record that
// the uninstaller, which reads the name after the blanks that follow its own file name, could
// never find again. The archive holds the file under that name, so only the name stops it.
TEST_F(SetupFailures, AProductNameBeginningWithABlankIsRefusedBeforeAnythingIsWritten) {
  const std::string saverLine = "C:\\build\\ kestrel.scr";
  WriteFiles1(source_.File("files.1"), {{0, kPackageLine, source_.File("kestrel.vpk")},
                                        {1, saverLine, source_.File("kestrel.scr")},
                                        {5, kUninstallerLine, source_.File("uninstall.exe")}});
  e2e::WriteWholeFile(filesInf_.Path(),
                      saverLine + "\r\n" + kPackageLine + "\r\n" + kUninstallerLine + "\r\n");
  SystemFileGuard blankSaver{" kestrel.scr"};
  e2e::ScopedRegistryKey blankRecord{HKEY_LOCAL_MACHINE,
                                     std::string(kUninstallList) + "\\ kestrel"};

  e2e::Process setup = StartSetup(SourceSwitch());
  HWND box = nullptr, good = nullptr;
  e2e::WaitOrThrow(
      [&] {
        box = e2e::FindTopLevel(
            {.className = "#32770", .processId = setup.Id(), .visibleOnly = true});
        good = e2e::FindTopLevel(
            {.caption = std::string(kGoodCaption), .processId = setup.Id(), .visibleOnly = true});
        return box != nullptr || good != nullptr;
      },
      kRunMs, "setup's refusal or its result");
  ASSERT_EQ(good, nullptr) << "installed as \" kestrel\"";
  auto [shown, text] = NextMessage(setup);
  EXPECT_EQ(text, "The first file in files.inf does not give the product a name");
  Answer(shown, "OK");
  EXPECT_FALSE(MessageBoxBeforeExit(setup));
  EXPECT_EQ(setup.ExitCode(kStepMs), 1u);
  for (const std::string& path :
       {blankSaver.Path(), saver_.Path(), package_.Path(), uninstaller_.Path()}) {
    EXPECT_FALSE(e2e::FileExists(path)) << path;
  }
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallList) + "\\ kestrel"));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
}

TEST_F(SetupFailures, WithoutTheSourceFolderTheIncompletePageThenTheLoadingProgramMessage) {
  WriteFilesInf();
  e2e::Process setup = StartSetup("");
  HWND bad = WaitForWindow(setup, kBadCaption);
  e2e::SaveBmp(e2e::CaptureWindow(bad), ShotPath("setup-incomplete.bmp"));
  Answer(bad, "Finish");
  auto [box, text] = NextMessage(setup);
  EXPECT_EQ(text.rfind(kNoSourceFolderStart, 0), 0u) << text;
  Answer(box, "OK");
  EXPECT_EQ(setup.ExitCode(kStepMs), 1u);
  EXPECT_FALSE(e2e::FileExists(saver_.Path()));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
}

// A self-extracting program whose trailer says it holds no "files.1": the install says that it
// cannot find the archive in the program, instead of reading the loading program as one.
TEST_F(SetupFailures, ASelfExtractingProgramWithoutFilesArchiveSaysItsTrailerIsNoUse) {
  WriteFilesInf();
  e2e::WriteWholeFile(source_.File("kestrel.exe"),
                      SelfExtractingProgram(NoiseBytes(5000), NoiseBytes(3000), ""));
  e2e::Process setup = StartSetup(SourceSwitch() + " -ekestrel.exe");
  HWND bad = WaitForWindow(setup, kBadCaption);
  Answer(bad, "Finish");
  auto [box, text] = NextMessage(setup);
  EXPECT_EQ(text, "Could not read the extraction info from the archive file " +
                      source_.File("kestrel.exe") +
                      " when trying to find the correct offset into the self extracting file");
  Answer(box, "OK");
  EXPECT_EQ(setup.ExitCode(kStepMs), 1u);
  EXPECT_FALSE(e2e::FileExists(saver_.Path()));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
}

// A failure once the run has made its tracking key (here a damaged archive): "Setup
// incomplete", then the message; the key stays, so that the next run of this setup finds it.
TEST_F(SetupFailures, ADamagedArchiveIsReportedAndTheTrackingKeyStays) {
  WriteFilesInf();
  e2e::WriteWholeFile(source_.File("files.1"), NoiseBytes(4096));
  e2e::Process setup = StartSetup(SourceSwitch());
  Answer(WaitForWindow(setup, kBadCaption), "Finish");
  auto [box, text] = NextMessage(setup);
  EXPECT_EQ(text, kCorruptArchiveMessage);
  Answer(box, "OK");
  EXPECT_EQ(setup.ExitCode(kStepMs), 1u);
  EXPECT_FALSE(e2e::FileExists(saver_.Path()));
  EXPECT_NE(SetupTrackingKey(), "");
}

// A package large enough to be stopped half-way; the system directory holds older copies.
class CancelledInstall : public SetupTest {
 protected:
  std::size_t PackageSize() const override { return 48u << 20; }
};

TEST_F(CancelledInstall, CancelGivesTheIncompletePageWithoutAMessageAndKeepsTheFiles) {
  WriteFilesInf();
  for (const SystemFileGuard* file : {&saver_, &package_, &uninstaller_}) {
    e2e::WriteWholeFile(file->Path(), "the copy installed before");
  }
  e2e::Process setup = StartSetup(SourceSwitch());
  HWND copy = WaitForWindow(setup, kCopyCaption);
  {
    // Held still while the pointer goes to Cancel and clicks: the click is handled as soon
    // as the copy goes on.
    e2e::SuspendedProcess held(setup.Id());
    // The run has made its tracking key before it copies.
    EXPECT_NE(SetupTrackingKey(), "");
    HWND cancel = e2e::WaitForChild(copy, {.caption = "Cancel"}, kStepMs);
    e2e::ClickCenter(cancel, e2e::MouseButton::Left);
  }
  HWND bad = WaitForWindow(setup, kBadCaption);
  EXPECT_EQ(
      e2e::FindTopLevel({.className = "#32770", .processId = setup.Id(), .visibleOnly = true}),
      nullptr);
  Answer(bad, "Finish");
  EXPECT_FALSE(MessageBoxBeforeExit(setup));
  EXPECT_EQ(setup.ExitCode(kStepMs), 2u);
  for (const SystemFileGuard* file : {&saver_, &package_, &uninstaller_}) {
    SCOPED_TRACE(file->Path());
    EXPECT_EQ(e2e::ReadWholeFile(file->Path()), "the copy installed before");
  }
  // A user abort leaves nothing for a later run to find.
  EXPECT_EQ(SetupTrackingKey(), "");
}

// Cancel in a setup that the loading program unpacked into a folder of its own and started
// with -c: the same incomplete page and exit code, and then the unpacked copy, its folder and
// the run's tracking key are gone; the source folder stays as it was.
TEST_F(CancelledInstall, CancelInAnUnpackedSetupRemovesTheCopyAndItsTrackingKey) {
  WriteFilesInf();
  e2e::TempFolder unpacked("setup-unpacked");
  const std::string program = unpacked.File("setup.exe");
  e2e::CopyFileTo(e2e::UnixToWindowsPath(SETUP_EXE), program);
  const std::vector<std::string> sourceFiles = e2e::ListDirectory(source_.Path());
  e2e::Process setup = e2e::Process::Start(program, SourceSwitch() + " -c");
  HWND copy = WaitForWindow(setup, kCopyCaption);
  {
    e2e::SuspendedProcess held(setup.Id());
    EXPECT_NE(SetupTrackingKey(program), "");
    HWND cancel = e2e::WaitForChild(copy, {.caption = "Cancel"}, kStepMs);
    e2e::ClickCenter(cancel, e2e::MouseButton::Left);
  }
  Answer(WaitForWindow(setup, kBadCaption), "Finish");
  EXPECT_FALSE(MessageBoxBeforeExit(setup));
  EXPECT_EQ(setup.ExitCode(kStepMs), 2u);
  EXPECT_EQ(SetupTrackingKey(program), "");
  // The clean-up batch runs as setup ends.
  e2e::WaitUntil([&] { return !e2e::DirectoryExists(unpacked.Path()); }, kStepMs);
  EXPECT_FALSE(e2e::DirectoryExists(unpacked.Path()));
  EXPECT_EQ(e2e::ListDirectory(source_.Path()), sourceFiles);
}

// setup.exe started with -b on the build machine: "BUILD.INF" beside it names the build
// folder, which holds the loading program; "files.inf" names the product's files, which lie
// where it says.
class SetupBuild : public SetupTest {
 protected:
  // The build as a user runs it: its exit code.
  std::uint32_t Build(const BuildFolder& folder) {
    const BuildMachineFiles machine(source_);
    return RunToItsEnd(folder.Setup(), "-b");
  }
};

TEST_F(SetupBuild, BuildInfBesideSetupBuildsBothArchivesAndTheSelfExtractingProgram) {
  WriteFilesInf();
  const BuildFolder folder;
  EXPECT_EQ(Build(folder), 0u);

  const std::string setup1 = folder.Out("setup.1");
  const std::string files1 = folder.Out("files.1");
  ASSERT_TRUE(e2e::FileExists(setup1));
  ASSERT_TRUE(e2e::FileExists(files1));
  const std::string setupArchive = e2e::ReadWholeFile(setup1);
  const std::string filesArchive = e2e::ReadWholeFile(files1);
  const std::vector<std::string> loaderEntries = ArchiveEntries(setup1);
  ASSERT_EQ(loaderEntries.size(), 1u);
  // setup packs itself, under the path it was started from.
  EXPECT_EQ(Lower(loaderEntries[0]), Lower(folder.Setup()));
  // The product's files under the paths "files.inf" gives, in the order they install.
  std::vector<std::string> products = ArchiveEntries(files1);
  for (std::string& path : products) path = Lower(path);
  EXPECT_EQ(products, (std::vector<std::string>{Lower(kPackageLine), Lower(kSaverLine),
                                                Lower(kUninstallerLine)}));

  const std::string loader = BuildFolder::Loader();
  const std::string program = e2e::ReadWholeFile(folder.Out("setup.exe"));
  ASSERT_EQ(program.size(), loader.size() + setupArchive.size() + filesArchive.size() + 136);
  EXPECT_EQ(program.substr(0, loader.size()), loader);
  const std::int32_t s1 = static_cast<std::int32_t>(setupArchive.size());
  const std::int32_t f1 = static_cast<std::int32_t>(filesArchive.size());
  const std::int32_t l = static_cast<std::int32_t>(loader.size());
  const TSelfExtractorTrailer trailer = TrailerOf(program);
  EXPECT_EQ(trailer.Tag.Text(), "SELFEXTRACTING");
  EXPECT_EQ(trailer.SetupFirst, l);
  EXPECT_EQ(trailer.SetupLast, l + s1 - 1);
  EXPECT_EQ(trailer.FilesFirst, l + s1);
  EXPECT_EQ(trailer.FilesLast, l + s1 + f1 - 1);
  EXPECT_EQ(program.substr(l, s1), setupArchive);
  EXPECT_EQ(program.substr(l + s1, f1), filesArchive);
  // Both archives read in place inside the program.
  EXPECT_EQ(ArchiveEntries(folder.Out("setup.exe"), trailer.SetupFirst), loaderEntries);
  EXPECT_EQ(ArchiveEntries(folder.Out("setup.exe"), trailer.FilesFirst), ArchiveEntries(files1));

  // A second build replaces what the first appended instead of stacking onto it.
  EXPECT_EQ(Build(folder), 0u);
  EXPECT_EQ(e2e::ReadWholeFile(folder.Out("setup.exe")).size(), program.size());
}

// What a user ships is the self-extracting program alone: setup started with -e on it, in
// its folder, installs the product from the archive inside it.
TEST_F(SetupBuild, TheBuiltSelfExtractingProgramInstallsTheProduct) {
  WriteFilesInf();
  const BuildFolder folder;
  ASSERT_EQ(Build(folder), 0u);
  e2e::RemoveFile(folder.Out("setup.1"));
  e2e::RemoveFile(folder.Out("files.1"));

  e2e::Process setup = StartSetup("-s" + folder.Out() + " -esetup.exe");
  HWND good = WaitForWindow(setup, kGoodCaption);
  Answer(good, "Finish");
  EXPECT_EQ(setup.ExitCode(kStepMs), 0u);
  ExpectTheProductsFilesInstalled();
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord, "DisplayName"), "kestrel");
  // The installed files, the record and the screen saver setting go back with the fixture.
}

// Without "files.inf" the build does not know the product: it says so, builds no archive of
// the product and ends with the failure's exit code.
TEST_F(SetupBuild, WithoutFilesInfTheBuildSaysSoAndEndsWithOne) {
  const BuildFolder folder;
  e2e::Process build = e2e::Process::Start(folder.Setup(), "-b");
  auto [box, text] = NextMessage(build);
  EXPECT_EQ(text, kNotFound);
  Answer(box, "OK");
  EXPECT_EQ(build.ExitCode(kStepMs), 1u);
  EXPECT_FALSE(e2e::FileExists(folder.Out("files.1")));
  EXPECT_EQ(e2e::ReadWholeFile(folder.Out("setup.exe")), BuildFolder::Loader());
}

// A first line of "BUILD.INF" with no folder on it is refused as a missing one: said in a box,
// the failure's exit code, and nothing built, neither in the folder setup runs in nor in the
// build folder named on the next line.
TEST_F(SetupBuild, ABlankFirstLineOfBuildInfIsRefusedAndNothingIsBuilt) {
  WriteFilesInf();
  const BuildMachineFiles machine(source_);
  for (const char* line : {"", "   "}) {
    SCOPED_TRACE("first line '" + std::string(line) + "'");
    const BuildFolder folder;
    const e2e::TempFolder current{"setupbuild-current"};
    e2e::WriteWholeFile(folder.BuildInf(), std::string(line) + "\r\n" + folder.Out() + "\r\n");
    e2e::Process build = e2e::Process::Start(folder.Setup(), "-b", current.Path());
    auto [box, text] = NextMessage(build);
    EXPECT_EQ(text, "Must be 1 line in BUILD.INF. This line should specify the build directory");
    Answer(box, "OK");
    EXPECT_EQ(build.ExitCode(kRunMs), 1u);
    EXPECT_EQ(e2e::ListDirectory(current.Path()), std::vector<std::string>{});
    EXPECT_EQ(e2e::ListDirectory(folder.Out()), std::vector<std::string>{"setup.exe"});
    EXPECT_EQ(e2e::ReadWholeFile(folder.Out("setup.exe")), BuildFolder::Loader());
  }
}

}  // namespace
