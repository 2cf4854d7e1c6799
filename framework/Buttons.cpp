// Bitmap buttons, drawn by us over an owner-drawn BUTTON window.
#include "framework/Buttons.h"

#include <algorithm>

#include "framework/DeviceContext.h"
#include "framework/Properties.h"

// Maps each TBitBtnKind name to its value, so the Kind property can be read and written by name.
const TEnumInfo& EnumInfoOf(TBitBtnKind) {
  static const TEnumInfo info("TBitBtnKind", {{"bkCustom", bkCustom},
                                              {"bkOK", bkOK},
                                              {"bkCancel", bkCancel},
                                              {"bkHelp", bkHelp},
                                              {"bkYes", bkYes},
                                              {"bkNo", bkNo},
                                              {"bkClose", bkClose},
                                              {"bkAbort", bkAbort},
                                              {"bkRetry", bkRetry},
                                              {"bkIgnore", bkIgnore},
                                              {"bkAll", bkAll}});
  return info;
}

const TEnumInfo& EnumInfoOf(TButtonLayout) {
  static const TEnumInfo info("TButtonLayout", {{"blGlyphLeft", blGlyphLeft},
                                                {"blGlyphRight", blGlyphRight},
                                                {"blGlyphTop", blGlyphTop},
                                                {"blGlyphBottom", blGlyphBottom}});
  return info;
}

IMPLEMENT_CLASS(TBitBtn)

BEGIN_MESSAGE_MAP(TBitBtn)
  MESSAGE_HANDLER(CN_BASE + WM_DRAWITEM, CNDrawItem)
  MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDblClk)
END_MESSAGE_MAP()

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {
  // Any change to the glyph picture repaints the button.
  glyph_.OnChange = [this](TObject*) { Invalidate(); };
}

// Clearing the handler here means nothing the glyph does after this point can call Invalidate on
// the button being destroyed.
TBitBtn::~TBitBtn() { glyph_.OnChange = nullptr; }

void TBitBtn::DescribeClass(TClassBuilder<TBitBtn>& c) {
  c.Property("Glyph", &TBitBtn::Glyph);
  c.Property("Kind", &TBitBtn::Kind, &TBitBtn::SetKind);
  c.Property("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout);
  c.Property("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin);
  c.Property("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing);
  c.Property("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs);
}

void TBitBtn::CreateParams(TCreateParams& params) {
  TButton::CreateParams(params);
  // Replaces only the button-type bits with BS_OWNERDRAW, so the system asks for WM_DRAWITEM and
  // the reflected message reaches CNDrawItem; the other style bits stay as TButton set them.
  params.Style = (params.Style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  // Indexed by the kind's enum value, so the order must follow TBitBtnKind; bkHelp, bkClose and
  // bkAll give mrNone, and bkCustom leaves the current modal result unchanged.
  static const TModalResult results[] = {mrNone, mrOk,    mrCancel, mrNone,   mrYes, mrNo,
                                         mrNone, mrAbort, mrRetry,  mrIgnore, mrNone};
  if (kind != bkCustom) SetModalResult(results[kind]);
  if (kind == bkCancel) SetCancel(true);
}

void TBitBtn::SetLayout(TButtonLayout layout) {
  layout_ = layout;
  Invalidate();
}

void TBitBtn::SetMargin(std::int32_t margin) {
  // Anything below -1 becomes -1 (centred); for example, -5 gives -1.
  margin_ = std::max(margin, -1);
  Invalidate();
}

void TBitBtn::SetSpacing(std::int32_t spacing) {
  spacing_ = spacing;
  Invalidate();
}

void TBitBtn::SetNumGlyphs(std::int32_t count) {
  // Keeps the count between 1 and 4, so Draw never divides the glyph width by zero; for example, 0
  // gives 1 and 9 gives 4.
  numGlyphs_ = std::clamp(count, 1, 4);
  Invalidate();
}

void TBitBtn::WMLButtonDblClk(TMessage& message) {
  // Turns the second click of a quick pair into a button-down, so it presses the button as a
  // normal click does.
  message.Msg = WM_LBUTTONDOWN;
  WMLButtonDown(message);
}

void TBitBtn::CNDrawItem(TMessage& message) {
  // The DRAWITEMSTRUCT arrives in LParam, and a TRUE result tells the system the item was drawn.
  Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
  message.Result = TRUE;
}

void TBitBtn::Draw(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  // A default or focused button gets a one-pixel black frame, and everything after it is drawn
  // inside the shrunk rectangle.
  if (Default() || (item.itemState & ODS_FOCUS)) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  // When pressed, the glyph and caption move one pixel right and down, so the contents look pushed
  // in.
  if (pressed) OffsetRect(&r, 1, 1);

  TFont font;
  font.Assign(*Font());
  // A copy of the control's Font is selected into the DC, so the caption is measured and drawn
  // with it.
  const TSelectedObject selectFont(dc, font.Handle());
  const std::string caption = Caption();
  // DT_CALCRECT only measures the text: right and bottom get the caption's width and height. An
  // empty caption stays 0 x 0.
  RECT textSize{0, 0, 0, 0};
  if (!caption.empty()) {
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &textSize,
              DT_CALCRECT | DT_SINGLELINE);
  }
  // The picture holds NumGlyphs glyphs side by side; for example, a 64-pixel-wide picture with 4
  // glyphs gives 16 per glyph.
  const std::int32_t glyphWidth = glyph_.Empty() ? 0 : glyph_.Width() / numGlyphs_;
  const std::int32_t glyphHeight = glyph_.Empty() ? 0 : glyph_.Height();
  // Spacing counts only when both a glyph and a caption are shown.
  const std::int32_t gap = glyphWidth > 0 && !caption.empty() ? spacing_ : 0;
  const bool across = layout_ == blGlyphLeft || layout_ == blGlyphRight;
  // For example, a 16 x 16 glyph, a gap of 4 and 40 x 13 text give a 60 x 16 block for left or
  // right layouts, and 40 x 33 for top or bottom ones.
  const std::int32_t width = across ? glyphWidth + gap + textSize.right
                                    : std::max<std::int32_t>(glyphWidth, textSize.right);
  const std::int32_t height = across ? std::max<std::int32_t>(glyphHeight, textSize.bottom)
                                     : glyphHeight + gap + textSize.bottom;
  const std::int32_t areaWidth = r.right - r.left;
  const std::int32_t areaHeight = r.bottom - r.top;
  // The block is centred by default; for example, a 75-pixel area with a 60-pixel block gives left
  // = r.left + 7.
  std::int32_t left = r.left + (areaWidth - width) / 2;
  std::int32_t top = r.top + (areaHeight - height) / 2;
  // A margin moves the block only along the layout's own direction; the other direction stays
  // centred.
  if (margin_ >= 0) {
    if (layout_ == blGlyphLeft) left = r.left + margin_;
    if (layout_ == blGlyphRight) left = r.right - margin_ - width;
    if (layout_ == blGlyphTop) top = r.top + margin_;
    if (layout_ == blGlyphBottom) top = r.bottom - margin_ - height;
  }
  // These positions suit blGlyphLeft: the glyph comes first, the text follows after the gap, and
  // both are centred in the block's height.
  POINT glyphAt{left, top + (height - glyphHeight) / 2};
  POINT textAt{left + glyphWidth + gap, top + (height - textSize.bottom) / 2};
  switch (layout_) {
    case blGlyphLeft:
      break;
    case blGlyphRight:
      textAt = {left, top + (height - textSize.bottom) / 2};
      glyphAt = {left + textSize.right + gap, top + (height - glyphHeight) / 2};
      break;
    case blGlyphTop:
      glyphAt = {left + (width - glyphWidth) / 2, top};
      textAt = {left + (width - textSize.right) / 2, top + glyphHeight + gap};
      break;
    case blGlyphBottom:
      textAt = {left + (width - textSize.right) / 2, top};
      glyphAt = {left + (width - glyphWidth) / 2, top + textSize.bottom + gap};
      break;
  }
  if (glyphWidth > 0) glyph_.DrawTransparent(dc, glyphAt.x, glyphAt.y, glyphWidth);
  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    // Only the text turns grey when the button is disabled; the glyph is drawn the same either
    // way.
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT textRect{textAt.x, textAt.y, textAt.x + textSize.right, textAt.y + textSize.bottom};
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &textRect, DT_SINGLELINE);
  }
  if (item.itemState & ODS_FOCUS) {
    // The focus rectangle is measured from the original item rectangle, 4 pixels in, so the
    // default frame and the pressed offset do not move it.
    RECT focus = item.rcItem;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
  }
}
