// The removal over an uninstall record, against the real registry and files: a record, a
// counts key and a folder of this process's own, removed after each case. The record lies
// outside the list of installed programs, which the end-to-end tests compare whole.
#include "uninstaller/UninstallRecord.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <sddl.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Registry.h"

namespace {

// Answers the questions as told (Yes for a path not told) and notes what it was shown.
class FakePrompts : public TRemovalPrompts {
 public:
  bool ConfirmSharedFileDelete(const std::string& path) override {
    questions.push_back(path);
    const auto answer = answers.find(path);
    return answer == answers.end() || answer->second;
  }
  void ShowProgress(int percent) override { progress.push_back(percent); }
  void PauseAfterFile() override { ++pauses; }

  std::map<std::string, bool> answers;
  std::vector<std::string> questions;
  std::vector<int> progress;
  int pauses = 0;
};

class UninstallRecord : public testing::Test {
 protected:
  UninstallRecord()
      : record_("\\Software\\KestrelTests\\Uninstall-" + std::to_string(GetCurrentProcessId())),
        counts_("\\Software\\KestrelTests\\SharedDLLs-" + std::to_string(GetCurrentProcessId())),
        targets_("Software\\KestrelTests\\Targets-" + std::to_string(GetCurrentProcessId())) {}
  void TearDown() override {
    AllowCountWrites();
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, record_);
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, counts_);
    e2e::DeleteKeyTree(HKEY_CURRENT_USER, targets_);
    e2e::DeleteKeyTree(HKEY_USERS, usersTargets_);
    SetCurrentDirectoryA(e2e::TempDirectory().c_str());
  }

  // A file of the folder, made with some contents.
  std::string NewFile(const std::string& name) {
    const std::string path = folder_.File(name);
    e2e::WriteWholeFile(path, name);
    return path;
  }
  void Record(const std::string& filesKey, const std::string& value, const std::string& path) {
    e2e::WriteString(HKEY_LOCAL_MACHINE, record_ + "\\" + filesKey, value, path);
  }
  void SetCount(const std::string& name, DWORD count) {
    e2e::WriteDword(HKEY_LOCAL_MACHINE, counts_, name, count);
  }
  std::optional<DWORD> Count(const std::string& name) {
    return e2e::ReadDword(HKEY_LOCAL_MACHINE, counts_, name);
  }
  bool Exists(const std::string& sub) {
    return e2e::KeyExists(HKEY_LOCAL_MACHINE, record_ + "\\" + sub);
  }
  std::vector<std::string> Remove() { return RemoveFiles(record_, prompts_, counts_); }

  // The counts key stays readable but takes no new values.
  void DenyCountWrites() { SetCountsSecurity("D:(D;;0x6;;;WD)(A;;KA;;;WD)"); }
  void AllowCountWrites() {
    if (e2e::KeyExists(HKEY_LOCAL_MACHINE, counts_)) SetCountsSecurity("D:(A;;KA;;;WD)");
  }

  std::string record_, counts_, targets_;
  // The same below the default user's hive, reached from HKEY_USERS.
  std::string usersTargets_ = ".DEFAULT\\" + targets_;
  e2e::TempFolder folder_{"uninstall-record"};
  FakePrompts prompts_;

 private:
  void SetCountsSecurity(const char* descriptor) {
    PSECURITY_DESCRIPTOR security = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                                     &security, nullptr));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, counts_.c_str() + 1, 0, WRITE_DAC, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security), ERROR_SUCCESS);
    RegCloseKey(key);
    LocalFree(security);
  }
};

}  // namespace

TEST_F(UninstallRecord, WalksTheFilesKeysWithTheirSharedCounts) {
  const std::string alone = NewFile("alone.scr"), shared = NewFile("shared.vpk"),
                    lastUse = NewFile("lastuse.dll"), kept = NewFile("kept.dll"),
                    afterGap = NewFile("aftergap.dll");
  Record("Files", "File1", alone);
  Record("Files", "File2", shared);
  Record("Files", "File3", lastUse);
  Record("Files", "Entries", "3");
  Record("Files1", "File1", kept);
  Record("Files1", "Entries", "1");
  Record("Files3", "File1", afterGap);  // after a gap: never walked
  SetCount(shared, 3);
  SetCount(lastUse, 1);
  SetCount(kept, 1);
  prompts_.answers[kept] = false;

  EXPECT_TRUE(UninstallRecordExists(record_));
  EXPECT_EQ(Remove(), std::vector<std::string>{});

  EXPECT_FALSE(e2e::FileExists(alone));  // no count: deleted without a question
  EXPECT_TRUE(e2e::FileExists(shared));  // still used elsewhere
  EXPECT_EQ(Count(shared), 2u);
  EXPECT_FALSE(e2e::FileExists(lastUse));  // Yes: file and count go
  EXPECT_EQ(Count(lastUse), std::nullopt);
  EXPECT_TRUE(e2e::FileExists(kept));  // No: file and count stay
  EXPECT_EQ(Count(kept), 1u);
  EXPECT_TRUE(e2e::FileExists(afterGap));
  EXPECT_EQ(prompts_.questions, (std::vector<std::string>{lastUse, kept}));
  EXPECT_EQ(prompts_.progress, (std::vector<int>{0, 50, 100, 0}));
  EXPECT_EQ(prompts_.pauses, 2);  // one for each file that was deleted

  EXPECT_FALSE(Exists("Files"));
  EXPECT_FALSE(Exists("Files1"));
  EXPECT_TRUE(Exists("Files3"));  // goes with the record
  DeleteUninstallRecord(record_);
  EXPECT_FALSE(UninstallRecordExists(record_));
}

TEST_F(UninstallRecord, ARecordWithoutFilesKeyIsNotWalked) {
  Record("Files1", "File1", NewFile("a.dll"));
  EXPECT_EQ(Remove(), std::vector<std::string>{});
  EXPECT_TRUE(e2e::FileExists(folder_.File("a.dll")));
  EXPECT_TRUE(prompts_.progress.empty());
  // And no record at all is no failure either.
  DeleteUninstallRecord(record_);
  EXPECT_FALSE(UninstallRecordExists(record_));
  EXPECT_EQ(Remove(), std::vector<std::string>{});
}

TEST_F(UninstallRecord, ProgressRoundsHalvesToEven) {
  const struct {
    int files;
    std::vector<int> progress;
  } cases[] = {
      {1, {0}},
      {2, {0, 100}},
      {4, {0, 33, 67, 100}},
      {9, {0, 12, 25, 38, 50, 62, 75, 88, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    // Blank lines are passed over, so only the progress shows.
    for (int i = 1; i <= c.files; ++i) Record("Files", "File" + std::to_string(i), "");
    prompts_.progress.clear();
    EXPECT_EQ(Remove(), std::vector<std::string>{});
    EXPECT_EQ(prompts_.progress, c.progress);
  }
}

// The screen saver's decoder library and the uninstaller stay wherever they are recorded; the
// pause after them is kept so that the progress runs as for any other file.
TEST_F(UninstallRecord, SparesTheDecoderLibraryAndTheUninstaller) {
  for (const char* sub : {"a", "b", "c", "d"}) e2e::MakeDirectories(folder_.File(sub));
  const std::string uninstaller = NewFile("c\\uninstall.exe");
  char alias[MAX_PATH];
  const DWORD aliasLength = GetShortPathNameA(uninstaller.c_str(), alias, sizeof alias);
  ASSERT_GT(aliasLength, 0u);
  ASSERT_NE(std::string(alias, aliasLength), uninstaller);
  const std::string recorded[] = {
      NewFile("mpegdll.dll"), NewFile("a\\UNINSTALL.EXE"),
      NewFile("b\\Uninstall.Exe") + ". .",  // the same file to Windows
      std::string(alias, aliasLength),      // the short alias of c\uninstall.exe
  };
  const std::string counted = NewFile("d\\MpegDll.Dll");
  int n = 0;
  for (const std::string& path : recorded) Record("Files", "File" + std::to_string(++n), path);
  Record("Files", "File9", counted);
  SetCount(counted, 1);

  EXPECT_EQ(Remove(), std::vector<std::string>{});
  for (const std::string& path : recorded) EXPECT_TRUE(e2e::FileExists(path)) << path;
  EXPECT_TRUE(e2e::FileExists(counted));
  EXPECT_EQ(Count(counted), std::nullopt);  // the count was given up when asked
  EXPECT_EQ(prompts_.pauses, 5);
}

TEST_F(UninstallRecord, DeletesOnlyAbsolutePathsOfExistingFiles) {
  e2e::MakeDirectories(folder_.File("folder"));
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.Path().c_str()));
  const std::string relative = NewFile("relative.dll");
  const struct {
    const char* what;
    std::string recorded;
  } cases[] = {
      {"blank", "   "},
      {"empty", ""},
      {"relative", "relative.dll"},
      {"relative to the drive", folder_.File("relative.dll").substr(2)},
      {"relative to the drive's current folder", folder_.Path().substr(0, 2) + "relative.dll"},
      {"a folder", folder_.File("folder")},
      {"a folder with a count", folder_.File("folder") + "\\"},
      {"missing", folder_.File("missing.dll")},
  };
  int n = 0;
  for (const auto& c : cases) Record("Files", "File" + std::to_string(++n), c.recorded);
  // Counts of passed-over names are left alone; the empty name is the key's own value.
  SetCount("", 1);
  SetCount("relative.dll", 1);
  SetCount(folder_.File("folder") + "\\", 1);

  EXPECT_EQ(Remove(), std::vector<std::string>{});
  EXPECT_TRUE(e2e::FileExists(relative));
  EXPECT_TRUE(e2e::DirectoryExists(folder_.File("folder")));
  EXPECT_EQ(Count(""), 1u);
  EXPECT_EQ(Count("relative.dll"), 1u);
  EXPECT_EQ(Count(folder_.File("folder") + "\\"), 1u);
  EXPECT_TRUE(prompts_.questions.empty());
  EXPECT_EQ(prompts_.pauses, 0);
}

// A count kept under the file's short name is the one that counts, and the rest of the
// removal uses that name; a file without short form is counted by its long name alone.
TEST_F(UninstallRecord, CountsByTheShortNameWhenOneIsKept) {
  const std::string byShort = NewFile("My Waves Saver.scr"), byLong = NewFile("Long Name Lib.dll"),
                    asked = NewFile("Last Use Lib.dll"), plain = NewFile("plain.dll");
  std::map<std::string, std::string> shortNames;
  for (const std::string& path : {byShort, byLong, asked}) {
    char buffer[MAX_PATH];
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    shortNames[path] = std::string(buffer, length);
    ASSERT_NE(shortNames[path], path);
  }
  auto shortOf = [&](const std::string& path) { return shortNames.at(path); };
  Record("Files", "File1", byShort);
  Record("Files", "File2", byLong);
  Record("Files", "File3", asked);
  Record("Files", "File4", plain);
  SetCount(shortOf(byShort), 3);
  SetCount(byShort, 7);  // not looked at while a short-name count exists
  SetCount(byLong, 3);
  SetCount(shortOf(asked), 1);
  SetCount(plain, 2);
  prompts_.answers[shortOf(asked)] = true;

  EXPECT_EQ(Remove(), std::vector<std::string>{});
  EXPECT_EQ(Count(shortOf(byShort)), 2u);
  EXPECT_EQ(Count(byShort), 7u);
  EXPECT_EQ(Count(byLong), 2u);
  EXPECT_EQ(Count(shortOf(byLong)), std::nullopt);
  EXPECT_EQ(Count(plain), 1u);
  EXPECT_EQ(prompts_.questions, std::vector<std::string>{shortOf(asked)});
  EXPECT_EQ(Count(shortOf(asked)), std::nullopt);
  EXPECT_FALSE(e2e::FileExists(asked));
}

// Unreadable entries, counts that cannot be written and files that cannot be deleted are
// told in the answer, and every other file is still removed.
TEST_F(UninstallRecord, FailuresAreReportedAndTheWalkGoesOn) {
  const std::string counted = NewFile("counted.dll"), locked = NewFile("locked.dll"),
                    later = NewFile("later.dll"), nextKey = NewFile("nextkey.dll");
  e2e::WriteDword(HKEY_LOCAL_MACHINE, record_ + "\\Files", "File1", 17);
  Record("Files", "File2", counted);
  Record("Files", "File3", locked);
  e2e::WriteValue(HKEY_LOCAL_MACHINE, record_ + "\\Files", "File4", {REG_BINARY, "C:\\x"});
  Record("Files", "File5", later);
  Record("Files1", "File1", nextKey);
  SetCount(counted, 3);
  DenyCountWrites();
  ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));

  const std::vector<std::string> problems = Remove();

  EXPECT_EQ(problems, (std::vector<std::string>{
                          "The entry File1 under Files of the uninstall record is not a file name",
                          "The shared-file count of " + counted + " could not be lowered",
                          locked + " could not be deleted",
                          "The entry File4 under Files of the uninstall record is not a file name",
                      }));
  EXPECT_TRUE(e2e::FileExists(counted));
  EXPECT_EQ(Count(counted), 3u);
  EXPECT_TRUE(e2e::FileExists(locked));
  EXPECT_FALSE(e2e::FileExists(later));
  EXPECT_FALSE(e2e::FileExists(nextKey));
  EXPECT_FALSE(Exists("Files"));
  EXPECT_FALSE(Exists("Files1"));
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(UninstallRecord, ProblemsMessageHoldsAScreenfulOfLines) {
  EXPECT_EQ(FileProblemsMessage({}), "");
  EXPECT_EQ(FileProblemsMessage({"a could not be deleted", "b could not be deleted"}),
            "Uninstall could not remove everything:\na could not be deleted\nb could not be "
            "deleted");
  std::vector<std::string> many;
  std::string expected = "Uninstall could not remove everything:";
  for (int i = 0; i < 20; ++i) {
    many.push_back("line " + std::to_string(i));
    if (i < 15) expected += "\nline " + std::to_string(i);
  }
  EXPECT_EQ(FileProblemsMessage(many), expected + "\n... and 5 more");
}

// The "RegistryKeys" section names keys to clean, each by "Key" and "Root", with the values to
// delete listed in "Entries" or, without it, the entry's own value names.
TEST_F(UninstallRecord, RemovesTheListedRegistryEntries) {
  const std::string section = record_ + "\\RegistryKeys";
  const std::string target = "\\" + targets_;
  auto entry = [&](const std::string& name, const std::string& key, DWORD root) {
    e2e::WriteString(HKEY_LOCAL_MACHINE, section + "\\" + name, "Key", key);
    e2e::WriteDword(HKEY_LOCAL_MACHINE, section + "\\" + name, "Root", root);
  };
  for (const char* value : {"One", "Two", "Three"}) {
    e2e::WriteString(HKEY_CURRENT_USER, targets_ + "\\Listed", value, "x");
  }
  entry("Listed", target + "\\Listed", 2);
  e2e::WriteString(HKEY_LOCAL_MACHINE, section + "\\Listed\\Entries", "One", "");
  e2e::WriteDword(HKEY_LOCAL_MACHINE, section + "\\Listed\\Entries", "Two", 0);
  // Without "Entries": "Key" and "Root" are the names, and the emptied key goes.
  e2e::WriteString(HKEY_CURRENT_USER, targets_ + "\\Own", "Key", "x");
  e2e::WriteString(HKEY_CURRENT_USER, targets_ + "\\Own", "Root", "x");
  entry("Own", target + "\\Own", 2);
  // A key that keeps other values or subkeys stays.
  e2e::WriteString(HKEY_CURRENT_USER, targets_ + "\\Parent\\Child", "Key", "x");
  entry("Parent", target + "\\Parent", 2);
  entry("Missing", target + "\\Missing", 2);
  // HKEY_USERS, the last of the roots.
  e2e::WriteString(HKEY_USERS, usersTargets_ + "\\Users", "One", "x");
  ASSERT_TRUE(e2e::KeyExists(HKEY_USERS, usersTargets_ + "\\Users"));
  entry("Users", "\\" + usersTargets_ + "\\Users", 5);
  e2e::WriteString(HKEY_LOCAL_MACHINE, section + "\\Users\\Entries", "One", "");

  EXPECT_TRUE(RemoveRegistryKeys(record_));
  EXPECT_EQ(e2e::ValueNames(HKEY_CURRENT_USER, targets_ + "\\Listed"),
            std::vector<std::string>{"Three"});
  EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, targets_ + "\\Own"));
  EXPECT_TRUE(e2e::KeyExists(HKEY_CURRENT_USER, targets_ + "\\Parent\\Child"));
  EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, targets_ + "\\Missing"));
  EXPECT_FALSE(e2e::KeyExists(HKEY_USERS, usersTargets_ + "\\Users"));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, section));
  // Without a section there is nothing to fail.
  EXPECT_TRUE(RemoveRegistryKeys(record_));
}

// An entry that cannot be read, or names a root, a relative key or a root outside 0 to 5, is a
// failure and nothing is deleted for it; the good entry beside it is still handled.
TEST_F(UninstallRecord, RefusesEntriesWithoutAUsableKey) {
  const std::string section = record_ + "\\RegistryKeys";
  const e2e::RegistryValue root2{REG_DWORD, std::string("\x02\0\0\0", 4)};
  auto text = [](const std::string& t) { return e2e::RegistryValue{REG_SZ, t + '\0'}; };
  const std::string target = targets_ + "\\Bad";
  const struct {
    const char* what;
    std::optional<e2e::RegistryValue> key, root;
  } cases[] = {
      {"root 7", text("\\" + target), e2e::RegistryValue{REG_DWORD, std::string("\x07\0\0\0", 4)}},
      {"root -1", text("\\" + target), e2e::RegistryValue{REG_DWORD, std::string(4, '\xff')}},
      {"root as text", text("\\" + target), text("2")},
      {"no root", text("\\" + target), std::nullopt},
      {"no key", std::nullopt, root2},
      {"key as integer", root2, root2},
      {"relative key", text(target), root2},
      {"empty key", text(""), root2},
      {"key of backslashes", text("\\\\"), root2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::WriteString(HKEY_CURRENT_USER, target, "Key", "x");
    e2e::WriteString(HKEY_CURRENT_USER, target, "Root", "x");
    e2e::WriteString(HKEY_CURRENT_USER, targets_ + "\\Good", "Key", "x");
    e2e::WriteString(HKEY_LOCAL_MACHINE, section + "\\A", "Key", "\\" + targets_ + "\\Good");
    e2e::WriteValue(HKEY_LOCAL_MACHINE, section + "\\A", "Root", root2);
    const std::string bad = section + "\\B";
    e2e::WriteString(HKEY_LOCAL_MACHINE, bad, "Unrelated", "x");
    if (c.key) e2e::WriteValue(HKEY_LOCAL_MACHINE, bad, "Key", *c.key);
    if (c.root) e2e::WriteValue(HKEY_LOCAL_MACHINE, bad, "Root", *c.root);

    EXPECT_FALSE(RemoveRegistryKeys(record_));
    EXPECT_EQ(e2e::ValueNames(HKEY_CURRENT_USER, target),
              (std::vector<std::string>{"Key", "Root"}));
    EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, targets_ + "\\Good"));
    EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, section));
  }
}
