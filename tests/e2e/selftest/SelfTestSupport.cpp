// The fixture program for the driver's self-test, started and found.
#include "tests/e2e/selftest/SelfTestSupport.h"

namespace selftest {

// FIXTURE_EXE holds the fixture program's Unix path, which is converted to the Windows form that
// Process::Start is given.
std::string FixturePath() { return e2e::UnixToWindowsPath(FIXTURE_EXE); }

Fixture StartFixture(const std::string& tail, bool waitForPaint) {
  e2e::Process process = e2e::Process::Start(FixturePath(), tail);
  e2e::WindowQuery query;
  // The window is matched by class, by this process's id and by visibility only, so a window from
  // another fixture instance is never taken.
  query.className = kFixtureClass;
  query.processId = process.Id();
  query.visibleOnly = true;
  HWND window = e2e::WaitForTopLevel(query, kStartMs);
  if (waitForPaint) {
    // The client area is captured again and again until the whole paint area is exactly kRed
    // (tolerance 0). If that never happens within kStartMs, a TimeoutError is thrown.
    e2e::WaitOrThrow(
        [&] {
          e2e::Image image = e2e::CaptureClient(window);
          return e2e::CompareRegion(image, kPaintArea, kRed, 0).AllMatch();
        },
        kStartMs, "the fixture's paint area to be red");
  }
  return Fixture{std::move(process), window};
}

}  // namespace selftest
