// The floppy transfer onto the bench's drive A:, which the with-floppy wrapper maps to a folder
// of its own, and onto B:, a 16 KiB tmpfs that fills up (made only when the wrapper runs as
// root). Outside the wrapper the cases are skipped. The transfer does not ask what kind of
// drive it writes to: Wine learns drive kinds only when it starts, and calls these fixed.
#include "tests/unit/installer/engine/BuildTestSupport.h"

namespace {

bool IsDrive(const char* root) { return GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR; }

// with-floppy makes the drives anew for each run; a run of several cases finds the files of the
// cases before it.
void EmptyDrive(const std::string& drive) {
  for (const std::string& name : e2e::ListDirectory(drive)) {
    DeleteFileA((drive + "\\" + name).c_str());
  }
}

class FloppyDrive : public Floppies {
 protected:
  FloppyDrive() : Floppies("A:") {}
  void SetUp() override {
    if (!IsDrive("A:\\")) GTEST_SKIP() << "no drive A: (run through with-floppy)";
    EmptyDrive(drive_);
  }
};

TEST_F(FloppyDrive, TheSpannedSetAndTheLoaderGoOntoTheDisks) { ExpectSpannedSetOnTheDisks(); }

TEST_F(FloppyDrive, CancelKeepsWhatIsOnTheDisks) { ExpectCancelKeepsTheDisks(); }

// The whole -f start with its own boxes: disk 2 is asked for and put in, then disk 1 again;
// Cancel there ends the transfer with "Aborted by user" in the program's message box, and the
// program is told to end.
TEST_F(FloppyDrive, TheStartAsksWithItsBoxesAndEndsTheProgram) {
  Application->ResetTerminated();
  BoxUser user({{"Confirm", "Please insert disk 2", "OK", [&] { Swap(2); }},
                {"Confirm", "Please insert disk 1", "Cancel", nullptr},
                {Application->Title(), "Aborted by user", "OK", nullptr}});
  TransferToFloppies(*install_, exe_, drive_);
  user.Join();
  EXPECT_EQ(user.Failure(), "");
  EXPECT_EQ(user.Answered(), 3);
  EXPECT_TRUE(Application->Terminated());
  Application->ResetTerminated();
  EXPECT_EQ(e2e::ListDirectory(drive_), (std::vector<std::string>{"files.2", "owner.txt"}));
  EXPECT_EQ(e2e::ListDirectory(Disk(1)),
            (std::vector<std::string>{"files.1", "setup.1", "setup.exe"}));
}

// A real full disk: "setup.1" does not fit after the loading program. Only the incomplete file
// goes; what was on the disk before stays.
class FullFloppy : public Build {
 protected:
  void SetUp() override {
    if (!IsDrive("B:\\")) {
      GTEST_SKIP() << "no small tmpfs as B: (with-floppy makes one only when run as root)";
    }
    EmptyDrive("B:");
  }
};

TEST_F(FullFloppy, ALoaderThatDoesNotFitIsRemovedAndNamed) {
  WriteAll(program_, NoiseBytes(40000, 8));
  BuildInstall(*install_, program_, build_, true, "Kestrel", settings_);
  WriteAll("B:\\owner.txt", "keep");
  const std::string message = MessageOf([&] {
    CopyToFloppies(*install_, build_ + "\\setup.exe", "B:", [](std::int32_t) { return true; });
  });
  EXPECT_EQ(message, "Cannot create setup.1 on the A drive. Probably not enough room");
  EXPECT_EQ(e2e::ListDirectory("B:"), (std::vector<std::string>{"owner.txt", "setup.exe"}));
  EXPECT_EQ(ReadAll("B:\\setup.exe"), loader_);
}

// The disk fills in the last block of a file, in part or at its start: a write that falls short
// there leaves the file cut as surely as one in the middle. The cut file goes, what was on the
// disk before stays, and the message names the file that did not fit. The disk holds four
// pages of 4096 bytes; the owner's file takes one.
TEST_F(FullFloppy, ADiskFullInTheLastBlockOfAFileLosesThatFileAndSaysSo) {
  BuildInstall(*install_, program_, build_, true, "Kestrel", settings_);
  const struct {
    const char* what;
    std::int32_t loaderSize, setupSize;
    const char* message;
    std::vector<std::string> left;
  } cases[] = {
      // Two blocks, the second written in part: 12288 of 14000 bytes fit.
      {"the loading program's last block",
       14000,
       3000,
       "Cannot create setup.exe on the A drive. Probably not enough room",
       {"owner.txt"}},
      // Two blocks after the loading program's page, the second not written at all: 8192 of
      // 12000 bytes fit.
      {"setup.1's last block",
       100,
       12000,
       "Cannot create setup.1 on the A drive. Probably not enough room",
       {"owner.txt", "setup.exe"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string loader = NoiseBytes(c.loaderSize, 9);
    const std::string exe = folder_.File("selfextracting.exe");
    const std::string setupArchive = folder_.File("cut.1");
    WriteAll(exe, loader);
    WriteAll(setupArchive, NoiseBytes(c.setupSize, 5));
    AppendSelfExtractor(exe, setupArchive, build_ + "\\files.1", "Kestrel");
    EmptyDrive("B:");
    WriteAll("B:\\owner.txt", "keep");
    const std::string message =
        MessageOf([&] { CopyToFloppies(*install_, exe, "B:", [](std::int32_t) { return true; }); });
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(e2e::ListDirectory("B:"), c.left);
    EXPECT_EQ(ReadAll("B:\\owner.txt"), "keep");
    if (c.left.size() > 1) {
      EXPECT_TRUE(ReadAll("B:\\setup.exe") == loader);
    }
  }
}

// A build whose disk fills while "setup.1" or "files.1" is appended to the loading program, in
// the archive's last block: the message names that archive, and the loading program is cut
// back to what it was. Loading program, "setup.1" and "files.1" take the disk's four pages:
// the archive that does not fit in the loading program's page has none to grow into.
TEST_F(FullFloppy, ABuildOntoAFullDiskNamesTheArchiveThatDidNotFit) {
  const struct {
    const char* cut;  // the archive that does not fit, in two pages; the other takes one
    std::size_t programSize, pictureSize;
  } cases[] = {
      {"setup.1", 5000, 3000},
      {"files.1", 2500, 6000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    EmptyDrive("B:");
    WriteAll("B:\\setup.exe", loader_);
    WriteAll(program_, NoiseBytes(c.programSize, 5));
    WriteAll(source_ + "\\pic.bin", NoiseBytes(c.pictureSize, 3));
    const std::string message =
        MessageOf([&] { BuildInstall(*install_, program_, "B:", true, "Kestrel", settings_); });
    // The premise: the archive named takes two pages, and the other one page, with room to
    // spare for the loading program's bytes beside it.
    const std::string other = std::string(c.cut) == "setup.1" ? "files.1" : "setup.1";
    ASSERT_GT(SizeOf(std::string("B:\\") + c.cut), 4096);
    ASSERT_LE(SizeOf(std::string("B:\\") + c.cut), 8192);
    ASSERT_LE(SizeOf("B:\\" + other), 4096 - 100);
    EXPECT_EQ(message, std::string("Cannot create the self-extracting exe because B:\\") + c.cut +
                           " could not be loaded onto B:\\setup.exe");
    EXPECT_TRUE(ReadAll("B:\\setup.exe") == loader_) << "the loading program was not cut back";
  }
}

}  // namespace
