// The MPEG audio decoder library that kestrel carries and writes to disk before
// playing music. For now it is an empty library with no exports: the decoder and
// its nineteen entry points come with the music player.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
