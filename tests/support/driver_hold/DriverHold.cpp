// The hold: the drivers' imports of the calls that end a play are pointed at wrappers that make
// the call, then hold the calling thread. Drivers loaded later are caught as the loader maps
// them, after their imports are bound and before any of their code runs.
#include "tests/support/driver_hold/DriverHold.h"

#include <mmsystem.h>
#include <winternl.h>

#include <atomic>
#include <cstring>

namespace driverhold {

namespace {

// The media control interface's drivers for wave audio and MIDI sequences.
const wchar_t* const kDrivers[] = {L"mciwave.dll", L"mciseq.dll"};

// The system's calls to the program and to the output device at the end of a play.
using TNotifyCall = BOOL(WINAPI*)(HWND, MCIDEVICEID, UINT);
using TCloseCall = MMRESULT(WINAPI*)(HANDLE);
TNotifyCall realNotify = nullptr;
TCloseCall realWaveOutClose = nullptr;
TCloseCall realMidiOutClose = nullptr;

char signalName[MAX_PATH] = {};

// Whether the held threads wait kHoldMs after each call (Install), or only at a shut gate.
std::atomic<bool> pauseAfterCalls{false};

// The gate on the reports of a play's end (see TNoticeGate), made with the wrappers and kept: a
// report passes while gateOpen is set; noticeHeld is set while a report waits at the gate, and
// noticePosted once that report has been posted.
HANDLE gateOpen = nullptr;
HANDLE noticeHeld = nullptr;
HANDLE noticePosted = nullptr;

// A report's longest wait at a gate, so that a test gone wrong does not hang the driver forever.
constexpr DWORD kLongestGateWaitMs = 60000;

void WaitAtTheGate(UINT status) {
  if (status != MCI_NOTIFY_SUCCESSFUL || WaitForSingleObject(gateOpen, 0) == WAIT_OBJECT_0) return;
  SetEvent(noticeHeld);
  WaitForSingleObject(gateOpen, kLongestGateWaitMs);
}

bool MakeTheGate() {
  noticeHeld = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  noticePosted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  gateOpen = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  return noticeHeld != nullptr && noticePosted != nullptr && gateOpen != nullptr;
}

void Hold() {
  if (!pauseAfterCalls) return;
  if (signalName[0] != 0) {
    if (HANDLE signal = OpenEventA(EVENT_MODIFY_STATE, FALSE, signalName)) {
      SetEvent(signal);
      CloseHandle(signal);
    }
  }
  Sleep(kHoldMs);
}

BOOL WINAPI HeldNotify(HWND window, MCIDEVICEID device, UINT status) {
  WaitAtTheGate(status);
  const BOOL posted = realNotify(window, device, status);
  if (status == MCI_NOTIFY_SUCCESSFUL) SetEvent(noticePosted);
  Hold();
  return posted;
}

MMRESULT WINAPI HeldWaveOutClose(HANDLE output) {
  const MMRESULT result = realWaveOutClose(output);
  Hold();
  return result;
}

MMRESULT WINAPI HeldMidiOutClose(HANDLE output) {
  const MMRESULT result = realMidiOutClose(output);
  Hold();
  return result;
}

// Points the module's bound imports of the three calls at their wrappers.
void HoldImportsOf(HMODULE module) {
  const struct {
    void* real;
    void* wrapper;
  } calls[] = {
      {reinterpret_cast<void*>(realNotify), reinterpret_cast<void*>(&HeldNotify)},
      {reinterpret_cast<void*>(realWaveOutClose), reinterpret_cast<void*>(&HeldWaveOutClose)},
      {reinterpret_cast<void*>(realMidiOutClose), reinterpret_cast<void*>(&HeldMidiOutClose)}};
  for (const auto& call : calls) {
    if (call.real != nullptr) ReplaceBoundImport(module, call.real, call.wrapper);
  }
}

bool IsDriver(const UNICODE_STRING& name) {
  for (const wchar_t* driver : kDrivers) {
    const std::size_t length = std::wcslen(driver);
    if (name.Length == length * sizeof(wchar_t) && _wcsnicmp(name.Buffer, driver, length) == 0) {
      return true;
    }
  }
  return false;
}

// The loader's report of a module mapped into the process.
struct TLoadedModule {
  ULONG Flags;
  const UNICODE_STRING* FullDllName;
  const UNICODE_STRING* BaseDllName;
  PVOID DllBase;
  ULONG SizeOfImage;
};
constexpr ULONG kModuleLoaded = 1;
using TModuleNotification = VOID(CALLBACK*)(ULONG, const TLoadedModule*, PVOID);
using TRegisterNotification = LONG(NTAPI*)(ULONG, TModuleNotification, PVOID, PVOID*);

VOID CALLBACK ModuleNotified(ULONG reason, const TLoadedModule* module, PVOID) {
  if (reason == kModuleLoaded && module != nullptr && module->BaseDllName != nullptr &&
      IsDriver(*module->BaseDllName)) {
    HoldImportsOf(static_cast<HMODULE>(module->DllBase));
  }
}

template <class TCall>
TCall Export(HMODULE library, const char* name) {
  return reinterpret_cast<TCall>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

// The slots are found by the address bound into them.
int ReplaceBoundImport(HMODULE module, const void* real, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return 0;
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return 0;
  int replaced = 0;
  for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
         slot->u1.Function != 0; ++slot) {
      if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(real)) continue;
      DWORD protection = 0;
      if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) continue;
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(slot, sizeof *slot, protection, &protection);
      ++replaced;
    }
  }
  return replaced;
}

bool Install() {
  if (!pauseAfterCalls.exchange(true)) {
    const DWORD length = GetEnvironmentVariableA(kSignalVariable, signalName, sizeof signalName);
    if (length == 0 || length >= sizeof signalName) signalName[0] = 0;
  }
  return InstallTheWrappers();
}

bool InstallTheWrappers() {
  static std::atomic<bool> installed{false};
  static std::atomic<bool> succeeded{false};
  if (installed.exchange(true)) return succeeded;

  HMODULE winmm = LoadLibraryA("winmm.dll");
  if (winmm == nullptr || !MakeTheGate()) return false;
  realNotify = Export<TNotifyCall>(winmm, "mciDriverNotify");
  realWaveOutClose = Export<TCloseCall>(winmm, "waveOutClose");
  realMidiOutClose = Export<TCloseCall>(winmm, "midiOutClose");

  const auto registerNotification =
      Export<TRegisterNotification>(GetModuleHandleA("ntdll.dll"), "LdrRegisterDllNotification");
  PVOID cookie = nullptr;
  if (registerNotification == nullptr ||
      registerNotification(0, &ModuleNotified, nullptr, &cookie) != 0) {
    return false;
  }
  for (const wchar_t* driver : kDrivers) {
    if (HMODULE loaded = GetModuleHandleW(driver)) HoldImportsOf(loaded);
  }
  succeeded = true;
  return true;
}

THoldSignal::THoldSignal()
    : name_("KestrelTests.DriverHeld." + std::to_string(GetCurrentProcessId()) + "." +
            std::to_string(GetTickCount64())) {
  event_ = CreateEventA(nullptr, TRUE, FALSE, name_.c_str());
  SetEnvironmentVariableA(kSignalVariable, name_.c_str());
}

THoldSignal::~THoldSignal() {
  SetEnvironmentVariableA(kSignalVariable, nullptr);
  if (event_ != nullptr) CloseHandle(event_);
}

bool THoldSignal::WaitFor(std::uint32_t ms) const {
  return event_ != nullptr && WaitForSingleObject(event_, ms) == WAIT_OBJECT_0;
}

TNoticeGate::TNoticeGate() : installed_(InstallTheWrappers()) {
  if (!installed_) return;
  ResetEvent(noticeHeld);
  ResetEvent(noticePosted);
  ResetEvent(gateOpen);
}

// A thread still waiting is let through.
TNoticeGate::~TNoticeGate() {
  if (installed_) SetEvent(gateOpen);
}

bool TNoticeGate::WaitForHeldNotice(std::uint32_t ms) const {
  return installed_ && WaitForSingleObject(noticeHeld, ms) == WAIT_OBJECT_0;
}

bool TNoticeGate::LetThrough(std::uint32_t ms) {
  if (!installed_) return false;
  SetEvent(gateOpen);
  return WaitForSingleObject(noticePosted, ms) == WAIT_OBJECT_0;
}

}  // namespace driverhold
