// Files that are never left half written.
#include "routines/routines_ReplacementFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/FileStream.h"
#include "routines/routines_Strings.h"

bool SetLastWriteTime(const std::string& path, const FILETIME& written) {
  // Asks only for the right to write attributes and denies no kind of sharing, so the open is as
  // undemanding as an open can be.
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Null creation and access times leave those two times unchanged; only the last-write time is
  // set.
  const bool done = SetFileTime(file, nullptr, nullptr, &written) != 0;
  CloseHandle(file);
  return done;
}

TReplacementFile::TReplacementFile(const std::string& destination, const TCreateNew& createNew)
    : destination_(destination) {
  const std::string folder = ExtractFileDir(destination);
  // A bare file name such as "a.txt" has no folder, so the new file goes to the current folder as
  // ".\kst<hex>.tmp".
  const std::string prefix = AddTrailingBackslash(folder.empty() ? "." : folder) + "kst";
  // One counter serves every instance and is seeded once from the tick count. Its low 16 bits name
  // the file, so the 0x10000 attempts try each name once: from 0x1234FFFF the next attempt gives 0
  // and "kst0.tmp".
  static std::uint32_t counter = GetTickCount();
  for (int attempt = 0; attempt < 0x10000 && !stream_; ++attempt) {
    char name[16];
    // The longest name, "ffff.tmp", takes 9 bytes with its terminator and fits the buffer.
    std::snprintf(name, sizeof name, "%x.tmp", ++counter & 0xFFFF);
    path_ = prefix;
    path_ += name;
    try {
      stream_ = createNew(path_);
    } catch (const EFileStreamError&) {
      // A name that is taken leads on to the next; any other failure ends the attempts.
      if (GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
  }
  // The loop has ended with every name taken, or on a failure that left no file of that name.
  if (!stream_) {
    path_.clear();
    throw EReplacementFileError(Format("Cannot create the file %s", {destination}));
  }
}

std::unique_ptr<TReplacementFile> TReplacementFile::CreateWhereAbsent(
    const std::string& destination, const TCreateNew& createNew) {
  std::unique_ptr<TStream> stream;
  try {
    stream = createNew(destination);
  } catch (const EFileStreamError&) {
    // Something already at the destination means nothing may be lost there, so the caller gets
    // null and can fall back to the constructor.
    if (GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES) return nullptr;
    throw EReplacementFileError(Format("Cannot create the file %s", {destination}));
  }
  // The private constructor skips the name search. With path_ set to the destination itself,
  // Discard deletes that file unless it was committed.
  std::unique_ptr<TReplacementFile> file(new TReplacementFile(destination));
  file->path_ = destination;
  file->stream_ = std::move(stream);
  file->inPlace_ = true;
  return file;
}

TReplacementFile::~TReplacementFile() { Discard(); }

HANDLE TReplacementFile::Handle() const {
  // Only a THandleStream exposes a handle; any other stream, or a closed one, gives null.
  auto* file = dynamic_cast<THandleStream*>(stream_.get());
  return file ? file->Handle() : nullptr;
}

bool TReplacementFile::Date(const FILETIME& written) {
  return Date([&](HANDLE handle) { return SetFileTime(handle, nullptr, nullptr, &written) != 0; },
              [&](const std::string& path) { return SetLastWriteTime(path, written); });
}

bool TReplacementFile::Date(const std::function<bool(HANDLE)>& setByHandle,
                            const std::function<bool(const std::string&)>& setByPath) {
  // Without a handle the stream is closed here so that setByPath can open the file by its path;
  // writing must be finished before this call.
  if (HANDLE handle = Handle()) return setByHandle(handle);
  stream_.reset();
  return setByPath(path_);
}

void TReplacementFile::Commit() {
  if (inPlace_) {
    stream_.reset();
    committed_ = true;
    return;
  }
  // The rename must come before the stream is closed, because the handle goes with it. If it
  // fails, the closed file is moved by path instead, replacing the destination.
  const bool moved = RenameOpenFile();
  stream_.reset();
  if (!moved && !MoveFileExA(path_.c_str(), destination_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    // committed_ stays false, so the destructor deletes the new file and leaves the destination as
    // it was.
    throw EReplacementFileError(Format("Cannot create the file %s", {destination_}));
  }
  committed_ = true;
}

void TReplacementFile::Discard() {
  stream_.reset();
  // Clearing path_ makes a second Discard, such as the destructor's after an explicit one, delete
  // nothing.
  if (!committed_ && !path_.empty()) DeleteFileA(path_.c_str());
  path_.clear();
}

// Moves the open file over its destination through its handle; false when that cannot be
// done, for MoveFileEx to try.
bool TReplacementFile::RenameOpenFile() {
  const HANDLE handle = Handle();
  if (!handle) return false;
  wchar_t wide[MAX_PATH], full[MAX_PATH];
  // FILE_RENAME_INFO takes a UTF-16 name; a destination too long for MAX_PATH leaves the work to
  // MoveFileEx.
  if (MultiByteToWideChar(CP_ACP, 0, destination_.c_str(), -1, wide, MAX_PATH) <= 0) {
    return false;
  }
  const DWORD length = GetFullPathNameW(wide, MAX_PATH, full, nullptr);
  // On success the length excludes the terminator; a buffer that is too small makes the call
  // return the size it needs, which is at least MAX_PATH.
  if (length == 0 || length >= MAX_PATH) return false;
  // The structure ends in a one-character FileName array, so the buffer adds room for the full
  // name and its terminator. For "C:\a.txt" (length 8) that is 18 bytes, and FileNameLength
  // becomes 16, in bytes without the terminator.
  std::vector<std::uint8_t> bytes(sizeof(FILE_RENAME_INFO) + (length + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = length * sizeof(wchar_t);
  std::memcpy(info->FileName, full, (length + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(handle, FileRenameInfo, info,
                                    static_cast<DWORD>(bytes.size())) != 0;
}
