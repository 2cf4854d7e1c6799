// Tests of TStream's buffer operations and of TMemoryStream.
#include "framework/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/Exception.h"

namespace {

// Copies the characters as bytes. A string_view built with an explicit length keeps embedded zero
// bytes, as the later expected values need.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A stream that moves at most `chunk` bytes per call and accepts at most
// `capacity` bytes in all, to see that the buffer operations loop and fail right.
class TrickleStream : public TStream {
 public:
  TrickleStream(std::vector<std::uint8_t> data, std::int32_t chunk, std::size_t capacity)
      : data_(std::move(data)), chunk_(chunk), capacity_(capacity) {}

  // Moves the smallest of count, chunk and the bytes left. Ten bytes read with a chunk of 3 come
  // back as 3, 3, 3 and then 1. At or past the end, or for a count of zero or less, it returns 0
  // and leaves the position unchanged.
  std::int32_t Read(void* buffer, std::int32_t count) override {
    auto n = static_cast<std::int32_t>(
        std::min<std::int64_t>({count, chunk_, static_cast<std::int64_t>(data_.size()) - pos_}));
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
  }
  // The room left is capacity minus position. Writing past the end grows data_ to the new end.
  // With a capacity of 6 and a chunk of 4, successive writes take 4, then 2, then 0.
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    auto room = static_cast<std::int64_t>(capacity_) - pos_;
    auto n = static_cast<std::int32_t>(std::min<std::int64_t>({count, chunk_, room}));
    if (n <= 0) return 0;
    if (static_cast<std::size_t>(pos_ + n) > data_.size()) {
      data_.resize(static_cast<std::size_t>(pos_ + n));
    }
    std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
  }
  // Nothing here checks the result, so the position may land past the end. The soEnd origin counts
  // from the current size of data_.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                        : origin == TSeekOrigin::soCurrent
                            ? pos_
                            : static_cast<std::int64_t>(data_.size());
    pos_ = base + offset;
    return pos_;
  }
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::int32_t chunk_;
  std::size_t capacity_;
  std::int64_t pos_ = 0;
};

TEST(MemoryStreamTest, WritesGrowTheStreamAndReadsStopAtTheEnd) {
  TMemoryStream stream;
  stream.WriteBuffer("hello", 5);
  EXPECT_EQ(stream.Size(), 5);
  EXPECT_EQ(stream.Position(), 5);
  stream.SetPosition(1);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), "ello");
  // A read that starts at the end returns 0 and leaves the position at 5.
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  EXPECT_EQ(stream.Position(), 5);
}

TEST(MemoryStreamTest, SeekPastTheEndLeavesAZeroGapOnWrite) {
  TMemoryStream stream(Bytes("ab"));
  // Seek returns the new position, 2 + 3 = 5. The write then fills bytes 2 to 4 with zeros before
  // the "z".
  EXPECT_EQ(stream.Seek(3, TSeekOrigin::soEnd), 5);
  EXPECT_EQ(stream.Size(), 2);  // seeking alone does not grow it
  stream.WriteBuffer("z", 1);
  EXPECT_EQ(stream.Bytes(), Bytes(std::string_view("ab\0\0\0z", 6)));
}

TEST(MemoryStreamTest, RefusesNegativePositionsAndKeepsItsPlace) {
  TMemoryStream stream(Bytes("abcdef"));
  stream.SetPosition(2);
  // Each refused seek would land before 0: 2 - 3 = -1 and 6 - 7 = -1. After all four refusals the
  // position is still 2, and a seek of -6 from the end lands exactly on 0, which is allowed.
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  EXPECT_THROW(stream.Seek(-3, TSeekOrigin::soCurrent), EStreamError);
  EXPECT_THROW(stream.Seek(-7, TSeekOrigin::soEnd), EStreamError);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(stream.Seek(-6, TSeekOrigin::soEnd), 0);
}

TEST(MemoryStreamTest, SetSizeTruncatesAndPullsThePositionBack) {
  TMemoryStream stream(Bytes("abcdef"));
  stream.SetPosition(5);
  stream.SetSize(3);
  // Cutting the size below the position pulls the position back to the new end, 3. Growing the
  // size again pads the stream with zero bytes.
  EXPECT_EQ(stream.Position(), 3);
  EXPECT_EQ(stream.Bytes(), Bytes("abc"));
  stream.SetSize(5);
  EXPECT_EQ(stream.Bytes(), Bytes(std::string_view("abc\0\0", 5)));
}

TEST(MemoryStreamTest, ReadBufferPastTheEndRaisesReadError) {
  TMemoryStream stream(Bytes("abc"));
  char buffer[4];
  try {
    // Only 3 bytes are there, so ReadBuffer raises instead of returning a short count as Read
    // does.
    stream.ReadBuffer(buffer, 4);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  stream.SetPosition(0);
  EXPECT_NO_THROW(stream.ReadBuffer(buffer, 3));
  // A negative count is refused with the same error.
  EXPECT_THROW(stream.ReadBuffer(buffer, -1), EReadError);
}

TEST(MemoryStreamTest, SavesAndLoadsWholeStreams) {
  TMemoryStream source(Bytes("payload"));
  source.SetPosition(4);  // Load takes the whole source, wherever it stands
  TMemoryStream copy;
  copy.LoadFromStream(source);
  EXPECT_EQ(copy.Bytes(), Bytes("payload"));
  EXPECT_EQ(copy.Position(), 0);
  TMemoryStream target(Bytes(">"));
  target.Seek(0, TSeekOrigin::soEnd);
  // SaveToStream writes at the target's position. After the seek to the end, the payload is
  // appended after ">".
  copy.SaveToStream(target);
  EXPECT_EQ(target.Bytes(), Bytes(">payload"));
  copy.Clear();
  EXPECT_EQ(copy.Size(), 0);
}

TEST(StreamTest, BufferOperationsLoopOverShortTransfers) {
  TrickleStream trickle(Bytes("0123456789"), 3, 100);
  char buffer[10];
  // ReadBuffer has to loop over the chunks, 3 + 3 + 3 + 1 bytes. The later WriteBuffer loops 3 + 3
  // + 1 over positions 0 to 6 and keeps "789" at the end.
  trickle.ReadBuffer(buffer, 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  trickle.SetPosition(0);
  trickle.WriteBuffer("abcdefg", 7);
  EXPECT_EQ(trickle.Data(), Bytes("abcdefg789"));
}

TEST(StreamTest, WriteBufferRaisesWhenTheStreamTakesNoMore) {
  // With a capacity of 6 and a chunk of 4, the writes take 4 and then 2, and the third write takes
  // nothing, which has to make WriteBuffer raise.
  TrickleStream full({}, 4, 6);
  try {
    full.WriteBuffer("abcdefgh", 8);
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
}

TEST(StreamTest, SizeComesFromSeekingAndKeepsThePosition) {
  TrickleStream stream(Bytes("abcdefgh"), 8, 100);
  stream.SetPosition(3);
  // The size of 8 comes from seeking to the end, and the position is put back to 3 afterwards.
  EXPECT_EQ(stream.Size(), 8);
  EXPECT_EQ(stream.Position(), 3);
  // TrickleStream has no SetSize of its own, and the test expects the inherited one to raise.
  EXPECT_THROW(stream.SetSize(2), EStreamError);
}

TEST(StreamTest, CopyFromCopiesACountOrTheWholeSource) {
  TMemoryStream source(Bytes("0123456789"));
  source.SetPosition(2);
  TMemoryStream target;
  // Copies 3 bytes from the source's position 2, which gives "234" and leaves the source at 5.
  EXPECT_EQ(target.CopyFrom(source, 3), 3);
  EXPECT_EQ(target.Bytes(), Bytes("234"));
  EXPECT_EQ(source.Position(), 5);

  TMemoryStream whole;
  EXPECT_EQ(whole.CopyFrom(source, 0), 10);  // 0: all of it, from its start
  EXPECT_EQ(whole.Bytes(), Bytes("0123456789"));

  source.SetPosition(8);
  TMemoryStream shortCopy;
  // Only 2 bytes remain after position 8, so asking for 5 raises; a count of -1 raises as well.
  EXPECT_THROW(shortCopy.CopyFrom(source, 5), EReadError);
  EXPECT_THROW(shortCopy.CopyFrom(source, -1), EReadError);
}

TEST(StreamTest, CopyFromCrossesItsChunkSize) {
  std::vector<std::uint8_t> big(200000);
  // The byte values wrap as i * 7 grows, so the buffer does not repeat along its length, and
  // chunks copied out of order or dropped would show in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  TMemoryStream source(big);
  TMemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 0), 200000);
  EXPECT_EQ(target.Bytes(), big);
}

}  // namespace
