// The registry class, under a key of its own in HKEY_CURRENT_USER.
#include "framework/Registry.h"
#include "framework/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class TRegistryTest : public testing::Test {
 protected:
  // The process id in the key name keeps separate test processes from sharing one registry key.
  TRegistryTest()
      : key_("Software\\KestrelTests\\Registry-" + std::to_string(GetCurrentProcessId())) {}
  // TearDown runs even after a failed test, and RegDeleteTreeA removes the key together with every
  // subkey the test created.
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str()); }

  // The same key as the registry class sees it, with a leading "\".
  std::string Absolute(const std::string& sub = "") const {
    // The leading backslash makes TRegistry resolve the path from its root key, not from the
    // currently open key.
    return "\\" + key_ + (sub.empty() ? "" : "\\" + sub);
  }
  // Opens the key through the Win32 API, creating it if needed, so tests can write or inspect
  // values without going through TRegistry; the caller must close the handle with RegCloseKey.
  HKEY OpenRaw() const {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    return key;
  }

  std::string key_;
};

TEST_F(TRegistryTest, ValuesRoundTripWithTheirTypes) {
  TRegistry registry;
  // A default-constructed registry starts at HKEY_CURRENT_USER.
  EXPECT_EQ(registry.RootKey(), HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKey(Absolute(), true));
  EXPECT_EQ(registry.CurrentPath(), key_);  // without the leading "\"
  const std::uint8_t bytes[] = {0, 1, 2, 0xFF};
  registry.WriteString("Text", "hello world");
  registry.WriteExpandString("Path", "%TEMP%\\x");
  registry.WriteInteger("Number", -42);
  registry.WriteBool("Flag", true);
  registry.WriteBinaryData("Bytes", bytes, sizeof bytes);
  registry.WriteString("Empty", "");
  // CloseKey releases the handle, and CurrentKey reports null afterwards.
  registry.CloseKey();
  EXPECT_EQ(registry.CurrentKey(), nullptr);

  // What Windows itself reads: the type and the bytes, strings with their terminating zero and
  // numbers as little-endian DWORDs.
  const struct {
    const char* name;
    DWORD type;
    std::vector<std::uint8_t> bytes;
  } raw[] = {
      {"Text", REG_SZ, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0}},
      {"Path", REG_EXPAND_SZ, {'%', 'T', 'E', 'M', 'P', '%', '\\', 'x', 0}},
      {"Number", REG_DWORD, {0xD6, 0xFF, 0xFF, 0xFF}},
      {"Flag", REG_DWORD, {1, 0, 0, 0}},
      {"Bytes", REG_BINARY, {0, 1, 2, 0xFF}},
      {"Empty", REG_SZ, {0}},
  };
  HKEY key = OpenRaw();
  ASSERT_NE(key, nullptr);
  // -42 as a DWORD is 0xFFFFFFD6, which is stored little-endian as D6 FF FF FF.
  for (const auto& r : raw) {
    SCOPED_TRACE(r.name);
    DWORD type = REG_NONE;
    // 64 bytes is enough for every value here; size goes in as the buffer size and comes back as
    // the byte count.
    std::vector<std::uint8_t> data(64);
    DWORD size = static_cast<DWORD>(data.size());
    ASSERT_EQ(RegQueryValueExA(key, r.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
    // Trims the buffer to the size Windows reported, so the comparison covers exactly the stored
    // bytes, including any terminator.
    data.resize(size);
    EXPECT_EQ(type, r.type);
    EXPECT_EQ(data, r.bytes);
  }
  RegCloseKey(key);

  TRegistry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly(Absolute()));
  EXPECT_EQ(reader.ReadString("Text"), "hello world");
  EXPECT_EQ(reader.ReadString("Path"), "%TEMP%\\x");  // not expanded
  EXPECT_EQ(reader.ReadInteger("Number"), -42);
  EXPECT_TRUE(reader.ReadBool("Flag"));
  EXPECT_EQ(reader.ReadBinaryData("Bytes"), std::vector<std::uint8_t>(bytes, bytes + 4));
  EXPECT_EQ(reader.ReadString("Empty"), "");

  struct Type {
    const char* name;
    TRegDataType type;
    std::int32_t size;
  };
  // String sizes include the terminating zero: "hello world" has 11 characters and takes 12 bytes,
  // "%TEMP%\\x" has 8 characters and takes 9; a missing value reports rdUnknown and -1.
  const Type types[] = {{"Text", TRegDataType::rdString, 12},
                        {"Path", TRegDataType::rdExpandString, 9},
                        {"Number", TRegDataType::rdInteger, 4},
                        {"Bytes", TRegDataType::rdBinary, 4},
                        {"Missing", TRegDataType::rdUnknown, -1}};
  for (const Type& t : types) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(reader.GetDataType(t.name), t.type);
    EXPECT_EQ(reader.GetDataSize(t.name), t.size);
    // ValueExists agrees with GetDataSize: true exactly when the size is not negative.
    EXPECT_EQ(reader.ValueExists(t.name), t.size >= 0);
  }
}

TEST_F(TRegistryTest, ReadsOfTheWrongTypeOrOfMissingValuesRaise) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Absolute(), true));
  registry.WriteString("Text", "12");
  registry.WriteInteger("Number", 12);
  const std::uint8_t four[] = {1, 0, 0, 0};
  registry.WriteBinaryData("Bytes", four, 4);

  struct Case {
    const char* what;
    // Captureless lambdas convert to this plain function pointer.
    void (*read)(TRegistry&);
    const char* message;
  };
  const Case cases[] = {
      {"integer from a string", [](TRegistry& r) { r.ReadInteger("Text"); },
       "Invalid data type for 'Text'"},
      {"integer from binary data of four bytes", [](TRegistry& r) { r.ReadInteger("Bytes"); },
       "Invalid data type for 'Bytes'"},
      {"bool from a string", [](TRegistry& r) { r.ReadBool("Text"); },
       "Invalid data type for 'Text'"},
      {"string from an integer", [](TRegistry& r) { r.ReadString("Number"); },
       "Invalid data type for 'Number'"},
      {"binary from an integer", [](TRegistry& r) { r.ReadBinaryData("Number"); },
       "Invalid data type for 'Number'"},
      {"missing integer", [](TRegistry& r) { r.ReadInteger("Missing"); }, nullptr},
      {"missing string", [](TRegistry& r) { r.ReadString("Missing"); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.read(registry);
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      if (c.message) {
        EXPECT_EQ(e.Message(), c.message);
      } else {
        // For a missing value, the message names both the value and the key path, so it is matched
        // in parts.
        EXPECT_NE(e.Message().find("'Missing' not found"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(key_), std::string::npos) << e.Message();
      }
    }
  }
}

TEST_F(TRegistryTest, NothingIsReadOrWrittenWithoutAnOpenKey) {
  TRegistry registry;
  // With no open key, reads and writes throw, while the queries below only report false, rdUnknown
  // or an empty list.
  EXPECT_THROW(registry.ReadInteger("X"), ERegistryException);
  EXPECT_THROW(registry.WriteInteger("X", 1), ERegistryException);
  EXPECT_FALSE(registry.ValueExists("X"));
  EXPECT_EQ(registry.GetDataType("X"), TRegDataType::rdUnknown);
  EXPECT_FALSE(registry.DeleteValue("X"));
  EXPECT_TRUE(registry.GetValueNames().empty());
}

TEST_F(TRegistryTest, ReadOnlyKeyRefusesWrites) {
  { TRegistry(KEY_ALL_ACCESS).OpenKey(Absolute(), true); }
  // The temporary in the braces above created the key, and its destructor closed the key before
  // this read-only open.
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(Absolute()));
  try {
    registry.WriteString("X", "y");
    FAIL() << "wrote through a read-only key";
  } catch (const ERegistryException& e) {
    // rfind at position 0 tests for a prefix: the message starts with this text, and any further
    // text is ignored.
    EXPECT_EQ(e.Message().rfind("Failed to set data for 'X'", 0), 0u) << e.Message();
  }
}

// Data written by other programs need not be well formed.
TEST_F(TRegistryTest, UntrustedDataIsCheckedBeforeUse) {
  HKEY raw = OpenRaw();
  ASSERT_NE(raw, nullptr);
  const char unterminated[] = {'a', 'b', 'c'};
  // Three bytes with no terminating zero.
  RegSetValueExA(raw, "Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), 3);
  const char embedded[] = "ab\0cd";
  // The size 6 includes the embedded zero and the final zero; ReadString stops at the first zero
  // and returns "ab".
  RegSetValueExA(raw, "Embedded", 0, REG_SZ, reinterpret_cast<const BYTE*>(embedded), 6);
  const BYTE shortDword[] = {7, 0};
  // A REG_DWORD value of only 2 bytes, which ReadInteger must refuse.
  RegSetValueExA(raw, "ShortNumber", 0, REG_DWORD, shortDword, 2);
  RegSetValueExA(raw, "Three", 0, REG_BINARY, reinterpret_cast<const BYTE*>("abc"), 3);
  RegCloseKey(raw);

  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(Absolute()));
  EXPECT_EQ(registry.ReadString("Unterminated"), "abc");
  EXPECT_EQ(registry.ReadString("Embedded"), "ab");
  EXPECT_THROW(registry.ReadInteger("ShortNumber"), ERegistryException);

  // Two bytes cannot hold the three-byte value, so the read throws and must leave the buffer
  // untouched.
  char buffer[2] = {'s', 's'};
  EXPECT_THROW(registry.ReadBinaryData("Three", buffer, sizeof buffer), ERegistryException);
  EXPECT_EQ(buffer[0], 's') << "a value too large for the buffer must not be copied";
  char fits[4] = {};
  // With room to spare, the read returns the number of bytes it copied, 3.
  EXPECT_EQ(registry.ReadBinaryData("Three", fits, sizeof fits), 3);
  EXPECT_EQ(std::memcmp(fits, "abc", 3), 0);
}

TEST_F(TRegistryTest, PathsWithoutBackslashAreRelativeToTheOpenKey) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Absolute(), true));
  // Without a leading backslash, the path is taken relative to the key already open.
  ASSERT_TRUE(registry.OpenKey("Child\\Grandchild", true));
  EXPECT_EQ(registry.CurrentPath(), key_ + "\\Child\\Grandchild");
  registry.WriteInteger("Depth", 2);
  EXPECT_TRUE(registry.KeyExists(Absolute("Child")));
  // KeyExists resolves a relative name from the open key, and Grandchild has no Child.
  EXPECT_FALSE(registry.KeyExists("Child"));  // relative to Grandchild now

  // A key that does not open leaves the old one open.
  EXPECT_FALSE(registry.OpenKey("Missing", false));
  EXPECT_EQ(registry.CurrentPath(), key_ + "\\Child\\Grandchild");
  EXPECT_EQ(registry.ReadInteger("Depth"), 2);

  // A fresh registry object takes a relative path from the root.
  TRegistry fresh;
  // With no key open, a relative path starts at the root key.
  EXPECT_TRUE(fresh.KeyExists(key_ + "\\Child"));
  ASSERT_TRUE(fresh.OpenKey(key_ + "\\Child\\Grandchild", false));
  EXPECT_EQ(fresh.ReadInteger("Depth"), 2);
}

TEST_F(TRegistryTest, ListsAndDeletesValuesAndKeys) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Absolute(), true));
  registry.WriteInteger("One", 1);
  registry.WriteInteger("Two", 2);
  EXPECT_FALSE(registry.HasSubKeys());
  // Each OpenKey replaces the open key, so the parent is reopened afterwards to list A and B.
  ASSERT_TRUE(registry.OpenKey(Absolute("A"), true));
  ASSERT_TRUE(registry.OpenKey(Absolute("B"), true));
  ASSERT_TRUE(registry.OpenKey(Absolute(), false));
  EXPECT_TRUE(registry.HasSubKeys());

  std::vector<std::string> keys = registry.GetKeyNames();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));
  std::vector<std::string> values = registry.GetValueNames();
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"One", "Two"}));
  TStringList list;
  // GetKeyNames replaces the list's contents, so "stale" must be gone afterwards.
  list.Add("stale");
  registry.GetKeyNames(list);
  list.Sort();
  // Text ends every line with CRLF, including the last.
  EXPECT_EQ(list.Text(), "A\r\nB\r\n");
  TRegKeyInfo info;
  ASSERT_TRUE(registry.GetKeyInfo(info));
  EXPECT_EQ(info.NumSubKeys, 2u);
  EXPECT_EQ(info.NumValues, 2u);

  EXPECT_TRUE(registry.DeleteValue("One"));
  // Deleting a value that no longer exists returns false.
  EXPECT_FALSE(registry.DeleteValue("One"));
  EXPECT_FALSE(registry.ValueExists("One"));
  // A relative name is deleted under the open key.
  EXPECT_TRUE(registry.DeleteKey("A"));
  EXPECT_FALSE(registry.KeyExists(Absolute("A")));
  EXPECT_TRUE(registry.DeleteKey(Absolute("B")));
  EXPECT_FALSE(registry.DeleteKey(Absolute("B")));
  EXPECT_FALSE(registry.DeleteKey(""));  // never the open key itself
  EXPECT_FALSE(registry.HasSubKeys());
  // The key is closed first so that it can be deleted by its absolute path.
  registry.CloseKey();
  EXPECT_TRUE(registry.DeleteKey(Absolute()));
  EXPECT_FALSE(registry.KeyExists(Absolute()));
}

TEST_F(TRegistryTest, ChangingTheRootClosesTheKey) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Absolute(), true));
  // Changing the root closes the open key and clears CurrentPath.
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(registry.CurrentKey(), nullptr);
  EXPECT_EQ(registry.CurrentPath(), "");
  // The same path does not exist under HKEY_LOCAL_MACHINE.
  EXPECT_FALSE(registry.KeyExists(Absolute()));  // not under HKLM
}

}  // namespace
