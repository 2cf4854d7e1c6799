// The clock as day counts (see DateTime.h).
#pragma once

#include <windows.h>

#include "framework/DateTime.h"

// The local date and time now.
TDateTime Now();
// The day count of a time the system gives (GetLocalTime, FileTimeToSystemTime); 0 for one
// that no calendar has.
TDateTime SystemTimeToDateTime(const SYSTEMTIME& time);
