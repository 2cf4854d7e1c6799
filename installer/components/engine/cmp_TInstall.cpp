// The install object.
#include "installer/components/engine/cmp_TInstall.h"

#include "framework/Forms.h"
#include "installer/components/engine/cmp_TPathSpecifier.h"
#include "installer/components/engine/cmp_TUninstallEXE.h"

TCustomInstall* GlobalInstall = nullptr;

namespace {

const char kSecondInstall[] =
    "The TInstall component does not currently support the use of 2 TInstall components in the "
    "same project";
const char kOwnerNotAForm[] = "The owner of the TInstall component must be a form";
const char kDistributeAtDesignOnly[] = "DistributeType can only be set at design-time";
const char kNetLocationFirst[] =
    "Must assign a net location via the NetLocation property before you can set the distribute "
    "type";

}  // namespace

IMPLEMENT_CLASS(TCustomInstall)
IMPLEMENT_CLASS(TInstall)

TCustomInstall::TCustomInstall(TComponent* owner)
    : TFileContainer(owner), information_(std::make_unique<TInstallInformation>()) {
  if (GlobalInstall != nullptr) throw IEInstall(kSecondInstall);
  if (owner == nullptr || !owner->InheritsFrom<TCustomForm>()) throw IEInstall(kOwnerNotAForm);
  if (StandardPathSpecifiers != nullptr) {
    StoreArchiveFileType(StandardPathSpecifiers->FindByClass<TpsMainArchiveFile>());
    StoreDestDirType(StandardPathSpecifiers->FindByClass<TpsProgramFiles>());
  }
  SetArchiveFile("");
  SetDestDir("");
  AllowChangeDir = true;
  AllowChangeInclude = false;
  GroupName = "Main";
  GlobalInstall = this;
}

TCustomInstall::~TCustomInstall() {
  if (GlobalInstall == this) GlobalInstall = nullptr;
}

void TCustomInstall::SetInformation(TInstallInformation* value) {
  if (value != nullptr) information_->Assign(*value);
}

void TCustomInstall::SetDistributeType(TDistributeType value) {
  if (!IsLoading()) {
    if (!IsDesigning(this)) throw IEInstall(kDistributeAtDesignOnly);
    if (value != dtTraditional && NetLocation() == nullptr) {
      throw IEInstallNetLocNil(kNetLocationFirst);
    }
  }
  distributeType_ = value;
}

void TInstall::DescribeClass(TClassBuilder<TInstall>& c) {
  c.Property("AllowChangeDir", &TInstall::AllowChangeDir, &TInstall::AllowChangeDir);
  c.Property("Description", &TInstall::Description);
  c.Property("DestDir", &TInstall::DestDir, &TInstall::SetDestDir);
  c.Property("DestDirType", &TInstall::DestDirType, &TInstall::SetDestDirType);
  c.Property("DistributeType", &TInstall::DistributeType, &TInstall::SetDistributeType);
  c.Property("GroupName", &TInstall::GroupName, &TInstall::GroupName);
  c.Property("Information", &TInstall::Information);
  c.Property("InstallTypes", &TInstall::InstallTypes, &TInstall::SetInstallTypes);
  c.Event("OnAfterInstallObjects", &TInstall::OnAfterInstallObjects,
          &TInstall::OnAfterInstallObjects);
  c.Event("OnBeforeInstallObjects", &TInstall::OnBeforeInstallObjects,
          &TInstall::OnBeforeInstallObjects);
  c.Event("OnNewDisk", &TInstall::OnNewDisk, &TInstall::OnNewDisk);
  c.Event("OnReplacing", &TInstall::OnReplacing, &TInstall::OnReplacing);
  c.Event("OnStatus", &TInstall::OnStatus, &TInstall::OnStatus);
}

void RegisterInstallEngineClasses() {
  RegisterPathSpecifierClasses();
  RegisterClasses<TInstall, TInstallFile, TUninstallEXE>();
}
