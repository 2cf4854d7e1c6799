// The install object: the root of the component tree and top file container. It reads setup's
// command line when its form is loaded, runs the install from the main window's first
// activation, is the application's exception handler while a run is under way, keeps the
// installer's tracking key, writes the clean-up batch and ends the application.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/DateTime.h"
#include "framework/Messages.h"
#include "framework/StoredPicture.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "installer/components/engine/cmp_TInstallInformation.h"
#include "routines/routines_CommandLine.h"

class TCustomForm;
class TCustomInstall;

DECLARE_EXCEPTION(IEInstall, IException);
DECLARE_EXCEPTION(IEInstallNetLocNil, IEInstall);

// What setup ends with.
inline constexpr int kExitInstalled = 0;
inline constexpr int kExitFailed = 1;     // a failed run or a refused start
inline constexpr int kExitUserAbort = 2;  // the user stopped the install

// The build settings a form stores; nothing here reads them.
class TBuildInfo : public TPersistent {
  DECLARE_CLASS(TBuildInfo, TPersistent)
  static void DescribeClass(TClassBuilder<TBuildInfo>& c);
  void Assign(const TPersistent& source) override;

  std::string AppName;
  std::string AppURL;
  std::string BuildDirectory = "c:\\build";
  std::string CredentialsFile;
  std::string OCXName = "kvsetup";
  std::string PrivateKeyFile;
  bool SignCode = false;
  std::string URLPath;
};

using TCleanupEvent = std::function<void(TCustomInstall* Install, bool& Continue)>;
using TUserAbortEvent = std::function<void(TCustomInstall* Install, bool& QuitOut)>;
using TBeforeRunFileEvent = std::function<void(TCustomInstall* Install,
                                               TCustomInstallFile* FileToRun, bool& DefaultAction)>;
using TRebootWindowsEvent = std::function<void(TCustomInstall* Install, bool& Continue)>;

// The installer's private key below HKEY_LOCAL_MACHINE; one "Install<n>" subkey per program.
inline constexpr char kTrackingParentKey[] = "\\SOFTWARE\\Tamberly\\Install";

class TCustomInstall : public TFileContainer {
  DECLARE_CLASS(TCustomInstall, TFileContainer)

  // Raises IEInstall for a second install object and for an owner that is not a form. At run
  // time it becomes the application's exception handler.
  explicit TCustomInstall(TComponent* owner);
  // Gives the main form its activation handler back, unbinds the exception handler and starts
  // the clean-up batch when one was written.
  ~TCustomInstall() override;

  // ---- Settings
  bool AutoMaximizeWindow() const { return autoMaximizeWindow_; }
  void SetAutoMaximizeWindow(bool value);
  bool HideMainForm() const { return hideMainForm_; }
  void SetHideMainForm(bool value);
  bool UseLoadingProgram() const { return useLoadingProgram_; }
  void SetUseLoadingProgram(bool value);
  bool RunAutomatic = true;
  // Windows is to be restarted when the install ends (a file is replaced at the restart).
  bool Reboot = false;
  TBuildInfo* BuildInfo() const { return buildInfo_.get(); }
  void SetBuildInfo(TBuildInfo* value);
  TStoredPicture* DialogThemeBitmap() const { return dialogThemeBitmap_.get(); }
  void SetDialogThemeBitmap(TStoredPicture* value);
  TInstallInformation* Information() const { return information_.get(); }
  void SetInformation(TInstallInformation* value);
  TDistributeType DistributeType() const { return distributeType_; }
  // While streaming stored; otherwise only in the designer, and a non-traditional type only
  // with a NetLocation (IEInstall / IEInstallNetLocNil).
  void SetDistributeType(TDistributeType value);
  TStringList* PresetupFiles() const { return presetupFiles_.get(); }
  // Drops the lines of list that are blank (list itself is changed), then copies it in.
  void SetPresetupFiles(TStrings& list);
  void SetPresetupFilesValue(const TStrings& list);
  // Appends path unless checkDuplicates finds an entry with the same file name (any case).
  void AddPresetupFile(const std::string& path, bool checkDuplicates);
  void SetNetLocation(TCustomNetInstallLocation* value) override;

  // ---- Events
  TNotifyEvent OnAfterInitialized, OnBeforeReadArchiveInfo, OnAfterReadArchiveInfo,
      OnBeforeNotifyGoodInstall, OnAfterNotifyGoodInstall, OnBeforeNotifyBadInstall,
      OnAfterNotifyBadInstall, OnFailedReboot;
  // A build (-b) runs while the window is made, before any activation: this lets the window
  // fill in its file entries first, so that the build archives the files an install asks for.
  TNotifyEvent OnBeforeBuild;
  TCleanupEvent OnBeforeCleanup;
  TUserAbortEvent OnBeforeShutdown, OnUserAbort;
  TBeforeRunFileEvent OnBeforeRunFile;
  TRebootWindowsEvent OnBeforeReboot;

  // ---- The run
  // Reads the command line and starts the build, the floppy transfer, the after-reboot run or
  // the wait for the main window's first activation.
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  // The main form's activation handler while the run has not started: the first activation
  // posts the start of the run, so that it runs from the message loop and not nested inside
  // the activation (a box shown there would activate the window again).
  void ActivationHook(TObject* Sender);
  // The whole install; it ends the application (with RunAutomatic) on every path.
  void Install() override;
  // The component tree's install step alone (every selected file), without the run around it.
  void InstallTree() { TFileContainer::Install(); }
  // The run after a restart (-r), started while the form is loaded: it finishes the unfinished
  // entries and ends as the run does. An end the exception handler took is dropped quietly;
  // any other failure leaves it.
  void AfterReboot() override;
  void ReadInfoFromArchive() override;
  // The build's compress: only what this build puts into an archive is listed remotely.
  void Compress(TCompressOptions options) override;
  void NotifyGoodInstall();
  void NotifyBadInstall();
  // The application's exception handler: ends a running run on the user-abort or failure
  // path, once; outside a run shows the message.
  void HandleRunException(TObject* Sender, const Exception& E);
  void Cleanup();
  // Asks the application to end (unless OnBeforeShutdown refuses); true when refused. Asked
  // again while OnBeforeShutdown runs, it returns at once, and the end is asked again once the
  // handler has refused it or raised; when the handler let the end go, the application ends
  // and nothing more is asked. Asked after the run's end was let go, it returns at once.
  bool Shutdown();
  void RunFilesAfterInstall();
  // Whether the user's cancel stands.
  bool QueryUserAbort();
  void ParseCommandLine();

  // ---- The tracking key and the unfinished entries
  // The key of the running program (matched by its file's date and size), made when create
  // is set; empty when there is none. Never raises.
  std::string FindOrRegisterInstallKey(bool create);
  void RemoveInstallKey();
  void ClearUnfinished();
  void AddUnfinished(const std::string& subject, std::int32_t kind);
  void ReadUnfinished(TStrings& list);
  TTmbrLanguage StoredLanguage();
  void RegisterRunOnceResume();

  // Run-time state.
  bool Activated = false;
  std::string CleanupBatchFile;
  bool CleanupBatchWritten = false;
  TCustomForm* MainForm = nullptr;
  // A run (or the after-reboot run) is under way.
  bool Running = false;
  // The exception handler has ended the current run while its steps were still under way.
  bool RunEndedByHandler() const { return endedByHandler_; }
  // The source folder: the -s value, else the running program's folder.
  std::string SourceDir;
  TInstallSwitches Switches;
  TParameterContentArray SwitchValues;

  // The running program's file; tests of the tracking key and the clean-up point it at a copy.
  static std::string ProgramPath();
  static std::string& ProgramPathOverride();

 protected:
  // The run's steps up to the good end; HandleRunException takes every other end.
  void RunSteps();
  // The same for the run after a restart.
  void AfterRebootSteps();
  // The good end of both: notification, clean-up, removal of the key, exit code, end of the
  // application and the files to run. A failure handled while one of its handlers handles
  // messages ends the run there: nothing more of the good end follows.
  void EndWell();
  // The posted start: the window's own activation handler (its failure is shown once and
  // ends the program as a refused start), then the run.
  void StartFromActivation();
  void RestoreActivationHandler();
  // Asks the end that was asked for while OnBeforeShutdown ran, if one was; true when the
  // application is to end.
  bool AskEndAskedMeanwhile();
  bool HasSwitch(TInstallSwitch which) const { return Switches.Contains(which); }
  void RegisterDeferredServers();
  std::string ProgramFolder() const;
  std::vector<std::string> InstalledFileFolders() const;

 private:
  std::unique_ptr<TBuildInfo> buildInfo_;
  std::unique_ptr<TStoredPicture> dialogThemeBitmap_;
  std::unique_ptr<TInstallInformation> information_;
  std::unique_ptr<TStringList> presetupFiles_;
  std::unique_ptr<TMessageWindow> startWindow_;
  TNotifyEvent savedOnActivate_;
  bool hookedActivation_ = false;
  bool archiveInfoRead_ = false;
  bool endedByHandler_ = false;
  // The current run has asked the application to end (or is asking it): not asked again.
  bool endAsked_ = false;
  // An end was asked for while OnBeforeShutdown was being asked, or after the run's end was
  // let go (then nothing asks it again); cleared at each run's start.
  bool endAskedMeanwhile_ = false;
  bool boundExceptionHandler_ = false;
  bool autoMaximizeWindow_ = true;
  bool hideMainForm_ = false;
  bool useLoadingProgram_ = true;
  TDistributeType distributeType_ = dtTraditional;
};

// The published install object of the setup form.
class TInstall : public TCustomInstall {
  DECLARE_CLASS(TInstall, TCustomInstall)
  using TCustomInstall::TCustomInstall;
  static void DescribeClass(TClassBuilder<TInstall>& c);
};

// The Cancel buttons' question: whether the user's cancel stands (true without an install
// object).
bool QueryInstallAbort();

// The one install object; null when there is none.
extern TCustomInstall* GlobalInstall;
// When the current run started; 0 before the first.
extern TDateTime RunStartTime;

// The window message that starts the run after the first activation.
inline constexpr UINT kStartRunMessage = WM_APP + 0x1D1;
