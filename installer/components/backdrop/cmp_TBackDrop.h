// The installer's full-screen background: a panel painted as a two-colour gradient in bands.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/ExtCtrls.h"
#include "framework/Graphics.h"

// Where the gradient's colours lie: Up/Down bands run from the top, Left/Right from the
// left; the In/Out kinds mirror the bands about the middle.
enum TDirection : std::uint8_t {
  bdUp,
  bdDown,
  bdLeft,
  bdRight,
  bdHorzIn,
  bdHorzOut,
  bdVertIn,
  bdVertOut
};
const TEnumInfo& EnumInfoOf(TDirection);

// A panel whose whole surface is the gradient from StartColor to EndColor (blue to black,
// from the top, by default), filling its parent (Align alClient) by default. The panel's
// caption, colour, font and bevels are neither published nor drawn. At most one backdrop of
// the process carries Tag -1 (TaggedBackdrop).
class TBackdrop : public TPanel {
  DECLARE_CLASS(TBackdrop, TPanel)
  DECLARE_MESSAGE_MAP()

  explicit TBackdrop(TComponent* owner);
  ~TBackdrop() override;
  // Publishes Align, BorderStyle, BorderWidth, Direction, Enabled, EndColor, Height, Hint,
  // Left, Name, StartColor, TabOrder, TabStop, Top, Tag, Visible and Width.
  static void DescribeClass(TClassBuilder<TBackdrop>& c);

  // Each setter repaints at once when the value changes.
  TDirection Direction() const { return direction_; }
  void SetDirection(TDirection direction);
  TColor StartColor() const { return startColor_; }
  void SetStartColor(TColor color);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor color);

  // Tag -1 makes this the tagged backdrop (the one tagged before gets Tag 0); another
  // value on the tagged backdrop leaves none tagged.
  void SetTag(std::int32_t tag);

  // From a backdrop: its direction, colours and alignment; any other source as a panel would
  // (EConvertError).
  void Assign(const TPersistent& source) override;

  // Paints the gradient over the control's full Width and Height in 256 bands (128 pairs
  // when mirrored), the first band in the outer colour; canvas's origin is the control's
  // top-left corner. A control lower (or narrower) than 256 pixels gets empty bands, and
  // the last band always ends at its far edge.
  void Paint(TCanvas& canvas);

 protected:
  // Every band moves when the size changes, so a resize repaints the whole window.
  void CreateParams(TCreateParams& params) override;
  void PaintWindow(HDC dc) override;

 private:
  void PaintGradient(TCanvas& canvas, TColor from, TColor to, bool vertical, bool mirrored);
  // The gradient covers every pixel, so erasing first would only make it flicker.
  void WMEraseBkgnd(TMessage& message);

  TDirection direction_ = bdUp;
  TColor endColor_ = clBlack;
  TColor startColor_ = clBlue;
};

// The backdrop whose Tag is -1; null when none.
TBackdrop* TaggedBackdrop();
