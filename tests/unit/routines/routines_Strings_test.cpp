// Text routines: backslashes, tokens, the drive strip and file-name cleaning, over tables of
// the cases their callers meet.
#include "routines/routines_Strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "framework/Strings.h"

namespace {

struct TextCase {
  const char* text;
  const char* expected;
};

}  // namespace

// AddTrailingBackslash appends one backslash only when the text is non-empty and does not already
// end in one, so "" and "\\" come back unchanged. RemoveTrailingBackslash takes off exactly one
// trailing backslash: "a" followed by two backslashes keeps one, "C:\\" becomes "C:" and a lone
// backslash becomes "".
TEST(RoutinesStrings, TrailingBackslashes) {
  const TextCase adds[] = {
      {"", ""},           {"C:\\", "C:\\"}, {"C:\\Windows", "C:\\Windows\\"},
      {"a\\\\", "a\\\\"}, {"\\", "\\"},
  };
  // All rows share one EXPECT, so SCOPED_TRACE names the input of the row that fails.
  for (const TextCase& c : adds) {
    SCOPED_TRACE(std::string("AddTrailingBackslash '") + c.text + "'");
    EXPECT_EQ(AddTrailingBackslash(c.text), c.expected);
  }
  const TextCase removes[] = {
      {"", ""}, {"C:\\", "C:"}, {"a\\\\", "a\\"}, {"C:\\Windows", "C:\\Windows"}, {"\\", ""},
  };
  for (const TextCase& c : removes) {
    SCOPED_TRACE(std::string("RemoveTrailingBackslash '") + c.text + "'");
    EXPECT_EQ(RemoveTrailingBackslash(c.text), c.expected);
  }
}

// A trailing separator opens no token, but a leading one does, and so does an empty stretch
// between two separators. So "a;b;" counts 2, ";" counts 1, ";;" counts 2, ";a" counts 2 and
// "a;;b" counts 3. Empty text counts 0, and non-empty text without the separator counts 1.
TEST(RoutinesStrings, CountTokensOpensNoTokenAfterATrailingSeparator) {
  const struct {
    const char* text;
    char separator;
    std::int32_t expected;
  } cases[] = {
      {"", ';', 0},     {"a", ';', 1},     {"a;b;", ';', 2},      {";", ';', 1},
      {"a;;b", ';', 3}, {";a", ';', 2},    {"1.2.3", '.', 3},     {"a;b", '.', 1},
      {";;", ';', 2},   {"a;b;c", ';', 3}, {"C:\\x.y.z", '.', 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' by '" + c.separator + "'");
    EXPECT_EQ(CountTokens(c.text, c.separator), c.expected);
  }
}

// Indexes start at 1. An index of 0 or below gives the first token, so "a;b" at -5 gives "a", and
// an index past the last token gives "". Empty tokens come back as "": token 2 of "a;;b" is empty
// and token 3 is "b". Token 3 of "a;b;" is "", which matches CountTokens giving it 2 tokens.
TEST(RoutinesStrings, GetTokenCountsFromOneAndGivesEmptyBeyondTheLast) {
  const struct {
    const char* text;
    std::int32_t index;
    char separator;
    const char* expected;
  } cases[] = {
      {"a;b", 3, ';', ""},    {"a;b;", 3, ';', ""},  {"abc", 1, ';', "abc"}, {"1.2.3", 2, '.', "2"},
      {"1.2.3", 3, '.', "3"}, {"1.2.3", 4, '.', ""}, {"a;;b", 2, ';', ""},   {"a;;b", 3, ';', "b"},
      {";a", 1, ';', ""},     {"a;b", 0, ';', "a"},  {"a;b", -5, ';', "a"},  {"", 1, ';', ""},
      {"a;b;", 2, ';', "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("token ") + std::to_string(c.index) + " of '" + c.text + "' by '" +
                 c.separator + "'");
    EXPECT_EQ(GetToken(c.text, c.index, c.separator), c.expected);
  }
}

// The expected lists follow CountTokens. "a;b;" yields two entries, ";" yields one empty entry and
// "" yields none.
TEST(RoutinesStrings, SplitStringReplacesTheListWithEveryToken) {
  const struct {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"a;;b", {"a", "", "b"}}, {";a", {"", "a"}}, {"", {}}, {"a;b;", {"a", "b"}}, {";", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    TStringList list;
    list.Add("left over");  // SplitString clears what was there
    SplitString(c.text, ';', list);
    std::vector<std::string> lines;
    // The list is copied into a vector so that gtest can compare and print the whole sequence at
    // once.
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    EXPECT_EQ(lines, c.expected);
  }
}

// Only the text after the first colon is kept. So "a:b:c" gives "b:c" and "C:" gives "".
TEST(RoutinesStrings, TextAfterColonStripsTheDrive) {
  // Without a colon there is no drive to strip, so the path comes back whole.
  const TextCase cases[] = {
      {"C:\\Windows", "\\Windows"},
      {"C:", ""},
      {"\\Windows\\System", "\\Windows\\System"},
      {"", ""},
      {"a:b:c", "b:c"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(TextAfterColon(c.text), c.expected);
  }
}

// Quote, star, colon, semicolon, angle brackets, question mark, backslash and pipe are dropped. A
// slash is replaced by a hyphen, one for each, so "x//y" gives "x--y".
TEST(RoutinesStrings, MakeValidFileNameDropsReservedCharactersAndKeepsTheRest) {
  const TextCase cases[] = {
      {"a/b:c?.txt", "a-bc.txt"},
      {"\"*:;<>?\\|", ""},
      {"x//y", "x--y"},
      {"Caf\xE9 \x01\x7F.bmp", "Caf\xE9 \x01\x7F.bmp"},  // control and high characters stay
      {"", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(MakeValidFileName(c.text), c.expected);
  }
}

namespace {

// Only an optional single sign followed by decimal digits is taken. Spaces on either side, a hex
// prefix, a doubled sign or a bare sign give nullopt. Values that do not fit, whether one past
// INT32_MAX or many digits long, also give nullopt instead of wrapping, while INT32_MIN itself is
// accepted.
TEST(StrictInt32, TakesOnlyWholeSignedNumbersThatFit) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"--5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"0x10", std::nullopt},
      {"12345678901234567890123", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrictInt32(c.text), c.value);
  }
}

}  // namespace

// Blank means the space and the control characters below 0x20, such as tab, CR, LF, 0x01 and 0x1F.
// Bytes above that, DEL and 0xA0 included, are kept. Each row also checks that IsBlank is true
// exactly when Trimmed gives "".
TEST(RoutinesStrings, TrimmedAndIsBlankTakeSpacesAndControlCharactersOff) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"\t\r\n \x01\x1F", ""},
      {" a b ", "a b"},
      {"\t.mid\r\n", ".mid"},
      {"x", "x"},
      {"\x7F", "\x7F"},  // DEL is no blank
      {"\xA0"
       "a",
       "\xA0"
       "a"},  // nor the no-break space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(Trimmed(c.text), c.trimmed);
    EXPECT_EQ(IsBlank(c.text), std::string(c.trimmed).empty());
  }
  // The string_view is built with an explicit length of 4 so that the embedded NULs reach Trimmed.
  // A plain const char* would end at the first one.
  EXPECT_EQ(Trimmed(std::string_view("\0 a\0", 4)), "a");  // NUL is a control character
}

// The table puts single bytes on both sides of each folding range, such as '@' and '[' around A-Z.
// It also includes bytes inside the upper range that must stay, 0xD7 and 0xDF, and bytes that are
// already lower case and fold to themselves.
TEST(RoutinesStrings, FoldCaseLowersAsciiAndWindows1252LettersOnly) {
  const struct {
    unsigned char from, to;
  } cases[] = {
      {'A', 'a'},   {'Z', 'z'},   {'a', 'a'},   {'@', '@'},   {'[', '['},   {'0', '0'},
      {0xC0, 0xE0}, {0xC9, 0xE9}, {0xDE, 0xFE}, {0xD7, 0xD7}, {0xDF, 0xDF}, {0xE9, 0xE9},
      {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}, {0x80, 0x80}, {0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from));
    EXPECT_EQ(FoldCase(c.from), c.to);
  }
  // This covers every byte value and checks that a folded byte is a fixed point, so no byte folds
  // to something that would fold again.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const unsigned char folded = FoldCase(static_cast<unsigned char>(c));
    EXPECT_EQ(FoldCase(folded), folded) << "folding twice changes nothing";
  }
  // The literals are split because "\xDF" written directly before 'e' would be read as one longer
  // hex escape. Each byte pair compares equal after folding, including 0xC4 against 0xE4.
  EXPECT_TRUE(
      SameFoldedText("Gr\xC4\xDF"
                     "e",
                     "gr\xE4\xDF"
                     "E"));
  EXPECT_TRUE(SameFoldedText("", ""));
  // Texts of different lengths never match, even when one is a prefix of the other.
  EXPECT_FALSE(SameFoldedText("a", "ab"));
  EXPECT_FALSE(SameFoldedText("\xD7", "\xF7"));  // x sign and division sign differ
}
namespace {

// The extension starts at the last dot of the file-name part only. A dot in a folder name, as in
// "my.dir", is no extension, and ".hidden" is all extension. ChangeFileExt replaces that part, or
// appends when there is none. ExtractFilePath keeps everything up to and including the last
// backslash, slash or drive colon, so "C:file.dll" gives "C:".
TEST(RoutinesStrings, FileNameParts) {
  struct Case {
    const char* path;
    const char* ext;
    const char* path1;  // with the extension changed to ".1"
    const char* folder;
  } cases[] = {
      {"C:\\Build\\setup.exe", ".exe", "C:\\Build\\setup.1", "C:\\Build\\"},
      {"readme", "", "readme.1", ""},
      {"readme.txt", ".txt", "readme.1", ""},
      {"C:\\my.dir\\file", "", "C:\\my.dir\\file.1", "C:\\my.dir\\"},
      {"C:\\a\\archive.tar.gz", ".gz", "C:\\a\\archive.tar.1", "C:\\a\\"},
      {"C:file.dll", ".dll", "C:file.1", "C:"},
      {"dir/name.ocx", ".ocx", "dir/name.1", "dir/"},
      {"C:\\a\\.hidden", ".hidden", "C:\\a\\.1", "C:\\a\\"},
      {"C:\\a\\trailing.", ".", "C:\\a\\trailing.1", "C:\\a\\"},
      {"C:\\a\\", "", "C:\\a\\.1", "C:\\a\\"},
      {"", "", ".1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(ChangeFileExt(c.path, ".1"), c.path1);
    EXPECT_EQ(ExtractFilePath(c.path), c.folder);
  }
  // An empty new extension removes the old one.
  EXPECT_EQ(ChangeFileExt("C:\\x\\setup.exe", ""), "C:\\x\\setup");
  EXPECT_EQ(ChangeFileExt("C:\\x\\setup.exe", ".bat"), "C:\\x\\setup.bat");
}

}  // namespace
