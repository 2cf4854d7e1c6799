// What file-related components take from the net install location: the folder of their net
// archives and the download of their own archive.
#include <windows.h>

#include <deque>

#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_API.h"
#include "routines/routines_Strings.h"

namespace {

const char kNoNetLocation[] = "Could not find a net install location for %s";
const char kOwnLocationIncomplete[] =
    "%s could not install itself because the TNetLocation component's properties, in the "
    "NetLocation property, have not been filled in";
const char kMainLocationIncomplete[] =
    "%s could not install itself because the LoginInformation property of the TInstall "
    "component has not been properly filled in";

// The root folder names by protocol, indexed by TInternetProtocol.
const char* const kRootFolderNames[] = {"FTP Root directory", "HTTP Root directory"};

// Temporary names tried for a download: far more than the archives of earlier downloads that
// an install ever leaves recorded.
constexpr int kDownloadNameAttempts = 1000;

// The empty placeholder that reserved the temporary name goes on every path.
class TPlaceholder {
 public:
  explicit TPlaceholder(std::string path) : path_(std::move(path)) {}
  ~TPlaceholder() { DeleteFileA(path_.c_str()); }
  TPlaceholder(const TPlaceholder&) = delete;
  TPlaceholder& operator=(const TPlaceholder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A new empty file for a download: a temporary name with the extension ".1", made only where
// no file of that name exists. The system may hand out a number again once its ".tmp" is gone,
// while the ".1" of an earlier download under that number is still recorded for a later start;
// that file is never written over. The placeholders hold the numbers tried until one is found.
std::string CreateDownloadFile() {
  std::deque<TPlaceholder> reserved;
  for (int attempt = 0; attempt < kDownloadNameAttempts; ++attempt) {
    const std::string path = ChangeFileExt(reserved.emplace_back(GetTempFile(true)).Path(), ".1");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return path;
    }
    // Only a name taken is worth another number; any other refusal would refuse them all.
    const DWORD refusal = GetLastError();
    if (refusal != ERROR_FILE_EXISTS && refusal != ERROR_ALREADY_EXISTS) break;
  }
  throw EAPIRoutines(kTempFileFailed);
}

}  // namespace

TComponent* TFileRelated::LocationComponent(TCustomNetInstallLocation* location) {
  return location;
}

TCustomNetInstallLocation* TFileRelated::MainLocation() { return MainNetLocation; }

void TFileRelated::SetNetLocation(TCustomNetInstallLocation* value) {
  netLocation_ = value;
  // The location may lie on another form: the link drops the reference when it goes.
  if (value != nullptr) FreeNotification(value);
}

std::string TFileRelated::NetSubPath() {
  TCustomNetInstallLocation* location = NetLocationOf();
  if (location == nullptr)
    throw IEFileRel_NoNetLocation(kNoNetLocation, {std::string_view(Name())});
  const TLoginInformation& login = *location->LoginInformation();
  const std::string host = MakeValidFileName(login.Hostname);
  if (!IsBlank(login.Directory)) return host + "\\" + MakeValidFileName(login.Directory);
  const std::size_t protocol = login.Protocol == ipFTP ? 0 : 1;
  return host + "\\" + MakeValidFileName(kRootFolderNames[protocol]);
}

void TFileRelated::Download() {
  std::string found;
  if (FindLocalFile(found)) {
    LocalFile = found;
    return;
  }
  TCustomNetInstallLocation* location = NetLocationOf();
  if (location == nullptr) throw Exception(Format(kNoNetLocation, {std::string_view(Name())}));
  if (!location->HasLoginInformation(*location->LoginInformation())) {
    throw IEFileRelated(NetLocation() != nullptr ? kOwnLocationIncomplete : kMainLocationIncomplete,
                        {std::string_view(Name())});
  }
  LocalFile = CreateDownloadFile();
  // A partial file is never taken for a download: it goes, and LocalFile with it.
  auto discard = [this] {
    DeleteFileA(LocalFile.c_str());
    LocalFile.clear();
  };
  location->DownloadProgressHook = [this](TObject* sender, const std::string& fileName,
                                          std::int32_t blockSize, std::int32_t bytesDone,
                                          std::int32_t totalSize, const void* buffer) {
    DoDownloadStatus(sender, fileName, blockSize, bytesDone, totalSize, buffer);
  };
  try {
    location->Download(Name() + ".1", LocalFile);
  } catch (...) {
    location->DownloadProgressHook = nullptr;
    discard();
    if (NetAbort) throw EAIUserAbort();
    throw;
  }
  location->DownloadProgressHook = nullptr;
  if (NetAbort) {
    discard();
    throw EAIUserAbort();
  }
  if (!IsDesigning(this)) RecordLocalFile(LocalFile);
}
