// The uninstall record as the install writes it through real components, removed again by the
// uninstaller's own record code; appending, the retry over further keys, the shared-file
// counts and the refusals, against the registry read directly.
#include "installer/components/engine/cmp_TUninstallEXE.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>

#include "framework/FileStream.h"
#include "tests/e2e/driver/Registry.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"
#include "uninstaller/UninstallRecord.h"

namespace {

class AllowEverything : public TRemovalPrompts {
 public:
  bool ConfirmSharedFileDelete(const std::string&) override { return true; }
  void ShowProgress(int) override {}
  void PauseAfterFile() override {}
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Refuses the program's next write of one registry value as the system refuses a write: the
// program's import of RegSetValueExA points at a stand-in while this lives.
class TRefusedValueWrite {
 public:
  explicit TRefusedValueWrite(const std::string& name) {
    refused_ = name;
    slot_ = ImportSlot("advapi32.dll", "RegSetValueExA");
    if (slot_ != nullptr)
      original_ =
          reinterpret_cast<TSetValue>(SwapImport(slot_, reinterpret_cast<void*>(&Refusing)));
  }
  ~TRefusedValueWrite() {
    if (slot_ != nullptr) SwapImport(slot_, reinterpret_cast<void*>(original_));
    refused_.clear();
  }
  TRefusedValueWrite(const TRefusedValueWrite&) = delete;
  TRefusedValueWrite& operator=(const TRefusedValueWrite&) = delete;
  bool Hooked() const { return slot_ != nullptr; }

 private:
  using TSetValue = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
  static LONG WINAPI Refusing(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size) {
    if (!refused_.empty() && name != nullptr && refused_ == name) {
      refused_.clear();
      return ERROR_ACCESS_DENIED;
    }
    return original_(key, name, reserved, type, data, size);
  }

  void** slot_ = nullptr;
  static inline TSetValue original_ = nullptr;
  static inline std::string refused_;
};

class UninstallRecordWriting : public testing::Test {
 protected:
  UninstallRecordWriting() {
    RegisterEngineTestClasses();
    TCustomInstallFile::SharedFileCountsKey = counts_;
    CreateDirectoryA(source_.c_str(), nullptr);
    CreateDirectoryA(dest_.c_str(), nullptr);
  }
  ~UninstallRecordWriting() override {
    if (form_ != nullptr) FreeTestForm(form_);
    TCustomInstallFile::SharedFileCountsKey = kSharedFileCountsKey;
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, record_);
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, counts_);
  }

  // The product's three entries in an archive made by the archive component, and the setup
  // form that installs them: two files (the second counted as shared) and the uninstaller.
  void StreamProduct(const std::string& destination) {
    TTmbrCompress archive(nullptr);
    archive.SetCompressedFile(source_ + "\\files.1");
    const std::pair<const char*, int> entries[] = {
        {"readme.txt", 0}, {"kestrel.scr", 1}, {"uninstall.exe", 5}};
    bool first = true;
    for (const auto& [name, id] : entries) {
      WriteText(source_ + "\\" + name, std::string(name) + " contents");
      TStringList lines;
      lines.Add(source_ + "\\" + name);
      archive.SetFilesToProcess(lines);
      archive.AddFiles(first ? lzcOverwrite : lzcOnlyAdd, id);
      first = false;
    }
    auto entry = [&](const std::string& kind, const std::string& name, const char* file, int order,
                     int id, const std::string& extra) {
      return "object " + name + ": " + kind +
             " Container = Install ArchiveFileType = psContainerArchiveFile DestDirType = "
             "psContainerDestDir FileName = '" +
             file + "' DestName = '" + file + "' IncludeFromDir = '" + source_ +
             "' Order = " + std::to_string(order) + " UniqueID = " + std::to_string(id) + extra +
             " end\n";
    };
    form_ = StreamForm(
        holder_,
        "object Setup: TForm\n"
        "object Install: TInstall Information.ProductName = '" +
            product_ + "' end\n" + entry("TInstallFile", "Readme", "readme.txt", 0, 0, "") +
            entry("TInstallFile", "Saver", "kestrel.scr", 1, 1, " UpdateDLLCounter = True") +
            entry("TUninstallEXE", "Uninstaller", "uninstall.exe", 2, 5, "") + "end\n");
    SharedArchive->SetCompressedFile("");
    GlobalInstall->SourceDir = source_;
    GlobalInstall->SetDestDirType(nullptr);
    GlobalInstall->SetDestDir(destination);
  }
  std::optional<std::string> Value(const std::string& sub, const std::string& name) {
    return e2e::ReadString(HKEY_LOCAL_MACHINE, record_ + (sub.empty() ? "" : "\\" + sub), name);
  }

  TempFolder folder_;
  std::string source_ = folder_.File("src");
  std::string dest_ = folder_.File("dest");
  std::string product_ = "KestrelEngineTest" + std::to_string(GetCurrentProcessId());
  std::string record_ = std::string(kUninstallListKey) + "\\" + product_;
  std::string counts_ =
      "\\Software\\KestrelTests\\SharedDLLs-engine-" + std::to_string(GetCurrentProcessId());
  TComponent holder_{nullptr};
  TForm* form_ = nullptr;
};

TEST_F(UninstallRecordWriting, TheRecordOfAnInstallIsWhatTheUninstallerRemoves) {
  StreamProduct(dest_);
  GlobalInstall->InstallTree();
  EXPECT_EQ(Value("", "DisplayName"), product_);
  EXPECT_EQ(Value("", "UninstallString"), dest_ + "\\uninstall.exe " + product_);
  EXPECT_EQ(Value("Files", "File1"), dest_ + "\\readme.txt");
  EXPECT_EQ(Value("Files", "File2"), dest_ + "\\kestrel.scr");
  EXPECT_EQ(Value("Files", "File3"), std::nullopt);
  EXPECT_EQ(Value("Files", "Entries"), "2");
  const std::vector<std::string> names = e2e::ValueNames(HKEY_LOCAL_MACHINE, record_ + "\\Files");
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, counts_, dest_ + "\\kestrel.scr"), 1u);

  AllowEverything prompts;
  EXPECT_TRUE(RemoveFiles(record_, prompts, counts_).empty());
  EXPECT_TRUE(RemoveRegistryKeys(record_));
  DeleteUninstallRecord(record_);
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, record_));
  EXPECT_TRUE(e2e::ValueNames(HKEY_LOCAL_MACHINE, counts_).empty());
  EXPECT_FALSE(FileExists(dest_ + "\\readme.txt"));
  EXPECT_FALSE(FileExists(dest_ + "\\kestrel.scr"));
  // The uninstaller keeps itself.
  EXPECT_TRUE(FileExists(dest_ + "\\uninstall.exe"));
}

TEST_F(UninstallRecordWriting, AReinstallAppendsItsLines) {
  StreamProduct(dest_);
  GlobalInstall->InstallTree();
  GlobalInstall->InstallTree();
  EXPECT_EQ(Value("Files", "File3"), dest_ + "\\readme.txt");
  EXPECT_EQ(Value("Files", "File4"), dest_ + "\\kestrel.scr");
  EXPECT_EQ(Value("Files", "Entries"), "4");
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, counts_, dest_ + "\\kestrel.scr"), 2u);
}

// A file its before-install handler skipped was not written by this install: a file of that
// name is the user's own, and the uninstaller must not take it for the product's.
TEST_F(UninstallRecordWriting, ASkippedFileGetsNoLineAndItsNamesakeOutlivesTheUninstaller) {
  StreamProduct(dest_);
  WriteText(dest_ + "\\readme.txt", "the user's own notes");
  auto* readme = static_cast<TCustomInstallFile*>(form_->FindComponent("Readme"));
  readme->OnBeforeInstall = [](TCustomInstallFile*) { Abort(); };
  GlobalInstall->InstallTree();
  EXPECT_EQ(Value("Files", "File1"), dest_ + "\\kestrel.scr");
  EXPECT_EQ(Value("Files", "File2"), std::nullopt);
  EXPECT_EQ(Value("Files", "Entries"), "1");
  EXPECT_EQ(Value("Files1", "File1"), std::nullopt);

  AllowEverything prompts;
  EXPECT_TRUE(RemoveFiles(record_, prompts, counts_).empty());
  EXPECT_FALSE(FileExists(dest_ + "\\kestrel.scr"));
  EXPECT_TRUE(FileExists(dest_ + "\\readme.txt"));

  // Installed again without the handler (the walked key went), the file is the product's.
  readme->OnBeforeInstall = nullptr;
  GlobalInstall->InstallTree();
  EXPECT_EQ(Value("Files", "File1"), dest_ + "\\readme.txt");
  EXPECT_EQ(Value("Files", "Entries"), "2");
}

// An uninstaller its before-install handler skipped was not written by this install, so the
// entry gets no command that the list of installed programs would start; the product's name
// and the other files' lines are written as always, and the command an earlier install wrote
// for the uninstaller it did write stays.
TEST_F(UninstallRecordWriting, ASkippedUninstallerGetsNoCommand) {
  StreamProduct(dest_);
  auto* uninstaller = static_cast<TCustomInstallFile*>(form_->FindComponent("Uninstaller"));
  uninstaller->OnBeforeInstall = [](TCustomInstallFile*) { Abort(); };
  GlobalInstall->InstallTree();
  EXPECT_FALSE(FileExists(dest_ + "\\uninstall.exe"));
  EXPECT_EQ(Value("", "UninstallString"), std::nullopt);
  EXPECT_EQ(Value("", "DisplayName"), product_);
  EXPECT_EQ(Value("Files", "File1"), dest_ + "\\readme.txt");
  EXPECT_EQ(Value("Files", "File2"), dest_ + "\\kestrel.scr");
  EXPECT_EQ(Value("Files", "Entries"), "2");

  uninstaller->OnBeforeInstall = nullptr;
  GlobalInstall->InstallTree();
  const std::string command = dest_ + "\\uninstall.exe " + product_;
  ASSERT_EQ(Value("", "UninstallString"), command);
  uninstaller->OnBeforeInstall = [](TCustomInstallFile*) { Abort(); };
  GlobalInstall->InstallTree();
  EXPECT_EQ(Value("", "UninstallString"), command);
  EXPECT_TRUE(FileExists(dest_ + "\\uninstall.exe"));
}

TEST_F(UninstallRecordWriting, ACountThatIsNoNumberSendsTheLineToTheNextKey) {
  StreamProduct(dest_);
  auto* readme = static_cast<TCustomInstallFile*>(form_->FindComponent("Readme"));
  const struct { const char* entries; } cases[] = {{"abc"}, {"2147483647"}, {"-3"}, {" 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, record_);
    e2e::WriteString(HKEY_LOCAL_MACHINE, record_ + "\\Files", "Entries", c.entries);
    readme->WriteUninstallInfo(record_);
    EXPECT_EQ(Value("Files", "Entries"), c.entries);
    EXPECT_EQ(Value("Files1", "File1"), dest_ + "\\readme.txt");
    EXPECT_EQ(Value("Files1", "Entries"), "1");
  }
  // Ten keys that all refuse: the last refusal reaches the caller and nothing is written.
  for (int i = 0; i < 10; ++i) {
    const std::string key = record_ + (i == 0 ? "\\Files" : "\\Files" + std::to_string(i));
    e2e::WriteString(HKEY_LOCAL_MACHINE, key, "Entries", "x" + std::to_string(i));
  }
  EXPECT_EQ(MessageOf([&] { readme->WriteUninstallInfo(record_); }),
            "'x9' is not a valid integer value");
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, record_ + "\\Files10"));
}

// The line is in its key once its count cannot be written: the failure is the caller's, and
// the line is not written again under the next key, where the count would start over.
TEST_F(UninstallRecordWriting, ACountThatCannotBeWrittenFailsTheLineOnce) {
  StreamProduct(dest_);
  auto* readme = static_cast<TCustomInstallFile*>(form_->FindComponent("Readme"));
  {
    const TRefusedValueWrite refused("Entries");
    ASSERT_TRUE(refused.Hooked());
    EXPECT_EQ(MessageOf([&] { readme->WriteUninstallInfo(record_); }),
              "Cannot install into registry. Key: " + record_ + "\\Files Ident: Entries Value 1");
  }
  EXPECT_EQ(Value("Files", "File1"), dest_ + "\\readme.txt");
  EXPECT_EQ(Value("Files", "Entries"), std::nullopt);
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, record_ + "\\Files1"));
}

TEST_F(UninstallRecordWriting, ServersAreListedApartWithTheirKind) {
  StreamProduct(dest_);
  auto* readme = static_cast<TCustomInstallFile*>(form_->FindComponent("Readme"));
  readme->SetFileName("srv.ocx");
  ASSERT_TRUE(readme->ActiveX());
  readme->SetDestDirType(nullptr);
  readme->SetDestDir("C:\\App");
  readme->SetFileType(iftNormal);
  // The system-wide file type put its folder back; the line names what the archive writes.
  readme->WriteUninstallInfo(record_);
  EXPECT_EQ(Value("ActiveX", "File1"), readme->GetDestinationPath() + ";0");
  EXPECT_EQ(Value("ActiveX", "Entries"), "1");
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, record_ + "\\Files"));
}

TEST_F(UninstallRecordWriting, SharedCountsGoUpUnderTheNameTheyHave) {
  StreamProduct(dest_);
  auto* saver = static_cast<TCustomInstallFile*>(form_->FindComponent("Saver"));
  saver->SetDestName("My Waves.scr");
  const std::string path = saver->GetDestinationPath();
  EXPECT_EQ(path, dest_ + "\\My Waves.scr");
  WriteText(path, "x");
  char shortPath[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameA(path.c_str(), shortPath, MAX_PATH), 0u);
  ASSERT_NE(std::string(shortPath), path);
  e2e::WriteDword(HKEY_LOCAL_MACHINE, counts_, shortPath, 3);
  EXPECT_TRUE(saver->IncrementSharedDLLCount());
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, counts_, shortPath), 4u);
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, counts_, path), std::nullopt);
  // Without any value: 1 under the long name; a count at its limit stays there.
  e2e::DeleteValue(HKEY_LOCAL_MACHINE, counts_, shortPath);
  EXPECT_TRUE(saver->IncrementSharedDLLCount());
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, counts_, path), 1u);
  e2e::WriteDword(HKEY_LOCAL_MACHINE, counts_, path, 0x7FFFFFFF);
  EXPECT_TRUE(saver->IncrementSharedDLLCount());
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, counts_, path), 0x7FFFFFFFu);
}

// A counts key that cannot be made (below a volatile key only volatile keys can) is reported
// with the system's own reason, not with whatever error the thread last saw.
TEST_F(UninstallRecordWriting, ACountsKeyThatCannotBeMadeSaysTheSystemsReason) {
  StreamProduct(dest_);
  auto* saver = static_cast<TCustomInstallFile*>(form_->FindComponent("Saver"));
  // The volatile key lies below the case's own stored key, which goes at the end: made with its
  // missing parents it would make them volatile too, and the parent the tests share would then
  // refuse the stored keys of every case after this one.
  const std::string volatilePath = counts_ + "\\Volatile";
  for (const auto& [path, options] : {std::pair{counts_, REG_OPTION_NON_VOLATILE},
                                      std::pair{volatilePath, REG_OPTION_VOLATILE}}) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.substr(1).c_str(), 0, nullptr, options,
                              KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS)
        << path;
    RegCloseKey(made);
  }
  const std::string below = volatilePath + "\\Stored";
  HKEY refused = nullptr;
  const LONG reason =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, below.substr(1).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &refused, nullptr);
  ASSERT_NE(reason, ERROR_SUCCESS);
  TCustomInstallFile::SharedFileCountsKey = below;
  SetLastError(ERROR_FILE_NOT_FOUND);
  ASSERT_NE(reason, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(MessageOf([&] { saver->IncrementSharedDLLCount(); }),
            "Could not open the key SharedDLLs key in the registry. File component Saver. "
            "GetLastError return: " +
                std::to_string(reason));
}

TEST_F(UninstallRecordWriting, AnUnusableProductNameIsRefusedBeforeAnythingIsWritten) {
  StreamProduct(dest_);
  const std::vector<std::string> before = e2e::ValueNames(HKEY_LOCAL_MACHINE, kUninstallListKey);
  for (const char* name : {"", "   ", "a\\b", "\"q\""}) {
    SCOPED_TRACE(name);
    GlobalInstall->Information()->ProductName = name;
    EXPECT_EQ(MessageOf([] { GlobalInstall->InstallTree(); }),
              "Readme cannot write to the uninstall record because the product name is blank or "
              "holds a \\ or a \"");
    auto* uninstaller = static_cast<TCustomInstallFile*>(form_->FindComponent("Uninstaller"));
    EXPECT_EQ(MessageOf([&] {
                uninstaller->WriteUninstallInfo(std::string(kUninstallListKey) + "\\" + name);
              }),
              "Uninstaller cannot write to the uninstall record because the product name is "
              "blank or holds a \\ or a \"");
    EXPECT_EQ(e2e::ValueNames(HKEY_LOCAL_MACHINE, kUninstallListKey), before);
    EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallListKey) + "\\Files"));
  }
}

TEST_F(UninstallRecordWriting, TheCommandIsQuotedOnlyWhenItsPathHoldsABlank) {
  const std::string blankFolder = folder_.File("with blank");
  StreamProduct(blankFolder);
  GlobalInstall->InstallTree();
  EXPECT_EQ(Value("", "UninstallString"), "\"" + blankFolder + "\\uninstall.exe\" " + product_);
  // Without an install object the entry says so.
  TComponent owner(nullptr);
  auto* lone = TComponent::Create<TUninstallEXE>(owner);
  lone->SetName("LoneUninstaller");
  FreeTestForm(form_);
  form_ = nullptr;
  EXPECT_EQ(MessageOf([&] { lone->WriteUninstallInfo(record_); }),
            "LoneUninstaller could not write information about the uninstall to the registry "
            "because there was no TInstall component");
}

}  // namespace
