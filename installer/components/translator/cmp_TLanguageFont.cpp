// A language's font, on Windows builds.
#include "framework/Graphics.h"
#include "framework/Properties.h"
#include "installer/components/translator/cmp_TLanguage.h"

TLanguage::TFontHolder TLanguage::MakeFont() {
  // MakeFont returns a holder that owns a new TFont and deletes it when released, so SetFont
  // copies into that existing font.
  return TFontHolder(new TFont, [](TFont* font) { delete font; });
}

void TLanguage::DescribeFont(TClassBuilder<TLanguage>& c) { c.Property("Font", &TLanguage::Font); }

void TLanguage::SetFont(const TFont& font) { font_->Assign(font); }
