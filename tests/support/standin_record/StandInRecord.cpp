// Records and chosen answers of the installer's stand-ins, in files beside their modules.
#include "tests/support/standin_record/StandInRecord.h"

#include <cerrno>
#include <cstdlib>

namespace standin {

namespace {

// The read asks for this many bytes and treats a file that fills them as too long, so an answer
// file holds at most 63 bytes; the extra byte keeps the text terminated.
constexpr DWORD kMaxAnswerFile = 64;

}  // namespace

std::string BesideModule(HMODULE module, const char* suffix) {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // A truncated name comes back with length MAX_PATH, so failure and truncation both give the
  // empty string, which callers treat as no usable path.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(path, length) + suffix;
}

HMODULE ThisModule() {
  HMODULE module = nullptr;
  // The address of this very function names the module that holds it; the unchanged reference
  // count means the handle needs no freeing.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

bool RecordCall(HMODULE module, const std::string& line) {
  const std::string path = BesideModule(module, ".calls");
  if (path.empty()) return false;
  // OPEN_ALWAYS creates the file on the first call and FILE_APPEND_DATA writes at its end, so
  // lines pile up in call order.
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}

std::uint32_t ChosenAnswer(HMODULE module, std::uint32_t fallback, std::uint32_t malformed) {
  const std::string path = BesideModule(module, ".answer");
  if (path.empty()) return malformed;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Only a missing file means no choice was made; any other failure to open counts as malformed.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? fallback : malformed;
  }
  char text[kMaxAnswerFile + 1] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, text, kMaxAnswerFile, &read, nullptr);
  CloseHandle(file);
  if (!ok || read == 0 || read == kMaxAnswerFile) return malformed;
  // Trailing blanks and line ends are allowed; anything else beside the number is not.
  DWORD end = read;
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  text[end] = '\0';
  errno = 0;
  char* rest = nullptr;
  // "0x" alone leaves end at 2 and "0x-5" parses negative; the check below refuses both.
  const bool hexadecimal = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const long long value =
      hexadecimal ? std::strtoll(text + 2, &rest, 16) : std::strtoll(text, &rest, 10);
  // Both 32-bit forms pass: "-1" gives -1 and "0xFFFFFFFF" gives 4294967295, and both cast to
  // 0xFFFFFFFF. A blank file leaves end at 0.
  if (end == 0 || (hexadecimal && (end == 2 || value < 0)) || errno != 0 || *rest != '\0' ||
      value < INT32_MIN || value > UINT32_MAX) {
    return malformed;
  }
  return static_cast<std::uint32_t>(value);
}

std::string CurrentFolder() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return {};
  std::string text(folder, length);
  // The size test keeps the backslash of a root such as "C:\" while "C:\Work\" loses it.
  if (text.size() > 3 && text.back() == '\\') text.pop_back();
  return text;
}

}  // namespace standin
