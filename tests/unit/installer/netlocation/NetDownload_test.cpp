// Downloads through the net install location from real loopback servers that the test runner
// starts for each case (tests/support/netservers): HTTP reached through Wine's http_proxy under
// any host name, FTP on a free port through the location's port seam. Byte-equal files, the
// progress arguments, the stop through NetAbort, the missing-file rules and the messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "tests/support/TempFolder.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Returns the variable's value, or empty when it is unset or empty, or when it needs the whole
// 1024-byte buffer or more. In that last case GetEnvironmentVariableA returns the size it needs,
// which is never below sizeof value, so the check rejects it. SetUp relies on the empty result to
// tell that the case was not started through the runner.
std::string Environment(const char* name) {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, because
// the stream has failed before the first read.
TBytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

// The same bytes as text, for the request log and for the "kept" marker the missing-file cases
// write first.
std::string ReadText(const std::string& path) {
  const TBytes bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// compare(0, n, start) looks at no more than the text's length, so a shorter text differs in size
// and yields false rather than throwing.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// A location whose fields the tests read and whose server port they choose.
class TProbeLocation : public TNetInstallLocation {
 public:
  // HTTP locations keep the default port; the FTP ones get the runner's free port.
  explicit TProbeLocation(INTERNET_PORT port = 0) : TNetInstallLocation(nullptr), port_(port) {}
  // These getters expose protected state, so the cases can check, for example, that FileHandle is
  // null again after every transfer, successful or not.
  bool Loaded() const { return WinInetLoaded; }
  HINTERNET Internet() const { return InternetHandle; }
  HINTERNET Connection() const { return ConnectionHandle; }
  HINTERNET File() const { return FileHandle; }
  // Loads WinInet and puts a close of the test's own in place of the library's.
  decltype(InternetCloseHandleProc) ReplaceClose(decltype(InternetCloseHandleProc) replacement) {
    // WinInet is loaded first so that InternetCloseHandleProc already holds the library's close
    // before it is swapped. The returned original is what FailingClose calls to really close each
    // handle.
    LoadWinInet();
    const auto original = InternetCloseHandleProc;
    InternetCloseHandleProc = replacement;
    return original;
  }

 protected:
  // The location asks for its port through this override, which is how FTP reaches the runner's
  // port.
  INTERNET_PORT ServerPort() const override { return port_; }

 private:
  INTERNET_PORT port_;
};

// One progress call. block copies blockSize bytes from the buffer during the call, so the blocks
// can later be joined and compared with the served file.
struct TProgress {
  std::string fileName;
  std::int32_t blockSize;
  std::int32_t bytesDone;
  std::int32_t totalSize;
  TBytes block;
};

class NetDownloadTest : public testing::Test {
 protected:
  // ASSERT_FALSE returns from SetUp at once, so std::stoi never sees an empty port. NetAbort is a
  // global: the abort case returns before its own reset when one of its ASSERTs fails, and this
  // keeps that from leaking into later cases.
  void SetUp() override {
    root_ = Environment("KESTREL_NET_ROOT");
    ASSERT_FALSE(root_.empty()) << "run through tests/support/netservers/with-servers";
    ftpPort_ = static_cast<INTERNET_PORT>(std::stoi(Environment("KESTREL_FTP_PORT")));
    NetAbort = false;
  }

  std::string Served(const std::string& name) const { return root_ + "\\" + name; }
  // The log lies one folder above the served root.
  std::string RequestLog() const { return ReadText(root_ + "\\..\\requests.log"); }
  std::string Local(const std::string& name) const { return folder_.File(name); }

  // The proxy takes every request, so any host name serves; the log shows it in the absolute URL.
  std::unique_ptr<TProbeLocation> Http(const std::string& host = "files.example") {
    auto location = std::make_unique<TProbeLocation>();
    location->LoginInformation()->Hostname = host;
    return location;
  }
  // The directory is given with backslashes. The expected set-directory message shows it sent as
  // /nowhere.
  std::unique_ptr<TProbeLocation> Ftp(const std::string& directory = "") {
    auto location = std::make_unique<TProbeLocation>(ftpPort_);
    location->LoginInformation()->Hostname = "127.0.0.1";
    location->LoginInformation()->Protocol = ipFTP;
    location->LoginInformation()->Directory = directory;
    return location;
  }

  // The message of the ENIL failure a download raises; empty when it raises nothing.
  template <class E>
  std::string FailureOf(TCustomNetInstallLocation& location, const std::string& remote,
                        const std::string& local) {
    // Only E is caught, so any other exception leaves the case and fails it.
    try {
      location.Download(remote, local);
    } catch (const E& e) {
      return e.Message();
    }
    // When nothing is thrown, the failure is recorded and an empty message returned, so later
    // StartsWith checks fail as well.
    ADD_FAILURE() << remote << " downloaded without the expected failure";
    return {};
  }

  TempFolder folder_;
  std::string root_;
  INTERNET_PORT ftpPort_ = 0;
};

TEST_F(NetDownloadTest, HttpFileArrivesWholeWithItsProgressAndEventsInOrder) {
  auto location = Http();
  std::vector<std::string> events;
  std::vector<TProgress> progress;
  std::vector<TProgress> hooked;
  location->OnBeforeConnect = [&](TObject*) { events.push_back("BeforeConnect"); };
  location->OnAfterConnect = [&](TObject*) { events.push_back("AfterConnect"); };
  location->OnBeforeDownload = [&](TObject*) { events.push_back("BeforeDownload"); };
  location->OnAfterDownload = [&](TObject*, bool aborted) {
    events.push_back(aborted ? "AfterDownload aborted" : "AfterDownload");
  };
  auto record = [](std::vector<TProgress>& into) {
    return [&into](TObject*, const std::string& fileName, std::int32_t blockSize,
                   std::int32_t bytesDone, std::int32_t totalSize, const void* buffer) {
      const auto* bytes = static_cast<const std::uint8_t*>(buffer);
      into.push_back({fileName, blockSize, bytesDone, totalSize, TBytes(bytes, bytes + blockSize)});
    };
  };
  location->OnDownloadProgress = record(progress);
  location->DownloadProgressHook = record(hooked);

  location->Download("archive.1", Local("archive.1"));
  const TBytes served = ReadAll(Served("archive.1"));
  // This pins the fixture's size, so the totals and joined blocks below are measured against a
  // known 100000 bytes.
  ASSERT_EQ(served.size(), 100000u);
  EXPECT_EQ(ReadAll(Local("archive.1")), served);
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeConnect", "AfterConnect", "BeforeDownload",
                                              "AfterDownload"}));
  // The trailing space keeps the match from accepting a longer name that starts with archive.1.
  EXPECT_NE(RequestLog().find("GET http://files.example:80/archive.1 "), std::string::npos)
      << RequestLog();

  ASSERT_FALSE(progress.empty());
  std::int32_t done = 0;
  TBytes joined;
  // bytesDone is the running sum of the block sizes. With two blocks of 8192 it reads 8192, then
  // 16384. The total in each call is the Content-Length.
  for (const TProgress& p : progress) {
    EXPECT_EQ(p.fileName, "archive.1");
    EXPECT_GT(p.blockSize, 0);
    EXPECT_LE(p.blockSize, 8192);
    done += p.blockSize;
    EXPECT_EQ(p.bytesDone, done);
    EXPECT_EQ(p.totalSize, 100000) << "Content-Length";
    joined.insert(joined.end(), p.block.begin(), p.block.end());
  }
  EXPECT_EQ(joined, served) << "each block is handed over as read";
  // DownloadProgressHook receives the same calls as the event, with the same bytes in the same
  // order.
  ASSERT_EQ(hooked.size(), progress.size());
  for (std::size_t i = 0; i < hooked.size(); ++i) {
    EXPECT_EQ(hooked[i].bytesDone, progress[i].bytesDone);
    EXPECT_EQ(hooked[i].block, progress[i].block);
  }

  // The connection stays: a second download connects no more and overwrites its local file.
  events.clear();
  // The local file holds 5000 bytes beforehand, so a download that left any of them behind would
  // fail the byte comparison.
  std::ofstream(Local("small.bin"), std::ios::binary) << std::string(5000, 'o');
  location->Download("small.bin", Local("small.bin"));
  EXPECT_EQ(ReadAll(Local("small.bin")), ReadAll(Served("small.bin")));
  // The connection is kept, so only the download events fire this time.
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeDownload", "AfterDownload"}));
  EXPECT_EQ(location->File(), nullptr) << "the remote file is closed after the transfer";
}

TEST_F(NetDownloadTest, HttpObjectNamesFollowTheFolderAndAMissingLengthReportsZero) {
  auto location = Http();
  // Backslashes in the folder become the URL path /pub/kestrel/.
  location->LoginInformation()->Directory = "\\pub\\kestrel";
  location->Download("archive.1", Local("a.1"));
  EXPECT_EQ(ReadAll(Local("a.1")), ReadAll(Served("pub\\kestrel\\archive.1")));
  EXPECT_NE(RequestLog().find("GET http://files.example:80/pub/kestrel/archive.1 "),
            std::string::npos)
      << RequestLog();

  auto plain = Http();
  // In this folder no length reaches the location, so each progress call must report a total of 0.
  plain->LoginInformation()->Directory = "nolength";
  std::vector<std::int32_t> totals;
  plain->OnDownloadProgress = [&](TObject*, const std::string&, std::int32_t, std::int32_t,
                                  std::int32_t total, const void*) { totals.push_back(total); };
  plain->Download("archive.1", Local("b.1"));
  EXPECT_EQ(ReadAll(Local("b.1")), ReadAll(Served("archive.1")));
  ASSERT_FALSE(totals.empty());
  for (std::int32_t total : totals) EXPECT_EQ(total, 0);
}

TEST_F(NetDownloadTest, HttpMissingFileRules) {
  struct TCase {
    const char* remote;
    bool missing;
    const char* why;
  };
  // The 404 test looks only at the first 30 characters of the body. A page whose "404" fills
  // characters 28 to 30 counts as missing; one whose "404" fills 29 to 31 is saved.
  const TCase cases[] = {
      {"missing.bin", true, "status 404, the server's page has no 404 at its start"},
      {"says404.htm", true, "status 200, 404 in the first 30 characters"},
      {"empty.bin", true, "no bytes"},
      {"late404.htm", false, "404 only after the first 30 characters"},
      {"edge404in.htm", true, "404 ends on the 30th character"},
      {"edge404out.htm", false, "404 ends on the 31st character"},
      {"zero404.bin", false, "the first byte is zero"},
  };
  auto location = Http();
  for (const TCase& c : cases) {
    const std::string local = Local(std::string("got-") + c.remote);
    // "kept" is written first so that a failure can be shown to leave the local file alone.
    std::ofstream(local, std::ios::binary) << "kept";
    if (c.missing) {
      const std::string message = FailureOf<ENIL_FileNotFound>(*location, c.remote, local);
      EXPECT_TRUE(StartsWith(message, std::string("Could not find the file ") + c.remote +
                                          " on the server. Error message "))
          << c.why << ": " << message;
      EXPECT_NE(message.find(". Server files.example. Response from server "), std::string::npos)
          << message;
      if (std::string(c.remote) == "missing.bin") {
        EXPECT_EQ(ReadText(local), "kept") << "an error page never touches the local file";
      }
    } else {
      EXPECT_NO_THROW(location->Download(c.remote, local)) << c.why;
      EXPECT_EQ(ReadAll(local), ReadAll(Served(c.remote))) << c.why;
    }
    // The remote file handle is closed after failures as well as after successes.
    EXPECT_EQ(location->File(), nullptr) << c.remote;
  }
}

// Every client and server error status is a missing file, whatever the page says, and the local
// file stays as it was; the successes save the page. The page names no "404".
TEST_F(NetDownloadTest, HttpErrorStatusesAreMissingFilesAndLeaveTheLocalFile) {
  struct TCase {
    int status;
    bool missing;
  };
  // The bounds meet here: 299 is still a success, while 400 and 599 are missing files.
  const TCase cases[] = {
      {200, false}, {203, false}, {299, false}, {400, true}, {401, true}, {403, true},
      {404, true},  {405, true},  {410, true},  {499, true}, {500, true}, {501, true},
      {502, true},  {503, true},  {504, true},  {599, true},
  };
  auto location = Http();
  for (const TCase& c : cases) {
    const std::string remote = "status" + std::to_string(c.status) + ".htm";
    SCOPED_TRACE(remote);
    const std::string local = Local("got-" + remote);
    std::ofstream(local, std::ios::binary) << "kept";
    if (c.missing) {
      const std::string message = FailureOf<ENIL_FileNotFound>(*location, remote, local);
      EXPECT_TRUE(StartsWith(message, "Could not find the file " + remote + " on the server. "))
          << message;
      EXPECT_EQ(ReadText(local), "kept");
    } else {
      EXPECT_NO_THROW(location->Download(remote, local));
      // Every success status serves the same page.htm body.
      EXPECT_EQ(ReadAll(local), ReadAll(Served("page.htm")));
    }
    EXPECT_EQ(location->File(), nullptr);
  }
  // The same location still fetches a file after them.
  location->Download("small.bin", Local("small.bin"));
  EXPECT_EQ(ReadAll(Local("small.bin")), ReadAll(Served("small.bin")));
  // The log shows that the last status request really reached the server.
  EXPECT_NE(RequestLog().find("GET http://files.example:80/status599.htm "), std::string::npos)
      << RequestLog();
}

TEST_F(NetDownloadTest, FtpFilesArriveAnonymouslyAndWithALogin) {
  auto location = Ftp("\\pub\\kestrel");
  std::vector<TProgress> progress;
  location->OnDownloadProgress = [&](TObject*, const std::string& fileName, std::int32_t blockSize,
                                     std::int32_t bytesDone, std::int32_t totalSize, const void*) {
    progress.push_back({fileName, blockSize, bytesDone, totalSize, {}});
  };
  location->Download("archive.1", Local("ftp.1"));
  EXPECT_EQ(ReadAll(Local("ftp.1")), ReadAll(Served("pub\\kestrel\\archive.1")));
  ASSERT_FALSE(progress.empty());
  std::int32_t done = 0;
  for (const TProgress& p : progress) {
    EXPECT_EQ(p.fileName, "archive.1");
    EXPECT_LE(p.blockSize, 8192);
    done += p.blockSize;
    EXPECT_EQ(p.bytesDone, done);
    // Over FTP, every call carries the total from the first call.
    EXPECT_EQ(p.totalSize, progress.front().totalSize) << "the size is queried once";
  }
  // The block sizes add up to the whole archive.
  EXPECT_EQ(done, 100000);

  auto named = Ftp();
  named->LoginInformation()->Anonymous = false;
  named->LoginInformation()->Username = "kestrel";
  named->LoginInformation()->Password = "letmein";
  named->Download("small.bin", Local("small.bin"));
  EXPECT_EQ(ReadAll(Local("small.bin")), ReadAll(Served("small.bin")));

  // Only HTTP pages are looked at for "404".
  named->Download("says404.htm", Local("says404.htm"));
  EXPECT_EQ(ReadAll(Local("says404.htm")), ReadAll(Served("says404.htm")));

  // An empty file is still a missing file over FTP.
  const std::string empty = FailureOf<ENIL_FileNotFound>(*named, "empty.bin", Local("e.bin"));
  EXPECT_TRUE(StartsWith(empty, "Could not find the file empty.bin on the server. ")) << empty;
}

TEST_F(NetDownloadTest, FtpFailuresNameTheErrorTheServerAndItsResponse) {
  auto location = Ftp();
  // The message carries the WinInet error name, the server and the server's reply, here 550.
  const std::string missing =
      FailureOf<ENIL_FTPOpenFile>(*location, "missing.bin", Local("missing.bin"));
  EXPECT_TRUE(
      StartsWith(missing,
                 "Cannot open file missing.bin on server. Error message "
                 "ERROR_INTERNET_EXTENDED_ERROR. Server 127.0.0.1. Response from server 550 "))
      << missing;

  // The location stays usable: the same connection fetches the next file.
  const HINTERNET connection = location->Connection();
  location->Download("small.bin", Local("small.bin"));
  EXPECT_EQ(location->Connection(), connection);
  EXPECT_EQ(ReadAll(Local("small.bin")), ReadAll(Served("small.bin")));

  auto lost = Ftp("\\nowhere");
  // A folder that cannot be entered fails with its own exception before any file is opened.
  const std::string folder = FailureOf<ENIL_FTPSetDir>(*lost, "small.bin", Local("x.bin"));
  EXPECT_TRUE(
      StartsWith(folder,
                 "Cannot set directory on server to /nowhere. Error message "
                 "ERROR_INTERNET_EXTENDED_ERROR. Server 127.0.0.1. Response from server 550 "))
      << folder;

  auto refused = Ftp();
  refused->LoginInformation()->Anonymous = false;
  refused->LoginInformation()->Username = "kestrel";
  refused->LoginInformation()->Password = "wrong";
  // A login that is refused fails when the service opens; the server answers 530.
  const std::string login = FailureOf<ENIL_OpenService>(*refused, "small.bin", Local("y.bin"));
  EXPECT_TRUE(
      StartsWith(login,
                 "Cannot connect to host 127.0.0.1. Error message "
                 "ERROR_INTERNET_LOGIN_FAILURE. Server 127.0.0.1. Response from server 530 "))
      << login;
  // The message may name the user but never the password.
  EXPECT_EQ(login.find("wrong"), std::string::npos) << "the password never shows";
}

TEST_F(NetDownloadTest, NetAbortStopsAfterTheNextBlockForEveryLaterDownload) {
  std::vector<std::unique_ptr<TProbeLocation>> locations;
  locations.push_back(Http());
  locations.push_back(Ftp());
  for (auto& location : locations) {
    SCOPED_TRACE(location->LoginInformation()->Protocol == ipFTP ? "FTP" : "HTTP");
    NetAbort = false;
    std::vector<std::int32_t> done;
    std::vector<bool> after;
    location->OnDownloadProgress = [&](TObject*, const std::string&, std::int32_t,
                                       std::int32_t bytesDone, std::int32_t, const void*) {
      done.push_back(bytesDone);
      // Set during the third callback, as a Cancel would be pressed while that block is shown.
      if (done.size() == 3) NetAbort = true;  // the user's Cancel while the third block is shown
    };
    location->OnAfterDownload = [&](TObject*, bool aborted) { after.push_back(aborted); };
    const std::string local = Local("stopped.1");
    ASSERT_NO_THROW(location->Download("archive.1", local));
    ASSERT_EQ(done.size(), 3u) << "nothing is read after the stop";
    EXPECT_EQ(after, std::vector<bool>{true});
    const TBytes served = ReadAll(Served("archive.1"));
    // The file holds done[1] bytes, the first two blocks. With 8192-byte blocks, done is {8192,
    // 16384, 24576} and the file holds 16384 bytes.
    EXPECT_EQ(ReadAll(local), TBytes(served.begin(), served.begin() + done[1]))
        << "the file holds the blocks before the stop, not the one read at it";
    EXPECT_EQ(location->File(), nullptr);

    // NetAbort stays set: the next download stops after its first block.
    done.clear();
    // NetAbort is still true, so the download stops after its first callback and writes nothing,
    // yet it still reports an aborted end.
    ASSERT_NO_THROW(location->Download("archive.1", local));
    EXPECT_EQ(done.size(), 1u);
    EXPECT_TRUE(ReadAll(local).empty());
    EXPECT_EQ(after, (std::vector<bool>{true, true}));
  }
  // Cleared here so that later cases download in full.
  NetAbort = false;
}

// A close that fails for every handle but the root and the connection, after really closing it.
decltype(&::InternetCloseHandle) realClose = nullptr;
// closing names the location whose root and connection close normally. FailingClose always calls
// the real close first, so no handle stays open.
TProbeLocation* closing = nullptr;
BOOL WINAPI FailingClose(HINTERNET handle) {
  realClose(handle);
  // Letting the root and the connection succeed keeps these handles from being the failure the
  // case looks for.
  if (closing != nullptr && (handle == closing->Internet() || handle == closing->Connection())) {
    return TRUE;
  }
  // ERROR_INVALID_HANDLE is the error name the expected message carries.
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

TEST_F(NetDownloadTest, AFailedCloseOfTheRemoteFileNeverHidesTheFailureUnderWay) {
  auto location = Http();
  // closing is set before the swap, so FailingClose can tell this location's handles apart from
  // the first close onward.
  closing = location.get();
  realClose = location->ReplaceClose(&FailingClose);

  // The transfer itself went well: the failed close is the failure.
  const std::string close = FailureOf<ENIL_FTPCloseFile>(*location, "small.bin", Local("s.bin"));
  EXPECT_TRUE(StartsWith(close,
                         "Cannot close the file small.bin on the server. Error message "
                         "ERROR_INVALID_HANDLE. Server files.example. Response from server "))
      << close;
  // The whole file arrived even though its close failed.
  EXPECT_EQ(ReadAll(Local("s.bin")), ReadAll(Served("small.bin")));

  // The transfer failed: its own exception comes through.
  FailureOf<ENIL_FileNotFound>(*location, "missing.bin", Local("m.bin"));
  FailureOf<ENIL_FileNotFound>(*location, "empty.bin", Local("e.bin"));

  // Nothing closes at the end either: the location still goes quietly.
  closing = nullptr;
  EXPECT_NO_THROW(location.reset());
}

TEST_F(NetDownloadTest, ResponseTextGoesWithTheLastLocationThatLoadedTheLibrary) {
  auto location = Ftp();
  FailureOf<ENIL_FTPOpenFile>(*location, "missing.bin", Local("m.bin"));
  // After the failed FTP open, the shared response text holds the server's 550 reply.
  EXPECT_TRUE(StartsWith(LastResponseText(), "550 ")) << LastResponseText();
  EXPECT_TRUE(location->Loaded());
  // Destroying the only location clears CurrentNetLocation and unloads WinInet.
  location.reset();
  EXPECT_EQ(CurrentNetLocation, nullptr);
  // If anything else held the library, the fallback text checked next would prove nothing.
  ASSERT_EQ(GetModuleHandleA("wininet.dll"), nullptr) << "nothing else holds the library";
  // With no location loaded, the response text falls back to a fixed phrase.
  EXPECT_EQ(LastResponseText(), "No server response");

  // A later location loads it anew and shares the entry point again.
  auto next = Ftp();
  // A new location loads WinInet again and reports its own server's reply.
  FailureOf<ENIL_FTPOpenFile>(*next, "missing.bin", Local("n.bin"));
  EXPECT_TRUE(StartsWith(LastResponseText(), "550 ")) << LastResponseText();
}

}  // namespace
