// The registry: one open key at a time under a root key, with typed reads and writes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Exception.h"

class TStrings;

// A registry read or write failed (missing value, wrong data type, refused write).
DECLARE_EXCEPTION(ERegistryException, Exception);

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegKeyInfo {
  std::uint32_t NumSubKeys = 0;
  std::uint32_t MaxSubKeyLen = 0;
  std::uint32_t NumValues = 0;
  std::uint32_t MaxValueLen = 0;
  std::uint32_t MaxDataLen = 0;
};

// Key paths: a path beginning with "\" is taken from the root key; any other path
// is taken relative to the open key, or to the root when none is open. The
// leading "\" is stripped before the system sees it. The open key is closed by
// CloseKey, by opening another, by changing the root and by the destructor.
class TRegistry {
 public:
  TRegistry();
  // access is used by OpenKey and KeyExists (KEY_ALL_ACCESS by default).
  explicit TRegistry(REGSAM access);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return rootKey_; }
  void SetRootKey(HKEY rootKey);  // closes the open key
  HKEY CurrentKey() const { return currentKey_; }
  // The open key's path from the root, without leading "\"; empty when none is open.
  const std::string& CurrentPath() const { return currentPath_; }
  REGSAM Access() const { return access_; }
  void SetAccess(REGSAM access) { access_ = access; }
  // With lazy writing off, closing a key flushes it to disk at once.
  bool LazyWrite() const { return lazyWrite_; }
  void SetLazyWrite(bool lazyWrite) { lazyWrite_ = lazyWrite; }

  // Open the key (creating it when canCreate); false, with the old key still open,
  // when it cannot be opened.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  // The status the system gave the last OpenKey or OpenKeyReadOnly (ERROR_SUCCESS when it
  // opened the key); the registry calls leave the thread's last error alone.
  LONG OpenStatus() const { return openStatus_; }
  void CloseKey();
  bool KeyExists(const std::string& key);
  bool DeleteKey(const std::string& key);  // false when it could not be deleted

  // Queries of the open key (false / rdUnknown / -1 / empty when no key is open).
  bool ValueExists(const std::string& name);
  TRegDataType GetDataType(const std::string& name);
  std::int32_t GetDataSize(const std::string& name);  // -1 when the value is missing
  bool HasSubKeys();
  bool GetKeyInfo(TRegKeyInfo& info);
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();
  // The same into a string list (cleared first).
  void GetKeyNames(TStrings& names);
  void GetValueNames(TStrings& names);
  bool DeleteValue(const std::string& name);  // false when it could not be deleted

  // Reads raise ERegistryException when no key is open, the value is missing, or
  // its type or size does not fit.
  std::int32_t ReadInteger(const std::string& name);
  bool ReadBool(const std::string& name);           // an integer: nonzero is true
  std::string ReadString(const std::string& name);  // REG_SZ or REG_EXPAND_SZ, unexpanded
  // Copies the value (any type) into buffer; raises when it is larger than bufferSize.
  std::int32_t ReadBinaryData(const std::string& name, void* buffer, std::int32_t bufferSize);
  std::vector<std::uint8_t> ReadBinaryData(const std::string& name);  // REG_BINARY only

  // Writes raise ERegistryException with the system's reason when they fail.
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteBool(const std::string& name, bool value);
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  void WriteBinaryData(const std::string& name, const void* buffer, std::int32_t size);

 private:
  // The key a path starts from and the path the system sees.
  HKEY BaseKey(const std::string& key) const;
  static std::string SystemPath(const std::string& key);
  std::string FullPath(const std::string& key) const;
  bool OpenWith(const std::string& key, bool canCreate, REGSAM access);
  void RequireKey(const std::string& name) const;
  // Reads a value of any type into bytes; raises when it is missing.
  DWORD ReadRaw(const std::string& name, std::vector<std::uint8_t>& data);
  void WriteRaw(const std::string& name, DWORD type, const void* data, DWORD size);

  HKEY rootKey_ = HKEY_CURRENT_USER;
  HKEY currentKey_ = nullptr;
  std::string currentPath_;
  REGSAM access_ = KEY_ALL_ACCESS;
  LONG openStatus_ = ERROR_SUCCESS;
  bool lazyWrite_ = true;
};
