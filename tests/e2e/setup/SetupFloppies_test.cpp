// setup.exe started with -f and -e on a self-extracting program, as its loading program asks
// for a copy onto floppies: the loading program and "setup.1" go onto the disk in drive A:,
// then "files.1" is spread over as many disks as it takes, each asked for with a box, and disk
// 1 is asked for again at the end for the set's directory. The drive and its 1.44 MB disks are
// made around each case by with-disks; the boxes are answered here, a disk put in before OK.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/Strings.h"
#include "tests/e2e/setup/SetupTestSupport.h"

namespace {

using namespace setup_test;

const char kAbortedByUser[] = "Aborted by user";

std::string NameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// The product's three files, 3.2 MB that do not compress: three disks' worth after the
// loading program and "setup.1".
const std::pair<const char*, std::size_t> kProduct[] = {
    {kPackageLine, 1900u << 10}, {kSaverLine, 700u << 10}, {kUninstallerLine, 600u << 10}};

class SetupFloppies : public SetupProgram {
 protected:
  void SetUp() override {
    disks_ = Environment("KESTREL_DISKS");
    if (disks_.empty()) {
      GTEST_SKIP() << "no floppy disks (with-disks makes them only when run as root)";
    }
    e2e::MoveMouseTo(1000, 10);
    for (const auto& [line, size] : kProduct) {
      e2e::WriteWholeFile(source_.File(NameOf(line)), Contents(line, size));
    }
    e2e::WriteWholeFile(source_.File("setup.bin"), NoiseBytes(20000));
    BuildProgram();
    FreshDisks();
  }

  // The self-extracting program of the product's files as they lie in the source folder.
  void BuildProgram() {
    std::vector<TFiles1Entry> entries;
    std::int32_t id = 0;
    for (const auto& [line, size] : kProduct) {
      entries.push_back({id++, line, source_.File(NameOf(line))});
    }
    WriteFiles1(source_.File("files.1"), entries);
    WriteFiles1(source_.File("setup.1"), {{0, "C:\\build\\setup.exe", source_.File("setup.bin")}});
    e2e::WriteWholeFile(program_,
                        SelfExtractingProgram(loader_, e2e::ReadWholeFile(source_.File("setup.1")),
                                              e2e::ReadWholeFile(source_.File("files.1"))));
  }

  // Each disk belongs to someone; those never used before carry an old set's "files.1". Disk 1
  // is in the drive, and nothing is asked or said yet.
  void FreshDisks() {
    Insert(1);
    for (int disk = 1; disk <= 4; ++disk) {
      for (const std::string& name : FilesOnDisk(disk)) e2e::RemoveFile(Disk(disk, name));
      e2e::WriteWholeFile(Disk(disk, "owner.txt"), "keep");
      if (disk > 1) e2e::WriteWholeFile(Disk(disk, "files.1"), "an old set");
    }
    asked_.clear();
    messages_.clear();
  }

  // Bytes of their own for each file.
  static std::string Contents(const std::string& line, std::size_t size) {
    return line + NoiseBytes(size).substr(line.size());
  }
  std::string Disk(int number, const std::string& name) const {
    return e2e::JoinPath(e2e::JoinPath(disks_, "disk" + std::to_string(number)), name);
  }
  std::vector<std::string> FilesOnDisk(int number) const {
    return e2e::ListDirectory(e2e::JoinPath(disks_, "disk" + std::to_string(number)));
  }
  // Puts that disk into drive A: (the changer of with-disks re-points the drive).
  void Insert(int disk) const {
    const std::string request = e2e::JoinPath(disks_, "insert");
    e2e::WriteWholeFile(request + ".new", std::to_string(disk));
    if (!MoveFileA((request + ".new").c_str(), request.c_str())) {
      throw e2e::DriverError("cannot ask for disk " + std::to_string(disk));
    }
    e2e::WaitOrThrow([&] { return !e2e::FileExists(request); }, kStepMs, "the disk changer");
  }

  // A wrong answer to the first prompt for disk at: the disk inserted instead (0: the disk in
  // the drive stays), then OK.
  struct WrongDisk {
    int at;
    int inserted;
  };

  // Starts the transfer and answers its boxes until it ends: each disk asked for is put in and
  // confirmed, but cancelAt, which is cancelled, and the wrong answer given once. The other
  // boxes' texts are kept in messages.
  std::uint32_t Transfer(int cancelAt = 0, WrongDisk wrong = {0, 0}) {
    e2e::Process setup = StartSetup("-s" + source_.Path() + " -ekestrel.exe -f");
    for (int boxes = 0; boxes < 10; ++boxes) {
      HWND box = nullptr;
      e2e::WaitOrThrow(
          [&] {
            box = e2e::FindTopLevel(
                {.className = "#32770", .processId = setup.Id(), .visibleOnly = true});
            return box != nullptr || !setup.IsRunning();
          },
          kRunMs, "a box or the end of setup -f");
      if (box == nullptr) break;
      auto [shown, text] = NextMessage(setup);
      int disk = 0;
      if (std::sscanf(text.c_str(), "Please insert disk %d", &disk) != 1) {
        messages_.push_back(text);
        if (e2e::FindTopLevel(
                {.caption = "InstallStatusForm", .processId = setup.Id(), .visibleOnly = true}) !=
            nullptr)
          pleaseWaitBehindAMessage_ = true;
        Answer(shown, "OK");
        continue;
      }
      asked_.push_back(disk);
      if (asked_.size() == 1)
        e2e::SaveBmp(e2e::CaptureFullScreen(), ShotPath("setup-insert-disk.bmp"));
      if (disk == cancelAt) {
        Answer(shown, "Cancel");
        continue;
      }
      if (disk == wrong.at) {
        wrong.at = 0;
        if (wrong.inserted != 0) Insert(wrong.inserted);
        Answer(shown, "OK");
        continue;
      }
      Insert(disk);
      Answer(shown, "OK");
    }
    return setup.ExitCode(kStepMs);
  }

  // The set on the disks reads back whole, each disk found where it lies.
  void ExpectTheSetReadsBackWhole() {
    TTmbrCompress reader(nullptr);
    reader.SetCompressedFile(Disk(1, "files.1"));
    reader.OnNewDisk = [&](TTmbrCompress*, std::int32_t disk, std::string& folder) {
      folder = e2e::JoinPath(disks_, "disk" + std::to_string(disk));
    };
    ASSERT_EQ(reader.GetFileCount(), 3);
    EXPECT_TRUE(reader.Headers().Spanned);
    const e2e::TempFolder out{"setupfloppies-out"};
    reader.ExtractDirectory = out.Path();
    TStringList wanted;
    for (const auto& [line, size] : kProduct) wanted.Add(line);
    reader.SetFilesToProcess(wanted);
    reader.Extract();
    for (const auto& [line, size] : kProduct) {
      SCOPED_TRACE(line);
      EXPECT_EQ(e2e::ReadWholeFile(out.File(NameOf(line))), Contents(line, size));
    }
  }

  e2e::TempFolder source_{"setupfloppies"};
  std::string disks_;
  std::string program_ = source_.File("kestrel.exe");
  std::string loader_ = NoiseBytes(5000);
  std::vector<int> asked_;
  std::vector<std::string> messages_;
  bool pleaseWaitBehindAMessage_ = false;
};

TEST_F(SetupFloppies, TheSetGoesOntoThreeDisksAskedForInTurnThenDiskOneAgain) {
  EXPECT_EQ(Transfer(), 0u);
  EXPECT_EQ(asked_, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(messages_, std::vector<std::string>{});
  EXPECT_EQ(FilesOnDisk(1),
            (std::vector<std::string>{"files.1", "owner.txt", "setup.1", "setup.exe"}));
  EXPECT_EQ(e2e::ReadWholeFile(Disk(1, "setup.exe")), loader_);
  EXPECT_EQ(e2e::ReadWholeFile(Disk(1, "setup.1")), e2e::ReadWholeFile(source_.File("setup.1")));
  // The old set's "files.1" went from the later disks before they were written; nothing of
  // their owner's did.
  EXPECT_EQ(FilesOnDisk(2), (std::vector<std::string>{"files.2", "owner.txt"}));
  EXPECT_EQ(FilesOnDisk(3), (std::vector<std::string>{"files.3", "owner.txt"}));
  for (int disk = 1; disk <= 3; ++disk)
    EXPECT_EQ(e2e::ReadWholeFile(Disk(disk, "owner.txt")), "keep");

  ExpectTheSetReadsBackWhole();
}

// OK at a prompt with a disk of the set still in the drive (the one just written, or disk 1
// put back), or with another set's disk 1 when disk 1 is asked for at the end: that disk is left
// as it is and the same disk is asked for again; the right disk then goes on with the set, which
// reads back whole.
TEST_F(SetupFloppies, ADiskThatHoldsPartOfTheSetIsNotWrittenOverButAskedForAgain) {
  const struct {
    WrongDisk wrong;
    std::vector<int> asked;
  } cases[] = {
      {{2, 0}, {2, 2, 3, 1}},
      {{3, 0}, {2, 3, 3, 1}},
      {{3, 1}, {2, 3, 3, 1}},
      {{1, 4}, {2, 3, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("disk " + std::to_string(c.wrong.inserted) + " at the prompt for disk " +
                 std::to_string(c.wrong.at));
    if (&c != cases) FreshDisks();
    EXPECT_EQ(Transfer(0, c.wrong), 0u);
    EXPECT_EQ(asked_, c.asked);
    EXPECT_EQ(messages_, std::vector<std::string>{});
    EXPECT_EQ(FilesOnDisk(1),
              (std::vector<std::string>{"files.1", "owner.txt", "setup.1", "setup.exe"}));
    EXPECT_EQ(FilesOnDisk(2), (std::vector<std::string>{"files.2", "owner.txt"}));
    EXPECT_EQ(FilesOnDisk(3), (std::vector<std::string>{"files.3", "owner.txt"}));
    EXPECT_EQ(e2e::ReadWholeFile(Disk(4, "files.1")), "an old set");
    ExpectTheSetReadsBackWhole();
  }
}

// Disk 1 of an earlier build of the product (the same files, dated a year before) is as large
// as this set's: a disk 1 is always full when disk 2 is asked for. Put in when disk 1 is asked
// for at the end, it is told apart by its first bytes, left as it is and disk 1 asked for again.
TEST_F(SetupFloppies, DiskOneOfAnEarlierBuildOfTheSameSizeIsNotWrittenOver) {
  const auto dateFiles = [&](WORD year) {
    for (const auto& [line, size] : kProduct) {
      SetLastWriteTime(source_.File(NameOf(line)), {year, 6, 2, 7, 8, 9, 10, 0});
    }
  };
  dateFiles(2004);
  BuildProgram();
  ASSERT_EQ(Transfer(), 0u);
  const std::string earlierDiskOne = e2e::ReadWholeFile(Disk(1, "files.1"));

  dateFiles(2005);
  BuildProgram();
  FreshDisks();
  e2e::WriteWholeFile(Disk(4, "files.1"), earlierDiskOne);
  EXPECT_EQ(Transfer(0, {1, 4}), 0u);
  ASSERT_EQ(e2e::ReadWholeFile(Disk(1, "files.1")).size(), earlierDiskOne.size());
  EXPECT_EQ(asked_, (std::vector<int>{2, 3, 1, 1}));
  EXPECT_EQ(messages_, std::vector<std::string>{});
  EXPECT_TRUE(e2e::ReadWholeFile(Disk(4, "files.1")) == earlierDiskOne);
  EXPECT_EQ(FilesOnDisk(4), (std::vector<std::string>{"files.1", "owner.txt"}));
  ExpectTheSetReadsBackWhole();
}

// Cancel when disk 3 is asked for: "Aborted by user", the failure's exit code, and every disk
// keeps what it holds, the one in the drive included.
TEST_F(SetupFloppies, CancelStopsWithAbortedByUserAndLeavesTheDisksAsTheyAre) {
  EXPECT_EQ(Transfer(3), 1u);
  EXPECT_EQ(asked_, (std::vector<int>{2, 3}));
  EXPECT_EQ(messages_, std::vector<std::string>{kAbortedByUser});
  EXPECT_EQ(FilesOnDisk(1),
            (std::vector<std::string>{"files.1", "owner.txt", "setup.1", "setup.exe"}));
  EXPECT_EQ(FilesOnDisk(2), (std::vector<std::string>{"files.2", "owner.txt"}));
  EXPECT_EQ(e2e::ReadWholeFile(Disk(2, "owner.txt")), "keep");
  EXPECT_EQ(FilesOnDisk(3), (std::vector<std::string>{"files.1", "owner.txt"}));
}

// A disk 1 with too little room: the transfer says so with nothing behind its box, ends with
// the failure's exit code and leaves nothing half-written, also when the disk fills in the last
// block of the file being copied. The loading program takes two pages of 4096 bytes and
// "setup.1" five (two whole blocks of 8192 bytes and a last one).
TEST_F(SetupFloppies, AFullFirstDiskSaysSoWithoutThePleaseWaitWindowBehind) {
  const struct {
    const char* what;
    std::uint32_t freePages;
    const char* message;
    std::vector<std::string> left;
  } cases[] = {
      {"room for the loading program but not for setup.1",
       3,
       "Cannot create setup.1 on the A drive. Probably not enough room",
       {"owner.txt", "setup.exe"}},
      {"setup.1's last block does not fit",
       6,
       "Cannot create setup.1 on the A drive. Probably not enough room",
       {"owner.txt", "setup.exe"}},
      {"the loading program's only block fits in part",
       1,
       "Cannot create setup.exe on the A drive. Probably not enough room",
       {"owner.txt"}},
  };
  const std::size_t setupSize = e2e::ReadWholeFile(source_.File("setup.1")).size();
  ASSERT_GT(setupSize, 2u * 8192);
  ASSERT_LE(setupSize, 3u * 8192);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != cases) FreshDisks();
    pleaseWaitBehindAMessage_ = false;
    e2e::WriteWholeFile(Disk(1, "owner.txt"), std::string((1440u << 10) - c.freePages * 4096, 'k'));
    EXPECT_EQ(Transfer(), 1u);
    EXPECT_EQ(asked_, std::vector<int>{});
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    EXPECT_FALSE(pleaseWaitBehindAMessage_);
    EXPECT_EQ(FilesOnDisk(1), c.left);
    if (c.left.size() > 1) {
      EXPECT_EQ(e2e::ReadWholeFile(Disk(1, "setup.exe")), loader_);
    }
  }
}

}  // namespace
