// The net install location: fetches one file from an FTP or HTTP server into a local file
// through WinInet, which it loads by name the first time it connects. A download runs block by
// block on the main thread, reports progress after every block, lets the message loop run and
// stops between blocks once NetAbort is set. Every failure raises the ENIL family, whose message
// names the Windows error, the server and the server's last response.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Component.h"
#include "framework/Exception.h"
#include "framework/Properties.h"

class TCustomNetInstallLocation;
class TLoginInformation;

// ---- Exceptions. None of them follows the translator's language.

// Root of the location's server failures. Its message is
// "<text>. Error message <error name>. Server <host>. Response from server <response>", with the
// host of CurrentNetLocation and the server's last response text.
class ENIL : public Exception {
 public:
  // The Windows error is the calling thread's last error, read before anything else happens.
  explicit ENIL(std::string_view message);
  ENIL(std::string_view format, std::initializer_list<FormatArg> args);
  // The Windows error as the failing call left it (taken by the caller right after the call).
  ENIL(DWORD error, std::string_view message);
  ENIL(DWORD error, std::string_view format, std::initializer_list<FormatArg> args);
};
DECLARE_EXCEPTION(ENIL_OpenSession, ENIL);    // "Cannot open internet connection"
DECLARE_EXCEPTION(ENIL_OpenService, ENIL);    // "Cannot connect to host %s"
DECLARE_EXCEPTION(ENIL_FailDataQuery, ENIL);  // "Could not query file %s on server"
DECLARE_EXCEPTION(ENIL_ReadFile, ENIL);       // "Could not read from file %s on the server"
DECLARE_EXCEPTION(ENIL_FileNotFound, ENIL);   // "Could not find the file %s on the server"
DECLARE_EXCEPTION(ENIL_FTP, ENIL);
DECLARE_EXCEPTION(ENIL_FTPSetDir, ENIL_FTP);     // "Cannot set directory on server to %s"
DECLARE_EXCEPTION(ENIL_FTPOpenFile, ENIL_FTP);   // "Cannot open file %s on server"
DECLARE_EXCEPTION(ENIL_FTPCloseFile, ENIL_FTP);  // "Cannot close the file %s on the server"
DECLARE_EXCEPTION(ENIL_HTTP, ENIL);
DECLARE_EXCEPTION(ENIL_HTTPOpenFile, ENIL_HTTP);  // "Cannot open file %s on server"
DECLARE_EXCEPTION(ENIL_HTTPSendRequest,
                  ENIL_HTTP);  // "Cannot send request for file %s to the server"
// "Cannot add a blank location to the global net location list"
DECLARE_EXCEPTION(IENetList, ENIL);
// These three carry their message unchanged.
DECLARE_EXCEPTION(ENIL_WriteDestFile, Exception);  // "%s could not write to the local dest file %s"
DECLARE_EXCEPTION(ENIL_FailLoadWININET, Exception);  // "Failed to load the Wininet.dll. ..."
DECLARE_EXCEPTION(ENIL_FailLoadDLLProc,
                  Exception);  // "Failed to load the procedure %s from WININET.DLL"

// ---- Login information

enum TInternetProtocol : std::uint8_t { ipFTP, ipHTTP };
const TEnumInfo& EnumInfoOf(TInternetProtocol);

// Where and how to log in. The password goes to WinInet only, never into a message.
class TCustomLoginInformation : public TPersistent {
  DECLARE_CLASS(TCustomLoginInformation, TPersistent)
  static void DescribeClass(TClassBuilder<TCustomLoginInformation>& c);

  TCustomLoginInformation() = default;
  // From another login information: the six settings (not Location); else the platform's rule.
  void Assign(const TPersistent& source) override;

  bool Anonymous = true;
  std::string Directory;  // the folder on the server
  std::string Hostname;   // the server's name
  std::string Password;
  TInternetProtocol Protocol = ipHTTP;
  std::string Username;
  // The location that owns this object; null for a free-standing one.
  TCustomNetInstallLocation* Location = nullptr;
};

class TLoginInformation : public TCustomLoginInformation {
  DECLARE_CLASS(TLoginInformation, TCustomLoginInformation)
};

// ---- The location

using TAfterDownloadEvent = std::function<void(TObject* Sender, bool Aborted)>;
// FileName: the remote name; BlockSize: bytes in the block just read; BytesDone: bytes read so
// far, that block included; TotalSize: the size reported before the transfer; Buffer: the block.
using TDownloadProgressEvent =
    std::function<void(TObject* Sender, const std::string& FileName, std::int32_t BlockSize,
                       std::int32_t BytesDone, std::int32_t TotalSize, const void* Buffer)>;

class TCustomNetInstallLocation : public TComponent {
  DECLARE_CLASS(TCustomNetInstallLocation, TComponent)

  // Adds itself to NetLocations; nothing is loaded or opened before the first Connect.
  explicit TCustomNetInstallLocation(TComponent* owner);
  // Clears CurrentNetLocation and MainNetLocation when they are this location, closes the
  // connection, frees its reference to WinInet and leaves NetLocations. Never raises.
  ~TCustomNetInstallLocation() override;

  // Loads "WININET.DLL" and its entry points (nothing when loaded already); raises
  // ENIL_FailLoadWININET or ENIL_FailLoadDLLProc, leaving the library unloaded so that the next
  // Connect tries again.
  virtual void LoadWinInet();
  // LoginInformation()->Assign(value).
  virtual void SetLoginInformation(const TCustomLoginInformation& value);
  // Makes sure the library, the Internet handle and the connection exist (opened once, then
  // reused); for FTP enters the folder on every call. Becomes CurrentNetLocation first.
  virtual void Connect();
  // Fetches the server file remoteName (relative to Directory) into localFile, created or
  // overwritten. Returns normally after a stop through NetAbort (OnAfterDownload then gets
  // Aborted True and the file holds the blocks received before the stop; the caller deletes
  // it). An HTTP status of 400 or more raises ENIL_FileNotFound before the local file is
  // touched.
  virtual void Download(const std::string& remoteName, const std::string& localFile);
  // Closes the connection, then the Internet handle; each is cleared only when its close
  // succeeds. Never raises.
  void Disconnect();

  // With Anonymous: Hostname is not blank; without: any of Hostname, Password and Username is
  // not blank (blanks trimmed).
  bool HasLoginInformation(const TCustomLoginInformation& info) const;

  TLoginInformation* LoginInformation() const { return loginInformation_.get(); }

  TAfterDownloadEvent OnAfterDownload;
  TNotifyEvent OnAfterConnect;
  TNotifyEvent OnBeforeDownload;
  TNotifyEvent OnBeforeConnect;
  TDownloadProgressEvent OnDownloadProgress;
  // Set by whoever downloads through this location for the length of its download.
  TDownloadProgressEvent DownloadProgressHook;

 protected:
  // The server port given to InternetConnectA: 0, the service's default. A test that cannot
  // bind the default port serves on another one and overrides this.
  virtual INTERNET_PORT ServerPort() const { return 0; }

  bool WinInetLoaded = false;
  std::string LocalFileName;  // destination of the current download
  HINTERNET FileHandle = nullptr;
  HMODULE LibraryHandle = nullptr;
  HINTERNET InternetHandle = nullptr;
  HINTERNET ConnectionHandle = nullptr;
  std::string RemoteName;  // name of the current file on the server

  decltype(&::InternetOpenA) InternetOpenProc = nullptr;
  decltype(&::InternetConnectA) InternetConnectProc = nullptr;
  decltype(&::FtpSetCurrentDirectoryA) FtpSetCurrentDirectoryProc = nullptr;
  decltype(&::InternetCloseHandle) InternetCloseHandleProc = nullptr;
  decltype(&::InternetQueryDataAvailable) InternetQueryDataAvailableProc = nullptr;
  decltype(&::InternetReadFile) InternetReadFileProc = nullptr;
  decltype(&::FtpOpenFileA) FtpOpenFileProc = nullptr;
  decltype(&::HttpOpenRequestA) HttpOpenRequestProc = nullptr;
  decltype(&::HttpSendRequestA) HttpSendRequestProc = nullptr;
  decltype(&::HttpQueryInfoA) HttpQueryInfoProc = nullptr;

 private:
  void FtpTransfer();
  void HttpTransfer();
  // Closes FileHandle after a transfer: raises ENIL_FTPCloseFile on failure unless another
  // exception is already on its way (that one is kept).
  void CloseRemoteFile(bool transferFailed);
  std::int32_t QueryTotalSize();
  // The HTTP status of the sent request; 0 when it cannot be read.
  DWORD QueryStatusCode();
  void TransferToFile();
  // Lets the application handle its pending messages, at most every few milliseconds.
  void PumpMessages();
  void FreeWinInet() noexcept;

  std::unique_ptr<TLoginInformation> loginInformation_;
  bool pumped_ = false;
  DWORD lastPump_ = 0;
};

class TNetInstallLocation : public TCustomNetInstallLocation {
  DECLARE_CLASS(TNetInstallLocation, TCustomNetInstallLocation)
  // Publishes LoginInformation and the five On... events.
  static void DescribeClass(TClassBuilder<TNetInstallLocation>& c);

  explicit TNetInstallLocation(TComponent* owner);
  ~TNetInstallLocation() override;
};

// Every existing location, in the order they were made.
class TCustomNetInstallLocationList {
 public:
  // Raises IENetList "Cannot add a blank location to the global net location list" for null.
  void AddLocation(TCustomNetInstallLocation* location);
  // Removes it when listed; nothing otherwise.
  void RemoveLocation(TCustomNetInstallLocation* location);
  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError "List index out of bounds (%d)" for a bad index.
  TCustomNetInstallLocation* Items(int index) const;
  int IndexOf(const TCustomNetInstallLocation* location) const;

 private:
  std::vector<TCustomNetInstallLocation*> items_;
};

// ---- Process-wide state (main thread only)

// Every location adds itself when made and leaves when destroyed; null once the unit has shut
// down at program end.
extern TCustomNetInstallLocationList* NetLocations;
// The user asked to stop: set by a Cancel button, never cleared; every later download stops
// after its first block.
extern bool NetAbort;
// The install object's location; cleared when that location is destroyed.
extern TCustomNetInstallLocation* MainNetLocation;
// The location that connected last, whose host the ENIL messages name.
extern TCustomNetInstallLocation* CurrentNetLocation;

// ---- Texts of the messages

// The server's last response as WinInet reports it (at most 3000 characters), or
// "No server response" when there is none or no location has loaded WinInet.
std::string LastResponseText();
// The symbolic name of a WinInet error code (and of 6), else "Unregistered error code".
std::string WinInetErrorName(DWORD code);
// "/" for a blank folder; otherwise the folder with every "\" turned into "/".
std::string ServerPath(std::string_view folder);
