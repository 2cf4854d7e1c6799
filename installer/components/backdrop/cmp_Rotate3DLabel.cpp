// A label drawn by its parent that shows its caption at any angle, raised, sunken or
// shadowed: the product banner over the installer's backdrop.
#include "installer/components/backdrop/cmp_Rotate3DLabel.h"

#include <cmath>
#include <string>

#include "framework/Properties.h"

namespace {

TRotate3DLabel* taggedLabel = nullptr;

// The caption's box grows by this much around the text when the label is opaque.
constexpr int kBoxExtraWidth = 10;
constexpr int kBoxExtraHeight = 7;

// A font made for one paint, deleted when this goes; once selected into a device context,
// the font it replaced there comes back first.
class TRotatedFont {
 public:
  explicit TRotatedFont(const LOGFONTA& font) : font_(CreateFontIndirectA(&font)) {}
  ~TRotatedFont() {
    if (dc_ != nullptr) SelectObject(dc_, old_);
    if (font_ != nullptr) DeleteObject(font_);
  }
  TRotatedFont(const TRotatedFont&) = delete;
  TRotatedFont& operator=(const TRotatedFont&) = delete;

  bool Made() const { return font_ != nullptr; }
  void SelectInto(HDC dc) {
    dc_ = dc;
    old_ = SelectObject(dc, font_);
  }

 private:
  HFONT font_;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The object's handle, or the stock object that draws nothing when the system cannot make
// it (it is out of GDI objects): a paint has nobody to tell, so it draws what it can.
template <class TGraphic>
HGDIOBJ HandleOrNothing(TGraphic& object, int nothing) {
  try {
    return object.Handle();
  } catch (const EInvalidGraphicOperation&) {
    return GetStockObject(nothing);
  }
}

// Fills the polygon through points, its edges included, in color; the inside without its
// brush, or the edges without their pen, are left out.
void FillPolygon(HDC dc, const POINT* points, int count, TColor color) {
  TBrush brush;
  brush.SetColor(color);
  TPen pen;
  pen.SetColor(color);
  HGDIOBJ oldBrush = SelectObject(dc, HandleOrNothing(brush, NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, HandleOrNothing(pen, NULL_PEN));
  Polygon(dc, points, count);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

}  // namespace

TRotate3DLabel* TaggedLabel() { return taggedLabel; }

LOGFONTA RotatedLogFont(TFont& font, std::int32_t angle) {
  LOGFONTA logFont{};
  if (GetObjectA(font.Handle(), sizeof logFont, &logFont) == 0) {
    throw EInvalidGraphicOperation("Cannot read the label's font");
  }
  logFont.lfEscapement = angle * 10;
  logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  return logFont;
}

const TEnumInfo& EnumInfoOf(T3DEffectShort) {
  static const TEnumInfo info("T3DEffectShort", {{"A3dNormal", A3dNormal},
                                                 {"A3dResit", A3dResit},
                                                 {"A3dRaised", A3dRaised},
                                                 {"A3dShadowed", A3dShadowed}});
  return info;
}

// ---- TLabelStyle

IMPLEMENT_CLASS(TLabelStyle)

void TLabelStyle::DescribeClass(TClassBuilder<TLabelStyle>& c) {
  c.Property("Angle", &TLabelStyle::Angle, &TLabelStyle::SetAngle);
  c.Property("AStyle3D", &TLabelStyle::AStyle3D, &TLabelStyle::SetAStyle3D);
  c.ColorProperty("AShadeRightBottom", &TLabelStyle::AShadeRightBottom,
                  &TLabelStyle::SetAShadeRightBottom);
  c.ColorProperty("AShadeLeftTop", &TLabelStyle::AShadeLeftTop, &TLabelStyle::SetAShadeLeftTop);
  c.Property("AShadeLTSet", &TLabelStyle::AShadeLTSet, &TLabelStyle::SetAShadeLTSet);
  c.Property("AHShadeOffSet", &TLabelStyle::AHShadeOffSet, &TLabelStyle::SetAHShadeOffSet);
  c.Property("AVShadeOffSet", &TLabelStyle::AVShadeOffSet, &TLabelStyle::SetAVShadeOffSet);
  c.Event("OnChange", &TLabelStyle::OnChange);
}

void TLabelStyle::Changed() {
  if (OnChange) OnChange(this);
}

void TLabelStyle::SetAStyle3D(T3DEffectShort style) {
  if (style == style3D_) return;
  style3D_ = style;
  Changed();
}

void TLabelStyle::SetAngle(std::int32_t angle) {
  if (angle == angle_) return;
  angle_ = angle < 0 || angle >= 360 ? 0 : angle;
  Changed();
}

void TLabelStyle::SetAShadeRightBottom(TColor color) {
  if (color == shadeRightBottom_) return;
  shadeRightBottom_ = color;
  Changed();
}

void TLabelStyle::SetAShadeLeftTop(TColor color) {
  if (shadeLTSet_ || color == shadeLeftTop_) return;
  shadeLeftTop_ = color;
  Changed();
}

void TLabelStyle::SetAShadeLTSet(bool set) {
  const bool changed = set != shadeLTSet_;
  if (changed) {
    shadeLTSet_ = set;
    if (set) {
      savedShadeLeftTop_ = shadeLeftTop_;
      shadeLeftTop_ = clWhite;
    } else {
      shadeLeftTop_ = savedShadeLeftTop_;
    }
  }
  // The picture changes only where an upper-left shade is drawn in a colour other than
  // white; switching off brings that colour back, so it repaints as well.
  const bool shaded = style3D_ == A3dResit || style3D_ == A3dRaised;
  if ((shadeLTSet_ || changed) && shaded && savedShadeLeftTop_ != clWhite) Changed();
}

void TLabelStyle::SetAHShadeOffSet(std::int32_t offset) {
  if (offset == hShadeOffset_) return;
  hShadeOffset_ = offset;
  if (style3D_ == A3dShadowed) Changed();
}

void TLabelStyle::SetAVShadeOffSet(std::int32_t offset) {
  if (offset == vShadeOffset_) return;
  vShadeOffset_ = offset;
  if (style3D_ == A3dShadowed) Changed();
}

void TLabelStyle::Assign(const TPersistent& source) {
  const auto* style = dynamic_cast<const TLabelStyle*>(&source);
  if (style == nullptr) return TPersistent::Assign(source);
  angle_ = style->angle_;
  style3D_ = style->style3D_;
  shadeRightBottom_ = style->shadeRightBottom_;
  shadeLeftTop_ = style->shadeLeftTop_;
  shadeLTSet_ = style->shadeLTSet_;
  hShadeOffset_ = style->hShadeOffset_;
  vShadeOffset_ = style->vShadeOffset_;
  Changed();
}

// ---- TRotate3DLabel

IMPLEMENT_CLASS(TRotate3DLabel)

TRotate3DLabel::TRotate3DLabel(TComponent* owner) : TGraphicControl(owner) {
  Font()->SetName("Arial");
  Font()->SetStyle({fsBold});
  labelStyle_.OnChange = [this](TObject* sender) { StyleChanged(sender); };
  // A label placed by the form designer becomes the tagged one when none is.
  if (owner != nullptr && owner->ComponentState().Contains(csDesigning) && taggedLabel == nullptr) {
    SetTag(-1);
  }
}

TRotate3DLabel::~TRotate3DLabel() {
  labelStyle_.OnChange = nullptr;
  if (taggedLabel == this) taggedLabel = nullptr;
}

void TRotate3DLabel::DescribeClass(TClassBuilder<TRotate3DLabel>& c) {
  c.Property("Alignment", &TRotate3DLabel::Alignment, &TRotate3DLabel::SetAlignment);
  c.Property("LabelStyle", &TRotate3DLabel::LabelStyle);
  c.Property("MyTransparent", &TRotate3DLabel::MyTransparent, &TRotate3DLabel::SetMyTransparent);
  c.Property("ParentColor", &TRotate3DLabel::ParentColor, &TRotate3DLabel::SetParentColor);
  c.Property("Tag", &TRotate3DLabel::Tag, &TRotate3DLabel::SetTag);
}

void TRotate3DLabel::SetText(const std::string& text) {
  if (text == Caption()) return;
  TGraphicControl::SetText(text);
  Invalidate();
}

void TRotate3DLabel::StyleChanged(TObject*) {
  if (!painting_) Invalidate();
}

void TRotate3DLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Invalidate();
}

void TRotate3DLabel::SetLabelStyle(const TLabelStyle& style) {
  labelStyle_.Assign(style);
  Invalidate();
}

void TRotate3DLabel::SetMyTransparent(bool transparent) {
  if (transparent == myTransparent_) return;
  myTransparent_ = transparent;
  if (!transparent) TRotate3DLabel::SetColor(ShownColor());
  Invalidate();
}

void TRotate3DLabel::SetParentColor(bool parentColor) {
  if (parentColor == parentColor_) return;
  parentColor_ = parentColor;
  Invalidate();
}

void TRotate3DLabel::SetColor(TColor color) {
  parentColor_ = false;
  TGraphicControl::SetColor(color);
  Invalidate();
}

TColor TRotate3DLabel::ShownColor() const {
  return parentColor_ && Parent() != nullptr ? Parent()->Color() : Color();
}

void TRotate3DLabel::SetTag(std::int32_t tag) {
  if (tag == Tag()) return;
  if (tag == -1) {
    if (taggedLabel != nullptr) taggedLabel->SetTag(0);
    TComponent::SetTag(tag);
    taggedLabel = this;
    return;
  }
  TComponent::SetTag(tag);
  if (taggedLabel == this) taggedLabel = nullptr;
}

void TRotate3DLabel::Assign(const TPersistent& source) {
  const auto* label = dynamic_cast<const TRotate3DLabel*>(&source);
  if (label == nullptr) return TGraphicControl::Assign(source);
  // The framework hands out a control's font only through a non-const accessor; it is
  // only read here.
  auto& from = const_cast<TRotate3DLabel&>(*label);
  SetCaption(from.Caption());
  labelStyle_.Assign(from.labelStyle_);
  Font()->Assign(*from.Font());
  SetBounds(from.Left(), from.Top(), from.Width(), from.Height());
  myTransparent_ = from.myTransparent_;
}

void TRotate3DLabel::Paint(TCanvas& canvas) {
  TCanvasLock lock(canvas);
  const std::int32_t angle = labelStyle_.Angle();
  const double radians = angle * DegToRad;
  cosAngle_ = std::cos(radians);
  sinAngle_ = std::sin(radians);
  const TColor textColor = Font()->Color();

  // An opaque label has no 3-D effect, and keeps it flat from now on.
  if (!myTransparent_) {
    painting_ = true;
    labelStyle_.SetAStyle3D(A3dNormal);
    painting_ = false;
  }
  int leftTop = 0;
  int rightBottom = 0;
  if (labelStyle_.AStyle3D() == A3dRaised) {
    leftTop = -1;
    rightBottom = 1;
  } else if (labelStyle_.AStyle3D() == A3dResit) {
    leftTop = 1;
    rightBottom = -1;
  }

  canvas.Font().Assign(*Font());
  canvas.Brush().SetStyle(bsClear);
  // Without its fonts (the system is out of them) the label is left undrawn this time: a
  // paint has nobody to tell, and the window must go on working.
  const std::string caption = Caption();
  LOGFONTA rotated{};
  TSize size;
  try {
    rotated = RotatedLogFont(canvas.Font(), angle);
    size = canvas.TextExtent(caption);
  } catch (const EInvalidGraphicOperation&) {
    return;
  }
  TRotatedFont font(rotated);
  if (!font.Made()) return;

  const std::int32_t w = size.cx;
  const std::int32_t h = size.cy;
  const std::int32_t cx = Width() / 2;
  const std::int32_t cy = Height() / 2;
  // Centred, the caption's middle lies on the label's; the other alignments move it
  // sideways from there.
  const std::int32_t centredX = cx - static_cast<std::int32_t>(w * 0.5 * cosAngle_) -
                                static_cast<std::int32_t>(h * 0.5 * sinAngle_);
  std::int32_t x = centredX;
  if (alignment_ == taLeftJustify) {
    x = 0;
  } else if (alignment_ == taRightJustify) {
    x = Width() - w;
  }
  const std::int32_t y = static_cast<std::int32_t>(w * 0.5 * sinAngle_) + cy -
                         static_cast<std::int32_t>(h * 0.5 * cosAngle_);

  HDC dc = canvas.Handle();
  if (!myTransparent_) {
    // The text's box, a little larger, turned about the caption's middle, which is the
    // label's centre moved as far as the alignment moved the caption.
    const std::int32_t boxX = cx + (x - centredX);
    const double w2 = w + kBoxExtraWidth;
    const double h2 = h + kBoxExtraHeight;
    const auto a = static_cast<LONG>(w2 * 0.5 * cosAngle_);
    const auto b = static_cast<LONG>(h2 * 0.5 * sinAngle_);
    const auto c = static_cast<LONG>(w2 * 0.5 * sinAngle_);
    const auto d = static_cast<LONG>(h2 * 0.5 * cosAngle_);
    const POINT box[] = {{boxX - a - b, cy + c - d},
                         {boxX + a - b, cy - c - d},
                         {boxX + a + b, cy - c + d},
                         {boxX - a + b, cy + c + d}};
    FillPolygon(dc, box, 4, ShownColor());
  }

  font.SelectInto(dc);
  SetBkMode(dc, TRANSPARENT);
  auto draw = [&](TColor color, std::int32_t left, std::int32_t top) {
    SetTextColor(dc, ColorToRGB(color));
    TextOutA(dc, left, top, caption.data(), static_cast<int>(caption.size()));
  };
  switch (labelStyle_.AStyle3D()) {
    case A3dResit:
    case A3dRaised:
      draw(labelStyle_.AShadeLeftTop(), x + leftTop, y + leftTop);
      draw(labelStyle_.AShadeRightBottom(), x + rightBottom, y + rightBottom);
      break;
    case A3dShadowed:
      draw(labelStyle_.AShadeRightBottom(), x + labelStyle_.AHShadeOffSet(),
           y + labelStyle_.AVShadeOffSet());
      break;
    case A3dNormal:
      break;
  }
  draw(textColor, x, y);
}
