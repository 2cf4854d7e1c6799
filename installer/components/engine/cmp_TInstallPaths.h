// Path specifiers: small components that stand for a base folder (or, for the main archive, a
// file) of an install component, expanded when the path is needed; the fourteen standard ones,
// and the process-wide lists through which the engine finds them by class.
#pragma once

#include <functional>
#include <string>

#include "framework/Component.h"
#include "framework/List.h"
#include "installer/components/translator/cmp_TTranslator.h"

DECLARE_EXCEPTION(IEPathSpecifier, IException);
DECLARE_EXCEPTION(IEPathSpecifierList, IException);

// Asked by the base class's Expand for the path of obj.
using TPathExpandEvent = std::function<void(TObject* Obj, std::string& Path)>;

// obj is always the install component asking (a TInstallContainer); messages name it by Name.
class TCustomPathSpecifier : public TComponent {
  DECLARE_CLASS(TCustomPathSpecifier, TComponent)

  // Joins AllPathSpecifiers when the list exists.
  explicit TCustomPathSpecifier(TComponent* owner);
  // Leaves the lists it joined.
  ~TCustomPathSpecifier() override;

  TPathExpandEvent OnExpand;
  // The component name of a standard specifier ("psSystem" ...); empty here.
  const std::string& StandardName() const { return standardName_; }

  // Raises IEPathSpecifier when this specifier cannot serve obj; nothing here.
  virtual void Validate(TObject* Obj);
  // "Unspecified" here.
  virtual std::string GetDescription();
  virtual std::string GetDescriptionFor(TObject* Obj);
  // The folder without trailing "\" (callers append their relative path, which begins with
  // "\"). Here: the path OnExpand gives, or empty.
  virtual std::string Expand(TObject* Obj);

 protected:
  std::string standardName_;
};

// The standard specifiers: one of each lies on the setup window under its standard name.
class TStandardPathSpecifier : public TCustomPathSpecifier {
  DECLARE_CLASS(TStandardPathSpecifier, TCustomPathSpecifier)

  // Joins StandardPathSpecifiers (after AllPathSpecifiers) when the list exists.
  explicit TStandardPathSpecifier(TComponent* owner);
  ~TStandardPathSpecifier() override;
};

#define DECLARE_STANDARD_SPECIFIER(Class)        \
  class Class : public TStandardPathSpecifier {  \
    DECLARE_CLASS(Class, TStandardPathSpecifier) \
    explicit Class(TComponent* owner);           \
    void Validate(TObject* Obj) override;        \
    std::string GetDescription() override;       \
    std::string Expand(TObject* Obj) override;   \
  }

// The database engine's DLL folder: its "DLLPath" registry value, first field before ";".
DECLARE_STANDARD_SPECIFIER(TpsBDEDLL);
DECLARE_STANDARD_SPECIFIER(TpsCommonFiles);
// The archive of the asking component's (file-related) container.
DECLARE_STANDARD_SPECIFIER(TpsContainerArchiveFile);
// The destination folder of the asking component's container.
class TpsContainerDestDir : public TStandardPathSpecifier {
  DECLARE_CLASS(TpsContainerDestDir, TStandardPathSpecifier)
  explicit TpsContainerDestDir(TComponent* owner);
  void Validate(TObject* Obj) override;
  std::string GetDescription() override;
  // "Path of the <%s> group" with the container's group name (or Name); GetDescription when
  // obj cannot use this specifier.
  std::string GetDescriptionFor(TObject* Obj) override;
  std::string Expand(TObject* Obj) override;
};
DECLARE_STANDARD_SPECIFIER(TpsDesktopMenu);
// The install object's SourceDir.
DECLARE_STANDARD_SPECIFIER(TpsInstallSource);
// The install object's destination folder.
DECLARE_STANDARD_SPECIFIER(TpsMainInstall);
DECLARE_STANDARD_SPECIFIER(TpsProgramFiles);
DECLARE_STANDARD_SPECIFIER(TpsProgramMenu);
DECLARE_STANDARD_SPECIFIER(TpsStartMenu);
DECLARE_STANDARD_SPECIFIER(TpsStartupMenu);
DECLARE_STANDARD_SPECIFIER(TpsSystem);
// A file: "files.1" in the source folder, or the self-extracting program named by -e.
DECLARE_STANDARD_SPECIFIER(TpsMainArchiveFile);
DECLARE_STANDARD_SPECIFIER(TpsWindow);

#undef DECLARE_STANDARD_SPECIFIER

// The registry key (below HKEY_LOCAL_MACHINE) and default folder (below the program files
// folder) of the database engine that TpsBDEDLL stands for.
extern const char kDatabaseEngineKey[];
extern const char kDatabaseEngineDefaultFolder[];

// A list of specifiers; it owns none.
class TPathSpecifierList : public TList {
  DECLARE_CLASS(TPathSpecifierList, TList)

  TCustomPathSpecifier* Items(int index) const;
  // Raises IEPathSpecifierList "Tried to add a nil object to the path specifier list" for nil.
  int Add(TCustomPathSpecifier* specifier);
  int Remove(TCustomPathSpecifier* specifier);
  // The first item, in list order, of class cls or a descendant; none raises IEPathSpecifier
  // "Could not find the path specifier".
  virtual TCustomPathSpecifier* FindByClass(const TClassInfo& cls) const;
  template <class T>
  T* FindByClass() const {
    return static_cast<T*>(FindByClass(T::StaticClassInfo()));
  }
  // For each of the fourteen standard classes in their fixed order: unless onlyIfMissing finds
  // one in AllPathSpecifiers (any owner), creates one owned by owner and named by its standard
  // name. Nothing for a null owner. A name already taken on owner raises EComponentError.
  void EnsureStandardSpecifiers(TComponent* owner, bool onlyIfMissing);
};

class TStandardPathSpecList : public TPathSpecifierList {
  DECLARE_CLASS(TStandardPathSpecList, TPathSpecifierList)
};

// Created when the program starts (before any form is streamed) and freed, then null, when it
// ends; every user copes with null.
extern TPathSpecifierList* AllPathSpecifiers;
extern TStandardPathSpecList* StandardPathSpecifiers;

// Registers the specifier classes for form descriptions.
void RegisterPathSpecifierClasses();
