// Version resources of files and the overwrite decision that the install engine takes from
// them: versions ordered component by component, or files' modification dates compared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/Component.h"

// Languages of a version resource's string table. The translator has a class of the same
// name; the two never meet, and this one lives in a namespace of its own (its members are
// named without it) so that both can be seen in one unit, as the install engine's units see
// them.
namespace version_resource {
enum TLanguage : std::uint8_t {
  lnArabic,
  lnBulgarian,
  lnCatalan,
  lnTraditionalChinese,
  lnCzech,
  lnDanish,
  lnGerman,
  lnGreek,
  lnUSEnglish,
  lnCastilianSpanish,
  lnFinnish,
  lnFrench,
  lnHebrew,
  lnHungarian,
  lnIcelandic,
  lnItalian,
  lnJapanese,
  lnKorean,
  lnDutch,
  lnNorwegianBokmal,
  lnPolish,
  lnBrazilianPortuguese,
  lnRhaetoRomanic,
  lnRomanian,
  lnRussian,
  lnCroatoSerbian,
  lnSlovak,
  lnAlbanian,
  lnSwedish,
  lnThai,
  lnTurkish,
  lnUrdu,
  lnBahasa,
  lnSimplifiedChinese,
  lnSwissGerman,
  lnUKEnglish,
  lnMexicanSpanish,
  lnBelgianFrench,
  lnSwissItalian,
  lnBelgianDutch,
  lnNorwegianNynorsk,
  lnPortuguese,
  lnSerboCroatian,
  lnCanadianFrench,
  lnSwissFrench,
};
const TEnumInfo& EnumInfoOf(TLanguage);
}  // namespace version_resource
using enum version_resource::TLanguage;

// Code pages of a version resource's string table.
enum TCharacterSet : std::uint8_t {
  csASCII,
  csJapan,
  csKorea,
  csTaiwan,
  csUnicode,
  csLatin2,
  csCyrillic,
  csMultilingual,
  csGreek,
  csTurkish,
  csHebrew,
  csArabic,
};
const TEnumInfo& EnumInfoOf(TCharacterSet);

// The engine's overwrite mode.
enum TOverwriteType : std::uint8_t { owAlways, owNever, owVersion, owDate, owVersionDate };
const TEnumInfo& EnumInfoOf(TOverwriteType);
// The answer of the file comparisons: no decision possible, equal, the incoming file is to
// replace the destination, or the destination is to stay.
enum TNewerResult : std::uint8_t { nrError, nrSame, nrNewer, nrOlder };

// The Windows language identifier and the code page of a member; raise Exception (with an
// empty message) for a value outside the enumeration.
std::uint16_t LanguageId(version_resource::TLanguage language);
std::uint16_t CodePage(TCharacterSet characterSet);
// "\StringFileInfo\LLLLCCCC\" for a language and code page (upper-case hexadecimal).
std::string StringTablePath(version_resource::TLanguage language, TCharacterSet characterSet);
// "a.b.c.d" from the two 32-bit halves of a version number (high word first in each).
std::string FormatVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant);
// The words for a resource's operating system, file type and (drivers and fonts only, empty
// otherwise) subtype.
std::string FileOSText(std::uint32_t fileOS);
std::string FileTypeText(std::uint32_t fileType);
std::string FileSubTypeText(std::uint32_t fileType, std::uint32_t fileSubType);
// The day-count date-time (days since 30 December 1899) of an MS-DOS date and time, as the
// file system gives local modification times in two-second steps; nullopt for a date or time
// that no calendar has.
std::optional<double> DosDateTimeToDays(std::uint16_t dosDate, std::uint16_t dosTime);
// The MS-DOS date and time (local, two-second steps; odd seconds go down) of a day-count
// date-time; nullopt outside the years 1980 to 2107 that MS-DOS dates can hold.
struct TDosDateTime {
  std::uint16_t Date = 0;
  std::uint16_t Time = 0;
};
std::optional<TDosDateTime> DaysToDosDateTime(double days);
// The text of a value found inside a version block: at most length characters from text, up to
// the first zero. Empty unless [text, text + length) lies wholly inside the block.
std::string BoundedVersionText(const char* text, std::size_t length, const char* block,
                               std::size_t blockSize);

// The overwrite decision from what a mode needs of the two files. destinationExists answers
// whether a destination is named and lies on disk; the versions and dates are asked only by
// the modes that use them, a date as nullopt when its file cannot be opened. Never raises on
// its own; an unknown mode gives nrError.
struct TOverwriteFacts {
  std::function<bool()> destinationExists;
  std::function<std::string()> incomingVersion;
  std::function<std::string()> destinationVersion;
  std::function<std::optional<double>()> incomingDate;
  std::function<std::optional<double>()> destinationDate;
};
TNewerResult DecideOverwrite(TOverwriteType mode, const TOverwriteFacts& facts);

// The texts read from a file's version resource. Setting one changes no file; every read of
// the resource overwrites all fifteen.
class TVersionInfo : public TPersistent {
  DECLARE_CLASS(TVersionInfo, TPersistent)
  static void DescribeClass(TClassBuilder<TVersionInfo>& c);

  std::string Comment, CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
      LegalTradeMarks, OriginalFileName, PrivateBuild, ProductName, ProductVersion, SpecialBuild,
      FileOS, FileType, FileSubType;
};

// Reads one file's version resource. Windows builds only.
class TVersionResource : public TComponent {
  DECLARE_CLASS(TVersionResource, TComponent)
  static void DescribeClass(TClassBuilder<TVersionResource>& c);

  // Holds the running program's own version data, read from its string table 040904E4.
  explicit TVersionResource(TComponent* owner);
  ~TVersionResource() override;

  // Each setter stores the value and rereads the resource at once. A language or character
  // set outside its enumeration raises Exception (empty message) and changes nothing.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName);
  version_resource::TLanguage Language() const { return language_; }
  void SetLanguage(version_resource::TLanguage language);
  TCharacterSet CharacterSet() const { return characterSet_; }
  void SetCharacterSet(TCharacterSet characterSet);
  TVersionInfo* VersionInfo() const { return versionInfo_.get(); }

  // Refills VersionInfo from FileName. A missing file, a missing or damaged resource or fixed
  // block leaves every text empty; a missing string value leaves its text empty (the product
  // version keeps the fixed block's). Raises nothing.
  void ReadVersionInfo();

  // 0 when the versions are equal, 1 when a is the higher, 2 when b is. Components between
  // "." compare as integers, or as texts (ordinal) when either is not one; the version with
  // more components wins once the common ones are equal. Raises nothing.
  static std::uint8_t CompareVersions(std::string_view a, std::string_view b);
  // Whether sourceFile is to replace destFile under mode (see TNewerResult). Raises nothing
  // for missing or unreadable files: a date that cannot be read gives nrError.
  static TNewerResult IsFileNewerByName(const std::string& sourceFile, const std::string& destFile,
                                        TOverwriteType mode);
  // The same with the incoming file's version text and day-count date given.
  static TNewerResult IsFileNewerByInfo(const std::string& storedVersion,
                                        const std::string& destFile, double storedDate,
                                        TOverwriteType mode);

 private:
  std::unique_ptr<TVersionInfo> versionInfo_;
  std::string fileName_;
  version_resource::TLanguage language_ = lnUSEnglish;
  TCharacterSet characterSet_ = csMultilingual;
};

// A file's local modification time as a day-count date-time; nullopt when the file cannot be
// opened or its time read. Windows builds only.
std::optional<double> FileModificationDays(const std::string& fileName);
// Gives a file the local modification time of a day-count date-time; false when that fails.
// Windows builds only.
bool SetFileModificationDays(const std::string& fileName, double days);
// The same through a file handle (a HANDLE) open with write access, such as the one that wrote
// the file. Windows builds only.
bool SetHandleModificationDays(void* file, double days);

// The process-wide instance; the comparisons create it when it is missing. Windows builds only.
extern std::unique_ptr<TVersionResource> GlobalVersionResource;
