// The clock as day counts.
#include "framework/LocalTime.h"

TDateTime Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return SystemTimeToDateTime(now);
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time) {
  // EncodeDateTime gives no value for a date or time it cannot encode, and that becomes day 0.
  return EncodeDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                        time.wMilliseconds)
      .value_or(0.0);
}
