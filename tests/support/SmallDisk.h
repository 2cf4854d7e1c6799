// A file stream that takes no more than a given number of bytes: a disk that fills up, for the
// tests of what the archive and the build do when the room runs out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/FileStream.h"

class TSmallDisk : public TStream {
 public:
  TSmallDisk(const std::string& path, std::uint16_t mode, std::int64_t capacity)
      : file_(path, mode), capacity_(capacity) {}
  std::int32_t Read(void* buffer, std::int32_t count) override { return file_.Read(buffer, count); }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    const std::int64_t room = std::max<std::int64_t>(capacity_ - file_.Position(), 0);
    return file_.Write(buffer, static_cast<std::int32_t>(std::min<std::int64_t>(count, room)));
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return file_.Seek(offset, origin);
  }
  void SetSize(std::int64_t size) override { file_.SetSize(size); }

 private:
  TFileStream file_;
  std::int64_t capacity_;
};
