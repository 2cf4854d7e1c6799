// The timer component: OnTimer every Interval milliseconds while Enabled, on the
// thread that created it.
#include "framework/Timer.h"

#include "framework/Properties.h"

namespace {
// Id of the one system timer on the message window; ticks carrying another id are not this
// timer's.
constexpr UINT_PTR kTimerId = 1;
}

IMPLEMENT_CLASS(TTimer)

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  // The window's handler claims only this timer's WM_TIMER ticks and returns false for every other
  // message.
  window_ = std::make_unique<TMessageWindow>(
      [this](TMessage& message) {
        if (message.Msg != WM_TIMER || message.WParam != kTimerId) return false;
        Timer();
        return true;
      },
      this);
  UpdateTimer();
}

TTimer::~TTimer() {
  if (running_) KillTimer(window_->Handle(), kTimerId);
}

void TTimer::DescribeClass(TClassBuilder<TTimer>& c) {
  c.Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled);
  c.Property("Interval", &TTimer::Interval, &TTimer::SetInterval);
  c.Event("OnTimer", &TTimer::OnTimer);
  c.Property("Left", &TTimer::DesignLeft, &TTimer::SetDesignLeft).Hidden();
  c.Property("Top", &TTimer::DesignTop, &TTimer::SetDesignTop).Hidden();
}

void TTimer::SetEnabled(bool enabled) {
  // An unchanged value returns early, so a running timer is not restarted and its next tick keeps
  // its time.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t interval) {
  if (interval == interval_) return;
  interval_ = interval;
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

// While a form description is read, the timer waits for all its settings.
void TTimer::UpdateTimer() {
  // Always stops first, so any change restarts the period from zero.
  if (running_) KillTimer(window_->Handle(), kTimerId);
  running_ = false;
  // Stays stopped while disabled, at Interval 0, or while loading; Loaded calls this again once
  // the settings are read.
  if (!enabled_ || interval_ == 0 || ComponentState().Contains(csLoading)) return;
  if (SetTimer(window_->Handle(), kTimerId, interval_, nullptr) == 0) {
    throw EOutOfResources("Not enough timers available");
  }
  running_ = true;
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}
