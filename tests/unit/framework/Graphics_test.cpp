// Colours, fonts, brushes, pens and canvases over memory device contexts.
#include "framework/Graphics.h"
#include "framework/DeviceContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A 32-bit colour bitmap selected into a memory device context.
class MemoryBitmap {
 public:
  // Makes a fresh memory device context and selects a 32-bit DIB section into it, so GDI draws
  // into real pixels that GetPixel can read back; the bitmap it displaces is kept in old_ for the
  // destructor.
  MemoryBitmap(int width, int height) {
    const BITMAPINFO info = Dib32Header(width, height);
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  // The original bitmap goes back in first, because GDI cannot delete a bitmap that is still
  // selected into a device context; the context itself is deleted last.
  ~MemoryBitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // A copy would free the same device context and bitmap a second time, so copying is not allowed.
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;

  HDC DC() const { return dc_; }
  COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST(ColorToRGBTest, SystemColoursResolveThroughTheSystem) {
  struct Case {
    TColor color;
    COLORREF rgb;
  };
  // System colours are checked against GetSysColor read while the test runs, so the cases follow
  // whatever scheme the machine has; clDefault resolves like the window colour and clNone to
  // black.
  const Case cases[] = {
      {clRed, RGB(255, 0, 0)},
      {clNavy, RGB(0, 0, 128)},
      {clWhite, RGB(255, 255, 255)},
      {clBtnFace, GetSysColor(COLOR_BTNFACE)},
      {clWindowText, GetSysColor(COLOR_WINDOWTEXT)},
      {clHighlight, GetSysColor(COLOR_HIGHLIGHT)},
      {clDefault, GetSysColor(COLOR_WINDOW)},
      {clNone, RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(ColorToRGB(c.color), c.rgb);
  }
}

// At 96 pixels per inch, size 12 gives height -(12 * 96 / 72) = -16, negative as in GDI's
// character height; height -13 gives 13 * 72 / 96 = 9.75, which comes back as size 10.
TEST(TFontTest, SizeAndHeightFollowPixelsPerInch) {
  TFont font;
  EXPECT_EQ(font.Name(), "MS Sans Serif");
  EXPECT_EQ(font.Color(), clWindowText);
  EXPECT_EQ(font.PixelsPerInch(), ScreenPixelsPerInch());
  font.SetPixelsPerInch(96);
  font.SetSize(12);
  EXPECT_EQ(font.Height(), -16);
  font.SetHeight(-13);
  EXPECT_EQ(font.Size(), 10);
  // Zero pixels per inch would leave nothing to scale by, so it is refused.
  EXPECT_THROW(font.SetPixelsPerInch(0), EInvalidGraphicOperation);
}

TEST(TFontTest, HandleCarriesTheSettingsAndIsRemadeAfterAChange) {
  TFont font;
  font.SetName("Arial");
  font.SetHeight(-20);
  font.SetStyle({fsBold, fsItalic});
  font.SetCharset(TFontCharset(ANSI_CHARSET));
  // The change handler is attached only after the setup, so only the changes made below are
  // counted.
  int changes = 0;
  font.OnChange = [&](TObject*) { ++changes; };
  LOGFONTA made{};
  // GetObjectA returns the number of bytes it filled, so a full LOGFONTA shows that Handle() is a
  // real font with these settings.
  ASSERT_EQ(GetObjectA(font.Handle(), sizeof made, &made), static_cast<int>(sizeof made));
  EXPECT_STREQ(made.lfFaceName, "Arial");
  EXPECT_EQ(made.lfHeight, -20);
  EXPECT_EQ(made.lfWeight, FW_BOLD);
  EXPECT_TRUE(made.lfItalic);
  EXPECT_EQ(made.lfCharSet, ANSI_CHARSET);

  font.SetHeight(-20);  // no change, no news
  EXPECT_EQ(changes, 0);
  // Clearing the style is a real change: one notice, and the next Handle() gives a font of normal
  // weight.
  font.SetStyle({});
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(GetObjectA(font.Handle(), sizeof made, &made), static_cast<int>(sizeof made));
  EXPECT_EQ(made.lfWeight, FW_NORMAL);

  TFont copy;
  copy.Assign(font);
  EXPECT_EQ(copy.Name(), "Arial");
  EXPECT_EQ(copy.Height(), -20);
  // A brush is not a font, so assigning one raises EConvertError.
  EXPECT_THROW(copy.Assign(TBrush()), EConvertError);
}

TEST(TFontTest, LongNamesAreCutToWhatGdiTakes) {
  TFont font;
  font.SetName(std::string(100, 'x'));
  LOGFONTA made{};
  ASSERT_EQ(GetObjectA(font.Handle(), sizeof made, &made), static_cast<int>(sizeof made));
  // LOGFONT's face name holds 32 characters with the terminator, so a 100-character name arrives
  // as 31.
  EXPECT_EQ(std::string(made.lfFaceName), std::string(31, 'x'));
}

class TCanvasTest : public testing::Test {
 protected:
  // The bitmap is declared before the canvas, so it is made first and destroyed after the canvas
  // that borrows its device context.
  MemoryBitmap bitmap_{40, 40};
  TCanvas canvas_{bitmap_.DC(), false};
};

TEST_F(TCanvasTest, DrawsWithBrushAndPen) {
  canvas_.Brush().SetColor(clRed);
  canvas_.FillRect(Rect(0, 0, 40, 40));
  EXPECT_EQ(bitmap_.Pixel(20, 20), RGB(255, 0, 0));

  canvas_.Brush().SetColor(clLime);
  canvas_.Pen().SetColor(clBlue);
  // The pen draws the frame from 10 to 19; the brush fills inside it; (20, 20) keeps the red fill
  // from before.
  canvas_.Rectangle(10, 10, 20, 20);
  EXPECT_EQ(bitmap_.Pixel(10, 10), RGB(0, 0, 255));  // frame in the pen
  EXPECT_EQ(bitmap_.Pixel(15, 15), RGB(0, 255, 0));  // inside in the brush
  EXPECT_EQ(bitmap_.Pixel(20, 20), RGB(255, 0, 0));  // right and bottom are exclusive

  canvas_.Pen().SetColor(clWhite);
  canvas_.MoveTo(0, 30);
  canvas_.LineTo(40, 30);
  // LineTo leaves the pen position at the line's end.
  EXPECT_EQ(canvas_.PenPos(), Point(40, 30));
  EXPECT_EQ(bitmap_.Pixel(5, 30), RGB(255, 255, 255));
}

TEST_F(TCanvasTest, TextUsesTheFontColourAndAClearBrushLeavesTheBackground) {
  canvas_.Brush().SetColor(clBlack);
  canvas_.FillRect(Rect(0, 0, 40, 40));
  canvas_.Font().SetColor(clWhite);
  // With a clear brush the text is drawn without its background, so the black fill stays between
  // the strokes.
  canvas_.Brush().SetStyle(bsClear);
  canvas_.TextOut(0, 0, "WWW");
  EXPECT_GT(canvas_.TextWidth("WWW"), 0);
  // TextOut moves the pen position to the end of the text.
  EXPECT_EQ(canvas_.PenPos().X, canvas_.TextWidth("WWW"));
  bool white = false;
  bool otherThanWhite = false;
  // The text's box must hold both white strokes and background that is not white.
  for (int y = 0; y < canvas_.TextHeight("W"); ++y) {
    for (int x = 0; x < canvas_.TextWidth("WWW"); ++x) {
      COLORREF pixel = bitmap_.Pixel(x, y);
      white = white || pixel == RGB(255, 255, 255);
      otherThanWhite = otherThanWhite || pixel != RGB(255, 255, 255);
    }
  }
  EXPECT_TRUE(white) << "no text drawn";
  EXPECT_TRUE(otherThanWhite) << "the clear brush painted the background";
}

TEST_F(TCanvasTest, CopiesFromAnotherCanvasPlainAndStretched) {
  MemoryBitmap source(2, 2);
  SetPixel(source.DC(), 0, 0, RGB(255, 0, 0));
  SetPixel(source.DC(), 1, 0, RGB(0, 255, 0));
  SetPixel(source.DC(), 0, 1, RGB(0, 0, 255));
  SetPixel(source.DC(), 1, 1, RGB(255, 255, 255));
  TCanvas from(source.DC(), false);

  // The 2x2 source stretched to 20x20 turns each source pixel into a 10x10 block: (2, 2) lies in
  // the red one, (17, 2) in the green one.
  canvas_.CopyRect(Rect(0, 0, 20, 20), from, Rect(0, 0, 2, 2));
  EXPECT_EQ(bitmap_.Pixel(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(bitmap_.Pixel(17, 2), RGB(0, 255, 0));
  EXPECT_EQ(bitmap_.Pixel(2, 17), RGB(0, 0, 255));
  EXPECT_EQ(bitmap_.Pixel(17, 17), RGB(255, 255, 255));

  // Draw copies the 1x1 source rectangle at (1, 1) unscaled to (30, 30): only the white pixel.
  canvas_.Draw(30, 30, from, Rect(1, 1, 2, 2));
  EXPECT_EQ(bitmap_.Pixel(30, 30), RGB(255, 255, 255));
  EXPECT_NE(bitmap_.Pixel(31, 31), RGB(255, 255, 255));  // one pixel only
}

TEST_F(TCanvasTest, ClipRectIsTheDeviceContextsClipBox) {
  EXPECT_EQ(canvas_.ClipRect(), Rect(0, 0, 40, 40));
  // ClipRect reads the context's clip box, so a clip set directly on the context shows in it; the
  // region is removed again afterwards.
  IntersectClipRect(bitmap_.DC(), 5, 6, 15, 16);
  EXPECT_EQ(canvas_.ClipRect(), Rect(5, 6, 15, 16));
  SelectClipRgn(bitmap_.DC(), nullptr);
}

// The canvas's objects must leave the device context before they are deleted
// and when the canvas lets the context go; otherwise GDI cannot free them.
TEST_F(TCanvasTest, ObjectsAreSelectedAndGivenBack) {
  // The context's own objects are noted before the canvas selects anything.
  HGDIOBJ originalFont = GetCurrentObject(bitmap_.DC(), OBJ_FONT);
  HGDIOBJ originalBrush = GetCurrentObject(bitmap_.DC(), OBJ_BRUSH);
  canvas_.TextOut(0, 0, "x");
  EXPECT_EQ(GetCurrentObject(bitmap_.DC(), OBJ_FONT), canvas_.Font().Handle());
  canvas_.Font().SetName("Arial");  // the old font goes out before it is deleted
  EXPECT_EQ(GetCurrentObject(bitmap_.DC(), OBJ_FONT), originalFont);
  canvas_.TextOut(0, 0, "x");
  EXPECT_EQ(GetCurrentObject(bitmap_.DC(), OBJ_FONT), canvas_.Font().Handle());
  canvas_.FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(GetCurrentObject(bitmap_.DC(), OBJ_BRUSH), canvas_.Brush().Handle());

  // Letting the context go puts its original font and brush back.
  canvas_.SetHandle(nullptr);
  EXPECT_FALSE(canvas_.HandleAllocated());
  EXPECT_EQ(GetCurrentObject(bitmap_.DC(), OBJ_FONT), originalFont);
  EXPECT_EQ(GetCurrentObject(bitmap_.DC(), OBJ_BRUSH), originalBrush);
}

TEST(TCanvasOwnershipTest, AnOwnedDeviceContextGoesWithTheCanvas) {
  HDC owned = CreateCompatibleDC(nullptr);
  HDC kept = CreateCompatibleDC(nullptr);
  {
    // True makes the canvas own and delete the context; false leaves it to the caller, who deletes
    // it below.
    TCanvas owner(owned, true);
    TCanvas borrower(kept, false);
    owner.Brush().SetColor(clRed);
    owner.FillRect(Rect(0, 0, 1, 1));
    borrower.FillRect(Rect(0, 0, 1, 1));
  }
  // GetObjectType returns 0 for a handle that no longer exists.
  EXPECT_EQ(GetObjectType(owned), 0u) << "the owned device context was not deleted";
  EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_MEMDC));
  DeleteDC(kept);
}

TEST(TCanvasWithoutDeviceContextTest, RaisesOnDrawing) {
  TCanvas canvas;
  EXPECT_FALSE(canvas.HandleAllocated());
  EXPECT_THROW(canvas.FillRect(Rect(0, 0, 1, 1)), EInvalidGraphicOperation);
  // A canvas without a device context cannot give a handle, nor draw; a window canvas with no
  // window fails the same way.
  EXPECT_THROW(canvas.Handle(), EInvalidGraphicOperation);
  TWindowCanvas overNoWindow;
  EXPECT_THROW(overNoWindow.TextOut(0, 0, "x"), EInvalidGraphicOperation);
}

TEST_F(TCanvasTest, LockKeepsOtherThreadsOut) {
  canvas_.Lock();
  canvas_.Lock();  // the holder may lock again
  EXPECT_EQ(canvas_.LockCount(), 2);
  std::atomic<bool> otherGotIt{true};
  // While this thread holds the lock, another thread's TryLock fails without blocking.
  std::thread([&] { otherGotIt = canvas_.TryLock(); }).join();
  EXPECT_FALSE(otherGotIt);
  canvas_.Unlock();
  canvas_.Unlock();
  EXPECT_EQ(canvas_.LockCount(), 0);
  // Once the count is back to 0, another thread can take the lock, and it gives it back.
  std::thread([&] {
    otherGotIt = canvas_.TryLock();
    if (otherGotIt) canvas_.Unlock();
  }).join();
  EXPECT_TRUE(otherGotIt);
}

TEST_F(TCanvasTest, ThreadsDrawingAtOnceDoNotInterleave) {
  // Each thread fills the whole bitmap with its colour and checks it under the
  // lock: a step of the other thread in between would show.
  std::atomic<int> mixed{0};
  auto draw = [&](TColor color) {
    for (int i = 0; i < 200; ++i) {
      // The lock covers setting the brush, the fill and the check as one step, so a change by the
      // other thread would show as a wrong pixel.
      TCanvasLock lock(canvas_);
      canvas_.Brush().SetColor(color);
      canvas_.FillRect(Rect(0, 0, 40, 40));
      if (bitmap_.Pixel(39, 39) != ColorToRGB(color)) ++mixed;
    }
  };
  std::thread red(draw, clRed);
  std::thread blue(draw, clBlue);
  red.join();
  blue.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
