// The net install location without a server: its login information, the list every location
// joins, the process-wide pointers it clears, and the texts its messages are made of.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/Properties.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"

namespace {

// A fresh TLoginInformation is anonymous HTTP with no owner. SetLoginInformation then copies every
// setting field from another instance, while Location keeps pointing at the receiving location.
TEST(NetLocationLoginTest, DefaultsAssignAndPublishedSettings) {
  TLoginInformation login;
  EXPECT_TRUE(login.Anonymous);
  EXPECT_EQ(login.Protocol, ipHTTP);
  EXPECT_EQ(login.Location, nullptr);

  TLoginInformation source;
  source.Anonymous = false;
  source.Directory = "\\pub";
  source.Hostname = "files.example";
  source.Password = "secret";
  source.Protocol = ipFTP;
  source.Username = "user";
  auto location = std::make_unique<TNetInstallLocation>(nullptr);
  location->SetLoginInformation(source);
  // This is a reference rather than a copy, so the checks after SetStrProp and SetEnumProp read
  // the location's live settings.
  const TLoginInformation& copy = *location->LoginInformation();
  EXPECT_FALSE(copy.Anonymous);
  EXPECT_EQ(copy.Directory, "\\pub");
  EXPECT_EQ(copy.Hostname, "files.example");
  EXPECT_EQ(copy.Password, "secret");
  EXPECT_EQ(copy.Protocol, ipFTP);
  EXPECT_EQ(copy.Username, "user");
  EXPECT_EQ(copy.Location, location.get()) << "the owner stays, it is not copied";

  // A form description reaches the settings through the published nested object.
  SetStrProp(*location, "LoginInformation.Hostname", "other.example");
  // The enum is set by its identifier text. "ipHTTP" replaces the ipFTP copied above, so the write
  // can be seen.
  SetEnumProp(*location, "LoginInformation.Protocol", "ipHTTP");
  EXPECT_EQ(copy.Hostname, "other.example");
  EXPECT_EQ(copy.Protocol, ipHTTP);

  // Anything that is not login information goes to the platform's rule.
  TPersistent stranger;
  // Assigning from a plain TPersistent raises EConvertError rather than leaving the login
  // unchanged without a word.
  EXPECT_THROW(login.Assign(stranger), EConvertError);
}

// Whitespace-only strings count as empty. An anonymous login needs only a hostname, even when a
// username and password are given. A named login is enough with any one of hostname, username or
// password.
TEST(NetLocationLoginTest, HasLoginInformationTable) {
  struct TCase {
    bool anonymous;
    const char* hostname;
    const char* password;
    const char* username;
    bool expected;
  };
  const TCase cases[] = {
      {true, "host", "", "", true},     {true, "  ", "pw", "user", false},
      {true, "", "", "", false},        {false, "", "", "user", true},
      {false, "", "pw", "", true},      {false, "host", "", "", true},
      {false, " ", " \t", "  ", false},
  };
  TNetInstallLocation location(nullptr);
  for (const TCase& c : cases) {
    TLoginInformation info;
    info.Anonymous = c.anonymous;
    info.Hostname = c.hostname;
    info.Password = c.password;
    info.Username = c.username;
    // The streamed fields name the failing row, because the table rows carry no labels.
    EXPECT_EQ(location.HasLoginInformation(info), c.expected)
        << c.anonymous << " '" << c.hostname << "' '" << c.password << "' '" << c.username << "'";
  }
}

// NetLocations may already hold locations from other tests, so every count is taken relative to
// before. Constructing a location appends it at the end, and destroying it removes it.
TEST(NetLocationListTest, LocationsJoinAndLeaveAndClearTheGlobalsThatNameThem) {
  ASSERT_NE(NetLocations, nullptr);
  const int before = NetLocations->Count();
  auto first = std::make_unique<TNetInstallLocation>(nullptr);
  auto second = std::make_unique<TNetInstallLocation>(nullptr);
  ASSERT_EQ(NetLocations->Count(), before + 2);
  EXPECT_EQ(NetLocations->Items(before), first.get());
  EXPECT_EQ(NetLocations->Items(before + 1), second.get());
  // One past the last index throws EListError instead of returning null.
  EXPECT_THROW(NetLocations->Items(before + 2), EListError);

  MainNetLocation = first.get();
  CurrentNetLocation = first.get();
  // Both globals name first when second is destroyed, so this checks that only the location they
  // name clears them.
  second.reset();
  EXPECT_EQ(MainNetLocation, first.get()) << "another location's end leaves them";
  EXPECT_EQ(NetLocations->IndexOf(first.get()), before);
  // The destructor of first sets both MainNetLocation and CurrentNetLocation back to nullptr, so
  // neither is left pointing at a freed location.
  first.reset();
  EXPECT_EQ(MainNetLocation, nullptr);
  EXPECT_EQ(CurrentNetLocation, nullptr);
  EXPECT_EQ(NetLocations->Count(), before);

  // A null location is refused with IENetList. Only the fixed start of the message is compared, up
  // to "Error message ".
  try {
    NetLocations->AddLocation(nullptr);
    FAIL() << "a blank location was added";
  } catch (const IENetList& e) {
    EXPECT_EQ(
        std::string(e.Message())
            .rfind("Cannot add a blank location to the global net location list. Error message ",
                   0),
        0u)
        << e.Message();
  }
  // The refused add leaves the list unchanged and does not set NetAbort.
  EXPECT_EQ(NetLocations->Count(), before);
  EXPECT_FALSE(NetAbort);
}

// ServerPath turns backslashes into slashes, keeps blanks inside names and gives "/" for empty or
// whitespace-only input. WinInetErrorName maps a code to its constant's name.
TEST(NetLocationTextTest, ServerPathAndErrorNames) {
  EXPECT_EQ(ServerPath(""), "/");
  EXPECT_EQ(ServerPath(" \t "), "/");
  EXPECT_EQ(ServerPath("\\pub\\kestrel\\"), "/pub/kestrel/");
  EXPECT_EQ(ServerPath("my files\\x"), "my files/x") << "blanks stay";
  EXPECT_EQ(ServerPath("a/b"), "a/b");

  EXPECT_EQ(WinInetErrorName(6), "ERROR_INVALID_HANDLE");
  EXPECT_EQ(WinInetErrorName(12002), "ERROR_INTERNET_TIMEOUT");
  EXPECT_EQ(WinInetErrorName(12003), "ERROR_INTERNET_EXTENDED_ERROR");
  EXPECT_EQ(WinInetErrorName(12029), "ERROR_INTERNET_CANNOT_CONNECT");
  EXPECT_EQ(WinInetErrorName(12032), "ERROR_INTERNET_FORCE_RETRY");
  EXPECT_EQ(WinInetErrorName(12111), "ERROR_FTP_DROPPED");
  EXPECT_EQ(WinInetErrorName(12150), "ERROR_HTTP_HEADER_NOT_FOUND");
  // Zero, 5 and several codes lying among the mapped WinInet ones have no name and give the
  // fallback text.
  for (DWORD unknown : {0ul, 5ul, 12033ul, 12035ul, 12156ul, 12157ul}) {
    EXPECT_EQ(WinInetErrorName(unknown), "Unregistered error code") << unknown;
  }
}

// Each message is built in this order: the formatted text, then ". Error message " with the code's
// name, then ". Server " with the current location's hostname, then ". Response from server " with
// LastResponseText().
TEST(NetLocationTextTest, MessagesBeforeAnyLocationLoadedWinInet) {
  // No location has loaded the library: the response text is absent, never a dangling call.
  EXPECT_EQ(LastResponseText(), "No server response");
  TNetInstallLocation location(nullptr);
  location.LoginInformation()->Hostname = "files.example";
  CurrentNetLocation = &location;
  // The last error is set immediately before the exception is built, so no other call can replace
  // it.
  SetLastError(12029);
  const ENIL_OpenService e("Cannot connect to host %s", {"files.example"});
  EXPECT_EQ(e.Message(),
            "Cannot connect to host files.example. Error message ERROR_INTERNET_CANNOT_CONNECT. "
            "Server files.example. Response from server No server response");
  // With no current location the server part is empty, which gives "Server . ".
  CurrentNetLocation = nullptr;
  // Here the code is passed explicitly as 0, which has no name.
  const ENIL_OpenSession none(0, "Cannot open internet connection");
  EXPECT_EQ(none.Message(),
            "Cannot open internet connection. Error message Unregistered error code. Server . "
            "Response from server No server response");
}

// Nothing listens on port 1 of the loopback address.
class TClosedPortLocation : public TNetInstallLocation {
 public:
  TClosedPortLocation() : TNetInstallLocation(nullptr) {}

 protected:
  // Overriding ServerPort sends the connection to port 1, so the failure needs no real server.
  INTERNET_PORT ServerPort() const override { return 1; }
};

// For HTTP, WinInet connects only when the request is sent. The failure therefore comes as
// ENIL_HTTPSendRequest, carrying ERROR_INTERNET_CANNOT_CONNECT.
TEST(NetLocationTextTest, AClosedPortFailsAtTheRequestWithTheWindowsErrorNamed) {
  TClosedPortLocation location;
  location.LoginInformation()->Hostname = "127.0.0.1";
  bool afterDownload = false;
  // The flag records whether OnAfterDownload fires at all.
  location.OnAfterDownload = [&](TObject*, bool) { afterDownload = true; };
  try {
    location.Download("archive.1", "C:\\closed-port.1");
    FAIL() << "a closed port answered";
  } catch (const ENIL_HTTPSendRequest& e) {
    EXPECT_EQ(e.Message(),
              "Cannot send request for file archive.1 to the server. Error message "
              "ERROR_INTERNET_CANNOT_CONNECT. Server 127.0.0.1. Response from server No server "
              "response");
  }
  EXPECT_FALSE(afterDownload) << "a failure skips the after-event";
  // The target file must not be created when the request fails.
  EXPECT_EQ(GetFileAttributesA("C:\\closed-port.1"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
