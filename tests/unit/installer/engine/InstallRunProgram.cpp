// A setup-like program: a main form holding an install object and a recording dialog, run
// through the application's message loop so that the first activation starts the run (or,
// started with -r, the run after a restart while the form is loaded). The case
// (KESTREL_RUN_CASE) decides what its handlers do; the report (KESTREL_RUN_REPORT) lists, one a
// line, the dialog codes the receiver saw, every message box (which a watcher thread closes
// with OK), every end the install object asked for, every file it handed to be run and the
// run's tracking key. It ends with the application's exit code, or as setup does when its
// window cannot be made.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "framework/Application.h"
#include "framework/FormLoader.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_Registry.h"
#include "tests/unit/installer/engine/EngineTestSupport.h"

namespace {

std::mutex reportLock;
std::string reportText;

void Report(const std::string& line) {
  const std::lock_guard<std::mutex> hold(reportLock);
  reportText += line + "\n";
}

std::string Env(const char* name) {
  char buffer[1024];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// Closes every message box of the main thread with OK, once, reporting its text.
void WatchBoxes(DWORD mainThread) {
  std::set<HWND> seen;
  for (;;) {
    Sleep(30);
    EnumThreadWindows(
        mainThread,
        [](HWND window, LPARAM state) -> BOOL {
          char className[32] = {};
          GetClassNameA(window, className, sizeof className);
          auto& known = *reinterpret_cast<std::set<HWND>*>(state);
          if (std::string(className) != "#32770" || !IsWindowVisible(window) ||
              known.count(window) != 0) {
            return TRUE;
          }
          known.insert(window);
          char text[2048] = {};
          GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
          Report(std::string("box ") + text);
          PostMessageA(window, WM_COMMAND, IDOK, 0);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
  }
}

// The messages whose handlers fail: with a failure, or with the user's abort.
constexpr UINT kFailingHandler = WM_APP;
constexpr UINT kAbortingHandler = WM_APP + 1;
HWND pumpWindow = nullptr;

// A handler fails among the messages that a long step or a modal dialog handles.
void HandleMessagesWithAFailingHandler(UINT handler) {
  PostMessageA(pumpWindow, handler, 0, 0);
  Application->ProcessMessages();
  Report(std::string("aborted ") + (SharedArchive->Abort && NetAbort ? "yes" : "no"));
}

// The picture the pages show when they hold none of their own, read when the install object is
// made.
void ReportTheme(TCustomInstall& install) {
  Report("theme " + std::to_string(install.DialogThemeBitmap()->Width()) + "x" +
         std::to_string(install.DialogThemeBitmap()->Height()));
}

const char kEndFailure[] = "A handler failed at the end of the run";

// The handlers of the good end. OnBeforeShutdown reports every end it lets go, OnBeforeRunFile
// every file handed to it (it starts none). In the cases of the good end one of them, or the
// handler before the good-install notification or before the clean-up, handles messages among
// which a failing handler's waits, or raises. The run-file cases ask for no end after a good
// run (RunAutomatic False): the failure's box then comes before the application is asked to
// end, after which a box closes at once.
void BindEndHandlers(TCustomInstall& install) {
  const std::string which = Env("KESTREL_RUN_CASE");
  install.OnBeforeShutdown = [which](TCustomInstall*, bool& quitOut) {
    static bool first = true;
    const bool isFirst = std::exchange(first, false);
    if (isFirst && (which == "shutdown-raised" || which == "restart-shutdown-raised")) {
      throw Exception(kEndFailure);
    }
    if (!isFirst && which == "shutdown-pumped-raised-always") throw Exception(kEndFailure);
    // The end it is asked first: among the messages it handles before it answers a failing
    // handler's wait, after which it raises, or keeps the program; or kept at once, so that a
    // later failure of the run asks again.
    const bool pumpedThenRaised = which == "shutdown-pumped-raised" ||
                                  which == "restart-shutdown-pumped-raised" ||
                                  which == "shutdown-pumped-raised-always";
    if (isFirst && (pumpedThenRaised || which == "shutdown-pumped-declined")) {
      HandleMessagesWithAFailingHandler(kFailingHandler);
      if (pumpedThenRaised) throw Exception(kEndFailure);
      quitOut = false;
      return;
    }
    if (isFirst && which == "shutdown-declined-then-failed") {
      quitOut = false;
      return;
    }
    Report("shutdown");
    if (isFirst && which == "shutdown-pumped") HandleMessagesWithAFailingHandler(kFailingHandler);
  };
  install.OnBeforeRunFile = [which](TCustomInstall*, TCustomInstallFile* file, bool& start) {
    start = false;
    Report("run " + file->Name());
    if (file->Name() != "RunFirst") return;
    if (which == "restart-run-file-pumped") HandleMessagesWithAFailingHandler(kFailingHandler);
    if (which == "restart-run-file-raised" || which == "shutdown-declined-then-failed") {
      throw Exception(kEndFailure);
    }
  };
  if (which == "notice-pumped") {
    install.OnBeforeNotifyGoodInstall = [](TObject*) {
      HandleMessagesWithAFailingHandler(kFailingHandler);
    };
  }
  if (which == "bad-notice-raised") {
    install.OnAfterNotifyBadInstall = [](TObject*) { throw Exception(kEndFailure); };
  }
  if (which == "cleanup-pumped") {
    install.OnBeforeCleanup = [](TCustomInstall*, bool&) {
      HandleMessagesWithAFailingHandler(kFailingHandler);
    };
  }
  if (which.find("run-file") != std::string::npos) install.RunAutomatic = false;
}

// The good-install dialog of the run after a restart: while it is shown (code -995) it reports
// the run's tracking key and handles the messages waiting, among them a failing handler's; as
// the subject of an unfinished entry it handles them while that run finishes the entry.
// That run starts while the install object is loaded, before the program could bind handlers
// to the loaded form; so this dialog, made after the install object and before anything is
// loaded, binds them.
class TGoodInstallDialog : public TInstallObject {
  DECLARE_CLASS(TGoodInstallDialog, TInstallObject)
  static void DescribeClass(TClassBuilder<TGoodInstallDialog>& c) {
    c.Property("Container", &TGoodInstallDialog::Container, &TGoodInstallDialog::SetContainer);
  }
  explicit TGoodInstallDialog(TComponent* owner) : TInstallObject(owner) {
    ReportTheme(*GlobalInstall);
    BindEndHandlers(*GlobalInstall);
    if (Env("KESTREL_RUN_CASE") == "restart-pumped-after-good") {
      GlobalInstall->OnAfterNotifyGoodInstall = [](TObject*) {
        HandleMessagesWithAFailingHandler(kAbortingHandler);
      };
    }
  }
  std::int32_t RegisteredType() override { return 9000; }
  void AfterReboot() override {
    Report("key " + TrackingKeyPath);
    if (Env("KESTREL_RUN_CASE") == "restart-entry-pumped") {
      HandleMessagesWithAFailingHandler(kFailingHandler);
    }
  }
  void DialogMessage(TInstallContainer*, std::int32_t code, TObject*) override {
    if (code != -995) return;
    Report("key " + TrackingKeyPath);
    const std::string which = Env("KESTREL_RUN_CASE");
    if (which == "restart-pumped") HandleMessagesWithAFailingHandler(kFailingHandler);
    if (which == "restart-pumped-abort") HandleMessagesWithAFailingHandler(kAbortingHandler);
  }
};
IMPLEMENT_CLASS(TGoodInstallDialog)

// The subject of the unfinished entry after the good-install dialog's: reports its work.
class TLaterEntry : public TInstallObject {
  DECLARE_CLASS(TLaterEntry, TInstallObject)
  static void DescribeClass(TClassBuilder<TLaterEntry>& c) {
    c.Property("Container", &TLaterEntry::Container, &TLaterEntry::SetContainer);
  }
  using TInstallObject::TInstallObject;
  std::int32_t RegisteredType() override { return 2000; }
  void AfterReboot() override { Report("entry " + Name()); }
};
IMPLEMENT_CLASS(TLaterEntry)

// Writes the report and gives exitCode back.
int Finish(int exitCode) {
  for (const TSeenMessage& seen : SeenMessages()) {
    if (seen.receiver == "Top") Report("code " + std::to_string(seen.code));
  }
  if (GlobalInstall != nullptr && GlobalInstall->CleanupBatchWritten) {
    Report("batch " + GlobalInstall->CleanupBatchFile);
  }
  Report("exit " + std::to_string(exitCode));
  const std::lock_guard<std::mutex> hold(reportLock);
  if (std::FILE* file = std::fopen(Env("KESTREL_RUN_REPORT").c_str(), "wb")) {
    std::fwrite(reportText.data(), 1, reportText.size(), file);
    std::fclose(file);
  }
  return exitCode;
}

}  // namespace

int main() {
  // The program's own line, not the engine tests' stand-in.
  const TCommandLineOverride ownLine(GetCommandLineA());
  const std::string which = Env("KESTREL_RUN_CASE");
  RegisterEngineTestClasses();
  RegisterClasses<TGoodInstallDialog, TLaterEntry>();
  Application->Initialize();
  std::thread(WatchBoxes, GetCurrentThreadId()).detach();

  TForm* main = Application->CreateForm<TForm>();
  if (which == "activation") {
    main->OnActivate = [](TObject*) { throw Exception("The window could not read its files"); };
  }
  // The walk case has a group below the install object, which reports when it is walked; the
  // extraction cases have one file of the folder KESTREL_RUN_FILES (app.txt or empty.txt) to
  // install into its "dest" folder from the install's archive or from one of its own.
  const bool extracting = which == "pumped-before-install" || which == "pumped-while-replacing" ||
                          which == "posted-into-extraction";
  std::string entries;
  if (which == "pumped-in-walk") entries = "object Group: TTestGroup Container = Install end\n";
  if (which.rfind("restart", 0) == 0) {
    entries =
        "object GoodDialog: TGoodInstallDialog Container = Install end\n"
        "object Later: TLaterEntry Container = Install end\n";
  }
  if (extracting) {
    // An empty file has no block: the extraction reports nothing before its file is in place.
    const bool empty = which == "pumped-while-replacing";
    entries =
        "object App: TInstallFile Container = Install ArchiveFileType = psContainerArchiveFile "
        "DestDirType = psContainerDestDir FileName = '" +
        std::string(empty ? "empty.txt" : "app.txt") + "' IncludeFromDir = '" +
        Env("KESTREL_RUN_FILES") + "' UniqueID = " + (empty ? "2" : "1") + " end\n";
  }
  // The handlers that fail in the pumping cases.
  const TMessageWindow pump(
      [](TMessage& message) -> bool {
        if (message.Msg == kAbortingHandler) throw EAIUserAbort();
        if (message.Msg != kFailingHandler) return false;
        throw Exception("A handler failed while the files were copied");
      },
      nullptr);
  pumpWindow = pump.Handle();
  try {
    LoadFormDescription(*main,
                        "object Main: TForm\n"
                        "object Install: TInstall end\n"
                        "object Top: TRecordingDialog Container = Install end\n" +
                            entries +
                            // Outside the tree: never installed, only handed to be run,
                            // but for the one not to be run.
                            "object RunFirst: TInstallFile RunAfterInstall = True end\n"
                            "object NotRun: TInstallFile end\n"
                            "object RunSecond: TInstallFile RunAfterInstall = True end\n"
                            "end\n",
                        "Main");
  } catch (const Exception& e) {
    // As setup does when its window cannot be made: the failure is shown, the program ends
    // with 1.
    Application->ShowException(e);
    return Finish(1);
  }
  TCustomInstall* install = GlobalInstall;
  auto* app = static_cast<TCustomInstallFile*>(main->FindComponent("App"));
  if (extracting) {
    install->SetDestDirType(nullptr);
    install->SetDestDir(Env("KESTREL_RUN_FILES") + "\\dest");
  }
  if (which == "posted-into-extraction") {
    app->SetArchiveFileType(nullptr);
    app->SetArchiveFile(Env("KESTREL_RUN_FILES") + "\\own.1");
  }
  if (which.rfind("restart", 0) != 0) {
    ReportTheme(*install);
    BindEndHandlers(*install);
  }
  if (which == "abort" || which == "abort-unpacked") {
    install->OnAfterInitialized = [](TObject*) { throw EAIUserAbort(); };
  } else if (which == "silent") {
    install->OnAfterInitialized = [](TObject*) { Abort(); };
  } else if (which.rfind("pumped", 0) == 0 || which == "posted-into-extraction") {
    // A handler run by the message pump of a long step fails; the step then notices the
    // abort and unwinds as an aborted archive operation does, or (unnoticed) returns as a
    // step without a block loop of its own does: after the archive's directory is read, at
    // the start of the walk, before a file's install, before its extraction. Posted only, the
    // failure comes in the extraction's own pump.
    const auto pumpedStep = [which] {
      if (which == "posted-into-extraction") {
        PostMessageA(pumpWindow, kFailingHandler, 0, 0);
        return;
      }
      HandleMessagesWithAFailingHandler(kFailingHandler);
      if (which == "pumped") throw EAIUserAbort();
    };
    if (which == "pumped-in-walk") {
      install->OnBeforeInstallObjects = [pumpedStep](TInstallContainer*) { pumpedStep(); };
      static_cast<TInstallContainer*>(main->FindComponent("Group"))->OnBeforeProcess =
          [](TInstallContainer*) { Report("walked Group"); };
    } else if (which == "pumped-before-install" || which == "posted-into-extraction") {
      app->OnBeforeInstall = [pumpedStep](TCustomInstallFile*) { pumpedStep(); };
    } else if (which == "pumped-while-replacing") {
      app->OnReplacing = [pumpedStep](TCustomInstallFile*) { pumpedStep(); };
    } else {
      install->OnAfterInitialized = [pumpedStep](TObject*) { pumpedStep(); };
    }
  }
  // A downloaded copy recorded under the run's tracking key, as a net install records one.
  if (const std::string copy = Env("KESTREL_RUN_COPY"); !copy.empty()) {
    install->OnAfterReadArchiveInfo = [copy](TObject*) {
      WriteRegistryString(rrLocalMachine, TrackingKeyPath + "\\Group", "LocalFile", copy);
      Report("key " + TrackingKeyPath);
    };
  }
  Application->Run();
  return Finish(Application->ExitCode());
}
