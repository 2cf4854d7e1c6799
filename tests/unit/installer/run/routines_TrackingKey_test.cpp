// The tracking key's entries and values: unfinished lines split at their last ";", malformed
// lines reported beside the good ones, the key's match and the stored language's range.
#include "installer/components/run/routines_TrackingKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/Exception.h"

namespace {

// The kind is the number after the last ";", so semicolons inside the subject stay. Kinds other
// than 0 and 1 are accepted, negative ones too.
TEST(TrackingKey, AListedEntrySplitsAtItsLastSemicolon) {
  const struct {
    const char* line;
    const char* subject;
    std::int32_t kind;
  } cases[] = {
      {"InstallFile2;0", "InstallFile2", ukRegisterServer},
      {"C:\\WINDOWS\\TEMP\\bat12.bat;1", "C:\\WINDOWS\\TEMP\\bat12.bat", ukDeleteFile},
      {"C:\\Temp\\a;b;c.bat;1", "C:\\Temp\\a;b;c.bat", ukDeleteFile},
      {"\\\\srv\\share\\x.bat;1", "\\\\srv\\share\\x.bat", ukDeleteFile},
      {"C:/Temp/x.bat;1", "C:/Temp/x.bat", ukDeleteFile},
      {"Odd;Name;0", "Odd;Name", ukRegisterServer},
      {"Other;2", "Other", 2},
      {"Other;-7", "Other", -7},
      // A path is not demanded of the kinds that name no file.
      {"relative.bat;2", "relative.bat", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A malformed line gives an empty optional rather than an exception, as the next test relies
    // on.
    const std::optional<TUnfinishedEntry> entry = ParseUnfinishedLine(c.line);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->subject, c.subject);
    EXPECT_EQ(entry->kind, c.kind);
  }
}

// The kind must be only decimal digits, with an optional minus, that fit std::int32_t. For
// ukDeleteFile the subject must also be a full path rooted at a drive or share, with no control
// character.
TEST(TrackingKey, MalformedLinesAreNoEntries) {
  const char* cases[] = {
      "InstallFile2",                 // no kind at all
      "InstallFile2;",                // an empty kind
      "InstallFile2;x",               // not a number
      "InstallFile2;1x",              // not only a number
      "InstallFile2; 1",              // not only a number
      "InstallFile2;0;",              // the kind after the last ";" is empty
      "InstallFile2;99999999999",     // does not fit
      ";0",                           // no subject
      "",                             //
      "bat12.bat;1",                  // a relative file to delete
      "\\bat12.bat;1",                // relative to the current drive
      "C:bat12.bat;1",                // relative to the drive's current folder
      "C:\\Temp\\x\nC:\\boot.ini;1",  // a control character in a file name
  };
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ParseUnfinishedLine(line).has_value());
  }
}

// Good entries are kept in input order, and malformed lines are collected verbatim in their own
// order, so one broken line does not drop the rest.
TEST(TrackingKey, EveryWellFormedEntryIsKeptBesideTheMalformedOnes) {
  const TUnfinishedEntries read = ParseUnfinishedLines(
      {"C:\\Temp\\a.bat;1", "Broken;x", "InstallFile;0", "NoKind", "Other;2", "C:\\b.bat;1"});
  const std::vector<TUnfinishedEntry> entries = {{"C:\\Temp\\a.bat", ukDeleteFile},
                                                 {"InstallFile", ukRegisterServer},
                                                 {"Other", 2},
                                                 {"C:\\b.bat", ukDeleteFile}};
  EXPECT_EQ(read.entries, entries);
  EXPECT_EQ(read.malformed, (std::vector<std::string>{"Broken;x", "NoKind"}));
  // The first malformed line is placed into the report text with Format.
  EXPECT_EQ(Format(InvalidUnfinishedEntryFormat, {read.malformed.front()}),
            "There is an invalid entry for the unfinished install list Broken;x");

  // An empty input gives two empty lists.
  const TUnfinishedEntries none = ParseUnfinishedLines({});
  EXPECT_TRUE(none.entries.empty());
  EXPECT_TRUE(none.malformed.empty());
}

// UnfinishedLine joins subject and kind text with ";". Parsing splits at the last ";", so subjects
// holding semicolons, even a trailing one, read back unchanged.
TEST(TrackingKey, WrittenEntriesReadBackAsTheyWereWritten) {
  const TUnfinishedEntry written[] = {
      {"InstallFile2", ukRegisterServer},
      {"C:\\Temp\\semi;colon.bat", ukDeleteFile},
      {"C:\\Temp\\ends with;", ukDeleteFile},
  };
  for (const TUnfinishedEntry& entry : written) {
    SCOPED_TRACE(entry.subject);
    const std::string line = UnfinishedLine(entry.subject, UnfinishedKindText(entry.kind));
    EXPECT_EQ(ParseUnfinishedLine(line), entry);
  }
  EXPECT_EQ(UnfinishedLine("C:\\x.bat", "1"), "C:\\x.bat;1");
  EXPECT_EQ(UnfinishedKindText(ukDeleteFile), "1");
  EXPECT_EQ(UnfinishedKindText(ukRegisterServer), "0");
}

// Sizes must be equal, and dates still match 0.5e-7 of a day apart but no longer 2e-7 apart. The
// stored size is 32-bit, so a file of 4 GiB or more never matches, even when its low 32 bits equal
// the stored size. A NaN date never matches.
TEST(TrackingKey, AKeyIsTheProgramsWhenDateAndUnsignedSizeAgree) {
  const double date = 46371.5;  // a day count with a time of day
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    double storedDate;
    std::uint32_t storedSize;
    double fileDate;
    std::uint64_t fileSize;
    bool matches;
  } cases[] = {
      {"the same", date, 1234, date, 1234, true},
      {"dates a little apart", date + 0.5e-7, 1234, date, 1234, true},
      {"dates a second apart", date + 1.0 / 86400, 1234, date, 1234, false},
      {"dates 2e-7 apart", date, 1234, date + 2e-7, 1234, false},
      {"another size", date, 1235, date, 1234, false},
      {"a size above 2 GiB", date, 0xF0000000u, date, 0xF0000000u, true},
      {"a file of 4 GiB and more", date, 5, date, 0x100000005u, false},
      {"a stored date that is no number", nan, 1234, date, 1234, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TrackingKeyMatches(c.storedDate, c.storedSize, c.fileDate, c.fileSize), c.matches);
  }
  // TrackingSizeOf gives the size as an unsigned 32-bit value up to 0xFFFFFFFF, and no value from
  // 0x100000000 up.
  EXPECT_EQ(TrackingSizeOf(0xF0000000u), 0xF0000000u);
  EXPECT_EQ(TrackingSizeOf(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_FALSE(TrackingSizeOf(0x100000000u).has_value());
}

// Stored values 0 to 16 map to languages, as the rows 0, 3, 15 and 16 show. A missing value, a
// negative one, 17, and larger ones such as 259, which would wrap to 3 in a byte, give the default
// passed in.
TEST(TrackingKey, AStoredLanguageOutsideTheTranslatorsGivesTheDefault) {
  const struct {
    std::optional<std::int64_t> stored;
    TTmbrLanguage language;
  } cases[] = {
      {std::nullopt, qlGerman}, {0, qlChineseSimplified}, {3, qlEnglish}, {15, qlUser},
      {16, qlVietnamese},       {17, qlGerman},           {-1, qlGerman}, {256 + 3, qlGerman},
      {0xFFFFFFFFll, qlGerman},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "none");
    EXPECT_EQ(StoredLanguageOr(c.stored, qlGerman), c.language);
  }
}

}  // namespace
