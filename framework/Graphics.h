// Drawing: colours, fonts, brushes and pens as persistent objects, and canvases
// over device contexts with a lock shared by the threads that draw on them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "framework/Component.h"
#include "framework/Geometry.h"
#include "framework/Types.h"

// windows.h maps TextOut to TextOutA; the canvas method keeps the plain name and
// our code calls the A function by its own name.
#ifdef TextOut
#undef TextOut
#endif

class TEnumInfo;

// A canvas that cannot draw (no device context), or a GDI object that cannot be made.
DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);  // "Canvas does not allow drawing"

// The RGB value of a colour: system colours (clBtnFace ...) through GetSysColor,
// clDefault as the window colour, clNone as black; others as they are.
COLORREF ColorToRGB(TColor color);

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };
// A Win32 character set number; the names of the table are the Win32 ones
// (ANSI_CHARSET, DEFAULT_CHARSET ...), which windows.h already uses as macros.
enum TFontCharset : std::uint8_t {};
enum TPenStyle : std::uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame
};
enum TBrushStyle : std::uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
const TEnumInfo& EnumInfoOf(TFontStyle);
const TEnumInfo& EnumInfoOf(TFontPitch);
const TEnumInfo& EnumInfoOf(TFontCharset);
const TEnumInfo& EnumInfoOf(TPenStyle);
const TEnumInfo& EnumInfoOf(TBrushStyle);

// The screen's pixels per logical inch (vertical), read once.
int ScreenPixelsPerInch();

// Base of fonts, brushes and pens: holds the GDI object for the current settings,
// made on first use and deleted after each change (OnChange runs first, so an owner
// can take it out of its device context before it goes).
class TGraphicsObject : public TPersistent {
  DECLARE_CLASS(TGraphicsObject, TPersistent)

  TGraphicsObject() = default;
  ~TGraphicsObject() override;
  TGraphicsObject(const TGraphicsObject&) = delete;
  TGraphicsObject& operator=(const TGraphicsObject&) = delete;

  TNotifyEvent OnChange;

 protected:
  // Runs OnChange, then deletes the GDI object so the next Handle makes a new one.
  void Changed();
  // The object for the current settings; raises EInvalidGraphicOperation when GDI refuses.
  HGDIOBJ ObjectHandle();
  virtual HGDIOBJ MakeHandle() = 0;
  // True when MakeHandle answers a stock object, which is never deleted.
  virtual bool IsStock() const { return false; }

 private:
  HGDIOBJ handle_ = nullptr;
  bool handleIsStock_ = false;
};

class TFont : public TGraphicsObject {
  DECLARE_CLASS(TFont, TGraphicsObject)

  // "MS Sans Serif", 8 points (Height -11 at 96 pixels per inch), clWindowText.
  TFont();
  static void DescribeClass(TClassBuilder<TFont>& c);
  void Assign(const TPersistent& source) override;

  HFONT Handle() { return static_cast<HFONT>(ObjectHandle()); }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);  // at most 31 characters reach GDI
  // Height in pixels: negative for the character height, positive for the cell height.
  std::int32_t Height() const { return height_; }
  void SetHeight(std::int32_t height);
  // Size in points at PixelsPerInch (the screen's by default).
  std::int32_t Size() const;
  void SetSize(std::int32_t size);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int pixelsPerInch);

 protected:
  HGDIOBJ MakeHandle() override;

 private:
  std::string name_ = "MS Sans Serif";
  std::int32_t height_;
  TColor color_ = clWindowText;
  TFontStyles style_;
  TFontCharset charset_ = TFontCharset(DEFAULT_CHARSET);
  TFontPitch pitch_ = fpDefault;
  int pixelsPerInch_;
};

class TBrush : public TGraphicsObject {
  DECLARE_CLASS(TBrush, TGraphicsObject)

  TBrush() = default;  // solid white
  static void DescribeClass(TClassBuilder<TBrush>& c);
  void Assign(const TPersistent& source) override;

  HBRUSH Handle() { return static_cast<HBRUSH>(ObjectHandle()); }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

 protected:
  HGDIOBJ MakeHandle() override;
  bool IsStock() const override { return style_ == bsClear; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

class TPen : public TGraphicsObject {
  DECLARE_CLASS(TPen, TGraphicsObject)

  TPen() = default;  // solid black, one pixel wide
  static void DescribeClass(TClassBuilder<TPen>& c);
  void Assign(const TPersistent& source) override;

  HPEN Handle() { return static_cast<HPEN>(ObjectHandle()); }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t width);  // below 1 counts as 1
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);

 protected:
  HGDIOBJ MakeHandle() override;

 private:
  TColor color_ = clBlack;
  std::int32_t width_ = 1;
  TPenStyle style_ = psSolid;
};

// A drawing surface over a device context.
//
// Threads: every method holds the canvas's lock while it runs, so single calls
// never interleave. A thread that draws in several steps, or uses Handle()
// directly, holds Lock() ... Unlock() around them; a form holds the lock while it
// paints. The lock is a critical section: the thread that holds it may lock again.
class TCanvas {
 public:
  // A canvas without device context (SetHandle gives it one).
  TCanvas();
  // A canvas over dc; with ownsDC the canvas deletes it (DeleteDC) when it goes.
  TCanvas(HDC dc, bool ownsDC);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context, made on demand by the kind of canvas; raises
  // EInvalidGraphicOperation "Canvas does not allow drawing" when there is none.
  HDC Handle();
  bool HandleAllocated() const { return dc_ != nullptr; }
  // Uses dc (not owned) from now on; the canvas's objects leave the old one first.
  void SetHandle(HDC dc);

  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const { return lockCount_; }

  TFont& Font() { return font_; }
  TBrush& Brush() { return brush_; }
  TPen& Pen() { return pen_; }
  TPoint PenPos() const { return penPos_; }
  // The raster operation of CopyRect and Draw (SRCCOPY by default).
  DWORD CopyMode() const { return copyMode_; }
  void SetCopyMode(DWORD copyMode) { copyMode_ = copyMode; }

  void FillRect(const TRect& rect);   // with the brush
  void FrameRect(const TRect& rect);  // a one-pixel frame with the brush
  void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  void Rectangle(const TRect& rect);
  void Ellipse(const TRect& rect);
  // A closed figure through points, outlined with the pen and filled with the
  // brush; fewer than two points draw nothing.
  void Polygon(std::span<const TPoint> points);
  void MoveTo(std::int32_t x, std::int32_t y);
  void LineTo(std::int32_t x, std::int32_t y);
  // Text in the font; the background is the brush's unless the brush is clear.
  void TextOut(std::int32_t x, std::int32_t y, const std::string& text);
  void TextRect(const TRect& rect, std::int32_t x, std::int32_t y, const std::string& text);
  TSize TextExtent(const std::string& text);
  std::int32_t TextWidth(const std::string& text) { return TextExtent(text).cx; }
  std::int32_t TextHeight(const std::string& text) { return TextExtent(text).cy; }
  // Copies sourceRect of source into dest, stretching when the sizes differ. Locks
  // this canvas, then source.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  // Copies sourceRect of source unstretched with its top-left corner at (x, y).
  void Draw(std::int32_t x, std::int32_t y, TCanvas& source, const TRect& sourceRect);
  // The part of the surface that drawing can reach (while a form paints: the area
  // to repaint).
  TRect ClipRect();

 protected:
  // Gives the canvas a device context when it has none (SetHandle); the default
  // has no way to make one.
  virtual void CreateHandle() {}
  // Called while the lock is still held, when its last hold is about to go and no
  // caller took Handle() outside a lock (a handle handed out that way stays pinned
  // until ClearPin).
  virtual void Unlocked() {}
  bool Pinned() const { return pinned_; }
  void ClearPin() { pinned_ = false; }
  // Takes the canvas's objects out of the device context and forgets it.
  void DetachHandle();

 private:
  class Guard;
  enum State : unsigned { kFont = 1, kPen = 2, kBrush = 4 };
  HDC RequireHandle();
  void RequireState(unsigned state);
  void Deselect();
  void ObjectChanged(unsigned state);

  CRITICAL_SECTION lock_;
  int lockCount_ = 0;
  bool pinned_ = false;
  HDC dc_ = nullptr;
  bool ownsDC_ = false;
  unsigned state_ = 0;
  HGDIOBJ oldFont_ = nullptr;
  HGDIOBJ oldPen_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr;
  TFont font_;
  TBrush brush_;
  TPen pen_;
  TPoint penPos_;
  DWORD copyMode_ = SRCCOPY;
};

// A canvas over a window's client area. Outside painting it draws through a
// GetDC device context, released again by the thread that got it when that thread
// releases its last Lock (the system requires the same thread); while the window
// paints, the owner hands it the BeginPaint device context.
class TWindowCanvas : public TCanvas {
 public:
  explicit TWindowCanvas(HWND window = nullptr);
  ~TWindowCanvas() override;

  HWND Window() const { return window_; }
  // Switches to another window (or none); the current device context is released.
  void SetWindow(HWND window);
  // While a paint message is handled: draw on paintDC (the caller holds the lock
  // from BeginPainting to EndPainting).
  void BeginPainting(HDC paintDC);
  void EndPainting();

 protected:
  void CreateHandle() override;
  void Unlocked() override;

 private:
  void ReleaseWindowDC();

  HWND window_;
  HDC windowDC_ = nullptr;
  DWORD dcThread_ = 0;
  bool painting_ = false;
};

// Holds a canvas's lock for a scope.
class TCanvasLock {
 public:
  explicit TCanvasLock(TCanvas& canvas) : canvas_(canvas) { canvas_.Lock(); }
  ~TCanvasLock() { canvas_.Unlock(); }
  TCanvasLock(const TCanvasLock&) = delete;
  TCanvasLock& operator=(const TCanvasLock&) = delete;

 private:
  TCanvas& canvas_;
};
