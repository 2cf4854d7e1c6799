// The one-call registry routines, under test keys of their own in HKCU and HKLM.
#include "routines/routines_Registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "framework/Registry.h"

namespace {

const char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Raw access, so that the routines are checked against what the system itself holds.
struct RawValue {
  bool exists = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

RawValue ReadRaw(HKEY root, const std::string& key, const std::string& name) {
  RawValue value;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  if (RegQueryValueExA(opened, name.c_str(), nullptr, &value.type, nullptr, &size) ==
      ERROR_SUCCESS) {
    value.data.resize(size);
    value.exists = RegQueryValueExA(opened, name.c_str(), nullptr, &value.type, value.data.data(),
                                    &size) == ERROR_SUCCESS;
  }
  RegCloseKey(opened);
  return value;
}

std::string AsText(const RawValue& value) {
  std::string text(value.data.begin(), value.data.end());
  return text.substr(0, text.find('\0'));
}

bool KeyExists(HKEY root, const std::string& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

void WriteRaw(HKEY root, const std::string& key, const std::string& name, DWORD type,
              const void* data, DWORD size, DWORD options = REG_OPTION_NON_VOLATILE) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                            &opened, nullptr),
            ERROR_SUCCESS)
      << key;
  if (!name.empty() || data != nullptr) {
    EXPECT_EQ(RegSetValueExA(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  RegCloseKey(opened);
}

void WriteRawString(HKEY root, const std::string& key, const std::string& name,
                    const std::string& text, DWORD type = REG_SZ) {
  WriteRaw(root, key, name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void WriteRawInteger(HKEY root, const std::string& key, const std::string& name, DWORD number) {
  WriteRaw(root, key, name, REG_DWORD, &number, sizeof number);
}

// A key of this process's own under HKCU and HKLM, removed after each case.
class RoutinesRegistry : public testing::Test {
 protected:
  RoutinesRegistry()
      : key_("Software\\KestrelTests\\routines_Registry-" + std::to_string(GetCurrentProcessId())) {
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key_.c_str());
  }
  // The key, or a key below it, as the routines take it: from the root, with a leading "\".
  std::string Path(const std::string& sub = "") const { return "\\" + Raw(sub); }
  std::string Raw(const std::string& sub = "") const {
    return sub.empty() ? key_ : key_ + "\\" + sub;
  }

  std::string key_;
};

}  // namespace

TEST_F(RoutinesRegistry, RootIndexesFollowTheStoredNumbering) {
  const struct {
    HKEY key;
    TRegistryRoot root;
  } roots[] = {
      {HKEY_CLASSES_ROOT, rrClassesRoot},   {HKEY_CURRENT_CONFIG, rrCurrentConfig},
      {HKEY_CURRENT_USER, rrCurrentUser},   {HKEY_DYN_DATA, rrDynData},
      {HKEY_LOCAL_MACHINE, rrLocalMachine}, {HKEY_USERS, rrUsers},
  };
  for (const auto& r : roots) {
    SCOPED_TRACE(static_cast<int>(r.root));
    EXPECT_EQ(RootKeyToIndex(r.key, rrUsers), r.root);
    EXPECT_EQ(RootKeyToIndex(r.key, rrClassesRoot), r.root);
    TRegistry registry;
    registry.SetRootKey(HKEY_PERFORMANCE_DATA);  // sentinel
    SetRegistryRoot(registry, r.root);
    EXPECT_EQ(registry.RootKey(), r.key);
  }
  // Handles without an index give the default.
  for (HKEY other : {HKEY_PERFORMANCE_DATA, static_cast<HKEY>(nullptr)}) {
    EXPECT_EQ(RootKeyToIndex(other, rrDynData), rrDynData);
    EXPECT_EQ(RootKeyToIndex(other, rrCurrentConfig), rrCurrentConfig);
  }
  // The stored numbers themselves.
  EXPECT_EQ(static_cast<int>(rrCurrentUser), 2);
  EXPECT_EQ(static_cast<int>(rrLocalMachine), 4);
}

TEST_F(RoutinesRegistry, RootIndexOutOfRangeLeavesTheRootAlone) {
  for (int index : {6, 7, 255}) {
    SCOPED_TRACE(index);
    TRegistry fresh;
    SetRegistryRoot(fresh, static_cast<TRegistryRoot>(index));
    EXPECT_EQ(fresh.RootKey(), HKEY_CURRENT_USER);
    TRegistry set;
    set.SetRootKey(HKEY_USERS);
    SetRegistryRoot(set, static_cast<TRegistryRoot>(index));
    EXPECT_EQ(set.RootKey(), HKEY_USERS);
  }
}

TEST_F(RoutinesRegistry, WritesStringsAndIntegersThatReadBack) {
  const struct {
    TRegistryRoot root;
    HKEY key;
  } roots[] = {{rrCurrentUser, HKEY_CURRENT_USER}, {rrLocalMachine, HKEY_LOCAL_MACHINE}};
  for (const auto& r : roots) {
    SCOPED_TRACE(static_cast<int>(r.root));
    // Keys are created on the way, however deep.
    WriteRegistryString(r.root, Path("A\\B"), "DisplayName", "Kestrel");
    WriteRegistryString(r.root, Path("A\\B"), "Empty", "");
    WriteRegistryInteger(r.root, Path("A\\C"), "Root", 4);
    WriteRegistryInteger(r.root, Path("A\\C"), "Negative", -7);

    const RawValue text = ReadRaw(r.key, Raw("A\\B"), "DisplayName");
    ASSERT_TRUE(text.exists);
    EXPECT_EQ(text.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(AsText(text), "Kestrel");
    const RawValue number = ReadRaw(r.key, Raw("A\\C"), "Root");
    ASSERT_TRUE(number.exists);
    EXPECT_EQ(number.type, static_cast<DWORD>(REG_DWORD));

    EXPECT_EQ(ReadRegistryString(r.root, Path("A\\B"), "DisplayName", "?"), "Kestrel");
    EXPECT_EQ(ReadRegistryString(r.root, Path("A\\B"), "Empty", "?"), "");
    EXPECT_EQ(ReadRegistryInteger(r.root, Path("A\\C"), "Root", -1), 4);
    EXPECT_EQ(ReadRegistryInteger(r.root, Path("A\\C"), "Negative", -1), -7);

    // A second write replaces the value.
    WriteRegistryString(r.root, Path("A\\B"), "DisplayName", "Other");
    EXPECT_EQ(ReadRegistryString(r.root, Path("A\\B"), "DisplayName", "?"), "Other");
  }
}

TEST_F(RoutinesRegistry, ReadsGiveTheDefaultForAnythingButTheirType) {
  WriteRawString(HKEY_CURRENT_USER, Raw(), "Text", "words");
  WriteRawString(HKEY_CURRENT_USER, Raw(), "Expand", "%TEMP%", REG_EXPAND_SZ);
  WriteRawInteger(HKEY_CURRENT_USER, Raw(), "Number", 12);
  const BYTE bytes[] = {1, 2, 3, 4};
  WriteRaw(HKEY_CURRENT_USER, Raw(), "Bytes", REG_BINARY, bytes, sizeof bytes);
  WriteRaw(HKEY_CURRENT_USER, Raw(), "Short", REG_DWORD, bytes, 2);

  const struct {
    const char* what;
    std::string key, name;
    const char* text;     // what the string read answers, default "<default>"
    std::int32_t number;  // what the integer read answers, default -99
  } cases[] = {
      {"a string", Path(), "Text", "words", -99},
      {"an expandable string, unexpanded", Path(), "Expand", "%TEMP%", -99},
      {"an integer", Path(), "Number", "<default>", 12},
      {"binary data", Path(), "Bytes", "<default>", -99},
      {"a DWORD of the wrong size", Path(), "Short", "<default>", -99},
      {"a missing value", Path(), "Missing", "<default>", -99},
      {"a missing key", Path("Nowhere"), "Text", "<default>", -99},
      {"a missing parent key", Path("Nowhere\\Deeper"), "Text", "<default>", -99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadRegistryString(rrCurrentUser, c.key, c.name, "<default>"), c.text);
    EXPECT_EQ(ReadRegistryInteger(rrCurrentUser, c.key, c.name, -99), c.number);
  }
  // Reading never creates the key it looked for.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Raw("Nowhere")));
  // The same value read under another root is not there.
  EXPECT_EQ(ReadRegistryString(rrLocalMachine, Path(), "Text", "<default>"), "<default>");
}

// A volatile key takes only volatile subkeys, so creating a stored key below it fails.
TEST_F(RoutinesRegistry, FailedWritesRaiseWithTheirOwnMessages) {
  // The case's own key is stored, made before the volatile key below it: a volatile key made
  // with its missing parents makes them volatile too, and a volatile parent shared by the tests
  // would refuse the stored keys of every case after this one.
  WriteRaw(HKEY_CURRENT_USER, Raw(), "", REG_NONE, nullptr, 0);
  WriteRaw(HKEY_CURRENT_USER, Raw("Volatile"), "", REG_NONE, nullptr, 0, REG_OPTION_VOLATILE);
  const std::string key = Path("Volatile\\A\\B");
  try {
    WriteRegistryString(rrCurrentUser, key, "X", "1");
    ADD_FAILURE() << "no exception";
  } catch (const EIRCannotWriteValue& e) {
    EXPECT_EQ(e.Message(), "Cannot install into registry. Key: " + key + " Ident: X Value 1");
  }
  try {
    WriteRegistryInteger(rrCurrentUser, key, "X", 1);
    ADD_FAILURE() << "no exception";
  } catch (const EIRCannotWriteValue& e) {
    EXPECT_EQ(e.Message(), key);
  }
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Raw("Volatile\\A")));
  // Texts holding format characters go into the message as they are.
  try {
    WriteRegistryString(rrCurrentUser, Path("Volatile\\%s"), "%d", "100%");
    ADD_FAILURE() << "no exception";
  } catch (const EIRCannotWriteValue& e) {
    EXPECT_EQ(e.Message(), "Cannot install into registry. Key: " + Path("Volatile\\%s") +
                               " Ident: %d Value 100%");
  }
}

TEST_F(RoutinesRegistry, DeletesAKeyTreeAndNothingBeside) {
  for (const char* sub : {"Tree\\A\\B\\C", "Tree\\A\\B2", "Tree\\D", "Sibling"}) {
    WriteRawString(HKEY_CURRENT_USER, Raw(sub), "Value", sub);
  }
  WriteRawString(HKEY_CURRENT_USER, Raw("Tree"), "Own", "x");
  WriteRawString(HKEY_CURRENT_USER, Raw(), "Parent", "x");

  DeleteRegistryKeyTree(rrCurrentUser, Path("Tree"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Raw("Tree")));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, Raw("Sibling")));
  EXPECT_TRUE(ReadRaw(HKEY_CURRENT_USER, Raw(), "Parent").exists);

  // A missing key, under a missing parent too, is no failure and creates nothing.
  DeleteRegistryKeyTree(rrCurrentUser, Path("Tree"));
  DeleteRegistryKeyTree(rrCurrentUser, Path("Gone\\Deeper"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Raw("Gone")));
  // The same path under another root is another key.
  DeleteRegistryKeyTree(rrLocalMachine, Path("Sibling"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, Raw("Sibling")));
}

// A record that names no key must never empty a whole hive. The least used root holds the
// canary, so that a fault costs the bench as little as possible.
TEST_F(RoutinesRegistry, KeyTreeDeletionRefusesTheRootItself) {
  const std::string canary = "Kestrel-canary-" + std::to_string(GetCurrentProcessId());
  WriteRawString(HKEY_CURRENT_CONFIG, canary, "Value", "x");
  for (const char* key : {"", "\\", "\\\\", "\\\\\\\\"}) {
    SCOPED_TRACE(std::string("key '") + key + "'");
    DeleteRegistryKeyTree(rrCurrentConfig, key);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_CONFIG, canary));
  }
  RegDeleteTreeA(HKEY_CURRENT_CONFIG, canary.c_str());
}

// A root number read from a damaged record must not redirect a deletion to the current user,
// the registry object's own default root.
TEST_F(RoutinesRegistry, DeletionsUnderARootWithoutIndexDeleteNothing) {
  WriteRawString(HKEY_CURRENT_USER, Raw("Tree\\A"), "Value", "x");
  for (int index : {6, 200}) {
    SCOPED_TRACE(index);
    DeleteRegistryKeyTree(static_cast<TRegistryRoot>(index), Path("Tree"));
    DeleteRegistryValue(static_cast<TRegistryRoot>(index), Path("Tree\\A"), "Value");
    EXPECT_TRUE(ReadRaw(HKEY_CURRENT_USER, Raw("Tree\\A"), "Value").exists);
  }
  // The same calls with the index of the current user do delete.
  DeleteRegistryValue(rrCurrentUser, Path("Tree\\A"), "Value");
  EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, Raw("Tree\\A"), "Value").exists);
  DeleteRegistryKeyTree(rrCurrentUser, Path("Tree"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Raw("Tree")));
}

TEST_F(RoutinesRegistry, DeletesOneValueWhereTheKeyExists) {
  WriteRawString(HKEY_CURRENT_USER, Raw(), "Gone", "x");
  WriteRawInteger(HKEY_CURRENT_USER, Raw(), "Kept", 1);
  DeleteRegistryValue(rrCurrentUser, Path(), "Gone");
  EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, Raw(), "Gone").exists);
  EXPECT_TRUE(ReadRaw(HKEY_CURRENT_USER, Raw(), "Kept").exists);
  // Missing values and keys are quietly passed over; no key is created for them.
  DeleteRegistryValue(rrCurrentUser, Path(), "Gone");
  DeleteRegistryValue(rrCurrentUser, Path("Nowhere"), "Kept");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Raw("Nowhere")));
  EXPECT_TRUE(ReadRaw(HKEY_CURRENT_USER, Raw(), "Kept").exists);
}

namespace {

// Run-once entries of this process's own names, removed after each case.
class RoutinesRunOnce : public testing::Test {
 protected:
  void TearDown() override {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnce, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
      return;
    }
    for (const char* suffix : {"", "1", "2", "3"}) RegDeleteValueA(key, (name_ + suffix).c_str());
    RegCloseKey(key);
  }
  std::string Command(const std::string& suffix) const {
    return AsText(ReadRaw(HKEY_LOCAL_MACHINE, kRunOnce, name_ + suffix));
  }

  std::string name_ = "KestrelTest" + std::to_string(GetCurrentProcessId());
};

}  // namespace

TEST_F(RoutinesRunOnce, FindsAFreeNameOrOverwrites) {
  EXPECT_TRUE(AddRunOnceEntry(name_, "first.bat", true));
  EXPECT_EQ(Command(""), "first.bat");
  EXPECT_TRUE(AddRunOnceEntry(name_, "second.bat", true));
  EXPECT_EQ(Command("1"), "second.bat");
  EXPECT_TRUE(AddRunOnceEntry(name_, "third.bat", true));
  EXPECT_EQ(Command("2"), "third.bat");
  EXPECT_EQ(Command(""), "first.bat");

  EXPECT_TRUE(AddRunOnceEntry(name_, "again.bat", false));
  EXPECT_EQ(Command(""), "again.bat");
  EXPECT_EQ(Command("1"), "second.bat");
  EXPECT_EQ(Command("2"), "third.bat");
  EXPECT_FALSE(ReadRaw(HKEY_LOCAL_MACHINE, kRunOnce, name_ + "3").exists);
  EXPECT_EQ(ReadRaw(HKEY_LOCAL_MACHINE, kRunOnce, name_).type, static_cast<DWORD>(REG_SZ));
}
