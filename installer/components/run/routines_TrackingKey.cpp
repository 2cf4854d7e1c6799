// The tracking key's entries and values.
#include "installer/components/run/routines_TrackingKey.h"

#include <cmath>

#include "routines/routines_Strings.h"

namespace {

// Only bytes 0x00 to 0x1F count: the cast to unsigned keeps bytes from 0x80 up from reading as
// negative, so non-ASCII characters pass.
bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < ' ') return true;
  }
  return false;
}

// A drive path needs a letter, a colon and a separator, so "C:x" (relative to the drive's current
// folder) fails. A share path needs exactly two leading backslashes followed by a non-backslash.
bool IsFullPath(std::string_view path) {
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool share = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
  return drive || share;
}

}  // namespace

// Nothing in subject is escaped. A ";" inside it survives because the parser splits at the last
// ";": ("C:\a;b.txt", "1") gives "C:\a;b.txt;1".
std::string UnfinishedLine(std::string_view subject, std::string_view data) {
  std::string line(subject);
  line += ';';
  line += data;
  return line;
}

std::string UnfinishedKindText(std::int32_t kind) { return std::to_string(kind); }

std::optional<TUnfinishedEntry> ParseUnfinishedLine(std::string_view line) {
  // A separator at 0 means an empty subject. "C:\a;b.txt;1" splits into subject "C:\a;b.txt" and
  // kind text "1".
  const std::size_t separator = line.rfind(';');
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  const std::optional<std::int32_t> kind = StrictInt32(line.substr(separator + 1));
  if (!kind) return std::nullopt;
  const std::string_view subject = line.substr(0, separator);
  // Only delete-file subjects are checked as paths. Register-server entries and unknown kinds keep
  // any non-empty subject.
  if (*kind == ukDeleteFile && (!IsFullPath(subject) || HasControlCharacter(subject))) {
    return std::nullopt;
  }
  return TUnfinishedEntry{std::string(subject), *kind};
}

// Lines are never dropped: each lands in exactly one of the two lists, both in input order.
TUnfinishedEntries ParseUnfinishedLines(const std::vector<std::string>& lines) {
  TUnfinishedEntries result;
  for (const std::string& line : lines) {
    if (std::optional<TUnfinishedEntry> entry = ParseUnfinishedLine(line)) {
      result.entries.push_back(std::move(*entry));
    } else {
      result.malformed.push_back(line);
    }
  }
  return result;
}

// storedSize widens to 64 bits before the comparison, so a file over 4 GiB never matches. The date
// tolerance of 1e-7 days is about 8.6 ms.
bool TrackingKeyMatches(double storedCreationDate, std::uint32_t storedSize, double fileDate,
                        std::uint64_t fileSize) {
  // A stored NaN compares false and so matches nothing.
  return std::fabs(storedCreationDate - fileDate) < 1e-7 && fileSize == storedSize;
}

std::optional<std::uint32_t> TrackingSizeOf(std::uint64_t fileSize) {
  // 0xFFFFFFFF itself still fits and is returned.
  if (fileSize > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(fileSize);
}

TTmbrLanguage StoredLanguageOr(std::optional<std::int64_t> stored, TTmbrLanguage fallback) {
  // This is a range check against the enumeration's ends, so qlUser (15) is accepted. For example,
  // 16 gives qlVietnamese, while 17 or -1 gives fallback.
  if (!stored || *stored < qlChineseSimplified || *stored > qlVietnamese) return fallback;
  return static_cast<TTmbrLanguage>(*stored);
}
