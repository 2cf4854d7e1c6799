// A WININET.DLL that lacks HttpQueryInfoA, the last entry point the net location takes: every
// other one is there and fails when called.
#include <windows.h>

extern "C" {

// Each export keeps a WinINet entry's name and parameters under WINAPI, so a caller that finds it
// by name leaves the stack balanced and gets failure back: nullptr where a handle is expected,
// FALSE elsewhere.
__declspec(dllexport) BOOL WINAPI InternetGetLastResponseInfoA(DWORD*, char*, DWORD*) {
  return FALSE;
}
__declspec(dllexport) void* WINAPI
    InternetOpenA(const char*, DWORD, const char*, const char*, DWORD) {
  return nullptr;
}
__declspec(dllexport) void* WINAPI
    InternetConnectA(void*, const char*, WORD, const char*, const char*, DWORD, DWORD, DWORD_PTR) {
  return nullptr;
}
__declspec(dllexport) BOOL WINAPI FtpSetCurrentDirectoryA(void*, const char*) { return FALSE; }
// Closing reports failure too, whatever handle it is given.
__declspec(dllexport) BOOL WINAPI InternetCloseHandle(void*) { return FALSE; }
__declspec(dllexport) BOOL WINAPI InternetQueryDataAvailable(void*, DWORD*, DWORD, DWORD_PTR) {
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI InternetReadFile(void*, void*, DWORD, DWORD*) { return FALSE; }
// Like InternetOpenA and InternetConnectA, it hands back no handle, so nothing opened here ever
// needs closing.
__declspec(dllexport) void* WINAPI FtpOpenFileA(void*, const char*, DWORD, DWORD, DWORD_PTR) {
  return nullptr;
}
__declspec(dllexport) void* WINAPI HttpOpenRequestA(void*, const char*, const char*, const char*,
                                                    const char*, const char**, DWORD, DWORD_PTR) {
  return nullptr;
}
__declspec(dllexport) BOOL WINAPI HttpSendRequestA(void*, const char*, DWORD, void*, DWORD) {
  return FALSE;
}
}
