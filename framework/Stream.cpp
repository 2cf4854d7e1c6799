// The abstract byte stream and the growable in-memory stream.
#include "framework/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/Exception.h"

TStream::~TStream() = default;

// Seeking by zero from the current position reports it without moving.
std::int64_t TStream::Position() { return Seek(0, TSeekOrigin::soCurrent); }

void TStream::SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

std::int64_t TStream::Size() {
  // The default finds the end by seeking and seeks back, so callers such as CopyFrom can read
  // right after; a stream that cannot seek fails here.
  std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, std::int32_t count) {
  // A count of 0 returns without calling Read.
  if (count < 0) throw EReadError("Stream read error");
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  // A stream may deliver less than asked per call; only 0 means its end.
  while (done < count) {
    std::int32_t got = Read(bytes + done, count - done);
    // A result of 0 or less means the source ended before count bytes; more than asked means a
    // broken Read. Bytes already read stay in buffer.
    if (got <= 0 || got > count - done) throw EReadError("Stream read error");
    done += got;
  }
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count) {
  if (count < 0) throw EWriteError("Stream write error");
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    std::int32_t put = Write(bytes + done, count - done);
    if (put <= 0 || put > count - done) throw EWriteError("Stream write error");
    done += put;
  }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  // A count of 0 means the whole source, so it is rewound first; an empty source then copies
  // nothing and returns 0.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::int32_t kChunk = 64 * 1024;
  // The buffer holds at most 64 KiB whatever count is. Example: 150000 bytes go as 65536, 65536
  // and 18928.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, kChunk)));
  std::int64_t left = count;
  while (left > 0) {
    auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, kChunk));
    // A short source raises from ReadBuffer; chunks already written stay in this stream.
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
  const auto size = static_cast<std::int64_t>(data_.size());
  // Reading at or past the end, as after a seek beyond it, gives 0, which ReadBuffer treats as the
  // end.
  if (count <= 0 || position_ >= size) return 0;
  auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size - position_));
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  std::int64_t end = position_ + count;
  // Memory streams address bytes by size_t; refuse what cannot be held rather than wrap.
  if (end > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) * 2) {
    throw EWriteError("Stream write error");
  }
  if (end > static_cast<std::int64_t>(data_.size())) {
    data_.resize(static_cast<std::size_t>(end));  // a gap after a seek past the end is zeros
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case TSeekOrigin::soBeginning:
      base = 0;
      break;
    case TSeekOrigin::soCurrent:
      base = position_;
      break;
    case TSeekOrigin::soEnd:
      base = static_cast<std::int64_t>(data_.size());
      break;
    default:
      throw EStreamError("Invalid stream seek origin");
  }
  // A positive offset is checked against overflow before adding. Base is never negative, so a
  // negative offset cannot underflow and only a result below 0 is refused. Positions past the end
  // are allowed. Example: size 10, Seek(-4, soEnd) gives 6, Seek(-11, soEnd) raises.
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) ||
      base + offset < 0) {
    throw EStreamError("Invalid stream position");
  }
  position_ = base + offset;
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0 || size > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) * 2) {
    throw EStreamError("Invalid stream size");
  }
  // Growing zero-fills; shrinking pulls the position back to the new end, so position 100 with
  // SetSize(40) becomes 40.
  data_.resize(static_cast<std::size_t>(size));
  if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  // The source is read whole from its start, whatever its position. The limit matches ReadBuffer's
  // int32 count, and a failed read leaves this stream's bytes and position as they were.
  source.SetPosition(0);
  std::int64_t size = source.Size();
  if (size < 0 || size > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw EReadError("Stream read error");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0) source.ReadBuffer(bytes.data(), static_cast<std::int32_t>(size));
  data_ = std::move(bytes);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) {
  if (data_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw EWriteError("Stream write error");
  }
  // Writes at target's position, independent of this stream's own position; an empty stream writes
  // nothing.
  if (!data_.empty()) target.WriteBuffer(data_.data(), static_cast<std::int32_t>(data_.size()));
}
