// Dates as the platform stores them (the archive's entry dates, file dates): a day count
// from 30 December 1899, the time of day as the fraction. For days before that date the
// fraction counts away from zero, as in OLE dates: -1.25 is 29 December 1899, 6:00.
#pragma once

#include <cstdint>
#include <optional>

using TDateTime = double;

struct TCivilDate {
  int Year = 0;
  unsigned Month = 0;  // 1 to 12
  unsigned Day = 0;    // 1 to 31
  bool operator==(const TCivilDate&) const = default;
};

bool IsLeapYear(int year);
// The days of a month (1 to 12) of a year; 0 for any other month.
unsigned DaysInMonth(int year, unsigned month);

// The day count of a date of the proleptic Gregorian calendar, and back. The date is not
// checked: 31 April counts as 1 May.
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day);
TCivilDate CivilFromDays(std::int64_t days);

// The day count of a date and time; nullopt for one that no calendar or clock has (30
// February, hour 24).
std::optional<TDateTime> EncodeDateTime(int year, unsigned month, unsigned day, unsigned hour,
                                        unsigned minute, unsigned second, unsigned millisecond = 0);
