// The waiting helpers: bounded, tried to the end, and honest about failures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/e2e/driver/Driver.h"

namespace {

TEST(WaitTest, ReturnsAsSoonAsTheConditionHolds) {
  int calls = 0;
  const std::uint64_t start = e2e::NowMs();
  EXPECT_TRUE(e2e::WaitUntil([&] { return ++calls == 3; }, 5000, 5));
  EXPECT_EQ(calls, 3);
  EXPECT_LT(e2e::NowMs() - start, 1000u);
}

TEST(WaitTest, GivesUpAtTheTimeoutAfterTryingThroughout) {
  int calls = 0;
  const std::uint64_t start = e2e::NowMs();
  EXPECT_FALSE(e2e::WaitUntil([&] { return ++calls, false; }, 200, 10));
  const std::uint64_t elapsed = e2e::NowMs() - start;
  EXPECT_GE(elapsed, 200u);
  EXPECT_LT(elapsed, 1000u);
  EXPECT_GE(calls, 5);  // polled, not slept through
}

TEST(WaitTest, ZeroTimeoutStillTriesOnce) {
  int calls = 0;
  EXPECT_TRUE(e2e::WaitUntil([&] { return ++calls > 0; }, 0));
  EXPECT_EQ(calls, 1);
}

TEST(WaitTest, TriesOnceMoreAtTheDeadline) {
  // True only once the deadline has passed: a helper that stopped before its last look would
  // report a timeout for a condition that held in time.
  const std::uint64_t deadline = e2e::NowMs() + 100;
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::NowMs() >= deadline; }, 100, 30));
}

TEST(WaitTest, WaitOrThrowNamesWhatItWaitedFor) {
  try {
    e2e::WaitOrThrow([] { return false; }, 50, "the moon");
    FAIL() << "no TimeoutError";
  } catch (const e2e::TimeoutError& e) {
    EXPECT_NE(std::string(e.what()).find("the moon"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("50 ms"), std::string::npos) << e.what();
  }
  EXPECT_NO_THROW(e2e::WaitOrThrow([] { return true; }, 50, "the sun"));
}

TEST(WaitTest, ExceptionFromTheConditionPropagates) {
  EXPECT_THROW(e2e::WaitUntil([]() -> bool { throw std::logic_error("broken"); }, 1000),
               std::logic_error);
}

TEST(WaitTest, PauseLastsAboutAsAsked) {
  const std::uint64_t start = e2e::NowMs();
  e2e::Pause(120);
  const std::uint64_t elapsed = e2e::NowMs() - start;
  EXPECT_GE(elapsed, 120u);
  EXPECT_LT(elapsed, 1000u);
}

}  // namespace
