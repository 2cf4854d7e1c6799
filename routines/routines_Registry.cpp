// One-call registry routines that name a root key by a small index instead of a handle.
#include "routines/routines_Registry.h"

#include <iterator>
#include <vector>

#include "framework/Registry.h"
#include "routines/routines_Strings.h"

namespace {

// In index order; the index is stored, so this order is fixed.
const HKEY kRootKeys[] = {
    HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER,
    HKEY_DYN_DATA,     HKEY_LOCAL_MACHINE,  HKEY_USERS,
};

const char kCannotWriteValue[] = "Cannot install into registry. Key: %s Ident: %s Value %s";
const char kRunOnceKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The system's own limit on key nesting; a deeper walk can only be a loop through links.
constexpr int kMaxKeyDepth = 512;

bool HasIndex(TRegistryRoot root) { return root < std::size(kRootKeys); }

void DeleteTree(TRegistryRoot root, const std::string& key, int depth) {
  if (depth > kMaxKeyDepth) return;
  try {
    std::vector<std::string> names;
    {
      TRegistry registry;
      SetRegistryRoot(registry, root);
      if (!registry.OpenKeyReadOnly(key)) return;
      names = registry.GetKeyNames();
    }
    // Windows NT refuses to delete a key that still has subkeys.
    for (const std::string& name : names) {
      DeleteTree(root, AddTrailingBackslash(key) + name, depth + 1);
    }
    TRegistry registry;
    SetRegistryRoot(registry, root);
    registry.DeleteKey(key);
  } catch (...) {
    // Deleting is best effort: what cannot be deleted stays.
  }
}

}  // namespace

bool NamesRegistryRoot(const std::string& key) {
  // Only the root itself has no name once its backslashes are gone.
  return key.find_first_not_of('\\') == std::string::npos;
}

TRegistryRoot RootKeyToIndex(HKEY rootKey, TRegistryRoot defaultRoot) {
  for (std::size_t index = 0; index < std::size(kRootKeys); ++index) {
    if (kRootKeys[index] == rootKey) return static_cast<TRegistryRoot>(index);
  }
  return defaultRoot;
}

void SetRegistryRoot(TRegistry& registry, TRegistryRoot root) {
  if (HasIndex(root)) registry.SetRootKey(kRootKeys[root]);
}

void WriteRegistryString(TRegistryRoot root, const std::string& key, const std::string& ident,
                         const std::string& value) {
  TRegistry registry;
  SetRegistryRoot(registry, root);
  bool written = false;
  try {
    if (registry.OpenKey(key, true)) {
      registry.WriteString(ident, value);
      written = true;
    }
  } catch (...) {
    // Callers tell this failure by its class; the system's reason is not passed on.
  }
  if (!written) throw EIRCannotWriteValue(Format(kCannotWriteValue, {key, ident, value}));
}

void WriteRegistryInteger(TRegistryRoot root, const std::string& key, const std::string& name,
                          std::int32_t value) {
  TRegistry registry;
  SetRegistryRoot(registry, root);
  bool written = false;
  try {
    if (registry.OpenKey(key, true)) {
      registry.WriteInteger(name, value);
      written = true;
    }
  } catch (...) {
    // As for strings: the class tells the failure, the message the key.
  }
  if (!written) throw EIRCannotWriteValue(key);
}

std::string ReadRegistryString(TRegistryRoot root, const std::string& key, const std::string& name,
                               const std::string& defaultValue) {
  try {
    TRegistry registry;
    SetRegistryRoot(registry, root);
    if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name)) return defaultValue;
    return registry.ReadString(name);
  } catch (...) {
    return defaultValue;
  }
}

std::int32_t ReadRegistryInteger(TRegistryRoot root, const std::string& key,
                                 const std::string& name, std::int32_t defaultValue) {
  try {
    TRegistry registry;
    SetRegistryRoot(registry, root);
    if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name)) return defaultValue;
    return registry.ReadInteger(name);
  } catch (...) {
    return defaultValue;
  }
}

void DeleteRegistryKeyTree(TRegistryRoot root, const std::string& key) {
  // Root and path come from the uninstall record: an empty path must not become the whole hive,
  // and a root without index must not fall back to the current user's.
  if (!HasIndex(root) || NamesRegistryRoot(key)) return;
  DeleteTree(root, key, 0);
}

void DeleteRegistryValue(TRegistryRoot root, const std::string& key, const std::string& name) {
  if (!HasIndex(root)) return;  // as for key trees: never another root than the one named
  try {
    TRegistry registry;
    SetRegistryRoot(registry, root);
    if (registry.OpenKey(key, false)) registry.DeleteValue(name);
  } catch (...) {
    // A value that cannot be deleted stays; nobody is told.
  }
}

bool AddRunOnceEntry(const std::string& name, const std::string& command, bool findFreeName) {
  try {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(kRunOnceKey, true)) return false;
    std::string free = name;
    if (findFreeName) {
      // Each name taken is one existing value, so the search ends within the key's values.
      for (std::uint64_t n = 1; registry.ValueExists(free); ++n) {
        free = name + std::to_string(n);
      }
    }
    registry.WriteString(free, command);
    // The entry must survive a restart that comes before the next lazy flush.
    registry.SetLazyWrite(false);
    registry.CloseKey();
    return true;
  } catch (...) {
    return false;
  }
}
