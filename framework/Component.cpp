// Objects, persistent objects, components with owners, and the class registry.
#include "framework/Component.h"

#include <algorithm>
#include <mutex>

#include "framework/Properties.h"

// ---- Class information

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const {
  // The walk starts at this class, so a class counts as inheriting from itself; it ends at a class
  // whose parent is null, such as TObject.
  for (const TClassInfo* cls = this; cls != nullptr; cls = cls->parent_) {
    if (cls == &ancestor) return true;
  }
  return false;
}

TComponent* TClassInfo::CreateInstance(TComponent& owner) const {
  // Only classes registered with a factory can be made from an owner; TObject's information below
  // has a null factory, so asking it for an instance raises here.
  if (factory_ == nullptr) {
    throw EComponentError(Format("Class %s cannot be created", {name_}));
  }
  return factory_(owner);
}

TObject::~TObject() = default;

const TClassInfo& TObject::StaticClassInfo() {
  // A function-local static built on first call; with no parent it ends every InheritsFrom walk.
  static const TClassInfo info("TObject", nullptr, nullptr, nullptr);
  return info;
}

// ---- Persistent objects

IMPLEMENT_CLASS(TPersistent)

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  // Reached when neither side overrides Assign or AssignTo for this pair; the message names the
  // source class first, then the destination.
  throw EConvertError(Format("Cannot assign a %s to a %s", {ClassName(), dest.ClassName()}));
}

// ---- Components

IMPLEMENT_CLASS(TComponent)

void TComponent::DescribeClass(TClassBuilder<TComponent>& c) {
  c.Property("Name", &TComponent::Name, &TComponent::SetName);
  c.Property("Tag", &TComponent::Tag, &TComponent::SetTag);
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

TComponent::~TComponent() {
  // Marking comes first, down through all owned components, so code reached from the notifications
  // below already sees csDestroying.
  MarkDestroying();
  // Those who asked to be told about this component go first, so that nobody keeps
  // a pointer to it while it is torn down.
  while (!freeNotifies_.empty()) {
    // The other side's link back to this is erased before notifying it, so both lists stay matched
    // and a RemoveFreeNotification called from within Notification finds nothing left to erase.
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    auto& back = other->freeNotifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_ != nullptr) {
    // The owner takes a component out of its list before destroying it, so a
    // component still listed here was never inserted (or was deleted wrongly).
    auto& list = owner_->components_;
    auto it = std::find_if(list.begin(), list.end(), [this](const std::unique_ptr<TComponent>& c) {
      return c.get() == this;
    });
    // Only reached when something deleted an owned component behind its owner's back:
    // let go of it rather than free it twice.
    if (it != list.end()) {
      (void)it->release();
      list.erase(it);
    }
  }
}

void TComponent::MarkDestroying() {
  // Stops at a subtree already marked, so marking again (DestroyComponents marks a child, then its
  // destructor marks it once more) costs nothing.
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (auto& component : components_) component->MarkDestroying();
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) {
    // The message carries the bad index: Components(3) on an owner with three components reports
    // 3.
    throw EListError(Format("List index out of bounds (%d)", {std::int64_t{index}}));
  }
  return components_[static_cast<std::size_t>(index)].get();
}

int TComponent::ComponentIndex() const {
  // Also -1 while the owner does not list it yet, as during construction before Create inserts the
  // component.
  if (owner_ == nullptr) return -1;
  const auto& list = owner_->components_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Empty names never match, so any number of unnamed components can share an owner.
  if (name.empty()) return nullptr;
  for (const auto& component : components_) {
    if (SameText(component->name_, name)) return component.get();
  }
  return nullptr;
}

void TComponent::SetName(std::string_view name) {
  // The comparison is case-sensitive, so renaming "Button1" to "button1" goes on to the checks,
  // where the duplicate test passes because the match found is this component itself.
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name)) {
    throw EComponentError(Format("'%s' is not a valid component name", {name}));
  }
  // Uniqueness is only enforced among the owner's components; a component without an owner accepts
  // any valid name.
  if (owner_ != nullptr && !name.empty()) {
    TComponent* other = owner_->FindComponent(name);
    if (other != nullptr && other != this) {
      throw EComponentError(Format("A component named %s already exists", {name}));
    }
  }
  name_ = std::string(name);
}

TComponent* TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  if (component == nullptr) throw EComponentError("Cannot insert a nil component");
  // A component whose constructor already set this as its owner, as Create does, passes this
  // check.
  if (component->owner_ != nullptr && component->owner_ != this) {
    throw EComponentError(
        Format("Component %s already has another owner", {std::string_view(component->name_)}));
  }
  // Walks from this up through its owners; inserting this or any of its owners would make an
  // ownership cycle.
  for (const TComponent* up = this; up != nullptr; up = up->owner_) {
    if (up == component.get()) throw EComponentError("A component cannot own itself");
  }
  // If this throws, the parameter frees component on leaving; its destructor then finds it absent
  // from this list and erases nothing.
  if (!component->name_.empty()) {
    TComponent* other = FindComponent(component->name_);
    if (other != nullptr && other != component.get()) {
      throw EComponentError(
          Format("A component named %s already exists", {std::string_view(component->name_)}));
    }
  }
  TComponent* raw = component.get();
  raw->owner_ = this;
  // An inserted component takes on design state, down through everything it owns.
  if (state_.Contains(csDesigning)) raw->SetDesigning(true);
  components_.push_back(std::move(component));
  // Notification runs after the push, so handlers already find the new component in Components.
  Notification(raw, opInsert);
  return raw;
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [component](const auto& c) { return c.get() == component; });
  // Null for a component not owned here, a null pointer included.
  if (it == components_.end()) return nullptr;
  std::unique_ptr<TComponent> removed = std::move(*it);
  components_.erase(it);
  // owner_ is cleared before notifying, so handlers see the removed component answer -1 from
  // ComponentIndex.
  removed->owner_ = nullptr;
  Notification(removed.get(), opRemove);
  return removed;
}

void TComponent::FreeComponent(TComponent* component) {
  // The component is destroyed only once it has left the list and everyone was told.
  std::unique_ptr<TComponent> removed = RemoveComponent(component);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // Popping from the back destroys the last inserted first, and clearing owner_ before reset
    // keeps the destructor from searching this list.
    std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    last->owner_ = nullptr;
    last->MarkDestroying();
    // Told before reset, so handlers still get a live object to compare against their pointers.
    Notification(last.get(), opRemove);
    last.reset();
  }
}

void TComponent::SetDesigning(bool designing) {
  if (designing) {
    state_.Include(csDesigning);
  } else {
    state_.Exclude(csDesigning);
  }
  // Unlike SetLoading below, which touches only this component, design state spreads to every
  // owned component.
  for (auto& component : components_) component->SetDesigning(designing);
}

void TComponent::SetLoading(bool loading) {
  if (loading) {
    state_.Include(csLoading);
  } else {
    state_.Exclude(csLoading);
  }
}

void TComponent::Loaded() {}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // Fields pointing at the removed component are cleared here before the news is passed down to
  // the owned components.
  if (operation == opRemove) ClearPublishedFields(component);
  Broadcast(component, operation);
}

void TComponent::Broadcast(TComponent* component, TOperation operation) {
  // A notified component may free components of its own, but not its siblings;
  // index-based iteration stays valid for anything it may do to its own list.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    TComponent* child = components_[i].get();
    if (child != component) child->Notification(component, operation);
  }
}

void TComponent::ClearPublishedFields(TComponent* component) {
  for (const TFieldInfo* field : GetFieldList(ClassInfo())) {
    if (field->get(*this) == component) field->set(*this, nullptr);
  }
  // Published references too, so that nothing here keeps pointing at a component
  // that is going away (derived classes may still clear private pointers themselves).
  for (const TPropInfo* info : GetPropList(ClassInfo(), {TPropKind::Component})) {
    if (info->setObject && info->getObject(*this) == component) info->setObject(*this, nullptr);
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  // A repeated request adds nothing; each link is recorded on both sides at once so either
  // destructor can undo it.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
    component->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  // A link that does not exist leaves both lists unchanged.
  if (component == nullptr) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component),
                      freeNotifies_.end());
  auto& back = component->freeNotifies_;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::SetParentComponent(TComponent*) {}

// ---- Names

bool IsValidIdent(std::string_view text) {
  if (text.empty()) return false;
  // Only ASCII letters and "_" count, so any byte outside ASCII makes the identifier invalid.
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(text[0])) return false;
  for (char c : text.substr(1)) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool SameText(std::string_view a, std::string_view b) {
  // Strings of different lengths never match; only a to z are folded, so "ListView1" matches
  // "LISTVIEW1".
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// ---- The class registry

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<const TClassInfo*> classes;
};

Registry& TheRegistry() {
  // Built on first use, so classes registered from other static initializers find the registry
  // ready.
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterClass(const TClassInfo& cls) {
  Registry& registry = TheRegistry();
  // Registration, unregistration and lookup each hold this mutex for the whole scan.
  std::lock_guard lock(registry.mutex);
  for (const TClassInfo* known : registry.classes) {
    // The same TClassInfo object again returns quietly; only a different object with an equal name
    // ignoring case raises.
    if (known == &cls) return;
    if (SameText(known->Name(), cls.Name())) {
      throw EComponentError(Format("A class named %s is already registered", {cls.Name()}));
    }
  }
  registry.classes.push_back(&cls);
}

void UnRegisterClass(const TClassInfo& cls) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto& list = registry.classes;
  // Removes by object identity; an unregistered class leaves the list as it was.
  list.erase(std::remove(list.begin(), list.end(), &cls), list.end());
}

const TClassInfo* GetClass(std::string_view name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const TClassInfo* known : registry.classes) {
    // Since RegisterClass keeps names unique ignoring case, at most one class can match here.
    if (SameText(known->Name(), name)) return known;
  }
  return nullptr;
}

const TClassInfo& FindClass(std::string_view name) {
  const TClassInfo* cls = GetClass(name);
  if (cls == nullptr) throw EClassNotFound(Format("Class %s not found", {name}));
  return *cls;
}
