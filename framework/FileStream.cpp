// Streams over Windows files and over a module's resources.
#include "framework/FileStream.h"

#include <algorithm>
#include <cstring>

#include "framework/Exception.h"
#include "framework/SysError.h"

namespace {

DWORD MoveMethod(TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning:
      return FILE_BEGIN;
    case TSeekOrigin::soCurrent:
      return FILE_CURRENT;
    case TSeekOrigin::soEnd:
      return FILE_END;
  }
  throw EStreamError("Invalid stream seek origin");
}

// ReadFile and WriteFile take 32-bit counts; a negative count transfers nothing.
DWORD Count(std::int32_t count) { return count > 0 ? static_cast<DWORD>(count) : 0; }

}  // namespace

// Closes only a real handle, since both INVALID_HANDLE_VALUE and null mean no file is behind the
// stream. The stream owns the handle, which is why copying is deleted.
THandleStream::~THandleStream() {
  if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
}

std::int32_t THandleStream::Read(void* buffer, std::int32_t count) {
  DWORD read = 0;
  // A zero or negative count returns 0 before ReadFile, so the buffer is never touched.
  if (Count(count) == 0) return 0;
  if (!ReadFile(handle_, buffer, Count(count), &read, nullptr)) {
    DWORD code = GetLastError();
    // A pipe whose writer has gone is at its end, not broken.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    throw EReadError("Stream read error. " + SysErrorMessage(code));
  }
  // The bytes read never exceed the requested count, so the cast back to 32 bits cannot overflow.
  return static_cast<std::int32_t>(read);
}

// A failed write reports the bytes that did land (usually 0), so callers that
// check for a short write (a full disk) see it; WriteBuffer raises EWriteError.
std::int32_t THandleStream::Write(const void* buffer, std::int32_t count) {
  DWORD written = 0;
  if (Count(count) == 0) return 0;
  if (!WriteFile(handle_, buffer, Count(count), &written, nullptr)) written = 0;
  return static_cast<std::int32_t>(written);
}

// SetFilePointerEx takes the full 64-bit offset and reports the new absolute position, which is
// returned. Seek(0, soCurrent) therefore reads the position without moving it.
std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  LARGE_INTEGER distance;
  LARGE_INTEGER position;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_, distance, &position, MoveMethod(origin))) {
    throw EStreamError("Stream seek error. " + SysErrorMessage(GetLastError()));
  }
  return position.QuadPart;
}

// Truncates or extends the file by moving to size and calling SetEndOfFile, then goes back to the
// old position, clamped to the new end. For example, position 100 with SetSize(40) ends at 40,
// while SetSize(200) stays at 100.
void THandleStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  Seek(size, TSeekOrigin::soBeginning);
  if (!SetEndOfFile(handle_)) {
    DWORD code = GetLastError();
    // The old position is restored before raising, so a failed resize leaves the stream where it
    // was.
    Seek(position, TSeekOrigin::soBeginning);
    throw EWriteError("Stream write error. " + SysErrorMessage(code));
  }
  Seek(std::min(position, size), TSeekOrigin::soBeginning);
}

namespace {

// The share flags of CreateFileA for the share part of a mode, by its index
// (mode >> 4): compatibility and exclusive share nothing.
constexpr DWORD kShareFlags[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE};

// fmCreate (0xFFFF) and fmCreateNew (0xFFFE) are handled first because their high byte would fail
// the mode check below. A share mode of 0 makes the new file exclusive.
HANDLE OpenHandle(const std::string& fileName, std::uint16_t mode) {
  if (mode == fmCreate || mode == fmCreateNew) {
    const bool onlyNew = mode == fmCreateNew;
    HANDLE handle =
        CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE | (onlyNew ? DELETE : 0), 0,
                    nullptr, onlyNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      throw EFCreateError(
          Format("Cannot create file \"%s\". %s", {fileName, SysErrorMessage(GetLastError())}));
    }
    return handle;
  }
  // The low nibble is the access and the next nibble indexes kShareFlags. For example,
  // fmOpenReadWrite | fmShareDenyWrite = 0x0022 gives access 2 and share 2, meaning read and write
  // access with FILE_SHARE_READ.
  unsigned access = mode & 0x000F;
  unsigned share = (mode & 0x00F0) >> 4;
  // An access above 2, a share index of 5 or more, or any high-byte bit is rejected with the
  // invalid-parameter reason, without calling CreateFileA.
  if (access > 2 || share >= std::size(kShareFlags) || (mode & 0xFF00) != 0) {
    throw EFOpenError(Format("Cannot open file \"%s\". %s",
                             {fileName, SysErrorMessage(ERROR_INVALID_PARAMETER)}));
  }
  constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  // OPEN_EXISTING means a missing file fails here, and the system's reason goes into the
  // EFOpenError message.
  HANDLE handle = CreateFileA(fileName.c_str(), kAccess[access], kShareFlags[share], nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw EFOpenError(
        Format("Cannot open file \"%s\". %s", {fileName, SysErrorMessage(GetLastError())}));
  }
  return handle;
}

}  // namespace

// OpenHandle runs before the base is built. If it throws, no stream exists and no handle needs
// closing.
TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode)
    : THandleStream(OpenHandle(fileName, mode)), fileName_(fileName) {}

// Each step runs only when the one before succeeded. A failure at FindResourceA, LoadResourceA or
// LockResource leaves data null and ends in the same EResNotFound. The stream never frees this
// memory.
TResourceStream::TResourceStream(HINSTANCE module, const std::string& name, LPCSTR type) {
  HRSRC info = FindResourceA(module, name.c_str(), type);
  HGLOBAL global = info ? LoadResource(module, info) : nullptr;
  const void* data = global ? LockResource(global) : nullptr;
  if (data == nullptr) throw EResNotFound(Format("Resource %s not found", {name}));
  data_ = static_cast<const std::uint8_t*>(data);
  size_ = SizeofResource(module, info);
}

std::int32_t TResourceStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0 || position_ >= size_) return 0;
  // The count is clamped to what is left. With size 10, position 8 and count 5, n is 2 and the
  // position becomes 10, so the next read returns 0.
  std::int64_t n = std::min<std::int64_t>(count, size_ - position_);
  std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<std::int32_t>(n);
}

std::int32_t TResourceStream::Write(const void*, std::int32_t) {
  throw EWriteError("Cannot write to a read-only resource stream");
}

// The position may be set past size_, and reads from there return 0. Only an overflowing or
// negative result is refused; for example, soEnd with size 10 and offset -11 would give -1 and
// raises.
std::int64_t TResourceStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                      : origin == TSeekOrigin::soCurrent ? position_
                                                         : size_;
  // Offsets come from callers that may have read them from a file: no overflow.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
    throw EStreamError("Stream seek error. Position out of range");
  }
  position_ = base + offset;
  return position_;
}

// The file is created first (fmCreate truncates an existing one). The whole resource is then
// copied from offset 0, and the caller's position is restored whether the copy succeeds or throws.
void TResourceStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  std::int64_t position = position_;
  position_ = 0;
  try {
    file.CopyFrom(*this, size_);
  } catch (...) {
    position_ = position;
    throw;
  }
  position_ = position;
}

bool FileExists(const std::string& fileName) {
  DWORD attributes = GetFileAttributesA(fileName.c_str());
  // GetFileAttributesA gives INVALID_FILE_ATTRIBUTES for a missing path. The directory bit
  // separates files from folders here and in DirectoryExists.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& directory) {
  DWORD attributes = GetFileAttributesA(directory.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// ":" counts as a separator, so "C:name" splits after the colon. With no separator the start is 0
// and the whole path is the name.
std::size_t FileNameStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

std::string ExtractFileName(const std::string& path) { return path.substr(FileNameStart(path)); }

// For "C:\a\name" the end is 5, and the separator is dropped to give "C:\a". For "C:\name" the end
// is 3, after a colon, so the result keeps "C:\". "\name" keeps "\" (end 1), and "name" gives "".
std::string ExtractFileDir(const std::string& path) {
  std::size_t end = FileNameStart(path);
  // "C:\name" keeps its root; "C:\a\name" loses the separator.
  if (end > 0 && (path[end - 1] == '\\' || path[end - 1] == '/') &&
      !(end >= 2 && path[end - 2] == ':') && end != 1) {
    --end;
  }
  return path.substr(0, end);
}

void ForceDirectories(const std::string& directory) {
  std::string folder = directory;
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.empty()) throw EInOutError("Cannot create a folder without a name");
  if (DirectoryExists(folder)) return;
  const std::string parent = ExtractFileDir(folder);
  // Parents are made first, recursively. The recursion stops when a folder exists, or when the
  // parent equals the folder: for "C:" the parent is "C:" again.
  if (!parent.empty() && parent != folder) ForceDirectories(parent);
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    // The error code is saved before DirectoryExists runs, so the message gives the reason
    // CreateDirectoryA failed.
    const DWORD error = GetLastError();
    // Another program may have made it meanwhile.
    if (DirectoryExists(folder)) return;
    throw EInOutError(Format("Cannot create the folder %s. %s", {folder, SysErrorMessage(error)}));
  }
}
