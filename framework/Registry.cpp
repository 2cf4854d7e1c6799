// The registry: one open key at a time under a root key, with typed reads and writes.
#include "framework/Registry.h"

#include <cstring>
#include <utility>

#include "framework/Scopes.h"
#include "framework/Strings.h"
#include "framework/SysError.h"

namespace {

// Owns a key handle for the length of one call.
class ScopedKey {
 public:
  ScopedKey() = default;
  ~ScopedKey() {
    if (key_) RegCloseKey(key_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }
  HKEY Release() { return std::exchange(key_, nullptr); }

 private:
  HKEY key_ = nullptr;
};

// A value larger than this is not something this system stores; refuse rather
// than allocate what a damaged or hostile registry claims.
constexpr DWORD kMaxValueSize = 16 * 1024 * 1024;

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(REGSAM access) : access_(access) {}

TRegistry::~TRegistry() { CloseKey(); }

// Closing first keeps currentKey_ and currentPath_ from pointing at a key under the old root; the
// next relative path then starts from the new root.
void TRegistry::SetRootKey(HKEY rootKey) {
  CloseKey();
  rootKey_ = rootKey;
}

// A path starting with "\" always starts from the root. Any other path starts from the open key,
// or from the root when none is open. For example, with "Software\App" open, "Sub" starts from
// that key and "\Other" starts from the root.
HKEY TRegistry::BaseKey(const std::string& key) const {
  bool absolute = !key.empty() && key.front() == '\\';
  return absolute || currentKey_ == nullptr ? rootKey_ : currentKey_;
}

// The system refuses a path with a leading "\" (and a trailing one means nothing).
std::string TRegistry::SystemPath(const std::string& key) {
  // All leading and trailing backslashes are removed, so "\Software\App\" becomes "Software\App".
  // A key that is empty, or made only of backslashes, becomes the empty string.
  std::size_t begin = key.find_first_not_of('\\');
  if (begin == std::string::npos) return std::string();
  std::size_t end = key.find_last_not_of('\\');
  // The substring length is inclusive of both ends: for "\ab\" begin is 1 and end is 2, which
  // gives a length of 2 ("ab").
  return key.substr(begin, end - begin + 1);
}

// Builds the path that CurrentPath reports once this key is open. With "Software\App" open, "Sub"
// gives "Software\App\Sub", "" gives "Software\App" again, and "\Other" gives "Other".
std::string TRegistry::FullPath(const std::string& key) const {
  std::string path = SystemPath(key);
  if (BaseKey(key) == rootKey_ || currentPath_.empty()) return path;
  if (path.empty()) return currentPath_;
  return currentPath_ + "\\" + path;
}

bool TRegistry::OpenWith(const std::string& key, bool canCreate, REGSAM access) {
  // The new handle stays in the scoped key until the open succeeds, so a failed call leaves the
  // previous key open and unchanged.
  ScopedKey opened;
  std::string path = SystemPath(key);
  LONG result;
  if (canCreate) {
    // The old key must still be open here, because BaseKey may open the new path relative to it.
    result = RegCreateKeyExA(BaseKey(key), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             access, nullptr, opened.Out(), nullptr);
  } else {
    result = RegOpenKeyExA(BaseKey(key), path.c_str(), 0, access, opened.Out());
  }
  // Recorded on success as well as failure, so OpenStatus always describes the latest attempt.
  openStatus_ = result;
  if (result != ERROR_SUCCESS) return false;
  // FullPath reads currentKey_ and currentPath_, which CloseKey clears, so the path must be worked
  // out before the old key is closed.
  std::string fullPath = FullPath(key);
  CloseKey();
  // Release takes the handle from the scoped key, so its destructor no longer closes the key that
  // is now current.
  currentKey_ = opened.Release();
  currentPath_ = std::move(fullPath);
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  return OpenWith(key, canCreate, access_);
}

// Always uses KEY_READ and never creates, whatever access_ holds.
bool TRegistry::OpenKeyReadOnly(const std::string& key) { return OpenWith(key, false, KEY_READ); }

void TRegistry::CloseKey() {
  // Does nothing when no key is open, so SetRootKey, OpenWith and the destructor can call it
  // freely.
  if (currentKey_ == nullptr) return;
  if (!lazyWrite_) RegFlushKey(currentKey_);
  RegCloseKey(currentKey_);
  currentKey_ = nullptr;
  currentPath_.clear();
}

// Opens the key with KEY_READ only to test it; the scoped handle closes it again, and the open key
// and OpenStatus are left untouched.
bool TRegistry::KeyExists(const std::string& key) {
  ScopedKey opened;
  std::string path = SystemPath(key);
  return RegOpenKeyExA(BaseKey(key), path.c_str(), 0, KEY_READ, opened.Out()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::string path = SystemPath(key);
  // An empty system path would address the base key itself, which is either the root or the open
  // key.
  if (path.empty()) return false;  // never the root or the open key itself
  return RegDeleteKeyA(BaseKey(key), path.c_str()) == ERROR_SUCCESS;
}

// GetDataSize gives -1 both when the value is missing and when no key is open.
bool TRegistry::ValueExists(const std::string& name) { return GetDataSize(name) >= 0; }

TRegDataType TRegistry::GetDataType(const std::string& name) {
  DWORD type = REG_NONE;
  // Only the type is asked for, so no data is read.
  if (currentKey_ == nullptr || RegQueryValueExA(currentKey_, name.c_str(), nullptr, &type, nullptr,
                                                 nullptr) != ERROR_SUCCESS) {
    return TRegDataType::rdUnknown;
  }
  switch (type) {
    case REG_SZ:
      return TRegDataType::rdString;
    case REG_EXPAND_SZ:
      return TRegDataType::rdExpandString;
    case REG_DWORD:
      return TRegDataType::rdInteger;
    case REG_BINARY:
      return TRegDataType::rdBinary;
    // REG_QWORD, REG_MULTI_SZ and every other type are reported as rdUnknown, the same answer a
    // missing value gets.
    default:
      return TRegDataType::rdUnknown;
  }
}

std::int32_t TRegistry::GetDataSize(const std::string& name) {
  DWORD size = 0;
  if (currentKey_ == nullptr || RegQueryValueExA(currentKey_, name.c_str(), nullptr, nullptr,
                                                 nullptr, &size) != ERROR_SUCCESS) {
    return -1;
  }
  // The size is in bytes: a DWORD gives 4, and "abc" written by WriteString gives 4. Any size
  // above the limit is reported as the limit plus one, so the result stays positive and
  // ValueExists stays true, instead of a huge DWORD turning negative in the cast.
  return size > kMaxValueSize ? static_cast<std::int32_t>(kMaxValueSize) + 1
                              : static_cast<std::int32_t>(size);
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
  // The reset comes first, so a false return always leaves info all zero.
  info = TRegKeyInfo();
  if (currentKey_ == nullptr) return false;
  DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueLen = 0, maxDataLen = 0;
  if (RegQueryInfoKeyA(currentKey_, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr,
                       &values, &maxValueLen, &maxDataLen, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  info.NumSubKeys = subKeys;
  info.MaxSubKeyLen = maxSubKeyLen;
  info.NumValues = values;
  info.MaxValueLen = maxValueLen;
  info.MaxDataLen = maxDataLen;
  return true;
}

bool TRegistry::HasSubKeys() {
  TRegKeyInfo info;
  // Also false when no key is open or the query fails.
  return GetKeyInfo(info) && info.NumSubKeys > 0;
}

// Names are at most 255 characters for keys and 16383 for values; enumeration
// stops at the first index the system does not answer.
std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  if (currentKey_ == nullptr) return names;
  // 256 bytes is room for the longest key name plus its terminator.
  std::vector<char> buffer(256);
  for (DWORD index = 0;; ++index) {
    // The length must be reset on each pass, because the call overwrites it with the length of the
    // name it returned.
    DWORD length = static_cast<DWORD>(buffer.size());
    if (RegEnumKeyExA(currentKey_, index, buffer.data(), &length, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS) {
      break;
    }
    // The returned length excludes the terminator, so each name is copied exactly.
    names.emplace_back(buffer.data(), length);
  }
  return names;
}

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> names;
  if (currentKey_ == nullptr) return names;
  // 16384 bytes is room for the longest value name plus its terminator.
  std::vector<char> buffer(16384);
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (RegEnumValueA(currentKey_, index, buffer.data(), &length, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(buffer.data(), length);
  }
  return names;
}

namespace {

void Fill(TStrings& list, const std::vector<std::string>& names) {
  // The update scope makes the list send one change notification after it is cleared and refilled.
  // EndUpdate still runs if Add raises.
  TUpdateScope<TStrings> update(list);
  list.Clear();
  for (const std::string& name : names) list.Add(name);
}

}  // namespace

void TRegistry::GetKeyNames(TStrings& names) { Fill(names, GetKeyNames()); }

void TRegistry::GetValueNames(TStrings& names) { Fill(names, GetValueNames()); }

bool TRegistry::DeleteValue(const std::string& name) {
  // False both when no key is open and when the system refuses.
  return currentKey_ != nullptr && RegDeleteValueA(currentKey_, name.c_str()) == ERROR_SUCCESS;
}

void TRegistry::RequireKey(const std::string& name) const {
  // ReadRaw and WriteRaw both call this, so every typed read and write raises instead of returning
  // quietly when no key is open.
  if (currentKey_ == nullptr) {
    throw ERegistryException(Format("Cannot access registry value '%s': no key is open", {name}));
  }
}

DWORD TRegistry::ReadRaw(const std::string& name, std::vector<std::uint8_t>& data) {
  RequireKey(name);
  // The value may change between the size query and the read: retry on growth.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query asks only for the type and the size, which is used to size the buffer.
    LONG result = RegQueryValueExA(currentKey_, name.c_str(), nullptr, &type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) {
      throw ERegistryException(
          Format("Registry value '%s' not found in '%s'", {name, currentPath_}));
    }
    if (result != ERROR_SUCCESS) {
      throw ERegistryException(
          Format("Cannot read registry value '%s'. %s", {name, SysErrorMessage(result)}));
    }
    // Checked before the buffer is allocated, so a claimed size above 16 MiB is never allocated.
    if (size > kMaxValueSize) {
      throw ERegistryException(Format("Registry value '%s' is too large", {name}));
    }
    data.assign(size, 0);
    result = RegQueryValueExA(currentKey_, name.c_str(), nullptr, &type, data.data(), &size);
    // ERROR_MORE_DATA means the value grew after the size query; the loop asks for the size again,
    // up to 4 times in all.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) {
      throw ERegistryException(
          Format("Cannot read registry value '%s'. %s", {name, SysErrorMessage(result)}));
    }
    // Trims the buffer to the size the second read reported, which can be smaller if the value
    // shrank.
    data.resize(size);
    return type;
  }
  throw ERegistryException(Format("Cannot read registry value '%s'", {name}));
}

namespace {

// Because it is noreturn, the readers can raise without a return after the call.
[[noreturn]] void RaiseDataType(const std::string& name) {
  throw ERegistryException(Format("Invalid data type for '%s'", {name}));
}

}  // namespace

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  std::vector<std::uint8_t> data;
  // Both the type (REG_DWORD) and the exact size of 4 bytes must match, or the read raises.
  if (ReadRaw(name, data) != REG_DWORD || data.size() != sizeof(std::int32_t)) {
    RaiseDataType(name);
  }
  std::int32_t value;
  // memcpy copies the bytes into the integer without any cast of the byte buffer.
  std::memcpy(&value, data.data(), sizeof value);
  return value;
}

// Goes through ReadInteger, so a value that is not a DWORD raises rather than giving false.
bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

std::string TRegistry::ReadString(const std::string& name) {
  std::vector<std::uint8_t> data;
  DWORD type = ReadRaw(name, data);
  if (type != REG_SZ && type != REG_EXPAND_SZ) RaiseDataType(name);
  // Stored strings need not be terminated; take the text up to the first zero.
  std::string text(data.begin(), data.end());
  // For example, the bytes "ab\0cd\0" give "ab", and empty data gives "".
  std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::int32_t TRegistry::ReadBinaryData(const std::string& name, void* buffer,
                                       std::int32_t bufferSize) {
  std::vector<std::uint8_t> data;
  ReadRaw(name, data);
  // The value's type is not checked. A negative bufferSize, or a value longer than the buffer,
  // raises before anything is copied; for example, a 4-byte DWORD with bufferSize 2 raises.
  if (bufferSize < 0 || data.size() > static_cast<std::size_t>(bufferSize)) {
    throw ERegistryException(Format("Registry value '%s' does not fit its buffer (%d bytes)",
                                    {name, static_cast<std::int64_t>(bufferSize)}));
  }
  // A zero-length value copies nothing and returns 0.
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return static_cast<std::int32_t>(data.size());
}

std::vector<std::uint8_t> TRegistry::ReadBinaryData(const std::string& name) {
  std::vector<std::uint8_t> data;
  // Any type other than REG_BINARY raises, even a DWORD of the right size.
  if (ReadRaw(name, data) != REG_BINARY) RaiseDataType(name);
  return data;
}

void TRegistry::WriteRaw(const std::string& name, DWORD type, const void* data, DWORD size) {
  RequireKey(name);
  // Creates the value under the open key, or replaces its data and type when it already exists.
  LONG result =
      RegSetValueExA(currentKey_, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (result != ERROR_SUCCESS) {
    throw ERegistryException(
        Format("Failed to set data for '%s'. %s", {name, SysErrorMessage(result)}));
  }
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  // Stored as 4 bytes. WriteBool passes a bool, which converts to 1 or 0.
  WriteRaw(name, REG_DWORD, &value, sizeof value);
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value); }

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The size counts the terminating zero from c_str(): "abc" is written as 4 bytes.
  WriteRaw(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteRaw(name, REG_EXPAND_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, std::int32_t size) {
  // Checked before the cast, because a size of -1 as a DWORD would become 4294967295.
  if (size < 0) throw ERegistryException(Format("Invalid data size for '%s'", {name}));
  WriteRaw(name, REG_BINARY, buffer, static_cast<DWORD>(size));
}
