// Spin edits: an edit for a whole number with up and down arrows.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/StdCtrls.h"

// The number is the edit's text; a text that is not a number counts as
// MinValue (0 by default). MinValue and MaxValue limit the value unless both are
// 0. The arrows (an up-down control inside the edit) and the Up and Down keys
// add or take Increment. OnChange fires with every change of the text.
class TSpinEdit : public TCustomEdit {
  DECLARE_CLASS(TSpinEdit, TCustomEdit)
  DECLARE_MESSAGE_MAP()

  explicit TSpinEdit(TComponent* owner);
  // Publishes Value, MinValue, MaxValue and Increment.
  static void DescribeClass(TClassBuilder<TSpinEdit>& c);

  std::int32_t Value() const;
  // Shows the value, held inside the limits; the text is rewritten only when it
  // does not show that value already, with the caret after it.
  void SetValue(std::int32_t value);
  std::int32_t MinValue() const { return minValue_; }
  void SetMinValue(std::int32_t value) { minValue_ = value; }
  std::int32_t MaxValue() const { return maxValue_; }
  void SetMaxValue(std::int32_t value) { maxValue_ = value; }
  std::int32_t Increment() const { return increment_; }
  void SetIncrement(std::int32_t increment) { increment_ = increment; }

  bool KeyDown(std::uint16_t& key, TShiftState shift) override;

 protected:
  void HandleCreated() override;
  void WMNotify(TMessage& message);
  void WMSize(TMessage& message);

 private:
  std::int32_t Limited(std::int64_t value) const;
  void PlaceArrows();

  HWND arrows_ = nullptr;
  std::int32_t minValue_ = 0;
  std::int32_t maxValue_ = 0;
  std::int32_t increment_ = 1;
};
