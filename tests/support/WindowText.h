// The text of a window (caption, button or edit text) as GetWindowText gives it
// (the end-to-end driver's, shared by every test).
#pragma once

#include "tests/e2e/driver/Window.h"

using e2e::TextOf;
