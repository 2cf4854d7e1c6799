// A label drawn by its parent that shows its caption at any angle, raised, sunken or
// shadowed: the product banner over the installer's backdrop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/Controls.h"
#include "framework/Graphics.h"
#include "framework/StdCtrls.h"

// The label's three-dimensional look: flat, sunken ("Resit"), raised, or with a shadow.
enum T3DEffectShort : std::uint8_t { A3dNormal, A3dResit, A3dRaised, A3dShadowed };
const TEnumInfo& EnumInfoOf(T3DEffectShort);

// How a TRotate3DLabel draws its caption. Every change that alters the picture fires
// OnChange (the owning label then repaints).
class TLabelStyle : public TPersistent {
  DECLARE_CLASS(TLabelStyle, TPersistent)

  // Raised, angle 0, white upper-left and grey lower-right shades, shadow offsets 5, -5.
  TLabelStyle() = default;
  // Publishes Angle, AStyle3D, AShadeRightBottom, AShadeLeftTop, AShadeLTSet,
  // AHShadeOffSet, AVShadeOffSet and OnChange.
  static void DescribeClass(TClassBuilder<TLabelStyle>& c);

  T3DEffectShort AStyle3D() const { return style3D_; }
  void SetAStyle3D(T3DEffectShort style);
  // Counter-clockwise rotation in degrees, 0 to 359; any other value is stored as 0.
  std::int32_t Angle() const { return angle_; }
  void SetAngle(std::int32_t angle);
  TColor AShadeRightBottom() const { return shadeRightBottom_; }
  void SetAShadeRightBottom(TColor color);
  // Ignored while AShadeLTSet is on.
  TColor AShadeLeftTop() const { return shadeLeftTop_; }
  void SetAShadeLeftTop(TColor color);
  // On: the upper-left shade is white, the colour it had is kept; off: it comes back.
  bool AShadeLTSet() const { return shadeLTSet_; }
  void SetAShadeLTSet(bool set);
  // The shadow's offset from the text for A3dShadowed (positive: right, down).
  std::int32_t AHShadeOffSet() const { return hShadeOffset_; }
  void SetAHShadeOffSet(std::int32_t offset);
  std::int32_t AVShadeOffSet() const { return vShadeOffset_; }
  void SetAVShadeOffSet(std::int32_t offset);

  // From a label style: every published value (no setter rules), then OnChange; any other
  // source raises EConvertError.
  void Assign(const TPersistent& source) override;

  TNotifyEvent OnChange;

 protected:
  void Changed();

 private:
  T3DEffectShort style3D_ = A3dRaised;
  std::int32_t angle_ = 0;
  std::int32_t hShadeOffset_ = 5;
  TColor savedShadeLeftTop_ = clWhite;
  TColor shadeRightBottom_ = clGray;
  TColor shadeLeftTop_ = clWhite;
  bool shadeLTSet_ = false;
  std::int32_t vShadeOffset_ = -5;
};

// A non-windowed label: its parent paints it over its own surface, so with MyTransparent
// (the default) the parent's painting shows wherever the caption does not. The caption is
// drawn at LabelStyle's angle with its 3-D effect; an opaque label (MyTransparent off)
// fills the caption's rotated box in its Color and is always flat. Bold Arial by default;
// it never sizes itself. At most one label of the process carries Tag -1 (TaggedLabel).
class TRotate3DLabel : public TGraphicControl {
  DECLARE_CLASS(TRotate3DLabel, TGraphicControl)

  explicit TRotate3DLabel(TComponent* owner);
  ~TRotate3DLabel() override;
  // Publishes Alignment, LabelStyle, MyTransparent, ParentColor and Tag beside the
  // control's Left, Top, Width, Height, Caption, Color, Font, ParentFont, Visible, Enabled,
  // Hint and mouse events.
  static void DescribeClass(TClassBuilder<TRotate3DLabel>& c);

  TAlignment Alignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment alignment);
  TLabelStyle* LabelStyle() { return &labelStyle_; }
  // Copies style (by Assign) and repaints.
  void SetLabelStyle(const TLabelStyle& style);
  bool MyTransparent() const { return myTransparent_; }
  // Turning it off keeps the colour shown now as the label's own (ParentColor off).
  void SetMyTransparent(bool transparent);
  // With ParentColor (the default) the label's colour is its parent's; setting Color
  // turns it off.
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);
  void SetColor(TColor color) override;
  // Tag -1 makes this the tagged label (the one tagged before gets Tag 0); another value
  // on the tagged label leaves none tagged.
  void SetTag(std::int32_t tag);

  // The cosine and sine of the angle of the last paint.
  double CosAngle() const { return cosAngle_; }
  double SinAngle() const { return sinAngle_; }

  // From a label: caption, style, font, bounds and MyTransparent; any other source raises
  // EConvertError.
  void Assign(const TPersistent& source) override;

  // Draws the caption with the style's effect; one rotated font is made and deleted.
  void Paint(TCanvas& canvas) override;

 protected:
  // A new caption shows at once.
  void SetText(const std::string& text) override;

 private:
  void StyleChanged(TObject* sender);
  // The colour the label shows: its parent's while ParentColor is on.
  TColor ShownColor() const;

  static constexpr double DegToRad = 0.017453292519943295;
  double cosAngle_ = 1.0;
  double sinAngle_ = 0.0;
  TLabelStyle labelStyle_;
  bool myTransparent_ = true;
  bool parentColor_ = true;
  TAlignment alignment_ = taLeftJustify;
  // Paint flattens an opaque label's style; that is no reason to paint again.
  bool painting_ = false;
};

// The label whose Tag is -1; null when none.
TRotate3DLabel* TaggedLabel();

// The font the label asks for to draw at angle (degrees): font's own, with the escapement
// in tenths of a degree and TrueType output only, since only outline fonts can turn.
LOGFONTA RotatedLogFont(TFont& font, std::int32_t angle);
