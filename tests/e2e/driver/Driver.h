// Everything an end-to-end test uses to drive our programs under Wine, in one include.
#pragma once

#include "tests/e2e/driver/Error.h"
#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/HostWindow.h"
#include "tests/e2e/driver/Input.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Registry.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"
