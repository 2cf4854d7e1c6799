// The version unit on real files: resources built into fixture libraries, the program's own
// resource, damaged resources, and modification dates set to the second.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "installer/components/version/cmp_TVersion.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TimeZone.h"

// The version resource's languages, named here without their namespace.
using version_resource::TLanguage;

namespace {

// The build gives host paths; Wine sees the host's root as drive Z.
std::string WinePath(const char* hostPath) {
  // Prefixing "Z:" and turning each forward slash into a backslash maps a host path such as
  // /build/fix/a.dll to Z:\build\fix\a.dll; backslashes already present pass through unchanged.
  std::string path = std::string("Z:") + hostPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// These paths are built once during static initialisation from the build's fixture macros, so
// every test reads the same files; the missing-file cases append ".missing" to one of them.
const std::string kV1234 = WinePath(FIXTURE_VERSION1234);
const std::string kV12100 = WinePath(FIXTURE_VERSION12100);
const std::string kNoVersion = WinePath(FIXTURE_NOVERSION);
const std::string kBadSignature = WinePath(FIXTURE_BADSIGNATURE);
const std::string kTruncated = WinePath(FIXTURE_TRUNCATED);

// The buffer holds MAX_PATH characters plus a zeroed terminator, so a name cut short at MAX_PATH
// still ends in a terminator; the result is the running test program's path.
std::string OwnPath() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

// The fifteen texts in their published order.
std::vector<std::string> Texts(const TVersionInfo& v) {
  // The tests compare this vector position by position with an expected list, so the order here
  // must match those lists.
  return {v.Comment,        v.CompanyName,     v.FileDescription,  v.FileVersion,  v.InternalName,
          v.LegalCopyright, v.LegalTradeMarks, v.OriginalFileName, v.PrivateBuild, v.ProductName,
          v.ProductVersion, v.SpecialBuild,    v.FileOS,           v.FileType,     v.FileSubType};
}

// A resource made with no owner already names the test program and has read that program's
// embedded version, with US English and the multilingual character set as its defaults.
TEST(VersionResource, NewComponentHoldsTheProgramsOwnVersion) {
  TVersionResource resource(nullptr);
  EXPECT_EQ(resource.FileName(), OwnPath());
  EXPECT_EQ(resource.Language(), lnUSEnglish);
  EXPECT_EQ(resource.CharacterSet(), csMultilingual);
  const TVersionInfo& info = *resource.VersionInfo();
  EXPECT_EQ(info.FileVersion, "3.1.4.1");
  EXPECT_EQ(info.ProductVersion, "3.1.4.1");
  EXPECT_EQ(info.CompanyName, "Kestrel Test Program");
  EXPECT_EQ(info.ProductName, "version_files_test");
  EXPECT_EQ(info.FileType, "Application");
  EXPECT_EQ(info.FileSubType, "");
  EXPECT_EQ(info.FileOS, "Windows NT with 32 bit Windows");
}

TEST(VersionResource, ReadsFixedBlockAndStringTable) {
  TVersionResource resource(nullptr);
  resource.SetFileName(kV1234);
  const std::vector<std::string> expected = {"Fixture of the version tests",
                                             "Kestrel Fixtures",
                                             "Version 1.2.3.4 library",
                                             "1.2.3.4",  // never the table's 9.9.9.9
                                             "v1234",
                                             "(c) nobody",
                                             "",
                                             "version1234.dll",
                                             "",
                                             "Kestrel",
                                             "5.6 beta",  // the table's replaces 5.6.7.8
                                             "",
                                             "Windows NT with 32 bit Windows",
                                             "Dynamic-Link Library",
                                             ""};
  // Comparing the whole vector checks all fifteen texts at once, including that the fields the
  // fixture leaves out come back empty.
  EXPECT_EQ(Texts(*resource.VersionInfo()), expected);

  // Through the published properties, as a form would set them.
  TVersionResource byName(nullptr);
  // The property path "VersionInfo.FileVersion" reaches the field through the published
  // VersionInfo object, and the enumerations come back as their names.
  SetStrProp(byName, "FileName", kV1234);
  EXPECT_EQ(GetStrProp(byName, "VersionInfo.FileVersion"), "1.2.3.4");
  EXPECT_EQ(GetEnumProp(byName, "Language"), "lnUSEnglish");
  EXPECT_EQ(GetEnumProp(byName, "CharacterSet"), "csMultilingual");
}

TEST(VersionResource, OtherStringTableIsReadOnceLanguageAndCodePageMatch) {
  TVersionResource resource(nullptr);
  resource.SetFileName(kV12100);
  const TVersionInfo& info = *resource.VersionInfo();
  EXPECT_EQ(info.FileVersion, "1.2.10.0");
  EXPECT_EQ(info.ProductVersion, "1.2.10.0");
  EXPECT_EQ(info.CompanyName, "");
  EXPECT_EQ(info.FileOS, "32 bit Windows");
  EXPECT_EQ(info.FileType, "Device Driver");
  EXPECT_EQ(info.FileSubType, "Sound");

  // Changing only the language keeps the multilingual character set, so the key still misses the
  // fixture's second table and the company name stays empty.
  resource.SetLanguage(lnGerman);  // 040704E4: still not the table
  EXPECT_EQ(info.CompanyName, "");
  // Once both language and character set match the second table, its texts replace the company
  // name and product version, while FileVersion keeps the fixed block's number.
  resource.SetCharacterSet(csUnicode);
  EXPECT_EQ(info.CompanyName, "Kestrel Treiber");
  EXPECT_EQ(info.ProductVersion, "1.2.10 de");
  EXPECT_EQ(info.FileVersion, "1.2.10.0");

  // A value outside the enumerations is refused and the table stays.
  EXPECT_THROW(resource.SetLanguage(static_cast<TLanguage>(45)), Exception);
  // The refused setters must leave the stored language and character set untouched, which the next
  // two checks confirm by reading back German and Unicode.
  EXPECT_THROW(SetOrdProp(resource, "CharacterSet", 12), Exception);
  EXPECT_EQ(resource.Language(), lnGerman);
  EXPECT_EQ(resource.CharacterSet(), csUnicode);

  // Setting the same value again rereads too: an outside change does not survive it.
  resource.VersionInfo()->CompanyName = "changed";
  // The setter rereads the file even when the value does not change, so the hand-written "changed"
  // is overwritten again.
  resource.SetCharacterSet(csUnicode);
  EXPECT_EQ(info.CompanyName, "Kestrel Treiber");
}

TEST(VersionResource, MissingOrDamagedResourceLeavesEveryTextEmpty) {
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"no version resource", kNoVersion},
      {"no such file", kNoVersion + ".missing"},
      {"empty name", ""},
      {"fixed block without signature", kBadSignature},
      {"resource cut inside its fixed block", kTruncated},
  };
  // A single resource serves every case, so each case first loads the full fixture and then checks
  // that the failed read cleared all fifteen texts rather than keeping the earlier ones.
  TVersionResource resource(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resource.SetFileName(kV1234);  // every text of the last read must go
    ASSERT_EQ(resource.VersionInfo()->FileVersion, "1.2.3.4");
    resource.SetFileName(c.file);
    EXPECT_EQ(Texts(*resource.VersionInfo()), std::vector<std::string>(15));
  }
}

TEST(VersionResource, CompareByVersionOfFiles) {
  const struct {
    const char* name;
    std::string source, dest;
    TNewerResult expected;
  } cases[] = {
      {"older source", kV1234, kV12100, nrOlder},
      {"newer source", kV12100, kV1234, nrNewer},
      {"same file", kV1234, kV1234, nrSame},
      {"destination without version", kV1234, kNoVersion, nrNewer},
      {"source without version", kNoVersion, kV1234, nrOlder},
      {"neither has a version", kNoVersion, kBadSignature, nrSame},
      {"missing destination", kV1234, kNoVersion + ".missing", nrNewer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read from disk, a file without a version counts as older than any versioned file, and two
    // unversioned files compare as the same.
    EXPECT_EQ(TVersionResource::IsFileNewerByName(c.source, c.dest, owVersion), c.expected);
    // The archive records the incoming file's version text; the answer is the same.
    TVersionResource reader(nullptr);
    reader.SetFileName(c.source);
    const std::string stored = reader.VersionInfo()->FileVersion;
    // The date is given as 0.0 because owVersion compares only versions; the stored text must give
    // the same answer as reading the source file.
    EXPECT_EQ(TVersionResource::IsFileNewerByInfo(stored, c.dest, 0.0, owVersion), c.expected);
  }
}

// Copies of the fixtures in a folder of the test's own, with modification dates set exactly.
class VersionDates : public ::testing::Test {
 protected:
  // Fails at once when the zone the run names is not the one Windows sees.
  void SetUp() override { RunOffsetMinutes(); }

  // The fraction adds 5 h 6 min 8 s as part of a day, 18368 / 86400 ≈ 0.2126, which matches the
  // local time that Copy writes when secondsLater is zero.
  static constexpr double kBase = 44259.0 + (5 * 3600 + 6 * 60 + 8) / 86400.0;  // 4.3.2021 5:06:08
  // Two seconds as a fraction of a day, about 0.0000231, so one step equals the +2 and −2 offsets
  // passed to Copy.
  static constexpr double kStep = 2.0 / 86400.0;

  std::string Copy(const std::string& fixture, const std::string& name, int secondsLater) {
    const std::string path = folder_.File(name);
    EXPECT_TRUE(CopyFileA(fixture.c_str(), path.c_str(), FALSE));
    SYSTEMTIME local = {};
    local.wYear = 2021;
    local.wMonth = 3;
    local.wDay = 4;
    local.wHour = 5;
    local.wMinute = 6;
    // The second is 8 plus the offset, so −2 gives 6 and 2 gives 10, and both stay within a valid
    // minute.
    local.wSecond = static_cast<WORD>(8 + secondsLater);
    FILETIME localTime, utc;
    EXPECT_TRUE(SystemTimeToFileTime(&local, &localTime));
    // The stamp is given in local time and then converted to UTC, so it lines up with the
    // local-time fractions in kBase for the zone that SetUp checks.
    EXPECT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    // Only the last-write time is set; the creation and access times are passed as null.
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
    // The handle is closed here, so the comparisons can open the copy later.
    CloseHandle(file);
    return path;
  }
  // Names a file in the test folder that Copy never creates.
  std::string Missing() const { return folder_.File("missing.dll"); }

  TempFolder folder_;
};

TEST_F(VersionDates, StoredInfoAgainstDestinationInEveryMode) {
  const std::string dest = Copy(kV1234, "dest.dll", 0);
  const struct {
    const char* name;
    std::string version;
    double date;
    std::string dest;
    // The five results follow the modes from owAlways to owVersionDate, because the loop uses each
    // mode's value as the index into expected.
    TNewerResult always, never, version_, date_, versionDate;
  } cases[] = {
      {"same version, later by one step", "1.2.3.4", kBase + kStep, dest, nrNewer, nrOlder, nrSame,
       nrNewer, nrNewer},
      {"same version, earlier by one step", "1.2.3.4", kBase - kStep, dest, nrNewer, nrOlder,
       nrSame, nrOlder, nrOlder},
      {"same version, same date", "1.2.3.4", kBase, dest, nrNewer, nrOlder, nrSame, nrSame, nrSame},
      {"newer version, earlier date", "1.2.10.0", kBase - 1.0, dest, nrNewer, nrOlder, nrNewer,
       nrOlder, nrNewer},
      {"older version, later date", "1.2.3", kBase + 1.0, dest, nrNewer, nrOlder, nrOlder, nrNewer,
       nrOlder},
      {"missing destination", "1.2.3.4", kBase, Missing(), nrNewer, nrNewer, nrNewer, nrError,
       nrNewer},
      {"missing destination, no version", "", kBase, Missing(), nrNewer, nrNewer, nrSame, nrError,
       nrError},
      {"blank destination name", "", kBase, "   ", nrNewer, nrNewer, nrSame, nrError, nrError},
  };
  for (const auto& c : cases) {
    const TNewerResult expected[] = {c.always, c.never, c.version_, c.date_, c.versionDate};
    // Indexing expected by mode relies on owAlways being zero and the modes being consecutive up
    // to owVersionDate.
    for (int mode = owAlways; mode <= owVersionDate; ++mode) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      EXPECT_EQ(TVersionResource::IsFileNewerByInfo(c.version, c.dest, c.date,
                                                    static_cast<TOverwriteType>(mode)),
                expected[mode]);
    }
  }
}

TEST_F(VersionDates, TwoFilesInEveryMode) {
  // All four copies except newerEarlier come from the same fixture and differ only in their
  // stamps: later is two seconds after base, twin shares base's stamp, and newerEarlier is two
  // seconds before it.
  const std::string base = Copy(kV1234, "base.dll", 0);
  const std::string later = Copy(kV1234, "later.dll", 2);
  const std::string twin = Copy(kV1234, "twin.dll", 0);
  const std::string newerEarlier = Copy(kV12100, "newer.dll", -2);
  const struct {
    const char* name;
    std::string source, dest;
    TNewerResult always, never, version_, date_, versionDate;
  } cases[] = {
      {"same version, source later", later, base, nrNewer, nrOlder, nrSame, nrNewer, nrNewer},
      {"same version, source earlier", base, later, nrNewer, nrOlder, nrSame, nrOlder, nrOlder},
      {"same version, same date", base, twin, nrNewer, nrOlder, nrSame, nrSame, nrSame},
      {"newer version, earlier date", newerEarlier, base, nrNewer, nrOlder, nrNewer, nrOlder,
       nrNewer},
      {"older version, later date", base, newerEarlier, nrNewer, nrOlder, nrOlder, nrNewer,
       nrOlder},
      {"missing destination", base, Missing(), nrNewer, nrNewer, nrNewer, nrError, nrNewer},
      {"missing source", Missing(), base, nrNewer, nrOlder, nrOlder, nrError, nrOlder},
      {"both missing", Missing(), Missing(), nrNewer, nrNewer, nrSame, nrError, nrError},
  };
  for (const auto& c : cases) {
    const TNewerResult expected[] = {c.always, c.never, c.version_, c.date_, c.versionDate};
    for (int mode = owAlways; mode <= owVersionDate; ++mode) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      EXPECT_EQ(
          TVersionResource::IsFileNewerByName(c.source, c.dest, static_cast<TOverwriteType>(mode)),
          expected[mode]);
    }
  }
}

TEST_F(VersionDates, UnopenableFileGivesErrorAndNothingStaysOpen) {
  const std::string locked = Copy(kV1234, "locked.dll", 0);
  const std::string other = Copy(kV1234, "other.dll", 2);
  {
    // Held without any sharing, so that the comparison cannot open it.
    HANDLE holder =
        CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The exclusive handle must succeed; otherwise the checks below would not be testing a file
    // that cannot be opened.
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // In date mode the locked file's date cannot be read, whether it is the source or the
    // destination, so every call gives nrError.
    EXPECT_EQ(TVersionResource::IsFileNewerByInfo("1.2.3.4", locked, kBase, owDate), nrError);
    EXPECT_EQ(TVersionResource::IsFileNewerByName(other, locked, owDate), nrError);
    EXPECT_EQ(TVersionResource::IsFileNewerByName(locked, other, owDate), nrError);
    // Equal (empty) versions lead to the dates, which cannot be read.
    EXPECT_EQ(TVersionResource::IsFileNewerByInfo("", locked, kBase, owVersionDate), nrError);
    // A destination that cannot be read has no version, so a versioned file replaces it.
    EXPECT_EQ(TVersionResource::IsFileNewerByName(other, locked, owVersionDate), nrNewer);
    // The holder is closed before the loop below, so any handle still open there would have to be
    // one left by the comparisons.
    CloseHandle(holder);
  }
  // The comparisons closed what they opened: both files can now be had exclusively.
  for (const std::string& path : {locked, other}) {
    SCOPED_TRACE(path);
    // Opening with no sharing fails while another handle to the file is open, so success shows the
    // comparisons released theirs.
    HANDLE exclusive =
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
    if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
  }
}

TEST(GlobalVersionResource, IsMadeAgainWhenMissing) {
  // The global resource must already exist; resetting it then shows that each static comparison
  // makes a new one on demand.
  ASSERT_NE(GlobalVersionResource, nullptr);
  GlobalVersionResource.reset();
  EXPECT_EQ(TVersionResource::IsFileNewerByInfo("1.2.3.4", kV1234, 0.0, owVersion), nrSame);
  ASSERT_NE(GlobalVersionResource, nullptr);
  // After the by-info comparison, the new global resource names the destination file it read.
  EXPECT_EQ(GlobalVersionResource->FileName(), kV1234);
  GlobalVersionResource.reset();
  EXPECT_EQ(TVersionResource::IsFileNewerByName(kV12100, kV1234, owVersion), nrNewer);
  ASSERT_NE(GlobalVersionResource, nullptr);
  EXPECT_EQ(GlobalVersionResource->VersionInfo()->FileVersion, "1.2.3.4");
}

}  // namespace
