// The password change ('/a <window>'): the system's password service is asked,
// owned by the window given, and nothing happens when the service is missing.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/HostWindow.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Registry.h"
#include "tests/e2e/saver/NotedChanges.h"
#include "tests/e2e/saver/SaverRunningFlag.h"

namespace {

constexpr const char* kRecordKey = "Software\\KestrelTests\\Mpr";
constexpr const char* kProgramName = "e2epwd.scr";
constexpr const char* kOverridesKey = "Software\\Wine\\AppDefaults\\e2epwd.scr";
constexpr std::uint32_t kEndMs = 10000;

// A copy of kestrel.scr that Wine lets load a native MPR.DLL from the system
// directory, in place of its own built-in one. The system directory's MPR.DLL is
// put back afterwards.
class PasswordChange : public testing::Test {
 protected:
  void SetUp() override {
    program_ = folder_.File(kProgramName);
    e2e::CopyFileTo(e2e::UnixToWindowsPath(KESTREL_SCR), program_);
    saver_test::PutBackWhatAnEndedCaseLeft();
    saver_test::NoteUserKeyToDelete(kOverridesKey);
    e2e::WriteString(HKEY_CURRENT_USER, std::string(kOverridesKey) + "\\DllOverrides", "mpr",
                     "native");
    library_ = e2e::JoinPath(e2e::SystemDirectory(), "MPR.DLL");
    saver_test::NoteFile(library_);
    saver_test::NoteUserKeyToDelete(kRecordKey);
    e2e::DeleteKeyTree(HKEY_CURRENT_USER, kRecordKey);
  }
  void TearDown() override {
    saver_test::PutBackNotedChanges();
    saver_test::ExpectNoSaverLeftItsRunningFlag();
  }

  void InstallStandIn() { e2e::CopyFileTo(e2e::UnixToWindowsPath(MPR_STAND_IN), library_); }
  std::optional<DWORD> Calls() { return e2e::ReadDword(HKEY_CURRENT_USER, kRecordKey, "Calls"); }
  std::uint32_t Run(const std::string& arguments) {
    return e2e::Process::Start(program_, arguments).ExitCode(kEndMs);
  }

  e2e::TempFolder folder_{"password"};
  std::string program_;
  std::string library_;
};

TEST_F(PasswordChange, AsksTheServiceForTheScreenSaverOwnedByTheGivenWindow) {
  InstallStandIn();
  e2e::HostWindow owner("Display Properties", 100, 100, 300, 200, RGB(192, 192, 192));
  EXPECT_EQ(Run("/a " + owner.HandleText()), 0u);

  EXPECT_EQ(Calls(), 1u);
  EXPECT_EQ(e2e::ReadString(HKEY_CURRENT_USER, kRecordKey, "Provider"), "SCRSAVE");
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, kRecordKey, "Owner"),
            static_cast<DWORD>(reinterpret_cast<UINT_PTR>(owner.Handle())));
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, kRecordKey, "Reserved1"), 0u);
  EXPECT_EQ(e2e::ReadDword(HKEY_CURRENT_USER, kRecordKey, "Reserved2"), 0u);
}

TEST_F(PasswordChange, WithoutAWindowNothingIsAsked) {
  InstallStandIn();
  // ("/a" alone is a full-screen run, like any first switch without a second.)
  for (const char* arguments : {"/a 0", "/a abc"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Run(arguments), 0u);
    EXPECT_EQ(Calls(), std::nullopt);
  }
}

TEST_F(PasswordChange, WithoutTheServiceItEndsAtOnceAndShowsNothing) {
  // No loadable MPR.DLL: the native one is asked for and none is there.
  e2e::RemoveFile(library_);
  e2e::HostWindow owner("Display Properties", 100, 100, 300, 200, RGB(192, 192, 192));
  EXPECT_EQ(Run("/a " + owner.HandleText()), 0u);
  EXPECT_EQ(Calls(), std::nullopt);
}

}  // namespace
