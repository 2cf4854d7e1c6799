// The portable half of the version unit: the version order, the tables, dates, bounded texts
// and the overwrite decision of every mode.
#include "installer/components/version/cmp_TVersion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

// The version resource's languages, named here without their namespace.
using version_resource::TLanguage;

namespace {

// Each expected value is 1 when a is the higher version, 2 when b is, and 0 when they are equal.
// Numeric components compare as numbers, so "1.05" equals "1.5" and "+3" equals "3". A component
// that is not a number compares as text, so "2a" is above "10a". When one version has extra
// components, it is the higher one, so "1.0" is below "1.0.0".
TEST(CompareVersions, OrdersComponentByComponent) {
  const struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.2.10", "1.2.9", 1},  // numbers, not texts
      {"1.2.9", "1.2.10", 2},
      {"1.05", "1.5", 0},
      {"1.0", "1.0.0", 2},
      {"1.0.0", "1.0", 1},
      {"", "", 0},
      {"", "1", 2},
      {"1", "", 1},
      {"1.0a", "1.0b", 2},
      {"1.0b", "1.0a", 1},
      {"2a", "10a", 1},
      {"10a", "2a", 2},
      {"1.2.3.4", "1.2.3.4", 0},
      {"1..5", "1..3", 0},   // an empty component ends the comparison
      {"1.abc", "1.ab", 1},  // a prefix is the lower text
      {"-1", "1", 2},
      {"+3", "3", 0},
      {"99999999999", "1", 1},  // out of range: compared as texts
      {"1.2.3", "1.2.3.0", 2},
  };
  // SCOPED_TRACE puts the pair of texts in any failure, so a failing row of the table can be
  // found.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(TVersionResource::CompareVersions(c.a, c.b), c.expected);
  }
}

// 0xE9 is above 'z' (0x7A) only when bytes are read as unsigned. 'Z' (0x5A) is below 'a' (0x61)
// because no case folding is done.
TEST(CompareVersions, TextsCompareBytesAsUnsigned) {
  EXPECT_EQ(TVersionResource::CompareVersions("1.\xE9", "1.z"), 1);
  EXPECT_EQ(TVersionResource::CompareVersions("1.Z", "1.a"), 2);  // with case
}

TEST(VersionTables, LanguagesAndCodePages) {
  EXPECT_EQ(LanguageId(lnArabic), 0x0401);
  EXPECT_EQ(LanguageId(lnUSEnglish), 0x0409);
  EXPECT_EQ(LanguageId(lnBahasa), 0x0421);
  EXPECT_EQ(LanguageId(lnSimplifiedChinese), 0x0804);
  EXPECT_EQ(LanguageId(lnSerboCroatian), 0x081A);
  EXPECT_EQ(LanguageId(lnCanadianFrench), 0x0C0C);
  EXPECT_EQ(LanguageId(lnSwissFrench), 0x100C);
  // The first 33 are consecutive.
  for (int i = lnArabic; i <= lnBahasa; ++i) {
    SCOPED_TRACE(i);
    // Starting the loop at lnArabic and expecting 0x0401 + i only holds if lnArabic is zero. The
    // check then walks every member up to lnBahasa.
    EXPECT_EQ(LanguageId(static_cast<TLanguage>(i)), 0x0401 + i);
  }
  EXPECT_EQ(CodePage(csASCII), 0);
  EXPECT_EQ(CodePage(csUnicode), 1200);
  EXPECT_EQ(CodePage(csMultilingual), 1252);
  EXPECT_EQ(CodePage(csArabic), 1256);
  // 45 is one past the last of the 45 language members counted below, so the lookup throws instead
  // of reading past its table.
  EXPECT_THROW(LanguageId(static_cast<TLanguage>(45)), Exception);
  EXPECT_THROW(CodePage(static_cast<TCharacterSet>(12)), Exception);

  // The path is the language id and then the code page, each as four uppercase hex digits. 0x0409
  // and 1252 give "040904E4", and csASCII gives "0000".
  EXPECT_EQ(StringTablePath(lnUSEnglish, csMultilingual), "\\StringFileInfo\\040904E4\\");
  EXPECT_EQ(StringTablePath(lnSwissFrench, csASCII), "\\StringFileInfo\\100C0000\\");
  EXPECT_EQ(StringTablePath(lnGerman, csUnicode), "\\StringFileInfo\\040704B0\\");

  EXPECT_EQ(EnumInfoOf(lnUSEnglish).NameOf(lnUSEnglish), "lnUSEnglish");
  EXPECT_EQ(EnumInfoOf(lnUSEnglish).Members().size(), 45u);
  EXPECT_EQ(EnumInfoOf(csArabic).NameOf(csKorea), "csKorea");
}

TEST(VersionTexts, NumbersAndWords) {
  // Each 32-bit word is split into its high and low 16-bit halves, high first. 0x0003000A gives
  // "3.10".
  EXPECT_EQ(FormatVersion(0x00010002, 0x0003000A), "1.2.3.10");
  EXPECT_EQ(FormatVersion(0xFFFFFFFF, 0), "65535.65535.0.0");
  // The whole value must match a known pair. 0x40005 has no name even though its high half is the
  // same as 0x40004.
  EXPECT_EQ(FileOSText(0x40004), "Windows NT with 32 bit Windows");
  EXPECT_EQ(FileOSText(0x10000), "MS-Dos");
  EXPECT_EQ(FileOSText(0), "Unknown");
  EXPECT_EQ(FileOSText(0x40005), "Unknown");
  EXPECT_EQ(FileTypeText(1), "Application");
  EXPECT_EQ(FileTypeText(7), "Static-Link Library");
  EXPECT_EQ(FileTypeText(6), "Unknown");
  EXPECT_EQ(FileTypeText(0), "Unknown");
  // The subtype is read in the context of its file type. Types 1 and 2 give an empty text rather
  // than "Unknown", while types 3 and 4 name their known subtypes.
  EXPECT_EQ(FileSubTypeText(3, 9), "Sound");
  EXPECT_EQ(FileSubTypeText(3, 10), "Communications");
  EXPECT_EQ(FileSubTypeText(3, 11), "Unknown");
  EXPECT_EQ(FileSubTypeText(3, 0), "Unknown");
  EXPECT_EQ(FileSubTypeText(4, 3), "TrueType");
  EXPECT_EQ(FileSubTypeText(4, 4), "Unknown");
  EXPECT_EQ(FileSubTypeText(1, 3), "");
  EXPECT_EQ(FileSubTypeText(2, 1), "");
}

// Packs the year minus 1980 into bits 9–15, the month into bits 5–8 and the day into bits 0–4. For
// example, 2000-03-01 is (20<<9)|(3<<5)|1 = 10337.
std::uint16_t DosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Packs the hour into bits 11–15 and the minute into bits 5–10. Bits 0–4 hold the seconds halved,
// so an odd second falls to the even one below it.
std::uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// The result counts days, with 1980-01-01 as day 29221. The time of day is the fraction, so 12:00
// adds 0.5.
TEST(VersionDates, DosDateTimeGivesDayCount) {
  EXPECT_EQ(DosDateTimeToDays(DosDate(1980, 1, 1), 0), 29221.0);
  EXPECT_EQ(DosDateTimeToDays(DosDate(2000, 3, 1), 0), 36586.0);
  EXPECT_EQ(DosDateTimeToDays(DosDate(2000, 2, 29), DosTime(12, 0, 0)), 36585.5);
  // A year field of 127 makes 2107-12-31 the last date the format can hold. 23:59:58 is its last
  // two-second step.
  EXPECT_EQ(DosDateTimeToDays(DosDate(2107, 12, 31), DosTime(23, 59, 58)),
            75971.0 + (86398.0 / 86400.0));
  // One two-second step apart gives different dates.
  EXPECT_LT(*DosDateTimeToDays(DosDate(2021, 3, 4), DosTime(5, 6, 8)),
            *DosDateTimeToDays(DosDate(2021, 3, 4), DosTime(5, 6, 10)));
  // Each entry breaks exactly one rule: a month of 0 or 13, 29 February in a non-leap year, 31
  // April, day 0, hour 24 or minute 60. The last entry's seconds field of 30 would mean 60
  // seconds.
  const struct {
    std::uint16_t date, time;
  } bad[] = {{DosDate(2021, 0, 1), 0},
             {DosDate(2021, 13, 1), 0},
             {DosDate(2021, 2, 29), 0},
             {DosDate(2021, 4, 31), 0},
             {DosDate(2021, 1, 0), 0},
             {DosDate(2021, 1, 1), DosTime(24, 0, 0)},
             {DosDate(2021, 1, 1), DosTime(1, 60, 0)},
             {DosDate(2021, 1, 1), 30}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.date);
    EXPECT_FALSE(DosDateTimeToDays(c.date, c.time).has_value());
  }
}

TEST(VersionDates, DayCountGivesDosDateTimeBack) {
  // Every two-second step of a day, and days across leap years and the range's ends.
  for (std::uint16_t date :
       {std::uint16_t{0x0021}, std::uint16_t{(20 << 9) | (2 << 5) | 29},
        std::uint16_t{(41 << 9) | (3 << 5) | 4}, std::uint16_t{(127 << 9) | (12 << 5) | 31}}) {
    // 24u << 11 is hour 24 at second 0, so the loop covers every time field of hours 0 to 23.
    for (std::uint32_t time = 0; time < (24u << 11); time += 1) {
      // Skips seconds fields 30–31 and minutes 60–63. They fit in their bits but are not valid
      // times, so the round trip would refuse them.
      if ((time & 0x1F) >= 30 || ((time >> 5) & 0x3F) >= 60) continue;
      // Joins the date and the time into one number, so a failure names both.
      SCOPED_TRACE(date * 65536u + time);
      const std::optional<double> days = DosDateTimeToDays(date, static_cast<std::uint16_t>(time));
      ASSERT_TRUE(days);
      const std::optional<TDosDateTime> back = DaysToDosDateTime(*days);
      ASSERT_TRUE(back);
      ASSERT_EQ(back->Date, date);
      ASSERT_EQ(back->Time, time);
    }
  }
  // Any day count before 29221 lies in 1979 or earlier, and no DOS date can hold it.
  EXPECT_FALSE(DaysToDosDateTime(29220.9));  // 31 December 1979
  EXPECT_FALSE(DaysToDosDateTime(0));
  // 1 January 2108 would need a year field of 128, one more than the seven bits allow.
  EXPECT_FALSE(DaysToDosDateTime(75972.0));  // 1 January 2108
  EXPECT_TRUE(DaysToDosDateTime(75971.99));
  EXPECT_FALSE(DaysToDosDateTime(std::numeric_limits<double>::quiet_NaN()));
  // An odd second goes down to its two-second step.
  EXPECT_EQ(DaysToDosDateTime(29221.0 + 3.0 / 86400)->Time, 1);
}

// A text is only read when its whole length lies inside the block. It ends at its first zero, or
// at its length when no zero comes first.
TEST(VersionTexts, BoundedTextStaysInsideItsBlock) {
  const char block[] = "abc\0def";  // 8 bytes with the final zero
  EXPECT_EQ(BoundedVersionText(block, 8, block, 8), "abc");
  EXPECT_EQ(BoundedVersionText(block + 4, 3, block, 8), "def");  // no zero within the length
  EXPECT_EQ(BoundedVersionText(block + 4, 4, block, 8), "def");
  // Offset 4 plus length 5 reaches byte 9 of an 8-byte block.
  EXPECT_EQ(BoundedVersionText(block + 4, 5, block, 8), "");  // runs past the end
  EXPECT_EQ(BoundedVersionText(block + 8, 0, block, 8), "");
  EXPECT_EQ(BoundedVersionText(block, 0, block, 8), "");
  // Adding this length to the pointer's offset would wrap around. The test expects an empty text
  // all the same.
  EXPECT_EQ(BoundedVersionText(block + 1, SIZE_MAX, block, 8), "");
  EXPECT_EQ(BoundedVersionText(nullptr, 3, block, 8), "");
  // A text that lies before the block is refused even when it is readable.
  const char two[] = "ab\0cd";
  // The text starts three bytes before the block begins, so it is refused.
  EXPECT_EQ(BoundedVersionText(two, 3, two + 3, 3), "");
}

// What each mode asks for, and what it answers, with fixed facts. Counters prove that a
// mode does not look at what it does not need (a date mode opens no file for versions).
struct Facts {
  bool exists = true;
  std::string incoming, destination;
  std::optional<double> incomingDate, destinationDate;
  // These count the calls made to the version callbacks and the date callbacks. The test checks
  // them after each decision.
  int versionAsks = 0, dateAsks = 0;

  // The callbacks capture this, so the Facts must outlive every use of what Make returns. The
  // existence check is not counted, since every mode may ask it.
  TOverwriteFacts Make() {
    TOverwriteFacts facts;
    facts.destinationExists = [this] { return exists; };
    facts.incomingVersion = [this] {
      ++versionAsks;
      return incoming;
    };
    facts.destinationVersion = [this] {
      ++versionAsks;
      return destination;
    };
    facts.incomingDate = [this] {
      ++dateAsks;
      return incomingDate;
    };
    facts.destinationDate = [this] {
      ++dateAsks;
      return destinationDate;
    };
    return facts;
  }
};

// The columns show how each mode decides. Always answers nrNewer, and Never answers nrOlder unless
// the destination is missing. VersionDate uses the version result unless the versions are the
// same, and only then the dates. A date that cannot be read gives nrError in any mode that needs
// the dates.
TEST(DecideOverwrite, EveryModeAgainstNewerOlderSameMissingAndUnreadable) {
  const std::optional<double> none;
  const struct {
    const char* name;
    bool exists;
    const char* incoming;
    const char* destination;
    std::optional<double> incomingDate, destinationDate;
    TNewerResult always, never, version, date, versionDate;
  } cases[] = {
      {"newer version, older date", true, "1.2.10.0", "1.2.3.4", 100.0, 200.0, nrNewer, nrOlder,
       nrNewer, nrOlder, nrNewer},
      {"older version, newer date", true, "1.2.3.4", "1.2.10.0", 200.0, 100.0, nrNewer, nrOlder,
       nrOlder, nrNewer, nrOlder},
      {"same version, newer date", true, "1.2.3.4", "1.2.3.4", 200.0, 100.0, nrNewer, nrOlder,
       nrSame, nrNewer, nrNewer},
      {"same version, older date", true, "1.2.3.4", "1.2.3.4", 100.0, 200.0, nrNewer, nrOlder,
       nrSame, nrOlder, nrOlder},
      {"same version, same date", true, "1.2.3.4", "1.2.3.4", 100.0, 100.0, nrNewer, nrOlder,
       nrSame, nrSame, nrSame},
      {"dates one step apart", true, "1", "1", 100.0 + 2.0 / 86400.0, 100.0, nrNewer, nrOlder,
       nrSame, nrNewer, nrNewer},
      {"no versions at all", true, "", "", 100.0, 100.0, nrNewer, nrOlder, nrSame, nrSame, nrSame},
      {"only the incoming has a version", true, "1.0", "", 100.0, 200.0, nrNewer, nrOlder, nrNewer,
       nrOlder, nrNewer},
      {"missing destination", false, "1.0", "", 100.0, none, nrNewer, nrNewer, nrNewer, nrError,
       nrNewer},
      {"missing destination, no version", false, "", "", 100.0, none, nrNewer, nrNewer, nrSame,
       nrError, nrError},
      {"unreadable incoming date", true, "1.0", "1.0", none, 100.0, nrNewer, nrOlder, nrSame,
       nrError, nrError},
      {"unreadable destination date", true, "1.0", "1.0", 100.0, none, nrNewer, nrOlder, nrSame,
       nrError, nrError},
  };
  for (const auto& c : cases) {
    // Indexing by mode assumes owAlways to owVersionDate run from 0 to 4 in the order of the
    // columns.
    const TNewerResult expected[] = {c.always, c.never, c.version, c.date, c.versionDate};
    for (int mode = owAlways; mode <= owVersionDate; ++mode) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      // Aggregate initialisation fills the fields in declaration order. The counters stay at zero.
      Facts facts{c.exists, c.incoming, c.destination, c.incomingDate, c.destinationDate};
      EXPECT_EQ(DecideOverwrite(static_cast<TOverwriteType>(mode), facts.Make()), expected[mode]);
      // Always and Never must decide without reading a version or a date.
      if (mode == owAlways || mode == owNever) {
        EXPECT_EQ(facts.versionAsks + facts.dateAsks, 0);
      }
      if (mode == owDate) {
        EXPECT_EQ(facts.versionAsks, 0);
      }
      if (mode == owVersion) {
        EXPECT_EQ(facts.dateAsks, 0);
      }
    }
  }
}

// 5 is one past owVersionDate, and 255 is far past it. Both must fall into the error answer
// instead of any mode.
TEST(DecideOverwrite, UnknownModeGivesError) {
  Facts facts;
  EXPECT_EQ(DecideOverwrite(static_cast<TOverwriteType>(5), facts.Make()), nrError);
  EXPECT_EQ(DecideOverwrite(static_cast<TOverwriteType>(255), facts.Make()), nrError);
}

}  // namespace
