// setup.exe of a web distribution (the product's window, its install object distributed over
// the web): the build machine's -b writes what the web server serves, the remote file list
// "filelist.lst" and the install's archive; on the user's machine setup reads the list and
// downloads the archive over HTTP, then installs as from a disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/setup/SetupTestSupport.h"

namespace {

using namespace setup_test;

class SetupWeb : public ServedSetupTest {};

TEST_F(SetupWeb, TheInstallReadsTheRemoteListAndDownloadsTheArchiveOverHttp) {
  WriteFilesInf();
  const BuildFolder folder;
  {
    const BuildMachineFiles machine(source_);
    ASSERT_EQ(RunToItsEnd(folder.Setup(), "-b"), 0u);
  }
  const std::vector<std::string> served = e2e::ListDirectory(Served(folder));
  EXPECT_EQ(served, (std::vector<std::string>{"Install1.1", "filelist.lst"}));
  for (const std::string& name : served) {
    e2e::CopyFileTo(e2e::JoinPath(Served(folder), name), e2e::JoinPath(root_, name));
  }

  // The user's machine has the program alone, in a folder of its own.
  const e2e::TempFolder user{"setupweb"};
  e2e::Process setup = StartSetup("-s" + user.Path());
  HWND good = WaitForWindow(setup, kGoodCaption);
  Answer(good, "Finish");
  EXPECT_EQ(setup.ExitCode(kStepMs), 0u);
  ExpectTheProductsFilesInstalled();
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, kRecord, "DisplayName"), "kestrel");
  // Both came from the server, the list first.
  const std::string requests = Requests();
  const std::size_t list = requests.find("filelist.lst");
  const std::size_t archive = requests.find("Install1.1");
  ASSERT_NE(list, std::string::npos) << requests;
  ASSERT_NE(archive, std::string::npos) << requests;
  EXPECT_LT(list, archive) << requests;
}

// What a user of a web distribution runs is the self-extracting program the build made, which
// holds no "files.1" (everything is on the server): started with -e on it, the install
// downloads as without it.
TEST_F(SetupWeb, TheSelfExtractingProgramWithoutFilesArchiveInstallsOverHttp) {
  WriteFilesInf();
  const BuildFolder folder;
  {
    const BuildMachineFiles machine(source_);
    ASSERT_EQ(RunToItsEnd(folder.Setup(), "-b"), 0u);
  }
  for (const std::string& name : e2e::ListDirectory(Served(folder))) {
    e2e::CopyFileTo(e2e::JoinPath(Served(folder), name), e2e::JoinPath(root_, name));
  }
  const e2e::TempFolder user{"setupweb"};
  e2e::CopyFileTo(folder.Out("setup.exe"), user.File("setup.exe"));
  ASSERT_FALSE(TrailerOf(e2e::ReadWholeFile(user.File("setup.exe"))).HasFilesArchive());
  e2e::Process setup = StartSetup("-s" + user.Path() + " -esetup.exe");
  HWND good = WaitForWindow(setup, kGoodCaption);
  Answer(good, "Finish");
  EXPECT_EQ(setup.ExitCode(kStepMs), 0u);
  ExpectTheProductsFilesInstalled();
}

// A server without the list: "Setup incomplete", then the location's missing-file message;
// nothing is installed.
TEST_F(SetupWeb, WithoutTheRemoteListNothingIsInstalled) {
  WriteFilesInf();
  const e2e::TempFolder user{"setupweb"};
  e2e::Process setup = StartSetup("-s" + user.Path());
  Answer(WaitForWindow(setup, kBadCaption), "Finish");
  auto [box, text] = NextMessage(setup);
  EXPECT_EQ(text.rfind("Could not find the file filelist.lst on the server. ", 0), 0u) << text;
  EXPECT_NE(text.find("Server files.example."), std::string::npos) << text;
  Answer(box, "OK");
  EXPECT_EQ(setup.ExitCode(kStepMs), 1u);
  EXPECT_FALSE(e2e::FileExists(saver_.Path()));
  EXPECT_FALSE(e2e::FileExists(package_.Path()));
}

}  // namespace
