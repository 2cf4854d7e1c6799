// The time zone a date test runs in. The date tests also run with Wine's process in a zone
// half an hour off the whole hours (TZ, see add_time_zone_run), where local time and UTC
// differ; that run names the zone's offset in KESTREL_UTC_OFFSET_MINUTES, so a test knows what
// local time to expect without asking the code under test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Minutes by which Windows' local file time is ahead of UTC now: the zone's bias with the
// standard or daylight part in force.
inline int LocalOffsetMinutes() {
  TIME_ZONE_INFORMATION zone = {};
  const DWORD state = GetTimeZoneInformation(&zone);
  LONG bias = zone.Bias;
  if (state == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  if (state == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  return static_cast<int>(-bias);
}

// The offset the run names, checked against what Windows sees; without one, Windows' own.
inline int RunOffsetMinutes() {
  const char* named = std::getenv("KESTREL_UTC_OFFSET_MINUTES");
  if (!named) return LocalOffsetMinutes();
  const int offset = std::atoi(named);
  EXPECT_EQ(LocalOffsetMinutes(), offset) << "Windows does not see the time zone the run names";
  return offset;
}
