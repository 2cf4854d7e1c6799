// The component tree: containers, helpers, dialog messages, the typed lists and the engine's
// process-wide state.
#include "installer/components/engine/cmp_TInstallContainer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/Forms.h"
#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TInstallPaths.h"
#include "routines/routines_Registry.h"
#include "routines/routines_Strings.h"

#ifdef _WIN32
#include "framework/FileStream.h"
#endif

namespace {

const char kNoRegisteredType[] = "Class must declare a registered type";
const char kBadHelperIndex[] =
    "Tried to reference a helper component in the following component: %s. The following "
    "index was used: %d";
const char kBadHelperOfClass[] =
    "Bad call to the Comp procedure which returns a TInstallObject for a TInstallContainer "
    "component. The parameters are probably reversed. Index: %d, ComponentType: %s";
const char kBlankHelper[] = "Cannot add a blank base helper component to %s";
const char kCircularReference[] = "Circular reference";
const char kBlankContainerEntry[] = "Cannot add a blank entry to the TInstallContainerList object";
const char kBlankFileEntry[] = "Cannot add a blank entry to the TCustomInstallFileList object";
const char kNoLibraryPath[] =
    "Cannot find the the Tamberly directory on the VCL library search path";
const char kLibraryMarkerFile[] = "T32V35.TXT";

// Registered type of dialog helpers: SendDialogMessage delivers only to helpers whose
// RegisteredType returns this value.
constexpr std::int32_t kDialogType = 9000;

// The engine's process-wide state lives from before the first form to after the last.
struct TEngineState {
  // Fills the process-wide pointers declared below. It runs after they are zero-initialised
  // because it is defined later in this file, and it runs before any form is streamed.
  // GlobalContainerList is made last.
  TEngineState() {
    UniqueIdTableRebuilt = false;
    UniqueIdTable.fill(false);
    RaiseRegistrationErrors = true;
    DeferredRegistrationList = new TCustomInstallFileList;
    InstallerWindowList = new TList;
    GlobalInstallFileList = new TCustomInstallFileList;
    TrackingKeyPath.clear();
#ifdef _WIN32
    SharedArchive = new TTmbrCompress(nullptr);
#endif
    GlobalContainerList = new TInstallContainerList;
  }
  // Each pointer is set back to null right after it is freed. Containers destroyed later test
  // GlobalContainerList for null in their constructor and destructor, so they skip the list
  // instead of touching freed memory.
  ~TEngineState() {
    delete DeferredRegistrationList;
    DeferredRegistrationList = nullptr;
    delete InstallerWindowList;
    InstallerWindowList = nullptr;
    delete GlobalInstallFileList;
    GlobalInstallFileList = nullptr;
    delete GlobalContainerList;
    GlobalContainerList = nullptr;
#ifdef _WIN32
    delete SharedArchive;
    SharedArchive = nullptr;
#endif
    TrackingKeyPath.clear();
  }
  TEngineState(const TEngineState&) = delete;
  TEngineState& operator=(const TEngineState&) = delete;
};

}  // namespace

// These start as null, false or an empty string; engineState's constructor gives them their
// working values.
TInstallContainerList* GlobalContainerList = nullptr;
TCustomInstallFileList* GlobalInstallFileList = nullptr;
TCustomInstallFileList* DeferredRegistrationList = nullptr;
bool RaiseRegistrationErrors = true;
TList* InstallerWindowList = nullptr;
TTmbrCompress* SharedArchive = nullptr;
std::string TrackingKeyPath;
std::array<bool, kUniqueIdCount> UniqueIdTable{};
bool UniqueIdTableRebuilt = false;

namespace {
// After the globals above, so that they exist when it runs.
TEngineState engineState;
}  // namespace

const char kUninstallListKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kDesignerLibraryKey[] = "\\Software\\Kestrel\\Installer Designer\\Library";

// ---- Enumerations

const TEnumInfo& EnumInfoOf(TInstallType) {
  // Built once, on the first call, from name and value pairs. Every call returns the same static
  // object.
  static const TEnumInfo info("TInstallType", {{"itFull", itFull},
                                               {"itDefault", itDefault},
                                               {"itCompact", itCompact},
                                               {"itAlways", itAlways},
                                               {"itCustom", itCustom}});
  return info;
}

const TEnumInfo& EnumInfoOf(TDistributeType) {
  static const TEnumInfo info(
      "TDistributeType",
      {{"dtTraditional", dtTraditional}, {"dtWeb", dtWeb}, {"dtTraditionalNet", dtTraditionalNet}});
  return info;
}

const TEnumInfo& EnumInfoOf(TInstallFileState) {
  static const TEnumInfo info("TInstallFileState", {{"ifsNone", ifsNone},
                                                    {"ifsCompress", ifsCompress},
                                                    {"ifsInstall", ifsInstall},
                                                    {"ifsCopying", ifsCopying}});
  return info;
}

const TEnumInfo& EnumInfoOf(TInstallFileType) {
  static const TEnumInfo info("TInstallFileType",
                              {{"iftNormal", iftNormal},
                               {"iftJustADLL", iftJustADLL},
                               {"iftApplicationSpecificDLL", iftApplicationSpecificDLL},
                               {"iftVendorSharedDLL", iftVendorSharedDLL},
                               {"iftSystemWideDLL", iftSystemWideDLL}});
  return info;
}

const TEnumInfo& EnumInfoOf(TlzhCommand) {
  static const TEnumInfo info("TlzhCommand",
                              {{"lzcOverwrite", lzcOverwrite}, {"lzcOnlyAdd", lzcOnlyAdd}});
  return info;
}

// ---- Parameter objects and percentages

IMPLEMENT_CLASS(TMessageParameter)
IMPLEMENT_CLASS(TDiskParameter)
IMPLEMENT_CLASS(TFileStatusParameter)
IMPLEMENT_CLASS(TDownloadStatusParameter)

std::int32_t ProgressPercent(std::int64_t done, std::int64_t total) {
  // Totals of zero or less give 0, and any done at or above total gives 100. Example: done 1 and
  // total 8 gives 12.5, and nearbyint in the default rounding mode makes it 12. Done 1 and total 3
  // gives 33.
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  // Below 100 %: done * 100 fits, since done < total <= 2^63 / 100 for every size this engine
  // counts (its totals are 32-bit); halves go to the even neighbour.
  const double value =
      std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  return static_cast<std::int32_t>(std::clamp(value, 0.0, 100.0));
}

// The sum is taken in 64 bits and then clamped. Example: a = INT32_MAX - 1 and b = 5 gives
// INT32_MAX, not a wrapped negative number.
std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// ---- Typed lists

IMPLEMENT_CLASS(TInstallContainerList)
IMPLEMENT_CLASS(TCustomInstallFileList)

TInstallContainer* TInstallContainerList::Items(int index) const {
  // An unchecked cast; entries reach this list through Add, which takes only containers.
  return static_cast<TInstallContainer*>(TList::Items(index));
}

int TInstallContainerList::Add(TInstallContainer* item) {
  // Null is refused before the base list sees it, so Items never returns a blank entry that was
  // added here.
  if (item == nullptr) throw IEContainerList(kBlankContainerEntry);
  return TList::Add(item);
}

int TInstallContainerList::Remove(TInstallContainer* item) { return TList::Remove(item); }

TCustomInstallFile* TCustomInstallFileList::Items(int index) const {
  return static_cast<TCustomInstallFile*>(TList::Items(index));
}

int TCustomInstallFileList::Add(TCustomInstallFile* item) {
  if (item == nullptr) throw IECustomInstallFileList(kBlankFileEntry);
  return TList::Add(item);
}

int TCustomInstallFileList::Remove(TCustomInstallFile* item) { return TList::Remove(item); }

// ---- Unit routines

TDistributeType CurrentDistributeType() {
  return GlobalInstall != nullptr ? GlobalInstall->DistributeType() : dtTraditionalNet;
}

bool IsDesigning(const TComponent* component) {
  if (component == nullptr) return false;
  // A component that is itself flagged as designing answers at once. Otherwise its owner's flag
  // decides.
  if (component->ComponentState().Contains(csDesigning)) return true;
  // While it is constructed a component is not yet listed by its owner, which alone knows.
  const TComponent* owner = component->Owner();
  return owner != nullptr && owner->ComponentState().Contains(csDesigning);
}

bool IsInstallRunning() { return GlobalInstall != nullptr && GlobalInstall->Running; }

void StopIfInstallEnded() {
  if (GlobalInstall != nullptr && GlobalInstall->RunEndedByHandler()) {
    throw EInstallRunEnded("The installation has already ended");
  }
}

bool IsProductRecordKey(const std::string& key) {
  const std::string prefix = std::string(kUninstallListKey) + "\\";
  // The prefix comparison ignores case (SameText). A key no longer than the list key plus "\" is
  // refused, so the list key itself never counts as a product.
  if (key.size() <= prefix.size() || !SameText(key.substr(0, prefix.size()), prefix)) {
    return false;
  }
  const std::string product = key.substr(prefix.size());
  if (product.find_first_of("\\\"") != std::string::npos) return false;
  return product.find_first_not_of(" \t\r\n") != std::string::npos;
}

void FindLibraryDirectory(bool RaiseIfMissing, std::string& Directory) {
  Directory.clear();
#ifdef _WIN32
  std::string searchPath = ReadRegistryString(rrCurrentUser, kDesignerLibraryKey, "SearchPath", "");
  // Only spaces are trimmed from both ends; tabs stay in place.
  const auto first = searchPath.find_first_not_of(' ');
  searchPath = first == std::string::npos
                   ? std::string()
                   : searchPath.substr(first, searchPath.find_last_not_of(' ') - first + 1);
  if (searchPath.empty()) {
    if (RaiseIfMissing) throw IENoTamberlyPath(kNoLibraryPath);
    return;
  }
  TStringList folders;
  SplitString(searchPath, ';', folders);
  // Folders are tried in search-path order and empty entries between ";" are skipped. The first
  // folder that holds the marker file wins and is returned without its trailing "\".
  for (int i = 0; i < folders.Count(); ++i) {
    const std::string folder = folders.Strings(i);
    if (folder.empty()) continue;
    if (FileExists(AddTrailingBackslash(folder) + kLibraryMarkerFile)) {
      Directory = RemoveTrailingBackslash(folder);
      return;
    }
  }
#endif
  // Reached when no folder holds the marker file, and on every other platform, where Directory
  // always stays empty.
  if (RaiseIfMissing) throw IENoTamberlyPath(kNoLibraryPath);
}

// ---- TInstallContainer

IMPLEMENT_CLASS(TInstallContainer)

TInstallContainer::TInstallContainer(TComponent* owner) : TComponent(owner) {
  // Only containers owned by a form make sure the standard specifiers exist on it.
  if (owner != nullptr && owner->InheritsFrom<TCustomForm>() && StandardPathSpecifiers != nullptr) {
    StandardPathSpecifiers->EnsureStandardSpecifiers(owner, true);
  }
  // Listing here lets every other container be told when this one is destroyed (see the
  // destructor).
  if (GlobalContainerList != nullptr) GlobalContainerList->Add(this);
}

TInstallContainer::~TInstallContainer() {
  if (GlobalContainerList != nullptr) {
    // Everyone who lists this container lets go of it while it is still whole.
    for (int i = GlobalContainerList->Count() - 1; i >= 0; --i) {
      if (i >= GlobalContainerList->Count()) continue;
      TInstallContainer* other = GlobalContainerList->Items(i);
      if (other != this) other->HelperDestroyed(this);
    }
    GlobalContainerList->Remove(this);
  }
  helpers_.clear();
}

void TInstallContainer::SetInstallTypes(TInstallTypeSet value) {
  // Examples: {} gives {itAlways}. {itFull, itAlways} gives {itAlways} when the old set lacked
  // itAlways, and {itFull} when the old set already held it. {itAlways} alone is kept.
  if (value.Empty() || (value.Contains(itAlways) && !installTypes_.Contains(itAlways))) {
    value = {itAlways};
  } else if (value.Contains(itAlways) && !(value - TInstallTypeSet{itAlways}).Empty()) {
    value.Exclude(itAlways);
  }
  installTypes_ = value;
}

void TInstallContainer::SetCurrentInstallType(TInstallType value) {
  // The walk goes over a copy of the list. A helper that has left meanwhile is skipped. This
  // container's own value is set last.
  for (TInstallContainer* helper : HelperSnapshot()) {
    if (HasHelper(helper)) helper->SetCurrentInstallType(value);
  }
  currentInstallType_ = value;
}

void TInstallContainer::SetDestDir(const std::string& value) { destDir_ = value; }

void TInstallContainer::SetDestDirType(TCustomPathSpecifier* value) {
  // Marked as assigned even while loading, so that Loaded keeps a streamed specifier instead of
  // dropping it as a design default.
  destDirTypeAssigned_ = true;
  if (!IsLoading() && value != nullptr) value->Validate(this);
  StoreDestDirType(value);
}

void TInstallContainer::StoreDestDirType(TCustomPathSpecifier* value) {
  destDirType_ = value;
  // Specifiers may lie on another form: the link tells this container when one goes.
  if (value != nullptr) FreeNotification(value);
}

TInstallContainer* TInstallContainer::Helpers(int index) const {
  if (index < 0 || index >= HelperCount()) {
    throw IEInstallContainer(kBadHelperIndex,
                             {std::string_view(Name()), static_cast<std::int64_t>(index)});
  }
  return helpers_[static_cast<std::size_t>(index)];
}

int TInstallContainer::CountOfClass(const TClassInfo& cls) const {
  return static_cast<int>(
      std::count_if(helpers_.begin(), helpers_.end(),
                    [&](TInstallContainer* h) { return h->InheritsFrom(cls); }));
}

// Counts only matching helpers. Example: for helpers [FileA, Other, FileB] and the TFileContainer
// class, index 1 returns FileB.
TInstallContainer* TInstallContainer::HelperOfClass(int index, const TClassInfo& cls) const {
  int seen = 0;
  for (TInstallContainer* helper : helpers_) {
    if (!helper->InheritsFrom(cls)) continue;
    if (seen++ == index) return helper;
  }
  throw IEInstallContainer(kBadHelperOfClass, {static_cast<std::int64_t>(index), cls.Name()});
}

void TInstallContainer::FreeHelpersOfClass(const TClassInfo& cls) {
  // Freeing a helper removes it from this list through HelperDestroyed, so the walk goes backwards
  // and re-checks the bound on every step.
  for (int i = HelperCount() - 1; i >= 0; --i) {
    if (i >= HelperCount()) continue;
    TInstallContainer* helper = helpers_[static_cast<std::size_t>(i)];
    if (!helper->InheritsFrom(cls) || helper->ComponentState().Contains(csDestroying)) continue;
    // Components are freed through their owner; one without owner belongs to whoever made it.
    if (TComponent* owner = helper->Owner()) owner->FreeComponent(helper);
  }
}

bool TInstallContainer::HasHelper(const TObject* helper) const {
  return std::find(helpers_.begin(), helpers_.end(), helper) != helpers_.end();
}

std::size_t TInstallContainer::InsertPosition(TInstallContainer* helper) const {
  const std::int32_t type = helper->RegisteredType();
  // While a form is streamed the helpers of a type keep the order in which the form lists
  // them: the stored Order is already read when the container reference is resolved.
  const std::int32_t order = helper->IsLoading() ? -1 : helper->Order();
  // A helper of this class name always goes first, before every type.
  if (SameText(helper->ClassName(), "TINSTALLBDE")) return 0;
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    const std::int32_t otherType = helpers_[i]->RegisteredType();
    // Example: the list has types and orders [1000/0, 1000/1, 2000/0]. A new type-1000 helper with
    // Order 1 goes to index 1. With Order -1 it goes to index 2.
    if (otherType > type) return i;
    if (otherType == type && order != -1 && helpers_[i]->Order() >= order) return i;
  }
  return helpers_.size();
}

void TInstallContainer::AddHelper(TInstallContainer* helper) {
  if (helper == nullptr) throw IEInstallContainer(kBlankHelper, {std::string_view(Name())});
  if (helper == this) throw IEInstallContainer(kCircularReference);
  // Walks up the Container chain from this container. If helper is this container or one of its
  // ancestors, adding it would close a loop. Only TInstallObject has a parent, so the walk stops
  // at the first plain container.
  for (TInstallContainer* up = this; up != nullptr;) {
    if (up == helper) throw IEInstallContainer(kCircularReference);
    auto* object = dynamic_cast<TInstallObject*>(up);
    up = object != nullptr ? object->Container() : nullptr;
  }
  const std::size_t position = InsertPosition(helper);
  helpers_.insert(helpers_.begin() + static_cast<std::ptrdiff_t>(position), helper);
  // Orders stay as streamed while either side is loading; otherwise they are rewritten from the
  // new positions.
  if (!IsLoading() && !helper->IsLoading()) RenumberOrder();
}

void TInstallContainer::RemoveHelper(TObject* helper) {
  if (helper == nullptr) return;
  auto it = std::find(helpers_.begin(), helpers_.end(), helper);
  if (it == helpers_.end()) return;
  helpers_.erase(it);
  if (!IsLoading()) RenumberOrder();
}

// Relies on the list being sorted by type, so that each type forms one run. Example: types [1000,
// 1000, 2000] get orders 0, 1, 0.
void TInstallContainer::RenumberOrder() {
  std::int32_t counter = 0;
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    if (i > 0 && helpers_[i]->RegisteredType() != helpers_[i - 1]->RegisteredType()) counter = 0;
    helpers_[i]->order_ = counter++;
  }
}

void TInstallContainer::HelperDestroyed(TInstallContainer* helper) { RemoveHelper(helper); }

int TInstallContainer::FileContainerCount() {
  return CountOfClass(TFileContainer::StaticClassInfo());
}

TFileContainer* TInstallContainer::FileContainers(int index) {
  return static_cast<TFileContainer*>(HelperOfClass(index, TFileContainer::StaticClassInfo()));
}

void TInstallContainer::SendDialogMessage(TInstallContainer* Sender, std::int32_t Code,
                                          TObject* PO) {
  // A copy of the list is walked, because receivers may free helpers or add new ones.
  for (TInstallContainer* helper : HelperSnapshot()) {
    // A receiver may free another helper; only those still listed are asked.
    if (HasHelper(helper) && helper->RegisteredType() == kDialogType) {
      helper->DialogMessage(Sender, Code, PO);
    }
  }
}

// Does nothing here; dialog helpers override it.
void TInstallContainer::DialogMessage(TInstallContainer*, std::int32_t, TObject*) {}

void TInstallContainer::ShowStatusMessage(const std::string& text) {
  // The parameter lives on the stack only for the broadcast, so receivers must not keep a pointer
  // to it.
  TMessageParameter parameter;
  parameter.Text = text;
  SendDialogMessage(this, dcShowStatus, &parameter);
}

void TInstallContainer::HideStatusMessage() { SendDialogMessage(this, dcHideStatus, nullptr); }

void TInstallContainer::DoInformationEventControl(TInstallContainer*, std::int32_t, TObject*) {}

std::string TInstallContainer::GetDestDir() {
  // The expansion and DestDir are joined with no separator added. Example: "C:\Apps\" + "Tool\"
  // gives "C:\Apps\Tool".
  std::string path = destDirType_ == nullptr ? destDir_ : destDirType_->Expand(this) + destDir_;
  return RemoveTrailingBackslash(path);
}

// Subclasses return their type. Calling this on a plain container raises, and InsertPosition,
// RenumberOrder and SendDialogMessage all call it.
std::int32_t TInstallContainer::RegisteredType() { throw IEInstallContainer(kNoRegisteredType); }

bool TInstallContainer::TakesPartInInstallType() const {
  // A current type of itAlways or itCustom, or a set holding itAlways, always takes part.
  // Otherwise the set must hold the current type: {itFull} with itCompact fails, and {itFull,
  // itCompact} passes.
  return currentInstallType_ == itAlways || currentInstallType_ == itCustom ||
         installTypes_.Contains(itAlways) || installTypes_.Contains(currentInstallType_);
}

bool TInstallContainer::IsSelected() { return Include && TakesPartInInstallType(); }

// The order is OnBeforeProcess, dcInstallEntered, the Include test, OnIncluded, dcIncluded, the
// type test, the helpers, the uninstall line, OnAfterProcess and dcInstallFinished. A failed test
// returns early and skips every later step.
void TInstallContainer::Install() {
  try {
    if (OnBeforeProcess) OnBeforeProcess(this);
    SendDialogMessage(this, dcInstallEntered, nullptr);
    if (!Include) return;
    if (OnIncluded) OnIncluded(this);
    SendDialogMessage(this, dcIncluded, nullptr);
    if (!TakesPartInInstallType()) return;
    InstallHelpers();
    if (GlobalInstall != nullptr) {
      WriteUninstallInfo(std::string(kUninstallListKey) + "\\" +
                         GlobalInstall->Information()->ProductName);
    }
    if (OnAfterProcess) OnAfterProcess(this);
    SendDialogMessage(this, dcInstallFinished, nullptr);
  } catch (const EAbort&) {
    // The silent abort skips this container; its parent's walk goes on.
  }
}

void TInstallContainer::InstallHelpers() {
  for (TInstallContainer* helper : HelperSnapshot()) {
    // Checked before each helper, so a run ended by the exception handler starts no further
    // helper.
    StopIfInstallEnded();
    if (HasHelper(helper) && helper->Installable) helper->Install();
  }
}

// Hooks that subclasses override; the base does nothing.
void TInstallContainer::AfterReboot() {}

void TInstallContainer::RefreshLanguage() {}

void TInstallContainer::WriteUninstallInfo(const std::string&) {}

void TInstallContainer::Loaded() {
  // A specifier set by TakeDesignDefaults but not written back by the stream was absent from the
  // stored form, so it is cleared.
  if (destDirTypeDefaulted_ && !destDirTypeAssigned_) destDirType_ = nullptr;
  destDirTypeDefaulted_ = false;
  TComponent::Loaded();
}

void TInstallContainer::Notification(TComponent* component, TOperation operation) {
  // Cleared here, before the base class would call the published setter (and its rules).
  if (operation == opRemove && component != nullptr && component == destDirType_) {
    destDirType_ = nullptr;
  }
  TComponent::Notification(component, operation);
}

// ---- TInstallObject

IMPLEMENT_CLASS(TInstallObject)

TInstallObject::TInstallObject(TComponent* owner) : TInstallContainer(owner) {}

TInstallObject::~TInstallObject() {
  // Runs before the base destructor, so the parent's list loses this helper before the global walk
  // notifies the others.
  if (container_ != nullptr) {
    container_->RemoveHelper(this);
    container_ = nullptr;
  }
}

void TInstallObject::TakeDesignDefaults() {
  // Only in the designer, and never for the install object itself, which would otherwise become
  // its own helper.
  if (!IsDesigning(this) || GlobalInstall == nullptr || GlobalInstall == this) return;
  containerDefaulted_ = true;
  GlobalInstall->AddHelper(this);
  container_ = GlobalInstall;
  // Registers with the install object so that Notification drops it if the install object goes
  // first.
  FreeNotification(GlobalInstall);
  if (StandardPathSpecifiers != nullptr) {
    StoreDestDirType(StandardPathSpecifiers->FindByClass<TpsContainerDestDir>());
  }
  // Stored as it is: the property rules of a descendant must not take the defaults for the
  // user's own choice.
  TInstallContainer::SetDestDir("");
  // Loaded drops this default unless the stream assigns the specifier.
  destDirTypeDefaulted_ = true;
}

void TInstallObject::SetContainer(TInstallContainer* value) {
  // Set before the equality test, so even a repeated or failing assignment counts as the user's
  // choice for Loaded.
  containerAssigned_ = true;
  if (value == container_) return;
  // The new container is joined first. If AddHelper raises for a cycle, the old link is still
  // intact.
  if (value != nullptr) value->AddHelper(this);
  if (container_ != nullptr) container_->RemoveHelper(this);
  container_ = value;
  // The container may lie on another form; besides the process-wide list of containers, the
  // link tells this helper when it goes.
  if (value != nullptr) FreeNotification(value);
  // While loading, the stream supplies the destination itself.
  if (IsLoading()) return;
  if (value != nullptr) {
    if (StandardPathSpecifiers != nullptr) {
      SetDestDirType(StandardPathSpecifiers->FindByClass<TpsContainerDestDir>());
    }
    SetDestDir("");
  } else if (DestDirType() != nullptr && DestDirType()->InheritsFrom<TpsContainerDestDir>()) {
    SetDestDirType(nullptr);
  }
}

void TInstallObject::DropContainer() {
  container_ = nullptr;
  if (DestDirType() != nullptr && DestDirType()->InheritsFrom<TpsContainerDestDir>()) {
    // StoreDestDirType skips Validate, so dropping the container cannot raise.
    StoreDestDirType(nullptr);
  }
}

// Removing and re-adding lets InsertPosition place the helper by its new order, and renumbering
// then makes the order dense. Example: Order 5 among three helpers of the same type lands last and
// becomes 2.
void TInstallObject::SetOrder(std::int32_t value) {
  if (IsLoading()) {
    order_ = value;
    return;
  }
  if (value == order_ || container_ == nullptr) return;
  TInstallContainer* container = container_;
  container->RemoveHelper(this);
  order_ = value;
  container->AddHelper(this);
}

// Also called when the destroyed container is this object's own parent, whose destructor walks the
// global list.
void TInstallObject::HelperDestroyed(TInstallContainer* helper) {
  TInstallContainer::HelperDestroyed(helper);
  if (helper != nullptr && helper == container_) DropContainer();
}

void TInstallObject::Loaded() {
  // A container that came only from TakeDesignDefaults and was not stored in the form is left
  // again.
  if (containerDefaulted_ && !containerAssigned_) {
    if (container_ != nullptr) container_->RemoveHelper(this);
    DropContainer();
  }
  containerDefaulted_ = false;
  TInstallContainer::Loaded();
}

void TInstallObject::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr && component == container_) {
    // The container is still whole while it notifies, so this helper leaves its list before the
    // pointer is dropped.
    container_->RemoveHelper(this);
    DropContainer();
  }
  TInstallContainer::Notification(component, operation);
}
