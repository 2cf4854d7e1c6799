// What setup keeps in its tracking key, read back safely: the unfinished entries (work left
// for the next start of Windows, listed as "subject;kind" lines), whether a key belongs to the
// running setup program, and the stored language. Pure, so every rule is tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/components/translator/cmp_TTranslator.h"

// The kinds of unfinished entry that the after-reboot run handles; others are ignored.
enum TUnfinishedKind : std::int32_t {
  ukRegisterServer = 0,  // subject: the Name of an install file whose server waits to register
  ukDeleteFile = 1,      // subject: the full path of a file to delete
};

struct TUnfinishedEntry {
  std::string subject;
  std::int32_t kind;
  friend bool operator==(const TUnfinishedEntry&, const TUnfinishedEntry&) = default;
};

// The line that lists one value of the "Unfinished" key: its name (the subject), ";", its data
// (the kind as decimal text).
std::string UnfinishedLine(std::string_view subject, std::string_view data);
// The value's data for a kind: the kind as decimal text.
std::string UnfinishedKindText(std::int32_t kind);

// One listed line, split at its last ";" (a file name may hold ";"): the kind must be a whole
// decimal number and the subject must not be empty; a file to delete must be a full path
// ("X:\..." or "\\server\share\...") without control characters, since a relative one would
// name a file in whatever folder is current. Nothing for any other line.
std::optional<TUnfinishedEntry> ParseUnfinishedLine(std::string_view line);

// Every listed line read: the well-formed entries in list order, and the malformed lines
// whole, so that the caller can handle the first and then report the second.
struct TUnfinishedEntries {
  std::vector<TUnfinishedEntry> entries;
  std::vector<std::string> malformed;
};
TUnfinishedEntries ParseUnfinishedLines(const std::vector<std::string>& lines);

// Raised (as the install exception) with a malformed line after the well-formed ones are done.
inline constexpr char InvalidUnfinishedEntryFormat[] =
    "There is an invalid entry for the unfinished install list %s";

// Whether a tracking key's "CreationDate" (a day count) and "Size" (a 32-bit value, read as
// unsigned) are the running program file's: the dates differ by less than 1e-7 days and the
// sizes are equal. A file too large for 32 bits matches no key.
bool TrackingKeyMatches(double storedCreationDate, std::uint32_t storedSize, double fileDate,
                        std::uint64_t fileSize);
// The "Size" to store for a program file; nothing when the size does not fit 32 bits.
std::optional<std::uint32_t> TrackingSizeOf(std::uint64_t fileSize);

// The language a stored "Language" value names, or fallback when there is no value or it is
// no language of the translator.
TTmbrLanguage StoredLanguageOr(std::optional<std::int64_t> stored, TTmbrLanguage fallback);
