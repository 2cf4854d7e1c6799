// What the installer's stand-ins share: each keeps a record of its calls in a file beside its
// own module, "<module path>.calls", one line a call, and takes the answer a test chose from
// "<module path>.answer". Files beside the module reach the stand-in whoever starts it (the
// installer, rundll32, a program run at restart), which the environment would not.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace standin {

// The full path of module (nullptr: the program) followed by suffix.
std::string BesideModule(HMODULE module, const char* suffix);

// The module that holds this code (the DLL, not the program that loaded it).
HMODULE ThisModule();

// Appends line and CR LF to "<module path>.calls"; false when it cannot be written.
bool RecordCall(HMODULE module, const std::string& line);

// The number in "<module path>.answer" (decimal, negative allowed, or hexadecimal after "0x"),
// as 32 bits; fallback when there is no such file, malformed when it holds anything else.
std::uint32_t ChosenAnswer(HMODULE module, std::uint32_t fallback, std::uint32_t malformed);

// The process's current folder, without a trailing "\" (except at a drive's root).
std::string CurrentFolder();

}  // namespace standin
