// Buttons: the bitmap button.
#include "framework/Buttons.h"

IMPLEMENT_CLASS(TBitBtn)
