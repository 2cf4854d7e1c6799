// The installer's full-screen background: a panel painted as a two-colour gradient in bands.
#include "installer/components/backdrop/cmp_TBackDrop.h"

#include "framework/Properties.h"

namespace {

TBackdrop* taggedBackdrop = nullptr;

// Bands per gradient: one for each step of an 8-bit colour component.
constexpr int kBands = 256;

}  // namespace

TBackdrop* TaggedBackdrop() { return taggedBackdrop; }

const TEnumInfo& EnumInfoOf(TDirection) {
  static const TEnumInfo info("TDirection", {{"bdUp", bdUp},
                                             {"bdDown", bdDown},
                                             {"bdLeft", bdLeft},
                                             {"bdRight", bdRight},
                                             {"bdHorzIn", bdHorzIn},
                                             {"bdHorzOut", bdHorzOut},
                                             {"bdVertIn", bdVertIn},
                                             {"bdVertOut", bdVertOut}});
  return info;
}

IMPLEMENT_CLASS(TBackdrop)

BEGIN_MESSAGE_MAP(TBackdrop)
  MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd)
END_MESSAGE_MAP()

TBackdrop::TBackdrop(TComponent* owner) : TPanel(owner) {
  // A backdrop fills its parent unless told otherwise.
  SetAlign(alClient);
  // A backdrop placed by the form designer becomes the tagged one when none is.
  if (owner != nullptr && owner->ComponentState().Contains(csDesigning) &&
      taggedBackdrop == nullptr) {
    SetTag(-1);
  }
}

TBackdrop::~TBackdrop() {
  if (taggedBackdrop == this) taggedBackdrop = nullptr;
}

void TBackdrop::DescribeClass(TClassBuilder<TBackdrop>& c) {
  c.Property("Direction", &TBackdrop::Direction, &TBackdrop::SetDirection);
  c.ColorProperty("EndColor", &TBackdrop::EndColor, &TBackdrop::SetEndColor);
  c.ColorProperty("StartColor", &TBackdrop::StartColor, &TBackdrop::SetStartColor);
  c.Property("Tag", &TBackdrop::Tag, &TBackdrop::SetTag);
  // What the panel shows but a backdrop does not draw stays out of the published list.
  c.Property("Caption", &TControl::Caption, &TControl::SetCaption).Hidden();
  c.ColorProperty("Color", &TControl::Color, &TControl::SetColor).Hidden();
  c.Property("Font", &TControl::Font).Hidden();
  c.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Hidden();
  c.Property("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Hidden();
  c.Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Hidden();
  c.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Hidden();
  c.Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Hidden();
  c.Event("OnClick", &TControl::OnClick, &TControl::OnClick).Hidden();
  c.Event("OnMouseDown", &TControl::OnMouseDown, &TControl::OnMouseDown).Hidden();
  c.Event("OnMouseMove", &TControl::OnMouseMove, &TControl::OnMouseMove).Hidden();
  c.Event("OnMouseUp", &TControl::OnMouseUp, &TControl::OnMouseUp).Hidden();
  c.Event("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::OnKeyDown).Hidden();
  c.Event("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::OnKeyUp).Hidden();
  c.Event("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::OnKeyPress).Hidden();
}

void TBackdrop::SetDirection(TDirection direction) {
  if (direction == direction_) return;
  direction_ = direction;
  Repaint();
}

void TBackdrop::SetStartColor(TColor color) {
  if (color == startColor_) return;
  startColor_ = color;
  Repaint();
}

void TBackdrop::SetEndColor(TColor color) {
  if (color == endColor_) return;
  endColor_ = color;
  Repaint();
}

void TBackdrop::SetTag(std::int32_t tag) {
  if (tag == Tag()) return;
  if (tag == -1) {
    if (taggedBackdrop != nullptr) taggedBackdrop->SetTag(0);
    TComponent::SetTag(tag);
    taggedBackdrop = this;
    return;
  }
  TComponent::SetTag(tag);
  if (taggedBackdrop == this) taggedBackdrop = nullptr;
}

void TBackdrop::Assign(const TPersistent& source) {
  const auto* backdrop = dynamic_cast<const TBackdrop*>(&source);
  if (backdrop == nullptr) return TPanel::Assign(source);
  direction_ = backdrop->direction_;
  endColor_ = backdrop->endColor_;
  startColor_ = backdrop->startColor_;
  SetAlign(backdrop->Align());
  Invalidate();
}

void TBackdrop::Paint(TCanvas& canvas) {
  switch (direction_) {
    case bdUp:
      return PaintGradient(canvas, startColor_, endColor_, false, false);
    case bdDown:
      return PaintGradient(canvas, endColor_, startColor_, false, false);
    case bdLeft:
      return PaintGradient(canvas, startColor_, endColor_, true, false);
    case bdRight:
      return PaintGradient(canvas, endColor_, startColor_, true, false);
    case bdHorzIn:
      return PaintGradient(canvas, endColor_, startColor_, false, true);
    case bdHorzOut:
      return PaintGradient(canvas, startColor_, endColor_, false, true);
    case bdVertIn:
      return PaintGradient(canvas, startColor_, endColor_, true, true);
    case bdVertOut:
      return PaintGradient(canvas, endColor_, startColor_, true, true);
  }
}

void TBackdrop::PaintGradient(TCanvas& canvas, TColor from, TColor to, bool vertical,
                              bool mirrored) {
  const COLORREF first = ColorToRGB(from);
  const COLORREF last = ColorToRGB(to);
  const int r0 = GetRValue(first);
  const int g0 = GetGValue(first);
  const int b0 = GetBValue(first);
  const int dr = GetRValue(last) - r0;
  const int dg = GetGValue(last) - g0;
  const int db = GetBValue(last) - b0;
  // The whole control, not its client area: a border only clips the outer bands.
  const std::int32_t extent = vertical ? Width() : Height();
  auto bandRect = [&](int index) {
    const std::int32_t start = MulDiv(index, extent, kBands);
    const std::int32_t end = MulDiv(index + 1, extent, kBands);
    return vertical ? Rect(start, 0, end, Height()) : Rect(0, start, Width(), end);
  };
  // A dialog closing over the backdrop uncovers only its own area: the bands outside it are
  // not drawn at all (each band drawn is a brush and a fill sent to the window system).
  const TRect clip = canvas.ClipRect();
  auto shows = [&](const TRect& band) { return !IntersectRect(band, clip).IsEmpty(); };
  const int steps = mirrored ? kBands / 2 - 1 : kBands - 1;
  canvas.Brush().SetStyle(bsSolid);
  for (int i = 0; i <= steps; ++i) {
    const TRect band = bandRect(i);
    const TRect mirror = mirrored ? bandRect(kBands - 1 - i) : TRect{};
    if (!shows(band) && !(mirrored && shows(mirror))) continue;
    canvas.Brush().SetColor(static_cast<TColor>(
        RGB(r0 + MulDiv(i, dr, steps), g0 + MulDiv(i, dg, steps), b0 + MulDiv(i, db, steps))));
    try {
      if (shows(band)) canvas.FillRect(band);
      if (mirrored && shows(mirror)) canvas.FillRect(mirror);
    } catch (const EInvalidGraphicOperation&) {
      // No brush to be made (the system is out of GDI objects): the band stays as it was this
      // time, for a paint has nobody to tell, and the window must go on working.
    }
  }
}

void TBackdrop::CreateParams(TCreateParams& params) {
  TPanel::CreateParams(params);
  params.ClassStyle |= CS_HREDRAW | CS_VREDRAW;
}

void TBackdrop::PaintWindow(HDC dc) {
  TCanvas canvas(dc, false);
  Paint(canvas);
}

void TBackdrop::WMEraseBkgnd(TMessage& message) { message.Result = 1; }
