// The install object: settings, command line, start-up, the run and its ends, the clean-up.
#include "installer/components/engine/cmp_TInstall.h"

#include "installer/components/engine/cmp_TInstallBuild.h"

#include <windows.h>

#include <cstdio>
#include <utility>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Forms.h"
#include "framework/LocalTime.h"
#include "framework/Scopes.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "installer/components/engine/cmp_TInstallPaths.h"
#include "installer/components/buildformats/routines_BuildFormats.h"
#include "installer/components/run/routines_CleanupBatch.h"
#include "routines/exceptions_Tamberly.h"
#include "routines/routines_API.h"
#include "routines/routines_Strings.h"

// The single install object; the constructor refuses a second one while this is set, the
// destructor clears it only when it still points at that object, and QueryInstallAbort reads it.
TCustomInstall* GlobalInstall = nullptr;
// Set to Now() at the start of each Install, so it holds the start of the latest run.
TDateTime RunStartTime = 0;

namespace {

const char kSecondInstall[] =
    "The TInstall component does not currently support the use of 2 TInstall components in the "
    "same project";
const char kOwnerNotAForm[] = "The owner of the TInstall component must be a form";
const char kDistributeAtDesignOnly[] = "DistributeType can only be set at design-time";
const char kNetLocationFirst[] =
    "Must assign a net location via the NetLocation property before you can set the distribute "
    "type";
const char kNoMainForm[] =
    "Application.MainForm is undefined and the TInstall is not on a form. Therefore, therefore "
    "the TInstall can't run the installation automatically";
const char kNoLoadingProgram[] =
    "The path of the loading program was not passed correctly. If you are running your install "
    "project in the IDE, then you need to add two command line parameters. In Run | Parameters "
    "| \"Run Parameters\", type in: -d \"-sBUILDPATH\" where BUILDPATH is the path into which you "
    "built the distributables. Example: -d \"-sC:\\My Build\".";
const char kReadingFileInformation[] = "Reading file information...";
const char kThemeResource[] = "INSTALLTHEME1";
constexpr std::int32_t kThemeWidth = 117;
constexpr std::int32_t kThemeHeight = 290;

// HandleRunException uses this to choose the path: either abort type gives exit code
// kExitUserAbort (2) and the quiet clean-up end, and anything else gives kExitFailed (1) and the
// shown message.
bool IsUserAbort(const Exception& e) {
  return dynamic_cast<const EAIUserAbort*>(&e) != nullptr ||
         dynamic_cast<const EAbort*>(&e) != nullptr;
}

// A full path in its long form, so that one folder is spelled one way.
std::string LongFullPath(const std::string& path) {
  // An empty path is returned as it is rather than being resolved against the current folder.
  if (path.empty()) return path;
  char full[MAX_PATH * 4];
  // On success GetFullPathNameA returns the length without the terminator. When the buffer is too
  // small it returns the size needed, so only a value below the buffer size means the text fits.
  // Otherwise the input is kept. Example: "sub\\a.txt" with current folder "C:\\x" gives
  // "C:\\x\\sub\\a.txt".
  const DWORD fullLength = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string result = fullLength > 0 && fullLength < sizeof full ? std::string(full) : path;
  char longer[MAX_PATH * 4];
  // GetLongPathNameA expands short 8.3 components. It returns 0 when the path does not exist, and
  // the full path is then kept unchanged.
  const DWORD longLength = GetLongPathNameA(result.c_str(), longer, sizeof longer);
  if (longLength > 0 && longLength < sizeof longer) result = longer;
  return result;
}

// Opened in binary mode, so the text's line ends are written exactly as built. The file is closed
// whenever it was opened. The result is true only when every byte was written and the close
// succeeded.
bool WriteWholeFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

IMPLEMENT_CLASS(TBuildInfo)
IMPLEMENT_CLASS(TCustomInstall)
IMPLEMENT_CLASS(TInstall)

// ---- TBuildInfo

void TBuildInfo::DescribeClass(TClassBuilder<TBuildInfo>& c) {
  c.Property("AppName", &TBuildInfo::AppName, &TBuildInfo::AppName);
  c.Property("AppURL", &TBuildInfo::AppURL, &TBuildInfo::AppURL);
  c.Property("BuildDirectory", &TBuildInfo::BuildDirectory, &TBuildInfo::BuildDirectory);
  c.Property("CredentialsFile", &TBuildInfo::CredentialsFile, &TBuildInfo::CredentialsFile);
  c.Property("OCXName", &TBuildInfo::OCXName, &TBuildInfo::OCXName);
  c.Property("PrivateKeyFile", &TBuildInfo::PrivateKeyFile, &TBuildInfo::PrivateKeyFile);
  c.Property("SignCode", &TBuildInfo::SignCode, &TBuildInfo::SignCode);
  c.Property("URLPath", &TBuildInfo::URLPath, &TBuildInfo::URLPath);
}

// Copies all eight settings from another TBuildInfo; any other source type is passed to the base
// class's Assign.
void TBuildInfo::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TBuildInfo*>(&source)) {
    AppName = other->AppName;
    AppURL = other->AppURL;
    BuildDirectory = other->BuildDirectory;
    CredentialsFile = other->CredentialsFile;
    OCXName = other->OCXName;
    PrivateKeyFile = other->PrivateKeyFile;
    SignCode = other->SignCode;
    URLPath = other->URLPath;
    return;
  }
  TPersistent::Assign(source);
}

// ---- Construction and destruction

TCustomInstall::TCustomInstall(TComponent* owner)
    : TFileContainer(owner),
      buildInfo_(std::make_unique<TBuildInfo>()),
      dialogThemeBitmap_(std::make_unique<TStoredPicture>()),
      information_(std::make_unique<TInstallInformation>()),
      presetupFiles_(std::make_unique<TStringList>()) {
  // Both checks run before GlobalInstall and the exception handler are touched. A constructor that
  // raises has no destructor run, so neither is left pointing at the half-made object.
  if (GlobalInstall != nullptr) throw IEInstall(kSecondInstall);
  if (owner == nullptr || !owner->InheritsFrom<TCustomForm>()) throw IEInstall(kOwnerNotAForm);
  try {
    // Loaded from the running module's resources; a failure to load is swallowed.
    dialogThemeBitmap_->LoadFromResourceName(GetModuleHandleA(nullptr), kThemeResource);
  } catch (const Exception&) {
    // A program without the picture shows its pages without one.
  }
  // Without the standard specifiers the archive and destination types are left as they were.
  if (StandardPathSpecifiers != nullptr) {
    StoreArchiveFileType(StandardPathSpecifiers->FindByClass<TpsMainArchiveFile>());
    StoreDestDirType(StandardPathSpecifiers->FindByClass<TpsProgramFiles>());
  }
  SetArchiveFile("");
  SetDestDir("");
  AllowChangeDir = true;
  AllowChangeInclude = false;
  GroupName = "Main";
  // Set only after every check above has passed.
  GlobalInstall = this;
  // Only at run time is every unhandled exception routed into HandleRunException.
  // boundExceptionHandler_ records the binding, so the destructor unbinds only what this object
  // bound.
  if (!IsDesigning(this) && Application != nullptr) {
    Application->OnException = [this](TObject* sender, const Exception& e) {
      HandleRunException(sender, e);
    };
    boundExceptionHandler_ = true;
  }
}

TCustomInstall::~TCustomInstall() {
  // Runs first, while MainForm can still be checked for destruction.
  RestoreActivationHandler();
  // The application outlives this object: its handler must not call into freed memory.
  if (boundExceptionHandler_ && Application != nullptr) Application->OnException = nullptr;
  if (GlobalInstall == this) GlobalInstall = nullptr;
  // The message window's handler calls StartFromActivation on this object. It is destroyed here in
  // the body, before the batch is started.
  startWindow_.reset();
  if (CleanupBatchWritten) {
    // The clean-up batch that Cleanup wrote is started hidden, as the object's last act.
    WinExec(CleanupBatchCommand(CleanupBatchFile).c_str(), SW_HIDE);
  }
}

void TCustomInstall::RestoreActivationHandler() {
  // Nothing to give back when the hook was never set or Notification has already dropped the main
  // form.
  if (!hookedActivation_ || MainForm == nullptr) return;
  // Cleared before the form check, so a second call does nothing even when the form is being
  // destroyed.
  hookedActivation_ = false;
  if (MainForm->ComponentState().Contains(csDestroying)) return;
  MainForm->OnActivate = savedOnActivate_;
}

// ---- Settings

void TCustomInstall::SetAutoMaximizeWindow(bool value) {
  // Outside streaming, AutoMaximizeWindow and HideMainForm exclude each other. Setting
  // HideMainForm true and then AutoMaximizeWindow true leaves hideMainForm_ false. While loading,
  // both stored values are taken as they are.
  autoMaximizeWindow_ = value;
  if (value && !IsLoading()) hideMainForm_ = false;
}

void TCustomInstall::SetHideMainForm(bool value) {
  hideMainForm_ = value;
  if (value && !IsLoading()) autoMaximizeWindow_ = false;
}

void TCustomInstall::SetUseLoadingProgram(bool value) {
  useLoadingProgram_ = value;
  // Outside streaming, turning the loading program on resets the archive type to the main archive
  // file specifier and empties the archive name.
  if (value && !IsLoading()) {
    if (StandardPathSpecifiers != nullptr) {
      SetArchiveFileType(StandardPathSpecifiers->FindByClass<TpsMainArchiveFile>());
    }
    SetArchiveFile("");
  }
}

void TCustomInstall::SetBuildInfo(TBuildInfo* value) {
  // The given object is copied into the owned one and its pointer is not kept; null is ignored.
  if (value != nullptr) buildInfo_->Assign(*value);
}

void TCustomInstall::SetDialogThemeBitmap(TStoredPicture* value) {
  if (value != nullptr) dialogThemeBitmap_->Assign(*value);
}

void TCustomInstall::SetInformation(TInstallInformation* value) {
  if (value != nullptr) information_->Assign(*value);
}

void TCustomInstall::SetDistributeType(TDistributeType value) {
  // Any stored value is accepted while streaming. Otherwise the designer check comes first, then
  // the net-location check for non-traditional types.
  if (!IsLoading()) {
    if (!IsDesigning(this)) throw IEInstall(kDistributeAtDesignOnly);
    if (value != dtTraditional && NetLocation() == nullptr) {
      throw IEInstallNetLocNil(kNetLocationFirst);
    }
  }
  distributeType_ = value;
}

void TCustomInstall::SetPresetupFiles(TStrings& list) {
  // Walked from the end so that Delete never shifts an index still to be visited. Example: with
  // ["a", "", "b"], i=2 keeps "b", i=1 deletes "", and i=0 keeps "a".
  for (int i = list.Count() - 1; i >= 0; --i) {
    if (IsBlank(list.Strings(i))) list.Delete(i);
  }
  presetupFiles_->Assign(list);
}

void TCustomInstall::SetPresetupFilesValue(const TStrings& list) {
  // A copy, so the caller's const list keeps its blank lines.
  TStringList copy;
  copy.Assign(list);
  SetPresetupFiles(copy);
}

void TCustomInstall::AddPresetupFile(const std::string& path, bool checkDuplicates) {
  // Only file names are compared, ignoring case. "D:\\y\\Setup.DLL" counts as a duplicate of an
  // existing "C:\\x\\setup.dll". Without checkDuplicates the same path can be added twice.
  if (checkDuplicates) {
    const std::string name = ExtractFileName(path);
    for (int i = 0; i < presetupFiles_->Count(); ++i) {
      if (SameText(ExtractFileName(presetupFiles_->Strings(i)), name)) return;
    }
  }
  presetupFiles_->Add(path);
}

void TCustomInstall::SetNetLocation(TCustomNetInstallLocation* value) {
  TFileContainer::SetNetLocation(value);
  MainNetLocation = value;
  // Writes the field directly, bypassing SetDistributeType's design-time and net-location checks.
  if (value == nullptr) distributeType_ = dtTraditional;
}

void TCustomInstall::Notification(TComponent* component, TOperation operation) {
  // Computed before the base class handles the removal, so the test sees the net location as it
  // was.
  const bool locationGoes = operation == opRemove && NetLocation() != nullptr &&
                            component == LocationComponent(NetLocation());
  TFileContainer::Notification(component, operation);
  if (operation != opRemove) return;
  // MainForm and the hook flag are dropped together, so RestoreActivationHandler does not touch a
  // removed form.
  if (component == MainForm) {
    MainForm = nullptr;
    hookedActivation_ = false;
  }
  if (locationGoes) SetNetLocation(nullptr);
}

// ---- Start-up

std::string& TCustomInstall::ProgramPathOverride() {
  // A function-local static, shared by every caller. Left empty, ProgramPath falls back to the
  // executable's name.
  static std::string path;
  return path;
}

std::string TCustomInstall::ProgramPath() {
  if (!ProgramPathOverride().empty()) return ProgramPathOverride();
  return TApplication::ExeName();
}

std::string TCustomInstall::ProgramFolder() const {
  // Example: "C:\\Setup\\setup.exe" gives "C:\\Setup", without the trailing backslash.
  return RemoveTrailingBackslash(ExtractFilePath(ProgramPath()));
}

void TCustomInstall::ParseCommandLine() {
  // Cleared first, so a command line that fails to parse leaves no switches from an earlier parse.
  Switches = {};
  SwitchValues = {};
  const TSetupCommandLine line = ParseSetupCommandLine(ProgramCommandLine());
  if (line.invalidArgument) {
    throw IException(InvalidParameterFormat, {std::string_view(*line.invalidArgument)});
  }
  Switches = line.switches.Switches;
  SwitchValues = line.switches.SwitchValues;
}

void TCustomInstall::Loaded() {
  // The base class loads first. The command line is parsed only at run time, and a run without a
  // build directory raises there.
  TFileContainer::Loaded();
  if (!IsDesigning(this)) {
    ParseCommandLine();
    if (LacksBuildDirectory(TSetupSwitches{Switches, SwitchValues})) {
      throw IEInstall(MissingBuildDirectoryMessage);
    }
  }
  // At design time the switches are not parsed, so the program's folder is used.
  SourceDir = HasSwitch(swSourceDir) ? SwitchValues[swSourceDir] : ProgramFolder();
  // Looked up without creating the key; RunSteps creates it when the run starts.
  TrackingKeyPath = FindOrRegisterInstallKey(false);
  if (std::string found; FindLocalFile(found)) LocalFile = found;

  // The application's main form comes first, then the owner if it is a form. Having neither raises
  // only when RunAutomatic is set.
  if (Application != nullptr && Application->MainForm() != nullptr) {
    MainForm = Application->MainForm();
  } else if (Owner() != nullptr && Owner()->InheritsFrom<TCustomForm>()) {
    MainForm = static_cast<TCustomForm*>(Owner());
  } else if (RunAutomatic) {
    throw IEInstall(kNoMainForm);
  }
  // The owner is not registered. Registering another main form lets its removal reach
  // Notification, which then drops the pointer.
  if (MainForm != nullptr && MainForm != Owner()) MainForm->FreeNotification(this);

  // Starts from itAlways, then takes the first of default, compact, full and custom that
  // InstallTypes contains. Example: InstallTypes {itFull, itCustom} gives itFull.
  SetCurrentInstallType(itAlways);
  for (TInstallType type : {itDefault, itCompact, itFull, itCustom}) {
    if (InstallTypes().Contains(type)) {
      SetCurrentInstallType(type);
      break;
    }
  }

  if (IsDesigning(this)) return;
  // The build, floppy and after-reboot modes each return before the activation hook is set, so no
  // normal run starts from the window.
  if (HasSwitch(swBuild)) {
    BuildFromBuildInf(*this, Application->ExeName(), BuildSettingsOf(*this));
    return;
  }
  if (HasSwitch(swFloppies)) {
    // The archive file is passed only with the self-extractor switch, and the target drive is
    // "a:".
    TransferToFloppies(*this, HasSwitch(swSelfExtractor) ? GetArchiveFile() : std::string(), "a:");
    return;
  }
  if (HasSwitch(swAfterReboot)) {
    AfterReboot();
    return;
  }
  if (MainForm == nullptr) return;
  // Only a TForm gets the hook. Its own handler is saved, and StartFromActivation calls it before
  // the run.
  if (MainForm->InheritsFrom<TForm>()) {
    savedOnActivate_ = MainForm->OnActivate;
    MainForm->OnActivate = [this](TObject* sender) { ActivationHook(sender); };
    hookedActivation_ = true;
  }
  if (HideMainForm()) {
    // Moved off-screen by twice its own size: a 400-wide form goes to left -800.
    MainForm->SetLeft(-2 * MainForm->Width());
    MainForm->SetTop(-2 * MainForm->Height());
  }
}

// ---- First activation

void TCustomInstall::ActivationHook(TObject*) {
  // Every activation after the first returns here at once.
  if (Activated) return;
  // Once only: a failure is shown once and ends the program, so no later activation retries.
  Activated = true;
  // Made on the first activation only. Its handler reports every message other than
  // kStartRunMessage as not handled.
  if (startWindow_ == nullptr) {
    startWindow_ = std::make_unique<TMessageWindow>(
        [this](TMessage& message) {
          if (message.Msg != kStartRunMessage) return false;
          StartFromActivation();
          return true;
        },
        this);
  }
  // Posted, not sent, so ActivationHook returns before the run begins.
  PostMessageA(startWindow_->Handle(), kStartRunMessage, 0, 0);
}

void TCustomInstall::StartFromActivation() {
  try {
    // The window's own handler runs first, with the owner as sender.
    if (savedOnActivate_) savedOnActivate_(Owner());
  } catch (const Exception& e) {
    // The window could not prepare the install (files.inf missing ...): a refused start.
    Application->SetExitCode(kExitFailed);
    Application->ShowException(e);
    Shutdown();
    return;
  }
  // Maximising happens after the window's handler has prepared the form.
  if (MainForm != nullptr && AutoMaximizeWindow()) {
    MainForm->SetWindowState(wsMaximized);
    MainForm->Repaint();
  }
  // Without RunAutomatic the hook stays in place and no run starts here.
  if (!RunAutomatic) return;
  // The window gets its handler back before the run, so activations during the run go to it and
  // not to the hook.
  RestoreActivationHandler();
  Install();
}

// ---- The run

void TCustomInstall::Install() {
  RunStartTime = Now();
  RaiseRegistrationErrors = false;
  if (DeferredRegistrationList != nullptr) DeferredRegistrationList->Clear();
  // HandleRunException sets these abort flags when it ends a run, so they are cleared for the new
  // run.
  if (SharedArchive != nullptr) SharedArchive->Abort = false;
  // The stop that ended an earlier run in this process is not this run's.
  NetAbort = false;
  CleanupBatchWritten = false;
  endedByHandler_ = false;
  // Cleared so that Shutdown can ask for the end again in this run.
  endAsked_ = false;
  endAskedMeanwhile_ = false;
  // Set just before the steps: HandleRunException takes over a run only while Running is true.
  Running = true;
  try {
    RunSteps();
  } catch (const Exception& e) {
    // An end the exception handler took inside a pumped step unwinds here: it was reported
    // once. Any other failure, one after the good end too, is this run's end.
    if (!endedByHandler_) HandleRunException(this, e);
  } catch (const std::exception& e) {
    // A standard exception is reported as an Exception carrying the same text.
    if (!endedByHandler_) HandleRunException(this, Exception(e.what()));
  }
}

void TCustomInstall::RunSteps() {
  // A loading-program run needs the -s source folder.
  if (UseLoadingProgram() && !HasSwitch(swSourceDir)) throw IEInstall(kNoLoadingProgram);
  // The key is created here, unlike in Loaded.
  TrackingKeyPath = FindOrRegisterInstallKey(true);
  ClearUnfinished();
  // The archive lies inside the self-extracting program where its trailer says.
  if (HasSwitch(swSelfExtractor)) ApplyTrailerOffset(*this);
  // Each step may pump messages, where a failing handler ends the run: no step follows that.
  ReadInfoFromArchive();
  StopIfInstallEnded();
  if (OnAfterInitialized) OnAfterInitialized(this);
  for (std::int32_t code : kRunStartCodes) {
    StopIfInstallEnded();
    SendDialogMessage(this, code, nullptr);
  }
  StopIfInstallEnded();
  SendDialogMessage(this, dcBeforeInstall, nullptr);
  StopIfInstallEnded();
  InstallTree();
  StopIfInstallEnded();
  RegisterDeferredServers();
  StopIfInstallEnded();
  EndWell();
  // Reached only when EndWell returns without raising; on every other end HandleRunException
  // clears Running.
  Running = false;
}

void TCustomInstall::EndWell() {
  // The order is notification, clean-up batch, key removal, exit code 0, end of the application,
  // then the files to run.
  NotifyGoodInstall();
  StopIfInstallEnded();
  Cleanup();
  RemoveInstallKey();
  if (Application != nullptr) Application->SetExitCode(kExitInstalled);
  if (RunAutomatic) Shutdown();
  StopIfInstallEnded();
  RunFilesAfterInstall();
}

void TCustomInstall::RegisterDeferredServers() {
  if (DeferredRegistrationList == nullptr) return;
  // A failure now raises; the list is walked as a copy so that nothing is appended to it
  // while it is walked.
  RaiseRegistrationErrors = true;
  // A file removed from the list by an earlier registration is found missing by IndexOf below and
  // skipped.
  std::vector<TCustomInstallFile*> deferred;
  for (int i = 0; i < DeferredRegistrationList->Count(); ++i) {
    deferred.push_back(DeferredRegistrationList->Items(i));
  }
  for (TCustomInstallFile* file : deferred) {
    if (DeferredRegistrationList->IndexOf(file) >= 0) file->RegisterActiveX();
  }
}

void TCustomInstall::Compress(TCompressOptions options) { CompressInstall(*this, options); }

void TCustomInstall::ReadInfoFromArchive() {
  // Read once per object. The flag is set only after a read that did not raise, so a failed read
  // can be tried again.
  if (archiveInfoRead_) return;
  if (OnBeforeReadArchiveInfo) OnBeforeReadArchiveInfo(this);
  SendDialogMessage(this, dcBeforeReadArchive, nullptr);
  {
    // The hide scope is declared after the cursor scope, so on every exit the status message is
    // hidden before the cursor is restored.
    TCursorScope hourglass;
    const TScopeExit hide([this] {
      try {
        HideStatusMessage();
      } catch (const Exception&) {
        // The reading's own failure, if any, is the one to report.
      }
    });
    ShowStatusMessage(kReadingFileInformation);
    TFileContainer::ReadInfoFromArchive();
    // The remote file list is read only for non-traditional distribution.
    if (DistributeType() != dtTraditional) ReadRemoteFileList(*this);
  }
  archiveInfoRead_ = true;
  if (OnAfterReadArchiveInfo) OnAfterReadArchiveInfo(this);
  SendDialogMessage(this, dcAfterReadArchive, nullptr);
}

// ---- The ends

void TCustomInstall::NotifyGoodInstall() {
  // The handlers, and the good-install dialog while it is shown, may handle messages.
  if (OnBeforeNotifyGoodInstall) OnBeforeNotifyGoodInstall(this);
  StopIfInstallEnded();
  SendDialogMessage(this, dcGoodInstall, nullptr);
  StopIfInstallEnded();
  SendDialogMessage(this, dcAfterGoodInstall, nullptr);
  StopIfInstallEnded();
  if (OnAfterNotifyGoodInstall) OnAfterNotifyGoodInstall(this);
}

void TCustomInstall::NotifyBadInstall() {
  // No StopIfInstallEnded checks here: this runs on the exception handler's own end path.
  if (OnBeforeNotifyBadInstall) OnBeforeNotifyBadInstall(this);
  SendDialogMessage(this, dcBadInstall, nullptr);
  SendDialogMessage(this, dcAfterBadInstall, nullptr);
  if (OnAfterNotifyBadInstall) OnAfterNotifyBadInstall(this);
}

void TCustomInstall::HandleRunException(TObject*, const Exception& E) {
  // Outside a run the message is shown and nothing ends.
  if (!Running) {
    Application->ShowException(E);
    return;
  }
  // Cleared before anything that can handle messages. A second failure then only shows its
  // message, and Install's catch does not report this end again.
  Running = false;
  endedByHandler_ = true;
  // A failure inside a pumped step: the step stops at its next block and unwinds quietly.
  if (SharedArchive != nullptr) SharedArchive->Abort = true;
  NetAbort = true;
  const bool userAbort = IsUserAbort(E);
  Application->SetExitCode(userAbort ? kExitUserAbort : kExitFailed);
  try {
    NotifyBadInstall();
    if (userAbort) {
      // A user abort gets a clean-up and key removal like the good end, but no message. On a
      // failure the tracking key is not removed here.
      Cleanup();
      RemoveInstallKey();
      if (RunAutomatic) Shutdown();
    } else {
      // Every box before the end is asked for: a box shown after it would close at once.
      Application->ShowException(E);
      // On a failure the end is asked for whether or not RunAutomatic is set.
      Shutdown();
    }
  } catch (...) {
    // Anything raised while ending is swallowed; with RunAutomatic the application is terminated.
    if (RunAutomatic) Application->Terminate();
  }
}

bool TCustomInstall::Shutdown() {
  // Asked while OnBeforeShutdown is being asked (a failure handled while it handles messages):
  // the handler is not asked inside itself; the end is asked once that call is over, whichever
  // way it ends.
  if (endAsked_) {
    endAskedMeanwhile_ = true;
    return false;
  }
  endAsked_ = true;
  // True by default, so with no handler the end goes ahead.
  bool quitOut = true;
  try {
    if (OnBeforeShutdown) OnBeforeShutdown(this, quitOut);
  } catch (...) {
    // When the handler raises, the flag is cleared, any request made meanwhile is asked, and the
    // exception continues.
    endAsked_ = false;
    AskEndAskedMeanwhile();
    throw;
  }
  // Stays set only when the end was let go, so later calls just record a request and return false.
  // Example: the handler sets quitOut false, no request came meanwhile, and the call returns true
  // (refused).
  endAsked_ = quitOut;
  if (quitOut) {
    Application->Terminate();
    return false;
  }
  return !AskEndAskedMeanwhile();
}

bool TCustomInstall::AskEndAskedMeanwhile() {
  // Read and cleared in one step, so each request made meanwhile is asked at most once.
  if (!std::exchange(endAskedMeanwhile_, false)) return false;
  try {
    // Shutdown returns true when refused, so this is true when the application is to end.
    return !Shutdown();
  } catch (...) {
    // As on the exception handler's own ends: a handler that raises does not keep the
    // program.
    if (RunAutomatic) Application->Terminate();
    return RunAutomatic;
  }
}

bool TCustomInstall::QueryUserAbort() {
  bool quitOut = true;
  // True by default: with no handler the cancel stands.
  if (OnUserAbort) OnUserAbort(this, quitOut);
  return quitOut;
}

// With no install object the cancel always stands.
bool QueryInstallAbort() { return GlobalInstall == nullptr || GlobalInstall->QueryUserAbort(); }

void TCustomInstall::RunFilesAfterInstall() {
  if (GlobalInstallFileList == nullptr) return;
  // Walked as a copy of the global list.
  std::vector<TCustomInstallFile*> files;
  for (int i = 0; i < GlobalInstallFileList->Count(); ++i) {
    files.push_back(GlobalInstallFileList->Items(i));
  }
  // Taken once, before the loop. If the run had already been ended by the handler on entry, the
  // check is skipped for every file; otherwise it is made after each handler call.
  const bool endedBefore = endedByHandler_;
  for (TCustomInstallFile* file : files) {
    if (!file->RunAfterInstall) continue;
    bool defaultAction = true;
    if (OnBeforeRunFile) OnBeforeRunFile(this, file, defaultAction);
    // A failure handled while the handler handled messages has ended the run: nothing is run.
    if (!endedBefore) StopIfInstallEnded();
    if (!defaultAction) continue;
    // Example: destination "C:\\App" and name "run.exe" give "C:\\App\\run.exe", quoted so that
    // spaces survive WinExec.
    const std::string path = AddTrailingBackslash(file->GetDestDir()) + file->DestName();
    WinExec(("\"" + path + "\"").c_str(), SW_SHOWNORMAL);
  }
}

// ---- Clean-up

std::vector<std::string> TCustomInstall::InstalledFileFolders() const {
  std::vector<std::string> folders;
  // One entry per install file, duplicates kept. Blank folders, and entries whose folder raises,
  // are left out.
  if (GlobalInstallFileList == nullptr) return folders;
  for (int i = 0; i < GlobalInstallFileList->Count(); ++i) {
    try {
      const std::string folder = GlobalInstallFileList->Items(i)->GetDestDir();
      if (!IsBlank(folder)) folders.push_back(LongFullPath(folder));
    } catch (const Exception&) {
      // A folder that cannot be named holds nothing of this install.
    }
  }
  return folders;
}

void TCustomInstall::Cleanup() {
  // Runs only with a loading program and the cleanup switch, without the debug switch, and never
  // in the designer.
  if (!UseLoadingProgram() || HasSwitch(swDebug) || !HasSwitch(swCleanup) || IsDesigning(this)) {
    return;
  }
  bool proceed = true;
  const bool endedBefore = endedByHandler_;
  if (OnBeforeCleanup) OnBeforeCleanup(this, proceed);
  // A failure handled while the handler handled messages has ended the run: its unpacked files
  // stay for the next start.
  if (!endedBefore) StopIfInstallEnded();
  if (!proceed) return;
  // Only the file name of each entry is used. "D:\\src\\helper.dll" deletes "<program
  // folder>\\helper.dll", and a failed delete is ignored.
  const std::string folder = AddTrailingBackslash(ProgramFolder());
  for (int i = 0; i < presetupFiles_->Count(); ++i) {
    const std::string name = ExtractFileName(presetupFiles_->Strings(i));
    if (!IsBlank(name)) DeleteFileA((folder + name).c_str());
  }
  std::string batch;
  try {
    batch = CreateNewTempFile(".bat");
  } catch (const Exception&) {
    return;  // no temporary name: the unpacked files stay
  }
  TCleanupBatchInput input;
  // Paths are given in long, full form, so each folder is spelled one way in the batch.
  input.programPath = LongFullPath(ProgramPath());
  input.batchPath = batch;
  input.sourceDir = SourceDir.empty() ? std::string() : LongFullPath(SourceDir);
  try {
    input.windowsDir = LongFullPath(GetWindowsDir());
    input.systemDir = LongFullPath(GetSystemDir());
    input.platform = GetWindowsPlatform();
  } catch (const Exception&) {
    input.platform = wpUnknown;  // the folder line is then left out
  }
  input.installedFileFolders = InstalledFileFolders();
  // A batch that cannot be fully written is deleted. CleanupBatchWritten stays false, so the
  // destructor starts nothing.
  if (!WriteWholeFile(batch, CleanupBatchText(input))) {
    DeleteFileA(batch.c_str());
    return;
  }
  // Recorded only after a complete write; the destructor starts this file.
  CleanupBatchFile = batch;
  CleanupBatchWritten = true;
}

// ---- Publishing

void TInstall::DescribeClass(TClassBuilder<TInstall>& c) {
  // Publishes the settings and events for the form's streaming. Entries given only a getter are
  // owned objects, filled through their own properties.
  c.Property("AllowChangeDir", &TInstall::AllowChangeDir, &TInstall::AllowChangeDir);
  c.Property("AutoMaximizeWindow", &TInstall::AutoMaximizeWindow, &TInstall::SetAutoMaximizeWindow);
  c.Property("BuildInfo", &TInstall::BuildInfo);
  c.Property("Description", &TInstall::Description);
  c.Property("DestDir", &TInstall::DestDir, &TInstall::SetDestDir);
  c.Property("DestDirType", &TInstall::DestDirType, &TInstall::SetDestDirType);
  c.Property("DialogThemeBitmap", &TInstall::DialogThemeBitmap);
  c.Property("DistributeType", &TInstall::DistributeType, &TInstall::SetDistributeType);
  c.Property("GroupName", &TInstall::GroupName, &TInstall::GroupName);
  c.Property("HideMainForm", &TInstall::HideMainForm, &TInstall::SetHideMainForm);
  c.Property("Information", &TInstall::Information);
  c.Property("InstallTypes", &TInstall::InstallTypes, &TInstall::SetInstallTypes);
  c.Property("NetLocation", &TInstall::NetLocation, &TInstall::SetNetLocation);
  c.Property("PresetupFiles", &TInstall::PresetupFiles);
  c.Property("Reboot", &TInstall::Reboot, &TInstall::Reboot);
  c.Property("RunAutomatic", &TInstall::RunAutomatic, &TInstall::RunAutomatic);
  c.Property("UseLoadingProgram", &TInstall::UseLoadingProgram, &TInstall::SetUseLoadingProgram);
  c.Event("OnAfterInitialized", &TInstall::OnAfterInitialized, &TInstall::OnAfterInitialized);
  c.Event("OnAfterInstallObjects", &TInstall::OnAfterInstallObjects,
          &TInstall::OnAfterInstallObjects);
  c.Event("OnAfterNotifyBadInstall", &TInstall::OnAfterNotifyBadInstall,
          &TInstall::OnAfterNotifyBadInstall);
  c.Event("OnAfterNotifyGoodInstall", &TInstall::OnAfterNotifyGoodInstall,
          &TInstall::OnAfterNotifyGoodInstall);
  c.Event("OnAfterReadArchiveInfo", &TInstall::OnAfterReadArchiveInfo,
          &TInstall::OnAfterReadArchiveInfo);
  c.Event("OnBeforeBuild", &TInstall::OnBeforeBuild, &TInstall::OnBeforeBuild);
  c.Event("OnBeforeCleanup", &TInstall::OnBeforeCleanup, &TInstall::OnBeforeCleanup);
  c.Event("OnBeforeInstallObjects", &TInstall::OnBeforeInstallObjects,
          &TInstall::OnBeforeInstallObjects);
  c.Event("OnBeforeNotifyBadInstall", &TInstall::OnBeforeNotifyBadInstall,
          &TInstall::OnBeforeNotifyBadInstall);
  c.Event("OnBeforeNotifyGoodInstall", &TInstall::OnBeforeNotifyGoodInstall,
          &TInstall::OnBeforeNotifyGoodInstall);
  c.Event("OnBeforeReadArchiveInfo", &TInstall::OnBeforeReadArchiveInfo,
          &TInstall::OnBeforeReadArchiveInfo);
  c.Event("OnBeforeReboot", &TInstall::OnBeforeReboot, &TInstall::OnBeforeReboot);
  c.Event("OnBeforeRunFile", &TInstall::OnBeforeRunFile, &TInstall::OnBeforeRunFile);
  c.Event("OnBeforeShutdown", &TInstall::OnBeforeShutdown, &TInstall::OnBeforeShutdown);
  c.Event("OnFailedReboot", &TInstall::OnFailedReboot, &TInstall::OnFailedReboot);
  c.Event("OnNewDisk", &TInstall::OnNewDisk, &TInstall::OnNewDisk);
  c.Event("OnReplacing", &TInstall::OnReplacing, &TInstall::OnReplacing);
  c.Event("OnStatus", &TInstall::OnStatus, &TInstall::OnStatus);
  c.Event("OnUserAbort", &TInstall::OnUserAbort, &TInstall::OnUserAbort);
}
