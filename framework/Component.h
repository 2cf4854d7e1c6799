// The object model of the component library: class information, persistent
// objects, components with owners and names, and the registry of classes by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/Exception.h"
#include "framework/Types.h"

// windows.h maps RegisterClass to RegisterClassA; our Win32 code calls the A name
// directly, so the name here stays the class registry's.
#ifdef RegisterClass
#undef RegisterClass
#endif

class TObject;
class TPersistent;
class TComponent;
struct TClassTables;  // property, handler and field tables (Properties.h)
template <class T>
class TClassBuilder;  // declares a class's tables (Properties.h)

DECLARE_EXCEPTION(EComponentError, Exception);       // bad names, ownership misuse
DECLARE_EXCEPTION(EClassNotFound, EComponentError);  // "Class %s not found"
DECLARE_EXCEPTION(EListError, Exception);            // "List index out of bounds (%d)"

// What a class is: its name, its parent's information, how to create one (for
// components that can be created from a form description) and its published tables.
// One static instance per class, made by IMPLEMENT_CLASS (Properties.h).
class TClassInfo {
 public:
  using Factory = TComponent* (*)(TComponent& owner);

  TClassInfo(std::string_view name, const TClassInfo* parent, Factory factory,
             const TClassTables* tables)
      : name_(name), parent_(parent), factory_(factory), tables_(tables) {}
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  std::string_view Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  // True when this is ancestor or derives from it.
  bool InheritsFrom(const TClassInfo& ancestor) const;
  // True for a concrete component class constructible from an owner.
  bool CanCreate() const { return factory_ != nullptr; }
  // Creates an instance owned by owner; raises EComponentError for a class that
  // cannot be created.
  TComponent* CreateInstance(TComponent& owner) const;
  // The tables this class itself declares (not inherited ones); null when none.
  const TClassTables* Tables() const { return tables_; }

 private:
  std::string_view name_;
  const TClassInfo* parent_;
  Factory factory_;
  const TClassTables* tables_;
};

// Declares the class information of a class inside its body (leaves access public).
// Pair it with IMPLEMENT_CLASS(Class) in the class's .cpp. `inherited` names the parent.
#define DECLARE_CLASS(Class, Parent)          \
 public:                                      \
  using inherited = Parent;                   \
  static const TClassInfo& StaticClassInfo(); \
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

// The root of every class that has class information.
class TObject {
 public:
  TObject() = default;
  virtual ~TObject();

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }

  std::string_view ClassName() const { return ClassInfo().Name(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return ClassInfo().InheritsFrom(ancestor); }
  template <class T>
  bool InheritsFrom() const {
    return InheritsFrom(T::StaticClassInfo());
  }
};

// An object whose state can be copied from another (Assign) and which may be
// published as a nested property of a component (e.g. a font).
class TPersistent : public TObject {
  DECLARE_CLASS(TPersistent, TObject)

  // Copies source into this object. By default asks source to AssignTo this, which
  // raises EConvertError "Cannot assign a <source class> to a <this class>".
  virtual void Assign(const TPersistent& source);

 protected:
  // Copies this object into dest; the default raises the EConvertError above.
  virtual void AssignTo(TPersistent& dest) const;
};

enum TComponentStateMember : std::uint8_t { csLoading, csReading, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateMember>;
enum TOperation : std::uint8_t { opInsert, opRemove };

// A named component that owns other components and frees them when it goes.
//
// Ownership: an owned component lives as a unique_ptr in its owner; make one with
// TComponent::Create<T>(owner, ...) and never delete it yourself (FreeComponent or
// RemoveComponent take it back). A component without owner is an ordinary object
// (std::make_unique<T>(nullptr)). Constructors take the intended owner as their
// first argument: Owner() answers it during construction, though the owner lists
// the component only once Create has inserted it.
class TComponent : public TPersistent {
  DECLARE_CLASS(TComponent, TPersistent)

  explicit TComponent(TComponent* owner);
  // Publishes Name (a String) and Tag (an Integer).
  static void DescribeClass(TClassBuilder<TComponent>& c);
  // Marks itself and its components destroying, tells those who asked for a free
  // notification, frees its components (last first) and leaves its owner.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // Constructs a T with (&owner, args...) and hands it to owner, which keeps it
  // until it is destroyed; returns the new component.
  template <class T, class... A>
  static T* Create(TComponent& owner, A&&... args) {
    auto component = std::make_unique<T>(&owner, std::forward<A>(args)...);
    T* result = component.get();
    owner.InsertComponent(std::move(component));
    return result;
  }

  TComponent* Owner() const { return owner_; }

  const std::string& Name() const { return name_; }
  // A valid identifier (letter or "_" first, then letters, digits, "_") or empty;
  // unique among the owner's components ignoring case. Raises EComponentError
  // "'%s' is not a valid component name" or "A component named %s already exists".
  virtual void SetName(std::string_view name);

  std::int32_t Tag() const { return tag_; }
  void SetTag(std::int32_t tag) { tag_ = tag; }

  // Owned components in insertion order; Components raises EListError
  // "List index out of bounds (%d)" for a bad index.
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  // Index of this component in its owner's list; -1 without owner.
  int ComponentIndex() const;
  // The owned component of that name (ignoring case); null when none or name is empty.
  TComponent* FindComponent(std::string_view name) const;

  // Takes ownership of component (which must have no owner, or this as intended
  // owner, and a name not yet used here), then sends Notification(opInsert).
  // Raises EComponentError for a duplicate name; component is then freed.
  TComponent* InsertComponent(std::unique_ptr<TComponent> component);
  // Gives back an owned component after Notification(opRemove); null when
  // component is not owned by this one.
  std::unique_ptr<TComponent> RemoveComponent(TComponent* component);
  // Removes and destroys an owned component (nothing when not owned here).
  void FreeComponent(TComponent* component);
  // Destroys every owned component, last first. A derived destructor that must
  // see its components go while it is still whole calls this first.
  void DestroyComponents();

  TComponentState ComponentState() const { return state_; }
  // Sets or clears csDesigning on this component and everything it owns.
  void SetDesigning(bool designing);

  // Called once the form description that made this component has been read
  // completely (csLoading is already cleared). The default does nothing.
  virtual void Loaded();
  // Told when component is inserted into or removed from this component's owner
  // tree, or goes away after FreeNotification. The default passes the news to the
  // owned components and, for a removed component, clears the published fields and
  // published component references of this component that point at it.
  virtual void Notification(TComponent* component, TOperation operation);
  // Links this component and component (across owners) so that each is told
  // (Notification opRemove) when the other is destroyed; the link goes with either.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // The form loader calls this for an object nested in another (parent) in a form
  // description, before setting its properties. The default does nothing; controls
  // make parent their parent window.
  virtual void SetParentComponent(TComponent* parent);
  // The component this one is nested in, for tools that write descriptions; null here.
  virtual TComponent* GetParentComponent() const { return nullptr; }

 private:
  friend class TFormLoader;
  void SetLoading(bool loading);
  void MarkDestroying();
  void Broadcast(TComponent* component, TOperation operation);
  void ClearPublishedFields(TComponent* component);

  TComponent* owner_;
  std::string name_;
  std::int32_t tag_ = 0;
  TComponentState state_;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<TComponent*> freeNotifies_;
};

// The class registry. Form descriptions name classes that must be registered.
// Registering the same class twice does nothing; a different class with a name
// already registered (ignoring case) raises EComponentError.
void RegisterClass(const TClassInfo& cls);
template <class... T>
void RegisterClasses() {
  (RegisterClass(T::StaticClassInfo()), ...);
}
void UnRegisterClass(const TClassInfo& cls);
// The registered class of that name ignoring case; null when none.
const TClassInfo* GetClass(std::string_view name);
// As GetClass, but raises EClassNotFound "Class %s not found".
const TClassInfo& FindClass(std::string_view name);

// True for a valid identifier: a letter or "_" first, then letters, digits or "_".
bool IsValidIdent(std::string_view text);
// ASCII comparison ignoring case, as names and identifiers are compared.
bool SameText(std::string_view a, std::string_view b);

// Every class that declares class information also implements it and usually
// publishes properties: bring the tables (IMPLEMENT_CLASS, TClassBuilder) along.
#include "framework/Properties.h"
