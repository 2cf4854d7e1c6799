// File helpers: bytes round-trip, comparisons see every byte, cleanup removes exactly its own.
#include <gtest/gtest.h>

#include "tests/e2e/selftest/SelfTestSupport.h"

namespace {

// Four sizes are tried, from nothing to 3 << 20 = 3,145,728 bytes: CRLF text, then every byte
// value 0 to 255. Both the contents and the size are checked, so a changed line ending or a cut at
// a zero byte would fail.
TEST(FilesTest, BytesRoundTripExactly) {
  e2e::TempFolder folder("files");
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  const std::string cases[] = {"", "text\r\nwith lines\n", binary, std::string(3 << 20, '\xA5')};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    // Each case writes to the same path, over the one before it.
    const std::string path = folder.File("data.bin");
    e2e::WriteWholeFile(path, bytes);
    EXPECT_EQ(e2e::ReadWholeFile(path), bytes);
    EXPECT_EQ(e2e::FileSizeOf(path), bytes.size());
  }
  // Writing replaces; it never appends.
  e2e::WriteWholeFile(folder.File("data.bin"), "ab");
  // The file held the 3 MiB case just before this, so reading back exactly two bytes shows the old
  // tail was dropped.
  EXPECT_EQ(e2e::ReadWholeFile(folder.File("data.bin")), "ab");
}

TEST(FilesTest, MissingFilesAreErrors) {
  e2e::TempFolder folder("files");
  const std::string missing = folder.File("missing.txt");
  try {
    e2e::ReadWholeFile(missing);
    // This is reached only if the read did not throw; the catch also requires the error message to
    // name the missing path.
    FAIL() << "no DriverError";
  } catch (const e2e::DriverError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  EXPECT_THROW(e2e::FileSizeOf(missing), e2e::DriverError);
  // Asking the size of a folder is an error too, not a size of zero.
  EXPECT_THROW(e2e::FileSizeOf(folder.Path()), e2e::DriverError);
  EXPECT_THROW(e2e::CopyFileTo(missing, folder.File("copy.txt")), e2e::DriverError);
  // The write does not create missing folders on its way, and the failed copy above must leave no
  // file behind.
  EXPECT_THROW(e2e::WriteWholeFile(folder.File("no\\such\\dir.txt"), "x"), e2e::DriverError);
  EXPECT_FALSE(e2e::FileExists(folder.File("copy.txt")));
}

// Every other case differs from the 1000-byte base only in its last byte or by one byte of length.
// A comparison that checks a prefix, or stops at the shorter file, would get one of them wrong.
TEST(FilesTest, ComparisonSeesEveryByte) {
  e2e::TempFolder folder("files");
  const std::string base(1000, 'a');
  std::string lastDiffers = base;
  lastDiffers.back() = 'b';
  const struct {
    const char* name;
    std::string other;
    bool same;
  } cases[] = {
      {"equal", base, true},
      {"last byte differs", lastDiffers, false},
      {"one byte shorter", base.substr(1), false},
      {"one byte longer", base + 'a', false},
      {"empty", "", false},
  };
  e2e::WriteWholeFile(folder.File("a"), base);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::WriteWholeFile(folder.File("b"), c.other);
    EXPECT_EQ(e2e::SameContents(folder.File("a"), folder.File("b")), c.same);
  }
  // A missing file is an error, not a mismatch.
  EXPECT_THROW(e2e::SameContents(folder.File("a"), folder.File("none")), e2e::DriverError);
}

TEST(FilesTest, CopyReplacesAndRemoveDeletes) {
  e2e::TempFolder folder("files");
  e2e::WriteWholeFile(folder.File("from"), "new contents");
  e2e::WriteWholeFile(folder.File("to"), "old, longer contents");
  // The target holds 20 bytes and the source 12. Matching afterwards shows the copy leaves nothing
  // of the old tail.
  e2e::CopyFileTo(folder.File("from"), folder.File("to"));
  EXPECT_TRUE(e2e::SameContents(folder.File("from"), folder.File("to")));

  EXPECT_TRUE(e2e::RemoveFile(folder.File("to")));
  EXPECT_FALSE(e2e::FileExists(folder.File("to")));
  // Removing a file that is already gone returns false rather than throwing.
  EXPECT_FALSE(e2e::RemoveFile(folder.File("to")));
  // A read-only file is still removed.
  SetFileAttributesA(folder.File("from").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(e2e::RemoveFile(folder.File("from")));
  EXPECT_FALSE(e2e::FileExists(folder.File("from")));
  EXPECT_THROW(e2e::RemoveFile(folder.Path()), e2e::DriverError);  // a folder is not a file
  EXPECT_TRUE(e2e::DirectoryExists(folder.Path()));
}

TEST(FilesTest, FilesAndFoldersAreToldApart) {
  e2e::TempFolder folder("files");
  e2e::WriteWholeFile(folder.File("file"), "x");
  EXPECT_TRUE(e2e::FileExists(folder.File("file")));
  EXPECT_FALSE(e2e::DirectoryExists(folder.File("file")));
  EXPECT_TRUE(e2e::DirectoryExists(folder.Path()));
  EXPECT_FALSE(e2e::FileExists(folder.Path()));
  EXPECT_FALSE(e2e::FileExists(folder.File("none")));
  EXPECT_FALSE(e2e::DirectoryExists(folder.File("none")));
}

TEST(FilesTest, FoldersAreMadeListedAndRemoved) {
  e2e::TempFolder folder("files");
  const std::string deep = folder.File("a\\b\\c");
  e2e::MakeDirectories(deep);
  EXPECT_TRUE(e2e::DirectoryExists(deep));
  e2e::MakeDirectories(deep);  // again: nothing to do
  e2e::WriteWholeFile(folder.File("a\\b\\c\\file"), "1");
  e2e::WriteWholeFile(folder.File("a\\zeta"), "2");
  e2e::WriteWholeFile(folder.File("a\\alpha"), "3");
  // The tree below holds a read-only file, which the removal at the end must still delete.
  SetFileAttributesA(folder.File("a\\alpha").c_str(), FILE_ATTRIBUTE_READONLY);
  // The listing is sorted by name and holds only direct entries. Folder b is listed, but nothing
  // inside it is.
  EXPECT_EQ(e2e::ListDirectory(folder.File("a")), (std::vector<std::string>{"alpha", "b", "zeta"}));
  EXPECT_THROW(e2e::ListDirectory(folder.File("none")), e2e::DriverError);

  EXPECT_TRUE(e2e::RemoveDirectoryTree(folder.File("a")));
  EXPECT_FALSE(e2e::DirectoryExists(folder.File("a")));
  // A tree that is already gone gives false, like RemoveFile.
  EXPECT_FALSE(e2e::RemoveDirectoryTree(folder.File("a")));
  EXPECT_TRUE(e2e::DirectoryExists(folder.Path()));
}

TEST(FilesTest, RemovingADriveOrARelativePathIsRefused) {
  // Each entry is empty, relative, a drive or drive root in several spellings, or rooted without a
  // drive.
  const char* refused[] = {"",    "relative\\folder", "folder", "C:", "C:\\",
                           "C:/", "Z:\\\\",           "\\tmp"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_THROW(e2e::RemoveDirectoryTree(path), e2e::DriverError);
  }
  // The system folder is still there after every refused call.
  EXPECT_TRUE(e2e::DirectoryExists(e2e::SystemDirectory()));
}

// Each path helper must give exactly what the Windows API call reports.
TEST(FilesTest, SystemFoldersComeFromTheApi) {
  char buffer[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(buffer, MAX_PATH), 0u);
  EXPECT_EQ(e2e::SystemDirectory(), buffer);
  EXPECT_TRUE(e2e::DirectoryExists(e2e::SystemDirectory()));
  ASSERT_GT(GetWindowsDirectoryA(buffer, MAX_PATH), 0u);
  EXPECT_EQ(e2e::WindowsDirectory(), buffer);
  const std::string temp = e2e::TempDirectory();
  EXPECT_TRUE(e2e::DirectoryExists(temp));
  // There is no trailing backslash, so joining the temp path with a name gives a single separator,
  // as the prefix test below relies on.
  EXPECT_NE(temp.back(), '\\');
}

TEST(FilesTest, TempFoldersAreUniqueAndCleanUpAfterThemselves) {
  std::string firstPath, secondPath;
  {
    e2e::TempFolder first("unique");
    e2e::TempFolder second("unique");
    firstPath = first.Path();
    secondPath = second.Path();
    EXPECT_NE(firstPath, secondPath);
    EXPECT_EQ(firstPath.rfind(e2e::TempDirectory() + "\\unique-", 0), 0u) << firstPath;
    EXPECT_TRUE(e2e::ListDirectory(firstPath).empty());
    e2e::MakeDirectories(first.File("sub\\sub"));
    e2e::WriteWholeFile(first.File("sub\\sub\\file"), "x");
    e2e::WriteWholeFile(first.File("locked"), "y");
    // The nested folders and the read-only file must not stop the folder's removal at the end of
    // the scope.
    SetFileAttributesA(first.File("locked").c_str(), FILE_ATTRIBUTE_READONLY);

    // A moved folder is removed once, by its new owner.
    e2e::TempFolder moved = std::move(second);
    EXPECT_EQ(moved.Path(), secondPath);
    // The moved-from folder is left with an empty path.
    EXPECT_TRUE(second.Path().empty());
  }
  // Both folders are gone once the scope ends: the first with its nested and read-only contents,
  // the second through the folder it was moved into.
  EXPECT_FALSE(e2e::DirectoryExists(firstPath));
  EXPECT_FALSE(e2e::DirectoryExists(secondPath));
}

// A separator may be missing or present on either side, and forward slashes become backslashes.
TEST(FilesTest, JoinsPathsWithOneSeparator) {
  const struct {
    const char *folder, *name, *joined;
  } cases[] = {
      {"C:\\a", "b", "C:\\a\\b"},
      {"C:\\a\\", "b", "C:\\a\\b"},
      {"C:\\a", "\\b", "C:\\a\\b"},
      {"C:\\a/", "/b\\c", "C:\\a\\b\\c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joined);
    EXPECT_EQ(e2e::JoinPath(c.folder, c.name), c.joined);
  }
}

// Absolute Unix paths map onto drive Z: with the slashes turned round. Spaces and a trailing slash
// are kept.
TEST(FilesTest, UnixPathsBecomeTheirWineDrivePaths) {
  const struct {
    const char *unix, *windows;
  } cases[] = {
      {"/tmp/build/x.exe", "Z:\\tmp\\build\\x.exe"},
      {"/", "Z:\\"},
      {"/a b/c", "Z:\\a b\\c"},
      {"/dir/", "Z:\\dir\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unix);
    EXPECT_EQ(e2e::UnixToWindowsPath(c.unix), c.windows);
  }
  // Refused inputs are the empty string, relative paths, whether plain or starting with a dot, and
  // a path that is already a Windows path.
  const char* refused[] = {"", "relative/x", "C:\\x", "./x"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_THROW(e2e::UnixToWindowsPath(path), e2e::DriverError);
  }
  // A build output named by its Unix path is there under that name.
  EXPECT_TRUE(e2e::FileExists(selftest::FixturePath())) << selftest::FixturePath();
}

}  // namespace
