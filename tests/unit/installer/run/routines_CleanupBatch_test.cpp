// The clean-up batch: its lines, when the folder may go, and the quoting that keeps every
// command to its own path; under Windows the batch is also run on a folder with a blank.
#include "installer/components/run/routines_CleanupBatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <fstream>
#include <thread>
#endif

namespace {

// This is the baseline input. It targets an NT platform with the program in its own temp
// subfolder, and the source, Windows, system and installed-file folders all lie outside that
// subfolder, so the folder may go. Each test changes fields from here.
TCleanupBatchInput TypicalInput() {
  TCleanupBatchInput input;
  input.programPath = "C:\\Temp\\vtr1\\setup.exe";
  input.batchPath = "C:\\Temp\\bat1A2.bat";
  input.sourceDir = "D:\\Kit";
  input.windowsDir = "C:\\WINDOWS";
  input.systemDir = "C:\\WINDOWS\\system32";
  input.installedFileFolders = {"C:\\WINDOWS\\system32"};
  input.platform = wpWinNT;
  return input;
}

// The lines of a batch; every line must end with CR LF.
std::vector<std::string> Lines(const std::string& text) {
  // Lines splits the text on CR LF. Any text after the last CR LF is reported as a failure rather
  // than kept, and an empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF: " << text.substr(pos);
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    // This skips both bytes of the CR LF.
    pos = end + 2;
  }
  return lines;
}

// The commands come in a fixed order: the program, its folder, the batch's PIF (the batch path
// with its extension replaced), and the batch itself last.
TEST(CleanupBatch, ErasesTheProgramRemovesItsFolderAndErasesItself) {
  EXPECT_EQ(CleanupBatchText(TypicalInput()),
            "ERASE \"C:\\Temp\\vtr1\\setup.exe\"\r\n"
            "RMDIR /S /Q \"C:\\Temp\\vtr1\"\r\n"
            "ERASE \"C:\\Temp\\bat1A2.PIF\"\r\n"
            "ERASE \"C:\\Temp\\bat1A2.bat\"\r\n");
}

// NT platforms get RMDIR /S /Q and Windows 95 gets DELTREE /Y. Win32s and unknown platforms get no
// folder command at all, which leaves three lines.
TEST(CleanupBatch, TheFolderCommandFollowsThePlatform) {
  const struct {
    TWindowsPlatform platform;
    const char* folderLine;  // nullptr: none
  } cases[] = {
      {wpWinNT, "RMDIR /S /Q \"C:\\Temp\\vtr1\""},
      {wpWinNT35, "RMDIR /S /Q \"C:\\Temp\\vtr1\""},
      {wpWin95, "DELTREE /Y \"C:\\Temp\\vtr1\""},
      {wpWin32s, nullptr},
      {wpUnknown, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.platform));
    TCleanupBatchInput input = TypicalInput();
    input.platform = c.platform;
    const std::vector<std::string> lines = Lines(CleanupBatchText(input));
    std::vector<std::string> expected = {"ERASE \"C:\\Temp\\vtr1\\setup.exe\"",
                                         "ERASE \"C:\\Temp\\bat1A2.PIF\"",
                                         "ERASE \"C:\\Temp\\bat1A2.bat\""};
    // When present, the folder line sits between the program's ERASE and the PIF's ERASE.
    if (c.folderLine) expected.insert(expected.begin() + 1, c.folderLine);
    EXPECT_EQ(lines, expected);
  }
}

TEST(CleanupBatch, TheFolderGoesOnlyWhenNothingThatMustStayLiesInIt) {
  // Each case changes one input of TypicalInput; folderLine is the expected second line, or
  // nullptr when the folder must stay.
  const struct {
    const char* what;
    void (*change)(TCleanupBatchInput&);
    const char* folderLine;
  } cases[] = {
      {"a drive's root", [](TCleanupBatchInput& i) { i.programPath = "C:\\setup.exe"; }, nullptr},
      {"a drive's root, forward slash",
       [](TCleanupBatchInput& i) { i.programPath = "C:/setup.exe"; }, nullptr},
      {"a share's root", [](TCleanupBatchInput& i) { i.programPath = "\\\\srv\\share\\setup.exe"; },
       nullptr},
      {"a folder of a share",
       [](TCleanupBatchInput& i) { i.programPath = "\\\\srv\\share\\kit\\setup.exe"; },
       "RMDIR /S /Q \"\\\\srv\\share\\kit\""},
      {"the source folder, other case and trailing backslash",
       [](TCleanupBatchInput& i) { i.sourceDir = "c:\\temp\\VTR1\\"; }, nullptr},
      {"the source folder with forward slashes",
       [](TCleanupBatchInput& i) { i.sourceDir = "C:/Temp/vtr1/"; }, nullptr},
      {"a source folder below it",
       [](TCleanupBatchInput& i) { i.sourceDir = "C:\\Temp\\vtr1\\disk1"; }, nullptr},
      {"a source folder above it", [](TCleanupBatchInput& i) { i.sourceDir = "C:\\Temp"; },
       "RMDIR /S /Q \"C:\\Temp\\vtr1\""},
      {"no source folder", [](TCleanupBatchInput& i) { i.sourceDir.clear(); },
       "RMDIR /S /Q \"C:\\Temp\\vtr1\""},
      {"the Windows folder",
       [](TCleanupBatchInput& i) { i.programPath = "C:\\windows\\setup.exe"; }, nullptr},
      {"the system folder",
       [](TCleanupBatchInput& i) { i.programPath = "c:\\Windows\\System32\\setup.exe"; }, nullptr},
      {"above the Windows folder",
       [](TCleanupBatchInput& i) {
         // Here the Windows and system folders lie inside the program folder, so removing that
         // folder would take them with it and it must stay.
         i.windowsDir = "C:\\Temp\\vtr1\\WINDOWS";
         i.systemDir = "C:\\Temp\\vtr1\\WINDOWS\\SYSTEM";
       },
       nullptr},
      {"a folder holding an installed file",
       [](TCleanupBatchInput& i) { i.installedFileFolders.push_back("C:\\TEMP\\vtr1\\"); },
       nullptr},
      {"above a folder holding an installed file",
       [](TCleanupBatchInput& i) { i.installedFileFolders.push_back("C:\\Temp\\vtr1\\Sub"); },
       nullptr},
      {"an installed file's folder whose name only begins alike",
       [](TCleanupBatchInput& i) { i.installedFileFolders.push_back("C:\\Temp\\vtr10"); },
       "RMDIR /S /Q \"C:\\Temp\\vtr1\""},
      {"a source folder whose letters beyond ASCII may differ only in case",
       [](TCleanupBatchInput& i) {
         // The two paths differ only in the one byte above ASCII. The folder is still kept, so the
         // comparison treats that byte's case forms as the same folder.
         i.programPath = "C:\\Temp\\\xC4pfel\\setup.exe";
         i.sourceDir = "C:\\Temp\\\xE4pfel";
       },
       nullptr},
      {"a folder with letters beyond ASCII",
       [](TCleanupBatchInput& i) { i.programPath = "C:\\Temp\\\xC4pfel\\setup.exe"; },
       "RMDIR /S /Q \"C:\\Temp\\\xC4pfel\""},
      {"the batch's own folder",
       [](TCleanupBatchInput& i) { i.batchPath = "C:\\Temp\\vtr1\\bat1A2.bat"; }, nullptr},
      {"a relative source folder cannot be compared",
       [](TCleanupBatchInput& i) { i.sourceDir = "..\\kit"; }, nullptr},
      {"a protected folder spelled with ..",
       [](TCleanupBatchInput& i) { i.installedFileFolders.push_back("C:\\Temp\\x\\..\\vtr1"); },
       nullptr},
      {"a protected folder spelled with \\\\?\\",
       [](TCleanupBatchInput& i) { i.installedFileFolders.push_back("\\\\?\\C:\\Temp\\vtr1"); },
       nullptr},
      {"a program folder spelled with ..",
       [](TCleanupBatchInput& i) { i.programPath = "C:\\Temp\\x\\..\\vtr1\\setup.exe"; }, nullptr},
      {"a doubled backslash",
       [](TCleanupBatchInput& i) { i.programPath = "C:\\Temp\\\\vtr1\\setup.exe"; }, nullptr},
      {"a drive-relative program path",
       [](TCleanupBatchInput& i) { i.programPath = "C:vtr1\\setup.exe"; }, nullptr},
  };
  // For every case, the program's ERASE comes first. Then there are either exactly four lines with
  // the expected folder line second, or three lines with no RMDIR among them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCleanupBatchInput input = TypicalInput();
    c.change(input);
    const std::vector<std::string> lines = Lines(CleanupBatchText(input));
    ASSERT_GE(lines.size(), 3u);
    // The ERASE line carries the program path exactly as given, even in the spellings with "..", a
    // doubled backslash or no backslash after the drive, for which the folder is kept.
    EXPECT_EQ(lines.front(), "ERASE \"" + input.programPath + "\"");
    if (c.folderLine) {
      // ASSERT stops the case here, so lines[1] is never read from a shorter vector.
      ASSERT_EQ(lines.size(), 4u);
      EXPECT_EQ(lines[1], c.folderLine);
    } else {
      EXPECT_EQ(lines.size(), 3u);
      // rfind with position 0 checks only the line's start, so this tests that no line begins with
      // RMDIR.
      for (const std::string& line : lines) EXPECT_EQ(line.rfind("RMDIR", 0), std::string::npos);
    }
  }
}

// Each path is wrapped in double quotes so its blanks stay inside one argument. Each "%" is
// doubled so cmd reads it literally and does not expand %PATH% or a variable starting at "% off".
TEST(CleanupBatch, PathsAreQuotedAndThePercentSignCannotExpand) {
  TCleanupBatchInput input = TypicalInput();
  input.programPath = "C:\\Documents and Settings\\Jo\\Temp\\50% off\\setup.exe";
  input.batchPath = "C:\\Documents and Settings\\Jo\\Temp\\%PATH%.bat";
  EXPECT_EQ(CleanupBatchText(input),
            "ERASE \"C:\\Documents and Settings\\Jo\\Temp\\50%% off\\setup.exe\"\r\n"
            "RMDIR /S /Q \"C:\\Documents and Settings\\Jo\\Temp\\50%% off\"\r\n"
            "ERASE \"C:\\Documents and Settings\\Jo\\Temp\\%%PATH%%.PIF\"\r\n"
            "ERASE \"C:\\Documents and Settings\\Jo\\Temp\\%%PATH%%.bat\"\r\n");
}

// A program path holding a quote, a line break, a wildcard or a pipe, or no path at all, gets
// neither its ERASE nor a folder line. Only the PIF and batch lines remain, so such a path can add
// no command.
TEST(CleanupBatch, APathNoWindowsPathCanBeGetsNoCommand) {
  const struct {
    const char* what;
    const char* programPath;
  } cases[] = {
      {"a quote", "C:\\Temp\\vt\"r1\\setup.exe"},
      {"a line break", "C:\\Temp\\vtr1\r\nDEL C:\\boot.ini\r\nREM \\setup.exe"},
      {"a wildcard", "C:\\Temp\\*\\setup.exe"},
      {"a pipe", "C:\\Temp\\vtr1|x\\setup.exe"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCleanupBatchInput input = TypicalInput();
    input.programPath = c.programPath;
    EXPECT_EQ(CleanupBatchText(input),
              "ERASE \"C:\\Temp\\bat1A2.PIF\"\r\n"
              "ERASE \"C:\\Temp\\bat1A2.bat\"\r\n");
  }
}

// Only the extension after the file name's last dot is replaced, so the dot in the folder "Te.mp"
// stays. CleanupBatchCommand wraps the batch path in quotes, so a path with blanks starts as one
// command.
TEST(CleanupBatch, TheBatchErasesItsOwnPifAndStartsQuoted) {
  TCleanupBatchInput input = TypicalInput();
  input.batchPath = "C:\\Te.mp\\bat1A2.bat";
  EXPECT_EQ(Lines(CleanupBatchText(input))[2], "ERASE \"C:\\Te.mp\\bat1A2.PIF\"");
  EXPECT_EQ(CleanupBatchCommand("C:\\Documents and Settings\\Jo\\Temp\\bat1A2.bat"),
            "\"C:\\Documents and Settings\\Jo\\Temp\\bat1A2.bat\"");
}

#ifdef _WIN32

// GetTempPathA gives the folder with a trailing backslash, which is cut off. GetLongPathNameA then
// expands short names, and the short form is kept when that call fails or its result would not fit
// in MAX_PATH.
std::string TempFolder() {
  char buffer[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, buffer);
  std::string folder(buffer, length);
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  char longForm[MAX_PATH];
  const DWORD longLength = GetLongPathNameA(folder.c_str(), longForm, MAX_PATH);
  return longLength > 0 && longLength < MAX_PATH ? std::string(longForm, longLength) : folder;
}

// Binary mode writes the batch's CR LF line ends unchanged.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  ASSERT_TRUE(file.good()) << path;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The batch run as setup starts it, on an unpacked folder whose name holds a blank and a "%",
// beside a file named like the folder's first word (what an unquoted ERASE would hit) and the
// source folder: only the program, its folder and the batch go.
TEST(CleanupBatch, RunByTheSystemItRemovesTheUnpackedFolderAndNothingElse) {
  // The process id keeps this folder apart from the folders of other test runs.
  const std::string temp = TempFolder() + "\\cleanupbatch" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
  // The folder name holds a blank and a "%TEMP%" that cmd would expand unless the percent signs
  // were doubled.
  const std::string unpacked = temp + "\\kit 50%TEMP%";
  const std::string source = temp + "\\source";
  ASSERT_TRUE(CreateDirectoryA(unpacked.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(source.c_str(), nullptr));
  WriteFile(unpacked + "\\setup.exe", "program");
  WriteFile(unpacked + "\\setup.1", "archive");
  WriteFile(source + "\\files.1", "keep");
  WriteFile(temp + "\\kit", "keep");

  TCleanupBatchInput input;
  input.programPath = unpacked + "\\setup.exe";
  // The batch name holds a blank too, so the quoted start command is exercised.
  input.batchPath = temp + "\\bat 1.bat";
  input.sourceDir = source;
  input.windowsDir = "C:\\windows";
  input.systemDir = "C:\\windows\\system32";
  input.platform = wpWinNT;
  WriteFile(input.batchPath, CleanupBatchText(input));

  // WinExec returns a value above 31 on success. The batch runs in its own process, so the test
  // must wait for it.
  ASSERT_GT(WinExec(CleanupBatchCommand(input.batchPath).c_str(), SW_HIDE), 31u);
  // The test polls for up to 30 seconds until the batch has erased itself and the folder is gone.
  // The checks below run either way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((Exists(input.batchPath) || Exists(unpacked)) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(Exists(unpacked));
  EXPECT_FALSE(Exists(input.batchPath));
  EXPECT_TRUE(Exists(source + "\\files.1"));
  EXPECT_TRUE(Exists(temp + "\\kit"));

  // The test removes what the batch must leave: the source file and folder, the file named "kit"
  // and the temp folder. RemoveDirectoryA succeeds only once that folder is empty.
  DeleteFileA((source + "\\files.1").c_str());
  RemoveDirectoryA(source.c_str());
  DeleteFileA((temp + "\\kit").c_str());
  RemoveDirectoryA(temp.c_str());
}

#endif

}  // namespace
