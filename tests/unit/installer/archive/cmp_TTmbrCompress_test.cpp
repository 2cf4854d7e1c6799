// The archive component on real files: round trips at every level with dates, the overwrite
// modes against versioned and dated files, archives inside larger files and spanned over
// disks, cut archives, aborts, full disks and plain copies.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "installer/components/archive/cmp_TTmbrCompress.h"
#include "routines/exceptions_Tamberly.h"
#include "tests/e2e/driver/Files.h"
#include "tests/support/QueuedAction.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TimeZone.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

std::string WinePath(const char* hostPath) {
  std::string path = std::string("Z:") + hostPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

const std::string kV1234 = WinePath(FIXTURE_VERSION1234);
const std::string kV12100 = WinePath(FIXTURE_VERSION12100);

constexpr double kDay = 44259.0 + (5 * 3600 + 6 * 60 + 8) / 86400.0;  // 4.3.2021 5:06:08
constexpr double kTwoSeconds = 2.0 / 86400.0;

TBytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Text-like, random-like and constant runs, so that every level has something to do.
TBytes Mixed(std::size_t size, std::uint32_t seed) {
  TBytes bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  static const char kWords[] = "the quick brown fox jumps over the lazy dog ";
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    const std::size_t part = (i / 5000) % 3;
    bytes[i] = part == 0   ? static_cast<std::uint8_t>(kWords[(i + seed) % (sizeof kWords - 1)])
               : part == 1 ? static_cast<std::uint8_t>(x >> 24)
                           : static_cast<std::uint8_t>(seed);
  }
  return bytes;
}

// The component with disks of limited size: capacity(path) gives a file's room, or -1 for none.
class TLimitedCompress : public TTmbrCompress {
 public:
  TLimitedCompress() : TTmbrCompress(nullptr) {}
  std::function<std::int64_t(const std::string&)> capacity;

 protected:
  std::unique_ptr<TStream> CreateOutputFile(const std::string& path, std::uint16_t mode) override {
    const std::int64_t room = capacity ? capacity(path) : -1;
    if (room < 0) return TTmbrCompress::CreateOutputFile(path, mode);
    return std::make_unique<TSmallDisk>(path, mode, room);
  }
};

// The component in a folder where others take the names of its temporary files: the first
// `taken` names it tries are made by someone else just before it creates them.
class TCrowdedFolderCompress : public TTmbrCompress {
 public:
  TCrowdedFolderCompress() : TTmbrCompress(nullptr) {}
  int taken = 0;
  std::vector<std::string> takenPaths;

 protected:
  std::unique_ptr<TStream> CreateOutputFile(const std::string& path, std::uint16_t mode) override {
    if (mode == fmCreateNew && taken > 0 && ExtractFileName(path).rfind("kst", 0) == 0) {
      --taken;
      std::ofstream(path, std::ios::binary) << 'x';
      takenPaths.push_back(path);
    }
    return TTmbrCompress::CreateOutputFile(path, mode);
  }
};

class ArchiveTest : public ::testing::Test {
 protected:
  // A source file with contents and an exact date.
  std::string Source(const std::string& name, const TBytes& bytes, double days = kDay) {
    const std::string path = folder_.File(name);
    WriteAll(path, bytes);
    EXPECT_TRUE(SetFileModificationDays(path, days));
    return path;
  }
  std::string Folder(const std::string& name) {
    const std::string path = folder_.File(name);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
  }
  void Add(TTmbrCompress& archive, const std::vector<std::string>& paths,
           TlzhCommand command = lzcOverwrite, std::int32_t id = 0) {
    TStringList lines;
    for (const std::string& path : paths) lines.Add(path);
    archive.SetFilesToProcess(lines);
    archive.AddFiles(command, id);
  }
  void ExtractTo(TTmbrCompress& archive, const std::string& folder,
                 const std::vector<std::string>& paths) {
    TStringList lines;
    for (const std::string& path : paths) lines.Add(path);
    archive.ExtractDirectory = folder;
    archive.SetFilesToProcess(lines);
    archive.Extract();
  }
  std::string Message(const std::function<void()>& action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(nothing raised)";
  }

  TempFolder folder_;
};

TEST_F(ArchiveTest, FilesComeBackByteForByteWithTheirDatesAtEveryLevel) {
  const std::vector<std::pair<std::string, TBytes>> files = {
      {"empty.txt", {}},
      {"one.bin", {42}},
      {"mixed.bin", Mixed(200000, 1)},
      {"large.bin", Mixed(300001, 2)},
  };
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < files.size(); ++i) {
    paths.push_back(Source(files[i].first, files[i].second, kDay + i * kTwoSeconds * 7));
  }
  for (TCompressionLevel level : {colNone, colFastest, colDefault, colMax}) {
    SCOPED_TRACE(static_cast<int>(level));
    TTmbrCompress archive(nullptr);
    archive.CompressionLevel = level;
    archive.SetCompressedFile(folder_.File("files" + std::to_string(level) + ".1"));
    Add(archive, paths, lzcOverwrite, 7);
    EXPECT_FALSE(archive.Abort);
    ASSERT_EQ(archive.GetFileCount(), 4);
    const std::string out = Folder("out" + std::to_string(level));
    ExtractTo(archive, out, paths);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string path = out + "\\" + files[i].first;
      EXPECT_EQ(ReadAll(path), files[i].second) << files[i].first;
      EXPECT_EQ(FileModificationDays(path), FileModificationDays(paths[i])) << files[i].first;
    }
    TlzhFileStats stats;
    archive.GetFileStats(2, stats);
    EXPECT_EQ(stats.FileSize, 200000);
    EXPECT_EQ(stats.SourcePath, paths[2]);
    if (level == colNone) {
      EXPECT_GT(stats.PackedSize, 200000);
    }
    if (level == colMax) {
      EXPECT_LT(stats.PackedSize, 200000 * 3 / 4);
    }
    EXPECT_EQ(archive.IndexOfId(7), 3);  // the last entry with the identifier
  }
}

// The header as stored, byte for byte: the file's local modification time as a day count (from
// 30 December 1899), its version text and the caller's identifier. The time is set as a UTC
// instant and the expected local time worked out from the zone's offset, so a UTC date stored
// as local (or converted twice) shows wherever the offset is not zero.
TEST_F(ArchiveTest, StoredHeaderHoldsTheLocalDateTheVersionAndTheCaller) {
  const std::string source = folder_.File("lib.dll");
  WriteAll(source, ReadAll(kV12100));
  const SYSTEMTIME utcTime = {2021, 3, 4, 4, 5, 6, 8, 0};  // Thursday 4.3.2021 5:06:08 UTC
  FILETIME utc;
  ASSERT_TRUE(SystemTimeToFileTime(&utcTime, &utc));
  {
    HANDLE file = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
    CloseHandle(file);
  }
  // Days since the day count's origin on the UTC clock, then the zone's offset on top.
  const SYSTEMTIME originTime = {1899, 12, 6, 30, 0, 0, 0, 0};  // Saturday 30.12.1899 0:00
  FILETIME origin;
  ASSERT_TRUE(SystemTimeToFileTime(&originTime, &origin));
  const auto ticks = [](const FILETIME& t) {
    return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 |
                               t.dwLowDateTime);
  };
  const int offsetMinutes = RunOffsetMinutes();
  const double localDays =
      (ticks(utc) - ticks(origin)) / (86400 * 1e7) + offsetMinutes / (24.0 * 60);
  EXPECT_NEAR(localDays, 44259.2125 + offsetMinutes / (24.0 * 60), 0.001);  // 4.3.2021 5:06

  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {source}, lzcOverwrite, 1234);
  const TBytes bytes = ReadAll(archive.CompressedFile());
  ASSERT_GT(bytes.size(), 5u + 172u);
  const std::size_t header = 5;  // behind the directory start
  // Little-endian fields, as this machine keeps its numbers.
  double stored = 0;
  std::memcpy(&stored, bytes.data() + header + 4, sizeof stored);
  EXPECT_NEAR(stored, localDays, 0.001 / 86400) << "offset " << offsetMinutes << " minutes";
  std::int32_t caller = 0;
  std::memcpy(&caller, bytes.data() + header + 144, sizeof caller);
  EXPECT_EQ(caller, 1234);
  EXPECT_EQ(bytes[header + 148], 8);
  EXPECT_EQ(std::string(bytes.begin() + header + 149, bytes.begin() + header + 157), "1.2.10.0");

  // Extracted, the file gets the same instant back.
  const std::string out = Folder("out");
  ExtractTo(archive, out, {source});
  HANDLE file = CreateFileA((out + "\\lib.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written = {};
  EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  EXPECT_EQ(written.dwLowDateTime, utc.dwLowDateTime);
  EXPECT_EQ(written.dwHighDateTime, utc.dwHighDateTime);
}

TEST_F(ArchiveTest, DirectoryReadsTheSameInsideALargerFile) {
  const std::string a = Source("a.txt", Mixed(9000, 3));
  const std::string b = Source("b.txt", Mixed(70000, 4));
  TTmbrCompress single(nullptr);
  single.SetCompressedFile(folder_.File("files.1"));
  Add(single, {a, b});
  TBytes bytes(1000, 0xCC);  // a loading program in front, a trailer behind
  const TBytes archive = ReadAll(single.CompressedFile());
  bytes.insert(bytes.end(), archive.begin(), archive.end());
  bytes.insert(bytes.end(), 136, 0x5A);
  const std::string setup = folder_.File("setup.exe");
  WriteAll(setup, bytes);

  TTmbrCompress embedded(nullptr);
  embedded.SetCompressedFile(setup);
  embedded.Offset = 1000;
  ASSERT_EQ(embedded.GetFileCount(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    TlzhFileStats inside, alone;
    embedded.GetFileStats(i, inside);
    single.GetFileStats(i, alone);
    EXPECT_EQ(inside.Header, alone.Header);
  }
  const std::string out = Folder("out");
  ExtractTo(embedded, out, {b, a});
  EXPECT_EQ(ReadAll(out + "\\a.txt"), Mixed(9000, 3));
  EXPECT_EQ(ReadAll(out + "\\b.txt"), Mixed(70000, 4));
}

// The overwrite decision against real files: an entry stored from the 1.2.10.0 library, with
// a destination of each version and date.
TEST_F(ArchiveTest, OverwriteModesAgainstVersionedAndDatedFiles) {
  const TBytes stored = ReadAll(kV12100);
  const std::string source = Source("lib.dll", stored, kDay);
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {source});
  const struct {
    const char* destination;  // what lies there: "1234", "12100", or "" for nothing
    double destinationDate;
    TOverwriteType mode;
    bool replaced;
  } cases[] = {
      {"", 0, owNever, true},
      {"1234", kDay, owAlways, true},
      {"12100", kDay, owAlways, true},
      {"1234", kDay - 100, owNever, false},
      {"1234", kDay, owVersion, true},              // 1.2.10.0 over 1.2.3.4
      {"12100", kDay - 100, owVersion, false},      // same version
      {"", 0, owVersion, true},                     // nothing there: written
      {"1234", kDay + kTwoSeconds, owDate, false},  // destination newer
      {"1234", kDay, owDate, false},                // same date
      {"1234", kDay - kTwoSeconds, owDate, true},   // destination older by one step
      {"12100", kDay - kTwoSeconds, owVersionDate, true},
      {"12100", kDay, owVersionDate, false},
      {"1234", kDay + 100, owVersionDate, true},  // versions differ: the date does not count
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    const std::string out = Folder("case" + std::to_string(i));
    const std::string dest = out + "\\lib.dll";
    TBytes before;
    if (*c.destination) {
      before = ReadAll(std::string(c.destination) == "1234" ? kV1234 : kV12100);
      before.push_back(0);  // tells it apart from the stored bytes
      WriteAll(dest, before);
      ASSERT_TRUE(SetFileModificationDays(dest, c.destinationDate));
    }
    int events = 0;
    bool lastDone = false;
    archive.OnStatus = [&](TTmbrCompress*, const TlzhFileStats& s) {
      ++events;
      lastDone = s.Done;
    };
    archive.Overwrite = c.mode;
    ExtractTo(archive, out, {source});
    EXPECT_EQ(ReadAll(dest), c.replaced ? stored : before);
    EXPECT_TRUE(lastDone);
    if (!c.replaced) {
      EXPECT_EQ(events, 1);
    }
    EXPECT_EQ(e2e::ListDirectory(out).size(), 1u);
  }
}

// In one extraction of several entries, a file that the overwrite mode keeps takes its name
// with it: the next entry is written under its own name, whether the kept one had its own name
// or the one given in ExtractName.
TEST_F(ArchiveTest, AKeptFileDoesNotLendItsNameToTheNextEntry) {
  const std::string a = Source("a.bin", Mixed(3000, 30));
  const std::string b = Source("b.bin", Mixed(4000, 31));
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a, b});
  const struct {
    const char* name;
    const char* extractName;  // given for the first entry; "" for its own name
    const char* kept;         // the file already there, kept
  } cases[] = {
      {"own name", "", "a.bin"},
      {"given name", "renamed.bin", "renamed.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Folder(std::string("out-") + c.name);
    const TBytes old = {7, 7, 7};
    WriteAll(out + "\\" + c.kept, old);
    std::vector<std::string> statusPaths;
    archive.OnStatus = [&](TTmbrCompress*, const TlzhFileStats& s) {
      if (s.Done) statusPaths.push_back(s.SourcePath);
    };
    archive.Overwrite = owNever;
    archive.ExtractName = c.extractName;
    ExtractTo(archive, out, {a, b});
    EXPECT_FALSE(archive.Abort);
    EXPECT_EQ(ReadAll(out + "\\" + c.kept), old);
    EXPECT_EQ(ReadAll(out + "\\b.bin"), Mixed(4000, 31));
    std::vector<std::string> expected = {c.kept, "b.bin"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(e2e::ListDirectory(out), expected);
    EXPECT_EQ(statusPaths, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(archive.ExtractName.empty());
  }
}

TEST_F(ArchiveTest, RequestsFindEntriesByPathOnlyAndNamesStayInTheirFolder) {
  const std::string a = Source("App.exe", {1, 2, 3});
  const std::string b = Source("b.dat", {4, 5});
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a, b}, lzcOverwrite, 12);
  EXPECT_EQ(archive.IndexOfId(12), 1);
  EXPECT_EQ(archive.IndexOfId(13), -1);  // no entry carries it
  EXPECT_EQ(archive.IndexOfId(2000), -1);
  EXPECT_EQ(archive.IndexOfId(-1), -1);

  // Case is ignored and the text after ";" is not part of the path; ExtractName serves the
  // first entry only, and any folder in it is dropped.
  const std::string out = Folder("out");
  archive.ExtractName = "..\\..\\renamed.exe";
  std::string upper = a;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  ExtractTo(archive, out, {upper + ";anything", b});
  EXPECT_EQ(e2e::ListDirectory(out), (std::vector<std::string>{"b.dat", "renamed.exe"}));
  EXPECT_TRUE(archive.ExtractName.empty());
  EXPECT_EQ(archive.FilesToProcess()->GetCount(), 0);

  // A request not stored fails; what earlier lines extracted stays.
  const std::string out2 = Folder("out2");
  const std::string missing = folder_.File("nothere.txt");
  EXPECT_EQ(
      Message([&] {
        ExtractTo(archive, out2, {b, missing});
      }),
      "The file <" + missing + "> was not found in the archive <" + archive.CompressedFile() + ">");
  EXPECT_TRUE(archive.Abort);
  EXPECT_EQ(e2e::ListDirectory(out2), std::vector<std::string>{"b.dat"});

  TlzhFileStats stats;
  EXPECT_EQ(Message([&] { archive.GetFileStats(2, stats); }),
            "Tried to access the 2th file. This file is not defined");

  TTmbrCompress none(nullptr);
  none.SetCompressedFile(folder_.File("none.1"));
  EXPECT_EQ(Message([&] { none.GetFileCount(); }),
            "Cannot open the compressed file " + folder_.File("none.1"));
}

// Of two entries stored from one path the first is the one a request finds; entries appended
// after an extraction are found by the next one.
TEST_F(ArchiveTest, ARequestFindsTheFirstEntryOfItsPathAndEntriesAddedSince) {
  const std::string a = Source("a.bin", {1});
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a});
  WriteAll(a, {2});
  Add(archive, {a}, lzcOnlyAdd);
  const std::string out = Folder("out");
  ExtractTo(archive, out, {a});
  EXPECT_EQ(ReadAll(out + "\\a.bin"), TBytes{1});
  const std::string c = Source("c.bin", {3});
  Add(archive, {c}, lzcOnlyAdd);
  EXPECT_EQ(archive.GetFileCount(), 3);
  const std::string again = Folder("again");
  ExtractTo(archive, again, {c, a});
  EXPECT_FALSE(archive.Abort);
  EXPECT_EQ(ReadAll(again + "\\c.bin"), TBytes{3});
  EXPECT_EQ(ReadAll(again + "\\a.bin"), TBytes{1});
}

TEST_F(ArchiveTest, AppendingKeepsTheOldArchiveReadableWhenItFails) {
  const std::string a = Source("a.txt", Mixed(3000, 5));
  const std::string b = Source("b.txt", Mixed(4000, 6));
  const std::string c = Source("c.txt", Mixed(5000, 7));
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a});
  Add(archive, {b}, lzcOnlyAdd);
  ASSERT_EQ(archive.GetFileCount(), 2);
  EXPECT_EQ(archive.Headers().Directory().Headers[1].EntryNumber, 1);  // counted again
  const TBytes good = ReadAll(archive.CompressedFile());

  // The append fails while the second new file is compressed.
  int before = 0;
  archive.OnBeforeAdding = [&](TTmbrCompress*, const TlzhFileStats&) {
    if (++before == 2) throw Exception("handler failed");
  };
  EXPECT_EQ(Message([&] { Add(archive, {c, a}, lzcOnlyAdd); }), "handler failed");
  archive.OnBeforeAdding = nullptr;
  TTmbrCompress reader(nullptr);
  reader.SetCompressedFile(archive.CompressedFile());
  ASSERT_EQ(reader.GetFileCount(), 3);  // the entry stored whole counts, the other does not
  const std::string out = Folder("out");
  ExtractTo(reader, out, {a, b, c});
  EXPECT_EQ(ReadAll(out + "\\c.txt"), Mixed(5000, 7));

  // A source that is missing fails before anything is written.
  const TBytes three = ReadAll(archive.CompressedFile());
  const std::string missing = folder_.File("missing.txt");
  EXPECT_EQ(Message([&] { Add(archive, {missing}, lzcOnlyAdd); }),
            "Cannot open the file " + missing);
  EXPECT_EQ(ReadAll(archive.CompressedFile()), three);
  EXPECT_NE(good, three);
}

// An entry holds 100 characters of source path. A path one character longer is refused whole,
// whichever its place in the list, before the archive is created or opened, although its first
// 100 characters name a file that exists; a path of exactly 100 characters is stored whole.
TEST_F(ArchiveTest, PathsLongerThanAnEntryHoldsAreRefusedBeforeAnythingIsWritten) {
  const std::string prefix = folder_.Path() + "\\";
  ASSERT_LT(prefix.size(), 90u) << prefix;
  const std::string fitsName(100 - prefix.size(), 'n');
  const std::string fits = Source(fitsName, Mixed(6000, 8));
  const std::string tooLong = Source(fitsName + "x", Mixed(7000, 9));
  ASSERT_EQ(fits.size(), 100u);
  ASSERT_EQ(tooLong.size(), 101u);
  const std::string a = Source("a.txt", Mixed(3000, 5));
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a});
  const TBytes before = ReadAll(archive.CompressedFile());

  const std::string refused =
      "The path " + tooLong + " is longer than the 100 characters an archive entry can hold";
  for (TlzhCommand command : {lzcOverwrite, lzcOnlyAdd}) {
    SCOPED_TRACE(static_cast<int>(command));
    EXPECT_EQ(Message([&] { Add(archive, {a, tooLong}, command); }), refused);
    EXPECT_EQ(ReadAll(archive.CompressedFile()), before);
  }

  Add(archive, {fits}, lzcOnlyAdd);
  ASSERT_EQ(archive.GetFileCount(), 2);
  TlzhFileStats stats;
  archive.GetFileStats(1, stats);
  EXPECT_EQ(stats.SourcePath, fits);
  const std::string out = Folder("out");
  ExtractTo(archive, out, {fits});
  EXPECT_EQ(ReadAll(out + "\\" + fitsName), Mixed(6000, 8));
}

// Every cut of an archive is refused cleanly and leaves nothing in the destination folder.
TEST_F(ArchiveTest, ArchiveCutAtEveryLengthFailsCleanly) {
  const std::string a = Source("a.txt", Mixed(600, 8));
  const std::string b = Source("b.txt", {});
  TTmbrCompress writer(nullptr);
  writer.SetCompressedFile(folder_.File("full.1"));
  Add(writer, {a, b});
  const TBytes full = ReadAll(writer.CompressedFile());
  const std::string cut = folder_.File("cut.1");
  const std::string out = Folder("out");
  for (std::size_t length = full.size(); length-- > 0;) {
    SCOPED_TRACE(length);
    WriteAll(cut, TBytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
    TTmbrCompress archive(nullptr);
    archive.SetCompressedFile(cut);
    const std::string message = Message([&] { ExtractTo(archive, out, {a, b}); });
    EXPECT_NE(message, "(nothing raised)");
    EXPECT_TRUE(archive.Abort);
    ASSERT_TRUE(e2e::ListDirectory(out).empty());
  }
}

TEST_F(ArchiveTest, DamagedEntryDataIsAnErrorAndLeavesTheDestination) {
  const std::string a = Source("a.txt", Mixed(50000, 9));
  TTmbrCompress writer(nullptr);
  writer.SetCompressedFile(folder_.File("files.1"));
  Add(writer, {a});
  const TBytes good = ReadAll(writer.CompressedFile());
  const std::string out = Folder("out");
  const std::string dest = out + "\\a.txt";
  const TBytes old = {9, 9, 9};
  // Two blanks between the sentences, as the installer has always shown it.
  const std::string mismatch =
      "The decompressed file's size does not match with the actual size of the file.  The file "
      "is " +
      a;
  const struct {
    const char* name;
    std::function<void(TBytes&)> damage;
    std::string message;
  } cases[] = {
      {"data byte", [](TBytes& b) { b[b.size() / 2] ^= 0x55; }, "error"},
      {"check value", [](TBytes& b) { b.back() ^= 1; }, "error"},
      {"stored size larger", [](TBytes& b) { b[5 + 128] += 1; }, mismatch},
      {"stored size smaller", [](TBytes& b) { b[5 + 128] -= 1; }, mismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes bytes = good;
    c.damage(bytes);
    WriteAll(writer.CompressedFile(), bytes);
    WriteAll(dest, old);
    TTmbrCompress archive(nullptr);
    archive.SetCompressedFile(writer.CompressedFile());
    const std::string message = Message([&] { ExtractTo(archive, out, {a}); });
    // A corrupted data byte may also be caught as a size mismatch.
    if (c.message == "error") {
      EXPECT_TRUE(message == "error" || message == mismatch) << message;
    } else {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(ReadAll(dest), old);
    EXPECT_EQ(e2e::ListDirectory(out).size(), 1u);
  }
}

TEST_F(ArchiveTest, AbortStopsAfterABlockAndLeavesTheOldFile) {
  const std::string a = Source("a.bin", Mixed(100000, 10));
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a});
  const std::string out = Folder("out");
  const TBytes old = {1, 2, 3};
  WriteAll(out + "\\a.bin", old);
  int blocks = 0, aborted = 0;
  archive.OnStatus = [&](TTmbrCompress* self, const TlzhFileStats& s) {
    EXPECT_EQ(s.FileDone, 4096 * ++blocks);
    self->Abort = true;
  };
  archive.OnAborted = [&](TObject*) { ++aborted; };
  ExtractTo(archive, out, {a});
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(aborted, 1);
  EXPECT_TRUE(archive.Abort);
  EXPECT_EQ(ReadAll(out + "\\a.bin"), old);
  EXPECT_EQ(e2e::ListDirectory(out).size(), 1u);

  // Without a handler the abort ends the call quietly, the flag left set.
  archive.OnAborted = nullptr;
  blocks = 0;
  ExtractTo(archive, out, {a});
  EXPECT_TRUE(archive.Abort);
  EXPECT_EQ(ReadAll(out + "\\a.bin"), old);
}

// The Cancel a user gives while a single-block file is extracted (handled by the message pump
// of that block) stops the extraction instead of being lost with the last block.
TTmbrCompress* cancelledArchive = nullptr;
void CALLBACK CancelFromTheQueue(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (cancelledArchive != nullptr) cancelledArchive->Abort = true;
}

TEST_F(ArchiveTest, CancelHandledInTheLastBlocksPumpStopsTheOperation) {
  const std::string a = Source("a.bin", Mixed(1000, 11));
  const std::string b = Source("b.bin", Mixed(1000, 12));
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a});
  const std::string out = Folder("out");
  int aborted = 0;
  archive.OnAborted = [&](TObject*) { ++aborted; };
  cancelledArchive = &archive;
  struct Forget {
    ~Forget() { cancelledArchive = nullptr; }
  } forget;
  auto cancelSoon = [] {
    SetTimer(nullptr, 0, 1, CancelFromTheQueue);
    Sleep(30);  // the timer is due before the operation's first pump
  };

  cancelSoon();
  ExtractTo(archive, out, {a});
  EXPECT_EQ(aborted, 1);
  EXPECT_TRUE(archive.Abort);
  EXPECT_TRUE(e2e::ListDirectory(out).empty());

  // Adding and plain copies stop the same way.
  cancelSoon();
  Add(archive, {b}, lzcOnlyAdd, 3);
  EXPECT_EQ(aborted, 2);
  EXPECT_TRUE(archive.Abort);
  EXPECT_EQ(archive.IndexOfId(3), -1);
  cancelSoon();
  archive.CopyPlainFile(b, out + "\\copy.bin");
  EXPECT_EQ(aborted, 3);
  EXPECT_TRUE(e2e::ListDirectory(out).empty());
}

TEST_F(ArchiveTest, FullDiskWhileAddingIsReported) {
  const std::string a = Source("a.bin", Mixed(100000, 11));
  TLimitedCompress archive;
  archive.CompressionLevel = colNone;
  archive.SetCompressedFile(folder_.File("files.1"));
  archive.capacity = [&](const std::string& path) -> std::int64_t {
    return path == archive.CompressedFile() ? 50000 : -1;
  };
  EXPECT_EQ(Message([&] { Add(archive, {a}); }), "The disk is full");
  EXPECT_TRUE(archive.Abort);
  archive.capacity = nullptr;
  TTmbrCompress reader(nullptr);
  reader.SetCompressedFile(archive.CompressedFile());
  EXPECT_EQ(reader.GetFileCount(), 0);  // nothing counted that is not stored whole

  // A later, smaller append leaves no bytes of the failed entry behind its own.
  const std::string b = Source("b.bin", Mixed(100, 12));
  Add(archive, {b}, lzcOnlyAdd);
  TTmbrCompress appended(nullptr);
  appended.SetCompressedFile(archive.CompressedFile());
  ASSERT_EQ(appended.GetFileCount(), 1);
  EXPECT_EQ(static_cast<std::int64_t>(ReadAll(archive.CompressedFile()).size()),
            appended.Headers().Directory().Headers[0].NextHeader);
}

// Extraction replaces existing files with the stored ones, dated, through file streams (dated
// and moved through their handles) and through other streams (dated and moved by path); only
// the extracted files are left, and files that look like its temporary files stay untouched.
TEST_F(ArchiveTest, ExtractionReplacesFilesThroughEitherKindOfStream) {
  const std::string a = Source("a.bin", Mixed(150000, 20), kDay);
  const std::string b = Source("b.bin", Mixed(5000, 21), kDay + 3 * kTwoSeconds);
  TLimitedCompress archive;
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a, b});
  for (const std::int64_t room : {std::int64_t{-1}, std::int64_t{1} << 20}) {
    SCOPED_TRACE(room);
    const std::string out = Folder(room < 0 ? "out-file" : "out-stream");
    WriteAll(out + "\\a.bin", {1, 2, 3});
    std::vector<std::string> expected = {"a.bin", "b.bin"};
    for (int i = 0; i < 0x10; ++i) {
      const std::string lookalike = "kst" + std::to_string(i) + ".tmp";
      WriteAll(out + "\\" + lookalike, {9});
      expected.push_back(lookalike);
    }
    std::sort(expected.begin(), expected.end());
    archive.capacity = [room](const std::string&) { return room; };
    ExtractTo(archive, out, {a, b});
    EXPECT_FALSE(archive.Abort);
    EXPECT_EQ(ReadAll(out + "\\a.bin"), Mixed(150000, 20));
    EXPECT_EQ(ReadAll(out + "\\b.bin"), Mixed(5000, 21));
    EXPECT_EQ(FileModificationDays(out + "\\a.bin"), kDay);
    EXPECT_EQ(FileModificationDays(out + "\\b.bin"), kDay + 3 * kTwoSeconds);
    EXPECT_EQ(e2e::ListDirectory(out), expected);
    EXPECT_EQ(ReadAll(out + "\\kst0.tmp"), TBytes{9});
  }
}

TEST_F(ArchiveTest, TemporaryNamesTakenMeanwhileAreLeftAndSkipped) {
  const std::string a = Source("a.bin", Mixed(70000, 22));
  TCrowdedFolderCompress archive;
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a});
  const std::string out = Folder("out");
  WriteAll(out + "\\a.bin", {1, 2, 3});
  archive.taken = 3;
  ExtractTo(archive, out, {a});
  EXPECT_EQ(ReadAll(out + "\\a.bin"), Mixed(70000, 22));
  ASSERT_EQ(archive.takenPaths.size(), 3u);
  std::vector<std::string> expected = {"a.bin"};
  for (const std::string& path : archive.takenPaths) {
    EXPECT_EQ(ReadAll(path), TBytes{'x'}) << path;
    expected.push_back(ExtractFileName(path));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(e2e::ListDirectory(out), expected);
}

TEST_F(ArchiveTest, FullDiskWhileExtractingLeavesTheOldFile) {
  const std::string a = Source("a.bin", Mixed(100000, 22));
  TLimitedCompress archive;
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a});
  const std::string out = Folder("out");
  const TBytes old = {4, 5, 6};
  WriteAll(out + "\\a.bin", old);
  archive.capacity = [](const std::string&) { return 50000; };
  EXPECT_EQ(Message([&] { ExtractTo(archive, out, {a}); }), "The disk is full");
  EXPECT_TRUE(archive.Abort);
  EXPECT_EQ(ReadAll(out + "\\a.bin"), old);
  EXPECT_EQ(e2e::ListDirectory(out), std::vector<std::string>{"a.bin"});
}

// Where no file was, a failure at any point of the extraction takes away what it had written.
TEST_F(ArchiveTest, AFailedExtractionToANewDestinationLeavesNoFile) {
  const std::string a = Source("a.bin", Mixed(100000, 23));
  TLimitedCompress writer;
  writer.SetCompressedFile(folder_.File("files.1"));
  Add(writer, {a});
  const TBytes good = ReadAll(writer.CompressedFile());
  const struct {
    const char* name;
    std::function<void(TLimitedCompress&, TBytes&)> fail;
  } cases[] = {
      {"full disk", [](TLimitedCompress& archive,
                       TBytes&) { archive.capacity = [](const std::string&) { return 50000; }; }},
      {"abort after a block",
       [](TLimitedCompress& archive, TBytes&) {
         archive.OnStatus = [](TTmbrCompress* self, const TlzhFileStats&) { self->Abort = true; };
       }},
      {"damaged data", [](TLimitedCompress&, TBytes& bytes) { bytes[bytes.size() / 2] ^= 0x55; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes bytes = good;
    TLimitedCompress archive;
    c.fail(archive, bytes);
    WriteAll(writer.CompressedFile(), bytes);
    archive.SetCompressedFile(writer.CompressedFile());
    const std::string out = Folder(std::string("out-") + c.name);
    Message([&] { ExtractTo(archive, out, {a}); });
    EXPECT_TRUE(archive.Abort);
    EXPECT_TRUE(e2e::ListDirectory(out).empty());
  }
  // The same archive whole lands in an empty folder.
  WriteAll(writer.CompressedFile(), good);
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(writer.CompressedFile());
  const std::string out = Folder("out");
  ExtractTo(archive, out, {a});
  EXPECT_EQ(ReadAll(out + "\\a.bin"), Mixed(100000, 23));
  EXPECT_EQ(e2e::ListDirectory(out), std::vector<std::string>{"a.bin"});
}

class SpanTest : public ArchiveTest {
 protected:
  void SetUp() override {
    sources_ = {Source("a.bin", Mixed(3000, 12)), Source("b.bin", Mixed(9000, 13)),
                Source("c.bin", Mixed(200, 14))};
    single_ = folder_.File("setup.exe");
    TTmbrCompress writer(nullptr);
    writer.CompressionLevel = colNone;
    writer.SetCompressedFile(single_);
    Add(writer, sources_);
  }
  // Spans the single archive with disk 1 holding diskOne bytes and every later disk others.
  std::string Span(TLimitedCompress& archive, std::int64_t diskOne, std::int64_t others,
                   const std::string& laterFolder) {
    const std::string first = Folder("disk1");
    archive.SetCompressedFile(single_);
    archive.capacity = [=](const std::string& path) {
      return ExtractFileName(path) == "files.1" ? diskOne : others;
    };
    archive.OnNewDisk = [&, first, laterFolder](TTmbrCompress*, std::int32_t disk,
                                                std::string& path) {
      newDisks_.push_back(disk);
      if (!laterFolder.empty()) path = disk == 1 ? first : laterFolder;
    };
    archive.SpanToDisks(first, "files.1");
    return first + "\\files.1";
  }
  // Extracts the entries in the order given (the stored order when none is), disk 1 from its
  // own folder and the later disks from laterFolder.
  void ExpectExtractsFrom(const std::string& diskOne, const std::string& laterFolder,
                          std::vector<std::string> order = {}) {
    if (order.empty()) order = sources_;
    TTmbrCompress reader(nullptr);
    reader.SetCompressedFile(diskOne);
    reader.OnNewDisk = [&](TTmbrCompress*, std::int32_t disk, std::string& path) {
      path = disk == 1 ? ExtractFileDir(diskOne) : laterFolder;
    };
    ASSERT_EQ(reader.GetFileCount(), 3);
    EXPECT_TRUE(reader.Headers().Spanned);
    const std::string out = Folder("out");
    ExtractTo(reader, out, order);
    EXPECT_FALSE(reader.Abort);
    for (const std::string& source : sources_) {
      EXPECT_EQ(ReadAll(out + "\\" + ExtractFileName(source)), ReadAll(source)) << source;
    }
  }

  std::vector<std::string> sources_;
  std::string single_;
  std::vector<std::int32_t> newDisks_;
};

TEST_F(SpanTest, EverythingOnOneDisk) {
  TLimitedCompress archive;
  const std::string diskOne = Span(archive, 1 << 20, 1 << 20, "");
  EXPECT_TRUE(newDisks_.empty());
  for (const TArchiveEntryHeader& h : archive.Headers().Directory().Headers) {
    EXPECT_EQ(h.FirstDisk, 1);
    EXPECT_EQ(h.EndDisk, 1);
  }
  ExpectExtractsFrom(diskOne, "");
}

TEST_F(SpanTest, EntriesRunOverSeveralDisksInAnotherFolder) {
  TLimitedCompress archive;
  const std::string later = Folder("later");
  const std::string diskOne = Span(archive, 5 + 3 * 172 + 2000, 8192, later);
  EXPECT_EQ(newDisks_, (std::vector<std::int32_t>{2, 3, 1}));  // 1: reopened elsewhere
  const auto headers = archive.Headers().Directory().Headers;
  EXPECT_EQ(headers[0].FirstDisk, 1);
  EXPECT_EQ(headers[0].EndDisk, 2);
  EXPECT_EQ(headers[1].FirstDisk, 2);
  EXPECT_EQ(headers[1].EndDisk, 3);
  EXPECT_EQ(headers[2].FirstDisk, 3);
  EXPECT_EQ(e2e::ListDirectory(later), (std::vector<std::string>{"files.2", "files.3"}));
  ExpectExtractsFrom(diskOne, later);

  // Without a handler a disk that is not beside disk 1 cannot be asked for.
  TTmbrCompress reader(nullptr);
  reader.SetCompressedFile(diskOne);
  EXPECT_EQ(Message([&] { ExtractTo(reader, Folder("lost"), {sources_[1]}); }),
            "Could not open the correct disk file 2");
  EXPECT_TRUE(e2e::ListDirectory(folder_.File("lost")).empty());

  // A Cancel on the prompt for disk 2 stops the extraction quietly, asking no more.
  int prompts = 0, aborted = 0;
  reader.OnNewDisk = [&](TTmbrCompress* self, std::int32_t, std::string&) {
    ++prompts;
    self->Abort = true;
  };
  reader.OnAborted = [&](TObject*) { ++aborted; };
  EXPECT_EQ(Message([&] { ExtractTo(reader, Folder("cancelled"), {sources_[1]}); }),
            "(nothing raised)");
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(aborted, 1);
  EXPECT_TRUE(reader.Abort);
  EXPECT_TRUE(e2e::ListDirectory(folder_.File("cancelled")).empty());
}

// Disk 1 full right behind the directory: the data of every entry begins on disk 2, and the
// set is read whole.
TEST_F(SpanTest, AFirstDiskHoldingExactlyTheDirectoryIsReadWhole) {
  TLimitedCompress archive;
  const std::string later = Folder("later");
  const std::string diskOne = Span(archive, 5 + 3 * 172, 8192, later);
  EXPECT_EQ(newDisks_, (std::vector<std::int32_t>{2, 3, 1}));
  EXPECT_EQ(ReadAll(diskOne).size(), 5u + 3 * 172);
  const auto headers = archive.Headers().Directory().Headers;
  EXPECT_EQ(headers[0].FirstDisk, 1);
  EXPECT_EQ(headers[0].DataStart, 5 + 3 * 172);
  EXPECT_EQ(headers[0].EndDisk, 2);
  ExpectExtractsFrom(diskOne, later);
}

// Entries asked for out of their stored order each come from their own disk: the last disk's
// entry first, then disk 1 again, then the one that begins where that one ends.
TEST_F(SpanTest, EntriesComeOutOfTheirOwnDisksInAnyOrder) {
  TLimitedCompress archive;
  const std::string later = Folder("later");
  const std::string diskOne = Span(archive, 5 + 3 * 172 + 2000, 8192, later);
  ExpectExtractsFrom(diskOne, later, {sources_[2], sources_[0], sources_[1]});
}

// A disk that is not put in when asked for is asked for again, four times in all.
TEST_F(SpanTest, AMissingDiskIsAskedForUpToFourTimes) {
  TLimitedCompress archive;
  const std::string later = Folder("later");
  const std::string diskOne = Span(archive, 5 + 3 * 172 + 2000, 8192, later);
  for (const int putInAt : {2, 4, 0}) {  // the prompt at which the disk is there; 0: never
    SCOPED_TRACE(putInAt);
    TTmbrCompress reader(nullptr);
    reader.SetCompressedFile(diskOne);
    int prompts = 0;
    reader.OnNewDisk = [&](TTmbrCompress*, std::int32_t disk, std::string& path) {
      EXPECT_EQ(disk, 2);
      if (++prompts == putInAt) path = later;
    };
    const std::string out = Folder("out" + std::to_string(putInAt));
    const std::string message = Message([&] { ExtractTo(reader, out, {sources_[1]}); });
    if (putInAt != 0) {
      EXPECT_EQ(message, "(nothing raised)");
      EXPECT_EQ(prompts, putInAt);
      EXPECT_EQ(ReadAll(out + "\\b.bin"), ReadAll(sources_[1]));
    } else {
      EXPECT_EQ(message,
                "Cannot open the compressed file " + ExtractFileDir(diskOne) + "\\files.2");
      EXPECT_EQ(prompts, 4);
      EXPECT_TRUE(reader.Abort);
      EXPECT_TRUE(e2e::ListDirectory(out).empty());
    }
  }
}

// Entries whose stored data fills whole chunks of the copy, or runs one byte into the next
// chunk, come onto the disks whole.
TEST_F(SpanTest, EntriesEndingAtOrJustPastAChunkAreCopiedWhole) {
  std::vector<std::string> sources;
  for (const std::size_t size : {8181u, 8182u, 16374u}) {
    sources.push_back(Source("e" + std::to_string(size) + ".bin", Mixed(size, 40)));
  }
  const std::string single = folder_.File("chunks.exe");
  TTmbrCompress writer(nullptr);
  writer.CompressionLevel = colNone;
  writer.SetCompressedFile(single);
  Add(writer, sources);
  const std::vector<std::int32_t> packed = {8192, 8193, 16385};
  for (std::int32_t i = 0; i < 3; ++i) {
    TlzhFileStats stats;
    writer.GetFileStats(i, stats);
    ASSERT_EQ(stats.PackedSize, packed[static_cast<std::size_t>(i)]);
  }
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(single);
  const std::string drive = Folder("drive");
  archive.SpanToDisks(drive, "files.1");
  ASSERT_FALSE(archive.Abort);
  TTmbrCompress reader(nullptr);
  reader.SetCompressedFile(drive + "\\files.1");
  const std::string out = Folder("out");
  ExtractTo(reader, out, sources);
  EXPECT_FALSE(reader.Abort);
  for (const std::string& source : sources) {
    EXPECT_EQ(ReadAll(out + "\\" + ExtractFileName(source)), ReadAll(source)) << source;
  }
}

// The last entry of a set whose stored bytes end before its zlib stream does (a damaged disk)
// is reported as damaged; no disk after the last one is asked for.
TEST_F(SpanTest, ADamagedLastEntryIsAnErrorNotAPromptForAnotherDisk) {
  TLimitedCompress archive;
  const std::string later = Folder("later");
  const std::string diskOne = Span(archive, 5 + 3 * 172 + 2000, 8192, later);
  ASSERT_EQ(archive.Headers().Directory().Headers[2].EndDisk, 3);
  // The last entry's end moves four bytes back: its check value is no longer part of it.
  TBytes bytes = ReadAll(diskOne);
  const std::size_t header = 5 + 2 * 172;
  for (const std::size_t field : {header + 16, header + 136}) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + field, sizeof value);
    value -= 4;
    std::memcpy(bytes.data() + field, &value, sizeof value);
  }
  WriteAll(diskOne, bytes);
  TTmbrCompress reader(nullptr);
  reader.SetCompressedFile(diskOne);
  std::vector<std::int32_t> asked;
  reader.OnNewDisk = [&](TTmbrCompress*, std::int32_t disk, std::string& path) {
    asked.push_back(disk);
    path = later;
  };
  const std::string out = Folder("out");
  EXPECT_EQ(Message([&] { ExtractTo(reader, out, {sources_[2]}); }),
            "The decompressed file's size does not match with the actual size of the file.  The "
            "file is " +
                sources_[2]);
  EXPECT_EQ(asked, std::vector<std::int32_t>{3});
  EXPECT_TRUE(e2e::ListDirectory(out).empty());
}

// A Cancel on the prompt for the next disk stops the span quietly, as it stops an extraction,
// writing nothing more: the disk still in the drive, which holds an old set's "files.2", keeps
// it as it was, and no progress is reported after the prompt.
TEST_F(SpanTest, ACancelOnThePromptForTheNextDiskLeavesTheDiskInTheDrive) {
  TLimitedCompress archive;
  archive.SetCompressedFile(single_);
  archive.capacity = [](const std::string& path) {
    return ExtractFileName(path) == "files.1" ? 5 + 3 * 172 + 2000 : 8192;
  };
  const std::string drive = Folder("drive");
  const TBytes oldSet = Mixed(300, 21);
  WriteAll(drive + "\\files.2", oldSet);
  int prompts = 0, aborted = 0, statusAfterPrompt = 0;
  archive.OnNewDisk = [&](TTmbrCompress* self, std::int32_t, std::string&) {
    ++prompts;
    self->Abort = true;
  };
  archive.OnStatus = [&](TTmbrCompress*, const TlzhFileStats&) {
    if (prompts > 0) ++statusAfterPrompt;
  };
  archive.OnAborted = [&](TObject*) { ++aborted; };
  EXPECT_EQ(Message([&] { archive.SpanToDisks(drive, "files.1"); }), "(nothing raised)");
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(aborted, 1);
  EXPECT_TRUE(archive.Abort);
  EXPECT_EQ(statusAfterPrompt, 0);
  EXPECT_EQ(ReadAll(drive + "\\files.2"), oldSet);
  // Disk 1 was full, and so complete, before the next one was asked for.
  EXPECT_EQ(e2e::ListDirectory(drive), (std::vector<std::string>{"files.1", "files.2"}));
  EXPECT_EQ(ReadAll(drive + "\\files.1").size(), 5u + 3 * 172 + 2000);
}

// A Cancel handled by the copy's own message pump while the chunk that fills a disk is copied
// stops the span there: the next disk is never asked for, and the unfinished disk file goes.
TEST_F(SpanTest, ACancelWhileTheChunkThatFillsADiskIsCopiedAsksForNoNextDisk) {
  TLimitedCompress archive;
  archive.SetCompressedFile(single_);
  // Disk 1 takes the directory and 2000 bytes: the first chunk, all 3000 bytes of a.bin,
  // fills it.
  archive.capacity = [](const std::string& path) {
    return ExtractFileName(path) == "files.1" ? 5 + 3 * 172 + 2000 : 8192;
  };
  const std::string drive = Folder("drive");
  int prompts = 0, aborted = 0;
  archive.OnNewDisk = [&](TTmbrCompress*, std::int32_t, std::string&) { ++prompts; };
  archive.OnAborted = [&](TObject*) { ++aborted; };
  // No status handler handles messages: the Cancel waits for the copy's first pump.
  TQueuedAction cancel([&] { archive.Abort = true; });
  cancel.Post();
  EXPECT_EQ(Message([&] { archive.SpanToDisks(drive, "files.1"); }), "(nothing raised)");
  EXPECT_EQ(cancel.Done(), 1);
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(aborted, 1);
  EXPECT_TRUE(archive.Abort);
  EXPECT_TRUE(e2e::ListDirectory(drive).empty());
}

// A failed span removes only the disk file it was writing: the disks filled before are out of
// the drive, and a file of the same name in the drive now belongs to another disk.
TEST_F(SpanTest, FailuresRemoveOnlyTheDiskBeingWritten) {
  {
    TLimitedCompress archive;
    archive.SetCompressedFile(single_);
    archive.capacity = [](const std::string&) { return 1000; };
    const std::string first = Folder("nohandler");
    EXPECT_EQ(Message([&] { archive.SpanToDisks(first, "files.1"); }),
              "There was no event handler for the OnNewDisk event, therefore no new disk could "
              "be inserted");
    // Disk 1 was full, and so complete, before the next one was asked for.
    EXPECT_EQ(e2e::ListDirectory(first), (std::vector<std::string>{"files.1"}));
  }
  {
    // One drive for every disk: the second disk is too small for the rest of the chunk. Its
    // file goes; the disk-1 file in the same folder is not touched.
    TLimitedCompress archive;
    archive.SetCompressedFile(single_);
    archive.capacity = [](const std::string& path) {
      return ExtractFileName(path) == "files.1" ? 5 + 3 * 172 + 100 : 10;
    };
    const std::string drive = Folder("drive");
    archive.OnNewDisk = [](TTmbrCompress*, std::int32_t, std::string&) {};
    EXPECT_EQ(Message([&] { archive.SpanToDisks(drive, "files.1"); }),
              "There is too little space on this disk to operate");
    EXPECT_EQ(e2e::ListDirectory(drive), (std::vector<std::string>{"files.1"}));
    EXPECT_TRUE(archive.Abort);
  }
  {
    // More than 255 disks cannot be numbered: disk 1 holds the directory, 254 more hold one
    // chunk each, and a little is left over. The 255 full disks stay.
    const std::string big = folder_.File("big.exe");
    TTmbrCompress writer(nullptr);
    writer.CompressionLevel = colNone;
    writer.SetCompressedFile(big);
    Add(writer, {Source("big.bin", Mixed(254 * 8192 + 100, 17))});
    TLimitedCompress archive;
    archive.SetCompressedFile(big);
    const std::string first = Folder("many");
    archive.capacity = [](const std::string& path) {
      return ExtractFileName(path) == "files.1" ? 5 + 172 : 8192;
    };
    archive.OnNewDisk = [](TTmbrCompress*, std::int32_t, std::string&) {};
    EXPECT_EQ(Message([&] { archive.SpanToDisks(first, "files.1"); }), kTooManyDisksMessage);
    const std::vector<std::string> left = e2e::ListDirectory(first);
    EXPECT_EQ(left.size(), 255u);
    EXPECT_EQ(std::count(left.begin(), left.end(), "files.256"), 0);
  }
  {
    TLimitedCompress archive;
    archive.SetCompressedFile(single_);
    const std::string first = Folder("aborted");
    int aborted = 0;
    archive.OnStatus = [](TTmbrCompress* self, const TlzhFileStats&) { self->Abort = true; };
    archive.OnAborted = [&](TObject*) { ++aborted; };
    archive.SpanToDisks(first, "files.1");
    EXPECT_EQ(aborted, 1);
    EXPECT_TRUE(archive.Abort);
    EXPECT_TRUE(e2e::ListDirectory(first).empty());
  }
}

// The same component spans again, after a span that a Cancel on the prompt for disk 2 stopped or
// after a whole one: the new set is made from the single archive as it lies, not from the
// directory the first span rewrote in memory, and reads back whole.
TEST_F(SpanTest, ASecondSpanWithTheSameComponentWritesASetThatReadsBackWhole) {
  for (const bool firstStopped : {true, false}) {
    SCOPED_TRACE(firstStopped ? "after a stopped span" : "after a whole span");
    for (const char* used : {"disk1", "out"}) {  // by the row before
      for (const std::string& name : e2e::ListDirectory(Folder(used))) {
        DeleteFileA((folder_.File(used) + "\\" + name).c_str());
      }
    }
    TLimitedCompress archive;
    archive.SetCompressedFile(single_);
    archive.capacity = [](const std::string& path) {
      return ExtractFileName(path) == "files.1" ? 5 + 3 * 172 + 2000 : 8192;
    };
    const std::string first = Folder(firstStopped ? "stopped" : "whole");
    archive.OnNewDisk = [&](TTmbrCompress* self, std::int32_t, std::string& path) {
      if (firstStopped) self->Abort = true;
      path = first;
    };
    archive.SpanToDisks(first, "files.1");
    ASSERT_EQ(archive.Abort, firstStopped);

    const std::string later = Folder(firstStopped ? "later1" : "later2");
    newDisks_.clear();
    std::string diskOne;
    ASSERT_EQ(Message([&] { diskOne = Span(archive, 5 + 3 * 172 + 2000, 8192, later); }),
              "(nothing raised)");
    EXPECT_FALSE(archive.Abort);
    EXPECT_EQ(newDisks_, (std::vector<std::int32_t>{2, 3, 1}));
    ExpectExtractsFrom(diskOne, later);
  }
}

TEST_F(ArchiveTest, PlainCopyUnderTheOverwriteMode) {
  const std::string source = Source("a.bin", Mixed(8192, 15), kDay);
  const std::string dest = Folder("out") + "\\copy.bin";
  TTmbrCompress archive(nullptr);
  std::vector<TlzhFileStats> events;
  archive.OnStatus = [&](TTmbrCompress*, const TlzhFileStats& s) { events.push_back(s); };
  archive.CopyPlainFile(source, dest);
  EXPECT_EQ(ReadAll(dest), Mixed(8192, 15));
  EXPECT_EQ(FileModificationDays(dest), kDay);
  ASSERT_EQ(events.size(), 3u);  // 8192 bytes, none, and the end
  EXPECT_EQ(events[0].FilePercent, 100);
  EXPECT_TRUE(events[2].Done);
  EXPECT_EQ(archive.ExtractName, "copy.bin");

  // Never over an existing file: nothing copied, no event.
  events.clear();
  WriteAll(dest, {7});
  archive.Overwrite = owNever;
  archive.CopyPlainFile(source, dest);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(ReadAll(dest), TBytes{7});

  // An abort keeps the old file whole and is reported.
  archive.Overwrite = owAlways;
  int aborted = 0;
  archive.OnStatus = [](TTmbrCompress* self, const TlzhFileStats&) { self->Abort = true; };
  archive.OnAborted = [&](TObject*) { ++aborted; };
  archive.CopyPlainFile(Source("big.bin", Mixed(50000, 16)), dest);
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(ReadAll(dest), TBytes{7});
  EXPECT_EQ(e2e::ListDirectory(ExtractFileDir(dest)).size(), 1u);

  // An empty file: one event with nothing done, then the end.
  events.clear();
  archive.OnStatus = [&](TTmbrCompress*, const TlzhFileStats& s) { events.push_back(s); };
  archive.CopyPlainFile(Source("empty.bin", {}), dest);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].FileDone, 0);
  EXPECT_EQ(events[0].FilePercent, 0);
  EXPECT_TRUE(ReadAll(dest).empty());
}

// The percentages of each block: an extraction counts each file against its own size and
// the whole against the sizes of all entries of the archive (not their packed sizes); a plain
// copy shows its one file's share for both.
TEST_F(ArchiveTest, PercentagesCountAgainstTheOperationsTotals) {
  const std::string a = Source("a.bin", TBytes(8192, 'a'));
  const std::string b = Source("b.bin", TBytes(12288, 'b'));
  const std::string c = Source("c.bin", TBytes(20480, 'c'));  // in the archive, not asked for
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a, b, c});
  std::vector<std::pair<int, int>> percents;
  archive.OnStatus = [&](TTmbrCompress*, const TlzhFileStats& s) {
    if (!s.Done) percents.emplace_back(s.FilePercent, s.TotalPercent);
  };
  ExtractTo(archive, Folder("out"), {a, b});
  EXPECT_EQ(percents,
            (std::vector<std::pair<int, int>>{{50, 10}, {100, 20}, {33, 30}, {67, 40}, {100, 50}}));

  percents.clear();
  archive.CopyPlainFile(Source("d.bin", TBytes(3 * 8192 + 1, 'd')), folder_.File("d.copy"));
  EXPECT_EQ(percents,
            (std::vector<std::pair<int, int>>{{33, 33}, {67, 67}, {100, 100}, {100, 100}}));
}

// The directory read from disk 1 serves the other disks of its set, whose files hold none;
// another archive is read afresh.
TEST_F(ArchiveTest, AnotherArchiveIsReadAfreshButAnotherDiskOfTheSetIsNot) {
  const std::string a = Source("a.bin", {1});
  const std::string b = Source("b.bin", {2});
  TTmbrCompress writer(nullptr);
  writer.SetCompressedFile(folder_.File("x\\files.1"));
  Add(writer, {a});
  writer.SetCompressedFile(folder_.File("y\\files.1"));
  Add(writer, {a, b});

  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("x\\files.1"));
  EXPECT_EQ(archive.GetFileCount(), 1);
  archive.SetCompressedFile(folder_.File("x\\FILES.2"));  // no such file: nothing is read
  EXPECT_EQ(Message([&] { EXPECT_EQ(archive.GetFileCount(), 1); }), "(nothing raised)");
  archive.SetCompressedFile(folder_.File("y\\files.1"));
  EXPECT_EQ(archive.GetFileCount(), 2);
}

// A plain copy decides by the source file itself against what lies at the destination: its
// version and its date.
TEST_F(ArchiveTest, PlainCopyComparesTheSourceWithTheDestination) {
  const TBytes stored = ReadAll(kV12100);
  const std::string source = Source("lib.dll", stored, kDay);
  const struct {
    const char* destination;  // "1234" or "12100"
    double destinationDate;
    TOverwriteType mode;
    bool replaced;
  } cases[] = {
      {"1234", kDay + 100, owVersion, true},        // 1.2.10.0 over 1.2.3.4
      {"12100", kDay - 100, owVersion, false},      // same version
      {"1234", kDay - kTwoSeconds, owDate, true},   // destination older
      {"1234", kDay + kTwoSeconds, owDate, false},  // destination newer
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    const std::string dest = Folder("plain" + std::to_string(i)) + "\\lib.dll";
    TBytes before = ReadAll(std::string(c.destination) == "1234" ? kV1234 : kV12100);
    before.push_back(0);  // tells it apart from the source
    WriteAll(dest, before);
    ASSERT_TRUE(SetFileModificationDays(dest, c.destinationDate));
    TTmbrCompress archive(nullptr);
    archive.Overwrite = c.mode;
    archive.CopyPlainFile(source, dest);
    EXPECT_EQ(ReadAll(dest), c.replaced ? stored : before);
  }
}

// A flag left set by an earlier stop or failure does not stop the next operation: each one
// clears it when it starts.
TEST_F(ArchiveTest, EveryOperationStartsWithTheAbortFlagClear) {
  const std::string a = Source("a.bin", Mixed(20000, 50));
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  archive.Abort = true;
  Add(archive, {a});
  EXPECT_FALSE(archive.Abort);
  ASSERT_EQ(archive.GetFileCount(), 1);

  archive.Abort = true;
  const std::string out = Folder("out");
  ExtractTo(archive, out, {a});
  EXPECT_FALSE(archive.Abort);
  EXPECT_EQ(ReadAll(out + "\\a.bin"), Mixed(20000, 50));

  archive.Abort = true;
  archive.CopyPlainFile(a, out + "\\copy.bin");
  EXPECT_FALSE(archive.Abort);
  EXPECT_EQ(ReadAll(out + "\\copy.bin"), Mixed(20000, 50));

  archive.Abort = true;
  const std::string drive = Folder("drive");
  archive.SpanToDisks(drive, "files.1");
  EXPECT_FALSE(archive.Abort);
  TTmbrCompress reader(nullptr);
  reader.SetCompressedFile(drive + "\\files.1");
  const std::string spanned = Folder("spanned");
  ExtractTo(reader, spanned, {a});
  EXPECT_EQ(ReadAll(spanned + "\\a.bin"), Mixed(20000, 50));
}

// A handler's silent abort ends an add or an extraction quietly: nothing further is done,
// nothing reaches the caller, and the flag stays clear.
TEST_F(ArchiveTest, ASilentAbortFromAHandlerEndsTheOperationQuietly) {
  const std::string a = Source("a.bin", Mixed(3000, 51));
  const std::string b = Source("b.bin", Mixed(3000, 52));
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile(folder_.File("files.1"));
  Add(archive, {a, b});
  archive.OnBeforeExtracting = [](TTmbrCompress*, const TlzhFileStats&) { throw EAbort(); };
  const std::string out = Folder("out");
  EXPECT_EQ(Message([&] { ExtractTo(archive, out, {a, b}); }), "(nothing raised)");
  EXPECT_FALSE(archive.Abort);
  EXPECT_TRUE(e2e::ListDirectory(out).empty());
  EXPECT_EQ(archive.FilesToProcess()->GetCount(), 0);

  TTmbrCompress writer(nullptr);
  writer.SetCompressedFile(folder_.File("other.1"));
  writer.OnBeforeAdding = [](TTmbrCompress*, const TlzhFileStats&) { throw EAbort(); };
  EXPECT_EQ(Message([&] { Add(writer, {a, b}); }), "(nothing raised)");
  EXPECT_FALSE(writer.Abort);
}

TEST(ArchiveStats, PercentagesRoundHalfToEven) {
  EXPECT_EQ(Percentage(1, 8), 12);  // 12.5
  EXPECT_EQ(Percentage(3, 8), 38);  // 37.5
  EXPECT_EQ(Percentage(5, 0), 0);
  EXPECT_EQ(Percentage(3, 1), 100);  // 300 % shows as done, not as its low byte (44)
  EXPECT_EQ(Percentage(-1, 8), 0);
  EXPECT_EQ(Percentage(2, 3), 67);
}

TEST(ArchiveNames, CompressedFileKeepsTheDirectoryAcrossDisksOfOneSet) {
  TTmbrCompress archive(nullptr);
  archive.SetCompressedFile("C:\\A\\FILES.1");
  archive.SetCompressedFile("c:\\a\\files.1");
  EXPECT_EQ(archive.CompressedFile(), "C:\\A\\FILES.1");
  TStringList lines;
  lines.Add("one");
  lines.Add("  ");
  lines.Add("");
  lines.Add("two");
  archive.SetFilesToProcess(lines);
  EXPECT_EQ(lines.GetCount(), 2);
  EXPECT_EQ(archive.FilesToProcess()->GetCount(), 2);
}

}  // namespace
