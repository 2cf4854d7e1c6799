// A stand-in for the Display Properties' control panel library, for tests only: rundll32
// hands InstallScreenSaver the screen saver to select, and this records what it received in
// "desk.cpl.calls" beside itself ("InstallScreenSaver <argument>", one line a call), nothing
// else. rundll32 asks for the W entry first, then the A one, then the plain name.
#include <windows.h>

#include <string>

#include "tests/support/standin_record/StandInRecord.h"

namespace {

void Record(const char* argument) {
  standin::RecordCall(standin::ThisModule(),
                      std::string("InstallScreenSaver ") + (argument != nullptr ? argument : ""));
}

}  // namespace

extern "C" __declspec(dllexport) void CALLBACK
    InstallScreenSaverA(HWND, HINSTANCE, LPSTR argument, int) {
  Record(argument);
}

extern "C" __declspec(dllexport) void CALLBACK
    InstallScreenSaver(HWND, HINSTANCE, LPSTR argument, int) {
  Record(argument);
}

extern "C" __declspec(dllexport) void CALLBACK
    InstallScreenSaverW(HWND, HINSTANCE, LPWSTR argument, int) {
  std::string text;
  if (argument != nullptr) {
    const int size = WideCharToMultiByte(CP_ACP, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      text.resize(static_cast<std::size_t>(size));
      WideCharToMultiByte(CP_ACP, 0, argument, -1, text.data(), size, nullptr, nullptr);
      text.resize(static_cast<std::size_t>(size - 1));
    }
  }
  Record(text.c_str());
}
