// The floppy transfer onto the bench's drive A:, which the with-floppy wrapper maps to a folder
// of its own, and onto B:, a 16 KiB tmpfs that fills up (made only when the wrapper runs as
// root). Outside the wrapper the cases are skipped. The transfer does not ask what kind of
// drive it writes to: Wine learns drive kinds only when it starts, and calls these fixed.
#include "tests/unit/installer/engine/BuildTestSupport.h"

namespace {

bool IsDrive(const char* root) { return GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR; }

class FloppyDrive : public Floppies {
 protected:
  FloppyDrive() : Floppies("A:") {}
  void SetUp() override {
    if (!IsDrive("A:\\")) GTEST_SKIP() << "no drive A: (run through with-floppy)";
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

}  // namespace
