// Files that are never left half written: a file that replaces another is written beside its
// destination and moved over it only once it is whole; a file where none was is deleted again
// unless it was completed.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/Exception.h"
#include "framework/Stream.h"

// The replacement file could not be made, or not moved over its destination:
// "Cannot create the file %s" with the destination.
DECLARE_EXCEPTION(EReplacementFileError, EFileStreamError);

// A file written beside its destination and moved over it only once it is whole; discarded
// otherwise (Discard, or the destructor without Commit), so that the destination never holds
// a partial file. It is made in the destination's folder under a name that no file has
// ("kst<hex>.tmp"), by createNew, which must fail with EFileStreamError when the name is
// taken. A file stream is dated and moved through its own handle, since every further open
// of the file costs more than that work; any other stream is closed first and the file
// dated and moved by its path.
class TReplacementFile {
 public:
  using TCreateNew = std::function<std::unique_ptr<TStream>(const std::string& path)>;

  // Raises EReplacementFileError when no new file could be made.
  TReplacementFile(const std::string& destination, const TCreateNew& createNew);
  // Where no file is there, nothing can be lost: createNew makes the destination itself, which
  // Commit only closes and Discard deletes again; this spares the move, which costs about as
  // much as writing a small file. Null when a file (or folder) of that name is there; raises
  // EReplacementFileError when the destination cannot be made for another reason.
  static std::unique_ptr<TReplacementFile> CreateWhereAbsent(const std::string& destination,
                                                             const TCreateNew& createNew);
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  TStream& Stream() { return *stream_; }
  // The file's handle when its stream has one, for setting its attributes through it;
  // null otherwise (and once the stream is closed).
  HANDLE Handle() const;
  // Gives the file its last-write time; false when that fails.
  bool Date(const FILETIME& written);
  // Gives the file its last-write time through setByHandle (with the file's handle) when the
  // stream has one, else through setByPath after closing the stream; false when that fails.
  bool Date(const std::function<bool(HANDLE)>& setByHandle,
            const std::function<bool(const std::string&)>& setByPath);
  // Closes the file and moves it over its destination (one made as the destination is only
  // closed); raises EReplacementFileError when it cannot be moved (the new file is then
  // discarded by the destructor).
  void Commit();
  // Closes the file and deletes it unless it was committed.
  void Discard();

 private:
  explicit TReplacementFile(const std::string& destination) : destination_(destination) {}
  bool RenameOpenFile();

  std::string destination_;
  std::string path_;
  std::unique_ptr<TStream> stream_;
  bool committed_ = false;
  bool inPlace_ = false;  // made as the destination itself
};

// Gives the file at path its last-write time; false when it cannot be opened or dated.
bool SetLastWriteTime(const std::string& path, const FILETIME& written);
