// Now: the local clock as a day count.
#include "framework/LocalTime.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>

namespace {

TEST(LocalTimeTest, NowIsTheLocalClockAsADayCount) {
  SYSTEMTIME before{};
  GetLocalTime(&before);
  const TDateTime now = Now();
  SYSTEMTIME after{};
  GetLocalTime(&after);
  const TDateTime low = SystemTimeToDateTime(before);
  const TDateTime high = SystemTimeToDateTime(after);
  EXPECT_LE(low, now);
  EXPECT_LE(now, high);
  // Between the two readings of the local clock, to the millisecond.
  EXPECT_GT(now, 36526.0) << "after 2000";
  if (before.wDay == after.wDay) {
    EXPECT_EQ(CivilFromDays(static_cast<std::int64_t>(std::floor(now))),
              (TCivilDate{before.wYear, before.wMonth, before.wDay}));
  }

  SYSTEMTIME noon{2026, 12, 2, 15, 12, 0, 0, 0};
  EXPECT_EQ(SystemTimeToDateTime(noon), 46371.5);
  SYSTEMTIME impossible{2026, 2, 0, 30, 0, 0, 0, 0};
  EXPECT_EQ(SystemTimeToDateTime(impossible), 0.0);
}

}  // namespace
