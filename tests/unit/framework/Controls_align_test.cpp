// Aligned layout: panels along the edges of a bordered, bevelled panel, in the order
// of their places, laid out again before the form hears of a new size, and labels
// that size themselves only across their alignment.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

void PrintTo(const TRect& r, std::ostream* out) {
  *out << "(" << r.Left << ", " << r.Top << ") - (" << r.Right << ", " << r.Bottom << ")";
}

namespace {

// The form of the test resource "TALIGNFORM" (AlignForm.form): a bordered panel
// filling the form, with bars on every edge, a hidden bar and a body.
class TAlignForm : public TForm {
  DECLARE_CLASS(TAlignForm, TForm)
  using TForm::TForm;

  static void DescribeClass(TClassBuilder<TAlignForm>& c) {
    c.Handler("FormResize", &TAlignForm::FormResize);
    c.Field("Outer", &TAlignForm::Outer);
    c.Field("Banner", &TAlignForm::Banner);
    c.Field("TopBar", &TAlignForm::TopBar);
    c.Field("BottomBar", &TAlignForm::BottomBar);
    c.Field("Footer", &TAlignForm::Footer);
    c.Field("LeftBar", &TAlignForm::LeftBar);
    c.Field("RightBar", &TAlignForm::RightBar);
    c.Field("Hidden", &TAlignForm::Hidden);
    c.Field("Body", &TAlignForm::Body);
    c.Field("Note", &TAlignForm::Note);
    c.Field("Unaligned", &TAlignForm::Unaligned);
  }

  TPanel* Outer = nullptr;
  TLabel* Banner = nullptr;
  TPanel* TopBar = nullptr;
  TPanel* BottomBar = nullptr;
  TPanel* Footer = nullptr;
  TPanel* LeftBar = nullptr;
  TPanel* RightBar = nullptr;
  TPanel* Hidden = nullptr;
  TPanel* Body = nullptr;
  TLabel* Note = nullptr;
  TButton* Unaligned = nullptr;

  // Where the body's window was when the form was told of its new size.
  std::vector<RECT> bodyAtResize;
  void FormResize(TObject*) {
    if (Body && Body->HandleAllocated()) {
      RECT r{};
      GetWindowRect(Body->Handle(), &r);
      MapWindowPoints(nullptr, GetParent(Body->Handle()), reinterpret_cast<POINT*>(&r), 2);
      bodyAtResize.push_back(r);
    }
  }
};

IMPLEMENT_CLASS(TAlignForm)

TRect WindowBounds(TWinControl& control) {
  RECT r{};
  GetWindowRect(control.Handle(), &r);
  MapWindowPoints(nullptr, GetParent(control.Handle()), reinterpret_cast<POINT*>(&r), 2);
  return Rect(r.left, r.top, r.right, r.bottom);
}

// The height of one line of Arial at -11 pixels, measured apart from the controls.
std::int32_t ArialLineHeight() {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight;
}

// The width of one line of text in Arial at -11 pixels.
std::int32_t ArialTextWidth(const std::string& text) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

class ControlsAlignTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses<TAlignForm, TPanel, TLabel, TButton>();
    form_ = NewForm<TAlignForm>(*owner_);
    form_->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    FreeForm(form_);
    Application->ProcessMessages();
    Application->ResetTerminated();
  }

  struct Expected {
    TWinControl* control;
    TRect bounds;
  };
  void ExpectLayout(const std::vector<Expected>& layout) {
    for (const Expected& e : layout) {
      SCOPED_TRACE(e.control->Name());
      EXPECT_EQ(e.control->BoundsRect(), e.bounds);
      EXPECT_EQ(WindowBounds(*e.control), e.bounds);
    }
  }

  std::unique_ptr<TComponent> owner_ = std::make_unique<TComponent>(nullptr);
  TAlignForm* form_ = nullptr;
};

// The outer panel's border width 4 and its two bevels of 2 leave 8 pixels on each
// side; the two bottom bars go in the order of their places (the lower one at the
// very bottom), the label first among the top ones because it lies higher.
TEST_F(ControlsAlignTest, PanelsFillTheBorderedAreaInTheOrderOfTheirPlaces) {
  const std::int32_t line = ArialLineHeight();
  const std::int32_t middleTop = 8 + line + 30;
  ExpectLayout({
      {form_->Outer, Bounds(0, 0, 400, 300)},
      {form_->Banner, Bounds(8, 8, 384, line)},
      {form_->TopBar, Bounds(8, 8 + line, 384, 30)},
      {form_->Footer, Bounds(8, 272, 384, 20)},
      {form_->BottomBar, Bounds(8, 232, 384, 40)},
      {form_->LeftBar, Bounds(8, middleTop, 50, 232 - middleTop)},
      {form_->RightBar, Bounds(332, middleTop, 60, 232 - middleTop)},
      {form_->Body, Bounds(58, middleTop, 274, 232 - middleTop)},
      // Inside the body's own raised bevel of one pixel.
      {form_->Note, Bounds(1, 1, 272, 232 - middleTop - 2)},
      {form_->Unaligned, Bounds(100, 100, 75, 25)},
  });
  EXPECT_FALSE(IsWindowVisible(form_->Hidden->Handle()));
}

TEST_F(ControlsAlignTest, ChangesOfSizeVisibilityAndTextLayTheChildrenOutAgain) {
  const std::int32_t line = ArialLineHeight();
  // A new client size: the body already has its new place when OnResize runs.
  form_->bodyAtResize.clear();
  form_->SetClientWidth(500);
  form_->SetClientHeight(350);
  ASSERT_FALSE(form_->bodyAtResize.empty());
  const RECT last = form_->bodyAtResize.back();
  EXPECT_EQ(last.right - last.left, 500 - 16 - 50 - 60);
  EXPECT_EQ(last.bottom, 350 - 8 - 60);

  // The hidden bar lies highest: shown, it goes first and pushes the others down.
  form_->Hidden->Show();
  std::int32_t middleTop = 8 + 25 + line + 30;
  ExpectLayout({
      {form_->Hidden, Bounds(8, 8, 484, 25)},
      {form_->Banner, Bounds(8, 33, 484, line)},
      {form_->TopBar, Bounds(8, 33 + line, 484, 30)},
      {form_->Body, Bounds(58, middleTop, 374, 282 - middleTop)},
  });

  // A top-aligned label sizes its height to its text, never its width; wrapped in
  // two lines it takes two lines' room.
  form_->Banner->SetCaption("A");
  EXPECT_EQ(form_->Banner->BoundsRect(), Bounds(8, 33, 484, line));
  form_->Banner->SetWordWrap(true);
  form_->Banner->SetCaption("First line\r\nSecond line");
  EXPECT_EQ(form_->Banner->BoundsRect(), Bounds(8, 33, 484, 2 * line));
  EXPECT_EQ(WindowBounds(*form_->TopBar), Bounds(8, 33 + 2 * line, 484, 30));

  // A bar that gives up its alignment keeps its place and frees its room.
  form_->TopBar->SetAlign(alNone);
  middleTop = 33 + 2 * line;
  EXPECT_EQ(WindowBounds(*form_->TopBar), Bounds(8, middleTop, 484, 30));
  EXPECT_EQ(WindowBounds(*form_->Body), Bounds(58, middleTop, 374, 282 - middleTop));

  // A wider right bar takes its room from the body, whose label follows.
  form_->RightBar->SetWidth(100);
  EXPECT_EQ(WindowBounds(*form_->RightBar), Bounds(392, middleTop, 100, 282 - middleTop));
  EXPECT_EQ(WindowBounds(*form_->Body), Bounds(58, middleTop, 334, 282 - middleTop));
  EXPECT_EQ(WindowBounds(*form_->Note), Bounds(1, 1, 332, 282 - middleTop - 2));
}

// A client-aligned label keeps the whole area whatever its text; a left-aligned one
// takes its text's width and the whole height between the top and bottom bars.
TEST_F(ControlsAlignTest, LabelsSizeThemselvesOnlyAcrossTheirAlignment) {
  const TRect before = form_->Note->BoundsRect();
  form_->Note->SetCaption("x");
  form_->Note->Font()->SetHeight(-20);
  EXPECT_EQ(form_->Note->BoundsRect(), before);

  form_->Banner->SetAlign(alLeft);
  const std::int32_t textWidth = ArialTextWidth("Banner");
  EXPECT_EQ(form_->Banner->BoundsRect(), Bounds(8, 38, textWidth, 232 - 38));
  EXPECT_EQ(WindowBounds(*form_->LeftBar), Bounds(8 + textWidth, 38, 50, 232 - 38));
  form_->Banner->SetCaption("A longer banner");
  EXPECT_EQ(form_->Banner->Width(), ArialTextWidth("A longer banner"));
  EXPECT_EQ(form_->Banner->Height(), 232 - 38);
  EXPECT_EQ(WindowBounds(*form_->LeftBar).Left, 8 + ArialTextWidth("A longer banner"));
}

}  // namespace
