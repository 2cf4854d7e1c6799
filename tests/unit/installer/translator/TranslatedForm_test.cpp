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

#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "installer/components/cmp_TTranslateControls.h"
#include "installer/components/cmp_TTranslator.h"

namespace {

class TTranslatedForm : public TForm {
  DECLARE_CLASS(TTranslatedForm, TForm)
  using TForm::TForm;
  static void DescribeClass(TClassBuilder<TTranslatedForm>& c) {
    c.Field("MainTranslator", &TTranslatedForm::MainTranslator);
    c.Field("lblWelcome", &TTranslatedForm::lblWelcome);
    c.Field("lblByText", &TTranslatedForm::lblByText);
    c.Field("lblNegative", &TTranslatedForm::lblNegative);
    c.Field("Description", &TTranslatedForm::Description);
    c.Field("memAdvice", &TTranslatedForm::memAdvice);
    c.Field("cbxType", &TTranslatedForm::cbxType);
  }
  TTranslator* MainTranslator = nullptr;
  TTranslateLabel* lblWelcome = nullptr;
  TTranslateLabel* lblByText = nullptr;
  TTranslateLabel* lblNegative = nullptr;
  TLabel* Description = nullptr;
  TMemo* memAdvice = nullptr;
  TComboBox* cbxType = nullptr;
};
IMPLEMENT_CLASS(TTranslatedForm)

std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::vector<std::string> ComboItems(HWND comboBox) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageA(comboBox, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = {};
    SendMessageA(comboBox, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

class TranslatedFormTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses<TTranslator, TTranslateLabel, TLabel, TMemo, TComboBox>();
    form = NewForm<TTranslatedForm>(owner);
    ASSERT_EQ(GlobalTranslator, form->MainTranslator);
  }
  void TearDown() override { FreeForm(form); }

  TComponent owner{nullptr};
  TTranslatedForm* form = nullptr;
};

// With LC_ALL=de_DE.UTF-8 for the Wine run (KESTREL_EXPECT_GERMAN set) the translator
// follows the user's language; otherwise the test sets the language itself.
void ChooseGerman(TTranslator& translator) {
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
  const TTmbrLanguage language = TranslateForm(qlEnglish, form);
  EXPECT_EQ(language, form->MainTranslator->TranslateIntoLanguage());

  EXPECT_EQ(form->Caption(), "Installation");
  EXPECT_EQ(WindowText(form->Handle()), "Installation");
  EXPECT_EQ(form->lblWelcome->Caption(),
            "Klicken Sie auf Weiter, um mit der Installation fortzufahren.");
  EXPECT_EQ(form->lblByText->Caption(), "Beschreibung");  // GLID 0: by its English text
  EXPECT_EQ(form->lblNegative->Caption(), "Cancel");      // a negative GLID: left alone
  EXPECT_EQ(form->Description->Caption(), "Abbrechen");
  EXPECT_EQ(form->Description->Name(), "Description");
  EXPECT_EQ(WindowText(form->memAdvice->Handle()),
            "Bitte schlie\xDF"
            "en Sie alle Programme,\r\nbevor Sie fortfahren.");
  EXPECT_EQ(ComboItems(form->cbxType->Handle()),
            (std::vector<std::string>{"Standard", "Benutzerdefiniert", "Minimal"}));

  EXPECT_EQ(WindowText(form->lblWelcome->Handle()),
            "Klicken Sie auf Weiter, um mit der Installation fortzufahren.");
  EXPECT_EQ(WindowText(form->Description->Handle()), "Abbrechen");
  for (TControl* control :
       std::initializer_list<TControl*>{form->lblWelcome, form->lblByText, form->lblNegative,
                                        form->Description, form->memAdvice, form->cbxType}) {
    SCOPED_TRACE(control->Name());
    EXPECT_TRUE(control->Visible());
    EXPECT_TRUE(IsWindowVisible(dynamic_cast<TWinControl&>(*control).Handle()));
  }
  EXPECT_TRUE(form->lblWelcome->AutoSize());
}

// The font a font handle makes: face name, character set and size in points.
void ExpectEnglishFont(HFONT font, const std::string& what) {
  SCOPED_TRACE(what);
  LOGFONTA made{};
  ASSERT_EQ(GetObjectA(font, sizeof made, &made), static_cast<int>(sizeof made));
  EXPECT_STREQ(made.lfFaceName, "Arial");
  EXPECT_EQ(made.lfCharSet, 0);
  const int pixels = made.lfHeight < 0 ? -made.lfHeight : made.lfHeight;
  EXPECT_GE(MulDiv(pixels, 72, ScreenPixelsPerInch()), 8);
}

TEST_F(TranslatedFormTest, WithoutLinesNothingChangesAndFontsAreEnglish) {
  TTranslator& translator = *form->MainTranslator;
  for (int i = 0; i < translator.LanguageCount(); ++i) translator.Languages(i)->Strings()->Clear();
  translator.SetTranslateIntoLanguage(qlGerman);
  form->Show();
  EXPECT_EQ(TranslateForm(qlEnglish, form), qlEnglish);
  EXPECT_EQ(WindowText(form->Handle()), "Setup");
  EXPECT_EQ(form->lblWelcome->Caption(), "Click Next to continue with the installation.");
  EXPECT_EQ(form->Description->Caption(), "Cancel");
  EXPECT_EQ(WindowText(form->memAdvice->Handle()),
            "Please close all programs\r\nbefore you go on.");
  EXPECT_EQ(ComboItems(form->cbxType->Handle()),
            (std::vector<std::string>{"Typical", "Custom", "Minimal"}));

  ApplyTranslatorFont(form, false);
  ExpectEnglishFont(form->Font()->Handle(), "form");
  for (int i = 0; i < form->ControlCount(); ++i) {
    TControl* control = form->Controls(i);
    ExpectEnglishFont(control->Font()->Handle(), control->Name());
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
      ExpectEnglishFont(reinterpret_cast<HFONT>(SendMessageA(windowed->Handle(), WM_GETFONT, 0, 0)),
                        control->Name() + " window");
    }
  }
}

}  // namespace
