// The translator's work on Windows controls: translating components and what they own, and
// the language fonts (Windows builds only).
#include <windows.h>

#include <algorithm>

#include "framework/ComCtrls.h"
#include "framework/Controls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Graphics.h"
#include "framework/Properties.h"
#include "framework/StdCtrls.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/components/translator/cmp_TTranslator.h"
#include "routines/routines_Strings.h"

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
  const bool hide = control->Visible() && !control->InheritsFrom<TCustomForm>() &&
                    !control->InheritsFrom<TImage>();
  auto* label = dynamic_cast<TCustomLabel*>(control);
  const bool autoSize = label != nullptr && label->AutoSize();
  if (hide) control->SetVisible(false);
  if (autoSize) label->SetAutoSize(false);
  auto restore = [&] {
    if (autoSize) label->SetAutoSize(true);
    if (hide) control->SetVisible(true);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->Realign();
  };
  try {
    translate();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace

TTmbrLanguage TTranslator::TranslateComponent(TTmbrLanguage fromLanguage, TComponent* component) {
  if (component == nullptr) return fromLanguage;
  WithControlPaused(*component, [&] {
    if (!TranslateByNumber(*component)) TranslateByText(fromLanguage, *component);
    for (int i = 0; i < component->ComponentCount(); ++i) {
      TComponent* owned = component->Components(i);
      if (!owned->InheritsFrom<TCustomForm>()) TranslateComponent(fromLanguage, owned);
    }
  });
  const TLanguage* current = CurrentLanguage();
  return current != nullptr && current->Strings()->Count() > 0 ? translateIntoLanguage_
                                                               : fromLanguage;
}

namespace {

// The control's caption by its number when it is positive; true for any number but 0.
template <class Control>
bool TranslateCaptionByNumber(const TTranslator& translator, Control& control) {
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
    if (!info->setString || SameText(info->name, "Name")) continue;
    const std::string value = GetStrProp(component, info->name);
    if (!IsBlank(value)) SetStrProp(component, info->name, TranslateText(fromLanguage, value));
  }
  if (auto* memo = dynamic_cast<TMemo*>(&component)) {
    TStringList lines;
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
  LanguageSwitch into(*this, intoLanguage);
  return TranslateComponent(fromLanguage, component);
}

namespace {

// The language's font on control and, for a windowed control, on its children in turn.
void ApplyLanguageFont(const TLanguage& language, TControl& control) {
  TFont& font = *control.Font();
  if (language.FontOverride()) {
    font.Assign(*language.Font());
  } else if (const TLanguageInfo* info = FindLanguageInfo(language.LanguageIdent())) {
    font.SetCharset(TFontCharset(info->charset));
    font.SetName(std::string(info->fontName));
    if (font.Size() < info->minimumFontSize) font.SetSize(info->minimumFontSize);
  }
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
  if (language->Strings()->Count() == 0 && !force) language = FindLanguage(qlEnglish);
  ApplyLanguageFont(*language, *control);
}

void TTranslator::ApplyFontIn(TTmbrLanguage language, TControl* control, bool force) {
  LanguageSwitch into(*this, language);
  ApplyFont(control, force);
}

// ---- Process-wide routines over components

TTmbrLanguage TranslateForm(TTmbrLanguage fromLanguage, TComponent* form) {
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
