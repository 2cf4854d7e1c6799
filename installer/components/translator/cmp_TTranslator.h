// The translator: sixteen languages, each with its font settings and its text lines parsed
// into numbered single-line and multi-line entries; the translation of texts, string lists,
// components and their fonts into the chosen language; the exceptions whose messages follow
// the language; and the process-wide routines over the first translator made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Component.h"
#include "framework/Strings.h"
#include "installer/components/translator/cmp_TLanguage.h"
#include "routines/exceptions_Tamberly.h"

class TControl;  // framework/Controls.h, on Windows builds

// Base of the install engine's exceptions: the message (or format) is replaced by the
// current language's text of the same entry before the arguments are put in.
class IException : public ECustomTamberlyAbnormal {
 public:
  // Create: the translated message.
  explicit IException(std::string_view message);
  // CreateFmt: the translated format with args. A translation whose placeholders do not
  // take the same arguments with the same types as the English format's (or that cannot
  // be formatted) is not used: the English format is. Raises EConvertError when the
  // English format itself does not fit args.
  IException(std::string_view format, std::initializer_list<FormatArg> args);
};

// The component that holds the sixteen languages and translates into the chosen one.
// Published: lgChineseSimplified .. lgVietnamese (the languages, filled through their own
// properties) and TranslateIntoLanguage. The first translator made while there is no
// global one becomes GlobalTranslator until it is destroyed.
class TTranslator : public TComponent {
  DECLARE_CLASS(TTranslator, TComponent)

  // Frees DesignTimeTranslator first when it is set.
  explicit TTranslator(TComponent* owner);
  ~TTranslator() override;
  static void DescribeClass(TClassBuilder<TTranslator>& c);

  int LanguageCount() const { return static_cast<int>(languages_.size()); }
  // In enumeration order; raises EListError "List index out of bounds (%d)".
  TLanguage* Languages(int index) const;
  // The language of that value; null for qlUser and values outside the enumeration.
  TLanguage* FindLanguage(TTmbrLanguage value) const;
  // The language of the user's default Windows language; null on any failure (and on
  // builds without Windows).
  TLanguage* UserLanguage() const;
  // UserLanguage for qlUser, else FindLanguage(TranslateIntoLanguage).
  TLanguage* CurrentLanguage() const;

  TTmbrLanguage TranslateIntoLanguage() const { return translateIntoLanguage_; }
  // Stores the value, then fires OnLanguageChange.
  void SetTranslateIntoLanguage(TTmbrLanguage language);
  TNotifyEvent OnLanguageChange;

  // The current language's text of the entry whose text (ignoring case) is text in
  // fromLanguage (qlUser: the user's language); text itself when any step finds nothing.
  std::string TranslateText(TTmbrLanguage fromLanguage, const std::string& text) const;
  // The current language's single-line text numbered glid; text when there is none.
  std::string TranslateGLID(std::int32_t glid, const std::string& text) const;
  // Fills result with the current language's memo of the entry whose lines are lines in
  // fromLanguage; with a copy of lines when any step finds nothing.
  void TranslateMemo(TTmbrLanguage fromLanguage, const TStrings& lines, TStrings& result) const;

  // Windows builds only, as are the other members and routines over controls and fonts
  // (cmp_TTranslatorWindows.cpp).
  // Translates component (from fromLanguage) and everything it owns but forms: its
  // published string properties but Name, a memo's lines, a list view's column captions,
  // the items of list boxes, combo boxes and radio groups; translated labels and bitmap
  // buttons with a GLID go by their number instead. A control is hidden meanwhile (forms
  // and images are not) and gets Visible, and a label AutoSize, back on every path.
  // Returns the language the texts are in now: TranslateIntoLanguage when the current
  // language has lines, else fromLanguage.
  TTmbrLanguage TranslateComponent(TTmbrLanguage fromLanguage, TComponent* component);
  // TranslateComponent with TranslateIntoLanguage set to intoLanguage for the call; the
  // value is restored on every path, and OnLanguageChange fires neither time.
  TTmbrLanguage TranslateComponentInto(TTmbrLanguage fromLanguage, TTmbrLanguage intoLanguage,
                                       TComponent* component);
  // Gives control and its child controls the current language's font (the English one
  // when the current language has no lines and force is false): a copy of the language's
  // Font when it has FontOverride, else its character set, font name and at least its
  // minimum size from the language table.
  void ApplyFont(TControl* control, bool force);
  // ApplyFont with TranslateIntoLanguage set to language for the call, restored on every
  // path.
  void ApplyFontIn(TTmbrLanguage language, TControl* control, bool force);

 private:
  class LanguageSwitch;
  // A translated control with a GLID: its caption by number; true when it has one (any
  // GLID but 0), so that it is not translated by text.
  bool TranslateByNumber(TComponent& component);
  void TranslateByText(TTmbrLanguage fromLanguage, TComponent& component);
  void TranslateItems(TTmbrLanguage fromLanguage, TStrings& items);
  std::vector<std::unique_ptr<TLanguage>> languages_;
  TTmbrLanguage translateIntoLanguage_ = qlUser;
};

// The first translator made while none was global; null when there is none.
extern TTranslator* GlobalTranslator;
// A translator that the install object made by itself; the next translator made frees it.
// It is freed by its owner, or deleted when it has none.
extern TTranslator* DesignTimeTranslator;

// Through GlobalTranslator; without one, each returns its input (or fromLanguage) and
// changes nothing.
std::string TranslateString(const std::string& text);  // from qlEnglish
// The translated format with args; a translation whose placeholders do not take the same
// arguments as format's (or that cannot be formatted) is not used: format is. Raises
// EConvertError when format itself does not fit args.
std::string TranslatedFormat(std::string_view format, std::initializer_list<FormatArg> args);
TTmbrLanguage TranslateForm(TTmbrLanguage fromLanguage, TComponent* form);
TTmbrLanguage TranslateFormInto(TTmbrLanguage fromLanguage, TTmbrLanguage intoLanguage,
                                TComponent* form);
void ApplyTranslatorFont(TControl* control, bool force);
void ApplyTranslatorFontIn(TTmbrLanguage language, TControl* control, bool force);
