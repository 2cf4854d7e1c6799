// Files for the "files.1" writer's tests on every build: a scratch folder and file contents.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace files1_fixtures {

using TBytes = std::vector<std::uint8_t>;

// A new folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("files1-test-" + std::to_string(random()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline TBytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Runs of text, noise and a constant, so that every compression level has work to do.
inline TBytes Mixed(std::size_t size, std::uint32_t seed) {
  TBytes bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  static const char kWords[] = "the quick brown fox jumps over the lazy dog ";
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    const std::size_t part = (i / 5000) % 3;
    bytes[i] = part == 0   ? static_cast<std::uint8_t>(kWords[(i + seed) % (sizeof kWords - 1)])
               : part == 1 ? static_cast<std::uint8_t>(x >> 24)
                           : static_cast<std::uint8_t>(seed);
  }
  return bytes;
}

}  // namespace files1_fixtures
