// The translated label and bitmap button: their GLID property.
#include "installer/components/translator/cmp_TTranslateControls.h"

IMPLEMENT_CLASS(TTranslateLabel)

void TTranslateLabel::DescribeClass(TClassBuilder<TTranslateLabel>& c) {
  c.Property("GLID", &TTranslateLabel::GLID, &TTranslateLabel::SetGLID);
}

IMPLEMENT_CLASS(TTranslateBitBtn)

void TTranslateBitBtn::DescribeClass(TClassBuilder<TTranslateBitBtn>& c) {
  c.Property("GLID", &TTranslateBitBtn::GLID, &TTranslateBitBtn::SetGLID);
}
