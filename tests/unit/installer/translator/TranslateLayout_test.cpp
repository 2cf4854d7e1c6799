// Translating a panel lays out its aligned children again: a top-aligned, wrapped label
// whose translation takes more lines pushes the controls below it down.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "framework/Strings.h"
#include "installer/components/translator/cmp_TTranslateControls.h"
#include "installer/components/translator/cmp_TTranslator.h"

namespace {

// All lines reach the language in one SetStrings call, so they are parsed together; "10;Short."
// gives text number 10.
void SetLines(TLanguage& language, const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  language.SetStrings(list);
}

TEST(TranslateLayoutTest, ALongerTranslationPushesTheAlignedControlsBelowIt) {
  TComponent root{nullptr};
  auto& translator = *TComponent::Create<TTranslator>(root);
  SetLines(*translator.FindLanguage(qlEnglish), {"10;Short."});
  SetLines(*translator.FindLanguage(qlGerman),
           {"10;Ein viel laengerer Text, der in dieser schmalen Spalte mehrere Zeilen braucht."});
  translator.SetTranslateIntoLanguage(qlGerman);

  TForm* form = NewForm<TForm>(root);
  form->SetClientWidth(160);
  form->SetClientHeight(200);
  auto* panel = TComponent::Create<TPanel>(*form);
  panel->SetParent(form);
  panel->SetBevelOuter(bvNone);
  panel->SetAlign(alClient);
  auto* text = TComponent::Create<TTranslateLabel>(*form);
  text->SetParent(panel);
  text->SetWordWrap(true);
  text->SetAlign(alTop);
  // GLID 10 ties the label to the line with that number in each language.
  text->SetGLID(10);
  text->SetCaption("Short.");
  auto* below = TComponent::Create<TPanel>(*form);
  below->SetParent(panel);
  // This Top of 100 does not last: alTop puts the panel straight under the label, as the first
  // check shows.
  below->SetTop(100);
  below->SetHeight(30);
  below->SetAlign(alTop);
  form->Show();

  const std::int32_t oneLine = text->Height();
  EXPECT_EQ(below->Top(), oneLine);
  // At a width of 160 the German text wraps over several lines. The label must grow at least
  // threefold, and the panel aligned below must move down by as much.
  translator.TranslateComponent(qlEnglish, form);
  EXPECT_EQ(text->Width(), 160);
  EXPECT_GE(text->Height(), 3 * oneLine);
  EXPECT_EQ(below->Top(), text->Height());
  RECT r{};
  GetWindowRect(below->Handle(), &r);
  // The real window rectangle, mapped into the panel's client coordinates, shows that the move
  // reached the window as well as the Top property.
  MapWindowPoints(nullptr, panel->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, text->Height());
  FreeForm(form);
}

}  // namespace
