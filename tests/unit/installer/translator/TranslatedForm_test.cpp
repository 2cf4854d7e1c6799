// A form streamed from its resource with a translator whose English and German languages
// have lines: translating it changes what its windows show; without lines nothing changes
// and every control gets the English font.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/Buttons.h"
#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/components/translator/cmp_TTranslator.h"
#include "tests/support/FormFixture.h"
#include "tests/support/Lists.h"
#include "tests/support/WindowText.h"

namespace {

// Registering the component classes and binding each named field lets streaming from the form
// resource create the children and set these pointers by name. Each pointer stays null until then.
class TTranslatedForm : public TForm {
  DECLARE_CLASS(TTranslatedForm, TForm)
  using TForm::TForm;
  static void DescribeClass(TClassBuilder<TTranslatedForm>& c) {
    c.Uses<TTranslator, TTranslateLabel, TTranslateBitBtn, TLabel, TMemo, TComboBox, TListView,
           TRadioGroup>();
    c.Field("MainTranslator", &TTranslatedForm::MainTranslator);
    c.Field("lblWelcome", &TTranslatedForm::lblWelcome);
    c.Field("lblByText", &TTranslatedForm::lblByText);
    c.Field("lblNegative", &TTranslatedForm::lblNegative);
    c.Field("Description", &TTranslatedForm::Description);
    c.Field("memAdvice", &TTranslatedForm::memAdvice);
    c.Field("cbxType", &TTranslatedForm::cbxType);
    c.Field("btnNext", &TTranslatedForm::btnNext);
    c.Field("btnCancel", &TTranslatedForm::btnCancel);
    c.Field("lvFiles", &TTranslatedForm::lvFiles);
    c.Field("rgSetupType", &TTranslatedForm::rgSetupType);
  }
  TTranslator* MainTranslator = nullptr;
  TTranslateLabel* lblWelcome = nullptr;
  TTranslateLabel* lblByText = nullptr;
  TTranslateLabel* lblNegative = nullptr;
  TLabel* Description = nullptr;
  TMemo* memAdvice = nullptr;
  TComboBox* cbxType = nullptr;
  TTranslateBitBtn* btnNext = nullptr;
  TTranslateBitBtn* btnCancel = nullptr;
  TListView* lvFiles = nullptr;
  TRadioGroup* rgSetupType = nullptr;
};
IMPLEMENT_CLASS(TTranslatedForm)

std::vector<std::string> ColumnCaptions(HWND listView) {
  std::vector<std::string> captions;
  // Columns are read by index until LVM_GETCOLUMNA fails, so the list ends at the first missing
  // column. Each caption is limited to the 128-byte buffer.
  for (int i = 0;; ++i) {
    char text[128] = {};
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    if (!SendMessageA(listView, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column))) break;
    captions.push_back(text);
  }
  return captions;
}

class TranslatedFormTest : public testing::Test {
 protected:
  // TranslateForm and ApplyTranslatorFont are called without a translator argument, so every test
  // relies on the form's translator being the global one.
  void SetUp() override { ASSERT_EQ(GlobalTranslator, form->MainTranslator); }

  TestForm<TTranslatedForm> form;
};

// With LC_ALL=de_DE.UTF-8 for the Wine run (KESTREL_EXPECT_GERMAN set) the translator
// follows the user's language; otherwise the test sets the language itself.
void ChooseGerman(TTranslator& translator) {
  // When the variable is set the language is not chosen here: the translator must already target
  // qlUser and have resolved it to the German language.
  if (std::getenv("KESTREL_EXPECT_GERMAN") != nullptr) {
    ASSERT_EQ(translator.TranslateIntoLanguage(), qlUser);
    ASSERT_EQ(translator.CurrentLanguage(), translator.FindLanguage(qlGerman));
  } else {
    translator.SetTranslateIntoLanguage(qlGerman);
  }
}

TEST_F(TranslatedFormTest, GermanLinesChangeWhatTheWindowsShow) {
  ChooseGerman(*form->MainTranslator);
  form->Show();
  // TranslateForm returns the language it used. With lines present that is the translator's
  // target, which is qlUser in the environment case. The next test shows the return without lines.
  const TTmbrLanguage language = TranslateForm(qlEnglish, form.Get());
  EXPECT_EQ(language, form->MainTranslator->TranslateIntoLanguage());

  EXPECT_EQ(form->Caption(), "Installation");
  EXPECT_EQ(TextOf(form->Handle()), "Installation");
  EXPECT_EQ(form->lblWelcome->Caption(),
            "Klicken Sie auf Weiter, um mit der Installation fortzufahren.");
  EXPECT_EQ(form->lblByText->Caption(), "Beschreibung");  // GLID 0: by its English text
  EXPECT_EQ(form->lblNegative->Caption(), "Cancel");      // a negative GLID: left alone
  EXPECT_EQ(form->Description->Caption(), "Abbrechen");
  // Description is a plain TLabel. Its English caption "Cancel" is found by its text, and checking
  // the name shows that only the caption was replaced.
  EXPECT_EQ(form->Description->Name(), "Description");
  EXPECT_EQ(TextOf(form->memAdvice->Handle()),
            "Bitte schlie\xDF"
            "en Sie alle Programme,\r\nbevor Sie fortfahren.");
  // Combo items are translated one by one, and the combo window itself must list the new texts.
  EXPECT_EQ(ComboItems(form->cbxType->Handle()),
            (std::vector<std::string>{"Standard", "Benutzerdefiniert", "Minimal"}));

  EXPECT_EQ(TextOf(form->lblWelcome->Handle()),
            "Klicken Sie auf Weiter, um mit der Installation fortzufahren.");
  EXPECT_EQ(TextOf(form->Description->Handle()), "Abbrechen");
  EXPECT_EQ(TextOf(form->btnNext->Handle()), "Weiter >");
  // The negative GLID also leaves the button's window text alone, not only a stored caption.
  EXPECT_EQ(TextOf(form->btnCancel->Handle()), "Cancel");  // a negative GLID
  EXPECT_EQ(ColumnCaptions(form->lvFiles->Handle()), (std::vector<std::string>{"Dateiname",
                                                                               "Gr\xF6\xDF"
                                                                               "e"}));
  // A radio group's caption and its items are translated separately: the caption as a text, the
  // items line by line.
  EXPECT_EQ(TextOf(form->rgSetupType->Handle()), "Abbrechen");
  EXPECT_EQ(LinesOf(*form->rgSetupType->Items()),
            (std::vector<std::string>{"Standard", "Benutzerdefiniert"}));
  // The reference dynamic_cast throws std::bad_cast for a control without a window, so each
  // control listed here must be windowed. Translation must leave each one visible, both as a
  // control and as a window.
  for (TControl* control : std::initializer_list<TControl*>{
           form->lblWelcome, form->lblByText, form->lblNegative, form->Description, form->memAdvice,
           form->cbxType, form->btnNext, form->lvFiles}) {
    SCOPED_TRACE(control->Name());
    EXPECT_TRUE(control->Visible());
    EXPECT_TRUE(IsWindowVisible(dynamic_cast<TWinControl&>(*control).Handle()));
  }
  // AutoSize stays on, so a label whose translated caption is longer resizes to it.
  EXPECT_TRUE(form->lblWelcome->AutoSize());
}

// The font a font handle makes: face name, character set and size in points.
void ExpectEnglishFont(HFONT font, const std::string& what) {
  SCOPED_TRACE(what);
  LOGFONTA made{};
  // GetObjectA returns the number of bytes it wrote; anything short of a whole LOGFONTA means the
  // handle gave no font.
  ASSERT_EQ(GetObjectA(font, sizeof made, &made), static_cast<int>(sizeof made));
  EXPECT_STREQ(made.lfFaceName, "Arial");
  EXPECT_EQ(made.lfCharSet, 0);
  // A negative lfHeight is the character height and a positive one the cell height; both are taken
  // as pixels. For example, 11 pixels at 96 per inch gives MulDiv(11, 72, 96) = 8 points.
  const int pixels = made.lfHeight < 0 ? -made.lfHeight : made.lfHeight;
  EXPECT_GE(MulDiv(pixels, 72, ScreenPixelsPerInch()), 8);
}

TEST_F(TranslatedFormTest, WithoutLinesNothingChangesAndFontsAreEnglish) {
  TTranslator& translator = *form->MainTranslator;
  // Clearing every language's lines leaves no entries, so choosing German below has nothing to
  // translate with.
  for (int i = 0; i < translator.LanguageCount(); ++i) translator.Languages(i)->Strings()->Clear();
  translator.SetTranslateIntoLanguage(qlGerman);
  form->Show();
  // Without lines TranslateForm reports qlEnglish rather than the German it was asked for.
  EXPECT_EQ(TranslateForm(qlEnglish, form.Get()), qlEnglish);
  EXPECT_EQ(TextOf(form->Handle()), "Setup");
  EXPECT_EQ(form->lblWelcome->Caption(), "Click Next to continue with the installation.");
  EXPECT_EQ(form->Description->Caption(), "Cancel");
  EXPECT_EQ(TextOf(form->memAdvice->Handle()), "Please close all programs\r\nbefore you go on.");
  EXPECT_EQ(ComboItems(form->cbxType->Handle()),
            (std::vector<std::string>{"Typical", "Custom", "Minimal"}));
  EXPECT_EQ(TextOf(form->btnNext->Handle()), "Next >");
  EXPECT_EQ(ColumnCaptions(form->lvFiles->Handle()),
            (std::vector<std::string>{"File name", "Size"}));
  EXPECT_EQ(LinesOf(*form->rgSetupType->Items()), (std::vector<std::string>{"Typical", "Custom"}));

  // The font must reach the form, every direct child's Font object, and, for windowed children,
  // the font the window itself reports.
  ApplyTranslatorFont(form.Get(), false);
  ExpectEnglishFont(form->Font()->Handle(), "form");
  for (int i = 0; i < form->ControlCount(); ++i) {
    TControl* control = form->Controls(i);
    ExpectEnglishFont(control->Font()->Handle(), control->Name());
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
      // WM_GETFONT returns the font the window draws with, which differs from the control's Font
      // object if the control never passed that font to its window.
      ExpectEnglishFont(reinterpret_cast<HFONT>(SendMessageA(windowed->Handle(), WM_GETFONT, 0, 0)),
                        control->Name() + " window");
    }
  }
}

}  // namespace
