// Registry helpers over the Reg* API, with guards that restore what a test changed.
#include "tests/e2e/driver/Registry.h"

#include <utility>

#include "tests/e2e/driver/Error.h"

namespace e2e {

namespace {

// A value larger than this is not one a test wrote; refusing it bounds a corrupt size.
constexpr DWORD kMaxValueBytes = 16u * 1024 * 1024;

class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::string Normalized(const std::string& path) {
  std::size_t first = path.find_first_not_of('\\');
  if (first == std::string::npos) return {};
  std::size_t last = path.find_last_not_of('\\');
  return path.substr(first, last - first + 1);
}

std::string Where(const std::string& path, const std::string& name = {}) {
  return "\"" + path + "\"" + (name.empty() ? std::string() : " value \"" + name + "\"");
}

// Opens the key; false if it does not exist.
bool Open(HKEY root, const std::string& path, REGSAM access, Key& key) {
  LONG result = RegOpenKeyExA(root, Normalized(path).c_str(), 0, access, key.Out());
  if (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND) return false;
  if (result != ERROR_SUCCESS) ThrowError("cannot open registry key " + Where(path), result);
  return true;
}

void Create(HKEY root, const std::string& path, Key& key) {
  LONG result = RegCreateKeyExA(root, Normalized(path).c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                nullptr, key.Out(), nullptr);
  if (result != ERROR_SUCCESS) ThrowError("cannot create registry key " + Where(path), result);
}

std::optional<RegistryValue> QueryValue(HKEY key, const std::string& path,
                                        const std::string& name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (result != ERROR_SUCCESS) ThrowError("cannot read " + Where(path, name), result);
    if (size > kMaxValueBytes) throw DriverError(Where(path, name) + " is too large");
    RegistryValue value;
    value.bytes.resize(size);
    DWORD got = size;
    result = RegQueryValueExA(key, name.c_str(), nullptr, &value.type,
                              reinterpret_cast<BYTE*>(value.bytes.data()), &got);
    if (result == ERROR_MORE_DATA) continue;  // it grew in between
    if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (result != ERROR_SUCCESS) ThrowError("cannot read " + Where(path, name), result);
    value.bytes.resize(got <= size ? got : size);
    return value;
  }
  throw DriverError(Where(path, name) + " keeps changing while it is read");
}

std::vector<std::string> Names(HKEY root, const std::string& path, bool values) {
  Key key;
  if (!Open(root, path, KEY_READ, key)) throw DriverError("no registry key " + Where(path));
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char buffer[16384];
    DWORD length = sizeof buffer;
    LONG result =
        values
            ? RegEnumValueA(key.Get(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr)
            : RegEnumKeyExA(key.Get(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) ThrowError("cannot list registry key " + Where(path), result);
    names.emplace_back(buffer, length);
  }
  return names;
}

// The outermost key along `path` that does not exist yet, or empty if the whole path does.
std::string FirstMissingKey(HKEY root, const std::string& path) {
  const std::string full = Normalized(path);
  for (std::size_t end = 0; end != std::string::npos;) {
    end = full.find('\\', end + 1);
    std::string prefix = full.substr(0, end);
    if (!KeyExists(root, prefix)) return prefix;
  }
  return {};
}

bool IsEmptyKey(HKEY root, const std::string& path) {
  return ValueNames(root, path).empty() && SubKeyNames(root, path).empty();
}

// Deletes the keys that a guard found missing, innermost first, as long as they are empty.
void RemoveCreatedKeys(HKEY root, const std::string& path, const std::string& firstMissing) {
  if (firstMissing.empty()) return;
  std::string key = Normalized(path);
  while (key.size() >= firstMissing.size()) {
    if (KeyExists(root, key)) {
      if (!IsEmptyKey(root, key)) return;
      DeleteKeyTree(root, key);
    }
    if (key.size() == firstMissing.size()) return;
    std::size_t cut = key.rfind('\\');
    if (cut == std::string::npos) return;
    key.resize(cut);
  }
}

}  // namespace

struct ScopedRegistryKey::Tree {
  std::vector<std::pair<std::string, RegistryValue>> values;
  std::vector<std::pair<std::string, std::unique_ptr<Tree>>> subkeys;
};

namespace {

std::unique_ptr<ScopedRegistryKey::Tree> Snapshot(HKEY root, const std::string& path) {
  if (!KeyExists(root, path)) return nullptr;
  auto tree = std::make_unique<ScopedRegistryKey::Tree>();
  for (const std::string& name : ValueNames(root, path)) {
    if (auto value = ReadValue(root, path, name)) tree->values.emplace_back(name, *value);
  }
  for (const std::string& name : SubKeyNames(root, path)) {
    if (auto sub = Snapshot(root, path + "\\" + name)) {
      tree->subkeys.emplace_back(name, std::move(sub));
    }
  }
  return tree;
}

void Write(HKEY root, const std::string& path, const ScopedRegistryKey::Tree& tree) {
  Key key;
  Create(root, path, key);
  for (const auto& [name, value] : tree.values) WriteValue(root, path, name, value);
  for (const auto& [name, sub] : tree.subkeys) Write(root, path + "\\" + name, *sub);
}

}  // namespace

std::optional<RegistryValue> ReadValue(HKEY root, const std::string& path,
                                       const std::string& name) {
  Key key;
  if (!Open(root, path, KEY_QUERY_VALUE, key)) return std::nullopt;
  return QueryValue(key.Get(), path, name);
}

std::optional<DWORD> ReadDword(HKEY root, const std::string& path, const std::string& name) {
  std::optional<RegistryValue> value = ReadValue(root, path, name);
  if (!value) return std::nullopt;
  if (value->type != REG_DWORD || value->bytes.size() != sizeof(DWORD)) {
    throw DriverError(Where(path, name) + " is not a DWORD (type " + std::to_string(value->type) +
                      ", " + std::to_string(value->bytes.size()) + " bytes)");
  }
  const auto* b = reinterpret_cast<const unsigned char*>(value->bytes.data());
  return static_cast<DWORD>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24));
}

std::optional<std::string> ReadString(HKEY root, const std::string& path, const std::string& name) {
  std::optional<RegistryValue> value = ReadValue(root, path, name);
  if (!value) return std::nullopt;
  if (value->type != REG_SZ && value->type != REG_EXPAND_SZ) {
    throw DriverError(Where(path, name) + " is not a string (type " + std::to_string(value->type) +
                      ")");
  }
  // Stored strings need not end in a NUL; where one is, the text ends there.
  std::string& text = value->bytes;
  std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

void WriteValue(HKEY root, const std::string& path, const std::string& name,
                const RegistryValue& value) {
  if (value.bytes.size() > kMaxValueBytes) throw DriverError(Where(path, name) + " is too large");
  Key key;
  Create(root, path, key);
  LONG result = RegSetValueExA(key.Get(), name.c_str(), 0, value.type,
                               reinterpret_cast<const BYTE*>(value.bytes.data()),
                               static_cast<DWORD>(value.bytes.size()));
  if (result != ERROR_SUCCESS) ThrowError("cannot write " + Where(path, name), result);
}

void WriteDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
  RegistryValue stored{REG_DWORD, std::string(4, '\0')};
  for (int i = 0; i < 4; ++i) stored.bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  WriteValue(root, path, name, stored);
}

void WriteString(HKEY root, const std::string& path, const std::string& name,
                 const std::string& value) {
  WriteValue(root, path, name, RegistryValue{REG_SZ, value + '\0'});
}

bool DeleteValue(HKEY root, const std::string& path, const std::string& name) {
  Key key;
  if (!Open(root, path, KEY_SET_VALUE, key)) return false;
  LONG result = RegDeleteValueA(key.Get(), name.c_str());
  if (result == ERROR_FILE_NOT_FOUND) return false;
  if (result != ERROR_SUCCESS) ThrowError("cannot delete " + Where(path, name), result);
  return true;
}

bool DeleteKeyTree(HKEY root, const std::string& path) {
  const std::string key = Normalized(path);
  if (key.empty()) throw DriverError("refusing to delete a registry root (empty key path)");
  if (!KeyExists(root, key)) return false;
  LONG result = RegDeleteTreeA(root, key.c_str());
  if (result != ERROR_SUCCESS) ThrowError("cannot delete registry key " + Where(path), result);
  return true;
}

bool KeyExists(HKEY root, const std::string& path) {
  Key key;
  return Open(root, path, KEY_READ, key);
}

std::vector<std::string> ValueNames(HKEY root, const std::string& path) {
  return Names(root, path, true);
}

std::vector<std::string> SubKeyNames(HKEY root, const std::string& path) {
  return Names(root, path, false);
}

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::string path, std::string name)
    : root_(root), path_(Normalized(path)), name_(std::move(name)) {
  if (path_.empty()) throw DriverError("a registry guard needs a key path");
  saved_ = ReadValue(root_, path_, name_);
  firstMissingKey_ = FirstMissingKey(root_, path_);
}

ScopedRegistryValue::ScopedRegistryValue(ScopedRegistryValue&& other) noexcept
    : root_(other.root_),
      path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      saved_(std::move(other.saved_)),
      firstMissingKey_(std::move(other.firstMissingKey_)),
      active_(std::exchange(other.active_, false)) {}

ScopedRegistryValue::~ScopedRegistryValue() {
  if (!active_) return;
  try {
    if (saved_) {
      WriteValue(root_, path_, name_, *saved_);
    } else {
      DeleteValue(root_, path_, name_);
      RemoveCreatedKeys(root_, path_, firstMissingKey_);
    }
  } catch (const DriverError&) {
    // Nothing sensible is left to do from a destructor; the next run starts from its own state.
  }
}

ScopedRegistryKey::ScopedRegistryKey(HKEY root, std::string path)
    : root_(root), path_(Normalized(path)) {
  if (path_.empty()) throw DriverError("refusing to guard a registry root (empty key path)");
  saved_ = Snapshot(root_, path_);
  firstMissingKey_ = FirstMissingKey(root_, path_);
}

ScopedRegistryKey::ScopedRegistryKey(ScopedRegistryKey&& other) noexcept
    : root_(other.root_),
      path_(std::move(other.path_)),
      saved_(std::move(other.saved_)),
      firstMissingKey_(std::move(other.firstMissingKey_)),
      active_(std::exchange(other.active_, false)) {}

ScopedRegistryKey::~ScopedRegistryKey() {
  if (!active_) return;
  try {
    DeleteKeyTree(root_, path_);
    if (saved_) {
      Write(root_, path_, *saved_);
    } else {
      RemoveCreatedKeys(root_, path_, firstMissingKey_);
    }
  } catch (const DriverError&) {
    // As above: never raise from a destructor.
  }
}

}  // namespace e2e
