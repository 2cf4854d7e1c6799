// Further controls: bevels, panels, images and radio groups.
#include "framework/ExtCtrls.h"

#include <algorithm>

#include "framework/DeviceContext.h"
#include "framework/Properties.h"

namespace {

// A one-pixel 3D frame of rect, shrinking it by one: top and left in topLeft,
// bottom and right in bottomRight.
void Frame3D(HDC dc, RECT& rect, TColor topLeft, TColor bottomRight) {
  // Each line creates and deletes its own pen; the inner block ends the pen's selection before
  // DeleteObject runs.
  auto line = [dc](TColor color, int x1, int y1, int x2, int y2) {
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
    {
      const TSelectedObject selectPen(dc, pen);
      MoveToEx(dc, x1, y1, nullptr);
      LineTo(dc, x2, y2);
    }
    DeleteObject(pen);
  };
  // LineTo stops one pixel short of its end point, so each border pixel is drawn once; for a 50 by
  // 50 rect the left line covers y 49 to 1, the top x 0 to 48, the right y 0 to 48, and the bottom
  // x 49 to 0.
  line(topLeft, rect.left, rect.bottom - 1, rect.left, rect.top);
  line(topLeft, rect.left, rect.top, rect.right - 1, rect.top);
  line(bottomRight, rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1);
  line(bottomRight, rect.right - 1, rect.bottom - 1, rect.left - 1, rect.bottom - 1);
  // Shrinking by one lets repeated calls nest frames inward, which is how PaintWindow draws a
  // bevel several pixels wide.
  InflateRect(&rect, -1, -1);
}

}  // namespace

// Builds the name and value table once, on first call, and returns the same instance every time.
const TEnumInfo& EnumInfoOf(TBevelShape) {
  static const TEnumInfo info("TBevelShape", {{"bsBox", bsBox},
                                              {"bsFrame", bsFrame},
                                              {"bsTopLine", bsTopLine},
                                              {"bsBottomLine", bsBottomLine},
                                              {"bsLeftLine", bsLeftLine},
                                              {"bsRightLine", bsRightLine},
                                              {"bsSpacer", bsSpacer}});
  return info;
}

const TEnumInfo& EnumInfoOf(TBevelStyle) {
  static const TEnumInfo info("TBevelStyle", {{"bsLowered", bsLowered}, {"bsRaised", bsRaised}});
  return info;
}

const TEnumInfo& EnumInfoOf(TBevelCut) {
  static const TEnumInfo info(
      "TBevelCut",
      {{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}});
  return info;
}

// ---- TBevel

IMPLEMENT_CLASS(TBevel)

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBoundsFields(0, 0, 50, 50); }

void TBevel::DescribeClass(TClassBuilder<TBevel>& c) {
  c.Publish(kControlProperties);
  c.Property("Shape", &TBevel::Shape, &TBevel::SetShape);
  c.Property("Style", &TBevel::Style, &TBevel::SetStyle);
}

// No equality check is made, so every set repaints.
void TBevel::SetShape(TBevelShape shape) {
  shape_ = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  style_ = style;
  Invalidate();
}

void TBevel::Paint(TCanvas& canvas) {
  // Lowered puts the shadow at top and left and the highlight at bottom and right; raised swaps
  // them.
  const TColor dark = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor light = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  const std::int32_t w = Width();
  const std::int32_t h = Height();
  auto line = [&canvas](TColor color, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                        std::int32_t y2) {
    canvas.Pen().SetColor(color);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  switch (shape_) {
    case bsBox: {
      RECT r{0, 0, w, h};
      Frame3D(canvas.Handle(), r, dark, light);
      break;
    }
    // For w = 50 the light frame spans 1 to 50 and the dark one 0 to 49; the dark frame is drawn
    // second, so it wins wherever the two overlap.
    case bsFrame: {
      // An etched frame: a dark one, and a light one a pixel further in.
      RECT dark1{0, 0, w - 1, h - 1};
      RECT light1{1, 1, w, h};
      Frame3D(canvas.Handle(), light1, light, light);
      Frame3D(canvas.Handle(), dark1, dark, dark);
      break;
    }
    case bsTopLine:
      line(dark, 0, 0, w, 0);
      line(light, 0, 1, w, 1);
      break;
    // A bottom or right line takes the last two rows or columns, dark outside the light one.
    case bsBottomLine:
      line(dark, 0, h - 2, w, h - 2);
      line(light, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(dark, 0, 0, 0, h);
      line(light, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(dark, w - 2, 0, w - 2, h);
      line(light, w - 1, 0, w - 1, h);
      break;
    case bsSpacer:
      break;
  }
}

// ---- TPanel

IMPLEMENT_CLASS(TPanel)

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
  TControl::SetColor(clBtnFace);
  SetBoundsFields(0, 0, 185, 41);
}

void TPanel::DescribeClass(TClassBuilder<TPanel>& c) {
  c.Publish(kControlProperties);
  c.Publish(kWinControlProperties);
  c.Publish({"Caption"});
  c.Property("Alignment", &TPanel::Alignment, &TPanel::SetAlignment);
  c.Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner);
  c.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter);
  c.Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth);
  c.Property("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth);
  c.Property("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle);
}

// WS_EX_CONTROLPARENT lets dialog keyboard navigation step into the panel's children; any border
// style other than bsNone adds WS_BORDER.
void TPanel::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.ExStyle |= WS_EX_CONTROLPARENT;
  if (borderStyle_ != bsNone) params.Style |= WS_BORDER;
}

void TPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Invalidate();
}

// The bevel and border setters also call Realign, because AdjustClientRect insets the area left
// for children by these values.
void TPanel::SetBevelInner(TBevelCut cut) {
  bevelInner_ = cut;
  Invalidate();
  Realign();
}

void TPanel::SetBevelOuter(TBevelCut cut) {
  bevelOuter_ = cut;
  Invalidate();
  Realign();
}

void TPanel::SetBevelWidth(std::int32_t width) {
  // The bevel width stays at least 1 and the border width at least 0.
  bevelWidth_ = std::max(width, 1);
  Invalidate();
  Realign();
}

void TPanel::SetBorderWidth(std::int32_t width) {
  borderWidth_ = std::max(width, 0);
  Invalidate();
  Realign();
}

// The inset is the border width plus one bevel width for each bevel that isn't bvNone; border 2
// with both bevels of width 1 gives 4. Right and Bottom are clamped, so the rect never turns
// inside out.
void TPanel::AdjustClientRect(TRect& rect) {
  TWinControl::AdjustClientRect(rect);
  std::int32_t inset = borderWidth_;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  rect.Left += inset;
  rect.Top += inset;
  rect.Right = std::max(rect.Right - inset, rect.Left);
  rect.Bottom = std::max(rect.Bottom - inset, rect.Top);
}

// Invalidates because PaintWindow draws the caption itself.
void TPanel::SetText(const std::string& text) {
  TWinControl::SetText(text);
  Invalidate();
}

void TPanel::PaintWindow(HDC dc) {
  RECT r{};
  GetClientRect(Handle(), &r);
  // Each of the bevelWidth_ steps shrinks r by one: bvSpace only shrinks it, and bvRaised and
  // bvLowered also draw a frame.
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    for (std::int32_t i = 0; i < bevelWidth_; ++i) {
      if (cut == bvSpace) {
        InflateRect(&r, -1, -1);
      } else if (cut == bvRaised) {
        Frame3D(dc, r, clBtnHighlight, clBtnShadow);
      } else {
        Frame3D(dc, r, clBtnShadow, clBtnHighlight);
      }
    }
  };
  bevel(bevelOuter_);
  // The border width is a gap between the outer and inner bevels, matching the sum in
  // AdjustClientRect.
  InflateRect(&r, -borderWidth_, -borderWidth_);
  bevel(bevelInner_);

  // The caption goes in whatever rect is left inside the bevels, drawn with a copy of the
  // control's font that stays selected for the rest of the method.
  const std::string caption = Caption();
  if (caption.empty()) return;
  TFont font;
  font.Assign(*Font());
  const TSelectedObject selectFont(dc, font.Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(font.Color()));
  // One vertically centred line, placed horizontally according to the alignment.
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS |
               (alignment_ == taCenter         ? DT_CENTER
                : alignment_ == taRightJustify ? DT_RIGHT
                                               : DT_LEFT);
  DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &r, flags);
}

// ---- TImage

IMPLEMENT_CLASS(TImage)

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  SetBoundsFields(0, 0, 105, 105);
  // Any change to the picture repaints the image; the destructor clears this handler so the
  // picture stops calling back once destruction begins.
  picture_.OnChange = [this](TObject*) { Invalidate(); };
}

TImage::~TImage() { picture_.OnChange = nullptr; }

void TImage::DescribeClass(TClassBuilder<TImage>& c) {
  c.Publish(kControlProperties);
  c.Property("Picture", &TImage::Picture);
  c.Property("Stretch", &TImage::Stretch, &TImage::SetStretch);
  c.Property("Center", &TImage::Center, &TImage::SetCenter);
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  Invalidate();
}

void TImage::SetCenter(bool center) {
  center_ = center;
  Invalidate();
}

// An empty picture paints nothing. Without stretch the picture keeps its own size, at the top left
// or centred; a 64-wide picture in a 105-wide image starts at (105 - 64) / 2 = 20.
void TImage::Paint(TCanvas& canvas) {
  if (picture_.Empty()) return;
  TRect target = Rect(0, 0, Width(), Height());
  if (!stretch_) {
    std::int32_t left = center_ ? (Width() - picture_.Width()) / 2 : 0;
    std::int32_t top = center_ ? (Height() - picture_.Height()) / 2 : 0;
    target = Bounds(left, top, picture_.Width(), picture_.Height());
  }
  picture_.StretchDraw(canvas.Handle(), target);
}

// ---- TRadioGroup

IMPLEMENT_CLASS(TRadioGroup)

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner) {
  SetTabStop(true);
  // Any change to the items rebuilds the buttons.
  items_.OnChange = [this](TObject*) { ItemsChanged(); };
}

// The buttons are released here, in the destructor body, before the other members and the base
// group are destroyed.
TRadioGroup::~TRadioGroup() {
  items_.OnChange = nullptr;
  buttons_.clear();
}

void TRadioGroup::DescribeClass(TClassBuilder<TRadioGroup>& c) {
  c.Property("Items", &TRadioGroup::Items);
  c.Property("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex);
  c.Property("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns);
}

TRadioButton* TRadioGroup::Buttons(int index) const {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) {
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return buttons_[static_cast<std::size_t>(index)].get();
}

// The buttons are the group's own, not components of the form.
void TRadioGroup::ItemsChanged() {
  // Buttons are removed from the end, so those that remain keep the index their OnClick captured.
  // The flag scope makes ButtonClicked ignore any call that arrives while captions and checks are
  // being set.
  const std::size_t count = static_cast<std::size_t>(items_.Count());
  {
    TFlagScope updating(updatingButtons_);
    while (buttons_.size() > count) buttons_.pop_back();
    while (buttons_.size() < count) {
      auto button = std::make_unique<TRadioButton>(nullptr);
      const int index = static_cast<int>(buttons_.size());
      button->OnClick = [this, index](TObject*) { ButtonClicked(index); };
      button->SetParent(this);
      buttons_.push_back(std::move(button));
    }
    for (std::size_t i = 0; i < count; ++i) {
      buttons_[i]->SetCaption(items_.Strings(static_cast<int>(i)));
    }
    // While loading, an index beyond the items is kept, because the items may still arrive; Loaded
    // resolves it.
    if (itemIndex_ >= static_cast<std::int32_t>(count) && !ComponentState().Contains(csLoading)) {
      itemIndex_ = -1;
    }
    for (std::size_t i = 0; i < count; ++i) {
      buttons_[i]->SetChecked(static_cast<std::int32_t>(i) == itemIndex_);
    }
  }
  ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  const std::int32_t count = static_cast<std::int32_t>(buttons_.size());
  // Columns are capped at the button count. Buttons fill column by column: with 5 buttons and 2
  // columns there are 3 rows, and button 3 lands in column 1, row 0.
  const std::int32_t columns = std::min(columns_, count);
  const std::int32_t rows = (count + columns - 1) / columns;
  // The negated font height plus 4 places the first row below the caption; 16 in the width is an
  // 8-pixel margin on each side, and the max calls keep sizes at least 1.
  const std::int32_t top = -Font()->Height() + 4;  // below the caption
  const std::int32_t columnWidth = std::max((Width() - 16) / columns, 1);
  const std::int32_t rowHeight = std::max((Height() - top - 4) / rows, 1);
  for (std::int32_t i = 0; i < count; ++i) {
    buttons_[static_cast<std::size_t>(i)]->SetBounds(
        8 + (i / rows) * columnWidth, top + (i % rows) * rowHeight, columnWidth - 4, rowHeight);
  }
}

// Any change of bounds lays the buttons out again.
void TRadioGroup::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) {
  TGroupBox::SetBounds(left, top, width, height);
  ArrangeButtons();
}

void TRadioGroup::SetColumns(std::int32_t columns) {
  // Columns are kept between 1 and 16, so ArrangeButtons never divides by zero.
  columns_ = std::clamp(columns, 1, 16);
  ArrangeButtons();
}

// An index stored during loading is checked against the loaded items; one out of range becomes -1.
// Only the chosen button is checked, under the flag, and no Click is fired.
void TRadioGroup::Loaded() {
  TGroupBox::Loaded();
  // The index may have come before the items.
  std::int32_t index = itemIndex_;
  itemIndex_ = -1;
  if (index >= 0 && index < items_.Count()) {
    itemIndex_ = index;
    TFlagScope updating(updatingButtons_);
    buttons_[static_cast<std::size_t>(index)]->SetChecked(true);
  }
}

void TRadioGroup::SetItemIndex(std::int32_t index) {
  if (ComponentState().Contains(csLoading)) {
    itemIndex_ = index;  // checked once the items are there (Loaded)
    return;
  }
  // An out-of-range index becomes -1, which unchecks every button; an unchanged index returns
  // without a Click.
  if (index < -1 || index >= items_.Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  {
    TFlagScope updating(updatingButtons_);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      buttons_[i]->SetChecked(static_cast<std::int32_t>(i) == index);
    }
  }
  if (!ComponentState().Contains(csLoading)) Click();
}

// Ignored while the group sets checks itself; otherwise the clicked button's index becomes the
// selection and Click fires.
void TRadioGroup::ButtonClicked(int index) {
  if (updatingButtons_) return;
  itemIndex_ = index;
  Click();
}
