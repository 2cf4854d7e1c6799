// The removal of an installed product from its uninstall record under HKEY_LOCAL_MACHINE: the
// recorded files with their shared-file counts, the registry entries the record lists, and the
// record itself. The window that runs it supplies the questions and the progress display.
#pragma once

#include <string>
#include <vector>

// The shared-file counts: one integer value per file, named by the file's short or long path.
extern const char kSharedFileCountsKey[];

// What the removal asks of the user and shows while it runs.
class TRemovalPrompts {
 public:
  virtual ~TRemovalPrompts() = default;
  // Asks whether the file at path, whose shared-file count has run out, may be deleted.
  virtual bool ConfirmSharedFileDelete(const std::string& path) = 0;
  // How far the walk through one files key has come, 0 to 100.
  virtual void ShowProgress(int percent) = 0;
  // Called once after each existing recorded file, deleted or spared, so that the user can
  // follow the removal.
  virtual void PauseAfterFile() = 0;
};

// Whether the record's key exists.
bool UninstallRecordExists(const std::string& uninstallKeyPath);

// Removes the files recorded under the keys "Files", "Files1", "Files2" ... of the record, in
// that order, up to the first missing key; each key is deleted once walked.
//
// A file whose shared-file count (under countsKey, by its short path when a value of that name
// exists, else by its long path) is above 1 stays and its count is lowered; a count of 1 or
// less asks prompts first and, when allowed, the count is removed with the file; a file
// without count is deleted. Files named "MPEGDLL.DLL" or "UNINSTALL.EXE" are never deleted.
// Only absolute paths of existing files are deleted; blank and relative paths and folders are
// passed over.
//
// A failure stops nothing: the answer holds one line for each entry that is not a file name,
// each count that could not be lowered and each file that could not be deleted (empty when
// everything went). Raises nothing.
std::vector<std::string> RemoveFiles(const std::string& uninstallKeyPath, TRemovalPrompts& prompts,
                                     const std::string& countsKey = kSharedFileCountsKey);

// Removes what the record's "RegistryKeys" section lists: from the key named by each entry's
// "Key" under its "Root", the values named in its "Entries" subkey (or, without one, the
// entry's own value names), then that key when it is left empty. Deletes the section.
// False when an entry could not be read or names no usable key ("Key" must begin with "\"
// and name more than a root; "Root" must be 0 to 5): nothing is deleted for such an entry.
// Raises nothing.
bool RemoveRegistryKeys(const std::string& uninstallKeyPath);

// Deletes the record with everything below it.
void DeleteUninstallRecord(const std::string& uninstallKeyPath);

// The text that reports RemoveFiles' problems: a heading and the lines, at most a screenful;
// empty when there are none.
std::string FileProblemsMessage(const std::vector<std::string>& problems);
