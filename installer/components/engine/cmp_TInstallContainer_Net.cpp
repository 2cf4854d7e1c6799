// What file-related components take from the net install location: the folder of their net
// archives and the download of their own archive.
#include <windows.h>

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
  LocalFile = CreateNewTempFile(".1");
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
  // A finished download stays in the temporary folder on purpose: recorded in the tracking key,
  // it is found and used again by a later start of the same installer instead of a new download.
  if (!IsDesigning(this)) RecordLocalFile(LocalFile);
}
