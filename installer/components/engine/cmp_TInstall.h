// The install object: the root of the component tree and top file container. This holds the
// part the tree, the file containers and the install files rely on; the run, the command line
// and the failure handling build on it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "installer/components/engine/cmp_TInstallContainer.h"
#include "installer/components/engine/cmp_TInstallInformation.h"
#include "routines/routines_CommandLine.h"

DECLARE_EXCEPTION(IEInstall, IException);
DECLARE_EXCEPTION(IEInstallNetLocNil, IEInstall);

class TCustomInstall : public TFileContainer {
  DECLARE_CLASS(TCustomInstall, TFileContainer)

  // Raises IEInstall for a second install object and for an owner that is not a form.
  explicit TCustomInstall(TComponent* owner);
  ~TCustomInstall() override;

  TInstallInformation* Information() const { return information_.get(); }
  void SetInformation(TInstallInformation* value);
  TDistributeType DistributeType() const { return distributeType_; }
  // While streaming stored; otherwise only in the designer, and a non-traditional type only
  // with a NetLocation (IEInstall / IEInstallNetLocNil).
  void SetDistributeType(TDistributeType value);

  // A run (or the after-reboot run) is under way.
  bool Running = false;
  // Windows is to be restarted when the install ends.
  bool Reboot = false;
  // The source folder: the -s value, else the running program's folder.
  std::string SourceDir;
  TInstallSwitches Switches;
  TParameterContentArray SwitchValues;

 private:
  std::unique_ptr<TInstallInformation> information_;
  TDistributeType distributeType_ = dtTraditional;
};

// The published install object of the setup form.
class TInstall : public TCustomInstall {
  DECLARE_CLASS(TInstall, TCustomInstall)
  using TCustomInstall::TCustomInstall;
  static void DescribeClass(TClassBuilder<TInstall>& c);
};

// The one install object; null when there is none.
extern TCustomInstall* GlobalInstall;

// Registers the engine's published classes (install object, install files, uninstall entry,
// path specifiers) for form descriptions.
void RegisterInstallEngineClasses();
