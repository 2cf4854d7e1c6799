// Drawing: colours, fonts, brushes and pens as persistent objects, and canvases
// over device contexts with a lock shared by the threads that draw on them.
#include "framework/Graphics.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/DeviceContext.h"
#include "framework/Properties.h"

// A colour equal to clDefault gives the system window colour and clNone gives black; any other
// colour with the top bit set names a system colour, whose index is its low byte; every remaining
// colour keeps its low 24 bits as the RGB value.
COLORREF ColorToRGB(TColor color) {
  if (color == clDefault) return GetSysColor(COLOR_WINDOW);
  if (color == clNone) return RGB(0, 0, 0);
  if ((static_cast<std::uint32_t>(color) & 0x80000000u) != 0) {
    return GetSysColor(static_cast<int>(color & 0xFF));
  }
  return static_cast<COLORREF>(color & 0x00FFFFFF);
}

// Built once, on the first call, as a function-local static; the names are the ones written in
// descriptions for each style.
const TEnumInfo& EnumInfoOf(TFontStyle) {
  static const TEnumInfo info("TFontStyle", {{"fsBold", fsBold},
                                             {"fsItalic", fsItalic},
                                             {"fsUnderline", fsUnderline},
                                             {"fsStrikeOut", fsStrikeOut}});
  return info;
}

const TEnumInfo& EnumInfoOf(TFontPitch) {
  static const TEnumInfo info(
      "TFontPitch", {{"fpDefault", fpDefault}, {"fpVariable", fpVariable}, {"fpFixed", fpFixed}});
  return info;
}

// The names are the Windows charset constants themselves, so a description names a charset exactly
// as Win32 code would.
const TEnumInfo& EnumInfoOf(TFontCharset) {
  static const TEnumInfo info("TFontCharset", {{"ANSI_CHARSET", ANSI_CHARSET},
                                               {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                               {"SYMBOL_CHARSET", SYMBOL_CHARSET},
                                               {"MAC_CHARSET", MAC_CHARSET},
                                               {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
                                               {"HANGEUL_CHARSET", HANGEUL_CHARSET},
                                               {"JOHAB_CHARSET", JOHAB_CHARSET},
                                               {"GB2312_CHARSET", GB2312_CHARSET},
                                               {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
                                               {"GREEK_CHARSET", GREEK_CHARSET},
                                               {"TURKISH_CHARSET", TURKISH_CHARSET},
                                               {"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET},
                                               {"HEBREW_CHARSET", HEBREW_CHARSET},
                                               {"ARABIC_CHARSET", ARABIC_CHARSET},
                                               {"BALTIC_CHARSET", BALTIC_CHARSET},
                                               {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
                                               {"THAI_CHARSET", THAI_CHARSET},
                                               {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
                                               {"OEM_CHARSET", OEM_CHARSET}});
  return info;
}

const TEnumInfo& EnumInfoOf(TPenStyle) {
  static const TEnumInfo info("TPenStyle", {{"psSolid", psSolid},
                                            {"psDash", psDash},
                                            {"psDot", psDot},
                                            {"psDashDot", psDashDot},
                                            {"psDashDotDot", psDashDotDot},
                                            {"psClear", psClear},
                                            {"psInsideFrame", psInsideFrame}});
  return info;
}

const TEnumInfo& EnumInfoOf(TBrushStyle) {
  static const TEnumInfo info("TBrushStyle", {{"bsSolid", bsSolid},
                                              {"bsClear", bsClear},
                                              {"bsHorizontal", bsHorizontal},
                                              {"bsVertical", bsVertical},
                                              {"bsFDiagonal", bsFDiagonal},
                                              {"bsBDiagonal", bsBDiagonal},
                                              {"bsCross", bsCross},
                                              {"bsDiagCross", bsDiagCross}});
  return info;
}

// Measured once from a screen device context and kept for the rest of the run; with no screen
// context, or a reading that is not positive, it falls back to 96.
int ScreenPixelsPerInch() {
  static const int pixelsPerInch = [] {
    const TWindowDC screen;
    const int value = screen.Handle() ? GetDeviceCaps(screen.Handle(), LOGPIXELSY) : 0;
    return value > 0 ? value : 96;
  }();
  return pixelsPerInch;
}

// ---- Graphics objects

IMPLEMENT_CLASS(TGraphicsObject)

TGraphicsObject::~TGraphicsObject() {
  // Stock objects belong to the system and are never deleted here.
  if (handle_ && !handleIsStock_) DeleteObject(handle_);
}

// The listener runs first, while the old handle still exists: the canvas then puts its original
// object back into the device context. Only after that can the handle be deleted, because it is no
// longer selected. The next ObjectHandle call then makes a fresh one.
void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
  if (handle_ && !handleIsStock_) DeleteObject(handle_);
  handle_ = nullptr;
}

// Handles are made lazily, on first use after a change. A failure raises instead of leaving a null
// handle. The stock flag recorded here decides whether Changed and the destructor may delete the
// handle.
HGDIOBJ TGraphicsObject::ObjectHandle() {
  if (handle_ == nullptr) {
    HGDIOBJ handle = MakeHandle();
    if (handle == nullptr) {
      throw EInvalidGraphicOperation(Format("Cannot create a GDI object for %s", {ClassName()}));
    }
    handle_ = handle;
    handleIsStock_ = IsStock();
  }
  return handle_;
}

IMPLEMENT_CLASS(TFont)

TFont::TFont()
    : height_(-MulDiv(8, ScreenPixelsPerInch(), 72)), pixelsPerInch_(ScreenPixelsPerInch()) {}

// Size and Height describe the same value, and setting either one changes the other, so a
// description normally writes only one of them.
void TFont::DescribeClass(TClassBuilder<TFont>& c) {
  c.Property("Charset", &TFont::Charset, &TFont::SetCharset);
  c.ColorProperty("Color", &TFont::Color, &TFont::SetColor);
  c.Property("Height", &TFont::Height, &TFont::SetHeight);
  c.Property("Name", &TFont::Name, &TFont::SetName);
  c.Property("Pitch", &TFont::Pitch, &TFont::SetPitch);
  c.Property("Size", &TFont::Size, &TFont::SetSize);
  c.Property("Style", &TFont::Style, &TFont::SetStyle);
}

// Any source that is not a font goes to the base class. Every field is copied before Changed runs,
// so listeners hear of the change once.
void TFont::Assign(const TPersistent& source) {
  const TFont* font = dynamic_cast<const TFont*>(&source);
  if (font == nullptr) return TPersistent::Assign(source);
  name_ = font->name_;
  // The same size in points, whatever the other font's resolution.
  height_ = font->pixelsPerInch_ == pixelsPerInch_
                ? font->height_
                : MulDiv(font->height_, pixelsPerInch_, font->pixelsPerInch_);
  color_ = font->color_;
  style_ = font->style_;
  charset_ = font->charset_;
  pitch_ = font->pitch_;
  Changed();
}

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

// A negative height is the character height in pixels, as in LOGFONT; the constructor's 8 points
// at 96 pixels per inch give -11.
void TFont::SetHeight(std::int32_t height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

// For example, a height of -11 at 96 pixels per inch gives -MulDiv(-11, 72, 96) = 8 points.
std::int32_t TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }

// For example, 10 points at 96 pixels per inch become a height of -13. The value goes through
// SetHeight, so a size that rounds to the current height changes nothing.
void TFont::SetSize(std::int32_t size) { SetHeight(-MulDiv(size, pixelsPerInch_, 72)); }

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetCharset(TFontCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == pitch_) return;
  pitch_ = pitch;
  Changed();
}

// Only the resolution changes, not height_, so afterwards Size reads a different number of points.
// No change is announced. A value of zero or less is refused, because it is the divisor in Size
// and Assign.
void TFont::SetPixelsPerInch(int pixelsPerInch) {
  if (pixelsPerInch <= 0) throw EInvalidGraphicOperation("Invalid pixels per inch");
  pixelsPerInch_ = pixelsPerInch;
}

// A zero width lets the font mapper pick the width, and weight comes only from fsBold.
HGDIOBJ TFont::MakeHandle() {
  LOGFONTA font{};
  font.lfHeight = height_;
  font.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  font.lfItalic = style_.Contains(fsItalic);
  font.lfUnderline = style_.Contains(fsUnderline);
  font.lfStrikeOut = style_.Contains(fsStrikeOut);
  font.lfCharSet = charset_;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = pitch_ == fpFixed      ? FIXED_PITCH
                          : pitch_ == fpVariable ? VARIABLE_PITCH
                                                 : DEFAULT_PITCH;
  // The face name is cut to leave room for a terminator; because the structure is zero-filled, the
  // name always ends in a null.
  std::size_t length = std::min(name_.size(), sizeof font.lfFaceName - 1);
  std::memcpy(font.lfFaceName, name_.data(), length);
  return CreateFontIndirectA(&font);
}

IMPLEMENT_CLASS(TBrush)

void TBrush::DescribeClass(TClassBuilder<TBrush>& c) {
  c.ColorProperty("Color", &TBrush::Color, &TBrush::SetColor);
  c.Property("Style", &TBrush::Style, &TBrush::SetStyle);
}

void TBrush::Assign(const TPersistent& source) {
  const TBrush* brush = dynamic_cast<const TBrush*>(&source);
  if (brush == nullptr) return TPersistent::Assign(source);
  color_ = brush->color_;
  style_ = brush->style_;
  Changed();
}

void TBrush::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  // A colour makes a clear brush solid again, as people expect.
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

HGDIOBJ TBrush::MakeHandle() {
  // A clear brush uses the stock null brush instead of making a GDI object.
  if (style_ == bsClear) return GetStockObject(NULL_BRUSH);
  if (style_ == bsSolid) return CreateSolidBrush(ColorToRGB(color_));
  // Each hatch style maps onto an HS_ constant by its offset from bsHorizontal, so the styles from
  // bsHorizontal onward must keep the HS_ order.
  return CreateHatchBrush(static_cast<int>(style_) - bsHorizontal + HS_HORIZONTAL,
                          ColorToRGB(color_));
}

IMPLEMENT_CLASS(TPen)

void TPen::DescribeClass(TClassBuilder<TPen>& c) {
  c.ColorProperty("Color", &TPen::Color, &TPen::SetColor);
  c.Property("Style", &TPen::Style, &TPen::SetStyle);
  c.Property("Width", &TPen::Width, &TPen::SetWidth);
}

void TPen::Assign(const TPersistent& source) {
  const TPen* pen = dynamic_cast<const TPen*>(&source);
  if (pen == nullptr) return TPersistent::Assign(source);
  color_ = pen->color_;
  width_ = pen->width_;
  style_ = pen->style_;
  Changed();
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(std::int32_t width) {
  // A width of zero or less is drawn as 1.
  width = std::max(width, 1);
  if (width == width_) return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

// The pen styles are numbered as the PS_ constants.
HGDIOBJ TPen::MakeHandle() { return CreatePen(style_, width_, ColorToRGB(color_)); }

// ---- Canvas

class TCanvas::Guard {
 public:
  // It locks the canvas for one scope and unlocks it on every exit, including exceptions.
  explicit Guard(TCanvas& canvas) : canvas_(canvas) { canvas_.Lock(); }
  ~Guard() { canvas_.Unlock(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  TCanvas& canvas_;
};

TCanvas::TCanvas() {
  InitializeCriticalSection(&lock_);
  // Each callback clears its object's bit in state_, so that the object's next use in drawing
  // reselects its new handle.
  font_.OnChange = [this](TObject*) { ObjectChanged(kFont); };
  pen_.OnChange = [this](TObject*) { ObjectChanged(kPen); };
  brush_.OnChange = [this](TObject*) { ObjectChanged(kBrush); };
}

TCanvas::TCanvas(HDC dc, bool ownsDC) : TCanvas() {
  dc_ = dc;
  ownsDC_ = ownsDC;
}

// Deselecting happens before an owned device context is deleted. The callbacks are cleared before
// the lock goes, so no later change can reach a canvas without a lock.
TCanvas::~TCanvas() {
  HDC dc = dc_;
  DetachHandle();
  if (ownsDC_ && dc) DeleteDC(dc);
  font_.OnChange = nullptr;
  pen_.OnChange = nullptr;
  brush_.OnChange = nullptr;
  DeleteCriticalSection(&lock_);
}

// The critical section may be entered again by the same thread; lockCount_ counts how deep those
// entries are nested.
void TCanvas::Lock() {
  EnterCriticalSection(&lock_);
  ++lockCount_;
}

bool TCanvas::TryLock() {
  if (!TryEnterCriticalSection(&lock_)) return false;
  ++lockCount_;
  return true;
}

// Unlocked runs only when the outermost lock is released and no raw handle has been handed out
// (pinned_).
void TCanvas::Unlock() {
  // Unlocked runs while the lock is still held, and must not end it by raising.
  if (lockCount_ == 1 && !pinned_) {
    try {
      Unlocked();
    } catch (...) {
    }
  }
  --lockCount_;
  LeaveCriticalSection(&lock_);
}

// CreateHandle is a hook that may leave the canvas without a device context; drawing then fails
// here with an exception rather than on a null handle.
HDC TCanvas::RequireHandle() {
  if (dc_ == nullptr) CreateHandle();
  if (dc_ == nullptr) throw EInvalidGraphicOperation("Canvas does not allow drawing");
  return dc_;
}

// When the caller holds no lock of its own, the returned handle is pinned. Unlock then stops
// releasing the device context behind the caller's back, until ClearPin is called.
HDC TCanvas::Handle() {
  Guard guard(*this);
  bool unlocked = lockCount_ == 1;  // only our own guard holds it
  HDC dc = RequireHandle();
  if (unlocked) pinned_ = true;
  return dc;
}

// A device context set from outside is never owned, so the canvas never deletes it.
void TCanvas::SetHandle(HDC dc) {
  Guard guard(*this);
  if (dc == dc_) return;
  HDC old = dc_;
  DetachHandle();
  if (ownsDC_ && old) DeleteDC(old);
  ownsDC_ = false;
  dc_ = dc;
}

// Putting back the objects that were selected first frees the font, pen and brush to be changed or
// deleted.
void TCanvas::Deselect() {
  if (dc_ == nullptr) return;
  if (state_ & kFont) SelectObject(dc_, oldFont_);
  if (state_ & kPen) SelectObject(dc_, oldPen_);
  if (state_ & kBrush) SelectObject(dc_, oldBrush_);
  state_ = 0;
  oldFont_ = oldPen_ = oldBrush_ = nullptr;
}

void TCanvas::DetachHandle() {
  Guard guard(*this);
  Deselect();
  dc_ = nullptr;
}

// For example, after a pen change only the kPen bit is cleared, so the font and brush stay
// selected.
void TCanvas::ObjectChanged(unsigned state) {
  Guard guard(*this);
  if (dc_ == nullptr || (state_ & state) == 0) return;
  // Put the original back so the old object can be deleted.
  SelectObject(dc_, state == kFont ? oldFont_ : state == kPen ? oldPen_ : oldBrush_);
  state_ &= ~state;
}

// The original object is remembered only on the first selection, so Deselect restores what the
// device context held before the canvas drew on it. Callers hold the lock.
void TCanvas::RequireState(unsigned state) {
  HDC dc = RequireHandle();
  if ((state & kFont) && !(state_ & kFont)) {
    oldFont_ = SelectObject(dc, font_.Handle());
    state_ |= kFont;
  }
  if ((state & kPen) && !(state_ & kPen)) {
    oldPen_ = SelectObject(dc, pen_.Handle());
    state_ |= kPen;
  }
  if ((state & kBrush) && !(state_ & kBrush)) {
    oldBrush_ = SelectObject(dc, brush_.Handle());
    state_ |= kBrush;
  }
}

namespace {

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

void TCanvas::FillRect(const TRect& rect) {
  Guard guard(*this);
  // RequireState goes through RequireHandle, so dc_ is known to be valid in the calls that follow.
  RequireState(kBrush);
  RECT r = ToRECT(rect);
  ::FillRect(dc_, &r, brush_.Handle());
}

void TCanvas::FrameRect(const TRect& rect) {
  Guard guard(*this);
  RequireState(kBrush);
  RECT r = ToRECT(rect);
  ::FrameRect(dc_, &r, brush_.Handle());
}

void TCanvas::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom) {
  Guard guard(*this);
  RequireState(kPen | kBrush);
  ::Rectangle(dc_, left, top, right, bottom);
}

void TCanvas::Rectangle(const TRect& rect) {
  Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::Ellipse(const TRect& rect) {
  Guard guard(*this);
  RequireState(kPen | kBrush);
  ::Ellipse(dc_, rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  // With fewer than two points nothing is drawn. The points are converted before the lock is
  // taken, so the lock is not held while allocating.
  if (points.size() < 2) return;
  std::vector<POINT> corners;
  corners.reserve(points.size());
  for (const TPoint& point : points) corners.push_back(POINT{point.X, point.Y});
  Guard guard(*this);
  RequireState(kPen | kBrush);
  ::Polygon(dc_, corners.data(), static_cast<int>(corners.size()));
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) {
  Guard guard(*this);
  MoveToEx(RequireHandle(), x, y, nullptr);
  // The position is also kept in the canvas, because the device context can change before the next
  // LineTo.
  penPos_ = Point(x, y);
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  Guard guard(*this);
  RequireState(kPen);
  // The device context may have been replaced since MoveTo: start from our position.
  MoveToEx(dc_, penPos_.X, penPos_.Y, nullptr);
  ::LineTo(dc_, x, y);
  penPos_ = Point(x, y);
}

// A clear brush draws text with no background box. The pen position ends just after the text, for
// example at x + 40 when the text is 40 pixels wide.
void TCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
  Guard guard(*this);
  RequireState(kFont | kBrush);
  SetTextColor(dc_, ColorToRGB(font_.Color()));
  if (brush_.Style() == bsClear) {
    SetBkMode(dc_, TRANSPARENT);
  } else {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, ColorToRGB(brush_.Color()));
  }
  TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
  SIZE size{};
  GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
  penPos_ = Point(x + size.cx, y);
}

// Text is clipped to rect, and with a solid brush the whole rect is filled with the brush colour.
// Unlike TextOut, the pen position does not move.
void TCanvas::TextRect(const TRect& rect, std::int32_t x, std::int32_t y, const std::string& text) {
  Guard guard(*this);
  RequireState(kFont | kBrush);
  SetTextColor(dc_, ColorToRGB(font_.Color()));
  UINT options = ETO_CLIPPED;
  if (brush_.Style() == bsClear) {
    SetBkMode(dc_, TRANSPARENT);
  } else {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, ColorToRGB(brush_.Color()));
    options |= ETO_OPAQUE;
  }
  RECT r = ToRECT(rect);
  ExtTextOutA(dc_, x, y, options, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
}

TSize TCanvas::TextExtent(const std::string& text) {
  Guard guard(*this);
  RequireState(kFont);
  SIZE size{};
  GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
  return TSize{size.cx, size.cy};
}

// Both canvases stay locked for the whole copy, and copyMode_ is the raster operation used. A copy
// at the same size uses BitBlt; any other size is stretched.
void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  Guard guard(*this);
  Guard sourceGuard(source);
  HDC target = RequireHandle();
  HDC from = source.RequireHandle();
  if (dest.Width() == sourceRect.Width() && dest.Height() == sourceRect.Height()) {
    BitBlt(target, dest.Left, dest.Top, dest.Width(), dest.Height(), from, sourceRect.Left,
           sourceRect.Top, copyMode_);
    return;
  }
  // The default stretch mode (black on white) spoils colour pictures.
  int oldMode = SetStretchBltMode(target, COLORONCOLOR);
  StretchBlt(target, dest.Left, dest.Top, dest.Width(), dest.Height(), from, sourceRect.Left,
             sourceRect.Top, sourceRect.Width(), sourceRect.Height(), copyMode_);
  // SetStretchBltMode answers 0 on failure, and in that case there is no old mode to restore.
  if (oldMode) SetStretchBltMode(target, oldMode);
}

void TCanvas::Draw(std::int32_t x, std::int32_t y, TCanvas& source, const TRect& sourceRect) {
  // It copies at the source's own size, with its top left corner at (x, y).
  CopyRect(Bounds(x, y, sourceRect.Width(), sourceRect.Height()), source, sourceRect);
}

// While a paint device context is set, this is the area being repainted, in logical coordinates.
TRect TCanvas::ClipRect() {
  Guard guard(*this);
  RECT r{};
  GetClipBox(RequireHandle(), &r);
  return Rect(r.left, r.top, r.right, r.bottom);
}

// ---- Window canvas

TWindowCanvas::TWindowCanvas(HWND window) : window_(window) {}

TWindowCanvas::~TWindowCanvas() {
  // Clearing painting_ first lets ReleaseWindowDC give back a window device context. A paint
  // device context is only detached here, never released.
  Lock();
  painting_ = false;
  ReleaseWindowDC();
  DetachHandle();
  Unlock();
}

// The framework objects are deselected before the device context goes back to the window, and
// clearing the pin lets a later Handle call pin again.
void TWindowCanvas::ReleaseWindowDC() {
  if (windowDC_ == nullptr) return;
  DetachHandle();
  ReleaseDC(window_, windowDC_);
  windowDC_ = nullptr;
  ClearPin();
}

void TWindowCanvas::SetWindow(HWND window) {
  TCanvasLock lock(*this);
  // A device context taken for the old window is given back before the window changes.
  ReleaseWindowDC();
  window_ = window;
}

void TWindowCanvas::CreateHandle() {
  // While painting, no window device context is taken, so the paint device context stays in place.
  // The thread that took the device context is recorded, because Unlocked checks it.
  if (painting_ || window_ == nullptr) return;
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  windowDC_ = dc;
  dcThread_ = GetCurrentThreadId();
  SetHandle(dc);
}

void TWindowCanvas::Unlocked() {
  // Only the thread that took the window device context gives it back, and only when that thread's
  // outermost lock ends.
  if (!painting_ && windowDC_ != nullptr && dcThread_ == GetCurrentThreadId()) ReleaseWindowDC();
}

void TWindowCanvas::BeginPainting(HDC paintDC) {
  TCanvasLock lock(*this);
  // A window device context held from drawing between paints is given back first. painting_ then
  // stops CreateHandle and Unlocked from replacing the paint device context.
  ReleaseWindowDC();
  painting_ = true;
  SetHandle(paintDC);
}

void TWindowCanvas::EndPainting() {
  TCanvasLock lock(*this);
  // The paint device context is detached but not deleted or released, since SetHandle never made
  // the canvas its owner.
  DetachHandle();
  painting_ = false;
}
