// setup's window as its form resource makes it, and its first activation over the
// "files.inf" of the system directory: the three entries, the banner and the product's name,
// or a refusal that fills in nothing.
#include "installer/SetupMain.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/StdCtrls.h"
#include "installer/components/backdrop/cmp_Rotate3DLabel.h"
#include "installer/components/backdrop/cmp_TBackDrop.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TUninstallEXE.h"
#include "tests/e2e/driver/Error.h"
#include "tests/e2e/driver/Files.h"
#include "tests/support/FormFixture.h"
#include "tests/support/SystemFileGuard.h"

namespace {

class SetupMainForm : public testing::Test {
 protected:
  // What the form resource gives the entries until "files.inf" is read.
  void ExpectNothingFilledIn() {
    EXPECT_EQ(form_->InstallFile->FileName(), "```vtr");
    EXPECT_EQ(form_->InstallFile2->FileName(), "~`~``vtr");
    EXPECT_EQ(form_->UninstallEXE->FileName(), "uninstall.exe");
    EXPECT_EQ(form_->UninstallEXE->IncludeFromDir(), "c:\\build\\");
    EXPECT_EQ(form_->ProductLabel->Caption(), "   VISTORIA");
    EXPECT_EQ(form_->Install1->Information()->ProductName, "Vistoria");
    EXPECT_EQ(form_->FileContentsRead->Lines()->Text(), "FileContentsRead\r\n");
  }

  // "files.inf" of the system directory: none at the start, the test's own lines once written.
  SetupMainForm() { e2e::RemoveFile(filesInf_.Path()); }
  void WriteFilesInf(const std::string& text) const { e2e::WriteWholeFile(filesInf_.Path(), text); }

  SystemFileGuard filesInf_{"files.inf"};
  TestForm<TSetupMainForm> form_;
};

TEST_F(SetupMainForm, IsABorderlessBackdropWithTheBannerAtItsTop) {
  EXPECT_EQ(form_->BorderStyle(), bsNone);
  EXPECT_EQ(form_->BackDrop->Parent(), form_.Get());
  EXPECT_EQ(form_->BackDrop->Align(), alClient);
  EXPECT_EQ(form_->ProductLabel->Parent(), form_->BackDrop);
  EXPECT_EQ(form_->ProductLabel->Align(), alTop);
  EXPECT_EQ(form_->ProductLabel->Height(), 65);
  EXPECT_EQ(form_->ProductLabel->Font()->Name(), "Arial");
  EXPECT_EQ(form_->ProductLabel->Font()->Height(), -23);
  EXPECT_FALSE(form_->Label1->Visible());
  EXPECT_FALSE(form_->FileContentsRead->Visible());
  ExpectNothingFilledIn();
}

TEST_F(SetupMainForm, FirstActivationFillsTheEntriesAndNamesTheProduct) {
  WriteFilesInf(
      "  C:\\build\\kestrel.scr  \r\n\r\nC:\\build\\kestrel.vpk\r\nC:\\tools\\uninstall.exe\r\n");
  form_->FormActivate(form_.Get());
  const struct {
    TCustomInstallFile* entry;
    const char* name;
    const char* folder;
  } entries[] = {{form_->InstallFile, "kestrel.scr", "C:\\build\\"},
                 {form_->InstallFile2, "kestrel.vpk", "C:\\build\\"},
                 {form_->UninstallEXE, "uninstall.exe", "C:\\tools\\"}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.entry->FileName(), e.name);
    EXPECT_EQ(e.entry->DestName(), e.name);
    EXPECT_EQ(e.entry->IncludeFromDir(), e.folder);
  }
  EXPECT_EQ(form_->ProductLabel->Caption(), "  kestrel");
  EXPECT_EQ(form_->Install1->Information()->ProductName, "kestrel");
  EXPECT_EQ(form_->MadeShortName(), "kestre~1.scr");
  EXPECT_EQ(form_->FileContentsRead->Lines()->Text(),
            "C:\\build\\kestrel.scr\r\nC:\\build\\kestrel.vpk\r\nC:\\tools\\uninstall.exe\r\n");
}

// The window is activated again during the run (a click on the backdrop beside the copy
// window): what the run has made of the entries and of Reboot by then stays, even with another
// "files.inf".
TEST_F(SetupMainForm, LaterActivationsChangeNothing) {
  WriteFilesInf("C:\\build\\kestrel.scr\r\nC:\\build\\kestrel.vpk\r\nC:\\build\\uninstall.exe\r\n");
  form_->FormActivate(form_.Get());
  // A file in use: the run writes the new one under a numbered name for the restart.
  form_->InstallFile->SetDestName("kestrel.1");
  form_->Install1->Reboot = true;
  WriteFilesInf("C:\\other\\waves.scr\r\nC:\\other\\waves.vpk\r\nC:\\other\\uninstall.exe\r\n");
  form_->FormActivate(form_.Get());
  EXPECT_EQ(form_->InstallFile->DestName(), "kestrel.1");
  EXPECT_EQ(form_->InstallFile->FileName(), "kestrel.scr");
  EXPECT_EQ(form_->InstallFile2->IncludeFromDir(), "C:\\build\\");
  EXPECT_TRUE(form_->Install1->Reboot);
  EXPECT_EQ(form_->Install1->Information()->ProductName, "kestrel");
  EXPECT_EQ(form_->ProductLabel->Caption(), "  kestrel");
  EXPECT_EQ(form_->MadeShortName(), "kestre~1.scr");
  // Nor does one gone since.
  e2e::RemoveFile(filesInf_.Path());
  EXPECT_NO_THROW(form_->FormActivate(form_.Get()));
  EXPECT_EQ(form_->InstallFile->DestName(), "kestrel.1");
}

// Each refusal comes before any entry is touched.
TEST_F(SetupMainForm, RefusalsFillInNothing) {
  const struct {
    const char* name;
    std::optional<std::string> filesInf;
    const char* message;
  } cases[] = {
      {"no file", std::nullopt, "files.inf file not found"},
      {"empty", "", "There is no files to install"},
      {"blank lines", " \r\n\t\r\n\r\n", "There is no files to install"},
      {"two files", "C:\\b\\kestrel.scr\r\nC:\\b\\kestrel.vpk\r\n", "There is no files to install"},
      {"a folder", "C:\\b\\kestrel.scr\r\nC:\\b\\\r\nC:\\b\\uninstall.exe\r\n",
       "There is no files to install"},
      {"no product name", "C:\\b\\.scr\r\nC:\\b\\kestrel.vpk\r\nC:\\b\\uninstall.exe\r\n",
       "The first file in files.inf does not give the product a name"},
      {"a product name beginning with a blank",
       "C:\\b\\ kestrel.scr\r\nC:\\b\\kestrel.vpk\r\nC:\\b\\uninstall.exe\r\n",
       "The first file in files.inf does not give the product a name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.filesInf) {
      WriteFilesInf(*c.filesInf);
    } else {
      e2e::RemoveFile(e2e::JoinPath(e2e::SystemDirectory(), "files.inf"));
    }
    try {
      form_->FormActivate(form_.Get());
      ADD_FAILURE() << "no refusal";
    } catch (const IEInstall& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    ExpectNothingFilledIn();
  }
}

std::string SystemIniScreenSaver() {
  char value[MAX_PATH * 2] = {};
  GetPrivateProfileStringA("boot", "SCRNSAVE.EXE", "", value, sizeof value, "SYSTEM.INI");
  return value;
}

// The screen saver's name in SYSTEM.INI after a good install: the installed file's own short
// name while the file is there ("kestrel.scr" is 8.3 already and has no "~1" alias), the made
// name only without it. The lines and the stand-in file are put back afterwards.
TEST_F(SetupMainForm, SystemIniNamesTheInstalledFileByItsOwnShortName) {
  char saved[MAX_PATH * 2] = {};
  GetPrivateProfileStringA("boot", "SCRNSAVE.EXE", "", saved, sizeof saved, "SYSTEM.INI");
  char savedWinIni[MAX_PATH * 2] = {};
  GetProfileStringA("boot", "SCRNSAVE.EXE", "", savedWinIni, sizeof savedWinIni);
  BOOL wasActive = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &wasActive, 0);
  WriteFilesInf("C:\\build\\kestrel.scr\r\nC:\\build\\kestrel.vpk\r\nC:\\build\\uninstall.exe\r\n");
  form_->FormActivate(form_.Get());
  const std::string system = e2e::SystemDirectory();
  const std::string installed = e2e::JoinPath(system, "kestrel.scr");
  ASSERT_FALSE(e2e::FileExists(installed));

  e2e::WriteWholeFile(installed, "installed");
  form_->Install1AfterNotifyGoodInstall(form_->Install1);
  EXPECT_EQ(SystemIniScreenSaver(), system + "\\kestrel.scr");
  e2e::RemoveFile(installed);
  form_->Install1AfterNotifyGoodInstall(form_->Install1);
  EXPECT_EQ(SystemIniScreenSaver(), system + "\\kestre~1.scr");

  WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", *saved ? saved : nullptr, "SYSTEM.INI");
  WriteProfileStringA("boot", "SCRNSAVE.EXE", *savedWinIni ? savedWinIni : nullptr);
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, wasActive, nullptr, 0);
}

TEST_F(SetupMainForm, RefusesEveryCloseRequest) {
  bool canClose = true;
  form_->FormCloseQuery(form_.Get(), canClose);
  EXPECT_FALSE(canClose);
}

}  // namespace
