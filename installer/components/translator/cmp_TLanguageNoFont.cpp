// Builds without Windows have no fonts: a language has none and publishes none.
#include "framework/Properties.h"
#include "installer/components/translator/cmp_TLanguage.h"

TLanguage::TFontHolder TLanguage::MakeFont() { return TFontHolder(nullptr, nullptr); }

void TLanguage::DescribeFont(TClassBuilder<TLanguage>&) {}
