// Translating components through their published string properties, what they own, the
// state of controls on every path, the language of the result, and the language fonts.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Buttons.h"
#include "framework/ComCtrls.h"
#include "framework/Controls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Graphics.h"
#include "framework/Properties.h"
#include "framework/StdCtrls.h"
#include "framework/Strings.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/components/translator/cmp_TTranslator.h"
#include "tests/support/Lists.h"

namespace {

// Builds a string list from the given lines and hands it to the language in one SetStrings call. A
// "number;text" line gives a numbered text, and a "#n" line opens memo n, whose lines run up to a
// lone "#".
void SetLines(TLanguage& language, const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  language.SetStrings(list);
}

// A component with string properties of each sort and one of another type.
class TTextHolder : public TComponent {
  DECLARE_CLASS(TTextHolder, TComponent)
  using TComponent::TComponent;
  // Registers one property of each kind the translator must tell apart. Title and Note are
  // read-write strings, Fixed has only a getter, Count is an integer, and Secret is marked Hidden.
  static void DescribeClass(TClassBuilder<TTextHolder>& c) {
    c.Property("Title", &TTextHolder::title, &TTextHolder::title);
    c.Property("Note", &TTextHolder::note, &TTextHolder::note);
    c.Property("Fixed", &TTextHolder::Fixed);
    c.Property("Count", &TTextHolder::count, &TTextHolder::count);
    c.Property("Secret", &TTextHolder::secret, &TTextHolder::secret).Hidden();
  }
  const std::string& Fixed() const { return fixed; }

  std::string title;
  std::string note;
  // Starts as "Cancel", a text with a German line, so finding it unchanged after translation shows
  // the property was skipped rather than missing from the table.
  std::string fixed = "Cancel";
  // Equals the number of the Cancel line; the tests expect it to stay 6, so integer properties are
  // not translated.
  std::int32_t count = 6;
  std::string secret = "Cancel";
};
IMPLEMENT_CLASS(TTextHolder)

// A control whose Caption setter records whether it was visible, and raises on demand.
class TWatchedControl : public TWinControl {
  DECLARE_CLASS(TWatchedControl, TWinControl)
  using TWinControl::TWinControl;
  static void DescribeClass(TClassBuilder<TWatchedControl>& c) {
    c.Property("Watched", &TWatchedControl::Watched, &TWatchedControl::SetWatched);
  }
  std::string Watched() const { return watched; }
  // Records Visible() before doing anything else, so the record exists even when the setter then
  // raises. The throw comes before the assignment, so a failed set keeps the old text.
  void SetWatched(const std::string& text) {
    visibleWhileSet.push_back(Visible());
    if (raiseOnSet) throw Exception("set failed");
    watched = text;
  }

  std::string watched = "Cancel";
  bool raiseOnSet = false;
  // Holds one entry per call to SetWatched, in call order.
  std::vector<bool> visibleWhileSet;
};
IMPLEMENT_CLASS(TWatchedControl)

// A control whose font change raises, for the fonts' failure path.
class TFontRefusingControl : public TControl {
  DECLARE_CLASS(TFontRefusingControl, TControl)
  using TControl::TControl;

 protected:
  // Raises on every font change, so applying a language font to this control fails partway
  // through.
  void FontChanged() override { throw Exception("font refused"); }
};
IMPLEMENT_CLASS(TFontRefusingControl)

// A label that records whether it sized itself when its text was set.
class TWatchedLabel : public TLabel {
  DECLARE_CLASS(TWatchedLabel, TLabel)
  using TLabel::TLabel;
  std::vector<bool> autoSizeWhileSet;

 protected:
  // Records AutoSize before passing the text on, so a test can see whether sizing was off while
  // the translator set the text.
  void SetText(const std::string& text) override {
    autoSizeWhileSet.push_back(AutoSize());
    TLabel::SetText(text);
  }
};
IMPLEMENT_CLASS(TWatchedLabel)

// An image with a published text that records whether the image was visible meanwhile.
class TWatchedImage : public TImage {
  DECLARE_CLASS(TWatchedImage, TImage)
  using TImage::TImage;
  static void DescribeClass(TClassBuilder<TWatchedImage>& c) {
    c.Property("Watched", &TWatchedImage::Watched, &TWatchedImage::SetWatched);
  }
  std::string Watched() const { return watched; }
  // Records Visible() for each set; the tests expect true, unlike TWatchedControl, so images are
  // not hidden while their texts change.
  void SetWatched(const std::string& text) {
    visibleWhileSet.push_back(Visible());
    watched = text;
  }
  std::string watched = "Cancel";
  std::vector<bool> visibleWhileSet;
};
IMPLEMENT_CLASS(TWatchedImage)

class TranslateComponentTest : public testing::Test {
 protected:
  // English and German share the numbers 5 to 8, 20 and 21, plus memo 11. A text is translated by
  // finding its number in the English lines and reading the German line with that number. German
  // is the target unless a test changes it.
  void SetUp() override {
    SetLines(*translator.FindLanguage(qlEnglish),
             {"5;Next >", "6;Cancel", "7;Title text", "8;  padded  ", "20;Typical", "21;Custom",
              "#11", "Close all programs", "first.", "#"});
    SetLines(*translator.FindLanguage(qlGerman),
             {"5;Weiter >", "6;Abbrechen", "7;Titeltext", "8;gepolstert", "20;Standard",
              "21;Benutzerdefiniert", "#11", "Schliessen Sie alle Programme", "zuerst.", "#"});
    translator.SetTranslateIntoLanguage(qlGerman);
  }

  // Owns the translator and every component the tests create.
  TComponent root{nullptr};
  // Is declared after root, so root is constructed before this initializer makes the translator as
  // its owned component.
  TTranslator& translator = *TComponent::Create<TTranslator>(root);
};

TEST_F(TranslateComponentTest, EveryPublishedStringButNameIsTranslated) {
  auto* holder = TComponent::Create<TTextHolder>(root);
  // The name matches a text that has a German line, yet it must stay "Cancel", so Name is left out
  // of translation.
  holder->SetName("Cancel");
  // Differs from "Title text" only in case, and the lookup ignores case, so this becomes
  // "Titeltext".
  holder->title = "title TEXT";
  holder->note = "   ";
  // The result is the language the texts are in now: German, because both languages have lines.
  EXPECT_EQ(translator.TranslateComponent(qlEnglish, holder), qlGerman);
  EXPECT_EQ(holder->Name(), "Cancel");
  EXPECT_EQ(holder->title, "Titeltext");
  EXPECT_EQ(holder->note, "   ");        // blank: not looked up
  EXPECT_EQ(holder->Fixed(), "Cancel");  // read-only
  EXPECT_EQ(holder->count, 6);
  EXPECT_EQ(holder->secret, "Cancel");  // not published

  holder->note = " Cancel";  // looked up untrimmed
  translator.TranslateComponent(qlEnglish, holder);
  EXPECT_EQ(holder->note, " Cancel");
}

TEST_F(TranslateComponentTest, OwnedComponentsAreTranslatedButOwnedForms) {
  auto* outer = TComponent::Create<TTextHolder>(root);
  auto* inner = TComponent::Create<TTextHolder>(*outer);
  auto* innermost = TComponent::Create<TTextHolder>(*inner);
  // The control is owned by outer, so translation reaches it through ownership and "Cancel"
  // becomes "Abbrechen".
  auto* control = TComponent::Create<TWatchedControl>(*outer);
  // A form owned by outer is skipped together with everything it owns, so its caption and onForm's
  // title stay English.
  TForm* form = NewForm<TForm>(*outer);
  form->SetCaption("Next >");
  auto* onForm = TComponent::Create<TTextHolder>(*form);
  for (TTextHolder* holder : {outer, inner, innermost, onForm}) holder->title = "Next >";

  translator.TranslateComponent(qlEnglish, outer);
  EXPECT_EQ(outer->title, "Weiter >");
  EXPECT_EQ(inner->title, "Weiter >");
  EXPECT_EQ(innermost->title, "Weiter >");
  EXPECT_EQ(control->watched, "Abbrechen");
  EXPECT_EQ(form->Caption(), "Next >");
  EXPECT_EQ(onForm->title, "Next >");

  // A form given itself is translated, with what it owns.
  translator.TranslateComponent(qlEnglish, form);
  EXPECT_EQ(form->Caption(), "Weiter >");
  EXPECT_EQ(onForm->title, "Weiter >");
  // The form came from NewForm, so it is released with the matching FreeForm.
  FreeForm(form);
}

TEST_F(TranslateComponentTest, TheResultIsTheLanguageTheTextsAreInNow) {
  auto* holder = TComponent::Create<TTextHolder>(root);
  // A null component is left alone, and the source language comes back.
  EXPECT_EQ(translator.TranslateComponent(qlEnglish, nullptr), qlEnglish);
  EXPECT_EQ(translator.TranslateComponent(qlEnglish, holder), qlGerman);
  translator.SetTranslateIntoLanguage(qlFrench);  // no lines
  // French has no lines, so nothing is translated and the result is the source, English.
  EXPECT_EQ(translator.TranslateComponent(qlEnglish, holder), qlEnglish);
  // With a source that has no lines, the result is that source, Spanish.
  EXPECT_EQ(translator.TranslateComponent(qlSpanish, holder), qlSpanish);

  // Without lines in any language nothing changes and the language stays.
  for (int i = 0; i < translator.LanguageCount(); ++i) translator.Languages(i)->Strings()->Clear();
  holder->title = "Next >";
  translator.SetTranslateIntoLanguage(qlGerman);
  // German is the target, but no language has lines, so English comes back and the title keeps its
  // text.
  EXPECT_EQ(translator.TranslateComponent(qlEnglish, holder), qlEnglish);
  EXPECT_EQ(holder->title, "Next >");
}

TEST_F(TranslateComponentTest, AControlIsHiddenMeanwhileAndShownAgainOnEveryPath) {
  auto* parent = TComponent::Create<TWinControl>(root);
  auto* shown = TComponent::Create<TWatchedControl>(root);
  auto* hidden = TComponent::Create<TWatchedControl>(root);
  shown->SetParent(parent);
  hidden->SetParent(parent);
  hidden->SetVisible(false);

  // The setter saw Visible() false, so the control was hidden while its text was set and shown
  // again afterwards.
  translator.TranslateComponent(qlEnglish, shown);
  EXPECT_EQ(shown->visibleWhileSet, std::vector<bool>{false});
  EXPECT_TRUE(shown->Visible());
  // A control that was hidden beforehand stays hidden, so the earlier visibility is restored
  // rather than forced on.
  translator.TranslateComponent(qlEnglish, hidden);
  EXPECT_FALSE(hidden->Visible());

  // Now the setter raises. The exception reaches the caller, but the control is visible again and
  // keeps its old text.
  shown->raiseOnSet = true;
  shown->watched = "Cancel";
  EXPECT_THROW(translator.TranslateComponent(qlEnglish, shown), Exception);
  EXPECT_TRUE(shown->Visible());
  EXPECT_EQ(shown->watched, "Cancel");
}

TEST_F(TranslateComponentTest, LabelsDoNotSizeThemselvesMeanwhileAndImagesStayShown) {
  auto* parent = TComponent::Create<TWinControl>(root);
  auto* label = TComponent::Create<TWatchedLabel>(root);
  auto* fixedLabel = TComponent::Create<TWatchedLabel>(root);
  auto* image = TComponent::Create<TWatchedImage>(root);
  for (TControl* control : std::initializer_list<TControl*>{label, fixedLabel, image}) {
    control->SetParent(parent);
  }
  label->SetCaption("Cancel");
  fixedLabel->SetCaption("Cancel");
  // AutoSize is off before translation and must still be off afterwards.
  fixedLabel->SetAutoSize(false);
  // Drops whatever setup recorded, so only the sets made during translation are checked.
  label->autoSizeWhileSet.clear();
  fixedLabel->autoSizeWhileSet.clear();

  // Translating root reaches every component it owns, including both labels and the image.
  translator.TranslateComponent(qlEnglish, &root);
  EXPECT_EQ(label->Caption(), "Abbrechen");
  // There is one set, made with AutoSize off, and AutoSize is on again afterwards.
  EXPECT_EQ(label->autoSizeWhileSet, std::vector<bool>{false});
  EXPECT_TRUE(label->AutoSize());
  EXPECT_TRUE(label->Visible());
  EXPECT_EQ(fixedLabel->autoSizeWhileSet, std::vector<bool>{false});
  EXPECT_FALSE(fixedLabel->AutoSize());
  EXPECT_EQ(image->watched, "Abbrechen");
  // The image stayed visible while its text was set.
  EXPECT_EQ(image->visibleWhileSet, std::vector<bool>{true});
}

TEST_F(TranslateComponentTest, TranslatedLabelsGoByTheirNumber) {
  const struct {
    const char* name;
    std::int32_t glid;
    std::string caption;
    std::string expected;
  } cases[] = {
      {"by number", 5, "anything", "Weiter >"},
      {"a number without German line", 99, "Cancel", "Cancel"},
      {"0: by its English text", 0, "Cancel", "Abbrechen"},
      {"negative: left alone", -6, "Cancel", "Cancel"},
      {"negative with a line of that number", -1, "Next >", "Next >"},
  };
  SetLines(*translator.FindLanguage(qlGerman), {"5;Weiter >", "6;Abbrechen", "-1;Minus"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both control kinds carry a GLID. A positive GLID takes the target line with that number, or
    // keeps the caption when there is none (99). Zero falls back to looking up the caption's
    // English text. A negative GLID leaves the caption alone.
    auto* label = TComponent::Create<TTranslateLabel>(root);
    auto* button = TComponent::Create<TTranslateBitBtn>(root);
    label->SetGLID(c.glid);
    button->SetGLID(c.glid);
    for (TControl* control : std::initializer_list<TControl*>{label, button}) {
      control->SetCaption(c.caption);
      control->SetHint("Cancel");
      translator.TranslateComponent(qlEnglish, control);
      EXPECT_EQ(control->Caption(), c.expected);
      // Translated by number, the other texts stay as they are.
      EXPECT_EQ(control->Hint(), c.glid == 0 ? "Abbrechen" : "Cancel");
      EXPECT_TRUE(control->Visible());
    }
    // Translating by number leaves the label's AutoSize on.
    EXPECT_TRUE(label->AutoSize());
  }
  // Newly made controls start with GLID 0, read here through the published GLID property.
  EXPECT_EQ(GetOrdProp(*TComponent::Create<TTranslateBitBtn>(root), "GLID"), 0);
  EXPECT_EQ(GetOrdProp(*TComponent::Create<TTranslateLabel>(root), "GLID"), 0);
}

TEST_F(TranslateComponentTest, MemoLinesAndListItemsAreTranslated) {
  auto* memo = TComponent::Create<TMemo>(root);
  auto* otherMemo = TComponent::Create<TMemo>(root);
  auto* listBox = TComponent::Create<TListBox>(root);
  auto* comboBox = TComponent::Create<TComboBox>(root);
  auto* sortedBox = TComponent::Create<TComboBox>(root);
  auto* radioGroup = TComponent::Create<TRadioGroup>(root);
  auto* listView = TComponent::Create<TListView>(root);
  radioGroup->Items()->SetText("Custom\r\nTypical");
  // "Cancel " has a trailing space, and the lookup does not trim, so that column stays as it is.
  for (const char* caption : {"Typical", "Custom", "Cancel "}) {
    listView->Columns()->Add()->SetCaption(caption);
  }
  // Both lines together match memo 11, so the German memo replaces them.
  memo->Lines()->SetText("Close all programs\r\nfirst.");
  // Only the first line matches memo 11. A memo is matched as a whole, so these lines stay
  // English.
  otherMemo->Lines()->SetText("Close all programs\r\nnow.");
  // "Other" has no line and stays, while its neighbours are translated item by item.
  listBox->Items()->SetText("Typical\r\nCustom\r\nOther");
  comboBox->Items()->SetText("Typical\r\nCustom");
  // Sorted is switched on before the items are added. After translation it is still on, and the
  // items come out in the order Benutzerdefiniert, Standard.
  sortedBox->SetSorted(true);
  sortedBox->Items()->SetText("Custom\r\nTypical");

  translator.TranslateComponent(qlEnglish, &root);
  EXPECT_EQ(LinesOf(*memo->Lines()),
            (std::vector<std::string>{"Schliessen Sie alle Programme", "zuerst."}));
  EXPECT_EQ(LinesOf(*otherMemo->Lines()), (std::vector<std::string>{"Close all programs", "now."}));
  EXPECT_EQ(LinesOf(*listBox->Items()),
            (std::vector<std::string>{"Standard", "Benutzerdefiniert", "Other"}));
  EXPECT_EQ(LinesOf(*comboBox->Items()),
            (std::vector<std::string>{"Standard", "Benutzerdefiniert"}));
  EXPECT_EQ(LinesOf(*radioGroup->Items()),
            (std::vector<std::string>{"Benutzerdefiniert", "Standard"}));
  std::vector<std::string> columns;
  for (int i = 0; i < listView->Columns()->Count(); ++i) {
    columns.push_back(listView->Columns()->Items(i)->Caption());
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"Standard", "Benutzerdefiniert", "Cancel "}));
  EXPECT_TRUE(sortedBox->Sorted());
  EXPECT_EQ(LinesOf(*sortedBox->Items()),
            (std::vector<std::string>{"Benutzerdefiniert", "Standard"}));
}

TEST_F(TranslateComponentTest, TranslatingIntoALanguageLeavesTheLanguageAsItWas) {
  auto* holder = TComponent::Create<TTextHolder>(root);
  int changes = 0;
  translator.OnLanguageChange = [&](TObject*) { ++changes; };
  translator.SetTranslateIntoLanguage(qlFrench);
  // Setting the target fires the handler, so the count is reset before the calls under test.
  changes = 0;

  holder->title = "Next >";
  // Translates into German for this call only, and returns German; the target stays French.
  EXPECT_EQ(translator.TranslateComponentInto(qlEnglish, qlGerman, holder), qlGerman);
  EXPECT_EQ(holder->title, "Weiter >");
  EXPECT_EQ(translator.TranslateIntoLanguage(), qlFrench);
  // Goes through the global translator, which is this fixture's one. German back to English
  // restores the English title and returns English.
  EXPECT_EQ(TranslateFormInto(qlGerman, qlEnglish, holder), qlEnglish);
  EXPECT_EQ(holder->title, "Next >");
  EXPECT_EQ(translator.TranslateIntoLanguage(), qlFrench);

  auto* control = TComponent::Create<TWatchedControl>(root);
  control->raiseOnSet = true;
  // A raising set passes its exception on, yet the target stays French and no change is reported.
  EXPECT_THROW(translator.TranslateComponentInto(qlEnglish, qlGerman, control), Exception);
  EXPECT_EQ(translator.TranslateIntoLanguage(), qlFrench);
  EXPECT_EQ(changes, 0);

  auto* refusing = TComponent::Create<TFontRefusingControl>(root);
  // A failed font change likewise leaves the target and the handler untouched.
  EXPECT_THROW(translator.ApplyFontIn(qlGerman, refusing, false), Exception);
  EXPECT_EQ(translator.TranslateIntoLanguage(), qlFrench);
  EXPECT_EQ(changes, 0);
}

// The font a control's font handle makes: face name, character set and size in points.
struct MadeFont {
  std::string name;
  int charset;
  int points;
};
// Reads back the LOGFONT that the handle yields, so tests check the font GDI actually made. Pixels
// become points with MulDiv; for example, 16 pixels at 96 per inch gives 16*72/96 = 12.
MadeFont FontOf(TControl& control) {
  LOGFONTA font{};
  EXPECT_EQ(GetObjectA(control.Font()->Handle(), sizeof font, &font),
            static_cast<int>(sizeof font));
  // GDI gives a negative lfHeight as the character height and a positive one as the cell height;
  // only the magnitude is used here.
  const int pixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  return {font.lfFaceName, font.lfCharSet, MulDiv(pixels, 72, control.Font()->PixelsPerInch())};
}

class LanguageFontTest : public TranslateComponentTest {
 protected:
  // parent holds small and large, and large holds grandchild, so a font applied to parent must
  // reach two levels down. small starts at 6 points, below the minimum, and large at 12.
  void SetUp() override {
    TranslateComponentTest::SetUp();
    parent = TComponent::Create<TWinControl>(root);
    small = TComponent::Create<TControl>(root);
    large = TComponent::Create<TWinControl>(root);
    grandchild = TComponent::Create<TControl>(root);
    small->SetParent(parent);
    large->SetParent(parent);
    grandchild->SetParent(large);
    small->Font()->SetSize(6);
    large->Font()->SetSize(12);
  }
  std::vector<TControl*> All() const { return {parent, small, large, grandchild}; }

  TWinControl* parent = nullptr;
  TControl* small = nullptr;
  TWinControl* large = nullptr;
  TControl* grandchild = nullptr;
};

TEST_F(LanguageFontTest, WithoutLinesEveryControlGetsTheEnglishFont) {
  for (int i = 0; i < translator.LanguageCount(); ++i) translator.Languages(i)->Strings()->Clear();
  // With no lines anywhere, the English font goes on each control. Sizes below 8 are raised to 8,
  // and larger ones are kept.
  ApplyTranslatorFont(parent, false);
  for (TControl* control : All()) {
    const MadeFont font = FontOf(*control);
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.charset, 0);
    EXPECT_GE(font.points, 8);
  }
  EXPECT_EQ(FontOf(*small).points, 8);
  EXPECT_EQ(FontOf(*large).points, 12);
}

TEST_F(LanguageFontTest, TheLanguageWithLinesGivesItsOwnFont) {
  const struct {
    const char* name;
    TTmbrLanguage language;
    bool withLines;
    bool force;
    std::string fontName;
    int charset;
  } cases[] = {
      {"German", qlGerman, true, false, "MS Sans Serif", 0},
      {"Czech", qlCzech, true, false, "Arial", 238},
      {"Russian without lines", qlRussian, false, false, "Arial", 0},
      {"Russian without lines, forced", qlRussian, false, true, "Arial", 204},
      {"Hebrew", qlHebrew, true, false, "Arial", 177},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases run in order on the same fixture. German already has lines from SetUp, and a language
    // only gets a line when the case asks for one.
    if (c.withLines) SetLines(*translator.FindLanguage(c.language), {"1;x"});
    // Resets small to 6 because the previous case raised it to 8.
    small->Font()->SetSize(6);
    // Russian without lines falls back to the English font unless the call is forced, in which
    // case the Russian character set is applied.
    translator.ApplyFontIn(c.language, parent, c.force);
    for (TControl* control : All()) {
      EXPECT_EQ(control->Font()->Name(), c.fontName);
      EXPECT_EQ(control->Font()->Charset(), c.charset);
    }
    EXPECT_EQ(FontOf(*small).charset, c.charset);
    EXPECT_EQ(FontOf(*small).points, 8);
    EXPECT_EQ(FontOf(*large).points, 12);
  }
}

TEST_F(LanguageFontTest, AnOverridingLanguageGivesACopyOfItsFont) {
  TLanguage& german = *translator.FindLanguage(qlGerman);
  // With FontOverride on, the language's own font replaces the table font, including its size of
  // 14.
  german.SetFontOverride(true);
  german.Font()->SetName("Tahoma");
  german.Font()->SetSize(14);
  german.Font()->SetCharset(TFontCharset(238));
  translator.ApplyFont(parent, false);
  for (TControl* control : All()) {
    const MadeFont font = FontOf(*control);
    EXPECT_EQ(font.name, "Tahoma");
    EXPECT_EQ(font.charset, 238);
    EXPECT_EQ(font.points, 14);
  }
  // Changing the language font afterwards leaves the controls as they were, so each control
  // received a copy.
  german.Font()->SetName("Courier New");
  EXPECT_EQ(small->Font()->Name(), "Tahoma");
}

TEST_F(LanguageFontTest, NothingHappensWithoutAControlOrALanguage) {
  // A null control is ignored.
  translator.ApplyFont(nullptr, false);
  // 17 is past every listed language, so no font is found and nothing is applied, even when
  // forced.
  translator.SetTranslateIntoLanguage(static_cast<TTmbrLanguage>(17));
  translator.ApplyFont(parent, true);
  EXPECT_EQ(small->Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(small->Font()->Size(), 6);
}

TEST(LanguageFontWithoutTranslator, RoutinesDoNothing) {
  // The fixtures' translators are gone by now, so no global one remains.
  ASSERT_EQ(GlobalTranslator, nullptr);
  TControl control(nullptr);
  ApplyTranslatorFont(&control, false);
  ApplyTranslatorFontIn(qlGerman, &control, true);
  EXPECT_EQ(control.Font()->Name(), "MS Sans Serif");
  TTextHolder holder(nullptr);
  holder.title = "Next >";
  // Without a global translator, both routines return the source language and change no text.
  EXPECT_EQ(TranslateForm(qlGerman, &holder), qlGerman);
  EXPECT_EQ(TranslateFormInto(qlGerman, qlEnglish, &holder), qlGerman);
  EXPECT_EQ(holder.title, "Next >");
}

}  // namespace
