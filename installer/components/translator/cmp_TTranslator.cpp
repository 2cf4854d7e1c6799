// The translator: its languages, the choice of the language to show, the translation of
// texts, string lists and components, the language fonts, the translated exceptions and the
// process-wide routines over the global translator.
#include "installer/components/translator/cmp_TTranslator.h"

#include <algorithm>
#include <utility>

#include "framework/Properties.h"
#include "routines/routines_Strings.h"

#ifdef _WIN32
#include <windows.h>
#endif

// Only the first translator constructed while this is null sets it, and only that translator's
// destructor clears it. TranslateString and the other process-wide routines go through it.
TTranslator* GlobalTranslator = nullptr;
TTranslator* DesignTimeTranslator = nullptr;

namespace {

// What a format's arguments must be: each argument once, with the kind of value its
// placeholders take.
std::vector<FormatPlaceholder> ArgumentKinds(std::string_view format) {
  // Kinds are normalised so that a translation may change how a number is written but not which
  // kind of value it takes. For example, "%x" in the English text and "%d" in the translation both
  // become kind 'd' and match.
  std::vector<FormatPlaceholder> kinds = FormatPlaceholders(format);
  for (FormatPlaceholder& kind : kinds) {
    switch (kind.type) {
      case 'u':
      case 'x':
        kind.type = 'd';
        break;
      case 'e':
      case 'g':
      case 'n':
        kind.type = 'f';
        break;
      default:
        break;
    }
  }
  // Both lists get one order by argument and then kind, so == compares them whatever order the
  // placeholders have in the text. Sorting also puts equal entries side by side, as std::unique
  // needs.
  std::sort(kinds.begin(), kinds.end(), [](const FormatPlaceholder& a, const FormatPlaceholder& b) {
    return a.argument != b.argument ? a.argument < b.argument : a.type < b.type;
  });
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

// Whether translated takes the same arguments, of the same kinds, as english.
bool TakesTheSameArguments(std::string_view translated, std::string_view english) {
  // Parsing either format may raise EConvertError. That counts as a mismatch, so the caller falls
  // back to the English format.
  try {
    return ArgumentKinds(translated) == ArgumentKinds(english);
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

std::string TranslatedFormat(std::string_view format, std::initializer_list<FormatArg> args) {
  const std::string translated = TranslateString(std::string(format));
  // A text without a translation equals format and skips the argument check. It goes straight to
  // Format below.
  if (translated != format && TakesTheSameArguments(translated, format)) {
    try {
      return Format(translated, args);
    } catch (const EConvertError&) {
      // A translation that does not fit the arguments falls back to the English text.
    }
  }
  // This call is not guarded, so an English format that does not fit args raises EConvertError to
  // the caller.
  return Format(format, args);
}

// ---- IException

IException::IException(std::string_view message)
    : ECustomTamberlyAbnormal(TranslateString(std::string(message))) {}

IException::IException(std::string_view format, std::initializer_list<FormatArg> args)
    : ECustomTamberlyAbnormal(TranslatedFormat(format, args)) {}

// ---- TTranslator

IMPLEMENT_CLASS(TTranslator)

TTranslator::TTranslator(TComponent* owner) : TComponent(owner) {
  // The global is cleared before the free, so it never points at a freed translator and the new
  // one is not freed as well. An owned translator is freed through its owner so that it leaves the
  // owner's list; otherwise it is deleted.
  if (TTranslator* previous = std::exchange(DesignTimeTranslator, nullptr)) {
    if (TComponent* previousOwner = previous->Owner()) {
      previousOwner->FreeComponent(previous);
    } else {
      delete previous;
    }
  }
  // One language is made per table row, in table order, and Languages(index) gives them in that
  // order.
  for (const TLanguageInfo& info : LanguageTable()) {
    languages_.push_back(std::make_unique<TLanguage>(
        this, info.ident, std::string(info.textFileName), std::string(info.resourceName)));
  }
  // Later translators leave the global as it is and serve only their own callers.
  if (GlobalTranslator == nullptr) GlobalTranslator = this;
}

TTranslator::~TTranslator() {
  // The languages are destroyed first. Each global is then cleared only when it points here, so
  // another translator that holds it stays in place.
  languages_.clear();
  if (GlobalTranslator == this) GlobalTranslator = nullptr;
  if (DesignTimeTranslator == this) DesignTimeTranslator = nullptr;
}

void TTranslator::DescribeClass(TClassBuilder<TTranslator>& c) {
  // Each language is published under its table name with a getter only. The getter looks the
  // language up by ident on every read, so the property follows languages_.
  for (const TLanguageInfo& info : LanguageTable()) {
    const TTmbrLanguage ident = info.ident;
    c.Property(info.propertyName,
               [ident](const TTranslator& t) -> TLanguage* { return t.FindLanguage(ident); });
  }
  c.Property("TranslateIntoLanguage", &TTranslator::TranslateIntoLanguage,
             &TTranslator::SetTranslateIntoLanguage);
}

TLanguage* TTranslator::Languages(int index) const {
  if (index < 0 || index >= LanguageCount()) {
    // For example, with sixteen languages, index 16 raises "List index out of bounds (16)".
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return languages_[static_cast<std::size_t>(index)].get();
}

TLanguage* TTranslator::FindLanguage(TTmbrLanguage value) const {
  for (const auto& language : languages_) {
    if (language->LanguageIdent() == value) return language.get();
  }
  return nullptr;
}

TLanguage* TTranslator::UserLanguage() const {
#ifdef _WIN32
  // The user's default language ID is mapped to a TTmbrLanguage. When the table has no language
  // for it, FindLanguage gives null and nothing is translated.
  return FindLanguage(LanguageOfLangId(GetUserDefaultLangID()));
#else
  return nullptr;
#endif
}

TLanguage* TTranslator::CurrentLanguage() const {
  // When nothing matches, the result is null. Every Translate method then returns its input
  // unchanged.
  return translateIntoLanguage_ == qlUser ? UserLanguage() : FindLanguage(translateIntoLanguage_);
}

void TTranslator::SetTranslateIntoLanguage(TTmbrLanguage language) {
  translateIntoLanguage_ = language;
  // The handler runs after the value is stored, so CurrentLanguage already gives the new language
  // inside it. Storing the same value fires it again.
  if (OnLanguageChange) OnLanguageChange(this);
}

namespace {

TLanguage* SourceLanguage(const TTranslator& translator, TTmbrLanguage fromLanguage) {
  return fromLanguage == qlUser ? translator.UserLanguage() : translator.FindLanguage(fromLanguage);
}

}  // namespace

std::string TTranslator::TranslateText(TTmbrLanguage fromLanguage, const std::string& text) const {
  // Translation goes through the entry's number. The entry whose text matches in the source
  // language gives a GLID, and the target's entry with that GLID gives the text. For example,
  // English "Cancel" numbered 12 becomes the target's entry 12.
  const TLanguage* source = SourceLanguage(*this, fromLanguage);
  if (source == nullptr) return text;
  const TLanguageString* entry = source->FindStringByText(text);
  if (entry == nullptr) return text;
  const TLanguage* target = CurrentLanguage();
  if (target == nullptr) return text;
  // A target that lacks that number keeps the source text rather than failing.
  const TLanguageString* translated = target->FindString(entry->GLID());
  return translated != nullptr ? translated->Text() : text;
}

std::string TTranslator::TranslateGLID(std::int32_t glid, const std::string& text) const {
  const TLanguage* target = CurrentLanguage();
  if (target == nullptr) return text;
  // A negative or unknown glid finds no entry here, so text comes back as given.
  const TLanguageString* translated = target->FindString(glid);
  return translated != nullptr ? translated->Text() : text;
}

void TTranslator::TranslateMemo(TTmbrLanguage fromLanguage, const TStrings& lines,
                                TStrings& result) const {
  // result is filled with a copy first, so every early return below leaves the untranslated lines
  // in it.
  result.Assign(lines);
  const TLanguage* source = SourceLanguage(*this, fromLanguage);
  if (source == nullptr) return;
  const TLanguageMemo* entry = source->FindMemoByText(lines);
  if (entry == nullptr) return;
  const TLanguage* target = CurrentLanguage();
  if (target == nullptr) return;
  const TLanguageMemo* translated = target->FindMemo(entry->GLID());
  if (translated != nullptr) result.Assign(translated->Lines());
}

// ---- Process-wide routines

std::string TranslateString(const std::string& text) {
  // Texts are looked up as English. Without a global translator the text is returned unchanged.
  return GlobalTranslator != nullptr ? GlobalTranslator->TranslateText(qlEnglish, text) : text;
}
