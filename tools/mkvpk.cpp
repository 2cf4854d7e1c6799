// mkvpk: writes package files for tests and the demo, lists them, and writes the seed packages
// (valid, truncated and damaged) of the package reader's fuzz target.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Stream.h"
#include "saver/PackageFile.h"
#include "tools/PackageWriter.h"

namespace {

const char kUsage[] =
    "usage: mkvpk OUT.vpk [--interval N] [--shuffle] [--original] [--sound-off]\n"
    "             [--color RRGGBB] [--effects NAME,NAME,...|all|none]\n"
    "             [--url TEXT] [--company TEXT] [--copyright TEXT] [--truncate BYTES]\n"
    "             --picture FILE [--as NAME] [--picture FILE ...] [--music FILE [--as NAME] ...]\n"
    "       mkvpk --list FILE.vpk\n"
    "       mkvpk --seeds DIR\n";

// Index i names slot i of EffectFlags, for parsing --effects and for listing alike, so the order
// must match the flags; the spellings are those accepted on the command line.
const char* const kEffectNames[kEffectFlagCount] = {
    "BlindHorizental", "BlindVertical", "DissolveLarge", "DissolveSmall",
    "LinesHorizental", "LinesVertical", "ZoomIn",        "ZoomOut",
    "SlideDown",       "SlideUp",       "SlideLeft",     "SlideRight",
    "WipeDown",        "WipeUp",        "WipeLeft",      "WipeRight"};

// Usage errors end with status 2; main returns 1 when an Exception escapes.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "mkvpk: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// ASCII letter case is ignored; the casts to unsigned char keep tolower defined for bytes above
// 127.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Accepts only a whole base-10 number in the int32 range. strtoll skips leading blanks, so " 5"
// passes, but anything after the digits is refused.
std::int32_t ParseInt(const std::string& text, const char* what) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
    Fail(std::string("not a number for ") + what + ": " + text);
  }
  return static_cast<std::int32_t>(value);
}

// RRGGBB as written on the web, stored as the colour value with red in the low byte.
std::int32_t ParseColor(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    Fail("a colour is six hexadecimal digits RRGGBB: " + text);
  }
  const unsigned long rgb = std::strtoul(text.c_str(), nullptr, 16);
  return static_cast<std::int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// Every flag is cleared first, so the list replaces the defaults rather than adding to them;
// "none" and "all" are taken only as the whole list.
void ParseEffects(const std::string& list, TPackageHeader& header) {
  header.EffectFlags.fill(0);
  if (SameText(list, "none")) return;
  if (SameText(list, "all")) {
    header.EffectFlags.fill(kEffectOn);
    return;
  }
  std::size_t start = 0;
  // Allowing start == size examines the empty piece after a trailing comma, and an empty piece,
  // like an empty list, fails as an unknown effect.
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    const std::string name =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool found = false;
    for (std::int32_t i = 0; i < kEffectFlagCount; ++i) {
      if (SameText(name, kEffectNames[i])) {
        header.EffectFlags[i] = kEffectOn;
        found = true;
      }
    }
    if (!found) Fail("unknown effect: " + name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// The reader is asked for the header, then the counts, then each entry by index.
int List(const std::string& fileName) {
  TMemoryStream stream(ReadFileBytes(fileName));
  TPackageReader reader(stream);
  const TPackageHeader header = reader.ReadHeader();
  // The colour is printed as stored, red in the low byte, so "--color FF8000" lists as 0x0080FF.
  std::printf("ImageSize %d\nIntervalSeconds %d\nSequential %d\nBackgroundColor 0x%06X\n",
              header.ImageSize, header.IntervalSeconds, header.Sequential,
              static_cast<unsigned>(header.BackgroundColor));
  std::printf("SoundOff %d\nEffects", header.SoundOff);
  for (std::int32_t i = 0; i < kEffectFlagCount; ++i) {
    if (header.EffectFlags[i] == kEffectOn) std::printf(" %s", kEffectNames[i]);
  }
  std::printf("\nAuthorUrl '%s'\nAuthorCompany '%s'\nAuthorCopyright '%s'\n",
              header.AuthorUrl.Text().c_str(), header.AuthorCompany.Text().c_str(),
              header.AuthorCopyright.Text().c_str());
  const TPackageCounts counts = reader.ReadCounts();
  std::printf("PictureCount %d\nMusicCount %d\n", counts.PictureCount, counts.MusicCount);
  // Entries are numbered across both lists, pictures first, so music i is entry PictureCount + i.
  for (std::int32_t i = 0; i < counts.PictureCount + counts.MusicCount; ++i) {
    const TPackageEntry entry = reader.ReadEntry(i);
    std::printf("%s %d: '%s' %d bytes at %d\n", i < counts.PictureCount ? "picture" : "music", i,
                entry.EntryName.c_str(), entry.DataSize, entry.DataOffset);
  }
  return 0;
}

// A tiny Windows bitmap file (2 x 2, 24 bits): enough bytes to look like a picture.
TFileBytes SampleBitmap() {
  TFileBytes bmp(70, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PatchInt32(bmp, 2, 70);
  PatchInt32(bmp, 10, 54);
  PatchInt32(bmp, 14, 40);
  PatchInt32(bmp, 18, 2);
  PatchInt32(bmp, 22, 2);
  PatchInt32(bmp, 26, 1 | 24 << 16);
  PatchInt32(bmp, 34, 16);
  for (std::size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<std::uint8_t>(i * 37);
  return bmp;
}

// The valid seed has two pictures and two music entries, one with an upper-case extension and one
// whose name ends in a blank.
int WriteSeeds(const std::string& dir) {
  TPackageWriter writer;
  writer.Header.AuthorUrl.SetText("http://example.invalid/");
  writer.Header.AuthorCompany.SetText("Seed Company");
  writer.AddPicture("one.bmp", SampleBitmap());
  writer.AddPicture("two.JPG", TFileBytes{0xFF, 0xD8, 0xFF, 0xD9});
  writer.AddMusic("tune.mid", TFileBytes(40, 0x4D));
  writer.AddMusic("song.mp3 ", TFileBytes(64, 0xFF));
  const TFileBytes valid = writer.Build();
  WriteFileBytes(dir + "/valid.vpk", valid);
  WriteFileBytes(dir + "/empty.vpk", TPackageWriter().Build());

  // Cut inside the header, the counts, the directory and the data.
  for (std::size_t cut : {std::size_t{700}, std::size_t{1100}, std::size_t{1150}, std::size_t{1300},
                          valid.size() - 10}) {
    WriteFileBytes(dir + "/truncated-" + std::to_string(cut) + ".vpk",
                   TFileBytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut)));
  }

  // One 32-bit value written over the valid package at offset.
  struct Damage {
    const char* name;
    std::size_t offset;
    std::int32_t value;
  };
  // The directory starts at kPackageDirectoryOffset, so one entry size on is the second entry.
  const std::size_t entry1 = kPackageDirectoryOffset + kPackageEntrySize;
  const Damage damages[] = {
      {"negative-pictures", kPackageCountsOffset + kPictureCountOffset, -1},
      {"negative-music", kPackageCountsOffset + kMusicCountOffset, INT32_MIN},
      {"huge-count", kPackageCountsOffset + kPictureCountOffset, INT32_MAX},
      {"offset-beyond", entry1 + kEntryDataOffsetOffset, 0x7FFFFFF0},
      {"size-beyond", entry1 + kEntryDataSizeOffset, 0x7FFFFFF0},
      {"negative-offset", entry1 + kEntryDataOffsetOffset, -4},
      {"name-length", entry1 + kEntryNameOffset, 0x7FFFFFFF},
  };
  // Each damage goes into a fresh copy, so every seed differs from the valid package in that one
  // value only.
  for (const Damage& damage : damages) {
    TFileBytes bytes = valid;
    PatchInt32(bytes, damage.offset, damage.value);
    WriteFileBytes(dir + "/" + damage.name + ".vpk", bytes);
  }

  // A package whose names have a path step or a colon after the dot.
  TPackageWriter escape;
  escape.AddPicture("x.\\..\\evil", SampleBitmap());
  escape.AddMusic("y.a:b", TFileBytes(8, 1));
  WriteFileBytes(dir + "/bad-extension.vpk", escape.Build());
  return 0;
}

// Options are read in order, but files are added only after all are read, so --as can still rename
// the item before it and header options may come anywhere.
int Write(int argc, char** argv) {
  TPackageWriter writer;
  // Negative means the package is written whole.
  std::int64_t truncate = -1;
  // Which list the last --picture or --music went to, so --as can rename it.
  enum { kNone, kPicture, kMusic } last = kNone;
  struct Pending {
    bool music;
    std::string file;
    std::string name;
  };
  std::vector<Pending> items;
  const std::string out = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and moves i past it; an option in last place
    // fails.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--interval") {
      writer.Header.IntervalSeconds = ParseInt(value(), "--interval");
    } else if (arg == "--shuffle") {
      writer.Header.Sequential = 0;
    } else if (arg == "--original") {
      writer.Header.ImageSize = kImageSizeOriginal;
    } else if (arg == "--sound-off") {
      writer.Header.SoundOff = 1;
    } else if (arg == "--color") {
      writer.Header.BackgroundColor = ParseColor(value());
    } else if (arg == "--effects") {
      ParseEffects(value(), writer.Header);
    } else if (arg == "--url") {
      writer.Header.AuthorUrl.SetText(value());
    } else if (arg == "--company") {
      writer.Header.AuthorCompany.SetText(value());
    } else if (arg == "--copyright") {
      writer.Header.AuthorCopyright.SetText(value());
    } else if (arg == "--truncate") {
      truncate = ParseInt(value(), "--truncate");
    } else if (arg == "--picture" || arg == "--music") {
      // The name stays empty unless --as follows.
      items.push_back({arg == "--music", value(), ""});
      last = arg == "--music" ? kMusic : kPicture;
    } else if (arg == "--as") {
      // --as renames the latest --picture or --music, once: last is reset, so a second --as fails,
      // while other options between them do not.
      if (last == kNone) Fail("--as names the --picture or --music before it");
      items.back().name = value();
      last = kNone;
    } else {
      Fail("unknown option " + arg);
    }
  }
  for (const Pending& item : items) {
    if (item.music) {
      writer.AddMusicFile(item.file, item.name);
    } else {
      writer.AddPictureFile(item.file, item.name);
    }
  }
  TFileBytes bytes = writer.Build();
  // Truncation only shortens; a length at or beyond the package size leaves it whole.
  if (truncate >= 0 && static_cast<std::size_t>(truncate) < bytes.size()) {
    bytes.resize(static_cast<std::size_t>(truncate));
  }
  WriteFileBytes(out, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("no package named");
  const std::string first = argv[1];
  try {
    if (first == "--list") {
      if (argc != 3) Fail("--list takes one package");
      return List(argv[2]);
    }
    if (first == "--seeds") {
      if (argc != 3) Fail("--seeds takes one folder");
      return WriteSeeds(argv[2]);
    }
    // Any other leading option is refused here rather than being taken as the name of the package
    // to write.
    if (first.rfind("--", 0) == 0) Fail("the first argument names the package to write");
    return Write(argc, argv);
  } catch (const Exception& e) {
    std::fprintf(stderr, "mkvpk: %s\n", e.Message().c_str());
    return 1;
  }
}
