// Day counts from 30 December 1899 and the civil calendar.
#include "framework/DateTime.h"

namespace {

// Days from 1 March of year 0 to a civil date, with March starting the year so that the
// leap day comes last.
std::int64_t DaysFromYearZero(int year, unsigned month, unsigned day) {
  // Counting January and February as months 11 and 12 of the year before puts 29 February last, so
  // the leap-day terms below never need the month.
  year -= month <= 2 ? 1 : 0;
  // Floor division for negative years: year -1 gives (-1 - 399) / 400 = -1, so yearOfEra is 399
  // and never negative.
  const int era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Days since 1 March: March gives (0 + 2) / 5 = 0 and April gives (153 + 2) / 5 = 31.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra;
}

// Subtracting this from every count makes 30 December 1899 day 0.
const std::int64_t kEpoch = DaysFromYearZero(1899, 12, 30);

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(int year, unsigned month) {
  static constexpr unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

std::int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
  return DaysFromYearZero(year, month, day) - kEpoch;
}

TCivilDate CivilFromDays(std::int64_t days) {
  const std::int64_t z = days + kEpoch;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula above: dayOfYear 31 gives (155 + 2) / 153 = 1, which is April.
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  TCivilDate date;
  date.Day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  // Shifted months 10 and 11 are January and February, which belong to the following civil year.
  date.Month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  date.Year = static_cast<int>(yearOfEra + era * 400 + (date.Month <= 2 ? 1 : 0));
  return date;
}

std::optional<TDateTime> EncodeDateTime(int year, unsigned month, unsigned day, unsigned hour,
                                        unsigned minute, unsigned second, unsigned millisecond) {
  // An invalid month makes DaysInMonth 0, so every day fails this check.
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) return std::nullopt;
  const auto days = static_cast<double>(DaysFromCivil(year, month, day));
  const double time = ((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0;
  // Before the epoch the time is subtracted: 29 December 1899 is day -1, and 6:00 there is -1.25.
  return days < 0 ? days - time : days + time;
}
