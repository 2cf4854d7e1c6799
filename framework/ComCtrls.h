// The common controls: progress bars.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/Controls.h"

// A bar over msctls_progress32 that fills from Min to Max as Position moves;
// positions outside the range are held at its ends.
class TProgressBar : public TWinControl {
  DECLARE_CLASS(TProgressBar, TWinControl)

  explicit TProgressBar(TComponent* owner);
  // Publishes Min, Max, Position, Step and Smooth.
  static void DescribeClass(TClassBuilder<TProgressBar>& c);

  std::int32_t Min() const { return min_; }
  void SetMin(std::int32_t min);
  std::int32_t Max() const { return max_; }
  void SetMax(std::int32_t max);
  std::int32_t Position() const { return position_; }
  void SetPosition(std::int32_t position);
  std::int32_t Step() const { return step_; }
  void SetStep(std::int32_t step) { step_ = step; }
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool smooth) { smooth_ = smooth; }
  // Moves the position by Step / by delta.
  void StepIt() { SetPosition(position_ + step_); }
  void StepBy(std::int32_t delta) { SetPosition(position_ + delta); }

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  void UpdateWindow();

  std::int32_t min_ = 0;
  std::int32_t max_ = 100;
  std::int32_t position_ = 0;
  std::int32_t step_ = 10;
  bool smooth_ = false;
};
