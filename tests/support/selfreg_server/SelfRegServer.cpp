// A stand-in self-registering server library, for tests only: DllRegisterServer and
// DllUnregisterServer each record their call in "<library>.calls" beside the library (the
// entry's name, a tab and the current folder, which the caller is meant to have set to the
// library's own) and answer the result the test chose in "<library>.answer": S_OK when there
// is none, E_UNEXPECTED when it holds no number.
#include <windows.h>

#include <string>

#include "tests/support/standin_record/StandInRecord.h"

namespace {

HRESULT Answer(const char* entry) {
  const HMODULE self = standin::ThisModule();
  standin::RecordCall(self, std::string(entry) + "\t" + standin::CurrentFolder());
  return static_cast<HRESULT>(standin::ChosenAnswer(self, static_cast<std::uint32_t>(S_OK),
                                                    static_cast<std::uint32_t>(E_UNEXPECTED)));
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
  return Answer("DllRegisterServer");
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  return Answer("DllUnregisterServer");
}
