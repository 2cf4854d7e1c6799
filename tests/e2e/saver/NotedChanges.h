// What the saver's cases change of the system that all of them share besides the saver flag:
// files in the system directory and the current user's settings. Each change is noted in the
// registry before it is made, and the case's tear-down puts it back. A case ended at its
// time-out (its process killed, as CTest ends it) runs no tear-down: the set-up of the next
// such case finds the notes and puts the changes back, so that the case that left them is the
// only one to fail, and the next run in the prefix does not start with them either.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Registry.h"
#include "tests/e2e/saver/SaverRunningFlag.h"

namespace saver_test {

inline constexpr const char* kNotesKey = "Software\\KestrelTests\\LeftBehind";
inline const std::string kNotedFiles = std::string(kNotesKey) + "\\Files";
inline const std::string kNotedKeys = std::string(kNotesKey) + "\\Keys";
inline const std::string kNotedValues = std::string(kNotesKey) + "\\Values";

// Notes a file that the case is about to write or replace: it is put back as it is now (a copy
// of it kept beside the test program until then: a killed program's temporary folder is
// removed by the next one, notes and all), or removed when it does not exist now. A file
// noted already keeps its first note.
inline void NoteFile(const std::string& path) {
  const bool anyNoted = e2e::KeyExists(HKEY_CURRENT_USER, kNotedFiles);
  if (anyNoted && e2e::ReadString(HKEY_CURRENT_USER, kNotedFiles, path)) return;
  std::string copy;
  if (e2e::FileExists(path)) {
    const std::size_t number =
        anyNoted ? e2e::ValueNames(HKEY_CURRENT_USER, kNotedFiles).size() : 0;
    copy = e2e::JoinPath(e2e::ProgramFolder(), "kestrel-noted-" + std::to_string(number));
    e2e::CopyFileTo(path, copy);
  }
  e2e::WriteString(HKEY_CURRENT_USER, kNotedFiles, path, copy);
}

// Notes a key of the current user's that the case is about to make (deleted at the end).
inline void NoteUserKeyToDelete(const std::string& path) {
  e2e::WriteString(HKEY_CURRENT_USER, kNotedKeys, path, "");
}

// Notes a value of the current user's as it is now, before the case changes it: it is put back
// so, or deleted when it is missing now. A value noted already keeps its first note, which a
// killed case made before it changed the value.
inline void NoteUserValue(const std::string& path, const std::string& name) {
  std::string noteName = path + "|" + name;
  for (char& c : noteName) {
    if (c == '\\') c = '/';  // a key's name holds no backslash
  }
  const std::string note = kNotedValues + "\\" + noteName;
  if (e2e::KeyExists(HKEY_CURRENT_USER, note)) return;
  const std::optional<e2e::RegistryValue> was = e2e::ReadValue(HKEY_CURRENT_USER, path, name);
  // The old value first: a note found without its path is one whose writing was cut short, and
  // the value was not changed yet.
  if (was) e2e::WriteValue(HKEY_CURRENT_USER, note, "Was", *was);
  e2e::WriteString(HKEY_CURRENT_USER, note, "Name", name);
  e2e::WriteString(HKEY_CURRENT_USER, note, "Path", path);
}

// Puts back every noted change and forgets the notes.
inline void PutBackNotedChanges() {
  if (!e2e::KeyExists(HKEY_CURRENT_USER, kNotesKey)) return;
  if (e2e::KeyExists(HKEY_CURRENT_USER, kNotedValues)) {
    for (const std::string& noteName : e2e::SubKeyNames(HKEY_CURRENT_USER, kNotedValues)) {
      const std::string note = kNotedValues + "\\" + noteName;
      const std::optional<std::string> path = e2e::ReadString(HKEY_CURRENT_USER, note, "Path");
      const std::optional<std::string> name = e2e::ReadString(HKEY_CURRENT_USER, note, "Name");
      if (!path || !name) continue;
      if (const auto was = e2e::ReadValue(HKEY_CURRENT_USER, note, "Was")) {
        e2e::WriteValue(HKEY_CURRENT_USER, *path, *name, *was);
      } else {
        e2e::DeleteValue(HKEY_CURRENT_USER, *path, *name);
      }
    }
  }
  if (e2e::KeyExists(HKEY_CURRENT_USER, kNotedKeys)) {
    for (const std::string& key : e2e::ValueNames(HKEY_CURRENT_USER, kNotedKeys)) {
      e2e::DeleteKeyTree(HKEY_CURRENT_USER, key);
    }
  }
  if (e2e::KeyExists(HKEY_CURRENT_USER, kNotedFiles)) {
    for (const std::string& file : e2e::ValueNames(HKEY_CURRENT_USER, kNotedFiles)) {
      const std::string copy = e2e::ReadString(HKEY_CURRENT_USER, kNotedFiles, file).value_or("");
      if (copy.empty()) {
        e2e::RemoveFile(file);
        continue;
      }
      e2e::CopyFileTo(copy, file);
      e2e::RemoveFile(copy);
    }
  }
  e2e::DeleteKeyTree(HKEY_CURRENT_USER, kNotesKey);
}

// For the set-up of a case that runs the saver: what a case ended at its time-out left is put
// back, the saver flag with it.
inline void PutBackWhatAnEndedCaseLeft() {
  PutBackNotedChanges();
  ClearAFlagLeftByAnEndedCase();
}

}  // namespace saver_test
