// Labels painted by their parent (transparent over a gradient, or filled with their
// own or their parent's colour), pictures from bitmap resources and polygons.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Bitmap.h"
#include "framework/ExtCtrls.h"
#include "framework/FileStream.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "tests/e2e/driver/Driver.h"

namespace {

// A panel painting 256 bands from blue at the top to black at the bottom, as the
// installer's backdrop does.
class TGradientPanel : public TPanel {
  DECLARE_CLASS(TGradientPanel, TPanel)
  using TPanel::TPanel;

 protected:
  // MulDiv(i, Height(), 256) gives band i its top edge, and each band's bottom is the next band's
  // top, so the bands leave no gaps: with a height of 512, band i covers rows 2i to 2i+1. Blue
  // falls from 255 in band 0 to 0 in band 255.
  void PaintWindow(HDC dc) override {
    for (int i = 0; i < 256; ++i) {
      HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255 - i));
      RECT band{0, MulDiv(i, Height(), 256), Width(), MulDiv(i + 1, Height(), 256)};
      FillRect(dc, &band, brush);
      // Each brush is deleted as soon as it is used, so the 256 bands never hold more than one GDI
      // brush at a time.
      DeleteObject(brush);
    }
  }
};

// The form of the test resource "TLABELSFORM" (LabelsForm.form).
class TLabelsForm : public TForm {
  DECLARE_CLASS(TLabelsForm, TForm)
  using TForm::TForm;

  // Each name ties a component of the form resource to the pointer member of the same role.
  static void DescribeClass(TClassBuilder<TLabelsForm>& c) {
    c.Field("Backdrop", &TLabelsForm::Backdrop);
    c.Field("Banner", &TLabelsForm::Banner);
    c.Field("Plain", &TLabelsForm::Plain);
    c.Field("Opaque", &TLabelsForm::Opaque);
    c.Field("Red", &TLabelsForm::Red);
    c.Field("Theme", &TLabelsForm::Theme);
  }

  // These stay null until NewForm loads the resource.
  TGradientPanel* Backdrop = nullptr;
  TGraphicLabel* Banner = nullptr;
  TPanel* Plain = nullptr;
  TGraphicLabel* Opaque = nullptr;
  TGraphicLabel* Red = nullptr;
  TImage* Theme = nullptr;
};

IMPLEMENT_CLASS(TGradientPanel)
IMPLEMENT_CLASS(TLabelsForm)

class GraphicLabelTest : public testing::Test {
 protected:
  void SetUp() override {
    // Every class the resource names must be registered before NewForm builds the form from it.
    RegisterClasses<TLabelsForm, TGradientPanel, TGraphicLabel, TPanel, TImage>();
    form_ = NewForm<TLabelsForm>(*owner_);
    form_->Show();
    e2e::Activate(form_->Handle(), 2000);
  }
  // Frees the form, handles the messages that follows, and resets the application's terminated
  // state for the next test.
  void TearDown() override {
    FreeForm(form_);
    Application->ProcessMessages();
    Application->ResetTerminated();
  }

  // Repaints the whole form synchronously, then returns the client area of one control.
  e2e::Image Painted(TWinControl& control, const char* shotName) {
    // RDW_ALLCHILDREN with RDW_UPDATENOW repaints the children before the call returns, so the
    // capture sees the new pixels.
    RedrawWindow(form_->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
    // Screenshots of the whole form are saved only when KESTREL_SHOTS names a directory.
    if (const char* shots = std::getenv("KESTREL_SHOTS")) {
      e2e::SaveBmp(e2e::CaptureWindow(form_->Handle()), std::string(shots) + "/" + shotName);
    }
    return e2e::CaptureClient(control.Handle());
  }

  std::unique_ptr<TComponent> owner_ = std::make_unique<TComponent>(nullptr);
  TLabelsForm* form_ = nullptr;
};

TEST_F(GraphicLabelTest, TransparentLabelShowsTheGradientAroundItsText) {
  // The label must be taller than 20 pixels so that the gradient visibly changes from its top row
  // to its bottom row.
  const TRect label = form_->Banner->BoundsRect();
  ASSERT_GT(label.Height(), 20);
  e2e::Image backdrop = Painted(*form_->Backdrop, "labels.bmp");
  // Beside the text (in its leading blanks) every row shows the gradient exactly as
  // it is left of the label.
  for (int y = label.Top; y < label.Bottom; ++y) {
    SCOPED_TRACE(y);
    // Column Left+3 lies in the label's leading blanks and x = 5 lies left of the label; with a
    // transparent label both show the same gradient colour on every row.
    EXPECT_EQ(e2e::ColorText(backdrop.Pixel(label.Left + 3, y)),
              e2e::ColorText(backdrop.Pixel(5, y)));
  }
  EXPECT_NE(backdrop.Pixel(label.Left + 3, label.Top),
            backdrop.Pixel(label.Left + 3, label.Bottom - 1))
      << "the gradient changes down the label";
  RECT inside{label.Left, label.Top, label.Right, label.Bottom};
  // More than 30 pixels within 40 of white show that the text itself was drawn.
  EXPECT_GT(e2e::CountPixels(backdrop, inside, RGB(255, 255, 255), 40), 30u) << "the white text";
  // No button-face pixel at all shows that the label painted no background of its own.
  EXPECT_EQ(e2e::CountPixels(backdrop, inside, GetSysColor(COLOR_BTNFACE), 0), 0u);
}

TEST_F(GraphicLabelTest, OpaqueLabelsFillWithTheirOwnOrTheirParentsColour) {
  // Opaque takes its colour from its parent, and Red keeps its own.
  EXPECT_TRUE(form_->Opaque->ParentColor());
  EXPECT_FALSE(form_->Red->ParentColor());
  struct Case {
    TColor panel;
    COLORREF opaque;
  };
  // Two panel colours show that Opaque follows a change of the parent's colour, while Red stays
  // red.
  const Case cases[] = {{clYellow, RGB(255, 255, 0)}, {clLime, RGB(0, 255, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(e2e::ColorText(c.opaque));
    form_->Plain->SetColor(c.panel);
    e2e::Image plain = Painted(*form_->Plain, "opaque.bmp");
    for (TGraphicLabel* label : {form_->Opaque, form_->Red}) {
      SCOPED_TRACE(label->Name());
      const TRect r = label->BoundsRect();
      const COLORREF fill = label == form_->Red ? RGB(255, 0, 0) : c.opaque;
      EXPECT_EQ(e2e::ColorText(plain.Pixel(r.Left + 2, r.Top + 2)), e2e::ColorText(fill));
      RECT inside{r.Left, r.Top, r.Right, r.Bottom};
      // More than 5 near-black pixels inside each label show that its text was drawn over the
      // fill.
      EXPECT_GT(e2e::CountPixels(plain, inside, RGB(0, 0, 0), 60), 5u) << "the black text";
    }
  }
}

TEST_F(GraphicLabelTest, BitmapResourcesBecomePicturesThatImagesDraw) {
  TStoredPicture* picture = form_->Theme->Picture();
  picture->LoadFromResourceName(GetModuleHandleA(nullptr), "THEMEPICTURE");
  // A 6 x 4 picture shown in the 60 x 40 image gives 10 x 10 screen pixels per picture pixel.
  EXPECT_EQ(picture->Width(), 6);
  EXPECT_EQ(picture->Height(), 4);
  e2e::Image shown = Painted(*form_->Plain, "theme.bmp");
  struct Probe {
    const char* what;
    int x, y;
    COLORREF color;
  };
  // The image is 60 x 40 at (20, 40): each picture pixel is 10 x 10.
  const Probe probes[] = {
      {"top left, red", 25, 45, RGB(255, 0, 0)},
      {"top right, blue", 75, 45, RGB(0, 0, 255)},
      {"bottom row, green", 50, 75, RGB(0, 255, 0)},
  };
  // (25, 45) is (5, 5) inside the image, which is picture pixel (0, 0); x = 75 is image column 55,
  // which is picture column 5, the last; y = 75 is image row 35, which is picture row 3, the
  // bottom.
  for (const Probe& p : probes) {
    EXPECT_EQ(e2e::ColorText(shown.Pixel(p.x, p.y)), e2e::ColorText(p.color)) << p.what;
  }

  // Eight bits with a palette of three colours: the pixels start after the three.
  picture->LoadFromResourceName(GetModuleHandleA(nullptr), "PALETTEPICTURE");
  EXPECT_EQ(picture->Width(), 5);
  EXPECT_EQ(picture->Height(), 3);
  shown = Painted(*form_->Plain, "palette.bmp");
  EXPECT_EQ(e2e::ColorText(shown.Pixel(50, 45)), e2e::ColorText(RGB(255, 255, 255)));
  EXPECT_EQ(e2e::ColorText(shown.Pixel(50, 60)), e2e::ColorText(RGB(0, 0, 0)));
  EXPECT_EQ(e2e::ColorText(shown.Pixel(50, 75)), e2e::ColorText(RGB(255, 255, 0)));

  // A failed load throws EResNotFound and keeps the previous 5 x 3 picture.
  EXPECT_THROW(picture->LoadFromResourceName(GetModuleHandleA(nullptr), "NOSUCHPICTURE"),
               EResNotFound);
  EXPECT_EQ(picture->Width(), 5);
}

// Packed bitmaps whose headers lie are refused, and the picture stays.
TEST(StoredPictureDibTest, RefusesPackedBitmapsWhoseHeadersLie) {
  using Bytes = std::vector<std::uint8_t>;
  // A 2 x 1 picture, 24 bits: header, then one padded row.
  auto header = [](std::uint32_t size, std::int32_t width, std::uint16_t bits, std::uint32_t used) {
    // Lays out a 40-byte BITMAPINFOHEADER: header size at 0, width at 4, height at 8, planes at
    // 12, bits per pixel at 14, and colours used at 32.
    Bytes b(40, 0);
    // Stores v little-endian, lowest byte first.
    auto put32 = [&b](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, size);
    put32(4, static_cast<std::uint32_t>(width));
    put32(8, 1);
    b[12] = 1;
    b[14] = static_cast<std::uint8_t>(bits);
    put32(32, used);
    return b;
  };
  // Appends the pixel bytes after the header; a 2-pixel row at 24 bits takes 6 bytes and is padded
  // to 8.
  auto with = [](Bytes b, std::size_t extra) {
    b.resize(b.size() + extra, 0x80);
    return b;
  };
  TStoredPicture picture;
  // A well-formed 2 x 1 picture sets the width that every refused case must leave unchanged.
  picture.SetDibData(with(header(40, 2, 24, 0), 8));
  ASSERT_EQ(picture.Width(), 2);
  // 5 bytes of rows is less than the padded 8; 200 colours need 800 bytes of palette; 0xFFFFFFFF
  // colours times 4 bytes overflows a 32-bit offset; and 7 bits per pixel is not a supported
  // depth.
  const struct {
    const char* what;
    Bytes dib;
  } cases[] = {
      {"empty", {}},
      {"shorter than a header", Bytes(11, 0)},
      {"unknown header size", with(header(20, 2, 24, 0), 8)},
      {"header longer than the data", with(header(400, 2, 24, 0), 8)},
      {"rows cut short", with(header(40, 2, 24, 0), 5)},
      {"more colours than the data", with(header(40, 2, 8, 200), 8)},
      {"a colour count beyond 32 bits of offset", with(header(40, 2, 24, 0xFFFFFFFF), 8)},
      {"unsupported bits", with(header(40, 2, 7, 0), 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(picture.SetDibData(c.dib), EInvalidGraphic);
    // Each refused data set must leave the earlier picture in place.
    EXPECT_EQ(picture.Width(), 2);
  }
}

TEST(CanvasPolygonTest, FillsTheFigureWithTheBrushAndOutlinesItWithThePen) {
  TBitmap bitmap;
  bitmap.SetSize(60, 50);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(clLime);
  canvas.Pen().SetColor(clRed);
  const std::array<TPoint, 3> triangle{Point(10, 10), Point(50, 10), Point(30, 40)};
  canvas.Polygon(triangle);
  // A single point is not a polygon, so this draws nothing.
  canvas.Polygon(std::span<const TPoint>(triangle.data(), 1));  // nothing to draw
  const TPixelTarget pixels = bitmap.Pixels();
  auto at = [&](int x, int y) { return pixels.Row(y)[x]; };
  // Pixel rows store 0x00RRGGBB, so lime reads 0x00FF00 and clRed reads 0xFF0000.
  EXPECT_EQ(at(30, 20), 0x00FF00u) << "inside";
  EXPECT_EQ(at(30, 10), 0xFF0000u) << "on the top edge";
  // Both outside points read 0, so the fill and the outline stayed within the triangle.
  EXPECT_EQ(at(5, 5), 0u) << "outside";
  // At y = 35 the edge from (50, 10) to (30, 40) lies near x = 33, so x = 45 is outside the
  // triangle.
  EXPECT_EQ(at(45, 35), 0u) << "outside, beside the slanted edge";
}

}  // namespace
