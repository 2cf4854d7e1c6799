// setup.exe of a traditional distribution with net files (the product's window, its install
// object distributed traditionally with a net location of the window's): the package and the
// uninstaller are net files, which the build puts on the web server and the install downloads
// over HTTP; the screen saver is a local file in an archive of its own, which the build writes
// beside the self-extracting program. No file is in the install's own archive, so the build
// writes no "files.1" and the self-extracting program holds none.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/setup/SetupTestSupport.h"

namespace {

using namespace setup_test;

class SetupMixed : public ServedSetupTest {
 protected:
  // setup's "Setup complete", which it is asked to finish; when it shows "Setup incomplete"
  // instead, the case fails with the message that follows it.
  void FinishGoodInstall(const e2e::Process& setup) {
    HWND good = nullptr, bad = nullptr;
    e2e::WaitOrThrow(
        [&] {
          good = e2e::FindTopLevel(
              {.caption = std::string(kGoodCaption), .processId = setup.Id(), .visibleOnly = true});
          bad = e2e::FindTopLevel(
              {.caption = std::string(kBadCaption), .processId = setup.Id(), .visibleOnly = true});
          return good != nullptr || bad != nullptr;
        },
        kRunMs, "setup's result");
    if (good != nullptr) {
      Answer(good, "Finish");
      return;
    }
    Answer(bad, "Finish");
    auto [box, text] = NextMessage(setup);
    ADD_FAILURE() << "Setup incomplete: " << text;
    Answer(box, "OK");
  }
};

TEST_F(SetupMixed, TheSelfExtractingProgramWithoutFilesArchiveInstallsFromItsArchivesAndOverHttp) {
  WriteFilesInf();
  const BuildFolder folder;
  {
    const BuildMachineFiles machine(source_);
    ASSERT_EQ(RunToItsEnd(folder.Setup(), "-b"), 0u);
  }
  EXPECT_EQ(e2e::ListDirectory(folder.Out()),
            (std::vector<std::string>{"files.example", "saver.1", "setup.1", "setup.exe"}));
  const std::vector<std::string> saverArchive = ArchiveEntries(folder.Out("saver.1"));
  ASSERT_EQ(saverArchive.size(), 1u);
  EXPECT_EQ(Lower(saverArchive[0]), Lower(kSaverLine));
  const std::vector<std::string> served = e2e::ListDirectory(Served(folder));
  EXPECT_EQ(served, (std::vector<std::string>{"Install1.1", "filelist.lst"}));
  for (const std::string& name : served) {
    e2e::CopyFileTo(e2e::JoinPath(Served(folder), name), e2e::JoinPath(root_, name));
  }

  // The user's folder: the self-extracting program and the screen saver's archive.
  const e2e::TempFolder user{"setupmixed"};
  for (const char* name : {"setup.exe", "saver.1"}) {
    e2e::CopyFileTo(folder.Out(name), user.File(name));
  }
  ASSERT_FALSE(TrailerOf(e2e::ReadWholeFile(user.File("setup.exe"))).HasFilesArchive());
  e2e::Process setup = StartSetup("-s" + user.Path() + " -esetup.exe");
  FinishGoodInstall(setup);
  EXPECT_EQ(setup.ExitCode(kStepMs), 0u);
  ExpectTheProductsFilesInstalled();
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord, "DisplayName"), "kestrel");
  const std::string requests = Requests();
  EXPECT_NE(requests.find("filelist.lst"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Install1.1"), std::string::npos) << requests;
}

}  // namespace
