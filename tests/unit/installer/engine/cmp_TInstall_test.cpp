// The install object's run: each end of a whole run in a program of its own (exit code, boxes,
// dialog codes), the tracking key against the registry read directly, the run after a
// restart, and the replacement of a destination that another program holds open.
#include "installer/components/engine/cmp_TInstall.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Properties.h"
#include "installer/components/archive/cmp_TTmbrCompress.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_Strings.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Registry.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

const char kLoadingProgramMessage[] =
    "The path of the loading program was not passed correctly. If you are running your install "
    "project in the IDE, then you need to add two command line parameters. In Run | Parameters "
    "| \"Run Parameters\", type in: -d \"-sBUILDPATH\" where BUILDPATH is the path into which you "
    "built the distributables. Example: -d \"-sC:\\My Build\".";
const std::string kTrackingKey = kTrackingParentKey;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct TRunReport {
  std::vector<std::string> boxes;
  int shutdowns = 0;
  std::vector<std::string> filesRun;
  std::vector<int> codes;
  int reportedExit = -1;
  std::string trackingKey;
};

TRunReport ParseReport(const std::string& text) {
  TRunReport report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("box ", 0) == 0) report.boxes.push_back(line.substr(4));
    if (line == "shutdown") ++report.shutdowns;
    if (line.rfind("run ", 0) == 0) report.filesRun.push_back(line.substr(4));
    if (line.rfind("code ", 0) == 0) report.codes.push_back(std::stoi(line.substr(5)));
    if (line.rfind("exit ", 0) == 0) report.reportedExit = std::stoi(line.substr(5));
    if (line.rfind("key ", 0) == 0) report.trackingKey = line.substr(4);
  }
  return report;
}

const std::vector<int> kRunStart = {-984, -974, -973, -983, -986, -976,
                                    -975, -982, -981, -977, -980};

std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a run leaves of its tracking key and of the downloaded copy recorded under it.
enum TKeyAfterRun {
  kNoKeyMade,   // the run stopped before it made one
  kKeyRemoved,  // a good end or a user abort: the key and the copy go
  kKeyKept,     // a failure: both stay for the next run
};

// The tracking key that an earlier run of program left for the run after the restart, with a
// downloaded copy and two unfinished entries recorded under it, the good-install dialog's and
// then the later one's (the registry lists them in that order, by name as in writing).
std::string KeyLeftForTheRestart(const std::string& program, const std::string& copy) {
  RegisterEngineTestClasses();
  TComponent holder(nullptr);
  TCustomInstall::ProgramPathOverride() = program;
  TForm* form = StreamForm(holder, "object F: TForm\nobject Install: TInstall end\nend\n");
  const std::string key = GlobalInstall->FindOrRegisterInstallKey(true);
  FreeTestForm(form);
  TCustomInstall::ProgramPathOverride().clear();
  e2e::WriteString(HKEY_LOCAL_MACHINE, key.substr(1) + "\\Group", "LocalFile", copy);
  e2e::WriteString(HKEY_LOCAL_MACHINE, key.substr(1) + "\\Unfinished", "GoodDialog", "0");
  e2e::WriteString(HKEY_LOCAL_MACHINE, key.substr(1) + "\\Unfinished", "Later", "0");
  return key;
}

// The ends of a run, one row each, each run by the program of its own: a row is a case of its
// own, so a program that never ends is reported by its row, within its own time.
struct RunEndCase {
  const char* name;
  std::string tail;  // {source} and {files} stand for the folders of the case
  int exitCode;
  std::vector<std::string> boxes;
  std::vector<int> codes;
  std::vector<std::string> filesRun;
  TKeyAfterRun key;
  bool afterRestart = false;  // started with -r, finding the key an earlier run left
  int shutdowns = 1;          // none where the program's own report of its window ends it
  // After a restart: the run ended while the first entry was finished, before the later one.
  bool laterEntryLeft = false;
  // Under -c: the end's clean-up writes the batch that removes the unpacked copy.
  bool batch = false;
};

// The rows of the run's ends.
std::vector<RunEndCase> RunEndCases() {
  const std::vector<std::string> kBothRun = {"RunFirst", "RunSecond"};
  const std::vector<int> kGood = Joined(kRunStart, {-990, -999, -992, -996, -989, -995, -979});
  constexpr char kPumpedFailure[] = "A handler failed while the files were copied";
  constexpr char kEndFailure[] = "A handler failed at the end of the run";
  return {
      {"good", "-s{source}", kExitInstalled, {}, kGood, kBothRun, kKeyRemoved},
      {"failed", "", kExitFailed, {kLoadingProgramMessage}, {-994, -978}, {}, kNoKeyMade},
      {"abort",
       "-s{source}",
       kExitUserAbort,
       {},
       {-984, -974, -973, -983, -994, -978},
       {},
       kKeyRemoved},
      // Cancelled in a setup that the loading program unpacked (-c): the user's abort removes
      // the unpacked copy as a good end does.
      {"abort-unpacked",
       "-s{source} -c",
       kExitUserAbort,
       {},
       {-984, -974, -973, -983, -994, -978},
       {},
       kKeyRemoved,
       false,
       1,
       false,
       true},
      {"silent",
       "-s{source}",
       kExitUserAbort,
       {},
       {-984, -974, -973, -983, -994, -978},
       {},
       kKeyRemoved},
      {"pumped",
       "-s{source}",
       kExitFailed,
       {kPumpedFailure},
       {-984, -974, -973, -983, -994, -978},
       {},
       kKeyKept},
      // The handler's end holds although the pumping step itself goes on: nothing of the run
      // follows it.
      {"pumped-unnoticed",
       "-s{source}",
       kExitFailed,
       {kPumpedFailure},
       {-984, -974, -973, -983, -994, -978},
       {},
       kKeyKept},
      // Ended at the start of the walk: no entry of the tree is walked after it; the walk's
      // end is told as it unwinds.
      {"pumped-in-walk",
       "-s{source}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kRunStart, {-990, -999, -992, -994, -978, -996}),
       {},
       kKeyKept},
      // Ended before a file's install, before its extraction (the replacement step's own
      // message still goes out), and inside the extraction from an archive of the file's
      // own, which the handler's stop does not reach: the file is not installed.
      {"pumped-before-install",
       "-s{files}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kRunStart, {-990, -999, -992, -994, -978, -996}),
       {},
       kKeyKept},
      {"pumped-while-replacing",
       "-s{files}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kRunStart, {-990, -999, -992, -994, -978, -997, -996}),
       {},
       kKeyKept},
      {"posted-into-extraction",
       "-s{files}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kRunStart, {-990, -999, -992, -997, -994, -978, -996}),
       {},
       kKeyKept},
      // Ended by a handler of the good end while it handles messages: before the good-install
      // notification, before the clean-up (the failure keeps the key and the unpacked files),
      // inside the end's own shutdown, whose end is the failure's too. Nothing of the good end
      // follows: no notification, removal of the key, exit code 0, end or file to run.
      {"notice-pumped",
       "-s{source}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kRunStart, {-990, -999, -992, -996, -989, -994, -978}),
       {},
       kKeyKept},
      {"cleanup-pumped",
       "-s{source} -c",
       kExitFailed,
       {kPumpedFailure},
       Joined(kGood, {-994, -978}),
       {},
       kKeyKept},
      {"shutdown-pumped",
       "-s{source}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kGood, {-994, -978}),
       {},
       kKeyRemoved},
      // The end asked for by a failure handled while the end's handler handles messages is
      // asked once that handler is over, whether it then raises or keeps the program: the
      // failure ends the program.
      {"shutdown-pumped-raised",
       "-s{source}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kGood, {-994, -978}),
       {},
       kKeyRemoved},
      // One that raises whenever it is asked does not keep the program either.
      {"shutdown-pumped-raised-always",
       "-s{source}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kGood, {-994, -978}),
       {},
       kKeyRemoved,
       false,
       0},
      {"shutdown-pumped-declined",
       "-s{source}",
       kExitFailed,
       {kPumpedFailure},
       Joined(kGood, {-994, -978}),
       {},
       kKeyRemoved},
      // An end the handler kept is asked again by a later failure of the run, here while the
      // first file is handed to be run.
      {"shutdown-declined-then-failed",
       "-s{source}",
       kExitFailed,
       {kEndFailure},
       Joined(kGood, {-994, -978}),
       {"RunFirst"},
       kKeyRemoved},
      // A handler of the end that raises after the good end (the key is gone by then) ends the
      // run as a failure, reported.
      {"shutdown-raised",
       "-s{source}",
       kExitFailed,
       {kEndFailure},
       Joined(kGood, {-994, -978}),
       {},
       kKeyRemoved},
      // A handler of the bad-install notification that raises ends the program at once: the
      // failure's message is not shown and no end is asked.
      {"bad-notice-raised", "", kExitFailed, {}, {-994, -978}, {}, kNoKeyMade, false, 0},
      {"activation", "", kExitFailed, {"The window could not read its files"}, {}, {}, kNoKeyMade},
      // The run after a restart ends as the run does: a handler that fails while its
      // good-install dialog (or the handler after it) handles messages ends it once, with that
      // end's exit code, and nothing of the run follows.
      {"restart-good", "-r", kExitInstalled, {}, {-995, -979}, kBothRun, kKeyRemoved, true},
      {"restart-pumped",
       "-r",
       kExitFailed,
       {kPumpedFailure},
       {-995, -994, -978},
       {},
       kKeyKept,
       true},
      {"restart-pumped-abort", "-r", kExitUserAbort, {}, {-995, -994, -978}, {}, kKeyRemoved, true},
      {"restart-pumped-after-good",
       "-r",
       kExitUserAbort,
       {},
       {-995, -979, -994, -978},
       {},
       kKeyRemoved,
       true},
      // So does a failure while an unfinished entry is finished: neither the later entry nor a
      // good end follows.
      {"restart-entry-pumped",
       "-r",
       kExitFailed,
       {kPumpedFailure},
       {-994, -978},
       {},
       kKeyKept,
       true,
       1,
       true},
      {"restart-shutdown-pumped-raised",
       "-r",
       kExitFailed,
       {kPumpedFailure},
       {-995, -979, -994, -978},
       {},
       kKeyRemoved,
       true},
      // A failure while the first file is handed to be run: the second is not.
      {"restart-run-file-pumped",
       "-r",
       kExitFailed,
       {kPumpedFailure},
       {-995, -979, -994, -978},
       {"RunFirst"},
       kKeyRemoved,
       true},
      // A handler of the end that raises leaves the run after a restart for the program's own
      // report of its window's failure, which asks for no end.
      {"restart-shutdown-raised",
       "-r",
       kExitFailed,
       {kEndFailure},
       {-995, -979},
       {},
       kKeyRemoved,
       true,
       0},
      {"restart-run-file-raised",
       "-r",
       kExitFailed,
       {kEndFailure},
       {-995, -979},
       {"RunFirst"},
       kKeyRemoved,
       true,
       0},
  };
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// A row goes by its name, which CTest gives the case.
void PrintTo(const RunEndCase& row, std::ostream* out) { *out << row.name; }

class InstallRunEnd : public testing::TestWithParam<RunEndCase> {};

// Each end of a run, in a program of its own: its exit code, the boxes it showed (each once,
// before the end), how often it asked the application to end, the files it handed to be run,
// the codes its dialog saw, and what is left of its tracking key.

TEST_P(InstallRunEnd, EndsTheProgramOnceWithItsResult) {
  const RunEndCase& c = GetParam();
  TempFolder source("run-source");
  // The extraction cases' source: app.txt and empty.txt, in the install's archive and in one
  // of its own.
  TempFolder files("run-files");
  WriteText(files.File("app.txt"), std::string(3 * 4096, 'k'));
  WriteText(files.File("empty.txt"), "");
  for (const char* archiveName : {"files.1", "own.1"}) {
    TTmbrCompress archive(nullptr);
    archive.SetCompressedFile(files.File(archiveName));
    std::int32_t id = 1;
    for (const char* name : {"app.txt", "empty.txt"}) {
      TStringList lines;
      lines.Add(files.File(name));
      archive.SetFilesToProcess(lines);
      archive.AddFiles(id == 1 ? lzcOverwrite : lzcOnlyAdd, id);
      ASSERT_FALSE(archive.Abort) << archiveName << " " << name;
      ++id;
    }
  }
  SetEnvironmentVariableA("KESTREL_RUN_FILES", files.Path().c_str());
  // What the row's run leaves in the machine's settings goes with the case, however it ends.
  struct Forget {
    ~Forget() {
      SetEnvironmentVariableA("KESTREL_RUN_COPY", nullptr);
      SetEnvironmentVariableA("KESTREL_RUN_FILES", nullptr);
      e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberly");
    }
  } forget;
  const std::string tail =
      Replaced(Replaced(c.tail, "{source}", source.Path()), "{files}", files.Path());
  e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberly");
  for (const char* installed : {"dest\\app.txt", "dest\\empty.txt"}) {
    DeleteFileA(files.File(installed).c_str());
  }
  TempFolder work("run-report");
  const std::string reportPath = work.File("report.txt");
  const std::string copy = work.File("Group.1");
  WriteText(copy, "downloaded");
  SetEnvironmentVariableA("KESTREL_RUN_CASE", c.name);
  SetEnvironmentVariableA("KESTREL_RUN_REPORT", reportPath.c_str());
  SetEnvironmentVariableA("KESTREL_RUN_COPY", copy.c_str());
  std::string programPath = e2e::UnixToWindowsPath(INSTALL_RUN_PROGRAM);
  // Under -c a good end's clean-up removes the program and its folder: a copy is started,
  // as a loading program would unpack one.
  std::optional<TempFolder> unpacked;
  if (tail.find(" -c") != std::string::npos) {
    unpacked.emplace("run-unpacked");
    const std::string unpackedProgram = unpacked->File("setup.exe");
    ASSERT_TRUE(CopyFileA(programPath.c_str(), unpackedProgram.c_str(), FALSE));
    programPath = unpackedProgram;
  }
  const std::string keptKey = c.afterRestart ? KeyLeftForTheRestart(programPath, copy) : "";
  e2e::Process program = e2e::Process::Start(programPath, tail);
  const std::optional<std::uint32_t> exitCode = program.WaitForExit(30000);
  // A program that does not end is ended with its case; every other row is a case of its own.
  ASSERT_TRUE(exitCode.has_value()) << "the program did not end";
  EXPECT_EQ(static_cast<int>(*exitCode), c.exitCode);
  const TRunReport report = ParseReport(ReadText(reportPath));
  if (c.afterRestart) {
    EXPECT_EQ(report.trackingKey, keptKey);
  }
  EXPECT_EQ(report.reportedExit, c.exitCode);
  EXPECT_EQ(report.boxes, c.boxes);
  EXPECT_EQ(report.shutdowns, c.shutdowns);
  EXPECT_EQ(report.filesRun, c.filesRun);
  EXPECT_EQ(report.codes, c.codes);
  const std::string reportText = ReadText(reportPath);
  const std::size_t batchAt = reportText.find("batch ");
  EXPECT_EQ(batchAt != std::string::npos, c.batch) << reportText;
  if (c.batch && batchAt != std::string::npos) {
    // Started as the program ends, the batch removes the unpacked copy, its folder and itself.
    const std::string batch =
        reportText.substr(batchAt + 6, reportText.find('\n', batchAt) - batchAt - 6);
    for (int i = 0; i < 300 && (DirectoryExists(unpacked->Path()) || FileExists(batch)); ++i) {
      Sleep(50);
    }
    EXPECT_FALSE(DirectoryExists(unpacked->Path()));
    EXPECT_FALSE(FileExists(batch));
  }
  if (c.afterRestart) {
    EXPECT_EQ(reportText.find("entry Later") == std::string::npos, c.laterEntryLeft) << reportText;
  }
  // The picture the pages show when they hold none of their own, from the program's resources.
  EXPECT_NE(ReadText(reportPath).find("theme 117x290"), std::string::npos);
  if (std::string(c.name).find("pumped") != std::string::npos) {
    EXPECT_NE(ReadText(reportPath).find("aborted yes"), std::string::npos);
  }
  EXPECT_EQ(ReadText(reportPath).find("walked"), std::string::npos);
  EXPECT_FALSE(FileExists(files.File("dest\\app.txt")));
  EXPECT_FALSE(FileExists(files.File("dest\\empty.txt")));
  if (c.key == kNoKeyMade) {
    EXPECT_EQ(report.trackingKey, "");
    EXPECT_TRUE(FileExists(copy));
  } else {
    ASSERT_EQ(report.trackingKey.rfind(kTrackingKey + "\\Install", 0), 0u) << report.trackingKey;
    const bool kept = c.key == kKeyKept;
    EXPECT_EQ(e2e::KeyExists(HKEY_LOCAL_MACHINE, report.trackingKey.substr(1)), kept);
    EXPECT_EQ(FileExists(copy), kept);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEndOfARun, InstallRunEnd, testing::ValuesIn(RunEndCases()));

// Started with -c from a copy that a loading program unpacked into a folder of its own (here
// one with a blank in its name), the run leaves a batch that removes the copy, that folder and
// itself once the program has ended, and nothing else.
TEST(InstallRun, TheCleanupRemovesTheUnpackedCopyItsFolderAndItselfAndNothingElse) {
  TempFolder parent("cleanup");
  TempFolder source("cleanup-source");
  const std::string unpacked = parent.File("setup files");
  ASSERT_TRUE(CreateDirectoryA(unpacked.c_str(), nullptr));
  const std::string copy = unpacked + "\\setup.exe";
  ASSERT_TRUE(CopyFileA(e2e::UnixToWindowsPath(INSTALL_RUN_PROGRAM).c_str(), copy.c_str(), FALSE));
  // What an unquoted command would reach instead: the path up to the blank.
  const std::string bystander = parent.File("setup");
  WriteText(bystander, "keep");
  WriteText(source.File("files.inf"), "keep");
  const std::string reportPath = parent.File("report.txt");
  SetEnvironmentVariableA("KESTREL_RUN_CASE", "good");
  SetEnvironmentVariableA("KESTREL_RUN_REPORT", reportPath.c_str());
  // Started from a development environment (-d), where the copy is the program being worked
  // on, the run writes no batch: the copy and its folder stay.
  {
    e2e::Process debugRun = e2e::Process::Start(copy, "-d \"-s" + source.Path() + "\" -c");
    ASSERT_EQ(debugRun.WaitForExit(30000), std::optional<std::uint32_t>(kExitInstalled));
    EXPECT_EQ(ReadText(reportPath).find("batch "), std::string::npos) << ReadText(reportPath);
    Sleep(1000);  // time for a batch, had one been started, to do its work
    EXPECT_TRUE(FileExists(copy));
  }
  e2e::Process program = e2e::Process::Start(copy, "\"-s" + source.Path() + "\" -c");
  ASSERT_EQ(program.WaitForExit(30000), std::optional<std::uint32_t>(kExitInstalled));
  const std::string report = ReadText(reportPath);
  const std::size_t batchAt = report.find("batch ");
  ASSERT_NE(batchAt, std::string::npos) << report;
  const std::string batch = report.substr(batchAt + 6, report.find('\n', batchAt) - batchAt - 6);
  for (int i = 0; i < 300 && (DirectoryExists(unpacked) || FileExists(batch)); ++i) Sleep(50);
  EXPECT_FALSE(DirectoryExists(unpacked));
  EXPECT_FALSE(FileExists(batch));
  EXPECT_TRUE(FileExists(bystander));
  EXPECT_TRUE(FileExists(source.File("files.inf")));
  EXPECT_TRUE(FileExists(reportPath));
  e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberly");
}

// ---- The tracking key, in-process, with the program file pointed at a copy of our own.

// Records the run after a restart reaching it by name.
class TRebootProbe : public TFileContainer {
  DECLARE_CLASS(TRebootProbe, TFileContainer)
  static void DescribeClass(TClassBuilder<TRebootProbe>& c) {
    c.Property("Container", &TRebootProbe::Container, &TRebootProbe::SetContainer);
  }
  using TFileContainer::TFileContainer;
  void AfterReboot() override { ++Calls; }
  static inline int Calls = 0;
};
IMPLEMENT_CLASS(TRebootProbe)

// One whose work after the restart fails, naming itself.
class TBrokenRebootProbe : public TFileContainer {
  DECLARE_CLASS(TBrokenRebootProbe, TFileContainer)
  static void DescribeClass(TClassBuilder<TBrokenRebootProbe>& c) {
    c.Property("Container", &TBrokenRebootProbe::Container, &TBrokenRebootProbe::SetContainer);
  }
  using TFileContainer::TFileContainer;
  void AfterReboot() override { throw Exception("The server " + Name() + " would not register"); }
};
IMPLEMENT_CLASS(TBrokenRebootProbe)

class InstallObject : public testing::Test {
 protected:
  InstallObject() {
    RegisterEngineTestClasses();
    RegisterClasses<TRebootProbe, TBrokenRebootProbe>();
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberly");
    program_ = folder_.File("setup.exe");
    CopyFileA(TApplication::ExeName().c_str(), program_.c_str(), FALSE);
    TCustomInstall::ProgramPathOverride() = program_;
  }
  ~InstallObject() override {
    if (form_ != nullptr) FreeTestForm(form_);
    TCustomInstall::ProgramPathOverride().clear();
    TrackingKeyPath.clear();
    e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberly");
  }
  void Stream(const std::string& extra = "") {
    form_ =
        StreamForm(holder_, "object F: TForm\nobject Install: TInstall end\n" + extra + "end\n");
  }
  static void SeedKey(const std::string& name, double date, DWORD size) {
    const std::string path = kTrackingKey.substr(1) + "\\" + name;
    e2e::WriteValue(HKEY_LOCAL_MACHINE, path, "CreationDate",
                    {REG_BINARY, std::string(reinterpret_cast<const char*>(&date), sizeof date)});
    e2e::WriteDword(HKEY_LOCAL_MACHINE, path, "Size", size);
  }
  TComponent holder_{nullptr};
  TForm* form_ = nullptr;
  TempFolder folder_{"tracking"};
  std::string program_;
};

TEST_F(InstallObject, ARunTakesTheSmallestFreeNumberWithItsValuesAndACopyFindsIt) {
  SeedKey("Install0", 1.0, 10);
  SeedKey("Install2", 2.0, 20);
  Stream();
  EXPECT_EQ(TrackingKeyPath, "");  // loading only looks
  RunStartTime = 46000.5;
  const std::string key = GlobalInstall->FindOrRegisterInstallKey(true);
  ASSERT_EQ(key, kTrackingKey + "\\Install1");
  const std::string path = key.substr(1);
  EXPECT_EQ(e2e::ReadValue(HKEY_LOCAL_MACHINE, path, "Path")->type, REG_SZ);
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, path, "Path"), program_);
  for (const char* date : {"LastRunDate", "CreationDate"}) {
    const auto value = e2e::ReadValue(HKEY_LOCAL_MACHINE, path, date);
    ASSERT_TRUE(value.has_value()) << date;
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_BINARY)) << date;
    EXPECT_EQ(value->bytes.size(), 8u) << date;
  }
  double lastRun = 0;
  std::memcpy(&lastRun, e2e::ReadValue(HKEY_LOCAL_MACHINE, path, "LastRunDate")->bytes.data(), 8);
  EXPECT_EQ(lastRun, 46000.5);
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, path, "Size"),
            static_cast<DWORD>(e2e::FileSizeOf(program_)));

  // A copy with the same date and size elsewhere is the same installer.
  TempFolder other("tracking-copy");
  const std::string copy = other.File("setup.exe");
  ASSERT_TRUE(CopyFileA(program_.c_str(), copy.c_str(), FALSE));
  TCustomInstall::ProgramPathOverride() = copy;
  EXPECT_EQ(GlobalInstall->FindOrRegisterInstallKey(false), key);
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, path, "Path"), copy);

  // On a machine without any installer's key the first one takes number 0.
  e2e::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberly");
  EXPECT_EQ(GlobalInstall->FindOrRegisterInstallKey(true), kTrackingKey + "\\Install0");
}

TEST_F(InstallObject, UnfinishedWorkKeepsTheKeyAndAGoodEndRemovesTheRest) {
  Stream();
  TrackingKeyPath = GlobalInstall->FindOrRegisterInstallKey(true);
  const std::string path = TrackingKeyPath.substr(1);
  const std::string download = folder_.File("Group.1");
  WriteText(download, "downloaded");
  e2e::WriteString(HKEY_LOCAL_MACHINE, path + "\\Group", "LocalFile", download);
  GlobalInstall->AddUnfinished("C:\\a;b.bat", 1);
  GlobalInstall->RemoveInstallKey();
  // The copy goes; the entry waiting for the restart keeps the key.
  EXPECT_FALSE(FileExists(download));
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, path + "\\Unfinished", "C:\\a;b.bat"), "1");
  TStringList lines;
  GlobalInstall->ReadUnfinished(lines);
  EXPECT_EQ(lines.Text(), "C:\\a;b.bat;1\r\n");

  GlobalInstall->ClearUnfinished();
  GlobalInstall->RemoveInstallKey();
  EXPECT_FALSE(e2e::ReadValue(HKEY_LOCAL_MACHINE, path, "Path").has_value());
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberly"));

  TrackingKeyPath.clear();
  EXPECT_EQ(MessageOf([] { GlobalInstall->AddUnfinished("x", 0); }),
            "The TInstall could not either write or read unfinished business from the registry");
}

TEST_F(InstallObject, TheRunAfterARestartHandlesEveryGoodEntryThenReportsABadOne) {
  Stream();
  RunStartTime = 0;
  TrackingKeyPath = GlobalInstall->FindOrRegisterInstallKey(true);
  const std::string batch = folder_.File("move;1.bat");
  auto seed = [&](bool withBadEntry) {
    WriteText(batch, "rem");
    GlobalInstall->AddUnfinished(batch, 1);
    GlobalInstall->AddUnfinished("probe", 0);
    GlobalInstall->AddUnfinished("Other", 2);
    if (withBadEntry) {
      e2e::WriteString(HKEY_LOCAL_MACHINE, TrackingKeyPath.substr(1) + "\\Unfinished", "bad", "x");
    }
  };
  seed(true);
  FreeTestForm(form_);
  form_ = nullptr;
  TrackingKeyPath.clear();

  const TCommandLineOverride afterReboot("setup.exe -r");
  TRebootProbe::Calls = 0;
  const std::string extra = "object Probe: TRebootProbe Container = Install end\n";
  EXPECT_EQ(MessageOf([&] { Stream(extra); }),
            "There is an invalid entry for the unfinished install list bad;x");
  EXPECT_FALSE(FileExists(batch));
  EXPECT_EQ(TRebootProbe::Calls, 1);

  // Without a bad entry the run ends well and the key goes.
  TRebootProbe::Calls = 0;
  Stream();
  TrackingKeyPath = GlobalInstall->FindOrRegisterInstallKey(true);
  seed(false);
  FreeTestForm(form_);
  form_ = nullptr;
  Stream(extra);
  Application->ResetTerminated();
  EXPECT_FALSE(FileExists(batch));
  EXPECT_EQ(TRebootProbe::Calls, 1);
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tamberly"));
  EXPECT_FALSE(GlobalInstall->Running);

  // An entry whose work fails, listed first in either order the registry keeps, and another
  // listed last: the good entries between them are still handled (the registry no longer
  // holds them), then the first failure is reported.
  FreeTestForm(form_);
  form_ = nullptr;
  TRebootProbe::Calls = 0;
  {
    const TCommandLineOverride firstRun("setup.exe");
    Stream();
    TrackingKeyPath = GlobalInstall->FindOrRegisterInstallKey(true);
    GlobalInstall->AddUnfinished("Broken", 0);
    seed(false);
    GlobalInstall->AddUnfinished("Worse", 0);
    FreeTestForm(form_);
    form_ = nullptr;
    TrackingKeyPath.clear();
  }
  EXPECT_EQ(MessageOf([&] {
              Stream(extra +
                     "object Broken: TBrokenRebootProbe Container = Install end\n"
                     "object Worse: TBrokenRebootProbe Container = Install end\n");
            }),
            "The server Broken would not register");
  EXPECT_FALSE(FileExists(batch));
  EXPECT_EQ(TRebootProbe::Calls, 1);
}

// ---- The clean-up under -c.

// The clean-up deletes the unpacked files that PresetupFiles names from the program's own
// folder, by file name alone, and nothing else there or elsewhere; a handler that declines it
// keeps them and no batch is written.
TEST_F(InstallObject, TheCleanupDeletesTheUnpackedFilesByNameUnlessItsHandlerDeclines) {
  TempFolder elsewhere("presetup-elsewhere");
  const std::vector<std::string> names = {"helper.dll", "lang.dat", "keep.txt"};
  const TCommandLineOverride line("setup.exe \"-s" + elsewhere.Path() + "\" -c");
  for (const bool declined : {true, false}) {
    SCOPED_TRACE(declined ? "declined" : "let go");
    for (const std::string& name : names) {
      WriteText(folder_.File(name), name);
      WriteText(elsewhere.File(name), name);
    }
    Stream();
    GlobalInstall->AddPresetupFile(elsewhere.File("helper.dll"), false);
    GlobalInstall->AddPresetupFile("lang.dat", false);
    GlobalInstall->OnBeforeCleanup = [declined](TCustomInstall*, bool& proceed) {
      proceed = !declined;
    };
    GlobalInstall->Cleanup();
    EXPECT_EQ(FileExists(folder_.File("helper.dll")), declined);
    EXPECT_EQ(FileExists(folder_.File("lang.dat")), declined);
    EXPECT_TRUE(FileExists(folder_.File("keep.txt")));
    // The program itself is the batch's to erase, once it has ended.
    EXPECT_TRUE(FileExists(program_));
    for (const std::string& name : names) EXPECT_TRUE(FileExists(elsewhere.File(name))) << name;
    EXPECT_EQ(GlobalInstall->CleanupBatchWritten, !declined);
    if (GlobalInstall->CleanupBatchWritten) {
      // Not started when the install object goes.
      DeleteFileA(GlobalInstall->CleanupBatchFile.c_str());
      GlobalInstall->CleanupBatchWritten = false;
    }
    FreeTestForm(form_);
    form_ = nullptr;
  }
}

// ---- A destination held open by another program.

TEST_F(InstallObject, ALockedDestinationIsReplacedAtTheNextRestartUnderItsOwnName) {
  Stream("object App: TInstallFile Container = Install FileName = 'app.exe' end\n");
  TrackingKeyPath = GlobalInstall->FindOrRegisterInstallKey(true);
  auto* file = static_cast<TCustomInstallFile*>(form_->FindComponent("App"));
  file->SetDestDirType(nullptr);
  file->SetDestDir(folder_.Path());
  const std::string old = folder_.File("app.exe");
  WriteText(old, "old bytes");
  CreateDirectoryA(folder_.File("app.1").c_str(), nullptr);  // a folder takes its name too
  HANDLE held = CreateFileA(old.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  GlobalInstall->Reboot = false;
  file->ReplaceLockedFile();
  EXPECT_EQ(file->DestName(), "app.2");
  EXPECT_TRUE(file->ReplacementWaitsForRestart());
  // Nothing is registered before the new file is whole.
  EXPECT_FALSE(GlobalInstall->Reboot);
  WriteText(folder_.File("app.2"), "new bytes");
  file->AfterExtract();
  CloseHandle(held);
  EXPECT_TRUE(GlobalInstall->Reboot);
  EXPECT_EQ(file->DestName(), "");  // its own name again
  const auto pending =
      e2e::ReadValue(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                     "PendingFileRenameOperations");
  ASSERT_TRUE(pending.has_value());
  EXPECT_NE(pending->bytes.find("app.2"), std::string::npos);
  // The value holds pairs of names; the move onto a file that still exists must be asked to
  // replace it, which the system stores as "!" before the target (without it the old file
  // would stay after the restart).
  std::vector<std::string> renames;
  for (std::size_t at = 0; at < pending->bytes.size();) {
    const std::size_t end = std::min(pending->bytes.find('\0', at), pending->bytes.size());
    renames.push_back(pending->bytes.substr(at, end - at));
    at = end + 1;
  }
  const auto move = std::find(renames.rbegin(), renames.rend(), "\\??\\" + folder_.File("app.2"));
  ASSERT_NE(move, renames.rend()) << pending->bytes;
  ASSERT_NE(move, renames.rbegin());
  EXPECT_EQ(*std::prev(move), "!\\??\\" + old);
  EXPECT_EQ(ReadText(old), "old bytes");

  // A file that nothing holds is left for the extraction, which replaces it whole.
  file->ReplaceLockedFile();
  EXPECT_EQ(file->DestName(), "");
  EXPECT_FALSE(file->ReplacementWaitsForRestart());
  EXPECT_EQ(ReadText(old), "old bytes");
}

// Where the system cannot take the delayed move (here its list of pending moves holds a value
// it cannot add to), a batch run once at the next start moves the new file onto the held one;
// it takes the first free run-once name and is left for the run after the restart to delete.
TEST_F(InstallObject, WithoutADelayedMoveABatchReplacesTheHeldFileAtTheNextStart) {
  const std::string sessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
  const std::string runOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  const e2e::ScopedRegistryValue pending(HKEY_LOCAL_MACHINE, sessionManager,
                                         "PendingFileRenameOperations");
  const e2e::ScopedRegistryValue taken(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile");
  const e2e::ScopedRegistryValue nextName(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile1");
  e2e::WriteDword(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations", 0);
  e2e::WriteString(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile", "another program's");
  e2e::DeleteValue(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile1");

  Stream("object App: TInstallFile Container = Install FileName = 'app.exe' end\n");
  TrackingKeyPath = GlobalInstall->FindOrRegisterInstallKey(true);
  auto* file = static_cast<TCustomInstallFile*>(form_->FindComponent("App"));
  file->SetDestDirType(nullptr);
  file->SetDestDir(folder_.Path());
  const std::string old = folder_.File("app.exe");
  WriteText(old, "old bytes");
  HANDLE held = CreateFileA(old.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  GlobalInstall->Reboot = false;
  file->ReplaceLockedFile();
  ASSERT_EQ(file->DestName(), "app.1");
  WriteText(folder_.File("app.1"), "new bytes");
  file->AfterExtract();
  CloseHandle(held);
  EXPECT_TRUE(GlobalInstall->Reboot);
  EXPECT_EQ(e2e::ReadValue(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations"),
            (e2e::RegistryValue{REG_DWORD, std::string(4, '\0')}));
  EXPECT_EQ(e2e::ReadString(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile"), "another program's");

  const std::optional<std::string> command =
      e2e::ReadString(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile1");
  ASSERT_TRUE(command.has_value());
  ASSERT_GE(command->size(), 2u);
  ASSERT_EQ(command->front(), '"');
  ASSERT_EQ(command->back(), '"');
  const std::string batch = command->substr(1, command->size() - 2);
  EXPECT_EQ(ExtractFileExt(batch), ".bat");
  TStringList unfinished;
  GlobalInstall->ReadUnfinished(unfinished);
  EXPECT_EQ(unfinished.Text(), batch + ";1\r\n");
  char shortOld[MAX_PATH] = {};
  char shortNew[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameA(old.c_str(), shortOld, MAX_PATH), 0u);
  ASSERT_NE(GetShortPathNameA(folder_.File("app.1").c_str(), shortNew, MAX_PATH), 0u);
  EXPECT_EQ(ReadText(batch), "erase \"" + std::string(shortOld) + "\"\r\nmove \"" + shortNew +
                                 "\" \"" + shortOld + "\"\r\n");

  // What the next start does: the batch puts the new bytes under the file's own name.
  char system[MAX_PATH] = {};
  ASSERT_NE(GetSystemDirectoryA(system, MAX_PATH), 0u);
  e2e::Process shell = e2e::Process::Start(std::string(system) + "\\cmd.exe", "/c " + *command);
  ASSERT_EQ(shell.WaitForExit(30000), std::optional<std::uint32_t>(0));
  EXPECT_EQ(ReadText(old), "new bytes");
  EXPECT_FALSE(FileExists(folder_.File("app.1")));
  DeleteFileA(batch.c_str());
}

// A batch of an earlier install that waits for its restart keeps the temporary number it was
// named after, whose ".tmp" is long gone; the system hands that number out again. Neither the
// batch of a replacement at the restart nor the clean-up batch may be written over it.
TEST_F(InstallObject, ABatchWaitingForItsRestartIsNeverWrittenOver) {
  const std::string sessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
  const std::string runOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  const e2e::ScopedRegistryValue pending(HKEY_LOCAL_MACHINE, sessionManager,
                                         "PendingFileRenameOperations");
  const e2e::ScopedRegistryValue runOnceName(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile");
  // Each writes its batch and names it.
  const auto replacementBatch = [&] {
    // The system cannot take the delayed move: the batch does it.
    e2e::WriteDword(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations", 0);
    e2e::DeleteValue(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile");
    Stream("object App: TInstallFile Container = Install FileName = 'app.exe' end\n");
    TrackingKeyPath = GlobalInstall->FindOrRegisterInstallKey(true);
    auto* file = static_cast<TCustomInstallFile*>(form_->FindComponent("App"));
    file->SetDestDirType(nullptr);
    file->SetDestDir(folder_.Path());
    WriteText(folder_.File("app.exe"), "old bytes");
    HANDLE held = CreateFileA(folder_.File("app.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    file->ReplaceLockedFile();
    WriteText(folder_.File(file->DestName()), "new bytes");
    file->AfterExtract();
    CloseHandle(held);
    const std::string command =
        e2e::ReadString(HKEY_LOCAL_MACHINE, runOnce, "TamberlyBatFile").value_or("\"\"");
    return command.substr(1, command.size() - 2);
  };
  const auto cleanupBatch = [&] {
    const TCommandLineOverride line("setup.exe \"-s" + folder_.Path() + "\" -c");
    Stream();
    GlobalInstall->Cleanup();
    const std::string batch =
        GlobalInstall->CleanupBatchWritten ? GlobalInstall->CleanupBatchFile : "";
    // Not started when the install object goes: only its name and text are looked at.
    GlobalInstall->CleanupBatchWritten = false;
    return batch;
  };
  const struct {
    const char* name;
    std::function<std::string()> writeBatch;
    const char* firstLine;
  } cases[] = {
      {"replacement at the restart", replacementBatch, "erase "},
      {"clean-up", cleanupBatch, "ERASE "},
  };
  constexpr UINT kNext = 0x2C7;
  const std::string earlier = "rem an earlier install's move\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp("batch-temp");
    const TTempNamesFrom names(temp.Path(), kNext);
    ASSERT_TRUE(names.Hooked());
    const std::string waiting = names.Path(kNext, ".bat");
    WriteText(waiting, earlier);
    const std::string batch = c.writeBatch();
    FreeTestForm(form_);
    form_ = nullptr;
    EXPECT_EQ(ReadText(waiting), earlier);
    ASSERT_FALSE(batch.empty());
    EXPECT_FALSE(SameText(batch, waiting)) << batch;
    EXPECT_TRUE(SameText(ExtractFilePath(batch), temp.Path() + "\\")) << batch;
    EXPECT_TRUE(SameText(ExtractFileExt(batch), ".bat")) << batch;
    // The next number is the one handed out.
    EXPECT_TRUE(SameText(batch, names.Path(kNext + 1, ".bat"))) << batch;
    EXPECT_EQ(ReadText(batch).rfind(c.firstLine, 0), 0u) << ReadText(batch);
    // The numbers tried are free again.
    EXPECT_FALSE(FileExists(names.Path(kNext, ".tmp")));
    EXPECT_FALSE(FileExists(names.Path(kNext + 1, ".tmp")));
  }
}
}  // namespace

namespace {

// ---- Registrations, with stand-ins that record their call and answer a chosen result.

TEST_F(InstallObject, ServersRegisterInTheirFolderAndAFailureDuringARunWaits) {
  TempFolder spaced("with blank");
  const std::string library = spaced.File("selfreg.ocx");
  const std::string program = spaced.File("regserver.exe");
  ASSERT_TRUE(CopyFileA(e2e::UnixToWindowsPath(SELFREG_SERVER).c_str(), library.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(e2e::UnixToWindowsPath(REGSERVER_PROGRAM).c_str(), program.c_str(), FALSE));
  Stream(
      "object Lib: TInstallFile Container = Install FileName = 'selfreg.ocx' ActiveX = True "
      "RegisterAsHelp = True DestDir = '" +
      spaced.Path() +
      "' end\n"
      "object Prog: TInstallFile Container = Install FileName = 'regserver.exe' ActiveX = True "
      "DestDir = '" +
      spaced.Path() + "' end\n");
  auto* lib = static_cast<TCustomInstallFile*>(form_->FindComponent("Lib"));
  auto* prog = static_cast<TCustomInstallFile*>(form_->FindComponent("Prog"));
  lib->SetDestDirType(nullptr);
  prog->SetDestDirType(nullptr);
  ASSERT_TRUE(lib->ActiveX());
  ASSERT_TRUE(prog->ActiveX());

  lib->AfterExtract();
  EXPECT_EQ(ReadText(library + ".calls"), "DllRegisterServer\t" + spaced.Path() + "\r\n");
  EXPECT_EQ(
      e2e::ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", "SELFREG.OCX"),
      spaced.Path());

  // During a run a failure waits on the list; the retry after all files raises it.
  WriteText(library + ".answer", "5");
  RaiseRegistrationErrors = false;
  DeferredRegistrationList->Clear();
  lib->AfterExtract();
  ASSERT_EQ(DeferredRegistrationList->Count(), 1);
  RaiseRegistrationErrors = true;
  EXPECT_EQ(MessageOf([&] { lib->RegisterActiveX(); }),
            "Could not register the ActiveX component, " + library +
                ", because the DllRegisterServer function returned a value of 5. The file "
                "component is Lib");
  DeferredRegistrationList->Clear();

  // Outside a run the failure is raised where it happens, and nothing waits on the list.
  EXPECT_EQ(MessageOf([&] { lib->AfterExtract(); }),
            "Could not register the ActiveX component, " + library +
                ", because the DllRegisterServer function returned a value of 5. The file "
                "component is Lib");
  EXPECT_EQ(DeferredRegistrationList->Count(), 0);

  // A program is started quoted with /REGSERVER in its own folder.
  prog->AfterExtract();
  for (int i = 0; i < 200 && !FileExists(program + ".calls"); ++i) Sleep(50);
  Sleep(200);
  EXPECT_EQ(ReadText(program + ".calls"),
            "\"" + program + "\" /REGSERVER\t" + spaced.Path() + "\r\n");
  e2e::DeleteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", "SELFREG.OCX");
}

}  // namespace

namespace {

// A run that ended stops the downloads under way; the next run in the same process starts with
// its downloads free to run.
TEST_F(InstallObject, TheNextRunIsNotStoppedByTheEndOfTheLastOne) {
  form_ = StreamForm(holder_,
                     "object F: TForm\nobject Install: TInstall RunAutomatic = False "
                     "UseLoadingProgram = False end\nend\n");
  GlobalInstall->OnAfterInitialized = [](TObject*) { throw EAIUserAbort(); };
  GlobalInstall->Install();
  ASSERT_TRUE(NetAbort);
  std::optional<bool> stopWhenInitialized;
  GlobalInstall->OnAfterInitialized = [&](TObject*) { stopWhenInitialized = NetAbort; };
  GlobalInstall->Install();
  EXPECT_EQ(stopWhenInitialized, std::optional<bool>(false));
  EXPECT_EQ(Application->ExitCode(), kExitInstalled);
  NetAbort = false;
}

// A run that is not automatic leaves the end to its caller, even when a handler of its
// bad-install notification raises: the application goes on, with the run's exit code.
TEST_F(InstallObject, ARunNotAutomaticIsNotEndedByARaisingBadInstallHandler) {
  form_ = StreamForm(holder_,
                     "object F: TForm\nobject Install: TInstall RunAutomatic = False "
                     "UseLoadingProgram = False end\nend\n");
  GlobalInstall->OnAfterInitialized = [](TObject*) { throw EAIUserAbort(); };
  int notices = 0;
  GlobalInstall->OnBeforeNotifyBadInstall = [&](TObject*) {
    ++notices;
    throw Exception("The notice failed");
  };
  Application->ResetTerminated();
  GlobalInstall->Install();
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), kExitUserAbort);
  // The next test's loop must not see an end, had one been asked.
  Application->ResetTerminated();
  MSG quit;
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  NetAbort = false;
}

// A second run in the same process asks for its own end: with RunAutomatic each good run asks
// the application to end once, the second after the first's end was let go and reset.
TEST_F(InstallObject, EachRunInAProcessAsksForItsOwnEnd) {
  form_ = StreamForm(holder_,
                     "object F: TForm\nobject Install: TInstall UseLoadingProgram = False "
                     "end\nend\n");
  ASSERT_TRUE(GlobalInstall->RunAutomatic);
  int asked = 0;
  GlobalInstall->OnBeforeShutdown = [&](TCustomInstall*, bool&) { ++asked; };
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Application->ResetTerminated();
    GlobalInstall->Install();
    EXPECT_EQ(asked, run);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->ExitCode(), kExitInstalled);
  }
  // The next test's loop must not see these ends.
  Application->ResetTerminated();
  MSG quit;
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// The clean-up batch is the run's own: a run that fails after a good one that wrote its batch
// keeps the unpacked files for the next start, so that batch is not started at the end.
TEST_F(InstallObject, ARunThatFailsAfterAGoodOneUnderCleanupStartsNoBatch) {
  const TCommandLineOverride line("setup.exe \"-s" + folder_.Path() + "\" -c");
  form_ = StreamForm(holder_,
                     "object F: TForm\nobject Install: TInstall RunAutomatic = False end\nend\n");
  GlobalInstall->Install();
  ASSERT_EQ(Application->ExitCode(), kExitInstalled);
  ASSERT_TRUE(GlobalInstall->CleanupBatchWritten);
  DeleteFileA(GlobalInstall->CleanupBatchFile.c_str());
  GlobalInstall->OnAfterInitialized = [](TObject*) { throw Exception("The second run failed"); };
  {
    TBoxAnswerer answerer;
    GlobalInstall->Install();
    EXPECT_EQ(answerer.Text, "The second run failed");
  }
  EXPECT_EQ(Application->ExitCode(), kExitFailed);
  EXPECT_FALSE(GlobalInstall->CleanupBatchWritten);
  GlobalInstall->CleanupBatchWritten = false;  // whatever it says, nothing is started here
  // The failure asked the application to end; the next test's loop must not see that.
  Application->ResetTerminated();
  MSG quit;
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// The end of one run is not the next one's: a run that fails after a good one in the same
// process still shows its failure, tells its dialogs and ends with the failure's exit code.
TEST_F(InstallObject, ARunThatFailsAfterAGoodOneReportsItsFailure) {
  form_ = StreamForm(holder_,
                     "object F: TForm\nobject Install: TInstall RunAutomatic = False "
                     "UseLoadingProgram = False end\n"
                     "object Top: TRecordingDialog Container = Install end\nend\n");
  GlobalInstall->Install();
  ASSERT_EQ(Application->ExitCode(), kExitInstalled);
  SeenMessages().clear();
  // The window goes on after the good run: a handler that fails now is shown, and is no end
  // of the run that has ended well.
  {
    TBoxAnswerer answerer;
    GlobalInstall->HandleRunException(nullptr, Exception("A later handler failed"));
    EXPECT_EQ(answerer.Text, "A later handler failed");
  }
  EXPECT_EQ(Application->ExitCode(), kExitInstalled);
  EXPECT_TRUE(SeenMessages().empty());
  EXPECT_FALSE(Application->Terminated());
  GlobalInstall->OnAfterInitialized = [](TObject*) { throw Exception("The second run failed"); };
  {
    TBoxAnswerer answerer;
    GlobalInstall->Install();
    EXPECT_EQ(answerer.Text, "The second run failed");
  }
  EXPECT_EQ(Application->ExitCode(), kExitFailed);
  std::vector<std::int32_t> codes;
  for (const TSeenMessage& seen : SeenMessages()) codes.push_back(seen.code);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{-994, -978}));
  // The failure asked the application to end; the next test's loop must not see that.
  Application->ResetTerminated();
  MSG quit;
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// Every event of the install object can be bound by a form, those a run raises and those
// kept for forms written for other engines.
TEST(InstallObjectClass, PublishesEveryEvent) {
  const std::vector<std::string> events = {"OnAfterInitialized",
                                           "OnBeforeReadArchiveInfo",
                                           "OnAfterReadArchiveInfo",
                                           "OnBeforeNotifyGoodInstall",
                                           "OnAfterNotifyGoodInstall",
                                           "OnBeforeNotifyBadInstall",
                                           "OnAfterNotifyBadInstall",
                                           "OnBeforeCleanup",
                                           "OnBeforeShutdown",
                                           "OnUserAbort",
                                           "OnBeforeRunFile",
                                           "OnBeforeReboot",
                                           "OnFailedReboot",
                                           "OnBeforeInstallObjects",
                                           "OnAfterInstallObjects",
                                           "OnNewDisk",
                                           "OnReplacing",
                                           "OnStatus",
                                           "OnBeforeBuild"};
  std::vector<std::string> publishedEvents;
  for (const TPropInfo* info : GetPropList(TInstall::StaticClassInfo(), {TPropKind::Event})) {
    publishedEvents.push_back(info->name);
  }
  std::vector<std::string> sorted = events;
  std::sort(sorted.begin(), sorted.end());
  std::sort(publishedEvents.begin(), publishedEvents.end());
  EXPECT_EQ(publishedEvents, sorted);
}

// What a refused start says, word for word.
TEST_F(InstallObject, ARefusedStartSaysWhy) {
  struct Case {
    const char* commandLine;
    std::string message;
  } cases[] = {
      {"setup.exe -x",
       "Invalid parameter <-x>. Valid command line parameters are: -b (Build), -d (Debug), -f "
       "(Transfer to floppies), -e (Called by self-extractor), -r (After reboot)"},
      {"setup.exe -s\"C:\\My Build\" sC:\\x",
       "Invalid parameter <sC:\\x>. Valid command line parameters are: -b (Build), -d (Debug), -f "
       "(Transfer to floppies), -e (Called by self-extractor), -r (After reboot)"},
      {"setup.exe -d \"-s  \"",
       "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d "
       "\"-sC:\\My Build\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const TCommandLineOverride line(c.commandLine);
    EXPECT_EQ(MessageOf([&] { Stream(); }), c.message);
    EXPECT_EQ(GlobalInstall, nullptr);
  }
  const TCommandLineOverride line("setup.exe -d \"-sC:\\My Build\" -c");
  Stream();
  EXPECT_TRUE(GlobalInstall->Switches.Contains(swDebug));
  EXPECT_EQ(GlobalInstall->SourceDir, "C:\\My Build");
  EXPECT_EQ(MessageOf([&] {
              StreamForm(holder_, "object G: TForm\nobject Second: TInstall end\nend\n");
            }),
            "Form TestForm, line 2: "
            "The TInstall component does not currently support the use of 2 TInstall components "
            "in the same project");
  EXPECT_EQ(MessageOf([] { GlobalInstall->SetDistributeType(dtWeb); }),
            "DistributeType can only be set at design-time");
}

}  // namespace
