// Something a user does, such as a click on Cancel, waiting in the thread's message queue: a
// posted message is there before the next message pump looks, so that pump does it, however
// busy the machine is.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "framework/Messages.h"

class TQueuedAction {
 public:
  explicit TQueuedAction(std::function<void()> action) : action_(std::move(action)) {}

  // Queues the action once more; the thread's next message pump does it.
  void Post() { PostMessageA(window_.Handle(), kDo, 0, 0); }
  // How often a message pump has done it.
  int Done() const { return done_; }

 private:
  static constexpr UINT kDo = WM_APP + 1;

  std::function<void()> action_;
  int done_ = 0;
  TMessageWindow window_{[this](TMessage& message) {
                           if (message.Msg != kDo) return false;
                           ++done_;
                           action_();
                           return true;
                         },
                         nullptr};
};
