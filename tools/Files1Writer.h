// Writes the installer's main archive ("files.1") for tests, the benchmark and the demo: each
// entry's bytes come from a file here, stored under the source path and identifier by which
// the installer asks for it (a line of "files.inf" and a file entry's unique identifier), as
// the installer's build would have stored that file from that path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Exception.h"
#include "installer/components/archive/routines_ArchiveFormat.h"
#include "installer/components/archive/routines_Compression.h"

// A request that would give an archive the installer cannot use, or a file that cannot be read
// or written.
DECLARE_EXCEPTION(EFiles1Error, Exception);

// Identifiers the installer can look an entry up by.
constexpr std::int32_t kFirstCallerId = 0;
constexpr std::int32_t kLastCallerId = kIdTableSize - 1;

struct TFiles1Entry {
  std::int32_t CallerId = 0;
  // The full path the installer asks for; stored as it stands.
  std::string SourcePath;
  // The file whose bytes, date and version text are stored.
  std::string File;
};

// What an entry's header gets from its file: its last-write time as the file system gives it
// (local time, two-second steps) as a day-count date, and the file version of its version
// resource. Windows builds read both the way the archive component does; other builds read
// the date from the file's modification time in the local time zone and store no version text,
// since they have no reader of Windows version resources.
struct TFileFacts {
  TArchiveDate Date;
  std::string VersionText;
};
TFileFacts ReadFileFacts(const std::string& file);  // EFiles1Error when the file has no date

// Writes a single archive holding one entry per element, in order, to archivePath (replaced
// when it exists). Every entry is its own add operation, as the build stores one file entry at
// a time, so each EntryNumber is 1. Raises EFiles1Error before anything is written for an
// identifier outside 0..1999 or one already used, a source path that is blank, longer than 100
// characters, holds ";" (the installer's request ends its path there) or equals another
// (ignoring case), a file that cannot be read or holds 2 GiB or more; ETmbrCompress when the
// archive would outgrow its 32-bit positions; EFiles1Error when the archive cannot be written.
void WriteFiles1(const std::string& archivePath, const std::vector<TFiles1Entry>& entries,
                 TCompressionLevel level = colMax);
