// A label and a bitmap button that carry the number (GLID) of their text, by which the
// translator translates them: a positive GLID by that number, 0 by their English text, a
// negative one not at all.
#pragma once

#include <cstdint>

#include "framework/Buttons.h"
#include "framework/StdCtrls.h"

class TTranslateLabel : public TLabel {
  DECLARE_CLASS(TTranslateLabel, TLabel)
  using TLabel::TLabel;
  // Publishes GLID.
  static void DescribeClass(TClassBuilder<TTranslateLabel>& c);

  std::int32_t GLID() const { return glid_; }
  void SetGLID(std::int32_t glid) { glid_ = glid; }

 private:
  std::int32_t glid_ = 0;
};

class TTranslateBitBtn : public TBitBtn {
  DECLARE_CLASS(TTranslateBitBtn, TBitBtn)
  using TBitBtn::TBitBtn;
  // Publishes GLID.
  static void DescribeClass(TClassBuilder<TTranslateBitBtn>& c);

  std::int32_t GLID() const { return glid_; }
  void SetGLID(std::int32_t glid) { glid_ = glid; }

 private:
  std::int32_t glid_ = 0;
};
