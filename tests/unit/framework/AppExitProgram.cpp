// A program for the tests of the application's end: when its main form shows, it sets
// the exit code given on its command line and terminates the application, on the main
// thread or (with "thread") from another one; its entry point returns the exit code.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "framework/Application.h"
#include "framework/Forms.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application->Initialize();
  const int code = __argc > 1 ? std::atoi(__argv[1]) : 0;
  const bool fromThread = __argc > 2 && std::strcmp(__argv[2], "thread") == 0;
  TForm* form = Application->CreateForm<TForm>();
  form->OnShow = [code, fromThread](TObject*) {
    Application->SetExitCode(code);
    if (fromThread) {
      std::thread([] { Application->Terminate(); }).join();
    } else {
      Application->Terminate();
    }
  };
  Application->Run();
  return Application->ExitCode();
}
