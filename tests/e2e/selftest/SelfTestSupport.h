// What the driver's self-test shares: the fixture program, started and with its window found.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/e2e/driver/Driver.h"

namespace selftest {

// Generous bounds for things that take milliseconds on a warm Wine.
inline constexpr std::uint32_t kStartMs = 10000;
inline constexpr std::uint32_t kReactMs = 3000;

// The fixture's class and its default caption.
inline constexpr const char* kFixtureClass = "KestrelE2EFixture";
inline constexpr const char* kFixtureCaption = "E2E Fixture";
// The controls' ids and the colours it paints its area (client (0,0)-(400,200)) in.
inline constexpr int kEditId = 101, kCheckId = 102, kPushId = 103, kTypedId = 104, kMoveId = 105,
                     kKeyId = 106;
inline constexpr RECT kPaintArea = {0, 0, 400, 200};
inline constexpr COLORREF kRed = RGB(200, 30, 30), kGreen = RGB(30, 200, 30),
                          kBlue = RGB(30, 30, 200), kYellow = RGB(230, 200, 20);

// The fixture program's Windows path.
std::string FixturePath();

// A running fixture and its main window, visible and drawn.
struct Fixture {
  e2e::Process process;
  HWND window;
};

// Starts the fixture with the raw tail `tail` and waits for its main window to show and to be
// painted (its paint area red, unless `waitForPaint` is false).
Fixture StartFixture(const std::string& tail = {}, bool waitForPaint = true);

}  // namespace selftest
