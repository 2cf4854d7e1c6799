// The translator's languages: the table of what is fixed for each, the line list that keeps
// the entries in step, the line parser and the lookups by number and by text.
#include "installer/components/translator/cmp_TLanguage.h"

#include <charconv>
#include <climits>
#include <optional>
#include <utility>

#include "framework/Properties.h"
#include "routines/routines_Strings.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The parser's messages.
constexpr std::string_view kNotInMemo =
    "Found the end of memo marker # at line %d. Was not in a memo however";
// Raised both for an empty number and for an empty text.
constexpr std::string_view kNotGlidText =
    "The %d'th string (%s) does not have the proper format of GLID;Text";
// Raised when the number text is present but StrictInt32 rejects it.
constexpr std::string_view kNotGlidNumber =
    "The %d'th string (%s) does not have the proper format of GLID;Text or .GLID;";

// Format fills %d with index and %s with line, in that order.
[[noreturn]] void RaiseLine(std::string_view message, int index, std::string_view line) {
  throw Exception(Format(message, {std::int64_t{index}, line}));
}

// The number of an entry from its text, or the parser's message for line index.
std::int32_t ParseGlid(std::string_view glidText, int index, std::string_view line) {
  // "12a;Hi" yields number text "12a" and the "or .GLID;" message, while ";Hi" yields empty number
  // text and the plain GLID;Text message.
  if (glidText.empty()) RaiseLine(kNotGlidText, index, line);
  std::optional<std::int32_t> glid = StrictInt32(glidText);
  if (!glid) RaiseLine(kNotGlidNumber, index, line);
  return *glid;
}

// Whether Windows' case-insensitive comparison for locale 0 calls the texts equal.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
#ifdef _WIN32
  // CompareStringA takes int lengths, so longer texts are called unequal rather than having their
  // length cut by the cast.
  if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
  // Explicit lengths are passed because a string_view need not end in a NUL.
  return CompareStringA(0, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
#else
  return SameFoldedText(a, b);
#endif
}

// Turns a language's parsing off for the scope and restores it on every path.
class ParsingPause {
 public:
  // The previous state is saved before switching off, so nested pauses unwind correctly: an inner
  // pause sees false and restores false. The destructor also runs when the change throws.
  explicit ParsingPause(TLanguage& language)
      : language_(language), previous_(language.ParsingEnabled()) {
    language_.SetParsingEnabled(false);
  }
  ~ParsingPause() { language_.SetParsingEnabled(previous_); }
  // A copy would restore the state a second time.
  ParsingPause(const ParsingPause&) = delete;
  ParsingPause& operator=(const ParsingPause&) = delete;

 private:
  TLanguage& language_;
  bool previous_;
};

// Used by the entry accessors; the bad index goes into the message.
[[noreturn]] void RaiseIndex(int index) {
  throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
}

}  // namespace

const TEnumInfo& EnumInfoOf(TTmbrLanguage) {
  // The names, in enumeration order, let the framework stream a TTmbrLanguage by name. The
  // parameter only selects this overload.
  static const TEnumInfo info("TTmbrLanguage", {
                                                   {"qlChineseSimplified", qlChineseSimplified},
                                                   {"qlCzech", qlCzech},
                                                   {"qlDanish", qlDanish},
                                                   {"qlEnglish", qlEnglish},
                                                   {"qlFrench", qlFrench},
                                                   {"qlGerman", qlGerman},
                                                   {"qlGreek", qlGreek},
                                                   {"qlHebrew", qlHebrew},
                                                   {"qlItalian", qlItalian},
                                                   {"qlJapanese", qlJapanese},
                                                   {"qlKorean", qlKorean},
                                                   {"qlPolish", qlPolish},
                                                   {"qlPortugese", qlPortugese},
                                                   {"qlRussian", qlRussian},
                                                   {"qlSpanish", qlSpanish},
                                                   {"qlUser", qlUser},
                                                   {"qlVietnamese", qlVietnamese},
                                               });
  return info;
}

// ---- The language table

const std::vector<TLanguageInfo>& LanguageTable() {
  // Font names are bytes in the language's own code page. Hebrew has no font of its own
  // here and gets Arial; Portugese is written in the ANSI code page, so it keeps the ANSI
  // character set (an East European one would show its accented letters as others).
  static const std::vector<TLanguageInfo> table = {
      {qlChineseSimplified, "lgChineseSimplified", "BM_LANG_SIMPCHINESE",
       "tmbiChineseSimplified.txt", 134, "\xB7\x73\xB2\xD3\xA9\xFA\xC5", 9, 0x04},
      {qlCzech, "lgCzech", "BM_LANG_CZECH", "tmbiCzech.txt", 238, "Arial", 8, 0x05},
      {qlDanish, "lgDanish", "BM_LANG_DANISH", "tmbiDanish.txt", 0, "Arial", 8, 0x06},
      {qlEnglish, "lgEnglish", "BM_LANG_ENGLISH", "tmbiEnglish.txt", 0, "Arial", 8, 0x09},
      {qlFrench, "lgFrench", "BM_LANG_FRENCH", "tmbiFrench.txt", 0, "Arial", 8, 0x0C},
      {qlGerman, "lgGerman", "BM_LANG_GERMAN", "tmbiGerman.txt", 0, "MS Sans Serif", 8, 0x07},
      {qlGreek, "lgGreek", "BM_LANG_GREEK", "tmbiGreek.txt", 0, "SGreek", 8, 0x08},
      {qlHebrew, "lgHebrew", "BM_LANG_HEBREW", "tmbiHebrew.txt", 177, "Arial", 8, 0x0D},
      {qlItalian, "lgItalian", "BM_LANG_ITALIAN", "tmbiItalian.txt", 0, "Arial", 8, 0x10},
      {qlJapanese, "lgJapanese", "BM_LANG_JAPANESE", "tmbiJapanese.txt", 128,
       "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", 9, 0x11},
      {qlKorean, "lgKorean", "BM_LANG_KOREAN", "tmbiKorean.txt", 129, "\xB9\xD9\xC5\xC1", 9, 0x12},
      {qlPolish, "lgPolish", "BM_LANG_POLISH", "tmbiPolish.txt", 238, "Arial", 8, 0x15},
      {qlPortugese, "lgPortugese", "BM_LANG_PORTUGESE", "tmbiPortugese.txt", 0, "Arial", 8, 0x16},
      {qlRussian, "lgRussian", "BM_LANG_RUSSIAN", "tmbiRussian.txt", 204, "Arial", 8, 0x19},
      {qlSpanish, "lgSpanish", "BM_LANG_SPANISH", "tmbiSpanish.txt", 0, "Arial", 8, 0x0A},
      {qlVietnamese, "lgVietnamese", "BM_LANG_VIETNAMESE", "tmbiVietnamese.txt", 163, "Arial", 8,
       0x2A},
  };
  // The table is built once, on first call. Rows skip qlUser, so from Vietnamese on, a row's
  // position is not its enumeration value: Vietnamese sits at position 15 with value 16.
  return table;
}

const TLanguageInfo* FindLanguageInfo(TTmbrLanguage language) {
  // This is a linear search. qlUser and values outside the enumeration match no row.
  for (const TLanguageInfo& info : LanguageTable()) {
    if (info.ident == language) return &info;
  }
  return nullptr;
}

TTmbrLanguage LanguageOfLangId(std::uint16_t langId) {
  // The primary language is the low 10 bits, so 0x0407 gives 0x07 (qlGerman) and 0x0809 gives 0x09
  // (qlEnglish). The first row with that primary wins.
  const std::uint16_t primary = langId & 0x3FF;
  for (const TLanguageInfo& info : LanguageTable()) {
    if (info.primaryLanguage == primary) return info.ident;
  }
  return qlEnglish;
}

// ---- Entries

TLanguageElement::TLanguageElement(TLanguage* language, std::int32_t glid, std::int32_t lineIndex)
    : language_(language), glid_(glid), lineIndex_(lineIndex) {}

TLanguageElement::~TLanguageElement() = default;

TLanguageString::TLanguageString(TLanguage* language, std::int32_t glid, std::int32_t lineIndex,
                                 std::string_view text)
    : TLanguageElement(language, glid, lineIndex), text_(text.substr(0, kMaxText)) {}

TLanguageString::~TLanguageString() = default;

TLanguageMemo::TLanguageMemo(TLanguage* language, std::int32_t glid, std::int32_t lineIndex,
                             const TStrings& lines)
    : TLanguageElement(language, glid, lineIndex) {
  // The lines are copied because the parser reuses its memo buffer and clears it at the next "#N"
  // line.
  lines_.Assign(lines);
}

TLanguageMemo::~TLanguageMemo() = default;

// ---- TLangFormatStrings

IMPLEMENT_CLASS(TLangFormatStrings)

TLangFormatStrings::TLangFormatStrings(TLanguage* owner) : owner_(owner) {}

TLangFormatStrings::~TLangFormatStrings() = default;

// Makes the change with parsing paused, so that the list operations it is built on do not
// parse each line, then parses once, when the owner's parsing was on.
template <class Change>
void TLangFormatStrings::Follow(Change&& change) {
  // With no owner, or with parsing off (as while an outer Follow runs), the change is simply
  // applied.
  if (owner_ == nullptr || !owner_->ParsingEnabled()) {
    change();
    return;
  }
  {
    // The pause sits in its own scope so that parsing is back on before ParseStrings, which
    // returns early while it is off. If change throws, the pause restores the state and no parse
    // happens.
    ParsingPause pause(*owner_);
    change();
  }
  // A parse failure propagates from here, after the change has been kept.
  owner_->ParseStrings();
}

void TLangFormatStrings::Assign(const TPersistent& source) {
  Follow([&] { TStringList::Assign(source); });
}

int TLangFormatStrings::Add(const std::string& text) {
  int index = -1;
  // index is returned only when the parse succeeds; otherwise the exception leaves first.
  Follow([&] { index = TStringList::Add(text); });
  return index;
}

int TLangFormatStrings::AddObject(const std::string& text, TObject* object) {
  int index = -1;
  Follow([&] { index = TStringList::AddObject(text, object); });
  return index;
}

void TLangFormatStrings::AddStrings(const TStrings& strings) {
  Follow([&] { TStringList::AddStrings(strings); });
}

void TLangFormatStrings::Clear() {
  Follow([&] { TStringList::Clear(); });
}

void TLangFormatStrings::Delete(int index) {
  // This bypasses Follow: no parse runs, and only single-line entries after the deleted line shift
  // up, through LineDeleted.
  TStringList::Delete(index);
  if (owner_ != nullptr) owner_->LineDeleted(index);
}

void TLangFormatStrings::Insert(int index, const std::string& text) {
  Follow([&] { TStringList::Insert(index, text); });
}

void TLangFormatStrings::InsertObject(int index, const std::string& text, TObject* object) {
  Follow([&] { TStringList::InsertObject(index, text, object); });
}

void TLangFormatStrings::Put(int index, const std::string& text) {
  Follow([&] { TStringList::Put(index, text); });
}

void TLangFormatStrings::Exchange(int index1, int index2) {
  Follow([&] { TStringList::Exchange(index1, index2); });
}

void TLangFormatStrings::Move(int curIndex, int newIndex) {
  Follow([&] { TStringList::Move(curIndex, newIndex); });
}

void TLangFormatStrings::Sort() {
  Follow([&] { TStringList::Sort(); });
}

void TLangFormatStrings::LoadFromFile(const std::string& fileName) {
  // Whatever list operations loading uses inside run while paused, so the file costs one parse.
  Follow([&] { TStringList::LoadFromFile(fileName); });
}

void TLangFormatStrings::LoadFromStream(TStream& stream) {
  Follow([&] { TStringList::LoadFromStream(stream); });
}

// ---- TLanguage

IMPLEMENT_CLASS(TLanguage)

TLanguage::TLanguage(TTranslator* translator, TTmbrLanguage languageIdent, std::string textFileName,
                     std::string resourceName)
    : translator_(translator),
      resourceName_(std::move(resourceName)),
      textFileName_(std::move(textFileName)),
      font_(MakeFont()),
      languageIdent_(languageIdent),
      strings_(std::make_unique<TLangFormatStrings>(this)) {}

// Frees the entries in ClearEntries' order before the members themselves are destroyed.
TLanguage::~TLanguage() { ClearEntries(); }

void TLanguage::DescribeClass(TClassBuilder<TLanguage>& c) {
  // Font is added per build by DescribeFont. LanguageIdent is given no setter, so it is published
  // read-only.
  DescribeFont(c);
  c.Property("FontOverride", &TLanguage::FontOverride, &TLanguage::SetFontOverride);
  c.Property("LanguageIdent", &TLanguage::LanguageIdent);
  c.Property("Strings", &TLanguage::Strings);
}

// Goes through the list's Assign, so the whole copy costs one parse.
void TLanguage::SetStrings(const TStrings& lines) { strings_->Assign(lines); }

void TLanguage::ParseStrings() {
  if (!parsingEnabled_) return;
  // Clearing first means a failing parse leaves no entries at all.
  ClearEntries();
  try {
    ParseLines();
  } catch (Exception& e) {
    // The message says which language's line it is, for the author of the form.
    if (const TLanguageInfo* info = FindLanguageInfo(languageIdent_)) {
      // The caught exception is modified in place and rethrown. A language without a table row
      // gets its message unprefixed.
      e.SetMessage("Language " + std::string(info->propertyName) + ": " + e.Message());
    }
    throw;
  }
}

void TLanguage::ParseLines() {
  // Built aside and kept only when every line parses: a failure leaves no entries.
  std::vector<std::unique_ptr<TLanguageString>> strings;
  std::vector<std::unique_ptr<TLanguageMemo>> memos;
  TStringList memoLines;
  bool inMemo = false;
  std::int32_t memoGlid = 0;
  std::int32_t memoLine = 0;
  // The 0-based loop index is both the line number in messages and the entry's line index.
  const int count = strings_->Count();
  for (int i = 0; i < count; ++i) {
    const std::string whole = strings_->Get(i);
    // whole stays alive because line is a view into it.
    const std::string_view line = Trimmed(whole);
    if (line.empty()) continue;
    // A lone "#" is tested before comments and memo lines, so it always closes a memo or raises.
    if (line == "#") {
      if (!inMemo) RaiseLine(kNotInMemo, i, line);
      memos.push_back(std::make_unique<TLanguageMemo>(this, memoGlid, memoLine, memoLines));
      inMemo = false;
      continue;
    }
    // Comment lines are skipped even inside a memo, so a memo line can never begin with "*".
    if (line.front() == '*') continue;
    // Inside a memo, a line such as "#7" is kept as text and does not open another memo.
    if (inMemo) {
      memoLines.Add(std::string(line));
      continue;
    }
    if (line.front() == '#') {
      // "#N" or "#N;...": what follows the ";" is not used.
      const std::string head = GetToken(line, 1, ';');
      // "#12;x" gives head "#12" and number 12. "#;x" gives empty number text and so the GLID;Text
      // message.
      memoGlid = ParseGlid(std::string_view(head).substr(1), i, line);
      memoLine = i;
      memoLines.Clear();
      inMemo = true;
      continue;
    }
    // "5; Hi;there" gives number 5 and text " Hi": only the second token is kept, and its inner
    // blanks stay. "5;" or "5;  " fails the emptiness test.
    const std::int32_t glid = ParseGlid(GetToken(line, 1, ';'), i, line);
    const std::string text = GetToken(line, 2, ';');
    if (Trimmed(text).empty()) RaiseLine(kNotGlidText, i, line);
    strings.push_back(std::make_unique<TLanguageString>(this, glid, i, text));
  }
  // A memo still open here is never pushed. The members are replaced only after every line has
  // parsed.
  stringEntries_ = std::move(strings);
  memoEntries_ = std::move(memos);
}

void TLanguage::ClearEntries() {
  while (!stringEntries_.empty()) stringEntries_.pop_back();
  while (!memoEntries_.empty()) memoEntries_.pop_back();
}

// Only single-line entries on lines after index move; memo entries keep their line indexes.
void TLanguage::LineDeleted(int index) {
  for (const auto& entry : stringEntries_) {
    if (entry->lineIndex_ > index) --entry->lineIndex_;
  }
}

const TLanguageString* TLanguage::FindString(std::int32_t glid) const {
  // When several entries share a number, the first in line order wins.
  for (const auto& entry : stringEntries_) {
    if (entry->GLID() == glid) return entry.get();
  }
  return nullptr;
}

const TLanguageMemo* TLanguage::FindMemo(std::int32_t glid) const {
  for (const auto& entry : memoEntries_) {
    if (entry->GLID() == glid) return entry.get();
  }
  return nullptr;
}

const TLanguageString* TLanguage::FindStringByText(std::string_view text) const {
  for (const auto& entry : stringEntries_) {
    if (SameTextIgnoringCase(entry->Text(), text)) return entry.get();
  }
  return nullptr;
}

const TLanguageMemo* TLanguage::FindMemoByText(const TStrings& lines) const {
  // Both sides are joined by TStrings::Text and compared byte for byte.
  const std::string joined = lines.Text();
  for (const auto& entry : memoEntries_) {
    if (entry->Lines().Text() == joined) return entry.get();
  }
  return nullptr;
}

const TLanguageString& TLanguage::StringEntries(int index) const {
  // The index is checked before the cast to size_t, so a negative index raises instead of
  // wrapping.
  if (index < 0 || index >= StringCount()) RaiseIndex(index);
  return *stringEntries_[static_cast<std::size_t>(index)];
}

const TLanguageMemo& TLanguage::MemoEntries(int index) const {
  if (index < 0 || index >= MemoCount()) RaiseIndex(index);
  return *memoEntries_[static_cast<std::size_t>(index)];
}
