// What the "files.1" writer stores, read back by the installer's archive component: the
// directory, the lookups by identifier and by path, and the extracted files with their bytes
// and dates; and for a file stored from its own path, the very bytes the component's own add
// operation writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "framework/Strings.h"
#include "installer/components/archive/cmp_TTmbrCompress.h"
#include "installer/components/version/cmp_TVersion.h"
#include "tests/unit/tools/Files1Fixtures.h"
#include "tools/Files1Writer.h"

namespace {

using files1_fixtures::ReadBytes;
using files1_fixtures::ScratchFolder;
using files1_fixtures::TBytes;
using files1_fixtures::WriteBytes;

// Prefixes "Z:" and turns every forward slash into a backslash, so "/tmp/v.dll" becomes
// "Z:\tmp\v.dll", a path in the form CopyFileA is handed below.
std::string WinePath(const char* hostPath) {
  std::string path = std::string("Z:") + hostPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Each character goes through unsigned char first, because std::toupper is undefined for negative
// values other than EOF.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The list is replaced on each call, so each Extract works on this one request line rather than on
// lines left from earlier calls.
void ExtractLine(TTmbrCompress& archive, const std::string& line) {
  TStringList request;
  request.Add(line);
  archive.SetFilesToProcess(request);
  archive.Extract();
}

TEST(Files1Component, ReadsBackIdentifiersNamesDatesAndBytes) {
  ScratchFolder sources, destination;
  struct TCase {
    std::int32_t id;
    std::string sourcePath;
    std::string file;
    TBytes bytes;
    double day;
  };
  // The identifiers leave a gap (0, 1, 5), the last file is empty, and the first two dates carry
  // hour fractions: 44259.0 + 8.5 / 24 is 08:30 on day 44259.
  std::vector<TCase> cases = {
      {0, "C:\\windows\\system32\\kestrel.vpk", sources.File("package.bin"),
       files1_fixtures::Mixed(300000, 4), 44259.0 + 8.5 / 24},
      {1, "C:\\windows\\system32\\kestrel.scr", sources.File("saver.bin"),
       files1_fixtures::Mixed(5000, 5), 45000.0 + 23.0 / 24},
      {5, "C:\\windows\\system32\\uninstall.exe", sources.File("uninstaller.bin"), TBytes{},
       36526.0},
  };
  std::vector<TFiles1Entry> entries;
  for (const TCase& c : cases) {
    WriteBytes(c.file, c.bytes);
    // The date is set after the bytes are written, since writing the file would change its
    // modification time again.
    ASSERT_TRUE(SetFileModificationDays(c.file, c.day));
    entries.push_back({c.id, c.sourcePath, c.file});
  }
  const std::string archivePath = sources.File("files.1");
  WriteFiles1(archivePath, entries);

  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(archivePath);
  archive.ExtractDirectory = destination.Path();
  ASSERT_EQ(archive.GetFileCount(), 3);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.sourcePath);
    const std::int32_t index = archive.IndexOfId(c.id);
    // The writer keeps the entries in the order given, so the index is the position in cases; the
    // gap before identifier 5 does not shift it to 5.
    ASSERT_EQ(index, static_cast<std::int32_t>(i));
    TlzhFileStats stats;
    archive.GetFileStats(index, stats);
    EXPECT_EQ(stats.SourcePath, c.sourcePath);
    // FileSize is the unpacked size, 0 for the empty file.
    EXPECT_EQ(stats.FileSize, static_cast<std::int32_t>(c.bytes.size()));
    const TArchiveEntryHeader header = DecodeEntryHeader(stats.Header);
    EXPECT_EQ(header.CallerId, c.id);
    EXPECT_DOUBLE_EQ(header.FileDate.Days(), c.day);

    // Asked for as the installer asks: the path in another case, with a tail after ";".
    ExtractLine(archive, Upper(c.sourcePath) + ";" + std::to_string(c.id));
    const std::string name = c.sourcePath.substr(c.sourcePath.rfind('\\') + 1);
    const std::string extracted = destination.File(name);
    EXPECT_EQ(ReadBytes(extracted), c.bytes);
    const std::optional<double> date = FileModificationDays(extracted);
    ASSERT_TRUE(date.has_value());
    // The stored date must reach the extracted file as well as the header.
    EXPECT_DOUBLE_EQ(*date, c.day);
  }
}

TEST(Files1Component, WritesWhatTheComponentWritesForTheSameFile) {
  ScratchFolder folder;
  // A versioned file, so the version text is stored as well.
  const std::string versioned = folder.File("versioned.dll");
  // The fixture's version resource is copied under a scratch name, so its date can be set without
  // touching the fixture.
  CopyFileA(WinePath(FIXTURE_VERSION1234).c_str(), versioned.c_str(), FALSE);
  // 44259.0 + 0.25 is 06:00 on day 44259.
  ASSERT_TRUE(SetFileModificationDays(versioned, 44259.0 + 0.25));
  const std::string plain = folder.File("plain.txt");
  WriteBytes(plain, files1_fixtures::Mixed(150000, 6));
  ASSERT_TRUE(SetFileModificationDays(plain, 44300.5));

  for (const std::string& file : {versioned, plain}) {
    SCOPED_TRACE(file);
    const std::string ours = folder.File("ours.1"), theirs = folder.File("theirs.1");
    // The stored path is the file's own path, as the component stores it when adding that file.
    WriteFiles1(ours, {{42, file, file}});
    {
      // The component is scoped to this block, so the archive it wrote is read only after it is
      // gone.
      TTmbrCompress component(nullptr);
      component.SetCompressedFile(theirs);
      TStringList lines;
      lines.Add(file);
      component.SetFilesToProcess(lines);
      component.AddFiles(lzcOverwrite, 42);
    }
    const TBytes written = ReadBytes(ours);
    // Without this check, two empty outputs would compare equal.
    ASSERT_FALSE(written.empty());
    EXPECT_TRUE(written == ReadBytes(theirs));
  }
  // Confirms the fixture really carries version text, so the first pass compared a file with its
  // version stored.
  EXPECT_EQ(ReadFileFacts(versioned).VersionText, "1.2.3.4");
}

}  // namespace
