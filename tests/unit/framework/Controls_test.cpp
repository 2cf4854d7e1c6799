// The standard controls, panels, images, bevels and progress bars streamed from a
// form resource, their fonts, painting and clicks, and the message boxes.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/Application.h"
#include "framework/Buttons.h"
#include "framework/ComCtrls.h"
#include "framework/Dialogs.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Properties.h"
#include "framework/Spin.h"
#include "framework/StdCtrls.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/FormFixture.h"

namespace {

// The form of the test resource "TCONTROLSFORM" (TControlsForm.form): the
// uninstaller's kind of window.
class TControlsForm : public TForm {
  DECLARE_CLASS(TControlsForm, TForm)
  using TForm::TForm;

  // DescribeClass binds the handler and component names used by the streamed resource to members
  // of this class; Uses names the control classes the resource's components are built from.
  static void DescribeClass(TClassBuilder<TControlsForm>& c) {
    c.Uses<TPanel, TImage, TBevel, TLabel, TProgressBar, TButton>();
    c.Handler("StartBtnClick", &TControlsForm::StartBtnClick);
    c.Handler("CloseBtnClick", &TControlsForm::CloseBtnClick);
    c.Field("Panel1", &TControlsForm::Panel1);
    c.Field("ThemeBitmap", &TControlsForm::ThemeBitmap);
    c.Field("Label1", &TControlsForm::Label1);
    c.Field("Label2", &TControlsForm::Label2);
    c.Field("ProgressBar1", &TControlsForm::ProgressBar1);
    c.Field("StartBtn", &TControlsForm::StartBtn);
    c.Field("CloseBtn", &TControlsForm::CloseBtn);
  }

  TPanel* Panel1 = nullptr;
  TImage* ThemeBitmap = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TButton* StartBtn = nullptr;
  TButton* CloseBtn = nullptr;

  // Records the button handlers in the order they ran; each modal case clears it first.
  std::vector<std::string> clicks;
  void StartBtnClick(TObject*) {
    clicks.push_back("Start");
    // Setting the modal result ends ShowModal with mrYes.
    SetModalResult(mrYes);
  }
  void CloseBtnClick(TObject*) { clicks.push_back("Close"); }
};

IMPLEMENT_CLASS(TControlsForm)

struct FontInfo {
  std::string name;
  LONG height = 0;
};

// Asks the window for its font with WM_GETFONT. It returns an empty name and a height of 0 when
// the window reports no font or GetObjectA fails.
FontInfo WindowFont(HWND window) {
  auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  LOGFONTA logFont{};
  if (font == nullptr || GetObjectA(font, sizeof logFont, &logFont) == 0) return {};
  return {logFont.lfFaceName, logFont.lfHeight};
}

// Maps the window's screen rectangle into its parent's client coordinates; the count of 2 treats
// the RECT as two POINTs.
RECT BoundsInParent(HWND window) {
  RECT r = e2e::WindowRectOf(window);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The bytes of TControlsForm.form's picture: 4 x 2 pixels, 24 bits, the left half
// red and the right half blue.
std::vector<std::uint8_t> SmallBitmap() {
  // Each call builds a fresh vector, so callers can patch their copy freely.
  std::vector<std::uint8_t> bytes = {'B', 'M', 78, 0, 0, 0,  0, 0, 0, 0,    54,   0, 0, 0,  // file
                                     40,  0,   0,  0, 4, 0,  0, 0, 2, 0,    0,    0, 1, 0,    24,
                                     0,   0,   0,  0, 0, 24, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B,
                                     0,   0,   0,  0, 0, 0,  0, 0, 0, 0};
  // Appends the two pixel rows after the headers.
  for (int row = 0; row < 2; ++row) {
    for (std::uint8_t b : {0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}) bytes.push_back(b);
  }
  return bytes;
}

class ControlsTest : public testing::Test {
 protected:
  // Shows the form and lets it paint.
  void ShowAndPaint() {
    // Waits up to 2000 ms for activation, forces an immediate repaint of the form and all its
    // children, then pumps messages so painting has finished before any capture.
    form_->Show();
    e2e::Activate(form_->Handle(), 2000);
    RedrawWindow(form_->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
  }

  TestForm<TControlsForm> form_;
};

TEST_F(ControlsTest, WindowsHaveTheirSystemClassTextPlaceAndFont) {
  form_->Show();
  struct Case {
    TWinControl* control;
    const char* className;
    const char* text;
    // A right of 0 likewise skips the right edge, because Label2 sizes its width to its text.
    RECT bounds;  // in the parent; a zero height is not checked
    const char* font;
    LONG fontHeight;
  };
  const Case cases[] = {
      {form_->Panel1, "TPanel", "", {0, 0, 290, 275}, nullptr, 0},
      {form_->Label1,
       "Static",
       "To remove the software from your computer, click the &Start button below.",
       {16, 161, 261, 161},
       "Arial",
       -11},
      {form_->Label2, "Static", "Inherits", {16, 40, 0, 40}, "Tahoma", -13},
      {form_->ProgressBar1, "msctls_progress32", "", {14, 196, 266, 219}, "Tahoma", -13},
      {form_->StartBtn, "Button", "&Start", {128, 235, 192, 262}, "Arial", -11},
      {form_->CloseBtn, "Button", "&Close", {200, 235, 264, 262}, "Tahoma", -13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->Name());
    HWND window = c.control->Handle();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(e2e::ClassOf(window), c.className);
    EXPECT_EQ(e2e::TextOf(window), c.text);
    EXPECT_EQ(c.control->Caption(), c.text);
    RECT r = BoundsInParent(window);
    EXPECT_EQ(r.left, c.bounds.left);
    EXPECT_EQ(r.top, c.bounds.top);
    // Label2's right edge depends on its text width, so it is given as 0 and left unchecked.
    if (c.bounds.right != 0) {
      EXPECT_EQ(r.right, c.bounds.right);
    }
    if (c.bounds.bottom != c.bounds.top) {
      EXPECT_EQ(r.bottom, c.bounds.bottom);
    }
    if (c.font != nullptr) {
      FontInfo font = WindowFont(window);
      EXPECT_EQ(font.name, c.font);
      EXPECT_EQ(font.height, c.fontHeight);
    }
  }
  EXPECT_EQ(GetParent(form_->StartBtn->Handle()), form_->Panel1->Handle());
  // StartBtn is the default button, so its window gets BS_DEFPUSHBUTTON; CloseBtn does not.
  EXPECT_TRUE(e2e::StyleOf(form_->StartBtn->Handle()) & BS_DEFPUSHBUTTON);
  EXPECT_FALSE(e2e::StyleOf(form_->CloseBtn->Handle()) & BS_DEFPUSHBUTTON);
  // Tab order: CloseBtn (0) before StartBtn (1) in the stacking of the panel's windows.
  EXPECT_EQ(GetWindow(form_->Panel1->Handle(), GW_CHILD), form_->CloseBtn->Handle());
  // Tab order shows up as the stacking of the panel's child windows: CloseBtn first, then
  // StartBtn.
  EXPECT_EQ(GetWindow(form_->CloseBtn->Handle(), GW_HWNDNEXT), form_->StartBtn->Handle());

  // Window texts follow the property.
  form_->StartBtn->SetCaption("&Again");
  EXPECT_EQ(e2e::TextOf(form_->StartBtn->Handle()), "&Again");
}

TEST_F(ControlsTest, LabelsSizeThemselvesToTheirText) {
  TLabel* wrapped = form_->Label1;
  TLabel* oneLine = form_->Label2;
  form_->Show();
  // One line: as wide as its text (the form gave it 10 x 10), one line high.
  EXPECT_GT(oneLine->Width(), 10);
  // Kept so the size can be compared after AutoSize is turned off.
  const std::int32_t lineHeight = oneLine->Height();
  EXPECT_GT(lineHeight, 10);
  // Word wrap keeps the width and takes the wrapped text's height.
  EXPECT_EQ(wrapped->Width(), 245);
  // Two lines of the 11-pixel Arial font need at least 22 pixels.
  EXPECT_GE(wrapped->Height(), 2 * 11);
  const std::int32_t twoLines = wrapped->Height();
  wrapped->SetCaption("Short");
  // A shorter caption shrinks the wrapped label's height while its width stays at 245.
  EXPECT_LT(wrapped->Height(), twoLines);
  EXPECT_EQ(wrapped->Width(), 245);
  // Without AutoSize the size stays whatever the text.
  oneLine->SetAutoSize(false);
  oneLine->SetCaption("A much longer text than before");
  EXPECT_EQ(oneLine->Height(), lineHeight);
  RECT r = BoundsInParent(oneLine->Handle());
  EXPECT_EQ(r.bottom - r.top, lineHeight);
}

TEST_F(ControlsTest, ParentFontFollowsTheParentUntilTheControlSetsItsOwn) {
  form_->Show();
  EXPECT_TRUE(form_->Label2->ParentFont());
  EXPECT_FALSE(form_->Label1->ParentFont());
  form_->Font()->SetName("Courier New");
  form_->Font()->SetHeight(-15);
  // Through the panel, which follows the form too.
  EXPECT_EQ(WindowFont(form_->Label2->Handle()).name, "Courier New");
  EXPECT_EQ(WindowFont(form_->Label2->Handle()).height, -15);
  EXPECT_EQ(WindowFont(form_->CloseBtn->Handle()).name, "Courier New");
  EXPECT_EQ(WindowFont(form_->Label1->Handle()).name, "Arial");
  EXPECT_EQ(WindowFont(form_->StartBtn->Handle()).name, "Arial");

  // Setting any of the label's own font properties clears ParentFont, so later changes to the
  // form's font no longer reach it.
  form_->Label2->Font()->SetName("Arial");
  EXPECT_FALSE(form_->Label2->ParentFont());
  form_->Font()->SetName("Tahoma");
  EXPECT_EQ(WindowFont(form_->Label2->Handle()).name, "Arial");
  // Turning ParentFont back on takes the parent's current font, which is now Tahoma.
  form_->Label2->SetParentFont(true);
  EXPECT_EQ(WindowFont(form_->Label2->Handle()).name, "Tahoma");
}

TEST_F(ControlsTest, ImageShowsItsStoredPictureAndBevelsDrawTheirLines) {
  ASSERT_FALSE(form_->ThemeBitmap->Picture()->Empty());
  EXPECT_EQ(form_->ThemeBitmap->Picture()->Width(), 4);
  EXPECT_EQ(form_->ThemeBitmap->Picture()->Height(), 2);
  ShowAndPaint();
  e2e::Image client = e2e::CaptureClient(form_->Panel1->Handle());
  struct Probe {
    const char* what;
    int x, y;
    COLORREF color;
  };
  const Probe probes[] = {
      {"picture, left half", 14 + 5, 10 + 10, RGB(255, 0, 0)},
      {"picture, right half", 14 + 35, 10 + 10, RGB(0, 0, 255)},
      {"box bevel, top", 20, 8, GetSysColor(COLOR_BTNSHADOW)},
      {"box bevel, bottom", 20, 31, GetSysColor(COLOR_BTNHIGHLIGHT)},
      {"bottom line, dark", 20, 219 + 7, GetSysColor(COLOR_BTNSHADOW)},
      {"bottom line, light", 20, 219 + 8, GetSysColor(COLOR_BTNHIGHLIGHT)},
      {"panel face", 150, 100, GetSysColor(COLOR_BTNFACE)},
  };
  for (const Probe& p : probes) {
    // Each colour may differ from the expected one by up to 8; the message prints both colours.
    EXPECT_TRUE(e2e::SameColor(client.Pixel(p.x, p.y), p.color, 8))
        << p.what << ": " << e2e::ColorText(client.Pixel(p.x, p.y)) << " instead of "
        << e2e::ColorText(p.color);
  }
}

TEST_F(ControlsTest, ProgressBarKeepsItsPositionInsideItsRange) {
  TProgressBar* bar = form_->ProgressBar1;
  HWND window = bar->Handle();
  auto windowPosition = [window] {
    return static_cast<std::int32_t>(SendMessageA(window, PBM_GETPOS, 0, 0));
  };
  // The resource sets position 40 and range 0 to 100. PBM_GETRANGE with TRUE returns the low end
  // and with FALSE the high end.
  EXPECT_EQ(windowPosition(), 40);
  EXPECT_EQ(SendMessageA(window, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(SendMessageA(window, PBM_GETRANGE, TRUE, 0), 0);
  struct Step {
    std::function<void()> change;
    std::int32_t position;
  };
  // Steps run in order, each starting from the state left by the one before: 150 is clamped to 100
  // and -5 to 0; StepIt from 0 gives 10; 80 is kept; lowering Max to 50 pulls the position down to
  // 50.
  const Step steps[] = {
      {[bar] { bar->SetPosition(150); }, 100}, {[bar] { bar->SetPosition(-5); }, 0},
      {[bar] { bar->StepIt(); }, 10},          {[bar] { bar->SetPosition(80); }, 80},
      {[bar] { bar->SetMax(50); }, 50},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i].change();
    EXPECT_EQ(bar->Position(), steps[i].position);
    // The property and the window's own position must agree after every step.
    EXPECT_EQ(windowPosition(), steps[i].position);
  }
}

// A user's click or key on the modal form: the buttons' events and modal results.
TEST_F(ControlsTest, ClicksEnterAndEscapeReachTheButtons) {
  struct Case {
    const char* input;
    std::function<void(TControlsForm&)> give;
    TModalResult result;
    std::vector<std::string> clicks;
  };
  // Enter reaches the default StartBtn and Escape the Close button, so the keys produce the same
  // results and handler calls as the clicks.
  const Case cases[] = {
      {"click Close",
       [](TControlsForm& f) { e2e::ClickCenter(f.CloseBtn->Handle(), e2e::MouseButton::Left); },
       mrOk,
       {"Close"}},
      {"click Start",
       [](TControlsForm& f) { e2e::ClickCenter(f.StartBtn->Handle(), e2e::MouseButton::Left); },
       mrYes,
       {"Start"}},
      {"Enter", [](TControlsForm&) { e2e::PressKey(VK_RETURN); }, mrYes, {"Start"}},
      {"Escape", [](TControlsForm&) { e2e::PressKey(VK_ESCAPE); }, mrOk, {"Close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    form_->clicks.clear();
    HWND window = form_->Handle();
    // Atomic because the user thread writes it while the main thread is inside ShowModal; it is
    // read only after the join.
    std::atomic<bool> given{false};
    std::thread user([&] {
      try {
        // The thread waits for the window to become visible, because ShowModal blocks this thread
        // until the form closes. The catch swallows failures so the thread always reaches the
        // fallback below.
        e2e::WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 5000);
        e2e::Activate(window, 5000);
        c.give(*form_);
        given = true;
      } catch (...) {
      }
      // Input that went astray must not leave the modal loop waiting for ever.
      if (!e2e::WaitUntil([&] { return !IsWindowVisible(window); }, 5000)) {
        // Closing the window makes ShowModal return, so a lost input fails the checks instead of
        // hanging the test.
        PostMessageA(window, WM_CLOSE, 0, 0);
      }
    });
    // Runs the modal loop on this thread while the user thread sends input.
    TModalResult result = form_->ShowModal();
    user.join();
    EXPECT_TRUE(given);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(form_->clicks, c.clicks);
    EXPECT_FALSE(IsWindowVisible(window));
  }
}

// Answers the first message box captioned caption: records its buttons and text,
// then presses answer.
class MessageBoxAnswerer {
 public:
  // The thread polls for up to 3000 ms for a visible dialog window with this caption. If none
  // appears, it records nothing, so Buttons stays empty and the test's checks fail.
  MessageBoxAnswerer(std::string caption, int answer) {
    thread_ = std::thread([this, caption, answer] {
      HWND box = nullptr;
      e2e::WaitUntil(
          [&] {
            box = FindWindowA("#32770", caption.c_str());
            return box != nullptr && IsWindowVisible(box);
          },
          3000);
      if (box == nullptr) return;
      // Visible buttons are recorded in the order of this list, not the order on screen, which is
      // why the expected ids read IDCANCEL, IDYES, IDNO.
      for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        HWND button = GetDlgItem(box, id);
        if (button && IsWindowVisible(button)) buttons_.push_back(id);
      }
      char text[256] = {};
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      text_ = text;
      // Posting WM_COMMAND with a button's id presses that button, ending the box with that id.
      PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    });
  }
  // Joins before the members are destroyed; destroying a joinable std::thread would call
  // std::terminate.
  ~MessageBoxAnswerer() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  const std::vector<int>& Buttons() const { return buttons_; }
  const std::string& Text() const { return text_; }

 private:
  std::vector<int> buttons_;
  std::string text_;
  std::thread thread_;
};

TEST(MessageDlgTest, ShowsTheTypesCaptionAndButtonsAndAnswersTheChoice) {
  Application->SetTitle("Controls test");
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    std::vector<int> ids;
    int answer;
  };
  // Each type of message has its own caption; mtCustom has none and uses the application title set
  // above.
  const Case cases[] = {
      {mtWarning, {mbOK}, "Warning", {IDOK}, IDOK},
      {mtError, {mbOK, mbCancel}, "Error", {IDOK, IDCANCEL}, IDCANCEL},
      {mtConfirmation, {mbYes, mbNo}, "Confirm", {IDYES, IDNO}, IDNO},
      {mtInformation, {mbYes, mbNo, mbCancel}, "Information", {IDCANCEL, IDYES, IDNO}, IDYES},
      {mtCustom, {mbRetry, mbCancel}, "Controls test", {IDCANCEL, IDRETRY}, IDRETRY},
      {mtCustom,
       {mbAbort, mbRetry, mbIgnore},
       "Controls test",
       {IDABORT, IDRETRY, IDIGNORE},
       IDIGNORE},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    MessageBoxAnswerer answerer(c.caption, c.answer);
    // MessageDlg blocks until the answerer presses the button; the result is the id of the pressed
    // button.
    TModalResult result = MessageDlg("Is it o.k.?", c.type, c.buttons);
    answerer.Join();
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(answerer.Buttons(), c.ids);
    EXPECT_EQ(answerer.Text(), "Is it o.k.?");
  }
  // A box with Yes alone is refused with EInvalidOperation.
  EXPECT_THROW(MessageDlg("x", mtWarning, {mbYes}), EInvalidOperation);
}

TEST(StoredPictureTest, RefusesBrokenBitmapsAndKeepsTheOldPicture) {
  using Bytes = std::vector<std::uint8_t>;
  // Takes the bytes by value and overwrites them starting at offset, so the source vector stays
  // unchanged.
  auto patch = [](Bytes bytes, std::size_t offset, const Bytes& values) {
    for (std::size_t i = 0; i < values.size(); ++i) bytes[offset + i] = values[i];
    return bytes;
  };
  // Patches a fresh copy of the valid bitmap, so each case breaks only the bytes it names.
  auto with = [&](std::size_t offset, const Bytes& values) {
    return patch(SmallBitmap(), offset, values);
  };
  Bytes truncated = SmallBitmap();
  truncated.resize(truncated.size() - 1);
  Bytes headersOnly = SmallBitmap();
  headersOnly.resize(40);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"too short for the headers", headersOnly},
      {"no BM", with(0, {'X', 'M'})},
      {"pixels cut short", truncated},
      {"pixel offset beyond the end", with(10, {0xFF, 0xFF, 0, 0})},
      {"header size beyond the end", with(14, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"no width", with(18, {0, 0, 0, 0})},
      {"huge height", with(22, {0, 0, 0, 0x40})},
      {"two planes", with(26, {2, 0})},
      {"12 bits per pixel", with(28, {12, 0})},
      {"run-length compressed", with(30, {1, 0, 0, 0})},
      {"8 bits with a colour table beyond the end", with(28, {8, 0})},
      {"more colours than the bits allow", patch(with(28, {8, 0}), 46, {1, 1, 0, 0})},
  };
  // Each picture first loads the valid bitmap; the broken data must throw EInvalidGraphic and
  // leave the 4 x 2 picture in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStoredPicture picture;
    picture.SetData(SmallBitmap());
    EXPECT_THROW(picture.SetData(c.bytes), EInvalidGraphic);
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(picture.Height(), 2);
  }
  // Rows stored top to bottom are fine too.
  TStoredPicture topDown;
  topDown.SetData(with(22, {0xFE, 0xFF, 0xFF, 0xFF}));
  // The reported height is still 2 pixels.
  EXPECT_EQ(topDown.Height(), 2);
  // Empty data is accepted and leaves the picture empty.
  topDown.SetData({});
  EXPECT_TRUE(topDown.Empty());
}

}  // namespace

namespace {

// The names GetPropList lists for a class, space-separated.
std::string PublishedNames(const TClassInfo& cls) {
  // Names are joined in the order GetPropList returns them, so the comparison checks that order as
  // well as the set.
  std::string names;
  for (const TPropInfo* info : GetPropList(cls)) {
    if (!names.empty()) names += ' ';
    names += info->name;
  }
  return names;
}

}  // namespace

// Base and TCustom... classes publish nothing of their own; each control lists what is meant
// for it, so an edit's window text is listed once, as Text.
TEST(PublishedPropertiesTest, EachClassListsExactlyItsOwn) {
  // Shared lists of names: captioned inserts Caption after Align, and windowed is appended to
  // every windowed control.
  const std::string control =
      "Name Tag Left Top Width Height Align Color Font ParentFont Visible Enabled Hint OnClick "
      "OnMouseDown OnMouseMove OnMouseUp";
  const std::string captioned =
      "Name Tag Left Top Width Height Align Caption Color Font ParentFont Visible Enabled Hint "
      "OnClick OnMouseDown OnMouseMove OnMouseUp";
  const std::string windowed = " TabStop TabOrder OnKeyDown OnKeyUp OnKeyPress";
  const std::string edit = control + windowed + " Text ReadOnly MaxLength BorderStyle OnChange";
  const std::string label = captioned + windowed + " Alignment AutoSize WordWrap ShowAccelChar";
  const struct {
    const TClassInfo& cls;
    std::string names;
  } cases[] = {
      {TControl::StaticClassInfo(), "Name Tag"},
      {TWinControl::StaticClassInfo(), "Name Tag"},
      {TCustomLabel::StaticClassInfo(), "Name Tag"},
      {TCustomEdit::StaticClassInfo(), "Name Tag"},
      {TCustomForm::StaticClassInfo(), "Name Tag"},
      {TLabel::StaticClassInfo(), label},
      {TStaticText::StaticClassInfo(), label + " BorderStyle"},
      {TButton::StaticClassInfo(), captioned + windowed + " Default Cancel ModalResult"},
      {TBitBtn::StaticClassInfo(),
       captioned + windowed +
           " Default Cancel ModalResult Glyph Kind Layout Margin Spacing NumGlyphs"},
      {TCheckBox::StaticClassInfo(), captioned + windowed + " Alignment Checked"},
      {TRadioButton::StaticClassInfo(), captioned + windowed + " Checked"},
      {TGroupBox::StaticClassInfo(), captioned + windowed},
      {TRadioGroup::StaticClassInfo(), captioned + windowed + " Items ItemIndex Columns"},
      {TEdit::StaticClassInfo(), edit},
      {TMemo::StaticClassInfo(), edit + " Lines ScrollBars WordWrap"},
      {TSpinEdit::StaticClassInfo(), edit + " MinValue MaxValue Increment Value"},
      {TListBox::StaticClassInfo(), control + windowed + " Items ItemIndex Sorted"},
      {TComboBox::StaticClassInfo(),
       control + windowed + " Style Items ItemIndex Text Sorted DropDownCount OnChange"},
      {TBevel::StaticClassInfo(), control + " Shape Style"},
      {TImage::StaticClassInfo(), control + " Picture Stretch Center"},
      {TPanel::StaticClassInfo(),
       captioned + windowed +
           " Alignment BevelInner BevelOuter BevelWidth BorderWidth BorderStyle"},
      {TProgressBar::StaticClassInfo(), control + windowed + " Min Max Position Step Smooth"},
      {TListView::StaticClassInfo(),
       control + windowed + " Columns ViewStyle ColumnClick SmallImages StateImages"},
      {TTreeView::StaticClassInfo(),
       control + windowed +
           " BorderStyle CheckBoxes HideSelection ShowButtons ShowLines ShowRoot OnChange "
           "OnExpanded OnCollapsed"},
      {TTabControl::StaticClassInfo(), control + windowed + " Tabs TabIndex OnChange OnChanging"},
      {TCustomGraphicLabel::StaticClassInfo(), "Name Tag"},
      {TGraphicLabel::StaticClassInfo(),
       captioned + " Alignment AutoSize WordWrap ShowAccelChar Transparent ParentColor"},
      {TPageControl::StaticClassInfo(), control + windowed + " ActivePage OnChange"},
      {TTabSheet::StaticClassInfo(), captioned + windowed},
      {TForm::StaticClassInfo(),
       captioned + windowed +
           " BorderIcons BorderStyle ClientHeight ClientWidth FormStyle KeyPreview Position "
           "WindowState OnCreate OnShow OnHide OnPaint OnClose OnCloseQuery OnDestroy OnResize "
           "OnActivate OnDeactivate"},
  };
  for (const auto& c : cases) {
    // The failure message names the class whose list differs.
    EXPECT_EQ(PublishedNames(c.cls), c.names) << c.cls.Name();
  }
}
