// Speed and memory of the archive component, each figure beside a reference measured in the
// same run: bare zlib loops over the same data, and a plain copy of the same small files.
//   archive_bench speed  FOLDER   100 MB of mixed files: add and extract against bare loops
//   archive_bench memory FOLDER   peak memory extracting a 1 MB entry, then a 1 GB one
//   archive_bench small  FOLDER   2,000 files of 4 KB: extracted and copied files per second
// FOLDER is made and filled; "speed" leaves its source files in FOLDER\data for the script's
// gzip figures, everything else is deleted again.
#include <windows.h>

#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BareInflate.h"
#include "framework/FileStream.h"
#include "installer/components/archive/cmp_TTmbrCompress.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& action) {
  const auto start = Clock::now();
  action();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of a few runs: the figure least disturbed by the other work on the machine.
// The best of a few runs of each of two actions taken in turn, so that both meet the same load;
// which goes first alternates, so that neither always follows the other's writing. prepare(0)
// and prepare(1) run untimed before each run of the first and the second, so that every run
// starts from the same state.
std::pair<double, double> BestOfEach(
    int runs, const std::function<void()>& first, const std::function<void()>& second,
    const std::function<void(int)>& prepare = [](int) {}) {
  std::pair<double, double> best{1e30, 1e30};
  auto runFirst = [&] {
    prepare(0);
    best.first = std::min(best.first, Seconds(first));
  };
  auto runSecond = [&] {
    prepare(1);
    best.second = std::min(best.second, Seconds(second));
  };
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      runFirst();
      runSecond();
    } else {
      runSecond();
      runFirst();
    }
  }
  return best;
}

// Words, random bytes and runs of one byte, in blocks, so the mix is neither all text nor noise.
TBytes Mixed(std::size_t size, std::uint32_t seed) {
  static const char* kWords[] = {"screen ",  "saver ",  "picture ", "install ", "archive ",
                                 "kestrel ", "window ", "music ",   "the ",     "and "};
  TBytes bytes;
  bytes.reserve(size);
  std::uint32_t x = seed * 2654435761u + 7;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  while (bytes.size() < size) {
    const std::uint32_t kind = next() >> 30;
    const std::size_t block = 4096 + (next() >> 20) % 16384;
    for (std::size_t i = 0; i < block && bytes.size() < size;) {
      if (kind <= 1) {
        for (const char* w = kWords[(next() >> 8) % 10]; *w && bytes.size() < size; ++w, ++i)
          bytes.push_back(static_cast<std::uint8_t>(*w));
      } else if (kind == 2) {
        bytes.push_back(static_cast<std::uint8_t>(next() >> 24));
        ++i;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(seed));
        ++i;
      }
    }
  }
  return bytes;
}

void WriteFileBytes(const std::string& path, const TBytes& bytes) {
  TFileStream file(path, fmCreate);
  file.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

TBytes ReadFileBytes(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyNone);
  TBytes bytes(static_cast<std::size_t>(file.Size()));
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolder(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

std::string Name(const char* stem, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d.bin", stem, i);
  return name;
}

void SetList(TTmbrCompress& archive, const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  archive.SetFilesToProcess(list);
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::printf("FAILED: %s\n", what);
    std::exit(1);
  }
}

// The bare deflate loop: each file read whole and deflated with the same settings, the streams
// written one after the other to one file through the same 64 KiB buffer size.
void BareDeflate(const std::vector<std::string>& files, int level, const std::string& out) {
  TFileStream output(out, fmCreate);
  std::vector<std::uint8_t> buffer(65536);
  for (const std::string& path : files) {
    const TBytes data = ReadFileBytes(path);
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      result = deflate(&z, Z_FINISH);
      output.WriteBuffer(buffer.data(), static_cast<std::int32_t>(buffer.size() - z.avail_out));
    }
    deflateEnd(&z);
  }
}

void Speed(const std::string& folder) {
  const std::string data = folder + "\\data";
  CreateDirectoryA(data.c_str(), nullptr);
  std::vector<std::string> files;
  std::int64_t total = 0;
  for (int i = 0; total < 100 << 20; ++i) {
    const std::size_t size = (256 << 10) + (static_cast<std::size_t>(i) * 7919 % 40) * (48 << 10);
    files.push_back(data + "\\" + Name("mixed", i));
    WriteFileBytes(files.back(), Mixed(size, static_cast<std::uint32_t>(i)));
    total += static_cast<std::int64_t>(size);
  }
  const double megabytes = static_cast<double>(total) / (1 << 20);
  std::printf("speed: %zu mixed files, %.1f MB, level colDefault (zlib 6)\n", files.size(),
              megabytes);

  TTmbrCompress archive(nullptr);
  archive.CompressionLevel = colDefault;
  archive.SetCompressedFile(folder + "\\files.1");
  const auto [ourAdd, bareAdd] = BestOfEach(
      2,
      [&] {
        SetList(archive, files);
        archive.AddFiles(lzcOverwrite, 0);
      },
      [&] { BareDeflate(files, 6, folder + "\\bare.z"); });
  Require(archive.GetFileCount() == static_cast<std::int32_t>(files.size()), "every file added");

  const std::string ours = folder + "\\ours", bare = folder + "\\bare";
  // Both extract into empty folders every time, as an installation does.
  auto emptyFolder = [&](int which) {
    const std::string& folder = which == 0 ? ours : bare;
    RemoveFolder(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
  };
  const auto [ourExtract, bareExtract] = BestOfEach(
      7,
      [&] {
        archive.ExtractDirectory = ours;
        SetList(archive, files);
        archive.Extract();
      },
      [&] { InflateArchiveEntries(archive.CompressedFile(), bare); }, emptyFolder);
  for (std::size_t i = 0; i < files.size(); i += 17) {
    Require(ReadFileBytes(files[i]) == ReadFileBytes(ours + "\\" + ExtractFileName(files[i])),
            "extracted files equal their sources");
  }
  std::printf("  add:     %7.1f MB/s   bare deflate loop %7.1f MB/s   ratio %.2f (goal >= 0.90)\n",
              megabytes / ourAdd, megabytes / bareAdd, bareAdd / ourAdd);
  std::printf("  extract: %7.1f MB/s   bare inflate loop %7.1f MB/s   ratio %.2f (goal >= 0.90)\n",
              megabytes / ourExtract, megabytes / bareExtract, bareExtract / ourExtract);
  RemoveFolder(ours);
  RemoveFolder(bare);
  DeleteFileA((folder + "\\files.1").c_str());
  DeleteFileA((folder + "\\bare.z").c_str());
}

std::size_t PeakPrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakPagefileUsage;
}

// An archive of one entry of size bytes, written through the deflate stream from data made on
// the fly: a 16 KiB block of noise over and over, which zlib stores in little room.
void OneEntryArchive(const std::string& archivePath, const std::string& sourcePath,
                     std::int64_t size) {
  const TBytes block = Mixed(16384, 99);
  TFileStream file(archivePath, fmCreate);
  TArchiveEntryHeader h;
  h.EntryNumber = 1;
  h.FileDate = TArchiveDate::FromDays(44259.5);
  h.SourcePath.SetText(sourcePath);
  h.FileSize = static_cast<std::int32_t>(size);
  WriteArchiveStart(file, 1, false);
  WriteEntryHeader(file, h);
  {
    TCompressionStream zlib(colFastest, file);
    for (std::int64_t done = 0; done < size;) {
      const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(size - done, 16384));
      zlib.WriteBuffer(block.data(), n);
      done += n;
    }
    zlib.Finish();
  }
  PlaceSingleEntry(h, kDirectoryStartSize, file.Size() - kDirectoryStartSize - kEntryHeaderSize);
  file.SetPosition(kDirectoryStartSize);
  WriteEntryHeader(file, h);
}

void Memory(const std::string& folder) {
  std::printf("memory: peak private bytes while extracting one entry\n");
  std::size_t previous = 0;
  for (std::int64_t size : {std::int64_t{1} << 20, std::int64_t{1} << 30}) {
    const std::string archivePath = folder + "\\one.1";
    const std::string source = "C:\\src\\entry.bin";
    OneEntryArchive(archivePath, source, size);
    TTmbrCompress archive(nullptr);
    archive.SetCompressedFile(archivePath);
    archive.ExtractDirectory = folder;
    SetList(archive, {source});
    const double seconds = Seconds([&] { archive.Extract(); });
    TFileStream out(folder + "\\entry.bin", fmOpenRead | fmShareDenyNone);
    Require(out.Size() == size, "the entry extracted whole");
    const std::size_t peak = PeakPrivateBytes();
    std::printf(
        "  %5lld MB entry: peak %7.1f MB (%+.1f MB)  %.1f MB/s\n",
        static_cast<long long>(size >> 20), peak / 1048576.0,
        previous ? (static_cast<double>(peak) - static_cast<double>(previous)) / 1048576.0 : 0.0,
        static_cast<double>(size) / 1048576.0 / seconds);
    previous = peak;
    DeleteFileA((folder + "\\entry.bin").c_str());
    DeleteFileA(archivePath.c_str());
  }
}

void Small(const std::string& folder) {
  const std::string data = folder + "\\small", out = folder + "\\out", copy = folder + "\\copy";
  CreateDirectoryA(data.c_str(), nullptr);
  CreateDirectoryA(out.c_str(), nullptr);
  CreateDirectoryA(copy.c_str(), nullptr);
  std::vector<std::string> files;
  for (int i = 0; i < 2000; ++i) {
    files.push_back(data + "\\" + Name("small", i));
    WriteFileBytes(files.back(), Mixed(4096, static_cast<std::uint32_t>(i)));
  }
  TTmbrCompress archive(nullptr);
  archive.CompressionLevel = colDefault;
  archive.SetCompressedFile(folder + "\\small.1");
  SetList(archive, files);
  archive.AddFiles(lzcOverwrite, 0);
  // Both write new files into empty folders every time, as an installation does.
  auto emptyFolder = [&](int which) {
    const std::string& folder = which == 0 ? out : copy;
    RemoveFolder(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
  };
  const auto [extract, plain] = BestOfEach(
      4,
      [&] {
        archive.ExtractDirectory = out;
        SetList(archive, files);
        archive.Extract();
      },
      [&] {
        for (const std::string& file : files) {
          CopyFileA(file.c_str(), (copy + "\\" + ExtractFileName(file)).c_str(), TRUE);
        }
      },
      emptyFolder);
  Require(ReadFileBytes(files[1234]) == ReadFileBytes(out + "\\" + ExtractFileName(files[1234])),
          "small file extracted");
  std::printf(
      "small: 2000 files of 4 KB: extract %.0f files/s   plain copy %.0f files/s   ratio %.2f "
      "(goal >= 0.70)\n",
      2000 / extract, 2000 / plain, plain / extract);
  RemoveFolder(data);
  RemoveFolder(out);
  RemoveFolder(copy);
  DeleteFileA((folder + "\\small.1").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: archive_bench speed|memory|small FOLDER\n");
    return 2;
  }
  const std::string what = argv[1], folder = argv[2];
  CreateDirectoryA(folder.c_str(), nullptr);
  try {
    if (what == "speed") {
      Speed(folder);
    } else if (what == "memory") {
      Memory(folder);
    } else if (what == "small") {
      Small(folder);
    } else {
      return 2;
    }
  } catch (const Exception& e) {
    std::printf("FAILED: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
