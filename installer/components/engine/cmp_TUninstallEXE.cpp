// The uninstall entry.
#include "installer/components/engine/cmp_TUninstallEXE.h"

#include "framework/FileStream.h"
#include "installer/components/netlocation/cmp_TNetInstallLocation.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TInstallPaths.h"
#include "routines/routines_Registry.h"
#include "routines/routines_Strings.h"

namespace {

const char kNoInstall[] =
    "%s could not write information about the uninstall to the registry because there was no "
    "TInstall component";
const char kBadProductName[] =
    "%s cannot write to the uninstall record because the product name is blank or holds a \\ or "
    "a \"";
const char kUninstaller[] = "uninstall.exe";

}  // namespace

IMPLEMENT_CLASS(TUninstallEXE)

TUninstallEXE::TUninstallEXE(TComponent* owner) : TCustomInstallFile(owner) {
  TFileRelated::SetNet(true);
  if (!IsDesigning(this)) return;
  try {
    std::string folder;
    FindLibraryDirectory(true, folder);
    if (FileExists(AddTrailingBackslash(folder) + kUninstaller)) {
      StoreNames(RemoveTrailingBackslash(folder), kUninstaller, kUninstaller);
    }
  } catch (const Exception&) {
    // Without the library the designer fills the names in by hand.
  }
}

void TUninstallEXE::WriteUninstallInfo(const std::string& UninstallKey) {
  if (GlobalInstall == nullptr) throw IEUninstallEXE(kNoInstall, {std::string_view(Name())});
  if (!IsProductRecordKey(UninstallKey)) {
    throw IEUninstallEXE(kBadProductName, {std::string_view(Name())});
  }
  const std::string& product = GlobalInstall->Information()->ProductName;
  std::string program = GetDestinationPath();
  // Windows starts the first word of an unquoted command that holds a blank.
  if (program.find(' ') != std::string::npos) program = "\"" + program + "\"";
  WriteRegistryString(rrLocalMachine, UninstallKey, "DisplayName", product);
  // Windows would start whatever file of that name stands there: a skipped uninstaller is
  // not this install's. A command an earlier install wrote is left as it is.
  if (InstallSkipped()) return;
  WriteRegistryString(rrLocalMachine, UninstallKey, "UninstallString", program + " " + product);
}

void TUninstallEXE::DescribeClass(TClassBuilder<TUninstallEXE>& c) {
  using F = TUninstallEXE;
  DescribeInstallFileSource(c);
  c.Property("Order", &F::Order, &F::SetOrder);
  c.Property("DestName", &F::DestName, &F::SetDestName);
  c.Property("FileName", &F::FileName, &F::SetFileName);
  c.Property("FileType", &F::FileType, &F::SetFileType);
  c.Property("IncludeFromDir", &F::IncludeFromDir, &F::SetIncludeFromDir);
  c.Property("Net", &F::Net, &F::SetNet);
  c.Property("NetLocation", &F::NetLocation, &F::SetNetLocation);
  c.Property("OverwriteMode", &F::OverwriteMode, &F::OverwriteMode);
  c.Property("State", &F::State, &F::SetState);
  DescribeInstallFileEnd(c);
}
