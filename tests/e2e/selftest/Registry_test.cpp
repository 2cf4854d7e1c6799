// Registry helpers: values round-trip as the registry stores them, deletes are bounded, and the
// guards put back exactly what was there.
#include <gtest/gtest.h>

#include <map>

#include "tests/e2e/selftest/SelfTestSupport.h"

namespace {

using e2e::RegistryValue;

// Each test works below a key of its own, gone again afterwards.
class RegistryTest : public testing::Test {
 protected:
  // The key name carries the process id, so each test process gets its own base key. Deleting it
  // first clears anything left by an earlier run that ended before TearDown.
  void SetUp() override {
    base_ = "Software\\KestrelE2E\\SelfTest" + std::to_string(GetCurrentProcessId());
    e2e::DeleteKeyTree(HKEY_CURRENT_USER, base_);
  }
  // TearDown removes the shared parent of every base key, not just base_, and then checks that the
  // parent is gone. Any key a test made under it, at any depth, is removed with it.
  void TearDown() override {
    e2e::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\KestrelE2E");
    EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, "Software\\KestrelE2E"));
  }
  // Path joins base_ and sub with one backslash, and sub may itself hold backslashes for nested
  // keys. For example, Path("Tree\\A") names base_\Tree\A.
  std::string Path(const std::string& sub) const { return base_ + "\\" + sub; }

  // Reads a value with the raw API, independently of the helpers.
  std::optional<RegistryValue> RawRead(const std::string& path, const std::string& name) {
    // RawRead is a check against the helpers, so a missing key here gives nullopt rather than a
    // test failure.
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    RegistryValue value;
    // With a null buffer and a size of 0, the first query reports only the type and the stored
    // byte count. The byte count includes any terminator the value was stored with.
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
      // The buffer is sized from the first query, and the second query fills it. If the value grew
      // between the two queries, the second one fails and the read gives nullopt.
      value.bytes.resize(size);
      result = RegQueryValueExA(key, name.c_str(), nullptr, &value.type,
                                reinterpret_cast<BYTE*>(value.bytes.data()), &size);
    }
    RegCloseKey(key);
    // The key is closed before this check, so every path out of RawRead releases the handle, and a
    // missing value also ends as nullopt.
    if (result != ERROR_SUCCESS) return std::nullopt;
    return value;
  }

  // RawWrite stores exactly the given bytes under the given type and adds no terminator. This lets
  // tests store values the helpers would never write themselves. A failed ASSERT here returns only
  // from this helper, not from the calling test.
  void RawWrite(const std::string& path, const std::string& name, DWORD type,
                const std::string& bytes) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // base_ is relative to HKEY_CURRENT_USER and has no leading backslash.
  std::string base_;
};

// The values include 0 and the maximum, and both sides of the sign bit, so a signed conversion
// anywhere in the helpers would show.
TEST_F(RegistryTest, DwordsRoundTripAsLittleEndianDwords) {
  const DWORD values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xDEADBEEF};
  for (DWORD value : values) {
    SCOPED_TRACE(value);
    e2e::WriteDword(HKEY_CURRENT_USER, Path("Numbers"), "Value", value);
    EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, Path("Numbers"), "Value"), value);
    const auto raw = RawRead(Path("Numbers"), "Value");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_DWORD));
    ASSERT_EQ(raw->bytes.size(), 4u);
    // These two checks pin the byte order. For 0x80000000, byte 0 must be 0x00 (value & 0xFF) and
    // byte 3 must be 0x80 (value >> 24).
    EXPECT_EQ(static_cast<unsigned char>(raw->bytes[0]), value & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(raw->bytes[3]), value >> 24);
  }
}

// The cases cover an empty string, a path with backslashes, bytes above 0x7F and a 5000-character
// text. Each must read back unchanged and be stored as REG_SZ with one NUL after it.
TEST_F(RegistryTest, StringsRoundTripWithTheirTerminator) {
  const std::string cases[] = {"", "hello", "C:\\Program Files\\Kestrel\\", "\xFC\xE9 8-bit",
                               std::string(5000, 'x')};
  for (const std::string& text : cases) {
    // The trace shows at most 20 characters, so the 5000-character case does not flood a failure
    // message.
    SCOPED_TRACE(text.substr(0, 20));
    e2e::WriteString(HKEY_CURRENT_USER, Path("Texts"), "Value", text);
    EXPECT_EQ(e2e::ReadString(HKEY_CURRENT_USER, Path("Texts"), "Value"), text);
    const auto raw = RawRead(Path("Texts"), "Value");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    // The stored bytes are the text plus exactly one NUL. For example, "hello" is stored as 6
    // bytes, and "" as a single NUL.
    EXPECT_EQ(raw->bytes, text + '\0');
  }
  // The default value has the empty name.
  e2e::WriteString(HKEY_CURRENT_USER, Path("Texts"), "", "default");
  // Writing and reading with the empty name addresses the key's default value, not a value whose
  // name is literally empty text.
  EXPECT_EQ(e2e::ReadString(HKEY_CURRENT_USER, Path("Texts"), ""), "default");
}

// These values are written raw, as another program might store them. ReadString must stop at the
// first NUL, accept a value with no NUL at all, and return REG_EXPAND_SZ text with %TEMP% left as
// it is.
TEST_F(RegistryTest, StringsStoredByOthersAreReadUpToTheirEnd) {
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"no terminator", REG_SZ, "abc", "abc"},
      {"two terminators", REG_SZ, std::string("abc\0\0", 5), "abc"},
      {"text after a NUL", REG_SZ, std::string("ab\0cd", 5), "ab"},
      {"expandable, not expanded", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9), "%TEMP%\\x"},
      {"empty, no bytes", REG_SZ, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same value, so a change of type between REG_SZ and REG_EXPAND_SZ
    // is covered as well.
    RawWrite(Path("Foreign"), "Value", c.type, c.bytes);
    EXPECT_EQ(e2e::ReadString(HKEY_CURRENT_USER, Path("Foreign"), "Value"), c.text);
  }
}

// A missing key or value gives nullopt from every reader. A value of the wrong type, or a DWORD
// that is not 4 bytes long, throws DriverError instead.
TEST_F(RegistryTest, AbsentAndMistypedValues) {
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, Path("Missing"), "Value"), std::nullopt);
  EXPECT_EQ(e2e::ReadString(HKEY_CURRENT_USER, Path("Missing"), "Value"), std::nullopt);
  EXPECT_EQ(e2e::ReadValue(HKEY_CURRENT_USER, Path("Missing"), "Value"), std::nullopt);
  e2e::WriteDword(HKEY_CURRENT_USER, Path("Mixed"), "Number", 5);
  e2e::WriteString(HKEY_CURRENT_USER, Path("Mixed"), "Text", "5");
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, Path("Mixed"), "Other"), std::nullopt);
  EXPECT_THROW(e2e::ReadString(HKEY_CURRENT_USER, Path("Mixed"), "Number"), e2e::DriverError);
  EXPECT_THROW(e2e::ReadDword(HKEY_CURRENT_USER, Path("Mixed"), "Text"), e2e::DriverError);
  // "ab" is 2 bytes, short of the 4 bytes a REG_DWORD reading needs.
  RawWrite(Path("Mixed"), "Short", REG_DWORD, "ab");
  EXPECT_THROW(e2e::ReadDword(HKEY_CURRENT_USER, Path("Mixed"), "Short"), e2e::DriverError);
  // The length argument of 3 keeps the embedded zero byte. ReadValue must return the type and all
  // three bytes for a type the other readers do not handle.
  RawWrite(Path("Mixed"), "Binary", REG_BINARY, std::string("\x01\x00\xFF", 3));
  EXPECT_EQ(e2e::ReadValue(HKEY_CURRENT_USER, Path("Mixed"), "Binary"),
            (RegistryValue{REG_BINARY, std::string("\x01\x00\xFF", 3)}));
}

// Leading and trailing backslashes are accepted, and with or without them the path names the same
// key.
TEST_F(RegistryTest, PathsMayStartAndEndWithABackslash) {
  e2e::WriteDword(HKEY_CURRENT_USER, "\\" + Path("Slashed") + "\\", "Value", 77);
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, Path("Slashed"), "Value"), 77u);
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, "\\" + Path("Slashed"), "Value"), 77u);
  EXPECT_TRUE(e2e::KeyExists(HKEY_CURRENT_USER, "\\" + Path("Slashed")));
}

TEST_F(RegistryTest, DeletesValuesAndWholeTrees) {
  e2e::WriteDword(HKEY_CURRENT_USER, Path("Tree"), "Top", 1);
  e2e::WriteString(HKEY_CURRENT_USER, Path("Tree\\A\\B\\C"), "Deep", "x");
  e2e::WriteDword(HKEY_CURRENT_USER, Path("Tree\\D"), "Side", 2);
  e2e::WriteDword(HKEY_CURRENT_USER, Path("Neighbour"), "Stays", 3);
  // ValueNames lists only the key's own values, so the deeper "Deep" and "Side" values are not
  // included.
  EXPECT_EQ(e2e::ValueNames(HKEY_CURRENT_USER, Path("Tree")), std::vector<std::string>{"Top"});
  // Only the direct subkeys A and D are listed, not B or C. No order is promised, so the list is
  // sorted before the comparison.
  auto subkeys = e2e::SubKeyNames(HKEY_CURRENT_USER, Path("Tree"));
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (std::vector<std::string>{"A", "D"}));
  // Listing the values of a missing key throws, whereas the DeleteValue call below on a missing
  // key returns false.
  EXPECT_THROW(e2e::ValueNames(HKEY_CURRENT_USER, Path("Nowhere")), e2e::DriverError);

  // DeleteValue returns true only when it removed something. A second delete, or a delete in a
  // missing key, returns false, and the key itself stays.
  EXPECT_TRUE(e2e::DeleteValue(HKEY_CURRENT_USER, Path("Tree"), "Top"));
  EXPECT_FALSE(e2e::DeleteValue(HKEY_CURRENT_USER, Path("Tree"), "Top"));
  EXPECT_FALSE(e2e::DeleteValue(HKEY_CURRENT_USER, Path("Nowhere"), "Top"));
  EXPECT_TRUE(e2e::KeyExists(HKEY_CURRENT_USER, Path("Tree")));

  // DeleteKeyTree removes every descendant and returns false when there was nothing to remove. The
  // sibling Neighbour is left untouched.
  EXPECT_TRUE(e2e::DeleteKeyTree(HKEY_CURRENT_USER, Path("Tree")));
  EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, Path("Tree")));
  EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, Path("Tree\\A\\B\\C")));
  EXPECT_FALSE(e2e::DeleteKeyTree(HKEY_CURRENT_USER, Path("Tree")));
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, Path("Neighbour"), "Stays"), 3u);
}

// An empty path, or one made only of backslashes, would name the root itself. All three helpers
// must throw, and the check on Software afterwards shows nothing beneath the root was removed.
TEST_F(RegistryTest, DeletingARootIsRefused) {
  const char* roots[] = {"", "\\", "\\\\\\"};
  for (const char* path : roots) {
    SCOPED_TRACE(path);
    EXPECT_THROW(e2e::DeleteKeyTree(HKEY_CURRENT_USER, path), e2e::DriverError);
    EXPECT_THROW(e2e::ScopedRegistryKey(HKEY_CURRENT_USER, path), e2e::DriverError);
    EXPECT_THROW(e2e::ScopedRegistryValue(HKEY_CURRENT_USER, path, "x"), e2e::DriverError);
  }
  EXPECT_TRUE(e2e::KeyExists(HKEY_CURRENT_USER, "Software"));
}

// The same helpers work under HKEY_LOCAL_MACHINE. The read under HKEY_CURRENT_USER returning
// nullopt shows the two roots are kept apart.
TEST_F(RegistryTest, WorksUnderOtherRoots) {
  const std::string path = "Software\\KestrelE2E\\Machine" + std::to_string(GetCurrentProcessId());
  {
    e2e::ScopedRegistryKey guard(HKEY_LOCAL_MACHINE, path);
    e2e::WriteDword(HKEY_LOCAL_MACHINE, path, "Value", 12);
    EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, path, "Value"), 12u);
    EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, path, "Value"), std::nullopt);
  }
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, path));
  // The key guard also removes the parent it had to create, since no other KestrelE2E key existed
  // under this root.
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, "Software\\KestrelE2E"));
}

// Saved() holds what was there when the guard was made, or nullopt when nothing was. When the
// guard goes, it restores the same type and bytes, or deletes a value that was not there before.
TEST_F(RegistryTest, ValueGuardPutsBackWhatWasThere) {
  // The bytes 2A 00 00 00 form the little-endian DWORD 42. The text includes its NUL, as
  // WriteString would store it.
  const RegistryValue dword{REG_DWORD, std::string("\x2A\0\0\0", 4)};
  const RegistryValue text{REG_SZ, std::string("old\0", 4)};
  enum class Change { OverwriteWithString, OverwriteWithDword, Delete, Nothing };
  const struct {
    const char* name;
    std::optional<RegistryValue> before;
    Change change;
  } cases[] = {
      {"dword overwritten by a string", dword, Change::OverwriteWithString},
      {"string overwritten by a dword", text, Change::OverwriteWithDword},
      {"deleted", text, Change::Delete},
      {"absent, then written", std::nullopt, Change::OverwriteWithDword},
      {"absent, left alone", std::nullopt, Change::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = Path("Guarded");
    // Because "Other" keeps the key in place, only the value's restoration is tested here, not the
    // removal of keys.
    e2e::WriteDword(HKEY_CURRENT_USER, key, "Other", 5);  // the key exists either way
    if (c.before) e2e::WriteValue(HKEY_CURRENT_USER, key, "Value", *c.before);
    {
      e2e::ScopedRegistryValue guard(HKEY_CURRENT_USER, key, "Value");
      EXPECT_EQ(guard.Saved(), c.before);
      switch (c.change) {
        case Change::OverwriteWithString:
          e2e::WriteString(HKEY_CURRENT_USER, key, "Value", "new");
          break;
        case Change::OverwriteWithDword:
          e2e::WriteDword(HKEY_CURRENT_USER, key, "Value", 99);
          break;
        case Change::Delete:
          e2e::DeleteValue(HKEY_CURRENT_USER, key, "Value");
          break;
        case Change::Nothing:
          break;
      }
    }
    // RawRead compares type and bytes exactly, so a restore that changed the type or dropped the
    // terminator would fail.
    EXPECT_EQ(RawRead(key, "Value"), c.before);
    EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, key, "Other"), 5u);
    // Removing the key means the next case starts with no value and no key.
    e2e::DeleteKeyTree(HKEY_CURRENT_USER, key);
  }
}

// The guard made room by creating New1 and New2. When it goes, it removes both but keeps Existing,
// which was there before.
TEST_F(RegistryTest, ValueGuardRemovesTheKeysItMadeRoomFor) {
  e2e::WriteDword(HKEY_CURRENT_USER, Path("Existing"), "Keep", 1);
  {
    e2e::ScopedRegistryValue guard(HKEY_CURRENT_USER, Path("Existing\\New1\\New2"), "Value");
    e2e::WriteDword(HKEY_CURRENT_USER, Path("Existing\\New1\\New2"), "Value", 2);
  }
  EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, Path("Existing\\New1")));
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, Path("Existing"), "Keep"), 1u);

  // A key that holds something else at the end stays, with that something.
  {
    e2e::ScopedRegistryValue guard(HKEY_CURRENT_USER, Path("Existing\\New1\\New2"), "Value");
    e2e::WriteDword(HKEY_CURRENT_USER, Path("Existing\\New1\\New2"), "Value", 2);
    e2e::WriteDword(HKEY_CURRENT_USER, Path("Existing\\New1"), "Made by the test", 3);
  }
  // New2 is removed, but New1 now holds a value of its own, so it stays along with that value.
  EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, Path("Existing\\New1\\New2")));
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, Path("Existing\\New1"), "Made by the test"), 3u);
}

// The whole contents of a key, to compare before and after.
using Dump = std::map<std::string, RegistryValue>;
// DumpKey flattens a tree into one map. Values are keyed "prefix:name", and each subkey gets its
// own "prefix\sub" entry with an empty RegistryValue, so empty subkeys are also compared. The
// dereference relies on every listed value still being readable.
void DumpKey(const std::string& path, const std::string& prefix, Dump& dump) {
  for (const std::string& name : e2e::ValueNames(HKEY_CURRENT_USER, path)) {
    dump[prefix + ":" + name] = *e2e::ReadValue(HKEY_CURRENT_USER, path, name);
  }
  for (const std::string& sub : e2e::SubKeyNames(HKEY_CURRENT_USER, path)) {
    dump[prefix + "\\" + sub] = RegistryValue{};
    DumpKey(path + "\\" + sub, prefix + "\\" + sub, dump);
  }
}

// The tree guard must undo changed and added values, deleted subtrees including empty subkeys, and
// an added subkey.
TEST_F(RegistryTest, KeyGuardPutsBackTheWholeTree) {
  const std::string key = Path("Settings");
  e2e::WriteDword(HKEY_CURRENT_USER, key, "Delay", 5);
  e2e::WriteString(HKEY_CURRENT_USER, key, "", "default text");
  e2e::WriteString(HKEY_CURRENT_USER, key + "\\Packages", "First", "a.pkg");
  e2e::WriteValue(HKEY_CURRENT_USER, key + "\\Packages\\Deep", "Blob",
                  RegistryValue{REG_BINARY, std::string("\0\1\2", 3)});
  e2e::WriteDword(HKEY_CURRENT_USER, key + "\\Empty\\Sub", "x", 1);
  e2e::DeleteValue(HKEY_CURRENT_USER, key + "\\Empty\\Sub", "x");  // empty subkeys count too
  Dump before;
  DumpKey(key, "", before);
  {
    e2e::ScopedRegistryKey guard(HKEY_CURRENT_USER, key);
    e2e::WriteDword(HKEY_CURRENT_USER, key, "Delay", 9);
    e2e::WriteDword(HKEY_CURRENT_USER, key, "Added", 1);
    e2e::DeleteKeyTree(HKEY_CURRENT_USER, key + "\\Packages");
    e2e::DeleteKeyTree(HKEY_CURRENT_USER, key + "\\Empty");
    e2e::WriteString(HKEY_CURRENT_USER, key + "\\New", "Value", "y");
  }
  Dump after;
  DumpKey(key, "", after);
  EXPECT_EQ(after, before);
  // The eight entries are ":Delay", ":" for the default value, "\Packages", "\Packages:First",
  // "\Packages\Deep", "\Packages\Deep:Blob", "\Empty" and "\Empty\Sub".
  EXPECT_EQ(after.size(), 8u);  // the dump itself sees everything that was set up
}

// The guard is made for Fresh\Inner while neither key exists. Afterwards Fresh itself is gone as
// well, while base_ and its Marker value stay.
TEST_F(RegistryTest, KeyGuardRemovesAKeyThatWasNotThere) {
  e2e::WriteDword(HKEY_CURRENT_USER, base_, "Marker", 1);
  {
    e2e::ScopedRegistryKey guard(HKEY_CURRENT_USER, Path("Fresh\\Inner"));
    e2e::WriteDword(HKEY_CURRENT_USER, Path("Fresh\\Inner\\Sub"), "Value", 2);
  }
  EXPECT_FALSE(e2e::KeyExists(HKEY_CURRENT_USER, Path("Fresh")));
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, base_, "Marker"), 1u);
}

}  // namespace
