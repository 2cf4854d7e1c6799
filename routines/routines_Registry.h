// One-call registry routines that name a root key by a small index instead of a handle.
// Stateless: every call owns its registry object and frees it on every path.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/Exception.h"

class TRegistry;

// A registry root, numbered in the alphabetical order of the roots' names. The numbers are
// stored in the uninstall record ("Root"), so they never change.
enum TRegistryRoot : std::uint8_t {
  rrClassesRoot = 0,    // HKEY_CLASSES_ROOT
  rrCurrentConfig = 1,  // HKEY_CURRENT_CONFIG
  rrCurrentUser = 2,    // HKEY_CURRENT_USER
  rrDynData = 3,        // HKEY_DYN_DATA
  rrLocalMachine = 4,   // HKEY_LOCAL_MACHINE
  rrUsers = 5,          // HKEY_USERS
};

// A key could not be opened or created for writing, or a value could not be written.
DECLARE_EXCEPTION(EIRCannotWriteValue, Exception);

// Key paths beginning with "\" are taken from the root; all paths here begin with it.

// Whether key names a root itself rather than a key below it: it is empty or holds nothing
// but backslashes.
bool NamesRegistryRoot(const std::string& key);

// The index of a root handle; any other handle (HKEY_PERFORMANCE_DATA too) gives defaultRoot.
TRegistryRoot RootKeyToIndex(HKEY rootKey, TRegistryRoot defaultRoot);
// Sets registry's root key to the root of index root; an index outside 0 to 5 leaves it alone.
void SetRegistryRoot(TRegistry& registry, TRegistryRoot root);

// Writes a string value, creating the key when missing. Raises EIRCannotWriteValue
// "Cannot install into registry. Key: %s Ident: %s Value %s" in place of any failure.
void WriteRegistryString(TRegistryRoot root, const std::string& key, const std::string& ident,
                         const std::string& value);
// Writes an integer value, creating the key when missing. Raises EIRCannotWriteValue whose
// message is the key path alone.
void WriteRegistryInteger(TRegistryRoot root, const std::string& key, const std::string& name,
                          std::int32_t value);

// The string (REG_SZ or REG_EXPAND_SZ, unexpanded) or integer (REG_DWORD) value; defaultValue
// when the key or value is missing, of another type or unreadable. Raise nothing.
std::string ReadRegistryString(TRegistryRoot root, const std::string& key, const std::string& name,
                               const std::string& defaultValue);
std::int32_t ReadRegistryInteger(TRegistryRoot root, const std::string& key,
                                 const std::string& name, std::int32_t defaultValue);

// Deletes key with everything below it, subkeys before the key that holds them. A key that
// cannot be opened is left in place. An empty path or one of backslashes only names the root
// itself and is refused: a hive is never emptied. A root outside 0 to 5 deletes nothing.
// Raises and reports nothing.
void DeleteRegistryKeyTree(TRegistryRoot root, const std::string& key);
// Deletes one value when the key exists (nothing for a root outside 0 to 5); raises and
// reports nothing.
void DeleteRegistryValue(TRegistryRoot root, const std::string& key, const std::string& name);

// Registers command to run once at the next start of Windows (HKEY_LOCAL_MACHINE RunOnce) and
// flushes it to disk. With findFreeName an existing value is kept and the first free name of
// name, name1, name2 ... is used; without it a value of that name is overwritten. True when
// written; false otherwise, raising nothing.
bool AddRunOnceEntry(const std::string& name, const std::string& command, bool findFreeName);
