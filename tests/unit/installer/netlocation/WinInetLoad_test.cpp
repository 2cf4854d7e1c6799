// The net location when WinInet cannot be had: run once with the library disabled and once
// beside a stand-in WININET.DLL that lacks one entry point (see CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "installer/components/netlocation/cmp_TNetInstallLocation.h"

namespace {

class TProbeLocation : public TNetInstallLocation {
 public:
  TProbeLocation() : TNetInstallLocation(nullptr) {}
  bool Loaded() const { return WinInetLoaded; }
};

// Every attempt fails the same way and leaves the library unloaded, so the next one tries
// again; the shared response text was never taken from a partial load.
void ExpectLoadFails(const std::string& expected) {
  TProbeLocation location;
  location.LoginInformation()->Hostname = "files.example";
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      location.Download("archive.1", "C:\\never-written.1");
      FAIL() << "the download went ahead";
    } catch (const ENIL_FailLoadWININET& e) {
      EXPECT_EQ(e.Message(), expected);
    } catch (const ENIL_FailLoadDLLProc& e) {
      EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_FALSE(location.Loaded());
    EXPECT_EQ(GetModuleHandleA("wininet.dll"), nullptr);
    EXPECT_EQ(LastResponseText(), "No server response");
  }
  EXPECT_EQ(GetFileAttributesA("C:\\never-written.1"), INVALID_FILE_ATTRIBUTES);
}

TEST(WinInetLoadTest, LibraryMissing) {
  ExpectLoadFails(
      "Failed to load the Wininet.dll. If this is a hybrid installation, you might want to "
      "include the WININET.DLL file in the PresetupFiles property of the TInstall component");
}

TEST(WinInetLoadTest, EntryPointMissing) {
  ExpectLoadFails("Failed to load the procedure HttpQueryInfo from WININET.DLL");
}

}  // namespace
