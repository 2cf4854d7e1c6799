// The deflate stream and the bounded inflate loop: round trips at every level, progress per
// output buffer, streams cut or damaged, output held to the stored size, and (natively) an
// archive of deflated entries read back by an independent zlib.
#include "installer/components/archive/routines_Compression.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "installer/components/archive/routines_ArchiveFormat.h"
#include "routines/exceptions_Tamberly.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Mixed(std::size_t size, std::uint32_t seed) {
  TBytes bytes(size);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = (i / 3000) % 2 ? static_cast<std::uint8_t>(x >> 24)
                              : static_cast<std::uint8_t>("archive "[i % 8]);
  }
  return bytes;
}

TBytes Deflate(const TBytes& data, TCompressionLevel level, int* progress = nullptr) {
  TMemoryStream out;
  TCompressionStream zlib(level, out);
  if (progress) zlib.OnProgress = [progress](TCustomZlibStream*) { ++*progress; };
  // Written in uneven pieces, as a file is read.
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t n = std::min<std::size_t>(data.size() - done, 7000);
    zlib.WriteBuffer(data.data() + done, static_cast<std::int32_t>(n));
    done += n;
  }
  EXPECT_EQ(zlib.Position(), static_cast<std::int64_t>(data.size()));
  zlib.Finish();
  return out.Bytes();
}

// Inflates stored into memory, handing input over at most chunk bytes at a time.
TBytes Inflate(const TBytes& stored, std::int64_t fileSize, std::int32_t chunk = kArchiveReadSize,
               std::size_t* largestBlock = nullptr) {
  TBytes out;
  std::size_t at = 0;
  InflateEntry(
      fileSize, "C:\\src\\a.bin",
      [&](std::uint8_t* buffer, std::int32_t capacity) {
        const std::size_t n =
            std::min<std::size_t>({stored.size() - at, static_cast<std::size_t>(capacity),
                                   static_cast<std::size_t>(chunk)});
        std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(at), n, buffer);
        at += n;
        return static_cast<std::int32_t>(n);
      },
      [&](const std::uint8_t* block, std::int32_t count) {
        if (largestBlock) *largestBlock = std::max(*largestBlock, static_cast<std::size_t>(count));
        out.insert(out.end(), block, block + count);
      });
  return out;
}

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

TEST(CompressionStream, RoundTripsAtEveryLevel) {
  const TBytes data = Mixed(300000, 1);
  // The zlib header's level bits (the top two of its second byte) tell the level deflate used:
  // 0 for the fastest and for none, 2 for zlib's default, 3 for its maximum.
  const struct {
    TCompressionLevel level;
    int headerLevel;
  } levels[] = {{colNone, 0}, {colFastest, 0}, {colDefault, 2}, {colMax, 3}};
  for (const auto [level, headerLevel] : levels) {
    SCOPED_TRACE(static_cast<int>(level));
    int progress = 0;
    const TBytes stored = Deflate(data, level, &progress);
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[1] >> 6, headerLevel);
    // One progress step per full 64 KiB output buffer.
    EXPECT_EQ(progress, static_cast<int>(stored.size() / 65536));
    std::size_t largest = 0;
    EXPECT_EQ(Inflate(stored, static_cast<std::int64_t>(data.size()), 1000, &largest), data);
    EXPECT_EQ(largest, static_cast<std::size_t>(kInflateBlockSize));
    if (level == colNone) {
      EXPECT_GT(stored.size(), data.size());
    } else {
      EXPECT_LT(stored.size(), data.size());
    }
  }
  EXPECT_EQ(Inflate(Deflate({}, colMax), 0), TBytes{});
}

TEST(CompressionStream, OutputGoesOnFromItsOwnPositionWhereverTheDestinationWasMoved) {
  // Stored as it is: each write of 70000 bytes fills the 64 KiB output buffer once more.
  const TBytes data = Mixed(140000, 5);
  const TBytes lead = {'l', 'e', 'a', 'd'};
  TMemoryStream out;
  out.WriteBuffer(lead.data(), static_cast<std::int32_t>(lead.size()));
  TCompressionStream zlib(colNone, out);
  zlib.WriteBuffer(data.data(), 70000);
  ASSERT_GT(out.Size(), 4) << "the first buffer went out";
  // Others move the destination between writes: the stream's bytes still follow each other.
  out.SetPosition(0);
  zlib.WriteBuffer(data.data() + 70000, 70000);
  out.SetPosition(1);
  zlib.Finish();
  const TBytes bytes = out.Bytes();
  EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 4), lead);
  EXPECT_EQ(Inflate(TBytes(bytes.begin() + 4, bytes.end()), static_cast<std::int64_t>(data.size())),
            data);
}

TEST(CompressionStream, ReadingAndSeekingAreRefused) {
  TMemoryStream out;
  TCompressionStream zlib(colDefault, out);
  std::uint8_t byte = 0;
  EXPECT_EQ(MessageOf([&] { zlib.Read(&byte, 1); }), "Invalid stream operation");
  EXPECT_EQ(MessageOf([&] { zlib.Seek(1, TSeekOrigin::soBeginning); }), "Invalid stream operation");
  EXPECT_EQ(MessageOf([&] { zlib.Size(); }), "Invalid stream operation");
  EXPECT_EQ(CheckDecompress(1), 1);  // the end of a stream passes
  EXPECT_EQ(MessageOf([] { CheckCompress(-3); }), "error");
}

TEST(InflateEntry, CutDamagedAndMissizedStreamsAreErrors) {
  const TBytes data = Mixed(20000, 2);
  const TBytes stored = Deflate(data, colMax);
  const auto size = static_cast<std::int64_t>(data.size());
  const std::string mismatch = SizeMismatchMessage("C:\\src\\a.bin");
  for (std::size_t length = 0; length < stored.size(); ++length) {
    SCOPED_TRACE(length);
    const TBytes cut(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(length));
    const std::string message = MessageOf([&] { Inflate(cut, size); });
    EXPECT_TRUE(message == mismatch || message == "error") << message;
  }
  // Never more than the stored size is handed on.
  TBytes out;
  EXPECT_EQ(MessageOf([&] { out = Inflate(stored, size - 1); }), mismatch);
  EXPECT_EQ(MessageOf([&] { Inflate(stored, size + 1); }), mismatch);
  TBytes damaged = stored;
  damaged[damaged.size() - 2] ^= 0x10;  // the check value
  EXPECT_EQ(MessageOf([&] { Inflate(damaged, size); }), "error");
}

// The size-mismatch text, letter for letter as the installer has always shown it (two blanks
// between its sentences), with the entry's source path at its end.
TEST(InflateEntry, SizeMismatchMessageKeepsItsWording) {
  const struct {
    const char* sourcePath;
    const char* text;
  } cases[] = {
      {"C:\\src\\a.bin",
       "The decompressed file's size does not match with the actual size of the file.  The file "
       "is C:\\src\\a.bin"},
      {"",
       "The decompressed file's size does not match with the actual size of the file.  The "
       "file is "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sourcePath);
    EXPECT_EQ(SizeMismatchMessage(c.sourcePath), c.text);
  }
}

#ifndef _WIN32
// An archive made by the format layer and the deflate stream, as the add operation makes it,
// read by Python's zlib from the fields at their stated offsets.
TEST(CompressionStream, EntriesInflateWithAnIndependentZlib) {
  const std::vector<TBytes> files = {Mixed(100000, 3), {}, Mixed(5, 4)};
  TMemoryStream archive;
  TArchiveDirectory directory;
  WriteArchiveStart(archive, static_cast<std::int32_t>(files.size()), false);
  std::int64_t position = kDirectoryStartSize;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TBytes stored = Deflate(files[i], i == 0 ? colMax : colFastest);
    TArchiveEntryHeader h;
    h.EntryNumber = static_cast<std::int32_t>(i + 1);
    h.SourcePath.SetText("C:\\src\\file" + std::to_string(i));
    h.FileSize = static_cast<std::int32_t>(files[i].size());
    PlaceSingleEntry(h, position, static_cast<std::int64_t>(stored.size()));
    archive.SetPosition(position);
    WriteEntryHeader(archive, h);
    archive.WriteBuffer(stored.data(), static_cast<std::int32_t>(stored.size()));
    position = h.NextHeader;
  }
  const std::string base = ::testing::TempDir() + "kestrel-archive-" + std::to_string(getpid());
  {
    std::ofstream out(base + ".1", std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.Bytes().data()),
              static_cast<std::streamsize>(archive.Bytes().size()));
  }
  const std::string script =
      "import struct,sys,zlib\n"
      "a=open(sys.argv[1],'rb').read()\n"
      "n=struct.unpack_from('<i',a,0)[0]\n"
      "p=5\n"
      "for i in range(n):\n"
      "  nxt,size,start,packed=struct.unpack_from('<iiii',a,p+124)\n"
      "  d=zlib.decompress(a[start:start+packed])\n"
      "  assert len(d)==size\n"
      "  open(sys.argv[1]+'.out%d'%i,'wb').write(d)\n"
      "  p=nxt\n";
  {
    std::ofstream out(base + ".py");
    out << script;
  }
  ASSERT_EQ(std::system(("python3 " + base + ".py " + base + ".1").c_str()), 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(base + ".1.out" + std::to_string(i), std::ios::binary);
    EXPECT_EQ(TBytes(std::istreambuf_iterator<char>(in), {}), files[i]) << i;
    std::remove((base + ".1.out" + std::to_string(i)).c_str());
  }
  std::remove((base + ".1").c_str());
  std::remove((base + ".py").c_str());
}
#endif

}  // namespace
