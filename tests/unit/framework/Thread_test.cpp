// The thread class: stop requests end pauses at once, WaitFor, kept failures, owner lifetime.
#include "framework/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits up to two seconds for condition to hold.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto start = Clock::now();
  while (!condition()) {
    if (MillisecondsSince(start) > 2000) return false;
    Sleep(1);
  }
  return true;
}

bool WaitUntil(const std::atomic<bool>& flag) {
  return WaitUntil([&] { return flag.load(); });
}

// Pauses once for a long time and records how the pause ended.
class LongPause : public TThread {
 public:
  std::atomic<bool> pausing{false};
  std::atomic<int> pauseResult{-1};  // -1 not returned, 0 ended early, 1 ran out
  std::atomic<DWORD> executedOn{0};

 protected:
  void Execute() override {
    executedOn = GetCurrentThreadId();
    pausing = true;
    pauseResult = Pause(60000) ? 1 : 0;
  }
};

TEST(Thread, TerminateEndsAPauseWithinAFewMilliseconds) {
  auto thread = TThread::Run<LongPause>();
  ASSERT_TRUE(WaitUntil(thread->pausing));
  Sleep(20);  // let it enter the wait
  const auto start = Clock::now();
  thread->Terminate();
  thread->WaitFor();
  EXPECT_LT(MillisecondsSince(start), 200);
  EXPECT_TRUE(thread->Terminated());
  EXPECT_TRUE(thread->Finished());
  EXPECT_EQ(thread->pauseResult.load(), 0) << "the pause reports that it ended early";
  EXPECT_EQ(thread->executedOn.load(), thread->ThreadId());
  EXPECT_NE(thread->ThreadId(), GetCurrentThreadId());
  EXPECT_EQ(thread->FatalException(), nullptr);
}

// Pauses a short time while not terminated, counting full pauses.
class ShortPauses : public TThread {
 public:
  std::atomic<int> fullPauses{0};
  std::atomic<bool> sawTerminatedBeforePause{false};
  std::atomic<int> pauseAfterStop{-1};  // -1 not tried, 0 returned false at once, 1 waited

 protected:
  void Execute() override {
    if (Terminated()) {
      sawTerminatedBeforePause = true;
      pauseAfterStop = Pause(1000) ? 1 : 0;
      return;
    }
    while (Pause(5)) ++fullPauses;
  }
};

TEST(Thread, PausesRunTheirWholeTimeUntilTheStopRequest) {
  auto thread = TThread::Run<ShortPauses>();
  ASSERT_TRUE(WaitUntil([&] { return thread->fullPauses.load() >= 2; }));
  EXPECT_FALSE(thread->Finished());
  thread->TerminateAndWait();
  EXPECT_TRUE(thread->Finished());
}

TEST(Thread, ASuspendedThreadRunsOnlyOnStart) {
  ShortPauses thread;
  Sleep(30);
  EXPECT_FALSE(thread.Finished());
  EXPECT_EQ(thread.fullPauses.load(), 0);
  EXPECT_EQ(thread.ThreadId(), 0u) << "no system thread before Start";
  EXPECT_THROW(thread.WaitFor(), EThread);

  thread.Terminate();  // asked to stop before it starts: Execute sees the request at once
  const auto start = Clock::now();
  thread.Start();
  thread.Start();  // a second start changes nothing
  thread.WaitFor();
  EXPECT_LT(MillisecondsSince(start), 500);
  EXPECT_TRUE(thread.sawTerminatedBeforePause.load());
  EXPECT_EQ(thread.pauseAfterStop.load(), 0) << "a pause after the stop request does not wait";
}

// Ends by itself after a short while.
class ShortWork : public TThread {
 public:
  std::atomic<bool> done{false};

 protected:
  void Execute() override {
    Sleep(50);
    done = true;
  }
};

TEST(Thread, WaitForReturnsAfterExecuteEndsByItself) {
  auto thread = TThread::Run<ShortWork>();
  thread->WaitFor();
  EXPECT_TRUE(thread->done.load());
  EXPECT_TRUE(thread->Finished());
  EXPECT_FALSE(thread->Terminated());
  thread->WaitFor();  // a second wait returns at once
}

class Raising : public TThread {
 public:
  bool raiseOurs = true;

 protected:
  void Execute() override {
    if (raiseOurs) throw EStreamError("broken picture");
    throw std::runtime_error("not ours");
  }
};

TEST(Thread, AnExceptionFromExecuteIsKeptForTheOwner) {
  struct Case {
    const char* name;
    bool ours;
  } cases[] = {{"library exception", true}, {"any other exception", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raising thread;
    thread.raiseOurs = c.ours;
    thread.Start();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    ASSERT_NE(thread.FatalException(), nullptr);
    if (c.ours) {
      EXPECT_THROW(std::rethrow_exception(thread.FatalException()), EStreamError);
    } else {
      EXPECT_THROW(std::rethrow_exception(thread.FatalException()), std::runtime_error);
    }
  }
}

// Counts its instances' ends, so a test sees that destruction waited for Execute.
std::atomic<int> endedExecutes{0};

class Counted : public TThread {
 public:
  std::atomic<bool> pausing{false};

 protected:
  void Execute() override {
    pausing = true;
    while (Pause(10)) {
    }
    endedExecutes++;
  }
};

class StopsItself : public Counted {
 public:
  ~StopsItself() override { TerminateAndWait(); }
};

TEST(Thread, DestroyingARunningThreadStopsItAndWaits) {
  endedExecutes = 0;
  {
    auto owned = TThread::Run<Counted>();
    ASSERT_TRUE(WaitUntil(owned->pausing));
  }
  EXPECT_EQ(endedExecutes.load(), 1) << "the owner's pointer stopped and waited";

  {
    // Held as a plain thread, freed at once, before Execute may even have begun.
    TThreadPtr<TThread> plain = TThread::Run<Counted>();
  }
  EXPECT_EQ(endedExecutes.load(), 2);

  {
    // A thread object that stops itself in its own destructor, as a member of its owner.
    StopsItself member;
    member.Start();
  }
  EXPECT_EQ(endedExecutes.load(), 3);

  { Counted neverStarted; }
  EXPECT_EQ(endedExecutes.load(), 3) << "a thread never started does not run Execute";
}

// Tries to wait for itself.
class SelfWaiting : public TThread {
 protected:
  void Execute() override { WaitFor(); }
};

TEST(Thread, WaitingForItselfRaisesInsteadOfHanging) {
  SelfWaiting thread;
  thread.Start();
  thread.WaitFor();
  ASSERT_NE(thread.FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), EThread);
}

}  // namespace
