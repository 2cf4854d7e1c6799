// The uninstaller as a user meets it: started with a product's name it shows its window, and
// Start removes what the product's uninstall record lists, asking about shared files on the
// way; without a usable name it says so and changes nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Input.h"
#include "tests/e2e/driver/Pixels.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/driver/Registry.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/e2e/driver/Window.h"

namespace {

constexpr std::uint32_t kStartMs = 10000;
constexpr std::uint32_t kStepMs = 10000;

const char kUninstallList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kTargets[] = "Software\\KestrelE2E\\Uninstall";
const std::string kRecord = std::string(kUninstallList) + "\\Demo";

const char kNoArgument[] =
    "Please remove this software from the Add/Remove Programs from the Control Panel";
const char kKeysFailed[] = "Some or all of the registry keys could not could not be removed";
const char kFinished[] = "Demo has finished removing itself";

std::string Question(const std::string& path) {
  return "Uninstall has determined that the file " + path +
         " is no longer used by an application. Is it o.k. to delete it?";
}

// Every key and value below path, by their paths, as an export would list them.
using Snapshot = std::map<std::string, std::optional<e2e::RegistryValue>>;

void Dump(HKEY root, const std::string& path, Snapshot& snapshot) {
  if (!e2e::KeyExists(root, path)) return;
  snapshot[path] = std::nullopt;
  for (const std::string& name : e2e::ValueNames(root, path)) {
    snapshot[path + " : " + name] = e2e::ReadValue(root, path, name);
  }
  for (const std::string& sub : e2e::SubKeyNames(root, path))
    Dump(root, path + "\\" + sub, snapshot);
}

// What the uninstaller may reach: every product's record, the shared-file counts and the
// keys that the record's registry section names.
Snapshot Export() {
  Snapshot snapshot;
  Dump(HKEY_LOCAL_MACHINE, kUninstallList, snapshot);
  Dump(HKEY_LOCAL_MACHINE, kSharedDlls, snapshot);
  Dump(HKEY_CURRENT_USER, kTargets, snapshot);
  return snapshot;
}

// The text a message box shows (its one static control with text).
std::string MessageText(HWND box) {
  for (HWND child : e2e::ChildWindows(box)) {
    if (e2e::ClassOf(child) == "Static" && !e2e::TextOf(child).empty()) return e2e::TextOf(child);
  }
  return std::string();
}

class Uninstaller : public testing::Test {
 protected:
  void SetUp() override { e2e::MoveMouseTo(1000, 700); }

  e2e::Process Start(const std::string& tail) { return e2e::Process::Start(program_, tail); }

  // Waits for the window on product, checks its caption and clicks Start.
  void ClickStart(const e2e::Process& process, const std::string& product) {
    HWND window = e2e::WaitForTopLevel(
        {.caption = "Remove " + product, .processId = process.Id(), .visibleOnly = true}, kStartMs);
    HWND start = e2e::WaitForChild(window, {.caption = "&Start"}, kStepMs);
    e2e::Activate(window, kStepMs);
    e2e::ClickCenter(start, e2e::MouseButton::Left);
  }
  // The next message box of the program, with its text.
  std::pair<HWND, std::string> NextMessage(const e2e::Process& process) {
    HWND box = e2e::WaitForTopLevel(
        {.className = "#32770", .processId = process.Id(), .visibleOnly = true}, kStepMs);
    std::string text;
    e2e::WaitOrThrow([&] { return !(text = MessageText(box)).empty(); }, kStepMs,
                     "the message box's text");
    return {box, text};
  }
  // Answers a box with the button of that caption and waits for the box to go.
  void Answer(HWND box, const char* button) {
    ASSERT_TRUE(e2e::ClickUntilGone(box, button, kStepMs)) << button;
  }

  const std::string program_ = e2e::UnixToWindowsPath(UNINSTALL_EXE);
  // Whatever a test does to these keys is put back.
  e2e::ScopedRegistryKey record_{HKEY_LOCAL_MACHINE, kRecord};
  e2e::ScopedRegistryKey counts_{HKEY_LOCAL_MACHINE, kSharedDlls};
  e2e::ScopedRegistryKey targets_{HKEY_CURRENT_USER, kTargets};
};

// A record as the installer leaves it, plus the registry section that only the uninstaller
// reads: three files in "Files" (one shared by three installs, one whose last user this is,
// the decoder library), one more in "Files2" after a gap, and three registry entries.
class DemoRecord : public Uninstaller {
 protected:
  void SetUp() override {
    Uninstaller::SetUp();
    lastUse_ = NewFile("Demo.scr");
    shared_ = NewFile("Demo.vpk");
    decoder_ = NewFile("mpegdll.dll");
    afterGap_ = NewFile("extra.dll");
    e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord, "DisplayName", "Demo");
    e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord, "UninstallString", program_ + " Demo");
    File("Files", "File1", lastUse_);
    File("Files", "File2", shared_);
    File("Files", "File3", decoder_);
    File("Files", "Entries", "3");
    File("Files2", "File1", afterGap_);
    File("Files2", "Entries", "1");
    e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord + "\\ActiveX", "Entries", "0");
    e2e::WriteDword(HKEY_LOCAL_MACHINE, kSharedDlls, lastUse_, 1);
    e2e::WriteDword(HKEY_LOCAL_MACHINE, kSharedDlls, shared_, 3);

    // With "Entries": those names go, the rest stays.
    Target("Listed", {"One", "Two", "Three"});
    Entry("Listed", "\\" + std::string(kTargets) + "\\Listed", 2);
    e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord + "\\RegistryKeys\\Listed\\Entries", "One", "");
    e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord + "\\RegistryKeys\\Listed\\Entries", "Two", "");
    // Without: the entry's own names "Key" and "Root" go, and the emptied key with them.
    Target("Own", {"Key", "Root"});
    Entry("Own", "\\" + std::string(kTargets) + "\\Own", 2);
    // A root without index: a failure, and its key (also under the current user, the
    // registry's default root) stays whole.
    Target("Root7", {"Key", "Root"});
    Entry("Root7", "\\" + std::string(kTargets) + "\\Root7", 7);
    Target("Canary", {"Key", "Root"});
  }

  std::string NewFile(const std::string& name) {
    const std::string path = folder_.File(name);
    e2e::WriteWholeFile(path, name);
    return path;
  }
  void File(const std::string& key, const std::string& name, const std::string& path) {
    e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord + "\\" + key, name, path);
  }
  void Target(const std::string& key, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      e2e::WriteString(HKEY_CURRENT_USER, std::string(kTargets) + "\\" + key, name, "x");
    }
  }
  void Entry(const std::string& name, const std::string& key, DWORD root) {
    e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord + "\\RegistryKeys\\" + name, "Key", key);
    e2e::WriteDword(HKEY_LOCAL_MACHINE, kRecord + "\\RegistryKeys\\" + name, "Root", root);
  }

  // Starts the uninstaller on Demo, clicks Start, answers the one question, and follows the
  // messages to the end; returns their texts in order.
  std::vector<std::string> RunRemoval(const char* answer) {
    e2e::Process uninstaller = Start("Demo");
    ClickStart(uninstaller, "Demo");
    std::vector<std::string> messages;
    for (;;) {
      auto [box, text] = NextMessage(uninstaller);
      messages.push_back(text);
      if (text == Question(lastUse_)) {
        Answer(box, answer);
      } else {
        Answer(box, "OK");
        if (text == kFinished || messages.size() > 5) break;
      }
    }
    EXPECT_EQ(uninstaller.ExitCode(kStepMs), 0u);
    return messages;
  }

  // What the run may change, and nothing else.
  void ExpectOnlyTheRecordChanged(Snapshot before, bool lastUseDeleted) {
    for (auto it = before.begin(); it != before.end();) {
      const bool inRecord = it->first.rfind(kRecord, 0) == 0;
      it = inRecord ? before.erase(it) : std::next(it);
    }
    const std::string listed = std::string(kTargets) + "\\Listed";
    const std::string own = std::string(kTargets) + "\\Own";
    before.erase(listed + " : One");
    before.erase(listed + " : Two");
    before.erase(own);
    before.erase(own + " : Key");
    before.erase(own + " : Root");
    before[std::string(kSharedDlls) + " : " + shared_] =
        e2e::RegistryValue{REG_DWORD, std::string("\x02\0\0\0", 4)};
    if (lastUseDeleted) before.erase(std::string(kSharedDlls) + " : " + lastUse_);
    EXPECT_EQ(Export(), before);
  }

  e2e::TempFolder folder_{"uninstall"};
  std::string lastUse_, shared_, decoder_, afterGap_;
};

}  // namespace

TEST_F(DemoRecord, StartRemovesTheRecordedFilesAndRegistryEntries) {
  const Snapshot before = Export();
  const std::vector<std::string> messages = RunRemoval("&Yes");

  EXPECT_EQ(messages, (std::vector<std::string>{Question(lastUse_), kKeysFailed, kFinished}));
  EXPECT_FALSE(e2e::FileExists(lastUse_));
  EXPECT_TRUE(e2e::FileExists(shared_));
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, kSharedDlls, shared_), 2u);
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, kSharedDlls, lastUse_), std::nullopt);
  EXPECT_TRUE(e2e::FileExists(decoder_));
  EXPECT_TRUE(e2e::FileExists(afterGap_));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
  ExpectOnlyTheRecordChanged(before, true);
}

TEST_F(DemoRecord, NoKeepsTheFileAndItsCount) {
  const Snapshot before = Export();
  const std::vector<std::string> messages = RunRemoval("&No");

  EXPECT_EQ(messages, (std::vector<std::string>{Question(lastUse_), kKeysFailed, kFinished}));
  EXPECT_TRUE(e2e::FileExists(lastUse_));
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, kSharedDlls, lastUse_), 1u);
  EXPECT_EQ(e2e::ReadDword(HKEY_LOCAL_MACHINE, kSharedDlls, shared_), 2u);
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
  ExpectOnlyTheRecordChanged(before, false);
}

TEST_F(DemoRecord, TheWindowShowsWhatThePictureAndButtonsPromise) {
  e2e::Process uninstaller = Start("Demo");
  HWND window = e2e::WaitForTopLevel(
      {.caption = "Remove Demo", .processId = uninstaller.Id(), .visibleOnly = true}, kStartMs);
  HWND start = e2e::WaitForChild(window, {.caption = "&Start"}, kStepMs);
  HWND close = e2e::WaitForChild(window, {.caption = "&Close"}, kStepMs);
  EXPECT_TRUE(e2e::IsEnabled(start));
  EXPECT_NE(e2e::FindChild(window, {.caption = "To remove the software from your computer, "
                                               "click the &Start button below."}),
            nullptr);
  // The stored picture fills its place: dark blue at the top, its light strip at the bottom.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        const e2e::Image client = e2e::CaptureClient(window);
        return e2e::SameColor(client.Pixel(14 + 120, 10 + 2), RGB(0x1d, 0x35, 0x57), 24) &&
               e2e::SameColor(client.Pixel(14 + 120, 10 + 138), RGB(0x45, 0x7b, 0x9d), 24);
      },
      kStepMs));
  // Centred on the screen.
  const RECT rect = e2e::WindowRectOf(window);
  EXPECT_NEAR((rect.left + rect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  EXPECT_NEAR((rect.top + rect.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 2);

  // Close ends the program and changes nothing.
  const Snapshot before = Export();
  e2e::Activate(window, kStepMs);
  e2e::ClickCenter(close, e2e::MouseButton::Left);
  EXPECT_EQ(uninstaller.ExitCode(kStepMs), 0u);
  EXPECT_EQ(Export(), before);
  EXPECT_TRUE(e2e::FileExists(lastUse_));
}

TEST_F(DemoRecord, TheNameFollowsTheProgramsFileNameInAnyCase) {
  for (const char* spelling : {"UNINSTALL.EXE Demo", "Uninstall.exe   Demo"}) {
    SCOPED_TRACE(spelling);
    e2e::Process uninstaller = e2e::Process::StartWithCommandLine(program_, spelling);
    HWND window =
        e2e::WaitForTopLevel({.processId = uninstaller.Id(), .visibleOnly = true}, kStartMs);
    EXPECT_EQ(e2e::TextOf(window), "Remove Demo");
    e2e::Activate(window, kStepMs);
    e2e::ClickCenter(e2e::WaitForChild(window, {.caption = "&Close"}, kStepMs),
                     e2e::MouseButton::Left);
    EXPECT_EQ(uninstaller.ExitCode(kStepMs), 0u);
  }
}

TEST_F(Uninstaller, WithoutArgumentItPointsToTheControlPanel) {
  for (const char* tail : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + tail + "'");
    e2e::Process uninstaller = Start(tail);
    auto [box, text] = NextMessage(uninstaller);
    EXPECT_EQ(text, kNoArgument);
    Answer(box, "OK");
    EXPECT_EQ(uninstaller.ExitCode(kStepMs), 0u);
  }
}

// A name that could reach beyond one record, or a record that is not there, is reported and
// nothing changes: the other products' records above all.
TEST_F(Uninstaller, UnusableNamesAndMissingRecordsChangeNothing) {
  e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord, "DisplayName", "Demo");
  e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord + "\\Files", "File1", "C:\\none.dll");
  const Snapshot before = Export();
  const struct {
    const char* tail;
    const char* name;
  } refused[] = {
      {"\"\"", "\"\""},
      {"\"  \"", "\"  \""},
      {"\\", "\\"},
      {"Demo\\Files", "Demo\\Files"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.tail);
    e2e::Process uninstaller = Start(r.tail);
    auto [box, text] = NextMessage(uninstaller);
    EXPECT_EQ(text, std::string("The product name \"") + r.name +
                        "\" is not valid. Nothing was removed.");
    Answer(box, "OK");
    EXPECT_EQ(uninstaller.ExitCode(kStepMs), 0u);
    EXPECT_EQ(Export(), before);
  }
  // A record that does not exist: the window opens, and Start reports it.
  e2e::Process uninstaller = Start("KestrelNoSuchProduct");
  ClickStart(uninstaller, "KestrelNoSuchProduct");
  auto [box, text] = NextMessage(uninstaller);
  EXPECT_EQ(text,
            "There is no uninstall information for KestrelNoSuchProduct. Nothing was removed.");
  Answer(box, "OK");
  EXPECT_EQ(uninstaller.ExitCode(kStepMs), 0u);
  EXPECT_EQ(Export(), before);
}

// What could not be removed is listed once, after the files and before the end.
TEST_F(Uninstaller, FilesThatStayAreReportedBeforeTheEnd) {
  e2e::TempFolder folder("uninstall");
  const std::string locked = folder.File("locked.dll");
  e2e::WriteWholeFile(locked, "x");
  ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  e2e::WriteString(HKEY_LOCAL_MACHINE, kRecord + "\\Files", "File1", locked);
  e2e::WriteDword(HKEY_LOCAL_MACHINE, kRecord + "\\Files", "File2", 5);

  e2e::Process uninstaller = Start("Demo");
  ClickStart(uninstaller, "Demo");
  std::vector<std::string> messages;
  while (messages.size() < 3 && (messages.empty() || messages.back() != kFinished)) {
    auto [box, text] = NextMessage(uninstaller);
    messages.push_back(text);
    Answer(box, "OK");
  }
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Uninstall could not remove everything:\n" + locked +
                              " could not be deleted\nThe entry File2 under Files of the "
                              "uninstall record is not a file name",
                          kFinished}));
  EXPECT_EQ(uninstaller.ExitCode(kStepMs), 0u);
  EXPECT_TRUE(e2e::FileExists(locked));
  EXPECT_FALSE(e2e::KeyExists(HKEY_LOCAL_MACHINE, kRecord));
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}
