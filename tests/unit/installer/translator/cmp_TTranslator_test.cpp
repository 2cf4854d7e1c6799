// The translator: its sixteen languages and their table, the global translator, the choice
// of the language, the translation of texts, numbers and memos, the form that configures it,
// and the exceptions whose messages follow the language.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/FormLoader.h"
#include "framework/Properties.h"
#include "framework/Strings.h"
#include "installer/components/translator/cmp_TTranslator.h"
#include "tests/support/Lists.h"

namespace {

// Builds a string list from the given lines and passes it to the language in one SetStrings call.
void SetLines(TLanguage& language, const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  language.SetStrings(list);
}

TEST(LanguageTable, HoldsEveryLanguageButUserInOrder) {
  // The stored value, the enumeration's name, the translator's property, the resource and the
  // text file of each language; 15 is the user's language and has none.
  const struct {
    int value;
    const char* name;
    const char* property;
    const char* resourceName;
    const char* textFileName;
  } languages[] = {
      {0, "qlChineseSimplified", "lgChineseSimplified", "BM_LANG_SIMPCHINESE",
       "tmbiChineseSimplified.txt"},
      {1, "qlCzech", "lgCzech", "BM_LANG_CZECH", "tmbiCzech.txt"},
      {2, "qlDanish", "lgDanish", "BM_LANG_DANISH", "tmbiDanish.txt"},
      {3, "qlEnglish", "lgEnglish", "BM_LANG_ENGLISH", "tmbiEnglish.txt"},
      {4, "qlFrench", "lgFrench", "BM_LANG_FRENCH", "tmbiFrench.txt"},
      {5, "qlGerman", "lgGerman", "BM_LANG_GERMAN", "tmbiGerman.txt"},
      {6, "qlGreek", "lgGreek", "BM_LANG_GREEK", "tmbiGreek.txt"},
      {7, "qlHebrew", "lgHebrew", "BM_LANG_HEBREW", "tmbiHebrew.txt"},
      {8, "qlItalian", "lgItalian", "BM_LANG_ITALIAN", "tmbiItalian.txt"},
      {9, "qlJapanese", "lgJapanese", "BM_LANG_JAPANESE", "tmbiJapanese.txt"},
      {10, "qlKorean", "lgKorean", "BM_LANG_KOREAN", "tmbiKorean.txt"},
      {11, "qlPolish", "lgPolish", "BM_LANG_POLISH", "tmbiPolish.txt"},
      {12, "qlPortugese", "lgPortugese", "BM_LANG_PORTUGESE", "tmbiPortugese.txt"},
      {13, "qlRussian", "lgRussian", "BM_LANG_RUSSIAN", "tmbiRussian.txt"},
      {14, "qlSpanish", "lgSpanish", "BM_LANG_SPANISH", "tmbiSpanish.txt"},
      {16, "qlVietnamese", "lgVietnamese", "BM_LANG_VIETNAMESE", "tmbiVietnamese.txt"},
  };
  // The table lists the languages in order of their stored values, with 15 skipped.
  const std::vector<TLanguageInfo>& table = LanguageTable();
  ASSERT_EQ(table.size(), std::size(languages));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& expected = languages[i];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(table[i].ident, static_cast<TTmbrLanguage>(expected.value));
    EXPECT_EQ(EnumInfoOf(qlUser).NameOf(table[i].ident), expected.name);
    EXPECT_EQ(table[i].propertyName, expected.property);
    EXPECT_EQ(table[i].resourceName, expected.resourceName);
    EXPECT_EQ(table[i].textFileName, expected.textFileName);
    // FindLanguageInfo returns the table's own entry, not a copy.
    EXPECT_EQ(FindLanguageInfo(table[i].ident), &table[i]);
  }
  EXPECT_EQ(EnumInfoOf(qlUser).NameOf(qlUser), "qlUser");
  // qlUser and values past the enumeration have no entry, so the lookup yields null.
  EXPECT_EQ(FindLanguageInfo(qlUser), nullptr);
  EXPECT_EQ(FindLanguageInfo(static_cast<TTmbrLanguage>(17)), nullptr);

  // These are the font data for the listed languages. Font names are raw bytes and are compared as
  // they are; minimumSize is the floor applied to control font sizes.
  const struct {
    TTmbrLanguage language;
    const char* resourceName;
    int charset;
    std::string fontName;
    int minimumSize;
  } rows[] = {
      {qlChineseSimplified, "BM_LANG_SIMPCHINESE", 134, "\xB7\x73\xB2\xD3\xA9\xFA\xC5", 9},
      {qlCzech, "BM_LANG_CZECH", 238, "Arial", 8},
      {qlEnglish, "BM_LANG_ENGLISH", 0, "Arial", 8},
      {qlGerman, "BM_LANG_GERMAN", 0, "MS Sans Serif", 8},
      {qlGreek, "BM_LANG_GREEK", 0, "SGreek", 8},
      {qlHebrew, "BM_LANG_HEBREW", 177, "Arial", 8},
      {qlJapanese, "BM_LANG_JAPANESE", 128,
       "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", 9},
      {qlKorean, "BM_LANG_KOREAN", 129, "\xB9\xD9\xC5\xC1", 9},
      {qlPolish, "BM_LANG_POLISH", 238, "Arial", 8},
      {qlPortugese, "BM_LANG_PORTUGESE", 0, "Arial", 8},
      {qlRussian, "BM_LANG_RUSSIAN", 204, "Arial", 8},
      {qlVietnamese, "BM_LANG_VIETNAMESE", 163, "Arial", 8},
  };
  for (const auto& row : rows) {
    const TLanguageInfo& info = *FindLanguageInfo(row.language);
    SCOPED_TRACE(info.propertyName);
    EXPECT_EQ(info.resourceName, row.resourceName);
    EXPECT_EQ(info.charset, row.charset);
    EXPECT_EQ(info.fontName, row.fontName);
    EXPECT_EQ(info.minimumFontSize, row.minimumSize);
  }
}

TEST(LanguageTable, AWindowsLanguageChoosesByItsPrimaryLanguage) {
  const struct {
    std::uint16_t langId;
    TTmbrLanguage language;
  } cases[] = {
      {0x0407, qlGerman},
      {0x0C07, qlGerman},
      {0x0413, qlEnglish},
      {0x0409, qlEnglish},
      {0x0809, qlEnglish},
      {0x0000, qlEnglish},
      {0x0804, qlChineseSimplified},
      {0x0404, qlChineseSimplified},
      {0x0405, qlCzech},
      {0x0406, qlDanish},
      {0x040C, qlFrench},
      {0x0408, qlGreek},
      {0x040D, qlHebrew},
      {0x0410, qlItalian},
      {0x0411, qlJapanese},
      {0x0412, qlKorean},
      {0x0415, qlPolish},
      {0x0816, qlPortugese},
      {0x0419, qlRussian},
      {0x0C0A, qlSpanish},
      {0x042A, qlVietnamese},
      {0xFC07, qlGerman},
      {0x042B, qlEnglish},
  };
  // Only the primary language, the low ten bits of a Windows LANGID, decides. 0x0C07 and 0xFC07
  // both mask to 0x07 and give German, and 0x0404 masks like 0x0804. A primary with no table
  // language, such as 0x042B or 0x0000, gives English.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.langId);
    EXPECT_EQ(LanguageOfLangId(c.langId), c.language);
  }
}

TEST(Translator, HoldsSixteenLanguagesAndStartsWithTheUsersLanguage) {
  TTranslator translator(nullptr);
  ASSERT_EQ(translator.LanguageCount(), 16);
  for (int i = 0; i < translator.LanguageCount(); ++i) {
    const TLanguage& language = *translator.Languages(i);
    const TLanguageInfo& info = LanguageTable()[static_cast<std::size_t>(i)];
    SCOPED_TRACE(info.propertyName);
    EXPECT_EQ(language.LanguageIdent(), info.ident);
    EXPECT_EQ(language.Translator(), &translator);
    EXPECT_EQ(language.ResourceName(), info.resourceName);
    EXPECT_EQ(language.TextFileName(), info.textFileName);
    EXPECT_EQ(translator.FindLanguage(info.ident), &language);
    // Each language is also a published object property under its table name.
    EXPECT_EQ(GetObjectProp(translator, info.propertyName), &language);
  }
  // Vietnamese, value 16, sits at index 15 because qlUser has no slot.
  EXPECT_EQ(translator.FindLanguage(qlVietnamese), translator.Languages(15));
  EXPECT_EQ(translator.FindLanguage(qlUser), nullptr);
  EXPECT_THROW(translator.Languages(16), EListError);
  EXPECT_THROW(translator.Languages(-1), EListError);
  // A new translator targets qlUser, and CurrentLanguage then returns the UserLanguage object.
  EXPECT_EQ(translator.TranslateIntoLanguage(), qlUser);
  EXPECT_EQ(translator.CurrentLanguage(), translator.UserLanguage());
  EXPECT_FALSE(static_cast<bool>(translator.OnLanguageChange));
}

TEST(Translator, TheFirstOneMadeIsGlobalUntilItGoes) {
  ASSERT_EQ(GlobalTranslator, nullptr);
  auto first = std::make_unique<TTranslator>(nullptr);
  EXPECT_EQ(GlobalTranslator, first.get());
  auto second = std::make_unique<TTranslator>(nullptr);
  // Making a second translator does not replace the global one.
  EXPECT_EQ(GlobalTranslator, first.get());
  second.reset();
  EXPECT_EQ(GlobalTranslator, first.get());
  second = std::make_unique<TTranslator>(nullptr);
  first.reset();
  EXPECT_EQ(GlobalTranslator, nullptr);  // the other one does not take over
  second.reset();
  // With no global translator left, the next one made becomes global.
  auto third = std::make_unique<TTranslator>(nullptr);
  EXPECT_EQ(GlobalTranslator, third.get());
}

TEST(Translator, TheNextOneFreesTheDesignTimeTranslator) {
  TComponent form(nullptr);
  TTranslator* made = TComponent::Create<TTranslator>(form);
  EXPECT_EQ(GlobalTranslator, made);
  // Marks the first translator as the design-time one. Making another then frees it, so the form
  // owns only the new one.
  DesignTimeTranslator = made;
  TTranslator* next = TComponent::Create<TTranslator>(form);
  EXPECT_EQ(DesignTimeTranslator, nullptr);
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), next);
  EXPECT_EQ(GlobalTranslator, next);

  DesignTimeTranslator = new TTranslator(nullptr);  // one without owner is deleted
  TTranslator* another = TComponent::Create<TTranslator>(form);
  EXPECT_EQ(DesignTimeTranslator, nullptr);
  EXPECT_EQ(form.ComponentCount(), 2);
  EXPECT_EQ(form.Components(1), another);
}

// A design-time translator freed by its owner, or deleted, stops being the design-time one, so
// the next translator made frees nothing; freeing another translator leaves it as it is, for the
// next one to free.
TEST(Translator, AFreedDesignTimeTranslatorIsNeverFreedAgain) {
  // A pointer left behind is not handed to the cases after this one.
  struct Forget {
    ~Forget() { DesignTimeTranslator = nullptr; }
  } forget;
  TComponent form(nullptr);
  TTranslator* owned = TComponent::Create<TTranslator>(form);
  DesignTimeTranslator = owned;
  // Freeing through the owner clears the design-time pointer.
  form.FreeComponent(owned);
  ASSERT_EQ(DesignTimeTranslator, nullptr) << "left pointing at the freed translator";
  DesignTimeTranslator = new TTranslator(nullptr);
  delete DesignTimeTranslator;
  ASSERT_EQ(DesignTimeTranslator, nullptr) << "left pointing at the deleted translator";
  // No design-time translator remains, so making this one frees nothing and it is the form's only
  // component.
  TTranslator* next = TComponent::Create<TTranslator>(form);
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), next);

  TTranslator* designTime = TComponent::Create<TTranslator>(form);
  DesignTimeTranslator = designTime;
  // Freeing a different translator keeps designTime marked. The next one made frees it, leaving
  // only last.
  form.FreeComponent(next);
  EXPECT_EQ(DesignTimeTranslator, designTime);
  TTranslator* last = TComponent::Create<TTranslator>(form);
  EXPECT_EQ(DesignTimeTranslator, nullptr);
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), last);
}

TEST(Translator, ChangingTheLanguageTellsTheHandler) {
  TTranslator translator(nullptr);
  std::vector<std::pair<TObject*, TTmbrLanguage>> calls;
  translator.OnLanguageChange = [&](TObject* sender) {
    // Reads the target inside the handler, so the new value must already be stored when the
    // handler runs.
    calls.emplace_back(sender, translator.TranslateIntoLanguage());
  };
  translator.SetTranslateIntoLanguage(qlGerman);
  // Setting the same language again still calls the handler, giving three calls for three sets.
  translator.SetTranslateIntoLanguage(qlGerman);
  // Setting through the published property by enumeration name goes the same way.
  SetEnumProp(translator, "TranslateIntoLanguage", "qlVietnamese");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], std::make_pair(static_cast<TObject*>(&translator), qlGerman));
  EXPECT_EQ(calls[1].second, qlGerman);
  EXPECT_EQ(calls[2].second, qlVietnamese);
  EXPECT_EQ(translator.CurrentLanguage(), translator.FindLanguage(qlVietnamese));
}

// English and German lines, translating into German.
class TranslationTest : public testing::Test {
 protected:
  void SetUp() override {
    SetLines(*translator.FindLanguage(qlEnglish),
             {"4;< Previous", "5;Next >", "6;Cancel", "7;Only English", "-2;Negative", "#11",
              "Close all programs", "before you go on.", "#", "#12", "Untranslated", "#"});
    SetLines(*translator.FindLanguage(qlGerman),
             {"4;< Zur\xFC"
              "ck",
              "5;Weiter >", "6;Abbrechen", "-2;Negativ", "9;Nur Deutsch", "#11",
              "Schlie\xDF"
              "en Sie alle Programme,",
              "bevor Sie weitermachen.", "#"});
    translator.SetTranslateIntoLanguage(qlGerman);
  }

  TTranslator translator{nullptr};
};

TEST_F(TranslationTest, TextsGoThroughTheirNumber) {
  const struct {
    TTmbrLanguage into;
    TTmbrLanguage from;
    std::string text;
    std::string expected;
  } cases[] = {
      {qlGerman, qlEnglish, "Next >", "Weiter >"},
      {qlGerman, qlEnglish, "CANCEL", "Abbrechen"},
      {qlGerman, qlEnglish, "-2;Negative", "-2;Negative"},
      {qlGerman, qlEnglish, "Negative", "Negativ"},
      {qlGerman, qlEnglish, "Only English", "Only English"},  // no German line 7
      {qlGerman, qlEnglish, "Nur Deutsch", "Nur Deutsch"},    // not an English text
      {qlGerman, qlEnglish, " Next >", " Next >"},
      {qlGerman, qlEnglish, "", ""},
      {qlEnglish, qlGerman, "weiter >", "Next >"},
      {qlEnglish, qlGerman,
       "< Zur\xDC"
       "CK",
       "< Previous"},
      {qlGerman, qlGerman, "Weiter >", "Weiter >"},
      {qlFrench, qlEnglish, "Next >", "Next >"},  // French has no lines
      {qlGerman, qlFrench, "Next >", "Next >"},   // nor a source without lines
      {qlUser, qlUser, "Cancel", "Cancel"},       // neither has user's language texts
      {qlGerman, static_cast<TTmbrLanguage>(17), "Cancel", "Cancel"},
  };
  // TranslateText finds the text among the source lines, ignoring case but not spaces, takes its
  // number, and returns the target line with that number. A whole "number;text" line is treated as
  // text. A missing language, line or match returns the text as given.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    translator.SetTranslateIntoLanguage(c.into);
    EXPECT_EQ(translator.TranslateText(c.from, c.text), c.expected);
  }
}

TEST_F(TranslationTest, NumbersFindTheTargetLine) {
  const struct {
    TTmbrLanguage into;
    std::int32_t glid;
    std::string expected;
  } cases[] = {
      {qlGerman, 5, "Weiter >"}, {qlGerman, -2, "Negativ"}, {qlGerman, 7, "given"},
      {qlGerman, 11, "given"},   {qlGerman, 0, "given"},    {qlEnglish, 4, "< Previous"},
      {qlFrench, 5, "given"},    {qlUser, 999, "given"},
  };
  // TranslateGLID ignores the source and reads the target line with that number, negative numbers
  // included. It returns the given fallback for 0, for a number with no target line, and for a
  // memo number such as 11.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glid);
    translator.SetTranslateIntoLanguage(c.into);
    EXPECT_EQ(translator.TranslateGLID(c.glid, "given"), c.expected);
  }
}

TEST_F(TranslationTest, MemosGoThroughTheirNumber) {
  const std::vector<std::string> english{"Close all programs", "before you go on."};
  const std::vector<std::string> german{
      "Schlie\xDF"
      "en Sie alle Programme,",
      "bevor Sie weitermachen."};
  const struct {
    const char* name;
    TTmbrLanguage into;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  } cases[] = {
      {"translated", qlGerman, english, german},
      {"case counts", qlGerman, {"close all programs", "before you go on."}, {}},
      {"no German memo 12", qlGerman, {"Untranslated"}, {}},
      {"not an English memo", qlGerman, german, {}},
      {"no lines at all", qlGerman, {}, {}},
      {"into a language without lines", qlFrench, english, {}},
  };
  // A memo matches only when all its lines equal an English memo's lines, case included, and then
  // the result holds the target memo. In every other case here, the result becomes a copy of the
  // input, and the sentinel is gone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    translator.SetTranslateIntoLanguage(c.into);
    TStringList lines;
    for (const std::string& line : c.lines) lines.Add(line);
    TStringList result;
    result.Add("sentinel");
    translator.TranslateMemo(qlEnglish, lines, result);
    EXPECT_EQ(LinesOf(result), c.expected.empty() ? c.lines : c.expected);
  }
}

TEST(TranslatorForm, AFormSetsTheLanguagesLineByLine) {
  TComponent root(nullptr);
  RegisterClasses<TTranslator>();
  // Languages are set as nested properties by their published names. The marker lines load into a
  // memo, counted by MemoCount.
  LoadFormDescription(root,
                      "object Root: TComponent\n"
                      "  object MainTranslator: TTranslator\n"
                      "    lgEnglish.Strings.Strings = (\n"
                      "      '5;Next >'\n"
                      "      '#11'\n"
                      "      'Close them'\n"
                      "      '#')\n"
                      "    lgGerman.FontOverride = True\n"
                      "    lgGerman.Strings.Strings = (\n"
                      "      '5;Weiter >')\n"
                      "    TranslateIntoLanguage = qlGerman\n"
                      "  end\n"
                      "end\n",
                      "TComponent");
  auto& translator = dynamic_cast<TTranslator&>(*root.FindComponent("MainTranslator"));
  EXPECT_EQ(translator.TranslateIntoLanguage(), qlGerman);
  EXPECT_TRUE(translator.FindLanguage(qlGerman)->FontOverride());
  EXPECT_EQ(translator.FindLanguage(qlEnglish)->MemoCount(), 1);
  EXPECT_EQ(translator.TranslateText(qlEnglish, "next >"), "Weiter >");
  EXPECT_EQ(translator.FindLanguage(qlFrench)->Strings()->Count(), 0);
}

TEST(TranslatorForm, AMalformedLineEndsLoadingNamingTheLanguageAndTheLine) {
  TComponent root(nullptr);
  RegisterClasses<TTranslator>();
  try {
    LoadFormDescription(root,
                        "object Root: TComponent\n"
                        "  object MainTranslator: TTranslator\n"
                        "    lgGerman.Strings.Strings = (\n"
                        "      '5;Weiter >'\n"
                        "      '#'\n"
                        "      '6;Abbrechen')\n"
                        "  end\n"
                        "end\n",
                        "TComponent");
    ADD_FAILURE() << "the form loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(typeid(e), typeid(Exception));
    EXPECT_EQ(e.Message(),
              "Form TComponent, line 3: Language lgGerman: Found the end of memo marker # at "
              "line 1. Was not in a memo however");
  }
  // The failed load leaves root with no components.
  EXPECT_EQ(root.ComponentCount(), 0);
}

// A translator whose English and German lines hold the formats of two messages.
class TranslatedExceptionTest : public testing::Test {
 protected:
  void SetGerman(const std::string& line) {
    SetLines(*translator.FindLanguage(qlEnglish), {"1;Cannot open %s", "2;File %s: %d of %d bytes",
                                                   "3;Plain message", "4;Copied at %f MB/s"});
    SetLines(*translator.FindLanguage(qlGerman), {"3;Einfache Meldung", line});
    translator.SetTranslateIntoLanguage(qlGerman);
  }
  TTranslator translator{nullptr};
};

TEST_F(TranslatedExceptionTest, MessagesAreTranslatedBeforeTheArgumentsGoIn) {
  SetGerman(
      "1;Kann %s nicht \xF6"
      "ffnen");
  EXPECT_EQ(IException("Plain message").Message(), "Einfache Meldung");
  EXPECT_EQ(IException("Not a known text").Message(), "Not a known text");
  EXPECT_EQ(IException("Cannot open %s", {"a.txt"}).Message(),
            "Kann a.txt nicht \xF6"
            "ffnen");
  // The argument's "%" is not read as a format, because arguments go in only after translation.
  EXPECT_EQ(IException("Cannot open %s", {"100%"}).Message(),
            "Kann 100% nicht \xF6"
            "ffnen");
  const IException e("Plain message");
  EXPECT_NE(dynamic_cast<const ECustomTamberlyAbnormal*>(&e), nullptr);

  // With English as the target, the English format is used.
  translator.SetTranslateIntoLanguage(qlEnglish);
  EXPECT_EQ(IException("Cannot open %s", {"a.txt"}).Message(), "Cannot open a.txt");
}

TEST_F(TranslatedExceptionTest, AFormatThatDoesNotFitTheArgumentsFallsBackToEnglish) {
  const auto fileMessage = [] {
    return IException("File %s: %d of %d bytes", {"x.dat", std::int64_t{5}, std::int64_t{9}})
        .Message();
  };
  const auto rateMessage = [] { return IException("Copied at %f MB/s", {1.5}).Message(); };
  const std::string english = "File x.dat: 5 of 9 bytes";
  // The English %f prints 1.5 with two decimals, as 1.50.
  const std::string englishRate = "Copied at 1.50 MB/s";
  const struct {
    const char* name;
    std::string german;
    std::string (*message)();
    std::string expected;
  } cases[] = {
      {"same placeholders", "2;Datei %s: %d von %d Bytes", fileMessage,
       "Datei x.dat: 5 von 9 Bytes"},
      {"reordered by index", "2;%2:d Bytes, davon %1:d, in %0:s", fileMessage,
       "9 Bytes, davon 5, in x.dat"},
      {"hex for a number", "2;Datei %s: %x von %u", fileMessage, "Datei x.dat: 5 von 9"},
      {"one argument twice", "2;Datei %0:s (%0:s): %1:d von %2:d", fileMessage,
       "Datei x.dat (x.dat): 5 von 9"},
      {"general for a fixed float", "4;Kopiert mit %g MB/s", rateMessage, "Kopiert mit 1.5 MB/s"},
      {"exponent for a fixed float", "4;Kopiert mit %.2e MB/s", rateMessage,
       "Kopiert mit 1.5E+000 MB/s"},
      {"grouped for a fixed float", "4;Kopiert mit %n MB/s", rateMessage, "Kopiert mit 1.50 MB/s"},
      {"one too few", "2;Datei %s: %d Bytes", fileMessage, english},
      {"one too many", "2;Datei %s: %d von %d Bytes %s", fileMessage, english},
      {"string for a number", "2;Datei %s: %s von %d", fileMessage, english},
      {"number for the string", "2;Datei %d: %d von %d", fileMessage, english},
      {"argument out of range", "2;Datei %s: %d von %3:d", fileMessage, english},
      {"float for a number", "2;Datei %s: %f von %d", fileMessage, english},
      {"number for a float", "4;Kopiert mit %d MB/s", rateMessage, englishRate},
      {"pointer for a number", "2;Datei %s: %p von %d", fileMessage, english},
      {"unknown type", "2;Datei %s: %d von %d %z", fileMessage, english},
      {"malformed", "2;Datei %s: %d von %d 50%", fileMessage, english},
      {"no placeholders", "2;Datei", fileMessage, english},
  };
  // A German format is used when its placeholders fit the arguments in count and type, including
  // indexed forms, %x or %u for integers, and %g, %e or %n for a float. Otherwise the message
  // falls back to the English format.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetGerman(c.german);
    EXPECT_EQ(c.message(), c.expected);
  }
}

TEST_F(TranslatedExceptionTest, AnEnglishFormatThatDoesNotFitStillFails) {
  SetGerman(
      "1;Kann %s nicht \xF6"
      "ffnen");
  // The English format itself must fit. A number for %s, or a missing argument, raises
  // EConvertError with no further fallback.
  EXPECT_THROW(IException("Cannot open %s", {std::int64_t{1}}), EConvertError);
  EXPECT_THROW(IException("Cannot open %s", {}), EConvertError);
}

TEST(TranslatedException, WithoutAGlobalTranslatorTheTextStays) {
  ASSERT_EQ(GlobalTranslator, nullptr);
  EXPECT_EQ(TranslateString("Next >"), "Next >");
  EXPECT_EQ(IException("Next >").Message(), "Next >");
  // Without a global translator the text stays untranslated, but its arguments are still
  // formatted.
  EXPECT_EQ(IException("%d files", {std::int64_t{3}}).Message(), "3 files");
}

}  // namespace
