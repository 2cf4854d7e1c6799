// Buttons: the bitmap button.
#pragma once

#include "framework/StdCtrls.h"

// A push button that may carry a picture beside its caption. For now it is a plain
// push button: no glyph is drawn.
class TBitBtn : public TButton {
  DECLARE_CLASS(TBitBtn, TButton)
  using TButton::TButton;
};
