// Path specifiers and their process-wide lists.
#include "installer/components/engine/cmp_TInstallPaths.h"

#include "installer/components/engine/cmp_TInstall.h"
#include "installer/components/engine/cmp_TInstallContainer.h"
#include "routines/routines_Strings.h"

#ifdef _WIN32
#include "routines/routines_API.h"
#include "routines/routines_ExpandPaths.h"
#include "routines/routines_Registry.h"
#endif

namespace {

// The base GetDescription returns this.
const char kUnspecified[] = "Unspecified";
const char kMustBeInstallObject[] = "%s must be a %s to use the %s path specifier";
const char kArchiveNeedsContainer[] =
    "Cannot use ddContainerArchiveFile for %s unless you assign a Container";
const char kArchiveContainerNotFileRelated[] =
    "Cannot use the ddContainerArchiveFile path specifier for %s because the Container is not a "
    "TFileRelated descendant";
const char kDestNeedsContainer[] =
    "Cannot use ddContainerDestDir for %s unless you assign a Container";
const char kNoInstall[] =
    "There is no TInstall component so the path specifier could not be expanded for %s";
const char kMainInstallForInstall[] =
    "Cannot use the ddMainInstallDir path specifier for a TInstall component";
const char kNoSelfExtractorName[] =
    "You forgot to pass in the name of the self-extracting executable. Usage example: "
    "\"-eSetup.exe\"";
const char kNotFound[] = "Could not find the path specifier";
const char kNilSpecifier[] = "Tried to add a nil object to the path specifier list";
const char kGroupDescription[] = "Path of the <%s> group";

// For a null object or one that is not a component, this gives an empty view. Otherwise the view
// points into the component's name and is valid only while the component lives.
std::string_view NameOf(TObject* obj) {
  auto* component = dynamic_cast<TComponent*>(obj);
  return component != nullptr ? std::string_view(component->Name()) : std::string_view();
}

// The object as an install object, or IEPathSpecifier naming the specifier that needs one.
TInstallObject& InstallObjectOf(TObject* obj, const std::string& specifier) {
  // This throws before any specifier-specific check, so every error about an object that is not a
  // TInstallObject names the specifier.
  auto* object = dynamic_cast<TInstallObject*>(obj);
  if (object == nullptr) {
    throw IEPathSpecifier(kMustBeInstallObject, {NameOf(obj), std::string_view("TInstallObject"),
                                                 std::string_view(specifier)});
  }
  return *object;
}

// Specifiers that read GlobalInstall call this first; it throws if no TInstall exists.
void RequireInstall(TObject* obj) {
  if (GlobalInstall == nullptr) throw IEPathSpecifier(kNoInstall, {NameOf(obj)});
}

// The specifiers are made from program start to end; each registers its class on first use.
struct TSpecifierLists {
  // Both lists exist before any specifier in this file is constructed.
  TSpecifierLists() {
    AllPathSpecifiers = new TPathSpecifierList;
    StandardPathSpecifiers = new TStandardPathSpecList;
  }
  // The pointers are set to null after deletion, so specifiers destroyed later skip their list
  // removal.
  ~TSpecifierLists() {
    delete AllPathSpecifiers;
    AllPathSpecifiers = nullptr;
    delete StandardPathSpecifiers;
    StandardPathSpecifiers = nullptr;
  }
  TSpecifierLists(const TSpecifierLists&) = delete;
  TSpecifierLists& operator=(const TSpecifierLists&) = delete;
};

}  // namespace

TPathSpecifierList* AllPathSpecifiers = nullptr;
TStandardPathSpecList* StandardPathSpecifiers = nullptr;

namespace {
// This is defined after the two pointers, so the lists are made at start-up in this order. A
// specifier made before the lists exist, or destroyed after they are gone, is simply not listed,
// because the constructors and the destructor check for null.
TSpecifierLists specifierLists;
}  // namespace

// This system's own vendor keeps the database engine's settings: one key, one folder.
const char kDatabaseEngineKey[] = "\\Software\\Kestrel\\Database Engine";
// Appended to the program files folder when the registry gives no DLLPath.
const char kDatabaseEngineDefaultFolder[] = "Common Files\\Kestrel\\Database Engine";

// ---- TCustomPathSpecifier

IMPLEMENT_CLASS(TCustomPathSpecifier)

TCustomPathSpecifier::TCustomPathSpecifier(TComponent* owner) : TComponent(owner) {
  // Every specifier joins the list of all specifiers when it is constructed.
  if (AllPathSpecifiers != nullptr) AllPathSpecifiers->Add(this);
}

TCustomPathSpecifier::~TCustomPathSpecifier() {
  // Removal from the standard list is tried for every specifier, standard or not.
  if (StandardPathSpecifiers != nullptr) StandardPathSpecifiers->Remove(this);
  if (AllPathSpecifiers != nullptr) AllPathSpecifiers->Remove(this);
}

// The base accepts any object, even null.
void TCustomPathSpecifier::Validate(TObject*) {}

std::string TCustomPathSpecifier::GetDescription() { return kUnspecified; }

// By default the description does not depend on the object; TpsContainerDestDir overrides this.
std::string TCustomPathSpecifier::GetDescriptionFor(TObject*) { return GetDescription(); }

// The base gets its result only from the OnExpand handler, through the out parameter. Without a
// handler, the result is empty. Validate is not called here.
std::string TCustomPathSpecifier::Expand(TObject* Obj) {
  std::string path;
  if (OnExpand) OnExpand(Obj, path);
  return path;
}

IMPLEMENT_CLASS(TStandardPathSpecifier)

TStandardPathSpecifier::TStandardPathSpecifier(TComponent* owner) : TCustomPathSpecifier(owner) {
  // Standard specifiers are in both lists: the base constructor adds them to the list of all, and
  // this one adds them to the standard list.
  if (StandardPathSpecifiers != nullptr) StandardPathSpecifiers->Add(this);
}

// Leaving the lists is the base destructor's: by identity, whatever the class is by then.
TStandardPathSpecifier::~TStandardPathSpecifier() = default;

// ---- The standard specifiers

#define IMPLEMENT_STANDARD_SPECIFIER(Class, Standard, Description)                              \
  IMPLEMENT_CLASS(Class)                                                                        \
  Class::Class(TComponent* owner) : TStandardPathSpecifier(owner) { standardName_ = Standard; } \
  std::string Class::GetDescription() { return Description; }

// Each class gets a constructor that sets standardName_ and a fixed description. MakeSpecifier
// uses standardName_ as the component name, and Validate uses it in error messages.
IMPLEMENT_STANDARD_SPECIFIER(TpsBDEDLL, "psBDEDLL",
                             "Folder of the shared libraries of the database engine")
IMPLEMENT_STANDARD_SPECIFIER(TpsCommonFiles, "psCommonFiles",
                             "Path of the common files directory under the program files "
                             "directory")
IMPLEMENT_STANDARD_SPECIFIER(TpsContainerArchiveFile, "psContainerArchiveFile",
                             "Path to the archive file of the container")
IMPLEMENT_STANDARD_SPECIFIER(TpsContainerDestDir, "psContainerDestDir",
                             "Path of the group (container)")
IMPLEMENT_STANDARD_SPECIFIER(TpsDesktopMenu, "psDesktopMenu", "Path of the Desktop")
IMPLEMENT_STANDARD_SPECIFIER(TpsInstallSource, "psInstallSource",
                             "Path from which the user ran the install")
IMPLEMENT_STANDARD_SPECIFIER(TpsMainInstall, "psMainInstall",
                             "Path of the destination directory of the TInstall")
IMPLEMENT_STANDARD_SPECIFIER(TpsProgramFiles, "psProgramFiles",
                             "Path of the program files directory")
IMPLEMENT_STANDARD_SPECIFIER(TpsProgramMenu, "psProgramMenu",
                             "Path of the Programs folder under the Start Menu")
IMPLEMENT_STANDARD_SPECIFIER(TpsStartMenu, "psStartMenu", "Path of Start Menu")
IMPLEMENT_STANDARD_SPECIFIER(TpsStartupMenu, "psStartupMenu",
                             "Path of the Startup folder in the Programs folder under the Start "
                             "Menu")
IMPLEMENT_STANDARD_SPECIFIER(TpsSystem, "psSystem", "Path of system directory")
IMPLEMENT_STANDARD_SPECIFIER(TpsMainArchiveFile, "psMainArchiveFile",
                             "Archive containing most or all non-internet installation files")
IMPLEMENT_STANDARD_SPECIFIER(TpsWindow, "psWindow", "Path of the Windows directory")

#undef IMPLEMENT_STANDARD_SPECIFIER

// Specifiers that serve everyone.
void TpsBDEDLL::Validate(TObject*) {}
void TpsCommonFiles::Validate(TObject*) {}
void TpsDesktopMenu::Validate(TObject*) {}
void TpsProgramFiles::Validate(TObject*) {}
void TpsProgramMenu::Validate(TObject*) {}
void TpsStartMenu::Validate(TObject*) {}
void TpsStartupMenu::Validate(TObject*) {}
void TpsSystem::Validate(TObject*) {}
void TpsWindow::Validate(TObject*) {}

// Checks in order: the object is a TInstallObject, it has a container, and the container is a
// TFileRelated. Expand relies on all three for its casts.
void TpsContainerArchiveFile::Validate(TObject* Obj) {
  TInstallObject& object = InstallObjectOf(Obj, StandardName());
  if (object.Container() == nullptr) throw IEPathSpecifier(kArchiveNeedsContainer, {NameOf(Obj)});
  if (!object.Container()->InheritsFrom<TFileRelated>()) {
    throw IEPathSpecifier(kArchiveContainerNotFileRelated, {NameOf(Obj)});
  }
}

// Any container class is accepted; only the container's presence is checked.
void TpsContainerDestDir::Validate(TObject* Obj) {
  TInstallObject& object = InstallObjectOf(Obj, StandardName());
  if (object.Container() == nullptr) throw IEPathSpecifier(kDestNeedsContainer, {NameOf(Obj)});
}

// For example, a TFileContainer with GroupName "Tools" gives "Path of the <Tools> group". Any
// other container gives its component name. If Validate throws an Exception, the plain description
// is returned.
std::string TpsContainerDestDir::GetDescriptionFor(TObject* Obj) {
  try {
    Validate(Obj);
    // Validate has already shown that Obj is a TInstallObject with a container.
    TInstallContainer* container = static_cast<TInstallObject*>(Obj)->Container();
    auto* group = dynamic_cast<TFileContainer*>(container);
    const std::string& name = group != nullptr ? group->GroupName : container->Name();
    return Format(kGroupDescription, {std::string_view(name)});
  } catch (const Exception&) {
    return GetDescription();
  }
}

void TpsInstallSource::Validate(TObject* Obj) { RequireInstall(Obj); }

void TpsMainInstall::Validate(TObject* Obj) {
  RequireInstall(Obj);
  // A TInstall cannot take its destination from itself.
  if (Obj == GlobalInstall) throw IEPathSpecifier(kMainInstallForInstall);
}

void TpsMainArchiveFile::Validate(TObject* Obj) { RequireInstall(Obj); }

std::string TpsContainerArchiveFile::Expand(TObject* Obj) {
  Validate(Obj);
  auto* container = static_cast<TFileRelated*>(static_cast<TInstallObject*>(Obj)->Container());
  // Every Expand here, except TpsBDEDLL's, returns its path without a trailing backslash, so
  // callers add their own separator.
  return RemoveTrailingBackslash(container->GetArchiveFile());
}

std::string TpsContainerDestDir::Expand(TObject* Obj) {
  Validate(Obj);
  return RemoveTrailingBackslash(static_cast<TInstallObject*>(Obj)->Container()->GetDestDir());
}

std::string TpsInstallSource::Expand(TObject* Obj) {
  Validate(Obj);
  return RemoveTrailingBackslash(GlobalInstall->SourceDir);
}

std::string TpsMainInstall::Expand(TObject* Obj) {
  Validate(Obj);
  return RemoveTrailingBackslash(GlobalInstall->GetDestDir());
}

std::string TpsMainArchiveFile::Expand(TObject* Obj) {
  Validate(Obj);
  // Whatever SourceDir ends with, this gives exactly one trailing backslash.
  const std::string folder =
      AddTrailingBackslash(RemoveTrailingBackslash(GlobalInstall->SourceDir));
  // With the self-extractor switch, the switch value names the archive. For example, "-eSetup.exe"
  // gives SourceDir\Setup.exe. Without the switch, the archive is files.1 in the source folder.
  if (GlobalInstall->Switches.Contains(swSelfExtractor)) {
    const std::string& program = GlobalInstall->SwitchValues[swSelfExtractor];
    // A blank switch value raises IEInstall, not IEPathSpecifier.
    if (IsBlank(program)) throw IEInstall(kNoSelfExtractorName);
    return folder + program;
  }
  return folder + "files.1";
}

#ifdef _WIN32
std::string TpsBDEDLL::Expand(TObject*) {
  // A missing key or an empty value both lead to the default folder under program files.
  std::string path = ReadRegistryString(rrLocalMachine, kDatabaseEngineKey, "DLLPath", "");
  if (path.empty()) {
    path = AddTrailingBackslash(GetProgramFilesDir()) + kDatabaseEngineDefaultFolder;
  }
  // The setting may list several folders separated by ';'; only the token GetToken numbers 1 is
  // kept. The trailing backslash is not removed here.
  return GetToken(path, 1, ';');
}
std::string TpsCommonFiles::Expand(TObject*) {
  return RemoveTrailingBackslash(GetCommonFilesDir());
}
std::string TpsDesktopMenu::Expand(TObject*) { return RemoveTrailingBackslash(GetDesktopDir()); }
std::string TpsProgramFiles::Expand(TObject*) {
  return RemoveTrailingBackslash(GetProgramFilesDir());
}
std::string TpsProgramMenu::Expand(TObject*) {
  return RemoveTrailingBackslash(GetProgramMenuDir());
}
std::string TpsStartMenu::Expand(TObject*) { return RemoveTrailingBackslash(GetStartMenuDir()); }
std::string TpsStartupMenu::Expand(TObject*) { return RemoveTrailingBackslash(GetStartupDir()); }
std::string TpsSystem::Expand(TObject*) { return RemoveTrailingBackslash(GetSystemDir()); }
std::string TpsWindow::Expand(TObject*) { return RemoveTrailingBackslash(GetWindowsDir()); }
#endif

// ---- Lists

IMPLEMENT_CLASS(TPathSpecifierList)
IMPLEMENT_CLASS(TStandardPathSpecList)

TCustomPathSpecifier* TPathSpecifierList::Items(int index) const {
  return static_cast<TCustomPathSpecifier*>(TList::Items(index));
}

// A null specifier raises IEPathSpecifierList; duplicates are not checked here.
int TPathSpecifierList::Add(TCustomPathSpecifier* specifier) {
  if (specifier == nullptr) throw IEPathSpecifierList(kNilSpecifier);
  return TList::Add(specifier);
}

int TPathSpecifierList::Remove(TCustomPathSpecifier* specifier) { return TList::Remove(specifier); }

// Returns the first specifier, in list order, whose class is cls or derives from it. It never
// returns null: if none matches, it throws.
TCustomPathSpecifier* TPathSpecifierList::FindByClass(const TClassInfo& cls) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->InheritsFrom(cls)) return Items(i);
  }
  throw IEPathSpecifier(kNotFound);
}

namespace {

template <class T>
TCustomPathSpecifier* MakeSpecifier(TComponent& owner) {
  // The name is set before InsertComponent hands the specifier to the owner. The returned pointer
  // belongs to the owner.
  auto specifier = std::make_unique<T>(&owner);
  specifier->SetName(specifier->StandardName());
  return static_cast<TCustomPathSpecifier*>(owner.InsertComponent(std::move(specifier)));
}

// Pairs a class's info getter with its factory, so that one table drives both the search and the
// creation.
struct TStandardClass {
  const TClassInfo& (*info)();
  TCustomPathSpecifier* (*make)(TComponent& owner);
};

template <class T>
constexpr TStandardClass Standard() {
  return {&T::StaticClassInfo, &MakeSpecifier<T>};
}

// The fixed order in which the standard specifiers are made.
constexpr TStandardClass kStandardClasses[] = {
    Standard<TpsBDEDLL>(),
    Standard<TpsCommonFiles>(),
    Standard<TpsContainerArchiveFile>(),
    Standard<TpsContainerDestDir>(),
    Standard<TpsDesktopMenu>(),
    Standard<TpsInstallSource>(),
    Standard<TpsMainInstall>(),
    Standard<TpsProgramFiles>(),
    Standard<TpsProgramMenu>(),
    Standard<TpsStartMenu>(),
    Standard<TpsStartupMenu>(),
    Standard<TpsSystem>(),
    Standard<TpsMainArchiveFile>(),
    Standard<TpsWindow>(),
};

}  // namespace

// A null owner does nothing. With onlyIfMissing, each class is first looked for in the
// process-wide list, across every owner, and subclasses count as found. Without it, all fourteen
// specifiers are made again.
void TPathSpecifierList::EnsureStandardSpecifiers(TComponent* owner, bool onlyIfMissing) {
  if (owner == nullptr) return;
  for (const TStandardClass& standard : kStandardClasses) {
    bool found = false;
    if (onlyIfMissing && AllPathSpecifiers != nullptr) {
      for (int i = 0; i < AllPathSpecifiers->Count() && !found; ++i) {
        found = AllPathSpecifiers->Items(i)->InheritsFrom(standard.info());
      }
    }
    if (!found) standard.make(*owner);
  }
}

// This lists the same fourteen classes as kStandardClasses, so adding a standard specifier means
// adding it in both places.
void RegisterPathSpecifierClasses() {
  RegisterClasses<TpsBDEDLL, TpsCommonFiles, TpsContainerArchiveFile, TpsContainerDestDir,
                  TpsDesktopMenu, TpsInstallSource, TpsMainInstall, TpsProgramFiles, TpsProgramMenu,
                  TpsStartMenu, TpsStartupMenu, TpsSystem, TpsMainArchiveFile, TpsWindow>();
}
