// Music on a machine without a wave-out device (run with the bench's device hidden): nothing
// plays, nothing is shown and the decoder library is never loaded, but the music and the
// decoder library are still written.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/driver/Files.h"
#include "tests/e2e/saver/MusicSupport.h"

namespace music {
namespace {

// The file names (in lower case) of the libraries a process holds or loads while it is watched,
// as a debugger is told of them: those it holds already come first. The watch ends when the
// process exits or the watcher goes; every exception of the process is left to the process.
class LoadedLibraries {
 public:
  explicit LoadedLibraries(DWORD processId) : thread_([this, processId] { Watch(processId); }) {
    attached_ = attachedResult_.get_future().get();
  }
  ~LoadedLibraries() {
    stop_ = true;
    thread_.join();
  }
  LoadedLibraries(const LoadedLibraries&) = delete;
  LoadedLibraries& operator=(const LoadedLibraries&) = delete;

  bool Attached() const { return attached_; }
  bool Seen(const std::string& fileName) const {
    const std::lock_guard lock(mutex_);
    return std::find(names_.begin(), names_.end(), fileName) != names_.end();
  }

 private:
  // Debug events go to the thread that attached, so this thread attaches, waits and detaches.
  void Watch(DWORD processId) {
    const bool attached = DebugActiveProcess(processId) != 0;
    if (attached) DebugSetProcessKillOnExit(FALSE);
    attachedResult_.set_value(attached);
    if (!attached) return;
    bool attachBreakpointSeen = false;
    for (;;) {
      DEBUG_EVENT event{};
      if (!WaitForDebugEvent(&event, 50)) {
        if (stop_) break;
        continue;
      }
      DWORD answer = DBG_CONTINUE;
      switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
          if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
          break;
        case LOAD_DLL_DEBUG_EVENT:
          if (event.u.LoadDll.hFile) {
            Record(event.u.LoadDll.hFile);
            CloseHandle(event.u.LoadDll.hFile);
          }
          break;
        case EXCEPTION_DEBUG_EVENT:
          // The breakpoint the system raises on attaching is the debugger's; the rest are not.
          if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT &&
              !attachBreakpointSeen) {
            attachBreakpointSeen = true;
          } else {
            answer = DBG_EXCEPTION_NOT_HANDLED;
          }
          break;
        default:
          break;
      }
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
      if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return;
    }
    DebugActiveProcessStop(processId);
  }

  void Record(HANDLE file) {
    char path[MAX_PATH * 2];
    const DWORD length = GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof path) return;
    std::string name(path, length);
    name.erase(0, name.find_last_of('\\') + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::lock_guard lock(mutex_);
    names_.push_back(name);
  }

  std::promise<bool> attachedResult_;
  bool attached_ = false;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  std::thread thread_;  // last: it starts once everything it uses is there
};

TEST_F(MusicRun, WithoutAWaveOutDeviceNothingPlaysButTheFilesAreWritten) {
  ASSERT_EQ(waveOutGetNumDevs(), 0u) << "run with the bench's wave-out device hidden";
  WritePackage("Song.mp3", ToneBytes("tone.mp3"), false);
  e2e::Process saver = StartFullScreen();
  {
    // Watched from before its window shows (the music is written out, and a second waited,
    // first): the decoder library would be loaded as the window shows.
    const LoadedLibraries libraries(saver.Id());
    ASSERT_TRUE(libraries.Attached());
    RunFor(saver, 2000);
    EXPECT_TRUE(libraries.Seen("kernel32.dll")) << "the watch saw no library at all";
    EXPECT_FALSE(libraries.Seen("mpegdll.dll")) << "the decoder library was loaded";
  }
  ExpectSilenceWithTheFilesWritten();
}

}  // namespace
}  // namespace music
