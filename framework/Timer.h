// The timer component: OnTimer every Interval milliseconds while Enabled, on the
// thread that created it.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/Component.h"
#include "framework/Messages.h"

class TTimer : public TComponent {
  DECLARE_CLASS(TTimer, TComponent)

  // Enabled, 1000 ms. Raises EOutOfResources when its message window cannot be made.
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  // Publishes Enabled, Interval, OnTimer, and hidden Left and Top (where a form
  // designer placed it; kept, otherwise unused).
  static void DescribeClass(TClassBuilder<TTimer>& c);

  bool Enabled() const { return enabled_; }
  // Starting the system timer raises EOutOfResources "Not enough timers available".
  void SetEnabled(bool enabled);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t interval);  // 0 stops the timer
  std::int32_t DesignLeft() const { return designLeft_; }
  void SetDesignLeft(std::int32_t left) { designLeft_ = left; }
  std::int32_t DesignTop() const { return designTop_; }
  void SetDesignTop(std::int32_t top) { designTop_ = top; }

  // Runs on each tick; an exception from it goes to the application's handler.
  TNotifyEvent OnTimer;

  void Loaded() override;

 protected:
  // Fires OnTimer.
  virtual void Timer();

 private:
  void UpdateTimer();

  std::unique_ptr<TMessageWindow> window_;
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  bool running_ = false;
  std::int32_t designLeft_ = 0;
  std::int32_t designTop_ = 0;
};
