// File and resource streams over Win32.
#include "framework/FileStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/Exception.h"
#include "tests/support/TempFolder.h"

namespace {

// Each test gets a new TempFolder, so file names can repeat across tests.
class TFileStreamTest : public testing::Test {
 protected:
  // The writing stream goes out of scope before the path is returned, so the caller opens the file
  // after it.
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = folder_.File(name);
    TFileStream stream(path, fmCreate);
    stream.WriteBuffer(content.data(), static_cast<std::int32_t>(content.size()));
    return path;
  }
  // The size is read first, then the stream is rewound; it is left at the end.
  static std::string ReadAll(TStream& stream) {
    std::string text(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(text.data(), static_cast<std::int32_t>(text.size()));
    return text;
  }

  TempFolder folder_;
};

TEST_F(TFileStreamTest, WritesReadsSeeksAndResizes) {
  // Seeking 3 back from the end of 10 bytes lands at 7. Writing "ab" at 2 gives "01ab456789", and
  // cutting it to 6 bytes leaves "01ab45".
  std::string path = Write("data.bin", "0123456789");
  TFileStream stream(path, fmOpenReadWrite);
  EXPECT_EQ(stream.FileName(), path);
  EXPECT_EQ(stream.Size(), 10);
  EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 7);
  // Zeroed, so that the three bytes read make a string STREQ can compare.
  char tail[8] = {};
  EXPECT_EQ(stream.Read(tail, 8), 3);  // short read at the end
  EXPECT_STREQ(tail, "789");
  EXPECT_EQ(stream.Read(tail, 8), 0);
  EXPECT_EQ(stream.Seek(2, TSeekOrigin::soBeginning), 2);
  stream.WriteBuffer("ab", 2);
  EXPECT_EQ(stream.Position(), 4);
  stream.SetSize(6);  // the position stays where it was
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(stream.Position(), 4);
  EXPECT_EQ(ReadAll(stream), "01ab45");
  stream.SetPosition(5);
  stream.SetSize(3);  // a position past the new end moves to it
  EXPECT_EQ(stream.Position(), 3);
}

TEST_F(TFileStreamTest, PositionsBeyondFourGigabytesAreKept) {
  std::string path = Write("sparse.bin", "x");
  TFileStream stream(path, fmOpenReadWrite);
  // 2^32 + 5; a position kept in 32 bits would read back as 5.
  const std::int64_t distant = (std::int64_t{1} << 32) + 5;
  EXPECT_EQ(stream.Seek(distant, TSeekOrigin::soBeginning), distant);
  EXPECT_EQ(stream.Position(), distant);
  EXPECT_EQ(stream.Size(), 1);  // seeking alone does not grow the file
}

TEST_F(TFileStreamTest, SeekBeforeStartRaisesAndKeepsPosition) {
  std::string path = Write("data.bin", "abc");
  TFileStream stream(path, fmOpenRead);
  // -5 from position 2 is -3, before the start.
  stream.SetPosition(2);
  EXPECT_THROW(stream.Seek(-5, TSeekOrigin::soCurrent), EStreamError);
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
}

TEST_F(TFileStreamTest, CreateTruncatesAnExistingFile) {
  std::string path = Write("data.bin", "a longer content");
  {
    TFileStream stream(path, fmCreate);
    EXPECT_EQ(stream.Size(), 0);
    stream.WriteBuffer("xy", 2);
  }
  TFileStream stream(path, fmOpenRead);
  EXPECT_EQ(ReadAll(stream), "xy");
}

TEST_F(TFileStreamTest, OpeningAMissingFileNamesThePathAndTheReason) {
  std::string path = folder_.File("missing.bin");
  try {
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    // The path is quoted, then ". ", then a system reason that must not be empty.
    std::string prefix = "Cannot open file \"" + path + "\". ";
    EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
    EXPECT_GT(e.Message().size(), prefix.size()) << "no system reason";
  }
  EXPECT_FALSE(FileExists(path)) << "opening must not create it";
}

TEST_F(TFileStreamTest, CreatingInAMissingFolderRaisesCreateError) {
  std::string path = folder_.File("no-such-folder\\data.bin");
  try {
    TFileStream stream(path, fmCreate);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    // rfind from 0 returns 0 only when the message starts with the text.
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + path + "\". ", 0), 0u) << e.Message();
  }
}

TEST_F(TFileStreamTest, InvalidModesAreRefused) {
  std::string path = Write("data.bin", "abc");
  for (std::uint16_t mode :
       {std::uint16_t{0x0003}, std::uint16_t{0x0050}, std::uint16_t{fmOpenRead | 0x0100}}) {
    SCOPED_TRACE(mode);
    EXPECT_THROW(TFileStream(path, mode), EFOpenError);
  }
}

TEST_F(TFileStreamTest, ReadOnlyStreamRefusesWrites) {
  std::string path = Write("data.bin", "abc");
  TFileStream stream(path, fmOpenRead);
  // Write reports a short count of 0; WriteBuffer turns the same short write into EWriteError, and
  // the bytes stay as they were.
  EXPECT_EQ(stream.Write("z", 1), 0);  // a short write, reported by count
  EXPECT_THROW(stream.WriteBuffer("z", 1), EWriteError);
  EXPECT_EQ(ReadAll(stream), "abc");
}

// A second opening of a file that is open already: whether the share mode of
// each allows the other's access.
TEST_F(TFileStreamTest, ShareModesDecideWhetherASecondOpenSucceeds) {
  struct Case {
    const char* name;
    std::uint16_t first;
    std::uint16_t second;
    bool opens;
  };
  // A second open succeeds only when the first allows its access and it allows the first's: a
  // writer denying reads lets another writer in, but a reader denying writes does not.
  const Case cases[] = {
      {"two readers sharing everything", fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyNone,
       true},
      {"reader sharing all, then a writer", fmOpenRead | fmShareDenyNone,
       fmOpenReadWrite | fmShareDenyNone, true},
      {"two readers denying writes", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite,
       true},
      {"reader denying writes, then a writer", fmOpenRead | fmShareDenyWrite,
       fmOpenWrite | fmShareDenyNone, false},
      {"reader denying reads, then a reader", fmOpenRead | fmShareDenyRead,
       fmOpenRead | fmShareDenyNone, false},
      {"writer denying reads, then a writer", fmOpenWrite | fmShareDenyRead,
       fmOpenWrite | fmShareDenyNone, true},
      {"exclusive reader, then a reader", fmOpenRead | fmShareExclusive,
       fmOpenRead | fmShareDenyNone, false},
      {"compatibility mode shares nothing", fmOpenRead | fmShareCompat,
       fmOpenRead | fmShareDenyNone, false},
      {"a writer, then a reader denying writes", fmOpenWrite | fmShareDenyNone,
       fmOpenRead | fmShareDenyWrite, false},
      {"created file, then a reader", fmCreate, fmOpenRead | fmShareDenyNone, false},
  };
  std::string path = Write("shared.bin", "shared content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first stream closes at the end of each turn of the loop, so every case starts with the
    // file not open.
    TFileStream first(path, c.first);
    bool opened = false;
    try {
      TFileStream second(path, c.second);
      opened = true;
    } catch (const EFOpenError&) {
    }
    EXPECT_EQ(opened, c.opens);
  }
}

TEST_F(TFileStreamTest, ReaderSharingAllSeesWhatAnotherWriterWrote) {
  std::string path = Write("log.txt", "");
  TFileStream writer(path, fmOpenWrite | fmShareDenyNone);
  TFileStream reader(path, fmOpenRead | fmShareDenyNone);
  // The reader sees the bytes without the writer being closed.
  writer.WriteBuffer("line", 4);
  EXPECT_EQ(ReadAll(reader), "line");
}

TEST_F(TFileStreamTest, FileExistsOnlyForFiles) {
  std::string file = Write("data.bin", "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(folder_.Path()));
  EXPECT_FALSE(FileExists(folder_.File("missing")));
  // An empty path counts as missing.
  EXPECT_FALSE(FileExists(""));
}

TEST_F(TFileStreamTest, ForceDirectoriesMakesEveryMissingFolderOrNamesTheOneItCouldNot) {
  const std::string deep = folder_.File("a\\b\\c");
  // A trailing backslash is accepted, and so is a forward slash as separator.
  ForceDirectories(deep + "\\");
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_NO_THROW(ForceDirectories(deep)) << "an existing folder is left as it is";
  ForceDirectories(folder_.File("a/d"));
  EXPECT_TRUE(DirectoryExists(folder_.File("a\\d")));

  // A file where a folder should be: that is the folder that cannot be made.
  const std::string file = Write("plain.txt", "x");
  try {
    ForceDirectories(file + "\\inner");
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create the folder " + file + ". ", 0), 0u) << e.Message();
  }
  EXPECT_FALSE(DirectoryExists(file + "\\inner"));

  // A drive that does not exist: its root is the folder that cannot be made.
  DWORD drives = GetLogicalDrives();
  // Counts down from Q to a letter whose bit is clear in the drive mask, where bit 0 is A; the
  // search stops at D.
  char letter = 'Q';
  while (letter > 'D' && (drives & (1u << (letter - 'A')))) --letter;
  const std::string drive = std::string(1, letter) + ":";
  try {
    ForceDirectories(drive + "\\Program Files\\Kestrel");
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    // The message names only the drive, since its root is the first folder that cannot be made.
    EXPECT_EQ(e.Message().rfind("Cannot create the folder " + drive + ". ", 0), 0u) << e.Message();
  }

  EXPECT_THROW(ForceDirectories(""), EInOutError);
}

// ---- Resource streams over the RCDATA resources compiled into this program.

const std::string kResourceData = "Kestrel resource data\r\nsecond line\r\n";

TEST(TResourceStreamTest, ReadsTheResourceAndSeeksWithinIt) {
  // GetModuleHandleA(nullptr) gives the test program's own module, which holds the resource.
  TResourceStream stream(GetModuleHandleA(nullptr), "TESTDATA", RT_RCDATA);
  ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(kResourceData.size()));
  std::string text(kResourceData.size(), '\0');
  stream.ReadBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(text, kResourceData);
  char byte = 0;
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  // The data ends in "line\r\n", so five bytes back from the end is the 'i'.
  EXPECT_EQ(stream.Seek(-5, TSeekOrigin::soEnd), stream.Size() - 5);
  EXPECT_EQ(stream.Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'i');                                                  // of "line\r\n"
  EXPECT_EQ(stream.Seek(100, TSeekOrigin::soEnd), stream.Size() + 100);  // past the end: reads 0
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  // An offset whose sum with the size does not fit in 64 bits is refused.
  EXPECT_THROW(stream.Seek(INT64_MAX, TSeekOrigin::soEnd), EStreamError);
}

TEST(TResourceStreamTest, NamesAreFoundInAnyLetterCase) {
  TResourceStream stream(GetModuleHandleA(nullptr), "TestData", RT_RCDATA);
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(kResourceData.size()));
}

TEST(TResourceStreamTest, AMissingResourceRaisesWithItsName) {
  try {
    TResourceStream stream(GetModuleHandleA(nullptr), "NOSUCHDATA", RT_RCDATA);
    FAIL() << "found a missing resource";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource NOSUCHDATA not found");
  }
  // The right name of another type is missing too.
  EXPECT_THROW(TResourceStream(GetModuleHandleA(nullptr), "TESTDATA", RT_BITMAP), EResNotFound);
}

TEST(TResourceStreamTest, IsReadOnly) {
  TResourceStream stream(GetModuleHandleA(nullptr), "TESTDATA", RT_RCDATA);
  // Unlike TFileStream, which reports 0 bytes written, this Write raises.
  EXPECT_THROW(stream.Write("x", 1), EWriteError);
  EXPECT_THROW(stream.SetSize(3), EStreamError);
}

TEST(TResourceStreamTest, SavesItsBytesToAFileAndKeepsItsPosition) {
  TempFolder folder;
  TResourceStream stream(GetModuleHandleA(nullptr), "TESTDATA", RT_RCDATA);
  stream.SetPosition(4);
  std::string path = folder.File("saved.txt");
  // The whole resource is saved, not just from position 4, and the position is put back.
  stream.SaveToFile(path);
  EXPECT_EQ(stream.Position(), 4);
  TFileStream saved(path, fmOpenRead);
  std::string text(static_cast<std::size_t>(saved.Size()), '\0');
  saved.ReadBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(text, kResourceData);
  EXPECT_THROW(stream.SaveToFile(folder.File("missing\\saved.txt")), EFCreateError);
}

}  // namespace
