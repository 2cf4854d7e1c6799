// A fresh folder under the system's temporary folder for one test, removed with
// everything in it when the test ends (the end-to-end driver's, shared by every test).
#pragma once

#include "tests/e2e/driver/Files.h"

using e2e::TempFolder;
