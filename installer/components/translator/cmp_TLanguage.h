// The translator's languages: the sixteen languages and what is fixed for each, the entries
// parsed from a language's text lines, the line list that keeps them in step, and the
// lookups by number and by text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Component.h"
#include "framework/Strings.h"

class TFont;        // framework/Graphics.h, on Windows builds
class TTranslator;  // holds the languages; a language only keeps its address
class TLanguage;

// The translator's languages, stored in one byte. qlUser stands for the user's Windows
// language and has no language object; it sits between Spanish and Vietnamese.
enum TTmbrLanguage : std::uint8_t {
  qlChineseSimplified,
  qlCzech,
  qlDanish,
  qlEnglish,
  qlFrench,
  qlGerman,
  qlGreek,
  qlHebrew,
  qlItalian,
  qlJapanese,
  qlKorean,
  qlPolish,
  qlPortugese,
  qlRussian,
  qlSpanish,
  qlUser,
  qlVietnamese,
};
const TEnumInfo& EnumInfoOf(TTmbrLanguage);

// What is fixed for each language: the translator's property that publishes it, the names
// its constructor is given, the font the language asks of controls, and the Windows
// primary language that chooses it.
struct TLanguageInfo {
  TTmbrLanguage ident;
  std::string_view propertyName;  // "lgGerman"
  std::string_view resourceName;
  std::string_view textFileName;
  std::uint8_t charset;          // Windows font character set
  std::string_view fontName;     // in the language's own code page
  std::int32_t minimumFontSize;  // points
  std::uint16_t primaryLanguage;
};
// The sixteen languages in enumeration order (qlUser has none).
const std::vector<TLanguageInfo>& LanguageTable();
// The row of a language; null for qlUser and for values outside the enumeration.
const TLanguageInfo* FindLanguageInfo(TTmbrLanguage language);
// The language a Windows language identifier chooses by its primary language (its low 10
// bits); qlEnglish for every primary language without a language of its own.
TTmbrLanguage LanguageOfLangId(std::uint16_t langId);

// An entry parsed from a language's lines: its number, its language and the 0-based index
// of the line that made it (for a memo, its opening line). Entries belong to their language.
class TLanguageElement {
 public:
  TLanguageElement(TLanguage* language, std::int32_t glid, std::int32_t lineIndex);
  virtual ~TLanguageElement();
  TLanguageElement(const TLanguageElement&) = delete;
  TLanguageElement& operator=(const TLanguageElement&) = delete;

  std::int32_t GLID() const { return glid_; }
  TLanguage* Language() const { return language_; }
  std::int32_t LineIndex() const { return lineIndex_; }

 private:
  friend class TLanguage;  // follows deleted lines
  TLanguage* language_;
  std::int32_t glid_;
  std::int32_t lineIndex_;
};

// A single-line text ("GLID;Text"), kept to at most 255 characters.
class TLanguageString : public TLanguageElement {
 public:
  static constexpr std::size_t kMaxText = 255;
  // A longer text is cut to its first kMaxText characters.
  TLanguageString(TLanguage* language, std::int32_t glid, std::int32_t lineIndex,
                  std::string_view text);
  ~TLanguageString() override;

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A multi-line text, with a copy of its lines of its own.
class TLanguageMemo : public TLanguageElement {
 public:
  TLanguageMemo(TLanguage* language, std::int32_t glid, std::int32_t lineIndex,
                const TStrings& lines);
  ~TLanguageMemo() override;

  const TStringList& Lines() const { return lines_; }

 private:
  TStringList lines_;
};

// A language's lines. Every change re-parses the owner's entries once (when its parsing is
// enabled), so the entries always follow the lines; a parse failure propagates to whoever
// made the change, with the change itself kept and the language left without entries.
// Assign, AddStrings, LoadFromFile, LoadFromStream and Move make all their changes first and
// parse once at the end. Delete alone does not parse: it lowers by one the line index of
// every single-line entry below the deleted line. Not followed: CustomSort; SetText, being
// TStrings' own (Clear, then Add line by line), parses after every line.
class TLangFormatStrings : public TStringList {
  DECLARE_CLASS(TLangFormatStrings, TStringList)

  // owner may be null: the list then parses nothing.
  explicit TLangFormatStrings(TLanguage* owner);
  ~TLangFormatStrings() override;

  TLanguage* Language() const { return owner_; }

  void Assign(const TPersistent& source) override;
  int Add(const std::string& text) override;
  int AddObject(const std::string& text, TObject* object) override;
  void AddStrings(const TStrings& strings) override;
  void Clear() override;
  void Delete(int index) override;
  void Insert(int index, const std::string& text) override;
  void InsertObject(int index, const std::string& text, TObject* object) override;
  void Put(int index, const std::string& text) override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;
  void Sort() override;
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromStream(TStream& stream) override;

 private:
  template <class Change>
  void Follow(Change&& change);

  TLanguage* owner_;
};

// One language of the translator. Published (for the form that streams the translator):
// FontOverride, LanguageIdent (read-only) and Strings, and on Windows builds Font.
//
// The line format, one text per line, each line trimmed of blanks and control characters
// at both ends first: empty lines are skipped; a line starting with "*" is a comment; "N;Text"
// is single-line text N (the text ends at the next ";"); "#N" (anything after a ";" ignored)
// opens memo N, whose following lines are its lines up to a lone "#". N is a decimal 32-bit
// integer with an optional sign and no blanks. A memo still open at the end is dropped.
class TLanguage : public TPersistent {
  DECLARE_CLASS(TLanguage, TPersistent)

  TLanguage(TTranslator* translator, TTmbrLanguage languageIdent, std::string textFileName,
            std::string resourceName);
  ~TLanguage() override;
  TLanguage(const TLanguage&) = delete;
  TLanguage& operator=(const TLanguage&) = delete;
  static void DescribeClass(TClassBuilder<TLanguage>& c);

  TTranslator* Translator() const { return translator_; }
  const std::string& ResourceName() const { return resourceName_; }
  const std::string& TextFileName() const { return textFileName_; }

  // The language's own font (the framework's default font at first); builds without
  // Windows have no fonts, and there it is null. SetFont copies font into it (Windows
  // builds only). Both are in cmp_TLanguageFont.cpp.
  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont& font);
  bool FontOverride() const { return fontOverride_; }
  void SetFontOverride(bool fontOverride) { fontOverride_ = fontOverride; }
  TTmbrLanguage LanguageIdent() const { return languageIdent_; }

  TLangFormatStrings* Strings() const { return strings_.get(); }
  // Copies lines into Strings (one parse; raises what the parse raises).
  void SetStrings(const TStrings& lines);

  // True except while the lines are being replaced as a whole.
  bool ParsingEnabled() const { return parsingEnabled_; }
  void SetParsingEnabled(bool enabled) { parsingEnabled_ = enabled; }

  // Rebuilds the entries from Strings; does nothing while parsing is disabled. A malformed
  // line raises Exception with "Found the end of memo marker # at line %d. Was not in a memo
  // however", "The %d'th string (%s) does not have the proper format of GLID;Text" (no number,
  // or no text) or "... of GLID;Text or .GLID;" (the number does not convert), with the
  // 0-based line index and the trimmed line, after "Language lgGerman: " (the translator's
  // property of the language) so that the author of a form finds the line; the language is
  // then left with no entries.
  void ParseStrings();
  // Frees every entry, single-line ones first, each list last to first.
  void ClearEntries();

  // The first entry of that number, in line order; null when none.
  const TLanguageString* FindString(std::int32_t glid) const;
  const TLanguageMemo* FindMemo(std::int32_t glid) const;
  // The first single-line entry whose text equals text ignoring case as Windows compares
  // texts for locale 0 (CompareStringA with NORM_IGNORECASE). Builds without Windows fold
  // the case of ASCII letters and of the Windows-1252 letters (accented Latin, S/Z with
  // caron, OE, Y with diaeresis) and otherwise compare bytes. Null when none.
  const TLanguageString* FindStringByText(std::string_view text) const;
  // The first memo whose lines, joined with CR LF after each, equal lines joined the same
  // way, compared exactly; null when none.
  const TLanguageMemo* FindMemoByText(const TStrings& lines) const;

  int StringCount() const { return static_cast<int>(stringEntries_.size()); }
  int MemoCount() const { return static_cast<int>(memoEntries_.size()); }
  // Raise EListError "List index out of bounds (%d)" for a bad index.
  const TLanguageString& StringEntries(int index) const;
  const TLanguageMemo& MemoEntries(int index) const;

 private:
  friend class TLangFormatStrings;
  // Builds the entries from Strings, or raises the parser's message for the first bad line.
  void ParseLines();
  // The line at index was deleted: single-line entries below it move up one line.
  void LineDeleted(int index);

  TTranslator* translator_;
  std::string resourceName_;
  std::string textFileName_;
  // The font's making and its published property, per build (cmp_TLanguageFont.cpp,
  // cmp_TLanguageNoFont.cpp).
  using TFontHolder = std::unique_ptr<TFont, void (*)(TFont*)>;
  static TFontHolder MakeFont();
  static void DescribeFont(TClassBuilder<TLanguage>& c);
  TFontHolder font_;
  bool fontOverride_ = false;
  std::vector<std::unique_ptr<TLanguageMemo>> memoEntries_;
  std::vector<std::unique_ptr<TLanguageString>> stringEntries_;
  TTmbrLanguage languageIdent_;
  std::unique_ptr<TLangFormatStrings> strings_;
  bool parsingEnabled_ = true;
};
