// A download through the net install location beside a bare WinInet read loop of the same URL,
// in the same run, from the same loopback HTTP server.
//   netload_bench PORT FILE SIZE FOLDER
// FILE is fetched from http://127.0.0.1:PORT/FILE (SIZE bytes) into FOLDER, which is made and
// emptied again. Both read 8192 bytes at a time and write every block to a file; the figures are
// the best of runs taken in turn, alternating which goes first. Exit code 1 when the location
// reaches less than 0.9 times the bare loop's throughput.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "installer/components/netlocation/cmp_TNetInstallLocation.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;
constexpr double kBound = 0.9;

double Seconds(const std::function<void()>& action) {
  const auto start = Clock::now();
  action();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class TBenchLocation : public TNetInstallLocation {
 public:
  explicit TBenchLocation(INTERNET_PORT port) : TNetInstallLocation(nullptr), port_(port) {}

 protected:
  INTERNET_PORT ServerPort() const override { return port_; }

 private:
  INTERNET_PORT port_;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "netload_bench: %s (error %lu)\n", what.c_str(), GetLastError());
  std::exit(2);
}

std::int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// The plainest download WinInet allows: one request, blocks read and written as they come.
void BareLoop(HINTERNET connection, const std::string& object, const std::string& dest) {
  const char* noAcceptTypes[] = {nullptr};
  HINTERNET request = HttpOpenRequestA(
      connection, "GET", object.c_str(), nullptr, nullptr, noAcceptTypes,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (request == nullptr) Fail("HttpOpenRequestA");
  if (!HttpSendRequestA(request, nullptr, 0, nullptr, 0)) Fail("HttpSendRequestA");
  HANDLE file = CreateFileA(dest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("CreateFileA " + dest);
  std::vector<char> block(8192);
  DWORD read = 0;
  while (InternetReadFile(request, block.data(), static_cast<DWORD>(block.size()), &read) &&
         read > 0) {
    DWORD written = 0;
    if (!WriteFile(file, block.data(), read, &written, nullptr) || written != read) {
      Fail("WriteFile");
    }
  }
  CloseHandle(file);
  InternetCloseHandle(request);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: netload_bench PORT FILE SIZE FOLDER\n");
    return 2;
  }
  const auto port = static_cast<INTERNET_PORT>(std::atoi(argv[1]));
  const std::string file = argv[2];
  const std::int64_t size = std::atoll(argv[3]);
  const std::string folder = argv[4];
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string viaLocation = folder + "\\location.1";
  const std::string viaLoop = folder + "\\bare.1";

  TBenchLocation location(port);
  location.LoginInformation()->Hostname = "127.0.0.1";
  HINTERNET internet = InternetOpenA("", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET connection = internet == nullptr ? nullptr
                                             : InternetConnectA(internet, "127.0.0.1", port, "", "",
                                                                INTERNET_SERVICE_HTTP, 0, 0);
  if (connection == nullptr) Fail("InternetConnectA");

  auto throughLocation = [&] { location.Download(file, viaLocation); };
  auto throughLoop = [&] { BareLoop(connection, "/" + file, viaLoop); };
  double bestLocation = 1e30;
  double bestLoop = 1e30;
  try {
    for (int run = 0; run < kRuns; ++run) {
      if (run % 2 == 0) {
        bestLocation = std::min(bestLocation, Seconds(throughLocation));
        bestLoop = std::min(bestLoop, Seconds(throughLoop));
      } else {
        bestLoop = std::min(bestLoop, Seconds(throughLoop));
        bestLocation = std::min(bestLocation, Seconds(throughLocation));
      }
      if (FileSize(viaLocation) != size || FileSize(viaLoop) != size) Fail("a short download");
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "netload_bench: %s\n", e.Message().c_str());
    return 2;
  }
  InternetCloseHandle(connection);
  InternetCloseHandle(internet);
  DeleteFileA(viaLocation.c_str());
  DeleteFileA(viaLoop.c_str());
  RemoveDirectoryA(folder.c_str());

  const double mb = static_cast<double>(size) / 1048576.0;
  const double ratio = bestLoop / bestLocation;
  std::printf("download of %.0f MB over loopback HTTP, best of %d runs each:\n", mb, kRuns);
  std::printf("  net install location: %.1f MB/s\n", mb / bestLocation);
  std::printf("  bare WinInet loop:    %.1f MB/s (reference)\n", mb / bestLoop);
  std::printf("  ratio: %.2f (bound %.2f)\n", ratio, kBound);
  return ratio >= kBound ? 0 : 1;
}
