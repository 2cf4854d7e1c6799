// Further controls: bevels, panels, images and radio groups.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/Controls.h"
#include "framework/StdCtrls.h"
#include "framework/StoredPicture.h"

enum TBevelShape : std::uint8_t {
  bsBox,
  bsFrame,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer
};
enum TBevelStyle : std::uint8_t { bsLowered, bsRaised };
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
const TEnumInfo& EnumInfoOf(TBevelShape);
const TEnumInfo& EnumInfoOf(TBevelStyle);
const TEnumInfo& EnumInfoOf(TBevelCut);

// A sunken or raised box, frame or line drawn on the parent.
class TBevel : public TGraphicControl {
  DECLARE_CLASS(TBevel, TGraphicControl)

  explicit TBevel(TComponent* owner);
  // Publishes Shape and Style.
  static void DescribeClass(TClassBuilder<TBevel>& c);

  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle style);

  void Paint(TCanvas& canvas) override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// A container with a raised or lowered edge and a centred caption.
class TPanel : public TWinControl {
  DECLARE_CLASS(TPanel, TWinControl)

  explicit TPanel(TComponent* owner);
  // Publishes Alignment, BevelInner, BevelOuter, BevelWidth, BorderWidth and
  // BorderStyle.
  static void DescribeClass(TClassBuilder<TPanel>& c);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut cut);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut cut);
  std::int32_t BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(std::int32_t width);
  std::int32_t BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(std::int32_t width);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }

 protected:
  void CreateParams(TCreateParams& params) override;
  // Aligned children stay inside the border width and the bevels.
  void AdjustClientRect(TRect& rect) override;
  void PaintWindow(HDC dc) override;
  void SetText(const std::string& text) override;

 private:
  TAlignment alignment_ = taCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  std::int32_t bevelWidth_ = 1;
  std::int32_t borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
};

// Shows a picture stored in the form: at its own size from the top-left corner,
// centred (Center), or scaled to the control (Stretch).
class TImage : public TGraphicControl {
  DECLARE_CLASS(TImage, TGraphicControl)

  explicit TImage(TComponent* owner);
  ~TImage() override;
  // Publishes Picture, Stretch and Center.
  static void DescribeClass(TClassBuilder<TImage>& c);

  TStoredPicture* Picture() { return &picture_; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  bool Center() const { return center_; }
  void SetCenter(bool center);

  void Paint(TCanvas& canvas) override;

 private:
  TStoredPicture picture_;
  bool stretch_ = false;
  bool center_ = false;
};

// A group box with one radio button per line of Items, laid out in Columns.
// ItemIndex is the checked button (-1 for none); OnClick fires when it changes,
// by the user or by code (not while the form loads).
class TRadioGroup : public TGroupBox {
  DECLARE_CLASS(TRadioGroup, TGroupBox)

  explicit TRadioGroup(TComponent* owner);
  ~TRadioGroup() override;
  // Publishes Items, ItemIndex and Columns.
  static void DescribeClass(TClassBuilder<TRadioGroup>& c);

  TStrings* Items() { return &items_; }
  std::int32_t ItemIndex() const { return itemIndex_; }
  void SetItemIndex(std::int32_t index);
  std::int32_t Columns() const { return columns_; }
  void SetColumns(std::int32_t columns);
  // The button of item index (raises EListError for a bad index).
  TRadioButton* Buttons(int index) const;

  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override;
  void Loaded() override;

 private:
  void ItemsChanged();
  void ArrangeButtons();
  void ButtonClicked(int index);

  TStringList items_;
  std::vector<std::unique_ptr<TRadioButton>> buttons_;
  std::int32_t itemIndex_ = -1;
  std::int32_t columns_ = 1;
  bool updatingButtons_ = false;
};
