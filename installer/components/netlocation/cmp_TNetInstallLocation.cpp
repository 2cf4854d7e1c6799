/*
 * Downloads a file from an FTP or HTTP server into a local file through WinInet, which each
 * location loads at run time and binds by export name. Download calls Connect, which opens the
 * session and the server connection once and keeps them, and for FTP sets the server folder on
 * every call. FtpTransfer or HttpTransfer then opens the remote file, and TransferToFile copies it
 * block by block, reporting progress, pumping messages and stopping when NetAbort is set. Failures
 * raise ENIL exceptions whose message adds the WinInet error name, the host of CurrentNetLocation
 * and the server's last response text. Locations join the NetLocations list when built, and when
 * destroyed they leave it and clear MainNetLocation and CurrentNetLocation if these point at them.
 */
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"

#include <algorithm>
#include <memory>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Strings.h"
#include "routines/routines_Strings.h"

namespace {

// Loaded by LoadWinInet through LoadLibraryA, once for each location.
constexpr std::string_view kLibraryName = "WININET.DLL";
// The size of each InternetReadFile request and of the buffer it fills.
constexpr DWORD kBlockSize = 8192;
// At most this many characters of the server's response text go into a message.
constexpr std::size_t kMaxResponseText = 3000;
// A response text longer than this is not fetched whole; only its start is shown anyway.
constexpr DWORD kMaxResponseFetch = 1 << 20;
// Only the first this many characters of the first HTTP block are searched for "404".
constexpr std::size_t kNotFoundWindow = 30;
// An HTTP status code from this value up fails the download before anything is written.
constexpr DWORD kFirstClientError = 400;
constexpr DWORD kPumpInterval = 20;  // ms

// Each %s takes the remote name, host or path; ComposeMessage then appends the error name, host
// and response text.
constexpr std::string_view kOpenSession = "Cannot open internet connection";
constexpr std::string_view kOpenService = "Cannot connect to host %s";
constexpr std::string_view kFailDataQuery = "Could not query file %s on server";
constexpr std::string_view kReadFile = "Could not read from file %s on the server";
constexpr std::string_view kFileNotFound = "Could not find the file %s on the server";
constexpr std::string_view kFTPSetDir = "Cannot set directory on server to %s";
constexpr std::string_view kOpenFile = "Cannot open file %s on server";
constexpr std::string_view kCloseFile = "Cannot close the file %s on the server";
constexpr std::string_view kSendRequest = "Cannot send request for file %s to the server";
// Raised by AddLocation for a null location.
constexpr std::string_view kBlankLocation =
    "Cannot add a blank location to the global net location list";
constexpr std::string_view kWriteDestFile = "%s could not write to the local dest file %s";
constexpr std::string_view kFailLoadWinInet =
    "Failed to load the Wininet.dll. If this is a hybrid installation, you might want to include "
    "the WININET.DLL file in the PresetupFiles property of the TInstall component";
constexpr std::string_view kFailLoadProc = "Failed to load the procedure %s from WININET.DLL";
// Used as the response text whenever none can be fetched or the fetched text is empty.
constexpr std::string_view kNoServerResponse = "No server response";

// The response-text entry point is shared by every location: the last complete load sets it,
// and it is cleared when the module it lives in is unloaded.
decltype(&::InternetGetLastResponseInfoA) lastResponseInfo = nullptr;
// The module the shared entry point came from. FreeWinInet compares it with the handle it frees to
// decide whether the entry point may be cleared.
HMODULE lastResponseModule = nullptr;

// True while the module is still mapped (another reference may keep it after ours went).
bool ModuleStillLoaded(const void* addressInside) {
  // FROM_ADDRESS finds the module that contains the address; UNCHANGED_REFCOUNT leaves its
  // reference count as it is, so the test itself does not keep the module loaded.
  HMODULE module = nullptr;
  return GetModuleHandleExA(
             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
             static_cast<LPCSTR>(addressInside), &module) != 0;
}

// Looks up exportName and casts it to P by way of void*. A missing export raises
// ENIL_FailLoadDLLProc with messageName, which is the export name without its A suffix.
template <class P>
P LoadProc(HMODULE library, const char* exportName, std::string_view messageName) {
  FARPROC proc = GetProcAddress(library, exportName);
  if (proc == nullptr) throw ENIL_FailLoadDLLProc(Format(kFailLoadProc, {messageName}));
  return reinterpret_cast<P>(reinterpret_cast<void*>(proc));
}

// Caps large values for the 32-bit progress arguments: 3,000,000,000 bytes done is reported as
// 2,147,483,647. Values below the cap pass unchanged.
std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, INT32_MAX));
}

// The error code comes in as an argument, so it belongs to the failing call. The host is that of
// CurrentNetLocation, meaning the location that last called Connect.
std::string ComposeMessage(DWORD error, std::string_view message) {
  // The host and the response are looked up only after the error code has been taken.
  const std::string hostname =
      CurrentNetLocation != nullptr && CurrentNetLocation->LoginInformation()
          ? CurrentNetLocation->LoginInformation()->Hostname
          : std::string();
  return Format("%s. Error message %s. Server %s. Response from server %s",
                {message, WinInetErrorName(error), hostname, LastResponseText()});
}

// The unit's lifetime: the list exists from start-up until shut-down at program end.
struct TNetLocationsHolder {
  TCustomNetInstallLocationList list;
  TNetLocationsHolder() { NetLocations = &list; }
  ~TNetLocationsHolder() { NetLocations = nullptr; }
};

}  // namespace

// Null until the holder below sets it during this unit's start-up.
TCustomNetInstallLocationList* NetLocations = nullptr;
// Tested after each block. When set, TransferToFile returns without raising and leaves a partial
// local file, and Download passes the flag to OnAfterDownload.
bool NetAbort = false;
TCustomNetInstallLocation* MainNetLocation = nullptr;
// Set by every Connect; ComposeMessage reads the host from it.
TCustomNetInstallLocation* CurrentNetLocation = nullptr;

namespace {
// Its constructor sets NetLocations at start-up, and its destructor sets it back to null at
// shut-down, so locations destroyed later skip the list.
TNetLocationsHolder netLocationsHolder;
}

// ---- ENIL

ENIL::ENIL(std::string_view message) : ENIL(GetLastError(), message) {}

// The overloads without an error code read GetLastError when they are constructed, so the code
// they report is whatever the last system call left behind.
ENIL::ENIL(std::string_view format, std::initializer_list<FormatArg> args)
    : ENIL(GetLastError(), format, args) {}

// The whole message, including the response text, is composed once, in the constructor.
ENIL::ENIL(DWORD error, std::string_view message) : Exception(ComposeMessage(error, message)) {}

ENIL::ENIL(DWORD error, std::string_view format, std::initializer_list<FormatArg> args)
    : Exception(ComposeMessage(error, Format(format, args))) {}

// ---- Texts

std::string LastResponseText() {
  // There is no entry point until some location has completed a load.
  if (lastResponseInfo == nullptr) return std::string(kNoServerResponse);
  DWORD error = 0;
  std::string text(kMaxResponseText + 1, '\0');
  DWORD length = static_cast<DWORD>(text.size());
  if (!lastResponseInfo(&error, text.data(), &length)) {
    // Too long for the buffer: WinInet names the length it needs.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0 || length > kMaxResponseFetch) {
      return std::string(kNoServerResponse);
    }
    // The second buffer holds one character more than the length WinInet asked for.
    text.assign(length + 1, '\0');
    length = static_cast<DWORD>(text.size());
    if (!lastResponseInfo(&error, text.data(), &length)) return std::string(kNoServerResponse);
  }
  // For example, a reported length of 5000 fills a 5001-character buffer. It is cut to 5000, then
  // at the first NUL, then to kMaxResponseText, which leaves the first 3000 characters.
  text.resize(std::min<std::size_t>(length, text.size()));
  text.resize(std::min({text.find('\0'), text.size(), kMaxResponseText}));
  if (text.empty()) return std::string(kNoServerResponse);
  return text;
}

// A linear search of the table. Any code not listed in it gives "Unregistered error code".
std::string WinInetErrorName(DWORD code) {
  struct TErrorName {
    DWORD code;
    std::string_view name;
  };
  static constexpr TErrorName kNames[] = {
      {6, "ERROR_INVALID_HANDLE"},
      {12001, "ERROR_INTERNET_OUT_OF_HANDLES"},
      {12002, "ERROR_INTERNET_TIMEOUT"},
      {12003, "ERROR_INTERNET_EXTENDED_ERROR"},
      {12004, "ERROR_INTERNET_INTERNAL_ERROR"},
      {12005, "ERROR_INTERNET_INVALID_URL"},
      {12006, "ERROR_INTERNET_UNRECOGNIZED_SCHEME"},
      {12007, "ERROR_INTERNET_NAME_NOT_RESOLVED"},
      {12008, "ERROR_INTERNET_PROTOCOL_NOT_FOUND"},
      {12009, "ERROR_INTERNET_INVALID_OPTION"},
      {12010, "ERROR_INTERNET_BAD_OPTION_LENGTH"},
      {12011, "ERROR_INTERNET_OPTION_NOT_SETTABLE"},
      {12012, "ERROR_INTERNET_SHUTDOWN"},
      {12013, "ERROR_INTERNET_INCORRECT_USER_NAME"},
      {12014, "ERROR_INTERNET_INCORRECT_PASSWORD"},
      {12015, "ERROR_INTERNET_LOGIN_FAILURE"},
      {12016, "ERROR_INTERNET_INVALID_OPERATION"},
      {12017, "ERROR_INTERNET_OPERATION_CANCELLED"},
      {12018, "ERROR_INTERNET_INCORRECT_HANDLE_TYPE"},
      {12019, "ERROR_INTERNET_INCORRECT_HANDLE_STATE"},
      {12020, "ERROR_INTERNET_NOT_PROXY_REQUEST"},
      {12021, "ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND"},
      {12022, "ERROR_INTERNET_BAD_REGISTRY_PARAMETER"},
      {12023, "ERROR_INTERNET_NO_DIRECT_ACCESS"},
      {12024, "ERROR_INTERNET_NO_CONTEXT"},
      {12025, "ERROR_INTERNET_NO_CALLBACK"},
      {12026, "ERROR_INTERNET_REQUEST_PENDING"},
      {12027, "ERROR_INTERNET_INCORRECT_FORMAT"},
      {12028, "ERROR_INTERNET_ITEM_NOT_FOUND"},
      {12029, "ERROR_INTERNET_CANNOT_CONNECT"},
      {12030, "ERROR_INTERNET_CONNECTION_ABORTED"},
      {12031, "ERROR_INTERNET_CONNECTION_RESET"},
      {12032, "ERROR_INTERNET_FORCE_RETRY"},
      {12036, "ERROR_INTERNET_HANDLE_EXISTS"},
      {12041, "ERROR_INTERNET_MIXED_SECURITY"},
      {12110, "ERROR_FTP_TRANSFER_IN_PROGRESS"},
      {12111, "ERROR_FTP_DROPPED"},
      {12130, "ERROR_GOPHER_PROTOCOL_ERROR"},
      {12131, "ERROR_GOPHER_NOT_FILE"},
      {12132, "ERROR_GOPHER_DATA_ERROR"},
      {12133, "ERROR_GOPHER_END_OF_DATA"},
      {12134, "ERROR_GOPHER_INVALID_LOCATOR"},
      {12135, "ERROR_GOPHER_INCORRECT_LOCATOR_TYPE"},
      {12136, "ERROR_GOPHER_NOT_GOPHER_PLUS"},
      {12137, "ERROR_GOPHER_ATTRIBUTE_NOT_FOUND"},
      {12138, "ERROR_GOPHER_UNKNOWN_LOCATOR"},
      {12150, "ERROR_HTTP_HEADER_NOT_FOUND"},
      {12151, "ERROR_HTTP_DOWNLEVEL_SERVER"},
      {12152, "ERROR_HTTP_INVALID_SERVER_RESPONSE"},
      {12153, "ERROR_HTTP_INVALID_HEADER"},
      {12154, "ERROR_HTTP_INVALID_QUERY_REQUEST"},
      {12155, "ERROR_HTTP_HEADER_ALREADY_EXISTS"},
  };
  for (const auto& entry : kNames) {
    if (entry.code == code) return std::string(entry.name);
  }
  return "Unregistered error code";
}

// A blank folder means the server root "/". Otherwise backslashes become slashes, so "pub\files"
// gives "pub/files"; no leading slash is added.
std::string ServerPath(std::string_view folder) {
  if (IsBlank(folder)) return "/";
  std::string path(folder);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// ---- Login information

const TEnumInfo& EnumInfoOf(TInternetProtocol) {
  // The names by which form descriptions store the protocol.
  static const TEnumInfo info("TInternetProtocol", {{"ipFTP", ipFTP}, {"ipHTTP", ipHTTP}});
  return info;
}

IMPLEMENT_CLASS(TCustomLoginInformation)

void TCustomLoginInformation::DescribeClass(TClassBuilder<TCustomLoginInformation>& c) {
  c.Property("Anonymous", &TCustomLoginInformation::Anonymous, &TCustomLoginInformation::Anonymous);
  c.Property("Directory", &TCustomLoginInformation::Directory, &TCustomLoginInformation::Directory);
  c.Property("Hostname", &TCustomLoginInformation::Hostname, &TCustomLoginInformation::Hostname);
  c.Property("Password", &TCustomLoginInformation::Password, &TCustomLoginInformation::Password);
  c.Property("Protocol", &TCustomLoginInformation::Protocol, &TCustomLoginInformation::Protocol);
  c.Property("Username", &TCustomLoginInformation::Username, &TCustomLoginInformation::Username);
}

// Copies all six login fields from another login information; the Location back pointer is not
// copied. Any other source goes to the base class.
void TCustomLoginInformation::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCustomLoginInformation*>(&source);
  if (other == nullptr) {
    inherited::Assign(source);
    return;
  }
  Anonymous = other->Anonymous;
  Directory = other->Directory;
  Hostname = other->Hostname;
  Password = other->Password;
  Protocol = other->Protocol;
  Username = other->Username;
}

IMPLEMENT_CLASS(TLoginInformation)

// ---- The list

void TCustomNetInstallLocationList::AddLocation(TCustomNetInstallLocation* location) {
  // Duplicates are accepted, and RemoveLocation takes out only the first occurrence.
  if (location == nullptr) throw IENetList(kBlankLocation);
  items_.push_back(location);
}

void TCustomNetInstallLocationList::RemoveLocation(TCustomNetInstallLocation* location) {
  const auto found = std::find(items_.begin(), items_.end(), location);
  if (found != items_.end()) items_.erase(found);
}

TCustomNetInstallLocation* TCustomNetInstallLocationList::Items(int index) const {
  // An index outside 0..Count()-1 raises EListError naming the index.
  if (index < 0 || index >= Count()) {
    throw EListError(Format("List index out of bounds (%d)", {static_cast<std::int64_t>(index)}));
  }
  return items_[static_cast<std::size_t>(index)];
}

int TCustomNetInstallLocationList::IndexOf(const TCustomNetInstallLocation* location) const {
  const auto found = std::find(items_.begin(), items_.end(), location);
  // -1 when the location is not listed.
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

// ---- The location

IMPLEMENT_CLASS(TCustomNetInstallLocation)

TCustomNetInstallLocation::TCustomNetInstallLocation(TComponent* owner)
    : TComponent(owner), loginInformation_(std::make_unique<TLoginInformation>()) {
  // The login information points back at its location, and the location joins NetLocations only
  // while that list exists.
  loginInformation_->Location = this;
  if (NetLocations != nullptr) NetLocations->AddLocation(this);
}

// Handles are closed before the library is freed, because Disconnect needs InternetCloseHandleProc
// from it.
TCustomNetInstallLocation::~TCustomNetInstallLocation() {
  if (CurrentNetLocation == this) CurrentNetLocation = nullptr;
  Disconnect();
  FreeWinInet();
  if (MainNetLocation == this) MainNetLocation = nullptr;
  if (NetLocations != nullptr) NetLocations->RemoveLocation(this);
}

// Releases this location's reference to the module. The shared entry point is cleared only if it
// came from this handle and the module is no longer mapped, since another location may still hold
// a reference. The next Connect loads the module again because WinInetLoaded is now false.
void TCustomNetInstallLocation::FreeWinInet() noexcept {
  if (LibraryHandle == nullptr) return;
  const bool sharedFromHere = lastResponseModule == LibraryHandle;
  FreeLibrary(LibraryHandle);
  LibraryHandle = nullptr;
  WinInetLoaded = false;
  if (sharedFromHere && !ModuleStillLoaded(reinterpret_cast<const void*>(lastResponseInfo))) {
    lastResponseInfo = nullptr;
    lastResponseModule = nullptr;
  }
}

// Each location takes its own reference through LoadLibraryA and binds all eleven entry points;
// any missing export fails the whole load.
void TCustomNetInstallLocation::LoadWinInet() {
  if (WinInetLoaded) return;
  HMODULE library = LoadLibraryA(std::string(kLibraryName).c_str());
  if (library == nullptr) throw ENIL_FailLoadWININET(std::string(kFailLoadWinInet));
  try {
    auto responseInfo = LoadProc<decltype(&::InternetGetLastResponseInfoA)>(
        library, "InternetGetLastResponseInfoA", "InternetGetLastResponseInfo");
    InternetOpenProc =
        LoadProc<decltype(InternetOpenProc)>(library, "InternetOpenA", "InternetOpen");
    InternetConnectProc =
        LoadProc<decltype(InternetConnectProc)>(library, "InternetConnectA", "InternetConnect");
    FtpSetCurrentDirectoryProc = LoadProc<decltype(FtpSetCurrentDirectoryProc)>(
        library, "FtpSetCurrentDirectoryA", "FtpSetCurrentDirectory");
    InternetCloseHandleProc = LoadProc<decltype(InternetCloseHandleProc)>(
        library, "InternetCloseHandle", "InternetCloseHandle");
    InternetQueryDataAvailableProc = LoadProc<decltype(InternetQueryDataAvailableProc)>(
        library, "InternetQueryDataAvailable", "InternetQueryDataAvailable");
    InternetReadFileProc =
        LoadProc<decltype(InternetReadFileProc)>(library, "InternetReadFile", "InternetReadFile");
    FtpOpenFileProc = LoadProc<decltype(FtpOpenFileProc)>(library, "FtpOpenFileA", "FtpOpenFile");
    HttpOpenRequestProc =
        LoadProc<decltype(HttpOpenRequestProc)>(library, "HttpOpenRequestA", "HttpOpenRequest");
    HttpSendRequestProc =
        LoadProc<decltype(HttpSendRequestProc)>(library, "HttpSendRequestA", "HttpSendRequest");
    HttpQueryInfoProc =
        LoadProc<decltype(HttpQueryInfoProc)>(library, "HttpQueryInfoA", "HttpQueryInfo");
    // Shared only once the whole set is there, so a failed load never leaves it dangling.
    lastResponseInfo = responseInfo;
    lastResponseModule = library;
  } catch (...) {
    // The library is freed and the error passed on; WinInetLoaded stays false, so the next Connect
    // tries the load again.
    FreeLibrary(library);
    throw;
  }
  // The handle is kept only after every entry point has been bound.
  LibraryHandle = library;
  WinInetLoaded = true;
}

void TCustomNetInstallLocation::SetLoginInformation(const TCustomLoginInformation& value) {
  loginInformation_->Assign(value);
}

// An anonymous login needs only a host. Otherwise a host, a password or a user name is each enough
// on its own.
bool TCustomNetInstallLocation::HasLoginInformation(const TCustomLoginInformation& info) const {
  if (info.Anonymous) return !IsBlank(info.Hostname);
  return !IsBlank(info.Hostname) || !IsBlank(info.Password) || !IsBlank(info.Username);
}

void TCustomNetInstallLocation::Connect() {
  // Set before the load, so even a failed load names this location's host in its message.
  CurrentNetLocation = this;
  if (!WinInetLoaded) LoadWinInet();
  const TLoginInformation& login = *loginInformation_;
  // The session is opened once per location, with the application's name as agent and the system's
  // preconfigured proxy settings.
  if (InternetHandle == nullptr) {
    const std::string agent = Application != nullptr ? Application->Name() : std::string();
    InternetHandle =
        InternetOpenProc(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (InternetHandle == nullptr) throw ENIL_OpenSession(GetLastError(), kOpenSession);
  }
  if (ConnectionHandle == nullptr) {
    // login refers to the live object, so changes OnBeforeConnect makes to it are used by the
    // connect.
    if (OnBeforeConnect) OnBeforeConnect(this);
    const bool ftp = login.Protocol == ipFTP;
    // A named login passes its user and password. Anonymous FTP passes null for both, which
    // WinInet treats as an anonymous FTP login, and anonymous HTTP passes empty strings.
    const char* user = nullptr;
    const char* password = nullptr;
    if (!login.Anonymous) {
      user = login.Username.c_str();
      password = login.Password.c_str();
    } else if (!ftp) {
      user = "";
      password = "";
    }
    ConnectionHandle =
        InternetConnectProc(InternetHandle, login.Hostname.c_str(), ServerPort(), user, password,
                            ftp ? INTERNET_SERVICE_FTP : INTERNET_SERVICE_HTTP, 0, 0);
    if (ConnectionHandle == nullptr) {
      // The code is read at once, so nothing called in between can replace it.
      const DWORD error = GetLastError();
      throw ENIL_OpenService(error, kOpenService, {login.Hostname});
    }
    if (OnAfterConnect) OnAfterConnect(this);
  }
  // Runs on every Connect, even over a kept connection, so each FTP download starts from the
  // login's folder.
  if (login.Protocol == ipFTP) {
    const std::string path = ServerPath(login.Directory);
    if (!FtpSetCurrentDirectoryProc(ConnectionHandle, path.c_str())) {
      const DWORD error = GetLastError();
      throw ENIL_FTPSetDir(error, kFTPSetDir, {path});
    }
  }
}

// Does nothing before any load. The connection is closed before the session, and a handle whose
// close fails is kept.
void TCustomNetInstallLocation::Disconnect() {
  if (InternetCloseHandleProc == nullptr) return;
  if (ConnectionHandle != nullptr && InternetCloseHandleProc(ConnectionHandle)) {
    ConnectionHandle = nullptr;
  }
  if (InternetHandle != nullptr && InternetCloseHandleProc(InternetHandle)) {
    InternetHandle = nullptr;
  }
}

// Raises on any failure of the connect or the transfer, and then OnAfterDownload is not called.
// RemoteName and LocalFileName are stored for the handlers and messages.
void TCustomNetInstallLocation::Download(const std::string& remoteName,
                                         const std::string& localFile) {
  Connect();
  LocalFileName = localFile;
  RemoteName = remoteName;
  if (OnBeforeDownload) OnBeforeDownload(this);
  if (loginInformation_->Protocol == ipFTP) {
    FtpTransfer();
  } else {
    HttpTransfer();
  }
  if (OnAfterDownload) OnAfterDownload(this, NetAbort);
}

// After a failed transfer, a close error is ignored so that the first exception goes on; after a
// good one, it raises. The handle is kept when the close fails.
void TCustomNetInstallLocation::CloseRemoteFile(bool transferFailed) {
  if (FileHandle == nullptr) return;
  if (InternetCloseHandleProc(FileHandle)) {
    FileHandle = nullptr;
    return;
  }
  const DWORD error = GetLastError();
  if (!transferFailed) throw ENIL_FTPCloseFile(error, kCloseFile, {RemoteName});
}

void TCustomNetInstallLocation::FtpTransfer() {
  // The remote name is taken relative to the folder Connect set.
  FileHandle = FtpOpenFileProc(ConnectionHandle, RemoteName.c_str(), GENERIC_READ,
                               FTP_TRANSFER_TYPE_BINARY, 0x80000000);
  if (FileHandle == nullptr) {
    const DWORD error = GetLastError();
    throw ENIL_FTPOpenFile(error, kOpenFile, {RemoteName});
  }
  try {
    TransferToFile();
  } catch (...) {
    CloseRemoteFile(true);
    throw;
  }
  CloseRemoteFile(false);
}

void TCustomNetInstallLocation::HttpTransfer() {
  // Directory "pub\files" with RemoteName "a.zip" gives "pub/files/a.zip"; backslashes in
  // RemoteName are not changed.
  const std::string object =
      ServerPath(AddTrailingBackslash(loginInformation_->Directory)) + RemoteName;
  // The accept-types list is empty: it holds only its closing null.
  const char* noAcceptTypes[] = {nullptr};
  FileHandle = HttpOpenRequestProc(
      ConnectionHandle, "GET", object.c_str(), nullptr, nullptr, noAcceptTypes,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (FileHandle == nullptr) {
    const DWORD error = GetLastError();
    throw ENIL_HTTPOpenFile(error, kOpenFile, {RemoteName});
  }
  try {
    // The length passed excludes the closing NUL.
    static constexpr char kHeaders[] = "Accept: */*\r\n\r\n";
    if (!HttpSendRequestProc(FileHandle, kHeaders, sizeof kHeaders - 1, nullptr, 0)) {
      const DWORD error = GetLastError();
      throw ENIL_HTTPSendRequest(error, kSendRequest, {RemoteName});
    }
    // An error page is never saved as the file.
    if (QueryStatusCode() >= kFirstClientError) {
      throw ENIL_FileNotFound(kFileNotFound, {RemoteName});
    }
    TransferToFile();
  } catch (...) {
    CloseRemoteFile(true);
    throw;
  }
  CloseRemoteFile(false);
}

// A failed query gives 0, which is below kFirstClientError, so the transfer goes on.
DWORD TCustomNetInstallLocation::QueryStatusCode() {
  DWORD status = 0;
  DWORD length = sizeof status;
  DWORD index = 0;
  if (!HttpQueryInfoProc(FileHandle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                         &length, &index)) {
    return 0;
  }
  return status;
}

// For FTP this is the byte count available right now, which can be less than the file. For HTTP it
// is Content-Length parsed strictly; a missing header or text that does not parse gives 0, and the
// progress handlers then get a total of 0.
std::int32_t TCustomNetInstallLocation::QueryTotalSize() {
  if (loginInformation_->Protocol == ipFTP) {
    DWORD available = 0;
    if (!InternetQueryDataAvailableProc(FileHandle, &available, 0, 0)) {
      const DWORD error = GetLastError();
      throw ENIL_FailDataQuery(error, kFailDataQuery, {RemoteName});
    }
    return ClampToInt32(available);
  }
  char text[33] = {};
  DWORD length = sizeof text - 1;
  DWORD index = 0;
  if (!HttpQueryInfoProc(FileHandle, HTTP_QUERY_CONTENT_LENGTH, text, &length, &index)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HTTP_HEADER_NOT_FOUND) return 0;
    throw ENIL_FailDataQuery(error, kFailDataQuery, {RemoteName});
  }
  // The length WinInet reports is bounded by the buffer, and the text is cut at its first NUL.
  const std::string_view value(text, std::min<std::size_t>(length, sizeof text - 1));
  return StrictInt32(value.substr(0, value.find('\0'))).value_or(0);
}

void TCustomNetInstallLocation::PumpMessages() {
  // At most every kPumpInterval: each look at the queue costs a round trip to the window
  // system's server, which after every 8 KiB block would cost a fifth of a fast download. A
  // Cancel still lands within the interval, and NetAbort is tested after every block.
  const DWORD now = GetTickCount();
  // The first call always pumps because pumped_ is false. The unsigned subtraction still works
  // when GetTickCount wraps around.
  if (pumped_ && now - lastPump_ < kPumpInterval) return;
  pumped_ = true;
  lastPump_ = now;
  if (Application != nullptr) Application->ProcessMessages();
}

void TCustomNetInstallLocation::TransferToFile() {
  // The size is queried before the local file is created, so a failed query leaves no new file
  // behind.
  const std::int32_t totalSize = QueryTotalSize();
  TFileStream local(LocalFileName, fmCreate);
  std::vector<std::uint8_t> block(kBlockSize);
  DWORD bytesRead = 0;
  auto readBlock = [&] {
    if (!InternetReadFileProc(FileHandle, block.data(), kBlockSize, &bytesRead)) {
      const DWORD error = GetLastError();
      throw ENIL_ReadFile(error, kReadFile, {RemoteName});
    }
    // The clamp keeps the write size within the buffer.
    bytesRead = std::min(bytesRead, kBlockSize);
  };
  // The first block is read before the loop so that the HTTP check can look at it.
  readBlock();
  if (loginInformation_->Protocol == ipHTTP) {
    // Servers that answer a missing file with a page saying so in its first line.
    const auto* first = reinterpret_cast<const char*>(block.data());
    std::string_view start(first, std::find(first, first + bytesRead, '\0') - first);
    // For example, a page that begins "<h1>404 Not Found" has "404" within its first 30 characters
    // and fails the download before anything is written.
    if (start.substr(0, kNotFoundWindow).find("404") != std::string_view::npos) {
      throw ENIL_FileNotFound(kFileNotFound, {RemoteName});
    }
  }
  // The running total is 64-bit and is capped only when reported.
  std::int64_t bytesDone = 0;
  while (bytesRead > 0) {
    bytesDone += bytesRead;
    const auto blockSize = static_cast<std::int32_t>(bytesRead);
    // The event and the hook get the same arguments. The block's data holds only until the next
    // read overwrites it.
    if (OnDownloadProgress) {
      OnDownloadProgress(this, RemoteName, blockSize, ClampToInt32(bytesDone), totalSize,
                         block.data());
    }
    if (DownloadProgressHook) {
      DownloadProgressHook(this, RemoteName, blockSize, ClampToInt32(bytesDone), totalSize,
                           block.data());
    }
    PumpMessages();
    // An abort comes after the handlers have seen the block but before it is written, so the local
    // file ends without it.
    if (NetAbort) return;
    // A short write raises ENIL_WriteDestFile.
    if (local.Write(block.data(), blockSize) < blockSize) {
      throw ENIL_WriteDestFile(Format(kWriteDestFile, {Name(), LocalFileName}));
    }
    readBlock();
  }
  // An empty download counts as not found; the local file already created is left in place.
  if (bytesDone == 0) throw ENIL_FileNotFound(kFileNotFound, {RemoteName});
}

// ---- The published location

IMPLEMENT_CLASS(TNetInstallLocation)

void TNetInstallLocation::DescribeClass(TClassBuilder<TNetInstallLocation>& c) {
  // Only these members are stored with forms; DownloadProgressHook is not, so it can only be set
  // in code.
  c.Property("LoginInformation", &TCustomNetInstallLocation::LoginInformation);
  c.Event("OnAfterDownload", &TCustomNetInstallLocation::OnAfterDownload,
          &TCustomNetInstallLocation::OnAfterDownload);
  c.Event("OnAfterConnect", &TCustomNetInstallLocation::OnAfterConnect,
          &TCustomNetInstallLocation::OnAfterConnect);
  c.Event("OnBeforeDownload", &TCustomNetInstallLocation::OnBeforeDownload,
          &TCustomNetInstallLocation::OnBeforeDownload);
  c.Event("OnBeforeConnect", &TCustomNetInstallLocation::OnBeforeConnect,
          &TCustomNetInstallLocation::OnBeforeConnect);
  c.Event("OnDownloadProgress", &TCustomNetInstallLocation::OnDownloadProgress,
          &TCustomNetInstallLocation::OnDownloadProgress);
}

TNetInstallLocation::TNetInstallLocation(TComponent* owner) : TCustomNetInstallLocation(owner) {}

TNetInstallLocation::~TNetInstallLocation() = default;
