// The registry as a test sees it: read, write and delete values and keys, and guards that put
// back what a test changed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Key paths are relative to a root (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, ...), parts separated
// by "\"; a leading or trailing "\" is ignored (Wine refuses a path that starts with one). An
// empty value name is the key's default value. Every function raises DriverError when the
// registry refuses a call, with the path and the system's reason.

// A value as stored: its type (REG_SZ, REG_DWORD, ...) and its bytes.
struct RegistryValue {
  DWORD type = REG_NONE;
  std::string bytes;
  bool operator==(const RegistryValue&) const = default;
};

// The value, or nothing if the key or the value does not exist.
std::optional<RegistryValue> ReadValue(HKEY root, const std::string& path, const std::string& name);

// A REG_DWORD value, or nothing if the key or value does not exist; raises DriverError if the
// value has another type or size.
std::optional<DWORD> ReadDword(HKEY root, const std::string& path, const std::string& name);

// A REG_SZ or REG_EXPAND_SZ value (not expanded) up to its first NUL, or nothing if the key or
// value does not exist; raises DriverError if the value has another type.
std::optional<std::string> ReadString(HKEY root, const std::string& path, const std::string& name);

// Sets the value, creating the key and its missing parents.
void WriteValue(HKEY root, const std::string& path, const std::string& name,
                const RegistryValue& value);
void WriteDword(HKEY root, const std::string& path, const std::string& name, DWORD value);
void WriteString(HKEY root, const std::string& path, const std::string& name,
                 const std::string& value);

// Deletes the value; returns false if the key or the value did not exist.
bool DeleteValue(HKEY root, const std::string& path, const std::string& name);

// Deletes the key with all its subkeys and values; returns false if it did not exist. Refuses
// (DriverError) an empty path, which would name the root itself.
bool DeleteKeyTree(HKEY root, const std::string& path);

// Whether the key exists.
bool KeyExists(HKEY root, const std::string& path);

// The names of the key's values and of its direct subkeys, in the registry's order; raises
// DriverError if the key does not exist.
std::vector<std::string> ValueNames(HKEY root, const std::string& path);
std::vector<std::string> SubKeyNames(HKEY root, const std::string& path);

// Remembers one value (or that it is absent) when made, and puts that state back when it goes
// away: the old value is written back, or the value is deleted if there was none. Keys that did
// not exist at the start are deleted again if they are empty at the end. Never raises from its
// destructor. Move-only.
class ScopedRegistryValue {
 public:
  ScopedRegistryValue(HKEY root, std::string path, std::string name);
  ScopedRegistryValue(ScopedRegistryValue&&) noexcept;
  ScopedRegistryValue& operator=(ScopedRegistryValue&&) = delete;
  ScopedRegistryValue(const ScopedRegistryValue&) = delete;
  ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;
  ~ScopedRegistryValue();

  // The value as it was when the guard was made.
  const std::optional<RegistryValue>& Saved() const noexcept { return saved_; }

 private:
  HKEY root_;
  std::string path_;
  std::string name_;
  std::optional<RegistryValue> saved_;
  std::string firstMissingKey_;  // the outermost key this guard did not find, or empty
  bool active_ = true;
};

// Remembers a whole key (values and subkeys, or that it is absent) when made, and puts exactly
// that back when it goes away: the key is deleted and the saved tree written again. Refuses an
// empty path like DeleteKeyTree. Never raises from its destructor. Move-only.
class ScopedRegistryKey {
 public:
  ScopedRegistryKey(HKEY root, std::string path);
  ScopedRegistryKey(ScopedRegistryKey&&) noexcept;
  ScopedRegistryKey& operator=(ScopedRegistryKey&&) = delete;
  ScopedRegistryKey(const ScopedRegistryKey&) = delete;
  ScopedRegistryKey& operator=(const ScopedRegistryKey&) = delete;
  ~ScopedRegistryKey();

  struct Tree;  // the saved contents; defined where they are saved and written back

 private:
  HKEY root_;
  std::string path_;
  std::unique_ptr<Tree> saved_;  // null: the key did not exist
  std::string firstMissingKey_;
  bool active_ = true;
};

}  // namespace e2e
