// The translator: its languages, the choice of the language to show, the translation of
// texts, string lists and components, the language fonts, the translated exceptions and the
// process-wide routines over the global translator.
#include "installer/components/cmp_TTranslator.h"

#include <algorithm>
#include <utility>

#include "framework/Properties.h"

#ifdef _WIN32
#include <windows.h>

#include "framework/ComCtrls.h"
#include "framework/Controls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Graphics.h"
#include "framework/StdCtrls.h"
#include "installer/components/cmp_TTranslateControls.h"

#endif

// Set by the first translator constructed while it is null, and cleared only when that translator
// is destroyed. While it is null, the process-wide routines below return their input unchanged or
// do nothing.
TTranslator* GlobalTranslator = nullptr;
// A translator constructed while this is set frees the translator it points to.
TTranslator* DesignTimeTranslator = nullptr;

namespace {

// What a format's arguments must be: each argument once, with the kind of value its
// placeholders take.
std::vector<FormatPlaceholder> ArgumentKinds(std::string_view format) {
  // Normalises kinds that take the same value so they compare equal: u and x become d, and e, g
  // and n become f.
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
  // Sorting by argument and then kind makes the result independent of where the placeholders
  // appear in the text and puts equal entries side by side for unique.
  std::sort(kinds.begin(), kinds.end(), [](const FormatPlaceholder& a, const FormatPlaceholder& b) {
    return a.argument != b.argument ? a.argument < b.argument : a.type < b.type;
  });
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

// Whether translated takes the same arguments, of the same kinds, as english.
bool TakesTheSameArguments(std::string_view translated, std::string_view english) {
  // A format that cannot be parsed, on either side, counts as not matching.
  try {
    return ArgumentKinds(translated) == ArgumentKinds(english);
  } catch (const EConvertError&) {
    return false;
  }
}

// The translation is used only when it differs from the English and takes the same arguments;
// otherwise, or when formatting it still throws, the English format is used. The final English
// Format call is unguarded, so its EConvertError reaches the caller.
std::string TranslatedFormat(std::string_view format, std::initializer_list<FormatArg> args) {
  const std::string translated = TranslateString(std::string(format));
  if (translated != format && TakesTheSameArguments(translated, format)) {
    try {
      return Format(translated, args);
    } catch (const EConvertError&) {
      // A translation that does not fit the arguments falls back to the English text.
    }
  }
  return Format(format, args);
}

}  // namespace

// ---- IException

IException::IException(std::string_view message)
    : ECustomTamberlyAbnormal(TranslateString(std::string(message))) {}

// Translation happens before formatting, so the language files are searched for the format itself,
// not for the filled-in message.
IException::IException(std::string_view format, std::initializer_list<FormatArg> args)
    : ECustomTamberlyAbnormal(TranslatedFormat(format, args)) {}

// ---- TTranslator

IMPLEMENT_CLASS(TTranslator)

TTranslator::TTranslator(TComponent* owner) : TComponent(owner) {
  // The previous translator is taken out of the variable first, then freed through its owner when
  // it has one, otherwise deleted directly.
  if (TTranslator* previous = std::exchange(DesignTimeTranslator, nullptr)) {
    if (TComponent* previousOwner = previous->Owner()) {
      previousOwner->FreeComponent(previous);
    } else {
      delete previous;
    }
  }
  // Creates one language per table entry in table order, which is the order Languages(index) uses.
  for (const TLanguageInfo& info : LanguageTable()) {
    languages_.push_back(std::make_unique<TLanguage>(
        this, info.ident, std::string(info.textFileName), std::string(info.resourceName)));
  }
  if (GlobalTranslator == nullptr) GlobalTranslator = this;
}

TTranslator::~TTranslator() {
  languages_.clear();
  // The globals are cleared only when they point here, so destroying a later translator leaves the
  // first one global.
  if (GlobalTranslator == this) GlobalTranslator = nullptr;
  if (DesignTimeTranslator == this) DesignTimeTranslator = nullptr;
}

// Publishes one read-only property per table entry, whose getter looks the language up by its
// ident each time it is read.
void TTranslator::DescribeClass(TClassBuilder<TTranslator>& c) {
  for (const TLanguageInfo& info : LanguageTable()) {
    const TTmbrLanguage ident = info.ident;
    c.Property(info.propertyName,
               [ident](const TTranslator& t) -> TLanguage* { return t.FindLanguage(ident); });
  }
  c.Property("TranslateIntoLanguage", &TTranslator::TranslateIntoLanguage,
             &TTranslator::SetTranslateIntoLanguage);
}

// Out-of-range indexes raise EListError naming the index; for example, index 3 fails with 3
// languages.
TLanguage* TTranslator::Languages(int index) const {
  if (index < 0 || index >= LanguageCount()) {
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
  return FindLanguage(LanguageOfLangId(GetUserDefaultLangID()));
#else
  return nullptr;
#endif
}

TLanguage* TTranslator::CurrentLanguage() const {
  // qlUser is resolved on every call from the user's default language ID. The result is null when
  // no language here matches, and always null off Windows.
  return translateIntoLanguage_ == qlUser ? UserLanguage() : FindLanguage(translateIntoLanguage_);
}

void TTranslator::SetTranslateIntoLanguage(TTmbrLanguage language) {
  translateIntoLanguage_ = language;
  // The handler fires on every call, even when the value is unchanged. LanguageSwitch writes the
  // field directly, so the handler does not fire for it.
  if (OnLanguageChange) OnLanguageChange(this);
}

namespace {

TLanguage* SourceLanguage(const TTranslator& translator, TTmbrLanguage fromLanguage) {
  return fromLanguage == qlUser ? translator.UserLanguage() : translator.FindLanguage(fromLanguage);
}

}  // namespace

// Translation goes through a number: the text is found among the source language's strings, and
// that entry's GLID is looked up in the current language. If any step finds nothing, for example a
// text absent from the source list, the text comes back unchanged.
std::string TTranslator::TranslateText(TTmbrLanguage fromLanguage, const std::string& text) const {
  const TLanguage* source = SourceLanguage(*this, fromLanguage);
  if (source == nullptr) return text;
  const TLanguageString* entry = source->FindStringByText(text);
  if (entry == nullptr) return text;
  const TLanguage* target = CurrentLanguage();
  if (target == nullptr) return text;
  const TLanguageString* translated = target->FindString(entry->GLID());
  return translated != nullptr ? translated->Text() : text;
}

// Skips the source lookup, since the number is given directly.
std::string TTranslator::TranslateGLID(std::int32_t glid, const std::string& text) const {
  const TLanguage* target = CurrentLanguage();
  if (target == nullptr) return text;
  const TLanguageString* translated = target->FindString(glid);
  return translated != nullptr ? translated->Text() : text;
}

void TTranslator::TranslateMemo(TTmbrLanguage fromLanguage, const TStrings& lines,
                                TStrings& result) const {
  // result starts as a copy of lines, so every early return leaves the lines untranslated.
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
  // The text is always searched for among the English strings.
  return GlobalTranslator != nullptr ? GlobalTranslator->TranslateText(qlEnglish, text) : text;
}

#ifdef _WIN32

// ---- Components and fonts

// Sets TranslateIntoLanguage for a scope without firing OnLanguageChange and puts the
// previous value back on every path.
class TTranslator::LanguageSwitch {
 public:
  LanguageSwitch(TTranslator& translator, TTmbrLanguage language)
      : translator_(translator), previous_(translator.translateIntoLanguage_) {
    translator_.translateIntoLanguage_ = language;
  }
  ~LanguageSwitch() { translator_.translateIntoLanguage_ = previous_; }
  LanguageSwitch(const LanguageSwitch&) = delete;
  LanguageSwitch& operator=(const LanguageSwitch&) = delete;

 private:
  TTranslator& translator_;
  TTmbrLanguage previous_;
};

namespace {

// Counts as blank when empty or made only of bytes up to the space character; such values are
// never looked up.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Runs translate with the control hidden (forms and images stay as they are) and, for a
// label, without sizing itself; both come back on every path, and a windowed control then
// lays out its aligned children again, whose texts and fonts may have changed their sizes.
template <class Translate>
void WithControlPaused(TComponent& component, Translate&& translate) {
  auto* control = dynamic_cast<TControl*>(&component);
  if (control == nullptr) {
    translate();
    return;
  }
  // Forms and images keep their visibility, and only a control that was visible is hidden and
  // shown again.
  const bool hide = control->Visible() && !control->InheritsFrom<TCustomForm>() &&
                    !control->InheritsFrom<TImage>();
  auto* label = dynamic_cast<TCustomLabel*>(control);
  const bool autoSize = label != nullptr && label->AutoSize();
  if (hide) control->SetVisible(false);
  if (autoSize) label->SetAutoSize(false);
  // AutoSize comes back before visibility, so a label sizes itself to its new text before it
  // shows. Realign runs for every windowed control, even when nothing was changed.
  auto restore = [&] {
    if (autoSize) label->SetAutoSize(true);
    if (hide) control->SetVisible(true);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->Realign();
  };
  // The catch-all restores the control and rethrows, so a failed translation leaves the control's
  // visibility and sizing as they were.
  try {
    translate();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace

// Recurses through owned components rather than child controls, and owned forms are skipped.
TTmbrLanguage TTranslator::TranslateComponent(TTmbrLanguage fromLanguage, TComponent* component) {
  if (component == nullptr) return fromLanguage;
  WithControlPaused(*component, [&] {
    // Text lookup runs only when the component is not a numbered kind or its number is 0.
    if (!TranslateByNumber(*component)) TranslateByText(fromLanguage, *component);
    for (int i = 0; i < component->ComponentCount(); ++i) {
      TComponent* owned = component->Components(i);
      if (!owned->InheritsFrom<TCustomForm>()) TranslateComponent(fromLanguage, owned);
    }
  });
  // Returns the current language only when it has strings; otherwise texts stayed as they were and
  // fromLanguage is returned.
  const TLanguage* current = CurrentLanguage();
  return current != nullptr && current->Strings()->Count() > 0 ? translateIntoLanguage_
                                                               : fromLanguage;
}

namespace {

// The control's caption by its number when it is positive; true for any number but 0.
template <class Control>
bool TranslateCaptionByNumber(const TTranslator& translator, Control& control) {
  // A negative number leaves the caption alone but still counts as handled, so no text lookup
  // follows for it.
  if (control.GLID() > 0)
    control.SetCaption(translator.TranslateGLID(control.GLID(), control.Caption()));
  return control.GLID() != 0;
}

}  // namespace

bool TTranslator::TranslateByNumber(TComponent& component) {
  if (auto* label = dynamic_cast<TTranslateLabel*>(&component)) {
    return TranslateCaptionByNumber(*this, *label);
  }
  if (auto* button = dynamic_cast<TTranslateBitBtn*>(&component)) {
    return TranslateCaptionByNumber(*this, *button);
  }
  return false;
}

void TTranslator::TranslateByText(TTmbrLanguage fromLanguage, TComponent& component) {
  for (const TPropInfo* info : GetPropList(component.ClassInfo(), {TPropKind::String})) {
    // Properties without a setter are skipped, and so is Name, whatever its value.
    if (!info->setString || SameText(info->name, "Name")) continue;
    const std::string value = GetStrProp(component, info->name);
    if (!IsBlank(value)) SetStrProp(component, info->name, TranslateText(fromLanguage, value));
  }
  // List-like contents are handled by class, at most one branch, tested in this order.
  if (auto* memo = dynamic_cast<TMemo*>(&component)) {
    TStringList lines;
    // Translated into a separate list, then assigned back to the memo as a whole.
    TranslateMemo(fromLanguage, *memo->Lines(), lines);
    memo->Lines()->Assign(lines);
  } else if (auto* listView = dynamic_cast<TListView*>(&component)) {
    TListColumns& columns = *listView->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
      TListColumn& column = *columns.Items(i);
      column.SetCaption(TranslateText(fromLanguage, column.Caption()));
    }
  } else if (auto* listBox = dynamic_cast<TListBox*>(&component)) {
    TranslateItems(fromLanguage, *listBox->Items());
  } else if (auto* comboBox = dynamic_cast<TComboBox*>(&component)) {
    TranslateItems(fromLanguage, *comboBox->Items());
  } else if (auto* radioGroup = dynamic_cast<TRadioGroup*>(&component)) {
    TranslateItems(fromLanguage, *radioGroup->Items());
  }
}

void TTranslator::TranslateItems(TTmbrLanguage fromLanguage, TStrings& items) {
  // A sorted list refuses texts put in place: its items are translated unsorted and then
  // take their sorted places again.
  auto* list = dynamic_cast<TStringList*>(&items);
  const bool sorted = list != nullptr && list->Sorted();
  if (sorted) list->SetSorted(false);
  for (int i = 0; i < items.Count(); ++i) {
    items.Put(i, TranslateText(fromLanguage, items.Strings(i)));
  }
  if (sorted) list->SetSorted(true);
}

TTmbrLanguage TTranslator::TranslateComponentInto(TTmbrLanguage fromLanguage,
                                                  TTmbrLanguage intoLanguage,
                                                  TComponent* component) {
  // The switch lasts only for this call. The return value is computed before the destructor
  // restores the language, so it names intoLanguage when that language has strings.
  LanguageSwitch into(*this, intoLanguage);
  return TranslateComponent(fromLanguage, component);
}

namespace {

// The language's font on control and, for a windowed control, on its children in turn.
void ApplyLanguageFont(const TLanguage& language, TControl& control) {
  TFont& font = *control.Font();
  // A language's own font replaces the control's whole font; otherwise only charset and name
  // change, and the size is raised to the table's minimum but never lowered. For example, size 8
  // with a minimum of 9 becomes 9.
  if (language.FontOverride()) {
    font.Assign(*language.Font());
  } else if (const TLanguageInfo* info = FindLanguageInfo(language.LanguageIdent())) {
    font.SetCharset(TFontCharset(info->charset));
    font.SetName(std::string(info->fontName));
    if (font.Size() < info->minimumFontSize) font.SetSize(info->minimumFontSize);
  }
  // Descends through child controls, not through owned components as TranslateComponent does.
  if (auto* windowed = dynamic_cast<TWinControl*>(&control)) {
    for (int i = 0; i < windowed->ControlCount(); ++i) {
      ApplyLanguageFont(language, *windowed->Controls(i));
    }
  }
}

}  // namespace

void TTranslator::ApplyFont(TControl* control, bool force) {
  if (control == nullptr) return;
  const TLanguage* language = CurrentLanguage();
  if (language == nullptr) return;
  // Unless force is set, a language with no strings gives way to the English language's font.
  if (language->Strings()->Count() == 0 && !force) language = FindLanguage(qlEnglish);
  ApplyLanguageFont(*language, *control);
}

void TTranslator::ApplyFontIn(TTmbrLanguage language, TControl* control, bool force) {
  // The language is switched only while ApplyFont runs.
  LanguageSwitch into(*this, language);
  ApplyFont(control, force);
}

// ---- Process-wide routines over components

TTmbrLanguage TranslateForm(TTmbrLanguage fromLanguage, TComponent* form) {
  // Without a global translator, the form is left as it is and fromLanguage comes back, the same
  // value TranslateComponent gives when nothing was translated.
  return GlobalTranslator != nullptr ? GlobalTranslator->TranslateComponent(fromLanguage, form)
                                     : fromLanguage;
}

TTmbrLanguage TranslateFormInto(TTmbrLanguage fromLanguage, TTmbrLanguage intoLanguage,
                                TComponent* form) {
  return GlobalTranslator != nullptr
             ? GlobalTranslator->TranslateComponentInto(fromLanguage, intoLanguage, form)
             : fromLanguage;
}

void ApplyTranslatorFont(TControl* control, bool force) {
  if (GlobalTranslator != nullptr) GlobalTranslator->ApplyFont(control, force);
}

void ApplyTranslatorFontIn(TTmbrLanguage language, TControl* control, bool force) {
  if (GlobalTranslator != nullptr) GlobalTranslator->ApplyFontIn(language, control, force);
}

#endif
