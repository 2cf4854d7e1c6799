// A stand-in self-registering server program, for tests only: started with /REGSERVER (or
// anything else), it records its whole command line, a tab and its current folder in
// "<program>.calls" beside itself and ends with the exit code the test chose in
// "<program>.answer": 0 when there is none, 255 when it holds no number. It shows no window.
#include <windows.h>

#include <string>

#include "tests/support/standin_record/StandInRecord.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* commandLine = GetCommandLineA();
  standin::RecordCall(nullptr, std::string(commandLine != nullptr ? commandLine : "") + "\t" +
                                   standin::CurrentFolder());
  return static_cast<int>(standin::ChosenAnswer(nullptr, 0, 255));
}
