// The common controls: progress bars.
#include "framework/ComCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "framework/Properties.h"

// ---- TProgressBar

IMPLEMENT_CLASS(TProgressBar)

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  SetBoundsFields(0, 0, 150, 16);
}

void TProgressBar::DescribeClass(TClassBuilder<TProgressBar>& c) {
  c.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin);
  c.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax);
  c.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition);
  c.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep);
  c.Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth);
}

void TProgressBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClassName = PROGRESS_CLASSA;
  if (smooth_) params.Style |= PBS_SMOOTH;
}

void TProgressBar::HandleCreated() { UpdateWindow(); }

void TProgressBar::UpdateWindow() {
  if (!HandleAllocated()) return;
  SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetMin(std::int32_t min) {
  min_ = min;
  max_ = std::max(max_, min_);
  position_ = std::clamp(position_, min_, max_);
  UpdateWindow();
}

void TProgressBar::SetMax(std::int32_t max) {
  max_ = max;
  min_ = std::min(min_, max_);
  position_ = std::clamp(position_, min_, max_);
  UpdateWindow();
}

void TProgressBar::SetPosition(std::int32_t position) {
  position_ = std::clamp(position, min_, max_);
  UpdateWindow();
}
