// The settings dialog as a user meets it: the package's values in its controls,
// what OK and Apply write into the package's header, and a missing package.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/saver/NotedChanges.h"
#include "tests/e2e/saver/SaverRunningFlag.h"
#include "tools/PackageWriter.h"

namespace {

// Found by this caption among the top-level windows of the saver's own process, so no other window
// with the same caption is picked up.
constexpr const char* kCaption = "Screen Saver Settings";
constexpr std::uint32_t kWaitMs = 10000;

// A copy of kestrel.scr under its own name, with its package in the system directory.
class SettingsDialog : public testing::Test {
 protected:
  // The package lives in the system directory under the copy's own name, e2econf.vpk. An ended
  // case's leftovers are put back before the package is noted, so the note records the real
  // original. The package is then removed, so each case starts without one unless it writes its
  // own.
  void SetUp() override {
    program_ = folder_.File("e2econf.scr");
    e2e::CopyFileTo(e2e::UnixToWindowsPath(KESTREL_SCR), program_);
    package_ = e2e::JoinPath(e2e::SystemDirectory(), "e2econf.vpk");
    saver_test::PutBackWhatAnEndedCaseLeft();
    saver_test::NoteFile(package_);
    e2e::RemoveFile(package_);
  }
  // Restores the noted package. It then fails the case if a saver left the running flag set.
  void TearDown() override {
    saver_test::PutBackNotedChanges();
    saver_test::ExpectNoSaverLeftItsRunningFlag();
  }

  // Interval 9, fit to screen, shuffled, SoundOff 2, effect flags 1, 0, 7 ..., an
  // author text whose length byte runs past its field, and marked bytes elsewhere.
  std::string WriteOddPackage() {
    // Every value is chosen so that a dialog that rewrote more than its own fields would change
    // bytes. The effect flags cycle 1, 0, 7 by index: flag 0 is 1, flag 1 is 0, flag 2 is 7, flag
    // 3 is 1 again.
    TPackageWriter writer;
    writer.Header.ImageSize = 0;
    writer.Header.IntervalSeconds = 9;
    writer.Header.Sequential = 0;
    writer.Header.SoundOff = 2;
    writer.Header.BackgroundColor = 0x00123456;
    for (int flag = 0; flag < kEffectFlagCount; ++flag) {
      writer.Header.EffectFlags[flag] = flag % 3 == 0 ? 1 : flag % 3 == 1 ? 0 : 7;
    }
    // The four wipe flags are set apart from the cycle because their boxes are checked in the
    // dialog. Left 1 and Up 1 show checked; Right 0 and Down 5 show unchecked, since only 1 counts
    // as on.
    writer.Header.EffectFlags[efWipeLeft] = 1;
    writer.Header.EffectFlags[efWipeRight] = 0;
    writer.Header.EffectFlags[efWipeUp] = 1;
    writer.Header.EffectFlags[efWipeDown] = 5;
    writer.Header.LeadingBlock.fill(0xA5);
    writer.Header.AuthorUrl.SetText("http://example.invalid/");
    writer.Header.AuthorCompany.SetText("Kestrel Works");
    writer.Header.AuthorCopyright.Bytes.fill('c');  // length byte 99 ('c'), text runs on
    // Byte 0 is overwritten after the fill, so the field starts with 255 and is followed by 'c'
    // bytes up to its end.
    writer.Header.AuthorCopyright.Bytes[0] = 255;
    writer.Header.Padding = {7, 8, 9};
    writer.AddPicture("Blue.bmp", TFileBytes(64, 0x11));
    TFileBytes bytes = writer.Build();
    std::string text(bytes.begin(), bytes.end());
    e2e::WriteWholeFile(package_, text);
    return text;
  }

  // Waits for the dialog, then for it to be visible, then activates it, so that clicks and typed
  // keys reach it.
  HWND Open(e2e::Process& saver) {
    HWND dialog = e2e::WaitForTopLevel({.caption = kCaption, .processId = saver.Id()}, kWaitMs);
    e2e::WaitOrThrow([&] { return e2e::IsVisible(dialog); }, kWaitMs, "the dialog to show");
    e2e::Activate(dialog, 3000);
    return dialog;
  }
  HWND Child(HWND dialog, const char* className, std::optional<std::string> caption) {
    return e2e::WaitForChild(dialog, {.className = className, .caption = caption}, kWaitMs);
  }
  HWND Button(HWND dialog, const char* caption) { return Child(dialog, "Button", caption); }
  // The interval edit is the Edit inside the group box of this caption; "&&" is how a literal
  // ampersand is written in a control's text.
  HWND Interval(HWND dialog) {
    return e2e::WaitForChild(Button(dialog, " Images time interval && Size "),
                             {.className = "Edit"}, kWaitMs);
  }
  // The size box is the dialog's first ComboBox child, since no caption is given.
  HWND SizeBox(HWND dialog) { return Child(dialog, "ComboBox", std::nullopt); }
  void Click(HWND window) { e2e::ClickCenter(window, e2e::MouseButton::Left); }
  // Replaces a single-line edit's text as a user would.
  void TypeOver(HWND edit, const std::string& text) {
    Click(edit);
    e2e::PressKey(VK_HOME);
    e2e::PressKeys({VK_SHIFT, VK_END});
    e2e::TypeText(text);
  }
  // Reads a little-endian 32-bit field, taking the highest byte first. For example, bytes 0C 00 00
  // 00 give 12, and FF FF FF FF gives -1.
  static std::int32_t Field(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return static_cast<std::int32_t>(value);
  }
  // Writes the low byte first, the mirror of Field.
  static void Put(std::string& bytes, std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  e2e::TempFolder folder_{"settings"};
  std::string program_;
  std::string package_;
};

// Both "/c" and an empty command line open the same dialog here. OK with nothing changed must
// leave the file equal byte for byte.
TEST_F(SettingsDialog, OpensWithThePackagesValuesAndOkWithoutChangeWritesNothing) {
  const std::string original = WriteOddPackage();
  for (const char* arguments : {"/c", ""}) {
    SCOPED_TRACE(arguments);
    e2e::Process saver = e2e::Process::Start(program_, arguments);
    HWND dialog = Open(saver);
    EXPECT_EQ(e2e::TextOf(Interval(dialog)), "9");
    EXPECT_EQ(e2e::TextOf(SizeBox(dialog)), "Fit to screen");
    struct Box {
      const char* caption;
      int state;
    };
    // "Randomize" is checked because Sequential is 0. "On" is checked and "Off" is not, even
    // though SoundOff is 2.
    const Box boxes[] = {
        {"Normalize", BST_UNCHECKED}, {"Randomize", BST_CHECKED},    {"On", BST_CHECKED},
        {"Off", BST_UNCHECKED},       {" Wipe Left", BST_CHECKED},   {" Wipe Right", BST_UNCHECKED},
        {" Wipe Up", BST_CHECKED},    {" Wipe Down", BST_UNCHECKED},
    };
    for (const Box& box : boxes) {
      SCOPED_TRACE(box.caption);
      HWND button = Button(dialog, box.caption);
      EXPECT_TRUE(e2e::IsVisible(button));
      EXPECT_EQ(e2e::CheckStateOf(button), box.state);
    }
    // This effect's box exists but is neither visible nor enabled, though its flag in the header
    // is set.
    HWND hidden = Button(dialog, " Zoom In");
    EXPECT_FALSE(e2e::IsVisible(hidden));
    EXPECT_FALSE(e2e::IsEnabled(hidden));
    // Apply is greyed until something changes.
    EXPECT_FALSE(e2e::IsEnabled(Button(dialog, "Apply")));
    HWND url = e2e::WaitForChild(Button(dialog, "   Author Information  "), {.className = "Edit"},
                                 kWaitMs);
    EXPECT_EQ(e2e::TextOf(url), "http://example.invalid/");
    EXPECT_FALSE(e2e::IsEnabled(url));

    Click(Button(dialog, "OK"));
    EXPECT_EQ(saver.ExitCode(kWaitMs), 0u);
    EXPECT_EQ(e2e::ReadWholeFile(package_), original);
  }
}

TEST_F(SettingsDialog, ChangingTheIntervalRewritesOnlyTheFieldsTheDialogOwns) {
  const std::string original = WriteOddPackage();
  e2e::Process saver = e2e::Process::Start(program_, "/c");
  HWND dialog = Open(saver);
  TypeOver(Interval(dialog), "12");
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsEnabled(Button(dialog, "Apply")); }, 3000));
  Click(Button(dialog, "OK"));
  EXPECT_EQ(saver.ExitCode(kWaitMs), 0u);

  // The expected bytes come from the original plus what the dialog owns. Every effect flag becomes
  // 1 where it was 1 and 0 otherwise, so 7 and 5 are both stored as 0. SoundOff 2 becomes 0,
  // matching the "On" the dialog showed.
  std::string expected = original;
  Put(expected, kIntervalSecondsOffset, 12);
  Put(expected, kSoundOffOffset, 0);  // shown as "On"
  for (int flag = 0; flag < kEffectFlagCount; ++flag) {
    const std::size_t offset = kEffectFlagsOffset + 4 * flag;
    Put(expected, offset, Field(original, offset) == 1 ? 1 : 0);
  }
  const std::string written = e2e::ReadWholeFile(package_);
  // The file keeps its length, so the offsets of the pictures after the header are unchanged.
  ASSERT_EQ(written.size(), original.size());
  EXPECT_EQ(Field(written, kIntervalSecondsOffset), 12);
  EXPECT_EQ(Field(written, kImageSizeOffset), 0);
  EXPECT_EQ(Field(written, kSequentialOffset), 0);
  EXPECT_EQ(Field(written, kEffectFlagsOffset + 4 * efWipeDown), 0) << "5 is not on";
  EXPECT_EQ(Field(written, kEffectFlagsOffset + 4 * efBlindHorizental), 1) << "hidden, on";
  EXPECT_EQ(Field(written, kEffectFlagsOffset + 4 * efDissolveLarge), 0) << "hidden, 7";
  EXPECT_TRUE(written == expected) << "bytes the dialog does not own changed";
}

TEST_F(SettingsDialog, TypedSizesAndNegativeIntervalsAreStoredAsTheDialogReadsThem) {
  TPackageWriter writer;
  // ImageSize 1 is shown as "Original".
  writer.Header.ImageSize = 1;
  writer.Header.IntervalSeconds = 5;
  writer.AddPicture("Blue.bmp", TFileBytes(64, 0x11));
  writer.SaveToFile(package_);

  e2e::Process saver = e2e::Process::Start(program_, "/c");
  HWND dialog = Open(saver);
  EXPECT_EQ(e2e::TextOf(SizeBox(dialog)), "Original");
  HWND interval = Interval(dialog);
  Click(interval);
  e2e::PressKey(VK_HOME);
  // Typed before the 5, giving "-5"; the edit then shows "0".
  e2e::TypeText("-");  // "-5"
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::TextOf(interval) == "0"; }, 3000))
      << e2e::TextOf(interval);
  // Typing the size box's text rather than choosing from its list. The test checks that this is
  // stored as 0, not as the 1 it was read from.
  TypeOver(e2e::WaitForChild(SizeBox(dialog), {.className = "Edit"}, kWaitMs), "Original size");
  HWND apply = Button(dialog, "Apply");
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsEnabled(apply); }, 3000));
  Click(apply);
  // Apply greys itself again only once the write has succeeded; compare the case without a
  // package.
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::IsEnabled(apply); }, 3000));
  const std::string written = e2e::ReadWholeFile(package_);
  EXPECT_EQ(Field(written, kImageSizeOffset), 0);
  EXPECT_EQ(Field(written, kIntervalSecondsOffset), 0);
  Click(Button(dialog, "Cancel"));
  EXPECT_EQ(saver.ExitCode(kWaitMs), 0u);
}

// Apply stays enabled once the write has failed: the change never reached the package, and a
// button that greyed itself out would tell the user it had been saved. So the user can put the
// package back and apply the same change again, or leave with Cancel knowing it is lost.
TEST_F(SettingsDialog, WithoutAPackageApplyReportsTheFailureAndKeepsTheChange) {
  e2e::Process saver = e2e::Process::Start(program_, "/c");
  HWND dialog = Open(saver);
  // With no package the dialog opens with these values.
  EXPECT_EQ(e2e::TextOf(Interval(dialog)), "5");
  EXPECT_EQ(e2e::TextOf(SizeBox(dialog)), "Original");
  EXPECT_EQ(e2e::CheckStateOf(Button(dialog, " Wipe Left")), BST_CHECKED);
  // Unchecking Wipe Left is the change that enables Apply.
  Click(Button(dialog, " Wipe Left"));
  HWND apply = Button(dialog, "Apply");
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsEnabled(apply); }, 3000));
  Click(apply);
  // "#32770" is the window class of a standard dialog, which is how the error box is found. Its
  // caption is the program's name without ".scr".
  HWND box = e2e::WaitForTopLevel(
      {.className = "#32770", .processId = saver.Id(), .visibleOnly = true}, kWaitMs);
  EXPECT_EQ(e2e::TextOf(box), "e2econf");
  // Posting IDOK closes the box without needing its focus or its button's position.
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(e2e::WaitUntilGone(box, kWaitMs));
  EXPECT_TRUE(saver.IsRunning());
  EXPECT_TRUE(e2e::IsEnabled(apply)) << "the change is still to be written";
  // A failed Apply must not create the package.
  EXPECT_FALSE(e2e::FileExists(package_));
  Click(Button(dialog, "Cancel"));
  EXPECT_EQ(saver.ExitCode(kWaitMs), 0u);
}

// A package too short for its header: reading it fails and so does the write,
// which is refused rather than made from a header the dialog could not read.
TEST_F(SettingsDialog, APackageWithoutAWholeHeaderIsNeverWritten) {
  // 500 bytes is too short for a whole header.
  const std::string cut(500, '\x5A');
  e2e::WriteWholeFile(package_, cut);
  e2e::Process saver = e2e::Process::Start(program_, "/c");
  // Each error box is closed the same way: found by class and process, its caption checked, then
  // dismissed with IDOK.
  auto closeErrorBox = [&] {
    HWND box = e2e::WaitForTopLevel(
        {.className = "#32770", .processId = saver.Id(), .visibleOnly = true}, kWaitMs);
    EXPECT_EQ(e2e::TextOf(box), "e2econf");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(e2e::WaitUntilGone(box, kWaitMs));
  };
  // The first box comes while the dialog is being made, before Open can find the dialog. It must
  // be closed here, first.
  closeErrorBox();  // while the dialog was made
  HWND dialog = Open(saver);
  Click(Button(dialog, " Wipe Left"));
  HWND apply = Button(dialog, "Apply");
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsEnabled(apply); }, 3000));
  Click(apply);
  closeErrorBox();
  EXPECT_TRUE(e2e::IsEnabled(apply));
  // The refused write leaves the short file exactly as it was.
  EXPECT_EQ(e2e::ReadWholeFile(package_), cut);
  Click(Button(dialog, "Cancel"));
  EXPECT_EQ(saver.ExitCode(kWaitMs), 0u);
}

// Pictures of both pages for a look at the layout (in the test program's folder, kept).
TEST_F(SettingsDialog, BothPagesCanBeShown) {
  // The odd package fills the author page, so the second picture shows its fields.
  WriteOddPackage();
  e2e::Process saver = e2e::Process::Start(program_, "/c");
  HWND dialog = Open(saver);
  e2e::Pause(300);
  // The pictures are kept in the test program's folder, not in the case's temporary folder.
  e2e::SaveBmp(e2e::CaptureWindow(dialog), e2e::JoinPath(e2e::ProgramFolder(), "settings1.bmp"));
  HWND tabs = Child(dialog, "SysTabControl32", std::nullopt);
  // The second tab, right of "Settings".
  e2e::ClickInWindow(tabs, 110, 10, e2e::MouseButton::Left);
  HWND url =
      e2e::WaitForChild(Button(dialog, "   Author Information  "), {.className = "Edit"}, kWaitMs);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::IsVisible(url); }, 3000));
  // Turning the page hides the first page's controls; the interval edit stands for them.
  EXPECT_FALSE(e2e::IsVisible(Interval(dialog)));
  e2e::Pause(300);
  e2e::SaveBmp(e2e::CaptureWindow(dialog), e2e::JoinPath(e2e::ProgramFolder(), "settings2.bmp"));
  Click(Button(dialog, "Cancel"));
  EXPECT_EQ(saver.ExitCode(kWaitMs), 0u);
}

}  // namespace
