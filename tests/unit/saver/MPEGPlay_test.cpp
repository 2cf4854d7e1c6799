// The MPEG player component against a stand-in decoder library that logs every call it gets
// (tests/support/mpegdll_standin): what the player passes, the state rules and the messages.
#include "saver/MPEGPlay.h"
#include "tests/e2e/driver/Wait.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The Windows path of a folder of the build tree (Wine shows the Unix root as Z:).
std::string BuildFolder(std::string unixPath) {
  // The slashes are turned round and "Z:" is put in front, so "/b/x" becomes "Z:\\b\\x".
  for (char& c : unixPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + unixPath;
}

void SetEnv(const char* name, const std::string& value) {
  // An empty value passes a null pointer, which deletes the variable, so the library sees it as
  // unset rather than as an empty setting.
  SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

// Runs this thread's messages (the position timer's ticks) for ms milliseconds: long enough for
// several ticks, to show that something does not happen.
void PumpMessages(DWORD ms) {
  // The remaining time is taken as a signed difference, so the loop still ends correctly if the
  // 32-bit tick counter wraps between readings.
  const DWORD until = GetTickCount() + ms;
  while (static_cast<LONG>(until - GetTickCount()) > 0) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    // The sleep keeps the loop from spinning while no message is waiting.
    Sleep(5);
  }
}

// The check fails if the call returns normally. It also checks both the message and the code of
// the TMPEGError. Exceptions of any other type are not caught here, so gtest reports them.
void ExpectError(const std::function<void()>& call, const std::string& message, int code) {
  try {
    call();
    ADD_FAILURE() << "no TMPEGError, expected \"" << message << "\"";
  } catch (const TMPEGError& e) {
    EXPECT_EQ(e.Message(), message);
    EXPECT_EQ(e.ErrorCode(), code);
  }
}

// Each test gets a fresh temporary folder holding the call log, cleared library settings, and a
// player pointed at the library folder with a default stream name. Tests read the log through
// Calls().
class MPEGPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    log_ = folder_.File("calls.log");
    // The library at kStandIn writes the calls it receives, one line each, to the file named by
    // this variable.
    SetEnv("STANDIN_LOG", log_);
    for (const char* name :
         {"STANDIN_INIT", "STANDIN_FAIL", "STANDIN_POSITION", "STANDIN_LENGTH", "STANDIN_PLAY"}) {
      SetEnv(name, "");
    }
    player_.SetPathToDLL(kStandIn);
    player_.SetStreamName("C:\\music\\song.mp3");
  }

  // The calls the library has had since the last look.
  std::vector<std::string> Calls() {
    // Because the log is deleted after it is read, each call returns only the lines written since
    // the previous one. Tests call it and ignore the result to drop the traffic from setup.
    std::vector<std::string> calls;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    // The stream is closed before the delete so that the file is not held open.
    in.close();
    DeleteFileA(log_.c_str());
    return calls;
  }

  // This checks by full path whether the library is still mapped in this process, which shows
  // whether unloading really freed it.
  static bool StandInLoaded() {
    return GetModuleHandleA((std::string(kStandIn) + "\\mpegdll.dll").c_str()) != nullptr;
  }
  // This looks up the export StandInEnd in the loaded library and calls it, so that the library
  // reports its stream as finished. ASSERT_NE returns only from this helper, not from the calling
  // test.
  static void EndOfStream() {
    auto end = reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(
        GetModuleHandleA((std::string(kStandIn) + "\\mpegdll.dll").c_str()), "StandInEnd")));
    ASSERT_NE(end, nullptr);
    end();
  }

  // The log is emptied after loading and opening, so the test sees only what comes later.
  void LoadAndOpen() {
    player_.LoadDecoder();
    player_.Open();
    Calls();
  }

  // The build supplies MPEGDLL_STANDIN_DIR as a Unix path. It is turned into its Windows form once
  // and shared by every test.
  inline static const std::string kStandIn = BuildFolder(MPEGDLL_STANDIN_DIR);
  TempFolder folder_;
  std::string log_;
  TMPEGPlayer player_{nullptr};
};

// Each operation listed, UnloadDecoder included, throws with code 0 before any LoadDecoder.
TEST_F(MPEGPlayerTest, EveryMethodButLoadDecoderNeedsTheLibrary) {
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"Open", [&] { player_.Open(); }},
      {"Play", [&] { player_.Play(); }},
      {"Pause", [&] { player_.Pause(true); }},
      {"Restart", [&] { player_.Restart(); }},
      {"Close", [&] { player_.Close(); }},
      {"GetPosition", [&] { player_.GetPosition(); }},
      {"GetLength", [&] { player_.GetLength(); }},
      {"UnloadDecoder", [&] { player_.UnloadDecoder(); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    ExpectError(call, "MPEG library not loaded", 0);
  }
  // The timer's handler does nothing without an open stream.
  player_.TimerTick(&player_);
  // No line was logged, so none of the failed calls reached the library.
  EXPECT_TRUE(Calls().empty());
}

// Four cases: an empty folder, a library without one entry point, and an init call that answers 0,
// once with the failure code 5 and once without a code. Only the case with a code has its own
// message. In every case the player reports no decoder and the module is no longer mapped.
TEST_F(MPEGPlayerTest, LoadFailuresGiveTheirMessagesAndLeaveTheLibraryReleased) {
  struct Case {
    const char* name;
    std::string folder;
    std::string initAnswer;
    std::string failure;
    const char* message;
    int code;
  };
  const Case cases[] = {
      {"no library", folder_.Path(), "", "", "Can't load MPEG library", 0},
      {"an entry point missing", BuildFolder(MPEGDLL_STANDIN_WITHOUT_SEEK_DIR), "", "",
       "MPEG library not loaded", 0},
      {"init refuses", kStandIn, "0", "init=5", "Output device failure", 5},
      {"init refuses without a code", kStandIn, "0", "", "MPEG library not loaded", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnv("STANDIN_INIT", c.initAnswer);
    SetEnv("STANDIN_FAIL", c.failure);
    // All cases run on the same player, so each one also shows that a failed load leaves the
    // player able to try again.
    player_.SetPathToDLL(c.folder);
    ExpectError([&] { player_.LoadDecoder(); }, c.message, c.code);
    EXPECT_FALSE(player_.DecoderLoaded());
    EXPECT_EQ(GetModuleHandleA((c.folder + "\\mpegdll.dll").c_str()), nullptr);
  }
}

TEST_F(MPEGPlayerTest, TheLibraryIsFoundInPathToDLLWithOrWithoutItsBackslash) {
  // The folder is tried with and without a trailing backslash. Each load and unload logs exactly
  // one init and one deinit.
  for (const std::string& folder : {kStandIn, kStandIn + "\\"}) {
    SCOPED_TRACE(folder);
    player_.SetPathToDLL(folder);
    player_.LoadDecoder();
    EXPECT_TRUE(StandInLoaded());
    player_.UnloadDecoder();
    EXPECT_FALSE(StandInLoaded());
  }
  EXPECT_EQ(Calls(), (std::vector<std::string>{"init", "deinit", "init", "deinit"}));
}

TEST_F(MPEGPlayerTest, ASecondLoadReleasesTheFirstAndTheDestructorUnloads) {
  {
    TMPEGPlayer player(nullptr);
    player.SetPathToDLL(kStandIn);
    player.SetStreamName("C:\\song.mp3");
    player.LoadDecoder();
    // The second load comes without an unload in between. The log read after the block shows that
    // the destructor closes the playing stream before deinit and leaves no module behind.
    player.LoadDecoder();
    player.Open();
    player.Play();
    Calls();
  }
  // Nothing of the player is left for the library's thread to write into.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Close", "deinit"}));
  EXPECT_FALSE(StandInLoaded());
}

// PlayedXTimes is 1 after Open, 2 after the first Play and 3 after the restart, and Close sets it
// to 0. "length 17" is the length of the stream name "C:\\music\\song.mp3". Highest priority
// reaches the library as 2, and the start and end positions go to Play as 250 and 900.
TEST_F(MPEGPlayerTest, FirstPlaySetsPriorityAndOutputThenStartsALaterPlayRestarts) {
  player_.SetPlayerPriority(TPlayPriority::Highest);
  player_.SetStartPos(250);
  player_.SetEndPos(900);
  SetEnv("STANDIN_LENGTH", "1000");
  player_.LoadDecoder();
  player_.Open();
  EXPECT_EQ(player_.PlayedXTimes(), 1);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{
                "init", "Open file C:\\music\\song.mp3 length 17 no callbacks", "GetLength"}));
  player_.Play();
  EXPECT_EQ(player_.PlayedXTimes(), 2);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"SetPriority 2", "SetOutputDevice 0 ''", "Play 250 900"}));
  // Playing already: nothing. After the end (seen by the timer): a restart.
  player_.Play();
  EXPECT_TRUE(Calls().empty());
  // Only the timer tick notices the end, and Playing becomes false only after it.
  EndOfStream();
  player_.TimerTick(&player_);
  EXPECT_FALSE(player_.Playing());
  player_.Play();
  EXPECT_EQ(player_.PlayedXTimes(), 3);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Restart"}));
  player_.Close();
  EXPECT_EQ(player_.PlayedXTimes(), 0);
}

// Play on a loaded but unopened player opens the stream first. With AutoPlay set, Open itself ends
// with a Play call that uses the default start and end positions, 0 and 0.
TEST_F(MPEGPlayerTest, PlayOpensWhenNeededAndAutoPlayPlaysAfterOpen) {
  player_.LoadDecoder();
  Calls();
  player_.Play();
  EXPECT_TRUE(player_.Opened());
  EXPECT_TRUE(player_.Playing());
  player_.Close();
  player_.SetAutoPlay(true);
  Calls();
  player_.Open();
  const std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "Play 0 0");
  EXPECT_TRUE(player_.Playing());
}

// Pause(true) without a playing stream throws "Incorrect mode" with code 2. Pause(false) while not
// paused makes no library call. Pausing logs "Pause 0", and the resume done by Play logs "Pause
// 1".
TEST_F(MPEGPlayerTest, PauseOnlyWhilePlaying) {
  LoadAndOpen();
  ExpectError([&] { player_.Pause(true); }, "Incorrect mode", 2);
  player_.Pause(false);
  EXPECT_TRUE(Calls().empty());

  player_.Play();
  Calls();
  player_.Pause(true);
  EXPECT_TRUE(player_.Paused());
  player_.Play();  // resumes
  EXPECT_FALSE(player_.Paused());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Pause 0", "Pause 1"}));

  // Once the library has played the stream there is nothing to pause.
  EndOfStream();
  // No timer tick has run here, so the refusal comes from what the library reports and not from
  // the player's own Playing flag.
  ExpectError([&] { player_.Pause(true); }, "Incorrect mode", 2);
}

// Restart needs an open stream. Setting a new stream name on an open stream closes it, clears
// Playing and sets the counter to 0, with just one Close logged.
TEST_F(MPEGPlayerTest, RestartNeedsAnOpenStreamAndSettingStreamNameClosesIt) {
  player_.LoadDecoder();
  ExpectError([&] { player_.Restart(); }, "Incorrect mode", 2);
  player_.Open();
  player_.Play();
  Calls();
  player_.SetStreamName("C:\\other.mp3");
  EXPECT_FALSE(player_.Opened());
  EXPECT_FALSE(player_.Playing());
  EXPECT_EQ(player_.PlayedXTimes(), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Close"}));
  ExpectError([&] { player_.Restart(); }, "Incorrect mode", 2);
}

TEST_F(MPEGPlayerTest, WithoutAStreamNameNothingIsOpened) {
  player_.LoadDecoder();
  player_.SetStreamName("");
  // An empty stream name is refused with code 254 before anything is opened.
  ExpectError([&] { player_.Open(); }, "Can't play non-specified stream", 254);
  EXPECT_FALSE(player_.Opened());
}

// A 512-character stream name is refused before the library is called, since no Open is logged for
// it, and 511 characters pass. For the PCM output file the limit is 259 characters: 260 fails with
// code 5 and no call is made.
TEST_F(MPEGPlayerTest, NamesLongerThanTheLibrarysBuffersAreRefused) {
  player_.LoadDecoder();
  Calls();
  player_.SetStreamName(std::string(512, 'a'));
  ExpectError([&] { player_.Open(); }, "Input stream error", 3);
  EXPECT_FALSE(player_.Opened());
  player_.SetStreamName(std::string(511, 'a'));
  player_.Open();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{
                "Open file " + std::string(511, 'a') + " length 511 no callbacks", "GetLength"}));

  player_.SetOutFilename(std::string(260, 'b'));
  player_.SetOutputDevice(TOutputDevice::pcmfile);
  ExpectError([&] { player_.Play(); }, "Output device failure", 5);
  EXPECT_TRUE(Calls().empty());
  player_.SetOutFilename(std::string(259, 'b'));
  player_.Play();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{
                "SetPriority 0", "SetOutputDevice 2 '" + std::string(259, 'b') + "'", "Play 0 0"}));
}

// Codes 1, 3 and 4 have their own messages. Any other code gives "MPEG library error N" with N as
// the exception's code, except that a code above 255 is reported as 255 while the message keeps
// the original: 300 gives code 255.
TEST_F(MPEGPlayerTest, LibraryErrorsBecomeTheirMessages) {
  struct Case {
    const char* failure;
    const char* message;
    int code;
  };
  const Case cases[] = {
      {"Open=1", "Internal decoder error", 1},       {"Open=3", "Input stream error", 3},
      {"Open=4", "Input stream is non-seekable", 4}, {"Open=7", "MPEG library error 7", 7},
      {"Open=300", "MPEG library error 300", 255},
  };
  player_.LoadDecoder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    SetEnv("STANDIN_FAIL", c.failure);
    ExpectError([&] { player_.Open(); }, c.message, c.code);
    EXPECT_FALSE(player_.Opened());
  }
  SetEnv("STANDIN_FAIL", "");
  player_.Open();
  SetEnv("STANDIN_PLAY", "1");  // refused without an error code
  // A refusal that carries no error code falls back to the generic message with code 0.
  ExpectError([&] { player_.Play(); }, "MPEG library not loaded", 0);
  EXPECT_FALSE(player_.Playing());
  SetEnv("STANDIN_PLAY", "");
  SetEnv("STANDIN_FAIL", "Play=5");
  ExpectError([&] { player_.Play(); }, "Output device failure", 5);
}

// The timer ticks every 20 ms. Play reports the position at once, a position beyond the length is
// reported as 0, and the end fires OnPlayEnd exactly once with the player as sender.
TEST_F(MPEGPlayerTest, TheTimerReportsPositionsAndTheEnd) {
  SetEnv("STANDIN_LENGTH", "1000");
  player_.SetUseTimer(true);
  player_.SetTimerFreq(20);
  LoadAndOpen();
  std::vector<std::pair<int, int>> reports;
  int ends = 0;
  player_.OnPosUpdate = [&](std::int32_t pos, std::int32_t len) { reports.push_back({pos, len}); };
  player_.OnPlayEnd = [&](TObject* sender) {
    EXPECT_EQ(sender, &player_);
    ++ends;
  };
  SetEnv("STANDIN_POSITION", "400");
  player_.Play();
  ASSERT_FALSE(reports.empty()) << "Play reports the position at once";
  EXPECT_EQ(reports.back(), std::make_pair(400, 1000));
  // A position beyond the length is reported as 0.
  SetEnv("STANDIN_POSITION", "1500");
  EXPECT_TRUE(e2e::WaitUntil([&] { return reports.back() == std::make_pair(0, 1000); }, 3000));
  EXPECT_EQ(ends, 0);

  EndOfStream();
  ASSERT_TRUE(e2e::WaitUntil([&] { return ends > 0; }, 3000));
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(player_.Playing());
  // OnPlayEnd cleared the ended byte: a restart plays, and its ticks report no second end.
  player_.Restart();
  // Three further reports after the restart show that the timer kept running without signalling
  // the earlier end a second time.
  const std::size_t before = reports.size();
  EXPECT_TRUE(e2e::WaitUntil([&] { return reports.size() >= before + 3; }, 3000));
  EXPECT_EQ(ends, 1);
}

TEST_F(MPEGPlayerTest, WithoutAnEndHandlerARestartedStreamStillPlays) {
  // Nobody clears the ended byte when the timer sees the end: the restart does.
  player_.SetUseTimer(true);
  player_.SetTimerFreq(20);
  LoadAndOpen();
  player_.Play();
  EndOfStream();
  ASSERT_TRUE(e2e::WaitUntil([&] { return !player_.Playing(); }, 3000));
  player_.Restart();
  EXPECT_TRUE(player_.Playing());
  // 150 ms spans several 20 ms ticks, enough time for a stale end to stop playback if it were
  // taken up.
  PumpMessages(150);
  EXPECT_TRUE(player_.Playing()) << "the earlier end was taken for the restarted stream's";
}

// A frequency of 0 switches UseTimer off even after it was set true. With nothing polling, there
// are no reports and no end, and Playing stays true after the library's stream has finished.
TEST_F(MPEGPlayerTest, TimerFreqZeroTurnsTheTimerOffSoNoEndIsReported) {
  player_.SetUseTimer(true);
  player_.SetTimerFreq(0);
  EXPECT_FALSE(player_.UseTimer());
  LoadAndOpen();
  int reports = 0, ends = 0;
  player_.OnPosUpdate = [&](std::int32_t, std::int32_t) { ++reports; };
  player_.OnPlayEnd = [&](TObject*) { ++ends; };
  player_.Play();
  EndOfStream();
  PumpMessages(150);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(player_.Playing());
}

// Choosing pcmfile is ignored while the output file name is empty and is kept once a name is set.
// The priorities map to the Win32 thread priority values from -15 to 15 and are sent to the
// library as soon as they are set on a loaded player.
TEST_F(MPEGPlayerTest, PropertiesKeepTheirRules) {
  EXPECT_EQ(player_.PlayerPriority(), TPlayPriority::Normal);
  EXPECT_EQ(player_.OutputDevice(), TOutputDevice::wavemapper);
  player_.SetOutputDevice(TOutputDevice::pcmfile);  // no file to write to
  EXPECT_EQ(player_.OutputDevice(), TOutputDevice::wavemapper);
  player_.SetOutFilename("C:\\out.pcm");
  player_.SetOutputDevice(TOutputDevice::pcmfile);
  EXPECT_EQ(player_.OutputDevice(), TOutputDevice::pcmfile);

  // Each priority reaches the library as its Win32 value, at once while it is loaded.
  player_.LoadDecoder();
  Calls();
  const std::pair<TPlayPriority, int> priorities[] = {
      {TPlayPriority::Idle, -15},       {TPlayPriority::Lowest, -2},
      {TPlayPriority::BelowNormal, -1}, {TPlayPriority::Normal, 0},
      {TPlayPriority::AboveNormal, 1},  {TPlayPriority::Highest, 2},
      {TPlayPriority::TimeCritical, 15}};
  for (const auto& [priority, value] : priorities) {
    player_.SetPlayerPriority(priority);
    EXPECT_EQ(player_.PlayerPriority(), priority);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetPriority " + std::to_string(value)}));
  }
}

// With FromStream set, Open hands the library stream callbacks. Without handlers, the logged
// answers are the callback defaults, apart from nonseekable, which keeps the library's own 7. With
// handlers, "seek 201" is numbytes * 100 + moveMethod, so the library asked to seek 2 bytes with
// method 1. OnCloseStream receives the context that OnOpenStream set, once.
TEST_F(MPEGPlayerTest, StreamCallbacksForwardToTheEventsOrAnswerOnTheirOwn) {
  player_.SetFromStream(true);
  player_.LoadDecoder();
  Calls();
  player_.Open();
  // Unanswered, the library's own value of "nonseekable" stays (the stand-in's 7).
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Open stream nonseekable 7 context 0 size -1 "
                                               "read 0 0 ---- seek -1 restart 0",
                                               "GetLength"}));
  player_.Close();
  Calls();

  int token = 0;
  std::vector<std::string> events;
  player_.OnOpenStream = [&](bool& nonseekable, void*& context) {
    nonseekable = true;
    context = &token;
  };
  player_.OnGetStreamSize = [&](void* context, std::int32_t& res) {
    EXPECT_EQ(context, &token);
    res = 1234;
  };
  player_.OnReadStream = [&](void*, void* buffer, std::int32_t count, std::int32_t& read,
                             bool& res) {
    EXPECT_EQ(count, 4);
    std::memcpy(buffer, "ID3!", 4);
    read = 4;
    res = true;
  };
  player_.OnSeekStream = [&](void*, std::int32_t numbytes, std::int32_t moveMethod,
                             std::int32_t& res) { res = numbytes * 100 + moveMethod; };
  player_.OnRestartStream = [&](void*, bool& res) { res = true; };
  player_.OnCloseStream = [&](void* context) {
    EXPECT_EQ(context, &token);
    events.push_back("closed");
  };
  player_.Open();
  const std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "Open stream nonseekable 1 context " +
                          std::to_string(reinterpret_cast<std::intptr_t>(&token)) +
                          " size 1234 read 4 1 ID3! seek 201 restart 1");
  EXPECT_EQ(events, std::vector<std::string>{"closed"});

  // A handler that fails is answered as a failure; nothing reaches the library.
  player_.OnReadStream = [](void*, void*, std::int32_t, std::int32_t&, bool&) {
    throw Exception("disk gone");
  };
  player_.Close();
  Calls();
  player_.Open();
  EXPECT_NE(Calls().at(0).find("read 0 0"), std::string::npos);
}

}  // namespace
