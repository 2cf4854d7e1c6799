// The media control playing the tests' tones through the system's MCI driver: the end of a
// play and a stop while the driver's thread still runs driver code after the play, a stop that
// ends a play early, heard at the bench's sound sink, and the drivers an open loaded staying
// loaded after the close (also when the module listing is busy at first, and for MIDI); the
// notices that close the device (only its own play's successful end) and those that do not,
// also the end of a closed device's play reported after a re-open on its id; every open's play
// closing its device at its end, also under a loop that takes only MCI notices; a play that MCI
// refuses, and a play during a play, which starts the file again.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/MediaPlayer.h"
#include "tests/e2e/driver/Files.h"
#include "tests/e2e/driver/Process.h"
#include "tests/e2e/saver/MusicSupport.h"
#include "tests/support/driver_hold/DriverHold.h"

namespace {

// Set in the environment of a child copy of this program, to what the child does.
constexpr const char* kChildVariable = "KESTREL_MEDIA_PLAYER_CHILD";

// Handles this thread's messages (the control's window's among them) until `done` answers true
// or ms have passed; returns whether `done` did. With `onlyMciNotices`, it takes only the media
// control interface's notices and leaves every other message queued.
bool PumpUntil(const std::function<bool()>& done, DWORD ms, bool onlyMciNotices = false) {
  const UINT first = onlyMciNotices ? MM_MCINOTIFY : 0;
  const UINT last = onlyMciNotices ? MM_MCINOTIFY : 0;
  const ULONGLONG deadline = GetTickCount64() + ms;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, first, last, PM_REMOVE)) DispatchMessageA(&message);
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                              onlyMciNotices ? QS_POSTMESSAGE : QS_ALLINPUT);
  }
}

// The child's exit codes besides 0 and a crash's.
constexpr UINT kNeverEnded = 2, kNeverHeld = 3, kRaised = 4, kUnloaded = 5, kNotOpen = 6,
               kNoStandIn = 7;

// Starts a child copy of this program that runs only `test`, with the child's variable set to
// `mode`, and returns its exit code.
std::uint32_t RunChildCopy(const char* test, const char* mode) {
  char self[MAX_PATH] = {};
  if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) return kRaised;
  SetEnvironmentVariableA(kChildVariable, mode);
  e2e::Process child = e2e::Process::Start(self, std::string("--gtest_filter=MediaPlayer.") + test);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  return child.ExitCode(30000);
}

// This program's import of the module listing, pointed at a stand-in that answers
// ERROR_BAD_LENGTH as the system does while a module is being loaded: a number of times before
// each listing it lets through, or every time.
using TSnapshotCall = HANDLE(WINAPI*)(DWORD, DWORD);
TSnapshotCall realSnapshot = nullptr;
int busyAnswersPerListing = 0;  // negative: the listing never succeeds
int busyAnswersLeft = 0;
int snapshotCalls = 0;

HANDLE WINAPI BusySnapshot(DWORD flags, DWORD process) {
  ++snapshotCalls;
  if (busyAnswersPerListing < 0 || busyAnswersLeft > 0) {
    --busyAnswersLeft;
    SetLastError(ERROR_BAD_LENGTH);
    return INVALID_HANDLE_VALUE;
  }
  busyAnswersLeft = busyAnswersPerListing;
  return realSnapshot(flags, process);
}

// Points this program's bound import of CreateToolhelp32Snapshot at BusySnapshot; false when
// the program has no such import.
bool MakeTheListingBusy(int answersPerListing) {
  realSnapshot = reinterpret_cast<TSnapshotCall>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateToolhelp32Snapshot")));
  if (realSnapshot == nullptr) return false;
  busyAnswersPerListing = answersPerListing;
  busyAnswersLeft = answersPerListing;
  return driverhold::ReplaceBoundImport(GetModuleHandleA(nullptr),
                                        reinterpret_cast<const void*>(realSnapshot),
                                        reinterpret_cast<void*>(&BusySnapshot)) > 0;
}

// A MIDI file of one short note.
std::string OneNoteMidi() {
  using namespace std::string_literals;
  return "MThd\0\0\0\x06\0\0\0\x01\0\x60"s  // format 0, one track, 96 ticks a quarter note
         "MTrk\0\0\0\x0C"s                  // the track's 12 bytes:
         "\0\x90\x3C\x40"s                  // at once middle C on,
         "\x60\x80\x3C\x40"s                // a quarter note later off,
         "\0\xFF\x2F\0"s;                   // end of track
}

// In a child copy of this program: opens `file` and closes it again, then answers whether the
// driver module `driver` is still loaded (0) or went with the close (kUnloaded).
UINT OpenAndClose(const std::string& file, const char* driver) {
  try {
    TMediaPlayer player(nullptr);
    player.SetFileName(file);
    player.Open();
    if (player.DeviceID() == 0) return kNotOpen;
    if (GetModuleHandleA(driver) == nullptr) return kNotOpen;
    player.Close();
  } catch (const Exception&) {
    return kRaised;
  }
  return GetModuleHandleA(driver) != nullptr ? 0 : kUnloaded;
}

UINT RunPinChild(const std::string& mode) {
  if (mode == "midi") {
    const e2e::TempFolder folder("midi");
    const std::string file = folder.File("note.mid");
    e2e::WriteWholeFile(file, OneNoteMidi());
    return OpenAndClose(file, "mciseq.dll");
  }
  // "busy": each listing answers ERROR_BAD_LENGTH twice first; "broken": always, and then the
  // open only has to work and end (with nothing listed, the driver may go with the close).
  const bool broken = mode == "broken";
  if (!MakeTheListingBusy(broken ? -1 : 2)) return kNoStandIn;
  const UINT result = OpenAndClose(music::ToneFile("tone.wav"), "mciwave.dll");
  if (snapshotCalls == 0) return kNoStandIn;
  return broken && result == kUnloaded ? 0 : result;
}

// A child copy of this program: the driver's thread held at the end of the play, the tone plays
// and the device is closed, at the end of the play ("end") or on a stop the moment the driver's
// thread is held ("stop"); then the child goes on for longer than a hold.
UINT RunChild(const std::string& ending) {
  if (!driverhold::Install()) return kRaised;
  try {
    TMediaPlayer player(nullptr);
    player.SetFileName(music::ToneFile("tone.wav"));
    player.Open();
    player.Play();
    if (ending == "stop") {
      HANDLE held = OpenEventA(SYNCHRONIZE, FALSE, std::getenv(driverhold::kSignalVariable));
      const bool wasHeld = held != nullptr && WaitForSingleObject(held, 10000) == WAIT_OBJECT_0;
      if (held != nullptr) CloseHandle(held);
      if (!wasHeld) return kNeverHeld;
      player.Close();
    } else if (!PumpUntil([&] { return player.DeviceID() == 0; }, 10000)) {
      return kNeverEnded;
    }
    PumpUntil([] { return false; }, 3 * driverhold::kHoldMs);
  } catch (const Exception&) {
    return kRaised;
  }
  return 0;
}

TEST(MediaPlayer, TheDeviceClosesOnlyOnceTheDriverIsDoneWithThePlay) {
  if (const char* ending = std::getenv(kChildVariable)) ExitProcess(RunChild(ending));

  for (const char* ending : {"end", "stop"}) {
    SCOPED_TRACE(ending);
    music::ClearSink();
    const driverhold::THoldSignal held;
    // 0xC0000005 is the crash of a thread that went back into an unloaded driver.
    EXPECT_EQ(RunChildCopy("TheDeviceClosesOnlyOnceTheDriverIsDoneWithThePlay", ending), 0u);
    EXPECT_TRUE(held.WaitFor(0)) << "the driver's thread was never held";
    EXPECT_EQ(music::SinkBursts().size(), 1u);
  }
}

TEST(MediaPlayer, TheDriverAnOpenLoadedStaysLoadedAfterTheClose) {
  if (const char* mode = std::getenv(kChildVariable)) ExitProcess(RunPinChild(mode));
  struct Case {
    const char* name;
    const char* mode;
  } cases[] = {
      {"a listing busy at first is asked again", "busy"},
      {"a listing that never succeeds is given up", "broken"},
      {"the sequencer driver of a MIDI file", "midi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunChildCopy("TheDriverAnOpenLoadedStaysLoadedAfterTheClose", c.mode), 0u);
  }
}

TEST(MediaPlayer, ACloseEndsAPlayUnderWayAtOnce) {
  music::ClearSink();
  TMediaPlayer player(nullptr);
  player.SetFileName(music::ToneFile("long.wav"));
  player.Open();
  player.Play();
  PumpUntil([] { return false; }, 300);
  player.Close();
  EXPECT_EQ(player.DeviceID(), 0u);

  const std::vector<music::TBurst> bursts = music::SinkBursts();
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_LT(bursts[0].Seconds, 6.0) << "the 12 s tone played on after the close";
}

// The message-only windows of the component library's class now in this process (the search
// lists every process's, and a test program running beside this one makes its own).
std::vector<HWND> MessageWindows() {
  std::vector<HWND> windows;
  for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, "TMessageWindow", nullptr); w != nullptr;
       w = FindWindowExA(HWND_MESSAGE, w, "TMessageWindow", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId()) windows.push_back(w);
  }
  return windows;
}

// A player on a file and the window its notices go to, the only message window made with it
// (nullptr otherwise).
struct WatchedPlayer {
  explicit WatchedPlayer(const char* tone) : before(MessageWindows()), player(nullptr) {
    std::vector<HWND> made;
    for (HWND w : MessageWindows()) {
      if (std::find(before.begin(), before.end(), w) == before.end()) made.push_back(w);
    }
    if (made.size() == 1) window = made.front();
    player.SetFileName(music::ToneFile(tone));
  }
  // Whether a notice waits for the player's window (left in the queue).
  bool NoticeQueued() const {
    MSG message;
    return PeekMessageA(&message, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_NOREMOVE) != 0;
  }
  // Plays the open file to its end, its notice left waiting; whether the end came in 10 s.
  bool PlayToTheEndLeavingItsNotice() {
    player.Play();
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (!NoticeQueued() && GetTickCount64() < deadline) Sleep(20);
    return NoticeQueued();
  }

  std::vector<HWND> before;
  TMediaPlayer player;
  HWND window = nullptr;
};

// Handles this thread's messages for a while, the queued notices among them.
void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

TEST(MediaPlayer, OnlyTheSuccessfulEndOfItsOwnDevicesPlayClosesIt) {
  // Notices that MCI itself sends: a second play aborts the first one's; a close (on a re-open)
  // aborts the play's, whose device id the re-opened device takes again.
  {
    SCOPED_TRACE("a second play of the device");
    WatchedPlayer w("long.wav");
    ASSERT_NE(w.window, nullptr);
    w.player.Open();
    w.player.Play();
    w.player.Play();
    ASSERT_TRUE(w.NoticeQueued()) << "the first play's notice was not aborted";
    PumpFor(300);
    EXPECT_NE(w.player.DeviceID(), 0u) << "the second play was cut off";
  }
  {
    SCOPED_TRACE("a re-open during a play");
    WatchedPlayer w("long.wav");
    ASSERT_NE(w.window, nullptr);
    w.player.Open();
    const unsigned first = w.player.DeviceID();
    w.player.Play();
    w.player.Open();
    ASSERT_TRUE(w.NoticeQueued()) << "the play's notice was not aborted by the close";
    EXPECT_EQ(w.player.DeviceID(), first) << "the device id was not taken again";
    w.player.Play();
    PumpFor(300);
    EXPECT_NE(w.player.DeviceID(), 0u) << "the play after the re-open was cut off";
  }
  {
    // The successful end of a play, whose notice waits while another device closes and the
    // player re-opens on that device's id.
    SCOPED_TRACE("the end of the device before a re-open");
    TMediaPlayer other(nullptr);
    other.SetFileName(music::ToneFile("loop.wav"));
    other.Open();
    WatchedPlayer w("tone.wav");
    ASSERT_NE(w.window, nullptr);
    w.player.Open();
    const unsigned ended = w.player.DeviceID();
    ASSERT_TRUE(w.PlayToTheEndLeavingItsNotice()) << "the play never ended";
    other.Close();
    w.player.Open();
    ASSERT_NE(w.player.DeviceID(), ended) << "the re-opened device has the ended one's id";
    PumpFor(300);
    EXPECT_NE(w.player.DeviceID(), 0u) << "the ended device's notice closed the new one";
  }
  {
    // The same with the re-opened device given the ended one's id, and playing.
    SCOPED_TRACE("the end of the device before a re-open on its id");
    WatchedPlayer w("tone.wav");
    ASSERT_NE(w.window, nullptr);
    w.player.Open();
    const unsigned ended = w.player.DeviceID();
    ASSERT_TRUE(w.PlayToTheEndLeavingItsNotice()) << "the play never ended";
    w.player.SetFileName(music::ToneFile("long.wav"));
    w.player.Open();
    ASSERT_EQ(w.player.DeviceID(), ended) << "the re-opened device has an id of its own";
    w.player.Play();
    PumpFor(300);
    EXPECT_EQ(w.player.DeviceID(), ended) << "the ended play's notice closed the new play";
  }

  // Notices that Wine's waveform driver does not send (it aborts a superseded play, and
  // reports a failure as the command's error, without a notice), posted to the player's window
  // as the system posts them, in place of the notice of a play that has ended; a successful
  // one shows that they reach the player.
  struct Case {
    const char* name;
    WPARAM status;
    bool closes;
  } cases[] = {
      {"superseded", MCI_NOTIFY_SUPERSEDED, false},
      {"failed", MCI_NOTIFY_FAILURE, false},
      {"successful", MCI_NOTIFY_SUCCESSFUL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedPlayer w("tone.wav");
    ASSERT_NE(w.window, nullptr);
    w.player.Open();
    ASSERT_TRUE(w.PlayToTheEndLeavingItsNotice()) << "the play never ended";
    MSG ownNotice;
    ASSERT_TRUE(PeekMessageA(&ownNotice, w.window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
    ASSERT_TRUE(PostMessageA(w.window, MM_MCINOTIFY, c.status, w.player.DeviceID()));
    PumpFor(100);
    EXPECT_EQ(w.player.DeviceID() == 0, c.closes) << w.player.DeviceID();
  }
}

TEST(MediaPlayer, TheEndOfAClosedDevicesPlayReportedLateClosesNoLaterDevice) {
  // The driver marks the device stopped at the end of a play, which is all a close waits for,
  // and only then posts its report; here the report is held until the device has been closed,
  // a device has been opened again on its id, and everything queued until then handled. The
  // driver posts to the low 16 bits of the window's handle, which the window of a player made
  // after the first one has gone shares.
  struct Case {
    const char* name;
    bool newPlayer;  // whether the first player has gone and a new one opens
    bool playing;    // whether the re-opened device plays when the report comes
  } cases[] = {
      {"the re-opened device playing", false, true},
      {"the re-opened device not played yet", false, false},
      {"a new player's device playing", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driverhold::TNoticeGate gate;
    ASSERT_TRUE(gate.Installed());
    auto player = std::make_unique<TMediaPlayer>(nullptr);
    player->SetFileName(music::ToneFile("tone.wav"));
    player->Open();
    const unsigned ended = player->DeviceID();
    player->Play();
    ASSERT_TRUE(gate.WaitForHeldNotice(10000)) << "the play never ended";
    player->Close();
    if (c.newPlayer) {
      player.reset();
      player = std::make_unique<TMediaPlayer>(nullptr);
    }
    player->SetFileName(music::ToneFile(c.playing ? "long.wav" : "tone.wav"));
    player->Open();
    ASSERT_EQ(player->DeviceID(), ended) << "the re-opened device has an id of its own";
    if (c.playing) player->Play();
    PumpFor(0);
    ASSERT_TRUE(gate.LetThrough(10000)) << "the held report was never posted";
    PumpFor(100);
    EXPECT_EQ(player->DeviceID(), ended) << "the closed device's report closed the re-opened one";
    if (!c.playing && player->DeviceID() != 0) {
      // The re-opened device's own play still closes it at its end.
      player->Play();
      EXPECT_TRUE(PumpUntil([&] { return player->DeviceID() == 0; }, 10000))
          << "the re-opened device's play never closed it";
    }
  }
}

// Opens of one player in turn, each after an open that ended in another way, each played to
// its end, which closes its device; the loop takes every message or only the MCI notices.
void EachOpenClosesAtItsEnd(bool onlyMciNotices) {
  const struct {
    const char* name;
    bool openBefore;  // whether an open is closed by the caller first
    bool playBefore;  // whether that open plays before its close
  } opens[] = {
      {"the first open", false, false},
      {"an open after a close during a play", true, true},
      {"an open after a close of a device never played", true, false},
      {"an open after an end", false, false},
  };
  TMediaPlayer player(nullptr);
  player.SetFileName(music::ToneFile("tone.wav"));
  for (const auto& open : opens) {
    if (open.openBefore) {
      player.Open();
      if (open.playBefore) player.Play();
      player.Close();
    }
    player.Open();
    player.Play();
    ASSERT_TRUE(PumpUntil([&] { return player.DeviceID() == 0; }, 10000, onlyMciNotices))
        << open.name << ": the play never closed its device";
  }
}

TEST(MediaPlayer, EveryOpensPlayClosesItsDeviceAtItsOwnEnd) {
  {
    SCOPED_TRACE("a loop of every message");
    EachOpenClosesAtItsEnd(false);
  }
  {
    // A program's own loop may take only the notices and leave every other message queued.
    SCOPED_TRACE("a loop of the notices only");
    EachOpenClosesAtItsEnd(true);
  }
}

TEST(MediaPlayer, APlayTheDeviceRefusesRaisesItsErrorAndPlaysNothing) {
  // MCI takes a device's commands only from the thread that opened it: a play from another
  // thread is refused, and the device stays as the open left it.
  music::ClearSink();
  WatchedPlayer w("tone.wav");
  ASSERT_NE(w.window, nullptr);
  w.player.Open();
  const unsigned device = w.player.DeviceID();
  std::string raised = "(nothing raised)";
  std::thread([&] {
    try {
      w.player.Play();
    } catch (const EMCIDeviceError& e) {
      raised = e.what();
    }
  }).join();
  char refusal[256] = {};
  ASSERT_TRUE(mciGetErrorStringA(MCIERR_INVALID_DEVICE_NAME, refusal, sizeof refusal));
  EXPECT_EQ(raised, refusal);
  EXPECT_FALSE(w.NoticeQueued()) << "the refused play was reported";
  // Nor is the device taken for played: the end of a play on its id reported late (a closed
  // device's) leaves it open.
  ASSERT_TRUE(PostMessageA(w.window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, device));
  PumpFor(300);
  EXPECT_EQ(w.player.DeviceID(), device);

  // The same device plays from its own thread, and that is the only sound.
  w.player.Play();
  EXPECT_TRUE(PumpUntil([&] { return w.player.DeviceID() == 0; }, 10000)) << "the play never ended";
  EXPECT_EQ(music::SinkBursts().size(), 1u);
}

TEST(MediaPlayer, APlayDuringAPlayStartsTheFileAgainFromItsStart) {
  // start.wav: 0.4 s of the tone, then 9.6 s of silence. The second play comes once the sink
  // holds the whole tone, while the first one plays its silence.
  constexpr double kStartToneSeconds = 0.4;
  music::ClearSink();
  TMediaPlayer player(nullptr);
  player.SetFileName(music::ToneFile("start.wav"));
  player.Open();
  player.Play();
  const ULONGLONG deadline = GetTickCount64() + 10000;
  auto toneHeard = [] {
    const std::vector<music::TBurst> bursts = music::SinkBursts();
    return !bursts.empty() && bursts.back().Seconds > kStartToneSeconds - 0.05;
  };
  while (!toneHeard() && GetTickCount64() < deadline) Sleep(20);
  ASSERT_TRUE(toneHeard()) << "the first play's tone never reached the sink";
  player.Play();
  ASSERT_TRUE(PumpUntil([&] { return player.DeviceID() == 0; }, 20000)) << "the play never ended";

  // The play opens the wave output again, and the sink starts again with it: what it holds is
  // the second play's sound.
  const std::vector<music::TBurst> bursts = music::SinkBursts();
  ASSERT_EQ(bursts.size(), 1u) << "the second play did not start with the tone";
  EXPECT_NEAR(bursts[0].Seconds, kStartToneSeconds, 0.08);
  EXPECT_NEAR(bursts[0].FrequencyHz, music::kToneHz, 10.0);
}

TEST(MediaPlayer, AFileThatCannotBeOpenedRaisesAtTheOpen) {
  const e2e::TempFolder folder("media");
  TMediaPlayer player(nullptr);
  player.SetFileName(folder.File("missing.wav"));
  EXPECT_THROW(player.Open(), EMCIDeviceError);
  EXPECT_EQ(player.DeviceID(), 0u);
}

}  // namespace
