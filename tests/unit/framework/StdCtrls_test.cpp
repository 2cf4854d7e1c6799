// The input controls streamed from a form resource: edits, memos, list and combo
// boxes, list views, radio groups, check and radio buttons, group boxes, static
// texts and bitmap buttons; their windows, their lists kept in step, and the
// events that a user's typing and clicking fire.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Buttons.h"
#include "framework/ComCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/FormFixture.h"
#include "tests/support/Lists.h"

namespace {

class TInputsForm : public TForm {
  DECLARE_CLASS(TInputsForm, TForm)
  using TForm::TForm;

  static void DescribeClass(TClassBuilder<TInputsForm>& c) {
    c.Uses<TEdit, TMemo, TListBox, TComboBox, TListView, TRadioGroup, TGroupBox, TRadioButton,
           TStaticText, TCheckBox, TBitBtn>();
    c.Handler("Edit1Change", &TInputsForm::Edit1Change);
    c.Handler("ListBox1Click", &TInputsForm::ListBox1Click);
    c.Handler("ComboBox1Change", &TInputsForm::ComboBox1Change);
    c.Handler("RadioGroup1Click", &TInputsForm::RadioGroup1Click);
    c.Handler("RadioClick", &TInputsForm::RadioClick);
    c.Handler("CheckBox1Click", &TInputsForm::CheckBox1Click);
    c.Handler("BitBtn1Click", &TInputsForm::BitBtn1Click);
    c.Field("Edit1", &TInputsForm::Edit1);
    c.Field("Memo1", &TInputsForm::Memo1);
    c.Field("ListBox1", &TInputsForm::ListBox1);
    c.Field("ComboBox1", &TInputsForm::ComboBox1);
    c.Field("ComboBox2", &TInputsForm::ComboBox2);
    c.Field("ListView1", &TInputsForm::ListView1);
    c.Field("RadioGroup1", &TInputsForm::RadioGroup1);
    c.Field("GroupBox1", &TInputsForm::GroupBox1);
    c.Field("RadioButton1", &TInputsForm::RadioButton1);
    c.Field("RadioButton2", &TInputsForm::RadioButton2);
    c.Field("StaticText1", &TInputsForm::StaticText1);
    c.Field("CheckBox1", &TInputsForm::CheckBox1);
    c.Field("BitBtn1", &TInputsForm::BitBtn1);
  }

  TEdit* Edit1 = nullptr;
  TMemo* Memo1 = nullptr;
  TListBox* ListBox1 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TComboBox* ComboBox2 = nullptr;
  TListView* ListView1 = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TRadioButton* RadioButton1 = nullptr;
  TRadioButton* RadioButton2 = nullptr;
  TStaticText* StaticText1 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TBitBtn* BitBtn1 = nullptr;

  // How often each handler ran, and the text the combo box had when it changed.
  std::map<std::string, int> events;
  std::string comboText;
  void Edit1Change(TObject*) { ++events["Edit1Change"]; }
  void ListBox1Click(TObject*) { ++events["ListBox1Click"]; }
  void ComboBox1Change(TObject*) {
    ++events["ComboBox1Change"];
    comboText = ComboBox1->Text();
  }
  void RadioGroup1Click(TObject*) { ++events["RadioGroup1Click"]; }
  void RadioClick(TObject* sender) { ++events[static_cast<TComponent*>(sender)->Name()]; }
  void CheckBox1Click(TObject*) { ++events["CheckBox1Click"]; }
  void BitBtn1Click(TObject*) { ++events["BitBtn1Click"]; }
};

IMPLEMENT_CLASS(TInputsForm)

// "caption/width" of each column of a list view.
std::vector<std::string> ListViewColumns(HWND window) {
  std::vector<std::string> columns;
  for (int i = 0;; ++i) {
    char text[64] = {};
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    if (!SendMessageA(window, LVM_GETCOLUMNA, static_cast<WPARAM>(i),
                      reinterpret_cast<LPARAM>(&column))) {
      break;
    }
    columns.push_back(std::string(text) + "/" + std::to_string(column.cx));
  }
  return columns;
}

using Strings = std::vector<std::string>;

class InputsTest : public testing::Test {
 protected:
  // Shows the form, brings it to the foreground (waiting up to 2000 ms) and then drains the
  // message queue, so that keys and clicks made up by the test reach the form's windows rather
  // than another window.
  void ShowOnTop() {
    form_->Show();
    e2e::Activate(form_->Handle(), 2000);
    Application->ProcessMessages();
  }
  // The map's operator[] gives 0 for a handler that never ran, adding the key with that count.
  int Events(const std::string& name) { return form_->events[name]; }
  // Waits (handling messages) until the handler name has run count times.
  void ExpectEvents(const std::string& name, int count) {
    // The result of WaitUntil is not checked; the EXPECT_EQ after it reports both a count that
    // never arrived and one that went past the expected number.
    e2e::WaitUntil([&] { return Events(name) >= count; }, 2000);
    EXPECT_EQ(Events(name), count) << name;
  }

  // Google Test builds a fresh fixture for each test, so every test starts from a newly loaded
  // form and an empty events map.
  TestForm<TInputsForm> form_;
};

TEST_F(InputsTest, WindowsHaveTheirSystemClassTextPlaceAndFont) {
  form_->Show();
  // One row per control: the system window class, window text, top-left corner and the font the
  // window reports through WM_GETFONT.
  struct Case {
    TWinControl* control;
    const char* className;
    const char* text;
    POINT place;  // in the parent window
    const char* font;
    LONG height;
    BYTE charset;
  };
  // StaticText1 is the only row that expects a different font height and character set from the
  // rest.
  const Case cases[] = {
      {form_->Edit1, "Edit", "typed", {8, 8}, "Arial", -12, DEFAULT_CHARSET},
      {form_->Memo1, "Edit", "first\r\nsecond", {8, 36}, "Arial", -12, DEFAULT_CHARSET},
      {form_->ListBox1, "ListBox", "", {170, 8}, "Arial", -12, DEFAULT_CHARSET},
      {form_->ComboBox1, "ComboBox", "Original", {300, 8}, "Arial", -12, DEFAULT_CHARSET},
      {form_->ComboBox2, "ComboBox", "Beta", {300, 40}, "Arial", -12, DEFAULT_CHARSET},
      {form_->ListView1, "SysListView32", "", {8, 104}, "Arial", -12, DEFAULT_CHARSET},
      {form_->RadioGroup1, "Button", "Order", {300, 72}, "Arial", -12, DEFAULT_CHARSET},
      {form_->GroupBox1, "Button", "   Sound  ", {8, 200}, "Arial", -12, DEFAULT_CHARSET},
      {form_->RadioButton1, "Button", "On", {10, 20}, "Arial", -12, DEFAULT_CHARSET},
      {form_->StaticText1,
       "Static",
       "Check Sound on/off. ",
       {120, 20},
       "Arial",
       -11,
       EASTEUROPE_CHARSET},
      {form_->CheckBox1, "Button", " Wipe Left", {300, 170}, "Arial", -12, DEFAULT_CHARSET},
      {form_->BitBtn1, "Button", "&OK", {300, 200}, "Arial", -12, DEFAULT_CHARSET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->Name());
    HWND window = c.control->Handle();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(e2e::ClassOf(window), c.className);
    EXPECT_EQ(e2e::TextOf(window), c.text);
    RECT r = e2e::WindowRectOf(window);
    // Turns the screen rectangle into the parent's client coordinates; the count is 2 because a
    // RECT is laid out as two POINTs in a row.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.place.x);
    EXPECT_EQ(r.top, c.place.y);
    auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    LOGFONTA logFont{};
    // A zero from GetObjectA means there is no usable font. The ASSERT then ends the whole test,
    // not only this case.
    ASSERT_NE(GetObjectA(font, sizeof logFont, &logFont), 0);
    EXPECT_STREQ(logFont.lfFaceName, c.font);
    EXPECT_EQ(logFont.lfHeight, c.height);
    EXPECT_EQ(logFont.lfCharSet, c.charset);
  }
  EXPECT_EQ(GetParent(form_->RadioButton2->Handle()), form_->GroupBox1->Handle());
  // BS_TYPEMASK keeps only the button-type bits, because the style also carries other flags.
  EXPECT_EQ((e2e::StyleOf(form_->BitBtn1->Handle()) & BS_TYPEMASK), BS_OWNERDRAW);
  EXPECT_EQ(form_->BitBtn1->ModalResult(), mrOk);
  EXPECT_EQ((e2e::StyleOf(form_->ListView1->Handle()) & LVS_TYPEMASK), LVS_REPORT);
  EXPECT_TRUE(e2e::StyleOf(form_->Memo1->Handle()) & ES_MULTILINE);
  // Loading checked and selected what the form says, without firing the events.
  EXPECT_EQ(e2e::CheckStateOf(form_->CheckBox1->Handle()), BST_CHECKED);
  EXPECT_EQ(e2e::CheckStateOf(form_->RadioButton1->Handle()), BST_CHECKED);
  EXPECT_EQ(e2e::CheckStateOf(form_->RadioButton2->Handle()), BST_UNCHECKED);
  EXPECT_EQ(form_->ListBox1->ItemIndex(), 1);
  EXPECT_EQ(SendMessageA(form_->ListBox1->Handle(), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(e2e::CheckStateOf(form_->RadioGroup1->Buttons(0)->Handle()), BST_CHECKED);
  EXPECT_TRUE(form_->events.empty());
}

// What a translator does through the property tables and the lists: the windows follow.
TEST_F(InputsTest, ListsAndTextsChangedByCodeReachTheWindows) {
  form_->Show();
  EXPECT_EQ(ListBoxItems(form_->ListBox1->Handle()), (Strings{"One", "Two", "Three"}));
  EXPECT_EQ(ComboItems(form_->ComboBox1->Handle()), (Strings{"Original", "Fit to screen"}));
  EXPECT_EQ(ListViewColumns(form_->ListView1->Handle()), (Strings{"Name/120", "Size/60"}));
  EXPECT_EQ(e2e::TextOf(form_->RadioGroup1->Buttons(1)->Handle()), "Randomize");

  // Editing the Items list by code is expected to change the list box window in step. The
  // selection stays at index 1 even though that item's text has changed.
  form_->ListBox1->Items()->Put(1, "Zwei");
  form_->ListBox1->Items()->Add("Four");
  EXPECT_EQ(ListBoxItems(form_->ListBox1->Handle()), (Strings{"One", "Zwei", "Three", "Four"}));
  EXPECT_EQ(SendMessageA(form_->ListBox1->Handle(), LB_GETCURSEL, 0, 0), 1);

  form_->ComboBox1->Items()->Put(1, "Ganzer Schirm");
  EXPECT_EQ(ComboItems(form_->ComboBox1->Handle()), (Strings{"Original", "Ganzer Schirm"}));
  EXPECT_EQ(e2e::TextOf(form_->ComboBox1->Handle()), "Original") << "the text survives";
  // Sets the text by property name, the same route a table-driven translator takes, rather than by
  // calling a setter.
  SetStrProp(*form_->ComboBox1, "Text", "Ganzer Schirm");
  EXPECT_EQ(e2e::TextOf(form_->ComboBox1->Handle()), "Ganzer Schirm");
  // Setting a text that equals an item selects that item. Here "Alpha" is expected to become index
  // 0.
  form_->ComboBox2->SetText("Alpha");
  EXPECT_EQ(form_->ComboBox2->ItemIndex(), 0);
  EXPECT_EQ(e2e::TextOf(form_->ComboBox2->Handle()), "Alpha");

  // Renaming a column keeps its width of 120. A column added by code is expected to get a width of
  // 50.
  form_->ListView1->Columns()->Items(0)->SetCaption("Datei");
  form_->ListView1->Columns()->Add()->SetCaption("Datum");
  EXPECT_EQ(ListViewColumns(form_->ListView1->Handle()),
            (Strings{"Datei/120", "Size/60", "Datum/50"}));

  // Changing the group's item list renames the existing buttons and adds a third one, which is
  // then reachable as Buttons(2). The check on button 0 survives these changes.
  form_->RadioGroup1->Items()->Put(0, "Normal");
  form_->RadioGroup1->Items()->Add("Backwards");
  EXPECT_EQ(e2e::TextOf(form_->RadioGroup1->Buttons(0)->Handle()), "Normal");
  EXPECT_EQ(e2e::TextOf(form_->RadioGroup1->Buttons(2)->Handle()), "Backwards");
  EXPECT_EQ(e2e::CheckStateOf(form_->RadioGroup1->Buttons(0)->Handle()), BST_CHECKED);

  form_->Memo1->Lines()->Add("third");
  EXPECT_EQ(e2e::TextOf(form_->Memo1->Handle()), "first\r\nsecond\r\nthird");
  SetStrProp(*form_->Edit1, "Text", "from the table");
  EXPECT_EQ(e2e::TextOf(form_->Edit1->Handle()), "from the table");
  EXPECT_EQ(Events("Edit1Change"), 1) << "an edit tells of every change";

  // Checking by code fires the click events, once per change.
  form_->CheckBox1->SetChecked(false);
  // Setting the same value a second time is not a change, so the click count stays at 1.
  form_->CheckBox1->SetChecked(false);
  EXPECT_EQ(e2e::CheckStateOf(form_->CheckBox1->Handle()), BST_UNCHECKED);
  EXPECT_EQ(Events("CheckBox1Click"), 1);
  // Checking RadioButton2 unchecks RadioButton1, both in the property and in the window. Only the
  // button that became checked fires the shared handler.
  form_->RadioButton2->SetChecked(true);
  EXPECT_FALSE(form_->RadioButton1->Checked());
  EXPECT_EQ(e2e::CheckStateOf(form_->RadioButton1->Handle()), BST_UNCHECKED);
  EXPECT_EQ(Events("RadioButton2"), 1);
  EXPECT_EQ(Events("RadioButton1"), 0);
  // Choosing an item by code fires the group's click once and moves the check from button 0 to
  // button 1.
  form_->RadioGroup1->SetItemIndex(1);
  EXPECT_EQ(Events("RadioGroup1Click"), 1);
  EXPECT_EQ(e2e::CheckStateOf(form_->RadioGroup1->Buttons(1)->Handle()), BST_CHECKED);
  EXPECT_EQ(e2e::CheckStateOf(form_->RadioGroup1->Buttons(0)->Handle()), BST_UNCHECKED);
}

TEST_F(InputsTest, TypingAndClickingFireTheEvents) {
  ShowOnTop();
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<bool()> done;
  };
  // The steps run in order on the same form, and each one relies on the state left by earlier
  // steps and by the resource. For example, the check box starts checked, so one click makes it
  // unchecked.
  TInputsForm& f = *form_;
  const Step steps[] = {
      {"type into the edit",
       [&] {
         f.Edit1->SetFocus();
         // End moves the caret past "typed", so the two keystrokes append to it and give
         // "typed42". Each keystroke fires one change event, which is why the expected count is 2.
         e2e::PressKey(VK_END);
         e2e::TypeText("42");
       },
       [&] { return f.Edit1->Text() == "typed42" && Events("Edit1Change") == 2; }},
      {"type into the memo",
       [&] {
         f.Memo1->SetFocus();
         // Ctrl+End goes to the end of the memo's last line, so Return then starts a third line.
         e2e::PressKeys({VK_CONTROL, VK_END});
         e2e::PressKey(VK_RETURN);
         e2e::TypeText("third");
       },
       [&] { return f.Memo1->Lines()->Count() == 3 && f.Memo1->Lines()->Strings(2) == "third"; }},
      {"click the check box",
       [&] { e2e::ClickCenter(f.CheckBox1->Handle(), e2e::MouseButton::Left); },
       [&] { return !f.CheckBox1->Checked() && Events("CheckBox1Click") == 1; }},
      {"click the second radio button",
       [&] { e2e::ClickCenter(f.RadioButton2->Handle(), e2e::MouseButton::Left); },
       [&] {
         return f.RadioButton2->Checked() && !f.RadioButton1->Checked() &&
                Events("RadioButton2") == 1 &&
                e2e::CheckStateOf(f.RadioButton1->Handle()) == BST_UNCHECKED;
       }},
      {"click the first list item",
       [&] { e2e::ClickInWindow(f.ListBox1->Handle(), 20, 5, e2e::MouseButton::Left); },
       [&] { return f.ListBox1->ItemIndex() == 0 && Events("ListBox1Click") == 1; }},
      {"type over the combo box's text",
       [&] {
         f.ComboBox1->SetFocus();
         e2e::PressKey(VK_END);
         // The keystroke is appended to "Original", so the handler records "Original!" as the text
         // at the moment of the change.
         e2e::TypeText("!");
       },
       [&] { return f.comboText == "Original!" && Events("ComboBox1Change") == 1; }},
      {"choose the combo box's second (last) item with the arrow key",
       [&] {
         f.ComboBox1->SetFocus();
         e2e::PressKey(VK_DOWN);
         // The count already holds 1 from the typing step, so ">= 2" only asks that the arrow keys
         // changed the box at least once more, however many changes they fired.
         e2e::PressKey(VK_DOWN);
       },
       [&] { return f.comboText == "Fit to screen" && Events("ComboBox1Change") >= 2; }},
      {"click the radio group's second button",
       [&] { e2e::ClickCenter(f.RadioGroup1->Buttons(1)->Handle(), e2e::MouseButton::Left); },
       [&] { return f.RadioGroup1->ItemIndex() == 1 && Events("RadioGroup1Click") == 1; }},
      {"click the bitmap button",
       [&] { e2e::ClickCenter(f.BitBtn1->Handle(), e2e::MouseButton::Left); },
       [&] { return Events("BitBtn1Click") == 1 && f.ModalResult() == mrOk; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Each step first brings the form back to the foreground, waiting up to 3000 ms, in case the
    // step before it left focus elsewhere.
    e2e::Activate(form_->Handle(), 3000);
    step.act();
    // A step that never reaches its condition within 5000 ms is reported, but the steps after it
    // still run.
    EXPECT_TRUE(e2e::WaitUntil(step.done, 5000));
  }
}

TEST_F(InputsTest, BitmapButtonDrawsItsGlyphWithoutTheBackgroundColour) {
  ShowOnTop();
  // RDW_UPDATENOW paints the button at once, before the capture, instead of waiting for a later
  // paint message.
  RedrawWindow(form_->BitBtn1->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Application->ProcessMessages();
  e2e::Image button = e2e::CaptureClient(form_->BitBtn1->Handle());
  int blue = 0;
  int red = 0;
  // Counts the pixels that exactly equal each of the two colours; a pixel of any other value
  // counts toward neither.
  for (std::uint32_t pixel : button.Pixels()) {
    blue += pixel == 0x0000FF ? 1 : 0;
    red += pixel == 0xFF0000 ? 1 : 0;
  }
  EXPECT_EQ(blue, 4) << "the glyph's two blue columns";
  EXPECT_EQ(red, 0) << "the glyph's bottom-left colour is left out";
}

}  // namespace
