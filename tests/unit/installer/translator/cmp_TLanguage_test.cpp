// Language texts: the line parser and its messages, the entries following every change of
// the lines, the lookups, and the published properties a form sets.
#include "installer/components/translator/cmp_TTranslator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/FormLoader.h"
#include "framework/Properties.h"
#include "framework/Stream.h"
#include "framework/Strings.h"
#include "tests/support/Lists.h"

#ifdef _WIN32
#include "framework/Graphics.h"
#endif

namespace {

// The list lives on the heap, so a temporary can be dereferenced inside one call, as in
// SetStrings(*ListOf(...)).
std::unique_ptr<TStringList> ListOf(const std::vector<std::string>& lines) {
  auto list = std::make_unique<TStringList>();
  for (const std::string& line : lines) list->Add(line);
  return list;
}

// "GLID@LineIndex" of every single-line entry, in entry order.
std::vector<std::string> StringEntriesOf(const TLanguage& language) {
  std::vector<std::string> entries;
  for (int i = 0; i < language.StringCount(); ++i) {
    const TLanguageString& entry = language.StringEntries(i);
    // Joining the number and the line index into one string lets a single vector comparison check
    // both, and report both, for every entry.
    entries.push_back(std::to_string(entry.GLID()) + "@" + std::to_string(entry.LineIndex()));
  }
  return entries;
}

class LanguageTest : public testing::Test {
 protected:
  void SetLines(const std::vector<std::string>& lines) { language.SetStrings(*ListOf(lines)); }

  // The message of the failure that setting lines raises, after the language's name that
  // every such message starts with; it must be of the base class.
  std::string FailureOf(const std::vector<std::string>& lines) {
    try {
      SetLines(lines);
    } catch (const Exception& e) {
      // Comparing typeid checks the exact dynamic type, so a subclass of Exception fails here even
      // though the catch accepts it.
      EXPECT_EQ(typeid(e), typeid(Exception)) << "raised as " << typeid(e).name();
      const std::string prefix = "Language lgEnglish: ";
      EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
      // std::min keeps substr in range for a message shorter than the prefix; a start past the end
      // would throw std::out_of_range.
      return e.Message().substr(std::min(prefix.size(), e.Message().size()));
    }
    ADD_FAILURE() << "the lines parsed";
    return {};
  }

  // The language has no translator. Its English ident is what the messages name as lgEnglish.
  TLanguage language{nullptr, qlEnglish, "tmbiEnglish.txt", "BM_LANG_ENGLISH"};
};

TEST_F(LanguageTest, StartsEmptyWithItsNamesAndParsingOn) {
  EXPECT_EQ(language.LanguageIdent(), qlEnglish);
  EXPECT_EQ(language.TextFileName(), "tmbiEnglish.txt");
  EXPECT_EQ(language.ResourceName(), "BM_LANG_ENGLISH");
  EXPECT_EQ(language.Translator(), nullptr);
  EXPECT_FALSE(language.FontOverride());
  EXPECT_TRUE(language.ParsingEnabled());
  EXPECT_EQ(language.Strings()->Count(), 0);
  EXPECT_EQ(language.Strings()->Language(), &language);
  EXPECT_EQ(language.StringCount(), 0);
  EXPECT_EQ(language.MemoCount(), 0);
  // Index lookups are range-checked both past the end and below zero, and raise EListError.
  EXPECT_THROW(language.StringEntries(0), EListError);
  EXPECT_THROW(language.MemoEntries(-1), EListError);
}

TEST_F(LanguageTest, ParsesCommentsTextsAndMemos) {
  SetLines({"* translated texts", "7;Hello", "#9;", "two words", "* another comment", "#"});

  ASSERT_EQ(language.StringCount(), 1);
  const TLanguageString& text = language.StringEntries(0);
  EXPECT_EQ(text.GLID(), 7);
  EXPECT_EQ(text.Text(), "Hello");
  EXPECT_EQ(text.LineIndex(), 1);
  EXPECT_EQ(text.Language(), &language);

  ASSERT_EQ(language.MemoCount(), 1);
  const TLanguageMemo& memo = language.MemoEntries(0);
  EXPECT_EQ(memo.GLID(), 9);
  EXPECT_EQ(memo.LineIndex(), 2);
  EXPECT_EQ(memo.Language(), &language);
  EXPECT_EQ(LinesOf(memo.Lines()), std::vector<std::string>{"two words"});
}

// The whole line is trimmed first, and the text runs from the first ';' to the next ';' or the
// line's end. This keeps a leading blank and "a b " with its trailing blank, and the text is cut
// at 255 characters.
TEST_F(LanguageTest, SingleLineTexts) {
  const std::string longText(300, 'x');
  const struct {
    const char* name;
    std::string line;
    std::int32_t glid;
    std::string text;
  } cases[] = {
      {"blank after the semicolon stays", "7; Hello", 7, " Hello"},
      {"a second semicolon ends the text", "7;Hello;World", 7, "Hello"},
      {"line trimmed of blanks and controls", " \t-3;Negative \r", -3, "Negative"},
      {"plus sign", "+12;Plus", 12, "Plus"},
      {"largest number", "2147483647;Max", 2147483647, "Max"},
      {"smallest number", "-2147483648;Min", INT32_MIN, "Min"},
      {"blanks inside and before the second semicolon", "5;a b ;c", 5, "a b "},
      {"bytes above 127 are text, not blanks", "6;\xE9t\xE9\xA0", 6, "\xE9t\xE9\xA0"},
      {"long text cut to 255", "8;" + longText, 8, longText.substr(0, 255)},
  };
  // Each SetLines replaces every earlier entry, so each case sees only its own line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLines({c.line});
    ASSERT_EQ(language.StringCount(), 1);
    EXPECT_EQ(language.StringEntries(0).GLID(), c.glid);
    EXPECT_EQ(language.StringEntries(0).Text(), c.text);
    EXPECT_EQ(language.MemoCount(), 0);
  }
}

// An empty number part, or a missing or blank text, gives the "GLID;Text" message. A number part
// that is not a signed 32-bit integer gives the one that adds ".GLID;". The index counts from 0
// over every line, comments and blanks included, and the line is quoted trimmed: "  x;bad  " at
// index 3 reads "(x;bad)".
TEST_F(LanguageTest, MalformedLinesRaiseTheirMessageAndLeaveNoEntries) {
  const std::string text = "does not have the proper format of GLID;Text";
  const std::string number = "does not have the proper format of GLID;Text or .GLID;";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string message;
  } cases[] = {
      {"number only", {"7"}, "The 0'th string (7) " + text},
      {"number and semicolon", {"  7;  "}, "The 0'th string (7;) " + text},
      {"blank text", {"7; ;more"}, "The 0'th string (7; ;more) " + text},
      {"no number", {";Hello"}, "The 0'th string (;Hello) " + text},
      {"word for a number", {"abc;Hello"}, "The 0'th string (abc;Hello) " + number},
      {"blank before the semicolon", {"7 ;Hello"}, "The 0'th string (7 ;Hello) " + number},
      {"two signs", {"--5;x"}, "The 0'th string (--5;x) " + number},
      {"sign alone", {"-;x"}, "The 0'th string (-;x) " + number},
      {"number out of range", {"2147483648;Big"}, "The 0'th string (2147483648;Big) " + number},
      {"number far out of range",
       {"-99999999999999999999999;Huge"},
       "The 0'th string (-99999999999999999999999;Huge) " + number},
      {"memo number with letters", {"#abc"}, "The 0'th string (#abc) " + number},
      {"memo number after a blank", {"# 5"}, "The 0'th string (# 5) " + number},
      {"memo without number", {"#;x"}, "The 0'th string (#;x) " + text},
      {"end of memo outside a memo",
       {"#"},
       "Found the end of memo marker # at line 0. Was not in a memo however"},
      {"second memo end",
       {"#1", "a", "#", "  #  "},
       "Found the end of memo marker # at line 3. Was not in a memo however"},
      {"index counts comments and blank lines",
       {"* comment", "", "1;ok", "  x;bad  "},
       "The 3'th string (x;bad) " + number},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two good entries first, so each case also shows that a failing parse drops the old entries.
    // The failing lines stay in Strings, and parsing is left on.
    SetLines({"1;before", "#2", "memo", "#"});
    ASSERT_EQ(language.StringCount() + language.MemoCount(), 2);

    EXPECT_EQ(FailureOf(c.lines), c.message);
    EXPECT_EQ(language.StringCount(), 0);
    EXPECT_EQ(language.MemoCount(), 0);
    EXPECT_EQ(LinesOf(*language.Strings()), c.lines);
    EXPECT_TRUE(language.ParsingEnabled());
  }
}

// "#N" opens a memo, and whatever follows a ';' on that line is ignored. Memo lines are trimmed,
// and blank and "*" lines are skipped. Lines starting with '#' count as memo text, and only a line
// that trims to "#" closes the memo. A memo still open at the end gives no entry and no error.
TEST_F(LanguageTest, Memos) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    int memos;
    std::vector<std::string> firstLines;
  } cases[] = {
      {"opened without semicolon", {"#5", "a", "#"}, 1, {"a"}},
      {"text after the semicolon ignored", {"#5;ignored;x", "a", "#"}, 1, {"a"}},
      {"lines trimmed, blank and comment lines skipped",
       {"#5", "  first  ", "", "* comment", "\tsecond;with;semicolons", "  #  "},
       1,
       {"first", "second;with;semicolons"}},
      {"number signs inside a memo are lines", {"#5", "#6", "#x;y", "#"}, 1, {"#6", "#x;y"}},
      {"empty memo", {"#5", "#"}, 1, {}},
      {"never closed is dropped", {"1;a", "#5", "text"}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLines(c.lines);
    ASSERT_EQ(language.MemoCount(), c.memos);
    // The dropped memo has no entry to inspect.
    if (c.memos == 0) continue;
    EXPECT_EQ(language.MemoEntries(0).GLID(), 5);
    EXPECT_EQ(language.MemoEntries(0).LineIndex(), 0);
    EXPECT_EQ(LinesOf(language.MemoEntries(0).Lines()), c.firstLines);
  }
}

// For a repeated number the first entry wins. Texts and memos are looked up separately, so -4 is a
// text and has no memo.
TEST_F(LanguageTest, FindsTheFirstEntryOfANumber) {
  SetLines({"1;First", "1;Second", "-4;Minus", "#1", "a", "#", "#1", "b", "#"});
  ASSERT_NE(language.FindString(1), nullptr);
  EXPECT_EQ(language.FindString(1)->Text(), "First");
  ASSERT_NE(language.FindString(-4), nullptr);
  EXPECT_EQ(language.FindString(-4)->Text(), "Minus");
  EXPECT_EQ(language.FindString(2), nullptr);
  ASSERT_NE(language.FindMemo(1), nullptr);
  EXPECT_EQ(LinesOf(language.FindMemo(1)->Lines()), std::vector<std::string>{"a"});
  EXPECT_EQ(language.FindMemo(-4), nullptr);
}

// The whole text is compared ignoring case but without trimming. " hello" finds entry 1, which
// kept its blank, "hello" finds 2, and "hello " finds nothing. Case is also ignored for the bytes
// above 127 in entry 4.
TEST_F(LanguageTest, FindsTextsIgnoringCase) {
  SetLines({"1; Hello", "2;hello", "3;HELLO", "4;\xC9t\xE9", "5;Next >"});
  const struct {
    const char* text;
    std::int32_t glid;  // 0: none
  } cases[] = {
      {"hello", 2}, {"HELLO", 2},  {"hElLo", 2}, {" hello", 1},    {"hello ", 0},    {"Hell", 0},
      {"", 0},      {"NEXT >", 5}, {"Next>", 0}, {"\xC9T\xC9", 4}, {"\xE9t\xE9", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("looking up '") + c.text + "'");
    const TLanguageString* found = language.FindStringByText(c.text);
    if (c.glid == 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->GLID(), c.glid);
    }
  }
}

// Memo lines are joined with "\r\n" and compared exactly, case included. So the single line
// "a\r\nb" matches memo 1, an extra empty line changes the joined text, and the first of two equal
// memos is found.
TEST_F(LanguageTest, FindsMemosByTheirJoinedTextExactly) {
  SetLines({"#1", "a", "b", "#", "#2", "a", "b", "#", "#3", "A", "#"});
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::int32_t glid;  // 0: none
  } cases[] = {
      {"same lines: the first memo", {"a", "b"}, 1},
      {"one line holding both", {"a\r\nb"}, 1},
      {"case differs", {"A", "B"}, 0},
      {"case matches the third", {"A"}, 3},
      {"fewer lines", {"a"}, 0},
      {"an extra empty line", {"a", "b", ""}, 0},
      {"no lines", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TLanguageMemo* found = language.FindMemoByText(*ListOf(c.lines));
    if (c.glid == 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->GLID(), c.glid);
    }
  }
}

TEST_F(LanguageTest, EveryChangeOfTheLinesReparses) {
  const struct {
    const char* name;
    std::function<void(TLangFormatStrings&)> change;
    std::vector<std::string> entries;  // "GLID@LineIndex"
    int memos;
  } cases[] = {
      {"Add", [](TLangFormatStrings& s) { s.Add("3;c"); }, {"1@0", "2@1", "3@5"}, 1},
      {"AddObject",
       [](TLangFormatStrings& s) { s.AddObject("3;c", nullptr); },
       {"1@0", "2@1", "3@5"},
       1},
      {"AddStrings",
       [](TLangFormatStrings& s) {
         s.AddStrings(*ListOf({"3;c", "4;d"}));
       },
       {"1@0", "2@1", "3@5", "4@6"},
       1},
      {"Insert", [](TLangFormatStrings& s) { s.Insert(0, "0;z"); }, {"0@0", "1@1", "2@2"}, 1},
      {"InsertObject",
       [](TLangFormatStrings& s) { s.InsertObject(1, "0;z", nullptr); },
       {"1@0", "0@1", "2@2"},
       1},
      {"Put", [](TLangFormatStrings& s) { s.Put(1, "9;changed"); }, {"1@0", "9@1"}, 1},
      {"Put closes no memo", [](TLangFormatStrings& s) { s.Put(4, "m"); }, {"1@0", "2@1"}, 0},
      {"Exchange", [](TLangFormatStrings& s) { s.Exchange(0, 1); }, {"2@0", "1@1"}, 1},
      {"Move", [](TLangFormatStrings& s) { s.Move(0, 1); }, {"2@0", "1@1"}, 1},
      {"Move past the memo", [](TLangFormatStrings& s) { s.Move(1, 4); }, {"1@0", "2@4"}, 1},
      {"Clear", [](TLangFormatStrings& s) { s.Clear(); }, {}, 0},
      {"SetText", [](TLangFormatStrings& s) { s.SetText("5;e\r\n6;f\n"); }, {"5@0", "6@1"}, 0},
      {"Assign",
       [](TLangFormatStrings& s) {
         s.Assign(*ListOf({"8;h", "#1", "x", "#"}));
       },
       {"8@0"},
       1},
      {"LoadFromStream",
       [](TLangFormatStrings& s) {
         const std::string text = "#4\r\nm\r\n#\r\n7;g\r\n";
         TMemoryStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
         s.LoadFromStream(stream);
       },
       {"7@3"},
       1},
      {"Sort",
       [](TLangFormatStrings& s) {
         s.Clear();
         s.AddStrings(*ListOf({"2;b", "1;a"}));
         s.Sort();
       },
       {"1@0", "2@1"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLines({"1;a", "2;b", "#3", "m", "#"});
    c.change(*language.Strings());
    EXPECT_EQ(StringEntriesOf(language), c.entries);
    EXPECT_EQ(language.MemoCount(), c.memos);
    EXPECT_TRUE(language.ParsingEnabled());
  }
}

// Delete shifts the line index of each later entry down by one: 1@3 and 2@4 become 1@2 and 2@3,
// while the memo at 0 stays.
TEST_F(LanguageTest, DeleteMovesTheLaterTextsUpWithoutParsing) {
  SetLines({"#3", "m", "#", "1;a", "2;b"});
  // Without the memo's opening line the rest would not parse ("m" has no number):
  // Delete leaves the entries and only follows their line indexes.
  language.Strings()->Delete(0);
  EXPECT_EQ(LinesOf(*language.Strings()), (std::vector<std::string>{"m", "#", "1;a", "2;b"}));
  EXPECT_EQ(StringEntriesOf(language), (std::vector<std::string>{"1@2", "2@3"}));
  ASSERT_EQ(language.MemoCount(), 1);
  EXPECT_EQ(language.MemoEntries(0).LineIndex(), 0);

  // A text at or above the deleted line keeps its index.
  language.Strings()->Delete(3);
  EXPECT_EQ(StringEntriesOf(language), (std::vector<std::string>{"1@2", "2@3"}));
  // An out-of-range Delete raises EStringListError and leaves the entries as they were.
  EXPECT_THROW(language.Strings()->Delete(3), EStringListError);
  EXPECT_EQ(StringEntriesOf(language), (std::vector<std::string>{"1@2", "2@3"}));
}

// Methods that change many lines add all of them before parsing once. One malformed line raises
// its message, every line stays in the list, and no entries remain. "bad" ends up at index 1 in
// each case.
TEST_F(LanguageTest, ChangesOfManyLinesKeepEveryLineWhenOneIsMalformed) {
  const struct {
    const char* name;
    std::function<void(TLangFormatStrings&)> change;
  } cases[] = {
      {"AddStrings",
       [](TLangFormatStrings& s) {
         s.AddStrings(*ListOf({"bad", "2;b"}));
       }},
      {"Assign",
       [](TLangFormatStrings& s) {
         s.Assign(*ListOf({"1;a", "bad", "2;b"}));
       }},
      {"LoadFromStream",
       [](TLangFormatStrings& s) {
         const std::string text = "1;a\r\nbad\r\n2;b";
         TMemoryStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
         s.LoadFromStream(stream);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLines({"1;a"});
    try {
      c.change(*language.Strings());
      ADD_FAILURE() << "the lines parsed";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(),
                "Language lgEnglish: The 1'th string (bad) does not have the proper format of "
                "GLID;Text or .GLID;");
    }
    EXPECT_EQ(LinesOf(*language.Strings()), (std::vector<std::string>{"1;a", "bad", "2;b"}));
    EXPECT_EQ(language.StringCount(), 0);
    EXPECT_TRUE(language.ParsingEnabled());
  }
}

// While parsing is off, neither changes nor an explicit ParseStrings touch the entries, so 1@0
// survives lines that would fail.
TEST_F(LanguageTest, NothingParsesWhileParsingIsOff) {
  SetLines({"1;a"});
  language.SetParsingEnabled(false);
  language.Strings()->Add("bad");
  language.SetStrings(*ListOf({"2;b", "#"}));
  language.ParseStrings();
  EXPECT_FALSE(language.ParsingEnabled());
  EXPECT_EQ(StringEntriesOf(language), std::vector<std::string>{"1@0"});

  language.SetParsingEnabled(true);
  EXPECT_EQ(FailureOf({"2;b", "#"}),
            "Found the end of memo marker # at line 1. Was not in a memo however");
  language.Strings()->Delete(1);
  // Once the stray "#" is deleted, an explicit ParseStrings builds the entries again from the
  // remaining line.
  language.ParseStrings();
  EXPECT_EQ(StringEntriesOf(language), std::vector<std::string>{"2@0"});
  // ClearEntries drops the entries but leaves the lines.
  language.ClearEntries();
  EXPECT_EQ(language.StringCount(), 0);
}

TEST_F(LanguageTest, LoadsItsLinesFromAFile) {
  // The fixture object's address keeps the file name apart from that of another fixture object.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("kestrel-language-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt");
  {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string text = "* English\r\n10;This program\r\n#11\r\nClose\r\nthem\r\n#\r\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  language.Strings()->LoadFromFile(path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(StringEntriesOf(language), std::vector<std::string>{"10@1"});
  ASSERT_EQ(language.MemoCount(), 1);
  EXPECT_EQ(LinesOf(language.MemoEntries(0).Lines()), (std::vector<std::string>{"Close", "them"}));

  // A file that cannot be read changes nothing.
  EXPECT_THROW(language.Strings()->LoadFromFile(path.string()), EFOpenError);
  EXPECT_TRUE(language.ParsingEnabled());
  EXPECT_EQ(language.Strings()->Count(), 6);
  EXPECT_EQ(StringEntriesOf(language), std::vector<std::string>{"10@1"});
}

TEST(LanguageEnumeration, UserSitsBetweenSpanishAndVietnamese) {
  // The enumeration must fit in one byte. Its 17 members put qlUser at 15, between qlSpanish at 14
  // and qlVietnamese at 16, and its names are read back as they are spelled.
  static_assert(sizeof(TTmbrLanguage) == 1);
  const TEnumInfo& info = EnumInfoOf(qlUser);
  EXPECT_EQ(info.Members().size(), 17u);
  EXPECT_EQ(info.ValueOf("qlSpanish"), 14);
  EXPECT_EQ(info.ValueOf("qlUser"), 15);
  EXPECT_EQ(info.ValueOf("qlVietnamese"), 16);
  EXPECT_EQ(info.NameOf(qlPortugese), "qlPortugese");
  EXPECT_EQ(info.NameOf(qlChineseSimplified), "qlChineseSimplified");
}

// A component that publishes a language, as the translator does.
class TLanguageHost : public TComponent {
  DECLARE_CLASS(TLanguageHost, TComponent)
  using TComponent::TComponent;
  static void DescribeClass(TClassBuilder<TLanguageHost>& c) {
    // Publishing the language as an object property lets form text set nested paths such as
    // "German.Strings.Strings".
    c.Property("German", &TLanguageHost::German);
  }
  TLanguage* German() const { return german_.get(); }

 private:
  // The host owns its language, which is created without a translator.
  std::unique_ptr<TLanguage> german_ =
      std::make_unique<TLanguage>(nullptr, qlGerman, "tmbiGerman.txt", "BM_LANG_GERMAN");
};
IMPLEMENT_CLASS(TLanguageHost)

TEST(LanguageProperties, AFormSetsTheLanguageLineByLine) {
  TLanguageHost host(nullptr);
  // Each quoted line of the form text becomes one list line; '#223' adds a character by its code
  // to the quoted parts around it.
  LoadFormDescription(host,
                      "object Host: TLanguageHost\n"
                      "  German.FontOverride = True\n"
                      "  German.Strings.Strings = (\n"
                      "    '* Deutsch'\n"
                      "    '5;Weiter >'\n"
                      "    '#11'\n"
                      "    'Bitte schlie'#223'en'\n"
                      "    '#')\n"
                      "end\n",
                      "TLanguageHost");
  TLanguage& german = *host.German();
  EXPECT_TRUE(german.FontOverride());
  // The count of five includes the comment line, which leaves no entry.
  EXPECT_EQ(german.Strings()->Count(), 5);
  ASSERT_NE(german.FindString(5), nullptr);
  EXPECT_EQ(german.FindString(5)->Text(), "Weiter >");
  ASSERT_NE(german.FindMemo(11), nullptr);
  EXPECT_EQ(LinesOf(german.FindMemo(11)->Lines()), std::vector<std::string>{"Bitte schlie\xDF"
                                                                            "en"});
  // Enumerations are read back by name and booleans as the ordinal 1.
  EXPECT_EQ(GetEnumProp(host, "German.LanguageIdent"), "qlGerman");
  EXPECT_EQ(GetOrdProp(host, "German.FontOverride"), 1);
}

TEST(LanguageProperties, AMalformedLineFailsTheFormWithItsMessage) {
  TLanguageHost host(nullptr);
  try {
    LoadFormDescription(host,
                        "object Host: TLanguageHost\n"
                        "  German.Strings.Strings = (\n"
                        "    '5;Weiter >'\n"
                        "    '6 ;Abbrechen'\n"
                        "    '7;Fertig')\n"
                        "end\n",
                        "TLanguageHost");
    ADD_FAILURE() << "the form loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(typeid(e), typeid(Exception));
    // The loader may add context around the message, so only its presence is checked. The bad line
    // is at index 1, and the failed parse leaves no entries.
    EXPECT_NE(e.Message().find("Language lgGerman: The 1'th string (6 ;Abbrechen) does not "
                               "have the proper format of GLID;Text or .GLID;"),
              std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(host.German()->StringCount(), 0);
  EXPECT_EQ(host.German()->MemoCount(), 0);
}

TEST(LanguageProperties, LanguageIdentIsReadOnly) {
  TLanguageHost host(nullptr);
  // LanguageIdent rejects writes both through the property functions and from form text, and the
  // ident stays German.
  EXPECT_THROW(SetOrdProp(host, "German.LanguageIdent", qlFrench), EPropertyError);
  EXPECT_THROW(LoadFormDescription(host,
                                   "object Host: TLanguageHost\n"
                                   "  German.LanguageIdent = qlFrench\n"
                                   "end\n",
                                   "TLanguageHost"),
               Exception);
  EXPECT_EQ(host.German()->LanguageIdent(), qlGerman);

  std::vector<std::string> names;
  for (const TPropInfo* info : GetPropList(TLanguage::StaticClassInfo())) {
    names.push_back(info->name);
  }
#ifdef _WIN32
  // The property list is expected in this order; Font is published only where the graphics unit is
  // built.
  EXPECT_EQ(names, (std::vector<std::string>{"Font", "FontOverride", "LanguageIdent", "Strings"}));
#else
  EXPECT_EQ(names, (std::vector<std::string>{"FontOverride", "LanguageIdent", "Strings"}));
#endif
}

#ifdef _WIN32
TEST(LanguageProperties, TheFontIsTheLanguagesOwnCopy) {
  TLanguageHost host(nullptr);
  TLanguage& german = *host.German();
  EXPECT_EQ(german.Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(german.Font()->Size(), TFont().Size());

  TFont font;
  font.SetName("Arial");
  font.SetSize(12);
  // SetFont copies the values, so renaming the source font afterwards leaves the language's font
  // as Arial.
  german.SetFont(font);
  font.SetName("Courier New");
  EXPECT_EQ(german.Font()->Name(), "Arial");
  EXPECT_EQ(german.Font()->Size(), 12);

  LoadFormDescription(host,
                      "object Host: TLanguageHost\n"
                      "  German.Font.Name = 'Tahoma'\n"
                      "  German.Font.Charset = EASTEUROPE_CHARSET\n"
                      "end\n",
                      "TLanguageHost");
  // Form text sets only the named font properties, so the size of 12 set above stays. 238 is the
  // value of EASTEUROPE_CHARSET.
  EXPECT_EQ(german.Font()->Name(), "Tahoma");
  EXPECT_EQ(german.Font()->Charset(), 238);
  EXPECT_EQ(german.Font()->Size(), 12);
}
#endif

}  // namespace
