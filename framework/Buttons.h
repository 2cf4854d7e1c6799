// Bitmap buttons: push buttons that show a glyph beside their caption.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/StdCtrls.h"
#include "framework/StoredPicture.h"

enum TBitBtnKind : std::uint8_t {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
const TEnumInfo& EnumInfoOf(TBitBtnKind);
const TEnumInfo& EnumInfoOf(TButtonLayout);

// A push button drawn by us: its Glyph (the pixels of its bottom-left colour
// left out) and its caption, laid out by Layout with Spacing pixels between them
// and Margin from the edge (-1: centred). A Kind other than bkCustom gives the
// button that kind's modal result (bkOK mrOk, bkCancel mrCancel, ...), and bkCancel
// is a cancel button. NumGlyphs tells how many glyphs lie side by side in the
// picture; the first (enabled) one is shown.
class TBitBtn : public TButton {
  DECLARE_CLASS(TBitBtn, TButton)
  DECLARE_MESSAGE_MAP()

  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;
  // Publishes Glyph, Kind, Layout, Margin, Spacing and NumGlyphs.
  static void DescribeClass(TClassBuilder<TBitBtn>& c);

  TStoredPicture* Glyph() { return &glyph_; }
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind kind);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  std::int32_t Margin() const { return margin_; }
  void SetMargin(std::int32_t margin);
  std::int32_t Spacing() const { return spacing_; }
  void SetSpacing(std::int32_t spacing);
  std::int32_t NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(std::int32_t count);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CNDrawItem(TMessage& message);
  // The system control takes a quick second click for a double click: it is a click.
  void WMLButtonDblClk(TMessage& message);

 private:
  void Draw(const DRAWITEMSTRUCT& item);

  TStoredPicture glyph_;
  TBitBtnKind kind_ = bkCustom;
  TButtonLayout layout_ = blGlyphLeft;
  std::int32_t margin_ = -1;
  std::int32_t spacing_ = 4;
  std::int32_t numGlyphs_ = 1;
};
