// Version resources and the overwrite decision: the version order, the resource's texts and
// tables, file dates, and the reading through the Windows version API.
#include "installer/components/version/cmp_TVersion.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/DateTime.h"
#include "framework/Properties.h"
#include "routines/routines_Strings.h"

#ifdef _WIN32
#include <windows.h>
#endif

// The version resource's languages, named here without their namespace.
using version_resource::TLanguage;

namespace {

// Each language with its Windows identifier, in the enumeration's order.
// clang-format off
#define VERSION_LANGUAGES(X)       \
  X(lnArabic, 0x0401)              \
  X(lnBulgarian, 0x0402)           \
  X(lnCatalan, 0x0403)             \
  X(lnTraditionalChinese, 0x0404)  \
  X(lnCzech, 0x0405)               \
  X(lnDanish, 0x0406)              \
  X(lnGerman, 0x0407)              \
  X(lnGreek, 0x0408)               \
  X(lnUSEnglish, 0x0409)           \
  X(lnCastilianSpanish, 0x040A)    \
  X(lnFinnish, 0x040B)             \
  X(lnFrench, 0x040C)              \
  X(lnHebrew, 0x040D)              \
  X(lnHungarian, 0x040E)           \
  X(lnIcelandic, 0x040F)           \
  X(lnItalian, 0x0410)             \
  X(lnJapanese, 0x0411)            \
  X(lnKorean, 0x0412)              \
  X(lnDutch, 0x0413)               \
  X(lnNorwegianBokmal, 0x0414)     \
  X(lnPolish, 0x0415)              \
  X(lnBrazilianPortuguese, 0x0416) \
  X(lnRhaetoRomanic, 0x0417)       \
  X(lnRomanian, 0x0418)            \
  X(lnRussian, 0x0419)             \
  X(lnCroatoSerbian, 0x041A)       \
  X(lnSlovak, 0x041B)              \
  X(lnAlbanian, 0x041C)            \
  X(lnSwedish, 0x041D)             \
  X(lnThai, 0x041E)                \
  X(lnTurkish, 0x041F)             \
  X(lnUrdu, 0x0420)                \
  X(lnBahasa, 0x0421)              \
  X(lnSimplifiedChinese, 0x0804)   \
  X(lnSwissGerman, 0x0807)         \
  X(lnUKEnglish, 0x0809)           \
  X(lnMexicanSpanish, 0x080A)      \
  X(lnBelgianFrench, 0x080C)       \
  X(lnSwissItalian, 0x0810)        \
  X(lnBelgianDutch, 0x0813)        \
  X(lnNorwegianNynorsk, 0x0814)    \
  X(lnPortuguese, 0x0816)          \
  X(lnSerboCroatian, 0x081A)       \
  X(lnCanadianFrench, 0x0C0C)      \
  X(lnSwissFrench, 0x100C)

// Each character set is listed with its code page in the enumeration's order. One list feeds both
// kCodePages and the enum names, so name and number cannot drift apart.
#define VERSION_CHARACTER_SETS(X) \
  X(csASCII, 0)                   \
  X(csJapan, 932)                 \
  X(csKorea, 949)                 \
  X(csTaiwan, 950)                \
  X(csUnicode, 1200)              \
  X(csLatin2, 1250)               \
  X(csCyrillic, 1251)             \
  X(csMultilingual, 1252)         \
  X(csGreek, 1253)                \
  X(csTurkish, 1254)              \
  X(csHebrew, 1255)               \
  X(csArabic, 1256)
// clang-format on

#define ENUM_MEMBER(name, number) {#name, name},
#define ENUM_NUMBER(name, number) number,

// Expanding the lists with ENUM_NUMBER gives the numbers in enumeration order, so an enumeration
// value indexes its own number directly.
constexpr std::uint16_t kLanguageIds[] = {VERSION_LANGUAGES(ENUM_NUMBER)};
constexpr std::uint16_t kCodePages[] = {VERSION_CHARACTER_SETS(ENUM_NUMBER)};
// These fail the build when a list and its enumeration differ in length, which LanguageId and
// CodePage rely on for indexing.
static_assert(std::size(kLanguageIds) == lnSwissFrench + 1);
static_assert(std::size(kCodePages) == csArabic + 1);

// The result is four uppercase hex digits, zero-padded. They are filled from the last position
// while value is shifted right by one digit each step, so 0x409 gives "0409" and 0x4E4 gives
// "04E4".
std::string Hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

}  // namespace

namespace version_resource {
const TEnumInfo& EnumInfoOf(TLanguage) {
  // The info is built once, on first use, from the same list as kLanguageIds, so each name pairs
  // with the value whose number sits at the same index.
  static const TEnumInfo info("TLanguage", {VERSION_LANGUAGES(ENUM_MEMBER)});
  return info;
}
}  // namespace version_resource

const TEnumInfo& EnumInfoOf(TCharacterSet) {
  static const TEnumInfo info("TCharacterSet", {VERSION_CHARACTER_SETS(ENUM_MEMBER)});
  return info;
}

const TEnumInfo& EnumInfoOf(TOverwriteType) {
  static const TEnumInfo info("TOverwriteType", {{"owAlways", owAlways},
                                                 {"owNever", owNever},
                                                 {"owVersion", owVersion},
                                                 {"owDate", owDate},
                                                 {"owVersionDate", owVersionDate}});
  return info;
}

std::uint16_t LanguageId(TLanguage language) {
  // A value beyond the table raises Exception with an empty message instead of reading past the
  // array.
  if (static_cast<std::size_t>(language) >= std::size(kLanguageIds)) throw Exception("");
  return kLanguageIds[language];
}

std::uint16_t CodePage(TCharacterSet characterSet) {
  // This is the same guard as LanguageId: the cast to size_t turns any value outside the
  // enumeration into an index that is too large.
  if (static_cast<std::size_t>(characterSet) >= std::size(kCodePages)) throw Exception("");
  return kCodePages[characterSet];
}

std::string StringTablePath(TLanguage language, TCharacterSet characterSet) {
  // For example, language 0x0409 with code page 1252 (hex 04E4) gives "\StringFileInfo\040904E4\".
  // A value name is appended to this path to query one text.
  return "\\StringFileInfo\\" + Hex4(LanguageId(language)) + Hex4(CodePage(characterSet)) + "\\";
}

std::string FormatVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
  return std::to_string(mostSignificant >> 16) + "." + std::to_string(mostSignificant & 0xFFFF) +
         "." + std::to_string(leastSignificant >> 16) + "." +
         std::to_string(leastSignificant & 0xFFFF);
}

std::string FileOSText(std::uint32_t fileOS) {
  // Only the listed values have names. Any other value, including combinations not listed, gives
  // "Unknown".
  switch (fileOS) {
    case 0x1:
      return "Windows 3.0 or later";
    case 0x2:
      return "16 bit OS/2 Presentation Manager";
    case 0x3:
      return "32 bit OS/2 Presentation Manager";
    case 0x4:
      return "32 bit Windows";
    case 0x10000:
      return "MS-Dos";
    case 0x10001:
      return "Windows 3.0 or later with MS-Dos";
    case 0x10004:
      return "32 bit Windows with MS-Dos";
    case 0x20000:
      return "16 bit OS/2";
    case 0x20002:
      return "16 bit OS/2 with Presentation Manager";
    case 0x30000:
      return "32 bit OS/2";
    case 0x30003:
      return "32 bit OS/2 with Presentation Manager";
    case 0x40000:
      return "Windows NT";
    case 0x40004:
      return "Windows NT with 32 bit Windows";
    default:
      return "Unknown";
  }
}

std::string FileTypeText(std::uint32_t fileType) {
  switch (fileType) {
    case 1:
      return "Application";
    case 2:
      return "Dynamic-Link Library";
    case 3:
      return "Device Driver";
    case 4:
      return "Font";
    case 5:
      return "Virtual Device Driver";
    case 7:
      return "Static-Link Library";
    default:
      return "Unknown";
  }
}

std::string FileSubTypeText(std::uint32_t fileType, std::uint32_t fileSubType) {
  // Sub-types are named only for type 3 and type 4, counted from 1. Every other type gives an
  // empty text rather than "Unknown".
  if (fileType == 3) {
    static constexpr const char* kDrivers[] = {
        "Printer", "Keyboard", "Language",    "Display", "Mouse",
        "Network", "System",   "Installable", "Sound",   "Communications"};
    // This range check keeps sub-type 0, and any value past the table, from indexing the array.
    // For example, type 3 with sub-type 10 gives "Communications".
    if (fileSubType >= 1 && fileSubType <= std::size(kDrivers)) return kDrivers[fileSubType - 1];
    return "Unknown";
  }
  if (fileType == 4) {
    static constexpr const char* kFonts[] = {"Raster", "Vector", "TrueType"};
    if (fileSubType >= 1 && fileSubType <= std::size(kFonts)) return kFonts[fileSubType - 1];
    return "Unknown";
  }
  return "";
}

std::optional<double> DosDateTimeToDays(std::uint16_t dosDate, std::uint16_t dosTime) {
  // The DOS date holds year minus 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in
  // bits 0 to 4. The time holds hours, minutes and halved seconds. For example, date 0x5021 gives
  // year 1980+40 = 2020, month 1, day 1.
  return EncodeDateTime(1980 + (dosDate >> 9), (dosDate >> 5) & 0xF, dosDate & 0x1F, dosTime >> 11,
                        (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
}

std::optional<TDosDateTime> DaysToDosDateTime(double days) {
  // Day 29221 is 1 January 1980; the year is checked below, this bound keeps the sums small.
  if (!(days >= 29221.0 && days < 100000.0)) return std::nullopt;
  // Rounding to whole seconds before the day is split lets a value a fraction of a second before
  // midnight become the next day at 00:00:00, instead of leaving a fraction behind.
  std::int64_t seconds = std::llround(days * 86400.0);
  std::int64_t day = seconds / 86400;
  seconds -= day * 86400;
  const TCivilDate date = CivilFromDays(day);
  // Seven bits hold the year minus 1980, so only 1980 to 2107 (1980 + 127) can be written.
  if (date.Year < 1980 || date.Year > 2107) return std::nullopt;
  TDosDateTime dos;
  dos.Date = static_cast<std::uint16_t>((date.Year - 1980) << 9 | date.Month << 5 | date.Day);
  const auto hour = static_cast<unsigned>(seconds / 3600);
  const auto minute = static_cast<unsigned>(seconds / 60 % 60);
  const auto second = static_cast<unsigned>(seconds % 60);
  // DOS time keeps seconds in two-second steps, so the odd second is dropped. For example,
  // 13:45:31 is stored as 13<<11 | 45<<5 | 15 and reads back as 13:45:30.
  dos.Time = static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
  return dos;
}

std::string BoundedVersionText(const char* text, std::size_t length, const char* block,
                               std::size_t blockSize) {
  // The result is the text up to its first zero byte, or all length bytes when there is none,
  // taken only when the whole range lies in the block. Any other case gives an empty text.
  if (text == nullptr || block == nullptr) return {};
  // Compared as addresses: a pointer outside the block must not be formed into a range.
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const auto at = reinterpret_cast<std::uintptr_t>(text);
  // The start is checked to be no earlier than the block, then no later than its end, and only
  // then is the remaining room computed. The subtraction therefore cannot wrap when length is
  // compared with it.
  if (at < begin || at - begin > blockSize || length > blockSize - (at - begin)) return {};
  const void* zero = std::memchr(text, '\0', length);
  return std::string(text, zero ? static_cast<const char*>(zero) - text : length);
}

TNewerResult DecideOverwrite(TOverwriteType mode, const TOverwriteFacts& facts) {
  // Each fact is a callback that runs only when the mode needs it, so owAlways reads nothing and
  // owNever only checks that the destination exists. The destination date is asked only after the
  // incoming date was read, which IsFileNewerByName relies on because incomingDate opens both
  // files.
  auto byDate = [&]() -> TNewerResult {
    const std::optional<double> incoming = facts.incomingDate();
    if (!incoming) return nrError;
    const std::optional<double> destination = facts.destinationDate();
    if (!destination) return nrError;
    if (*incoming > *destination) return nrNewer;
    if (*incoming < *destination) return nrOlder;
    return nrSame;
  };
  // The incoming side first: the last file read stays in the shared reader.
  auto versionOrder = [&] {
    const std::string incoming = facts.incomingVersion();
    const std::string destination = facts.destinationVersion();
    return TVersionResource::CompareVersions(incoming, destination);
  };
  auto byVersion = [](std::uint8_t order) {
    // CompareVersions gives 0 for equal, 1 when the incoming version is higher and 2 when the
    // destination's is.
    return order == 0 ? nrSame : order == 1 ? nrNewer : nrOlder;
  };
  switch (mode) {
    case owAlways:
      return nrNewer;
    case owNever:
      // With owNever, an existing destination is reported as newer than the incoming file, so it
      // is kept. A missing destination still lets the file be written.
      return facts.destinationExists() ? nrOlder : nrNewer;
    case owVersion:
      return byVersion(versionOrder());
    case owDate:
      return byDate();
    case owVersionDate: {
      const std::uint8_t order = versionOrder();
      // Equal versions fall back to the dates, and different versions decide alone. A date error
      // therefore matters only when the versions are equal.
      return order == 0 ? byDate() : byVersion(order);
    }
  }
  // This line is reached only for a mode outside the enumeration.
  return nrError;
}

std::uint8_t TVersionResource::CompareVersions(std::string_view a, std::string_view b) {
  // Dot-separated parts are compared in turn from the first. A pair that both parse as int32
  // compare as numbers, and any other pair compares as bytes. For example, "1.10" against "1.9"
  // gives 1 because 10 > 9.
  for (std::int32_t i = 1;; ++i) {
    const std::string partA = GetToken(a, i, '.');
    const std::string partB = GetToken(b, i, '.');
    // The side that runs out of parts first counts as lower. For example, "1.2" against "1.2.0"
    // gives 2, and only two versions that run out together are equal.
    if (partA.empty() || partB.empty()) {
      if (partA.empty() && partB.empty()) return 0;
      return partB.empty() ? 1 : 2;
    }
    const std::optional<std::int32_t> numberA = StrictInt32(partA);
    const std::optional<std::int32_t> numberB = StrictInt32(partB);
    if (numberA && numberB) {
      if (*numberB > *numberA) return 2;
      if (*numberA > *numberB) return 1;
    } else {
      const int order = partA.compare(partB);  // bytes as unsigned char: ordinal
      if (order < 0) return 2;
      if (order > 0) return 1;
    }
  }
}

IMPLEMENT_CLASS(TVersionInfo)

void TVersionInfo::DescribeClass(TClassBuilder<TVersionInfo>& c) {
  // Each property is bound to the TVersionInfo data member of the same name, used both to read and
  // to write it.
  c.Property("Comment", &TVersionInfo::Comment, &TVersionInfo::Comment);
  c.Property("CompanyName", &TVersionInfo::CompanyName, &TVersionInfo::CompanyName);
  c.Property("FileDescription", &TVersionInfo::FileDescription, &TVersionInfo::FileDescription);
  c.Property("FileVersion", &TVersionInfo::FileVersion, &TVersionInfo::FileVersion);
  c.Property("InternalName", &TVersionInfo::InternalName, &TVersionInfo::InternalName);
  c.Property("LegalCopyright", &TVersionInfo::LegalCopyright, &TVersionInfo::LegalCopyright);
  c.Property("LegalTradeMarks", &TVersionInfo::LegalTradeMarks, &TVersionInfo::LegalTradeMarks);
  c.Property("OriginalFileName", &TVersionInfo::OriginalFileName, &TVersionInfo::OriginalFileName);
  c.Property("PrivateBuild", &TVersionInfo::PrivateBuild, &TVersionInfo::PrivateBuild);
  c.Property("ProductName", &TVersionInfo::ProductName, &TVersionInfo::ProductName);
  c.Property("ProductVersion", &TVersionInfo::ProductVersion, &TVersionInfo::ProductVersion);
  c.Property("SpecialBuild", &TVersionInfo::SpecialBuild, &TVersionInfo::SpecialBuild);
  c.Property("FileOS", &TVersionInfo::FileOS, &TVersionInfo::FileOS);
  c.Property("FileType", &TVersionInfo::FileType, &TVersionInfo::FileType);
  c.Property("FileSubType", &TVersionInfo::FileSubType, &TVersionInfo::FileSubType);
}

#ifdef _WIN32

namespace {

// A file handle closed on every path.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    // Only a valid handle is closed, so wrapping a failed CreateFileA result is harmless.
    if (Valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opened for reading, sharing everything; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenShared(const std::string& fileName) {
  // Sharing read, write and delete lets the file be opened while other handles to it are open.
  return CreateFileA(fileName.c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The local modification time of an open file in day-count form; nullopt when it cannot be read.
std::optional<double> ModificationDate(const FileHandle& file) {
  FILETIME written, local;
  WORD dosDate = 0, dosTime = 0;
  // The last-write time is made local and then put into DOS form. The result has two-second
  // precision, the same form that SetHandleModificationDays writes back.
  if (!GetFileTime(file.Get(), nullptr, nullptr, &written)) return std::nullopt;
  if (!FileTimeToLocalFileTime(&written, &local)) return std::nullopt;
  if (!FileTimeToDosDateTime(&local, &dosDate, &dosTime)) return std::nullopt;
  return DosDateTimeToDays(dosDate, dosTime);
}

bool DestinationExists(const std::string& destFile) {
  // A blank name counts as absent without asking the file system.
  return !IsBlank(destFile) && GetFileAttributesA(destFile.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string FileVersionOf(const std::string& fileName) {
  // The reading goes through the shared resource, created here when missing. Setting the file name
  // rereads it, replacing the info of whatever file was read before.
  if (!GlobalVersionResource) GlobalVersionResource = std::make_unique<TVersionResource>(nullptr);
  GlobalVersionResource->SetFileName(fileName);
  return GlobalVersionResource->VersionInfo()->FileVersion;
}

std::string OwnPath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    // GetModuleFileNameA fills the whole buffer when the path is cut short. The buffer therefore
    // doubles from MAX_PATH until the length is smaller, giving up once it reaches 32768
    // characters; a failure gives an empty path.
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace

IMPLEMENT_CLASS(TVersionResource)

void TVersionResource::DescribeClass(TClassBuilder<TVersionResource>& c) {
  c.Property("FileName", &TVersionResource::FileName, &TVersionResource::SetFileName);
  c.Property("Language", &TVersionResource::Language, &TVersionResource::SetLanguage);
  c.Property("CharacterSet", &TVersionResource::CharacterSet, &TVersionResource::SetCharacterSet);
  c.Property("VersionInfo", &TVersionResource::VersionInfo);
}

// The default file is the running module. It is read at construction, so a new resource describes
// the program itself until FileName is set.
TVersionResource::TVersionResource(TComponent* owner)
    : TComponent(owner), versionInfo_(std::make_unique<TVersionInfo>()), fileName_(OwnPath()) {
  ReadVersionInfo();
}

TVersionResource::~TVersionResource() { versionInfo_.reset(); }

// Each setter stores its value and then rereads, so VersionInfo matches the current file, language
// and character set.
void TVersionResource::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  ReadVersionInfo();
}

void TVersionResource::SetLanguage(TLanguage language) {
  // A value outside the enumeration raises before it is kept.
  if (static_cast<std::uint8_t>(language) > lnSwissFrench) throw Exception("");
  language_ = language;
  ReadVersionInfo();
}

void TVersionResource::SetCharacterSet(TCharacterSet characterSet) {
  // A value outside the enumeration raises before it is stored, so CodePage never sees it.
  if (static_cast<std::uint8_t>(characterSet) > csArabic) throw Exception("");
  characterSet_ = characterSet;
  ReadVersionInfo();
}

void TVersionResource::ReadVersionInfo() {
  TVersionInfo& info = *versionInfo_;
  // The info is reset first, so every early return below leaves all texts empty instead of the
  // previous file's values.
  info = TVersionInfo();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName_.c_str(), &handle);
  // A size of zero means the file cannot be read or has no version resource.
  if (size == 0) return;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(fileName_.c_str(), 0, size, block.data())) return;

  void* found = nullptr;
  UINT length = 0;
  // The root path "\\" asks for the fixed block with the numeric versions and types.
  if (!VerQueryValueA(block.data(), "\\", &found, &length)) return;
  // The fixed block must lie whole inside the resource's own length (the rest of the buffer
  // is room for converted texts, or whatever followed the resource in the file) and carry its
  // signature.
  std::uint16_t declared = 0;
  // The first 16-bit word of the block is the resource's declared length. For a block shorter than
  // two bytes, fewer bytes are copied and the rest of declared stays zero.
  std::memcpy(&declared, block.data(), std::min<std::size_t>(sizeof declared, block.size()));
  const std::size_t resourceSize = std::min<std::size_t>(declared, block.size());
  const auto foundAt = reinterpret_cast<std::uintptr_t>(found);
  const auto blockAt = reinterpret_cast<std::uintptr_t>(block.data());
  // The short sizes are tested before the subtraction, so it cannot wrap. For example, with the
  // 52-byte fixed block and resourceSize 900, found may start at most 848 bytes into the block.
  if (length < sizeof(VS_FIXEDFILEINFO) || resourceSize < sizeof(VS_FIXEDFILEINFO) ||
      foundAt < blockAt || foundAt - blockAt > resourceSize - sizeof(VS_FIXEDFILEINFO)) {
    return;
  }
  VS_FIXEDFILEINFO fixed;
  // The block is copied rather than cast, so where it sits in the buffer does not matter for
  // alignment.
  std::memcpy(&fixed, found, sizeof fixed);
  // A block without this signature leaves every text empty, as after the reset.
  if (fixed.dwSignature != 0xFEEF04BD) return;

  info.FileVersion = FormatVersion(fixed.dwFileVersionMS, fixed.dwFileVersionLS);
  info.ProductVersion = FormatVersion(fixed.dwProductVersionMS, fixed.dwProductVersionLS);
  info.FileOS = FileOSText(fixed.dwFileOS);
  info.FileType = FileTypeText(fixed.dwFileType);
  info.FileSubType = FileSubTypeText(fixed.dwFileType, fixed.dwFileSubtype);

  // Texts come only from the table of the chosen language and character set. A file without that
  // table leaves them empty while the fixed values above stay filled.
  const std::string table = StringTablePath(language_, characterSet_);
  struct Value {
    const char* name;
    std::string TVersionInfo::*text;
  };
  // The resource name "Comments" fills Comment, and every other name matches its member.
  static constexpr Value kValues[] = {
      {"Comments", &TVersionInfo::Comment},
      {"CompanyName", &TVersionInfo::CompanyName},
      {"FileDescription", &TVersionInfo::FileDescription},
      {"InternalName", &TVersionInfo::InternalName},
      {"LegalCopyright", &TVersionInfo::LegalCopyright},
      {"LegalTradeMarks", &TVersionInfo::LegalTradeMarks},
      {"OriginalFileName", &TVersionInfo::OriginalFileName},
      {"PrivateBuild", &TVersionInfo::PrivateBuild},
      {"ProductName", &TVersionInfo::ProductName},
      {"ProductVersion", &TVersionInfo::ProductVersion},
      {"SpecialBuild", &TVersionInfo::SpecialBuild},
  };
  for (const Value& value : kValues) {
    // These are reset before each query, so a failed query cannot leave the previous value's
    // pointer behind.
    found = nullptr;
    length = 0;
    if (VerQueryValueA(block.data(), (table + value.name).c_str(), &found, &length)) {
      // The returned pointer and length are used only when they lie inside the block. The text
      // also ends at its first zero byte.
      info.*value.text =
          BoundedVersionText(static_cast<const char*>(found), length, block.data(), block.size());
    }
  }
}

// The incoming side is the source file on disk, read for its version and its date.
TNewerResult TVersionResource::IsFileNewerByName(const std::string& sourceFile,
                                                 const std::string& destFile, TOverwriteType mode) {
  if (!GlobalVersionResource) GlobalVersionResource = std::make_unique<TVersionResource>(nullptr);
  // Both files stay open until the decision is made, as the comparison of their dates needs.
  std::optional<FileHandle> source, dest;
  TOverwriteFacts facts;
  facts.destinationExists = [&] { return DestinationExists(destFile); };
  facts.incomingVersion = [&] { return FileVersionOf(sourceFile); };
  facts.destinationVersion = [&] { return FileVersionOf(destFile); };
  // incomingDate opens both files and keeps them open in source and dest until the function
  // returns. destinationDate reuses dest, so it has nothing to read unless incomingDate ran first.
  facts.incomingDate = [&]() -> std::optional<double> {
    source.emplace(OpenShared(sourceFile));
    dest.emplace(OpenShared(destFile));
    // If either file cannot be opened, the result is nullopt, and DecideOverwrite then gives
    // nrError without asking for the destination date.
    if (!source->Valid() || !dest->Valid()) return std::nullopt;
    return ModificationDate(*source);
  };
  facts.destinationDate = [&]() -> std::optional<double> {
    if (!dest || !dest->Valid()) return std::nullopt;
    return ModificationDate(*dest);
  };
  return DecideOverwrite(mode, facts);
}

// The incoming side comes from stored values: storedVersion and storedDate stand for it and no
// source file is opened. Only the destination is read from disk.
TNewerResult TVersionResource::IsFileNewerByInfo(const std::string& storedVersion,
                                                 const std::string& destFile, double storedDate,
                                                 TOverwriteType mode) {
  if (!GlobalVersionResource) GlobalVersionResource = std::make_unique<TVersionResource>(nullptr);
  TOverwriteFacts facts;
  facts.destinationExists = [&] { return DestinationExists(destFile); };
  facts.incomingVersion = [&] { return storedVersion; };
  facts.destinationVersion = [&] { return FileVersionOf(destFile); };
  facts.incomingDate = [&]() -> std::optional<double> { return storedDate; };
  facts.destinationDate = [&]() -> std::optional<double> {
    // The destination is opened only for its date and closed when this lambda returns.
    const FileHandle dest(OpenShared(destFile));
    if (!dest.Valid()) return std::nullopt;
    return ModificationDate(dest);
  };
  return DecideOverwrite(mode, facts);
}

// The result is nullopt when the file cannot be opened or its time cannot be read or converted.
std::optional<double> FileModificationDays(const std::string& fileName) {
  const FileHandle file(OpenShared(fileName));
  if (!file.Valid()) return std::nullopt;
  return ModificationDate(file);
}

bool SetHandleModificationDays(void* file, double days) {
  // This works like ModificationDate run backwards: days become a local DOS date-time in
  // two-second steps, limited to 1980 to 2107, then UTC, then the last-write time. A value outside
  // that range, or any failing step, returns false.
  const std::optional<TDosDateTime> dos = DaysToDosDateTime(days);
  if (!dos) return false;
  FILETIME local, written;
  if (!DosDateTimeToFileTime(dos->Date, dos->Time, &local)) return false;
  if (!LocalFileTimeToFileTime(&local, &written)) return false;
  return SetFileTime(file, nullptr, nullptr, &written) != 0;
}

bool SetFileModificationDays(const std::string& fileName, double days) {
  // Only attribute-writing access is asked for, which is what SetFileTime needs.
  const FileHandle file(CreateFileA(fileName.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && SetHandleModificationDays(file.Get(), days);
}

// This is made during static initialisation and reads the running module. The routines above make
// it again when it is missing.
std::unique_ptr<TVersionResource> GlobalVersionResource =
    std::make_unique<TVersionResource>(nullptr);

#endif
