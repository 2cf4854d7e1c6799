// mkfiles1: writes the installer's main archive "files.1" from files here, each entry under
// the identifier and source path the installer asks for, and lists an archive's directory.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "framework/Component.h"
#include "framework/Stream.h"
#include "tools/Files1Writer.h"

namespace {

// Printed after the message of every usage error that Fail reports.
const char kUsage[] =
    "usage: mkfiles1 OUT [--level none|fastest|default|max] --entry ID:SOURCEPATH=FILE ...\n"
    "         ID          the identifier the installer looks the entry up by (0..1999)\n"
    "         SOURCEPATH  the full path the installer asks for (a line of files.inf), up to\n"
    "                     100 characters, without \";\" or \"=\"\n"
    "         FILE        the file whose bytes and date are stored (and, in the Windows\n"
    "                     builds, the file version of its version resource)\n"
    "       mkfiles1 --list ARCHIVE\n";

// Usage errors end the program with status 2, apart from the 1 that main returns when an Exception
// escapes writing or listing.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "mkfiles1: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// "ID:SOURCEPATH=FILE": the identifier ends at the first ":", the source path at the first "="
// after it (a drive letter's ":" belongs to the path).
TFiles1Entry ParseEntry(const std::string& text) {
  // For "7:C:\Dir\a.exe=a.exe" the colon is at 1 and the "=" is the first one after it, so the
  // identifier is "7", the source path "C:\Dir\a.exe" and the file "a.exe"; a source path can hold
  // no "=". With no ":" equals stays npos and the entry is refused.
  const std::size_t colon = text.find(':');
  const std::size_t equals = colon == std::string::npos ? colon : text.find('=', colon + 1);
  // A colon at 0 would leave the identifier empty.
  if (colon == 0 || equals == std::string::npos) Fail("an entry is ID:SOURCEPATH=FILE: " + text);
  const std::string id = text.substr(0, colon);
  // Only digits, and at most four of them, so atoi cannot overflow and the result lies in 0..9999.
  if (id.find_first_not_of("0123456789") != std::string::npos || id.size() > 4) {
    Fail("not an identifier: " + id);
  }
  TFiles1Entry entry;
  entry.CallerId = std::atoi(id.c_str());
  // The length equals - colon - 1 takes exactly the characters between the ":" and the "=".
  entry.SourcePath = text.substr(colon + 1, equals - colon - 1);
  entry.File = text.substr(equals + 1);
  if (entry.File.empty()) Fail("an entry names no file: " + text);
  return entry;
}

TCompressionLevel ParseLevel(const std::string& text) {
  if (SameText(text, "none")) return colNone;
  if (SameText(text, "fastest")) return colFastest;
  if (SameText(text, "default")) return colDefault;
  if (SameText(text, "max")) return colMax;
  // Fail never returns, so no return value is needed after it.
  Fail("not a level: " + text);
}

// Reads the whole archive into memory and prints its directory, read from offset 0, as one line
// per entry.
int List(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFiles1Error("Cannot open the file " + path);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // bad() tells a read failure apart from simply reaching the end of the file.
  if (in.bad()) throw EFiles1Error("Cannot read the file " + path);
  TMemoryStream archive(std::move(bytes));
  const TArchiveDirectory directory = ReadArchiveDirectory(archive, 0);
  std::printf("%zu entries%s\n", directory.Headers.size(), directory.Spanned ? ", spanned" : "");
  for (const TArchiveEntryHeader& header : directory.Headers) {
    std::printf("%4" PRId32 "  %10" PRId32 " bytes  %10" PRId32
                " packed  date %.8f  version '%s'  %s\n",
                header.CallerId, header.FileSize, header.PackedSize, header.FileDate.Days(),
                header.VersionText.Text().c_str(), header.SourcePath.Text().c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // --list is recognised only as the whole command line; anything else is a write.
    if (args.size() == 2 && args[0] == "--list") return List(args[1]);
    // The first argument names the archive to write, so an option in its place is an error.
    if (args.empty() || args[0].rfind("--", 0) == 0) Fail("no archive named");
    std::vector<TFiles1Entry> entries;
    // Without --level the archive is packed at the highest level.
    TCompressionLevel level = colMax;
    for (std::size_t i = 1; i < args.size(); ++i) {
      // Every option takes a value, so an option in last place has none.
      if (i + 1 >= args.size()) Fail("missing value after " + args[i]);
      if (args[i] == "--entry") {
        entries.push_back(ParseEntry(args[++i]));
      } else if (args[i] == "--level") {
        level = ParseLevel(args[++i]);
      } else {
        Fail("unknown argument " + args[i]);
      }
    }
    if (entries.empty()) Fail("no --entry given");
    WriteFiles1(args[0], entries, level);
  } catch (const Exception& failure) {
    std::fprintf(stderr, "mkfiles1: %s\n", failure.Message().c_str());
    return 1;
  }
  return 0;
}
