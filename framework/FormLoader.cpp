// Loads a parsed form description into a root component through the class tables.
#include "framework/FormLoader.h"

#include "framework/Collection.h"
#include "framework/Properties.h"
#include "framework/Scopes.h"
#include "framework/Strings.h"

namespace {

using Kind = TFormValue::Kind;

// Gives the noun phrase for a parsed value's kind, as used in "needs X, not Y" messages. A kind
// outside the enum gets "a value".
std::string_view ValueKindName(Kind kind) {
  switch (kind) {
    case Kind::Integer:
      return "an integer";
    case Kind::Float:
      return "a number";
    case Kind::String:
      return "a string";
    case Kind::Identifier:
      return "an identifier";
    case Kind::Set:
      return "a set";
    case Kind::List:
      return "a list";
    case Kind::Binary:
      return "binary data";
    case Kind::Collection:
      return "a collection";
    case Kind::Resource:
      return "a resource name";
  }
  return "a value";
}

}  // namespace

// Friend of TComponent: it alone sets and clears csLoading.
class TFormLoader {
 public:
  // formName_ is only a view, so the caller's name must outlive the loader. LoadFormDescription
  // keeps both within one call.
  TFormLoader(TComponent& root, std::string_view formName) : root_(root), formName_(formName) {}

  // Steps run in a fixed order: check the class, mark the root as loading, name it, set its
  // properties, create the children depth-first, then resolve component references, and finally
  // fill the root's fields. References and fields come last because they need every component to
  // exist.
  void Load(const TFormObject& form) {
    if (!SameText(form.className, root_.ClassName())) {
      Fail(form.line, Format("The form describes a %s, not a %s",
                             {std::string_view(form.className), root_.ClassName()}));
    }
    // The root is marked as loading before any property is set. Each created component is marked
    // too, in CreateComponent.
    root_.SetLoading(true);
    try {
      Guard(form.line, [&] { root_.SetName(form.name); });
      SetProperties(root_, form.properties);
      for (const TFormObject& child : form.children) CreateComponent(child, root_);
      ResolveReferences();
      FillFields(form);
    } catch (...) {
      // On failure the root leaves loading state before the freeing starts. No Loaded call is made
      // for anything.
      root_.SetLoading(false);
      // Free what this load made, newest first; the owner's notifications clear
      // fields and references that point at them.
      for (auto it = created_.rbegin(); it != created_.rend(); ++it) root_.FreeComponent(*it);
      throw;
    }
    // Every component leaves loading state before any Loaded runs: the root first, then the others
    // in creation order. Each Loaded therefore sees the whole form already out of loading.
    root_.SetLoading(false);
    for (TComponent* component : created_) component->SetLoading(false);
    root_.Loaded();
    for (TComponent* component : created_) component->Loaded();
  }

 private:
  // A component-valued property waiting for its target. It records the owner, the property, the
  // target's name and the value's line for error messages.
  struct Reference {
    TObject* object;
    const TPropInfo* info;
    std::string name;
    int line;
  };

  // Every load error goes through here as an EFormError carrying the form name and the line.
  [[noreturn]] void Fail(int line, std::string_view what) const {
    throw EFormError(formName_, line, what);
  }

  // Runs one step that calls into components: our own property errors become
  // EFormError; any other exception keeps its class and gains the form and line.
  template <class F>
  void Guard(int line, F step) {
    // EFormError and EAbort pass through untouched. Exceptions not derived from Exception also
    // pass through, because no catch-all clause exists.
    try {
      step();
    } catch (const EFormError&) {
      throw;
    } catch (const EPropertyError& e) {
      Fail(line, e.Message());
    } catch (const EAbort&) {
      throw;
    } catch (Exception& e) {
      e.SetMessage(Format("Form %s, line %d: %s",
                          {formName_, std::int64_t{line}, std::string_view(e.Message())}));
      throw;
    }
  }

  // The class is looked up first among the classes the root's class lists as used, then in the
  // global registry. The root is always the owner, while the enclosing object becomes the parent
  // component.
  void CreateComponent(const TFormObject& object, TComponent& parent) {
    const TClassInfo* cls = FindUsedClass(root_.ClassInfo(), object.className);
    if (cls == nullptr) cls = GetClass(object.className);
    if (cls == nullptr) {
      Fail(object.line, Format("Class %s not found", {std::string_view(object.className)}));
    }
    if (!cls->CanCreate()) {
      Fail(object.line, Format("Class %s cannot be created", {std::string_view(object.className)}));
    }
    TComponent* component = nullptr;
    Guard(object.line, [&] { component = cls->CreateInstance(root_); });
    // The component goes into created_ right after it is made, so a failure in its name,
    // properties or children still frees it.
    created_.push_back(component);
    component->SetLoading(true);
    Guard(object.line, [&] {
      component->SetName(object.name);
      component->SetParentComponent(&parent);
    });
    SetProperties(*component, object.properties);
    // Children are created only after this component's own properties are set.
    for (const TFormObject& child : object.children) CreateComponent(child, *component);
  }

  void SetProperties(TObject& object, const std::vector<TFormProperty>& properties) {
    for (const TFormProperty& property : properties) {
      Guard(property.line, [&] { SetProperty(object, property); });
    }
  }

  [[noreturn]] void WrongValue(const TFormProperty& property, const TPropInfo& info,
                               std::string_view wanted) const {
    Fail(property.value.line, Format("Property %s (%s) needs %s, not %s",
                                     {std::string_view(property.name), PropKindName(info.kind),
                                      wanted, ValueKindName(property.value.kind)}));
  }

  void SetProperty(TObject& object, const TFormProperty& property) {
    const TFormValue& value = property.value;
    // "Lines.Strings = ( ... )" fills a string list line by line.
    std::string_view path = property.name;
    std::size_t dot = path.rfind('.');
    // For "Lines.Strings" the part before the dot is resolved. If that is not a string-list
    // property, control falls through and the full path is resolved as an ordinary property.
    if (dot != std::string_view::npos && SameText(path.substr(dot + 1), "Strings")) {
      TPropTarget list = ResolveProperty(object, path.substr(0, dot));
      if (list.info->kind == TPropKind::Strings) {
        SetLines(*list.object, *list.info, property);
        return;
      }
    }
    TPropTarget target = ResolveProperty(object, path);
    const TPropInfo& info = *target.info;
    TObject& owner = *target.object;
    // Read-only is checked before the value's kind, so a read-only property always reports that
    // error first.
    if (info.ReadOnly()) {
      Fail(property.line, Format("Property %s is read-only", {path}));
    }
    switch (info.kind) {
      case TPropKind::Integer:
        // WrongValue never returns, so each setter in this switch is reached only with a value of
        // the matching kind.
        if (value.kind != Kind::Integer) WrongValue(property, info, "an integer");
        SetOrdProp(owner, info.name, value.integer);
        return;
      case TPropKind::Boolean:
        // Only the identifiers True and False are accepted, in any case. An integer such as 1 is
        // rejected.
        if (value.kind == Kind::Identifier && SameText(value.text, "True")) {
          info.setOrdinal(owner, 1);
        } else if (value.kind == Kind::Identifier && SameText(value.text, "False")) {
          info.setOrdinal(owner, 0);
        } else {
          WrongValue(property, info, "True or False");
        }
        return;
      case TPropKind::String:
        if (value.kind != Kind::String) WrongValue(property, info, "a string");
        info.setString(owner, value.text);
        return;
      case TPropKind::Enumeration:
        if (value.kind != Kind::Identifier) WrongValue(property, info, "a member name");
        SetEnumProp(owner, info.name, value.text);
        return;
      case TPropKind::Set:
        if (value.kind != Kind::Set) WrongValue(property, info, "a set");
        SetSetProp(owner, info.name, value.members);
        return;
      case TPropKind::Color:
        // A colour can be a raw integer or a colour name. An unknown name gets its own message
        // rather than the wrong-kind one.
        if (value.kind == Kind::Integer) {
          SetOrdProp(owner, info.name, value.integer);
        } else if (value.kind == Kind::Identifier) {
          std::optional<TColor> color = IdentToColor(value.text);
          if (!color) {
            Fail(value.line,
                 Format("Unknown colour %s (property %s)", {std::string_view(value.text), path}));
          }
          info.setOrdinal(owner, *color);
        } else {
          WrongValue(property, info, "a colour");
        }
        return;
      case TPropKind::Float:
        if (value.kind == Kind::Float) {
          info.setFloat(owner, value.number);
        } else if (value.kind == Kind::Integer) {
          // An integer is widened, so 3 is stored as 3.0.
          info.setFloat(owner, static_cast<double>(value.integer));
        } else {
          WrongValue(property, info, "a number");
        }
        return;
      case TPropKind::Component:
        if (value.kind != Kind::Identifier) WrongValue(property, info, "a component name");
        // Resolved once every component exists: it may be declared further down.
        references_.push_back({&owner, &info, value.text, value.line});
        return;
      case TPropKind::Event:
        if (value.kind != Kind::Identifier) WrongValue(property, info, "a handler name");
        // Event handlers are bound at once, by name, against the root.
        BindEvent(owner, info.name, root_, value.text);
        return;
      case TPropKind::Binary:
        if (value.kind != Kind::Binary) WrongValue(property, info, "binary data");
        info.setBytes(owner, value.bytes);
        return;
      case TPropKind::Resource:
        if (value.kind != Kind::Resource) WrongValue(property, info, "a resource name");
        info.setString(owner, value.text);
        return;
      case TPropKind::Class:
        // The Class and Strings kinds always fail, with a hint at the form that works. Fail never
        // returns, so nothing falls into the next case.
        Fail(property.line,
             Format("Property %s is an object: set its properties (%s.Name = ...)", {path, path}));
      case TPropKind::Strings:
        Fail(property.line, Format("Property %s is a string list: set %s.Strings", {path, path}));
      case TPropKind::Collection:
        if (value.kind != Kind::Collection) WrongValue(property, info, "a collection");
        SetItems(owner, info, property);
        return;
    }
  }

  void SetLines(TObject& object, const TPropInfo& info, const TFormProperty& property) {
    // Every item is checked before the list is cleared, so a non-string item leaves the existing
    // lines unchanged.
    if (property.value.kind != Kind::List) WrongValue(property, info, "a list of strings");
    for (const TFormValue& item : property.value.items) {
      if (item.kind != Kind::String) {
        Fail(item.line, Format("Property %s needs strings, not %s",
                               {std::string_view(property.name), ValueKindName(item.kind)}));
      }
    }
    auto* lines = dynamic_cast<TStrings*>(info.getObject(object));
    if (lines == nullptr) {
      Fail(property.line,
           Format("Property %s holds no string list", {std::string_view(info.name)}));
    }
    TUpdateScope<TStrings> update(*lines);
    lines->Clear();
    for (const TFormValue& item : property.value.items) lines->Add(item.text);
  }

  // "Columns = < item ... end item ... end >": the collection is cleared, then
  // each item is added and its properties set, inside one update block.
  void SetItems(TObject& object, const TPropInfo& info, const TFormProperty& property) {
    // Each item's properties go through SetProperties, so an error in an item reports that item
    // property's own line.
    auto* collection = dynamic_cast<TCollection*>(info.getObject(object));
    if (collection == nullptr) {
      Fail(property.line, Format("Property %s holds no collection", {std::string_view(info.name)}));
    }
    TUpdateScope<TCollection> update(*collection);
    collection->Clear();
    for (const std::vector<TFormProperty>& item : property.value.collection) {
      SetProperties(*collection->Add(), item);
    }
  }

  TComponent* Lookup(std::string_view name) const {
    // The root's own name refers to the root, in any case. Every other name is looked up among the
    // components the root owns.
    if (SameText(name, root_.Name())) return &root_;
    return root_.FindComponent(name);
  }

  // References are resolved in the order they were read. The target's existence and class are both
  // checked before the setter runs.
  void ResolveReferences() {
    for (const Reference& ref : references_) {
      TComponent* target = Lookup(ref.name);
      if (target == nullptr) {
        Fail(ref.line, Format("Component %s not found (property %s)",
                              {std::string_view(ref.name), std::string_view(ref.info->name)}));
      }
      if (!target->InheritsFrom(*ref.info->ValueClass())) {
        Fail(ref.line, Format("Property %s needs a %s, but %s is a %s",
                              {std::string_view(ref.info->name), ref.info->ValueClass()->Name(),
                               std::string_view(ref.name), target->ClassName()}));
      }
      Guard(ref.line, [&] { ref.info->setObject(*ref.object, target); });
    }
  }

  // Searches depth-first for the first object with that name and returns its line. A result of 0
  // means no match.
  static int LineOf(const TFormObject& object, std::string_view name) {
    if (SameText(object.name, name)) return object.line;
    for (const TFormObject& child : object.children) {
      if (int line = LineOf(child, name)) return line;
    }
    return 0;
  }

  // All fields are checked before any is set, so a missing or mistyped component leaves every
  // field unassigned.
  void FillFields(const TFormObject& form) {
    std::vector<std::pair<const TFieldInfo*, TComponent*>> fills;
    for (const TFieldInfo* field : GetFieldList(root_.ClassInfo())) {
      TComponent* component = root_.FindComponent(field->name);
      if (component == nullptr) {
        Fail(form.line, Format("%s has no component %s for its field",
                               {root_.ClassName(), std::string_view(field->name)}));
      }
      if (!component->InheritsFrom(field->FieldClass())) {
        // When the name is nowhere in the description, the error points at the form's own line.
        int line = LineOf(form, field->name);
        Fail(line != 0 ? line : form.line,
             Format("Field %s is a %s, but the component is a %s",
                    {std::string_view(field->name), field->FieldClass().Name(),
                     component->ClassName()}));
      }
      fills.emplace_back(field, component);
    }
    for (auto& [field, component] : fills) field->set(root_, component);
  }

  TComponent& root_;
  std::string_view formName_;
  std::vector<TComponent*> created_;
  std::vector<Reference> references_;
};

// The text is fully parsed before loading, so syntax errors are raised before any component is
// created or changed.
void LoadFormDescription(TComponent& root, std::string_view text, std::string_view formName) {
  LoadFormDescription(root, ParseFormDescription(text, formName), formName);
}

// A fresh loader is used per call, so created_ and references_ start empty each time.
void LoadFormDescription(TComponent& root, const TFormObject& form, std::string_view formName) {
  TFormLoader loader(root, formName);
  loader.Load(form);
}
