// Day counts from 30 December 1899 (the stored dates of archives and files) and the civil
// calendar, both ways.
#include "framework/DateTime.h"

#include <gtest/gtest.h>

namespace {

// Day 0 is 30 December 1899, so 1900-01-01 is 2 and 1900-03-01 is 2 + 31 + 28 = 61, because 1900
// has no 29 February; 2000 does, so its 1 March follows 29 February by one.
TEST(DateTimeTest, CivilDatesAndDayCountsMeet) {
  struct Case {
    int year;
    unsigned month;
    unsigned day;
    std::int64_t days;
  };
  const Case cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 31, 1},     {1900, 1, 1, 2},       {1900, 3, 1, 61},
      {1899, 12, 29, -1},  {1800, 1, 1, -36522},  {1980, 1, 1, 29221},   {2000, 2, 29, 36585},
      {2000, 3, 1, 36586}, {2026, 12, 15, 46371}, {2107, 12, 31, 75971}, {9999, 12, 31, 2958465},
  };
  // Each row is checked in both directions, so a function that undoes only its own mistakes still
  // fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days);
    EXPECT_EQ(CivilFromDays(c.days), (TCivilDate{c.year, c.month, c.day}));
  }
  // Every day of four centuries around the epoch, there and back, one after the other.
  std::int64_t expected = DaysFromCivil(1700, 1, 1);
  // The span crosses 1700 and 1800, which are not leap years, and 2000, which is.
  for (int year = 1700; year < 2100; ++year) {
    for (unsigned month = 1; month <= 12; ++month) {
      // The count goes up in the loop step, so any gap or repeat at a month or year boundary
      // shows; ASSERT stops at the first mismatch rather than reporting every later day.
      for (unsigned day = 1; day <= DaysInMonth(year, month); ++day, ++expected) {
        ASSERT_EQ(DaysFromCivil(year, month, day), expected) << year << "-" << month << "-" << day;
        ASSERT_EQ(CivilFromDays(expected), (TCivilDate{year, month, day}));
      }
    }
  }
}

TEST(DateTimeTest, EncodedTimesAreTheDaysFractionAndImpossibleOnesAreRefused) {
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 12, 0, 0), 0.5);
  // The day count plus the hours as a fraction of a day: 2 + 18/24 = 2.75.
  EXPECT_EQ(EncodeDateTime(1900, 1, 1, 18, 0, 0), 2.75);
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25) << "the fraction counts away from 0";
  EXPECT_DOUBLE_EQ(*EncodeDateTime(2026, 12, 15, 23, 59, 59, 999),
                   46371.0 + (86400.0 - 0.001) / 86400.0);
  struct Bad {
    int year;
    unsigned month, day, hour, minute, second, millisecond;
  };
  // Rows cover 29 February in 1900 (divisible by 100 but not 400) and 2023, a 31st of a 30-day
  // month, months 0 and 13, day 0, and each time field one past its largest value.
  const Bad bad[] = {
      {1900, 2, 29, 0, 0, 0, 0},   {2023, 2, 29, 0, 0, 0, 0}, {2024, 4, 31, 0, 0, 0, 0},
      {2024, 0, 1, 0, 0, 0, 0},    {2024, 13, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
      {2024, 1, 1, 24, 0, 0, 0},   {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},
      {2024, 1, 1, 0, 0, 0, 1000},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(EncodeDateTime(b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond))
        << b.year << "-" << b.month << "-" << b.day << " " << b.hour << ":" << b.minute << ":"
        << b.second << "." << b.millisecond;
  }
  // 2024 is divisible by 4, and 2000 by 400, so both have a 29 February.
  EXPECT_TRUE(EncodeDateTime(2024, 2, 29, 0, 0, 0));
  EXPECT_TRUE(EncodeDateTime(2000, 2, 29, 0, 0, 0));
}

}  // namespace
