// Fuzz target over the texts setup reads from its command line, its tracking key and
// files.inf, and over the clean-up batch written from paths: nothing may crash, and what they
// give must keep their promises (a batch line is one command on one quoted path). The input is
// split at NUL bytes into fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "installer/components/run/routines_CleanupBatch.h"
#include "installer/components/run/routines_TrackingKey.h"
#include "installer/dialogs/routines_DialogPlacement.h"
#include "installer/routines_FilesInf.h"
#include "routines/routines_CommandLine.h"

namespace {

// Aborting makes the fuzzer record the input as a failure.
void Require(bool condition) {
  if (!condition) std::abort();
}

// Splits at every NUL, so n NULs give n + 1 fields: an empty input gives one empty field and a
// trailing NUL gives an empty last field. The result is never empty, which CheckBatch's fields[0]
// relies on.
std::vector<std::string> Fields(std::string_view data) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = data.find('\0', start);
    // When no NUL is left, end is npos and substr takes the rest of the data.
    fields.emplace_back(data.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

void CheckCommandLine(const std::string& text) {
  const TSetupCommandLine parsed = ParseSetupCommandLine(text);
  for (std::size_t i = 0; i < InstallSwitchCount; ++i) {
    const auto which = static_cast<TInstallSwitch>(i);
    // A switch the parse did not find must carry no value.
    if (!parsed.switches.Has(which)) Require(parsed.switches.Value(which).empty());
  }
  // An invalid argument leaves no switches set at all.
  if (parsed.invalidArgument) Require(parsed.switches.Switches.Empty());
}

void CheckUnfinished(const std::vector<std::string>& lines) {
  const TUnfinishedEntries read = ParseUnfinishedLines(lines);
  // Each line becomes either an entry or a malformed line, never both and never neither.
  Require(read.entries.size() + read.malformed.size() == lines.size());
  for (const TUnfinishedEntry& entry : read.entries) {
    Require(!entry.subject.empty());
    // Writing an entry back as a line and reading that line must give the same entry.
    Require(ParseUnfinishedLine(UnfinishedLine(entry.subject, UnfinishedKindText(entry.kind))) ==
            entry);
  }
}

void CheckFilesInf(const std::vector<std::string>& lines) {
  const TFilesInfReading read = ReadFilesInf(lines);
  // Exactly one of the files and the refusal is set.
  Require(read.files.has_value() != (read.refusal != nullptr));
  if (read.files) {
    Require(read.files->lines.size() >= 3 && !read.files->productName.empty());
    // The short name derived from the product name must stay within 12 characters.
    Require(ShortSaverName(read.files->productName).size() <= 12);
  }
}

// Every line is a known command followed by one path in quotes, with nothing after it.
void CheckBatch(const std::vector<std::string>& fields) {
  TCleanupBatchInput input;
  input.programPath = fields[0];
  if (fields.size() > 1) input.batchPath = fields[1];
  if (fields.size() > 2) input.sourceDir = fields[2];
  if (fields.size() > 3) input.windowsDir = fields[3];
  if (fields.size() > 4) input.systemDir = fields[4];
  for (std::size_t i = 5; i < fields.size(); ++i) input.installedFileFolders.push_back(fields[i]);
  // The parity of the first field's length picks the platform, so inputs reach both; a length of 3
  // gives wpWin95.
  input.platform = fields[0].size() % 2 ? wpWin95 : wpWinNT;
  const std::string text = CleanupBatchText(input);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    // Every line, the last one too, must end with CRLF.
    Require(end != std::string::npos);
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    const std::size_t quote = line.find('"');
    // The check quote + 1 < line.size() makes the closing quote a different character from the
    // opening one, so a line that is a lone quote fails.
    Require(quote != std::string_view::npos && line.back() == '"' && quote + 1 < line.size());
    const std::string_view command = line.substr(0, quote);
    Require(command == "ERASE " || command == "RMDIR /S /Q " || command == "DELTREE /Y ");
    // The path lies between the opening quote and the last character. For ERASE "a", quote is 6
    // and size is 9, so the path is substr(7, 1), which is "a".
    const std::string_view path = line.substr(quote + 1, line.size() - quote - 2);
    for (char c : path) Require(c != '"' && c != '\r' && c != '\n');
    pos = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs over 64 KiB are skipped.
  if (size > 65536) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> fields = Fields(text);
  // The whole input, NULs included, goes to the command-line parser as one text.
  CheckCommandLine(std::string(text));
  CheckUnfinished(fields);
  CheckFilesInf(fields);
  CheckBatch(fields);
  if (size >= 20) {
    // Reads four bytes as a little-endian int32. The highest offset used is 16, which needs bytes
    // 16 to 19, hence size >= 20.
    auto int32At = [data](std::size_t at) {
      return static_cast<std::int32_t>(std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                       std::uint32_t{data[at + 2]} << 16 |
                                       std::uint32_t{data[at + 3]} << 24);
    };
    const TDialogPlacement dialog{static_cast<TTamberlyDialogPosition>(data[0]), int32At(0),
                                  int32At(4), int32At(8), int32At(12)};
    // Offsets 1 and 2 overlap the others, so one byte feeds several values. Only a crash can fail
    // here, because the result is dropped.
    DialogTopLeft(dialog, TSize{int32At(16), int32At(1)}, int32At(2));
  }
  return 0;
}
