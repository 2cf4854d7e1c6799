// Published properties: per-class tables of properties (with enumeration and colour
// tables), events, and a form's published handlers and fields; run-time access to
// properties by name for the form loader and the translator.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/Component.h"

class TStrings;
class TCollection;

// Unknown property, wrong kind, bad value, read-only property.
DECLARE_EXCEPTION(EPropertyError, Exception);

enum class TPropKind : std::uint8_t {
  Integer,      // any integer type (range-checked when set)
  Boolean,      // bool
  String,       // std::string
  Enumeration,  // an enum with an enumeration table
  Set,          // TSet<E> of an enum with an enumeration table
  Color,        // TColor: a number or a colour name
  Float,        // double or float
  Component,    // pointer to another component of a declared class
  Event,        // one of the event types of Types.h (a std::function)
  Class,        // a nested TPersistent owned by the object ("Font.Name" walks into it)
  Strings,      // a nested TStrings owned by the object ("Items.Strings = (...)")
  Collection,   // a nested TCollection owned by the object ("Columns = < item ... end >")
  Binary,       // bytes given to a setter ("{ hex }" in a form description)
  Resource,     // a resource name given to a setter ("res 'NAME'")
};
// "Integer", "Boolean", ... for messages.
std::string_view PropKindName(TPropKind kind);

// The member names of an enumeration. A header that publishes an enum E also
// declares `const TEnumInfo& EnumInfoOf(E);` returning its table; the class
// builder finds it by the enum's type. Set members must have values 0..31.
struct TEnumMember {
  std::string_view name;
  std::int32_t value;
};
class TEnumInfo {
 public:
  TEnumInfo(std::string_view typeName, std::initializer_list<TEnumMember> members)
      : typeName_(typeName), members_(members) {}

  std::string_view TypeName() const { return typeName_; }
  const std::vector<TEnumMember>& Members() const { return members_; }
  // The value of a member name, ignoring case; nullopt when there is none.
  std::optional<std::int32_t> ValueOf(std::string_view name) const;
  // The name of a value; empty when no member has it.
  std::string_view NameOf(std::int32_t value) const;

 private:
  std::string_view typeName_;
  std::vector<TEnumMember> members_;
};

// One published property. The accessors that fit the kind are set:
//   Integer, Boolean, Enumeration, Set (member bits), Color: getOrdinal/setOrdinal;
//   String, Resource: getString/setString; Float: getFloat/setFloat;
//   Component: getObject/setObject (the value already checked against ValueClass());
//   Class, Strings, Collection: getObject (the nested object); Binary: setBytes;
//   Event: setEvent (a std::any holding exactly eventType), isAssigned.
// A missing setter means read-only. Use the run-time functions below rather than
// calling these directly: they check kinds, values and classes.
struct TPropInfo {
  std::string name;
  TPropKind kind = TPropKind::Integer;
  bool hidden = false;                  // settable by code and forms, not listed
  const TEnumInfo* enumInfo = nullptr;  // Enumeration, Set
  // Component, Class, Strings, Collection: the declared class of the value. Looked up when
  // asked, because a class may publish a reference to its own kind.
  const TClassInfo& (*valueClassOf)() = nullptr;
  std::type_index eventType = typeid(void);  // Event

  std::function<std::int64_t(TObject&)> getOrdinal;
  std::function<void(TObject&, std::int64_t)> setOrdinal;
  std::function<std::string(TObject&)> getString;
  std::function<void(TObject&, const std::string&)> setString;
  std::function<double(TObject&)> getFloat;
  std::function<void(TObject&, double)> setFloat;
  std::function<TObject*(TObject&)> getObject;
  std::function<void(TObject&, TObject*)> setObject;
  std::function<void(TObject&, const std::vector<std::uint8_t>&)> setBytes;
  std::function<void(TObject&, const std::any&)> setEvent;
  std::function<bool(TObject&)> isAssigned;

  const TClassInfo* ValueClass() const { return valueClassOf ? &valueClassOf() : nullptr; }
  bool ReadOnly() const;
  // Marks the property hidden (chain it right after declaring the property).
  TPropInfo& Hidden() {
    hidden = true;
    return *this;
  }
};

// A form's published handler: a member function that events bind to by name.
struct THandlerInfo {
  std::string name;
  std::type_index signature = typeid(void);     // the event type it fits
  std::function<std::any(TObject& root)> bind;  // a std::function bound to root
};

// A form's published field: a pointer member filled with the form's component of
// the same name after loading.
struct TFieldInfo {
  std::string name;
  const TClassInfo& (*fieldClassOf)() = nullptr;              // looked up when asked, see TPropInfo
  std::function<void(TObject& root, TComponent* value)> set;  // value already checked
  std::function<TComponent*(TObject& root)> get;
  const TClassInfo& FieldClass() const { return fieldClassOf(); }
};

// The tables a class declares itself (its parents' come through TClassInfo::Parent).
struct TClassTables {
  std::vector<TPropInfo> properties;
  std::vector<THandlerInfo> handlers;
  std::vector<TFieldInfo> fields;
  // The component classes a form's description names (see TClassBuilder::Uses).
  std::vector<const TClassInfo& (*)()> uses;
};

// ---- Run-time access by name. Names ignore case. A path may be dotted ("Font.Name"):
// every part but the last must be a Class property whose object exists. Unknown
// names, kinds that do not fit and bad values raise EPropertyError with a message
// naming the property and the class.

// The property of that (undotted) name in the class or its ancestors, the most
// derived declaration first; null when none. Hidden properties are found too.
const TPropInfo* FindPropInfo(const TClassInfo& cls, std::string_view name);
// The object and property that a dotted path leads to; raises when there is none.
struct TPropTarget {
  TObject* object;
  const TPropInfo* info;
};
TPropTarget ResolveProperty(TObject& object, std::string_view path);
// The listed (not hidden) properties of a class and its ancestors, ancestors'
// first, each in declaration order; a redeclared name keeps its first place.
// With kinds, only properties of those kinds.
std::vector<const TPropInfo*> GetPropList(const TClassInfo& cls);
std::vector<const TPropInfo*> GetPropList(const TClassInfo& cls,
                                          std::initializer_list<TPropKind> kinds);

std::string GetStrProp(TObject& object, std::string_view path);  // String
void SetStrProp(TObject& object, std::string_view path, std::string_view value);
// Integer, Boolean (0/1), Enumeration (member value), Set (member bits), Color.
std::int64_t GetOrdProp(TObject& object, std::string_view path);
void SetOrdProp(TObject& object, std::string_view path, std::int64_t value);
double GetFloatProp(TObject& object, std::string_view path);  // Float
void SetFloatProp(TObject& object, std::string_view path, double value);
// Enumeration by member name.
std::string GetEnumProp(TObject& object, std::string_view path);
void SetEnumProp(TObject& object, std::string_view path, std::string_view member);
// Set by member names.
std::vector<std::string> GetSetProp(TObject& object, std::string_view path);
void SetSetProp(TObject& object, std::string_view path, const std::vector<std::string>& members);
// Color by number or colour name.
void SetColorProp(TObject& object, std::string_view path, std::string_view value);
// Component reference; value must inherit from the declared class (null clears).
TComponent* GetComponentProp(TObject& object, std::string_view path);
void SetComponentProp(TObject& object, std::string_view path, TComponent* value);
// The nested object of a Class, Strings or Collection property (may be null).
TObject* GetObjectProp(TObject& object, std::string_view path);
// Binary data and resource names.
void SetBinaryProp(TObject& object, std::string_view path, const std::vector<std::uint8_t>& bytes);
void SetResourceProp(TObject& object, std::string_view path, std::string_view resourceName);
// Whether an event property has a handler.
bool IsEventAssigned(TObject& object, std::string_view path);

// The published handler of that name in root's class or its ancestors; null when none.
const THandlerInfo* FindHandler(const TClassInfo& cls, std::string_view name);
// Binds the event at path on object to root's published handler of that name.
// Raises EPropertyError when the property is not an event, the handler does not
// exist, or its parameters do not fit the event's type.
void BindEvent(TObject& object, std::string_view path, TObject& root, std::string_view handler);
// The published fields of a class and its ancestors, ancestors' first.
std::vector<const TFieldInfo*> GetFieldList(const TClassInfo& cls);
// The class of that name among those cls and its ancestors declare with Uses, the
// most derived declaration first; null when none.
const TClassInfo* FindUsedClass(const TClassInfo& cls, std::string_view name);

// ---- Colour names: clBlack ... clWhite, the system colours clScrollBar ...
// clInfoBk, clNone and clDefault.
// The colour of a name ignoring case; nullopt when the name is not in the table.
std::optional<TColor> IdentToColor(std::string_view ident);
// The name of a colour; empty when it has none.
std::string_view ColorToIdent(TColor color);
// The name, or "$XXXXXXXX" for a colour without name.
std::string ColorToString(TColor color);
// A colour name, a decimal number or "$" hex; raises EConvertError
// "Invalid colour value '%s'" otherwise.
TColor StringToColor(std::string_view text);

// ---- Declaring a class's tables. In the class body: DECLARE_CLASS(TMyButton,
// TButton), and when it publishes anything, a public
//   static void DescribeClass(TClassBuilder<TMyButton>& c) {
//     c.Property("Caption", &TMyButton::Caption, &TMyButton::SetCaption);
//     c.ColorProperty("Color", &TMyButton::Color, &TMyButton::SetColor);
//     c.Property("Font", &TMyButton::Font);             // TFont*: a Class property
//     c.Event("OnClick", &TMyButton::OnClick);          // a TNotifyEvent member
//     c.Handler("Button1Click", &TForm1::Button1Click); // forms: published handlers
//     c.Field("Button1", &TForm1::Button1);             // forms: published fields
//     c.Uses<TButton, TPanel>();                        // forms: classes the description names
//   }
// and in its .cpp: IMPLEMENT_CLASS(TMyButton). The form loader finds the class of a
// nested object among the classes its root form (or an ancestor) uses, then in the
// class registry (RegisterClasses<TMyButton>()), which is for code that loads
// descriptions into roots that declare nothing.
//
// Publishing. A base class and every TCustom... class declare their properties
// Hidden(): code and form descriptions set them, but they are not listed. A leaf class
// (the one forms use) publishes, by declaring again, those of them it stands for, and
// declares its own properties unhidden. So each class lists exactly the properties meant
// for it, and a tool that walks the list (the translator) sees one window text once:
// an edit lists Text, not also Caption. The worked pair:
//   void TCustomLabel::DescribeClass(TClassBuilder<TCustomLabel>& c) {
//     c.Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Hidden();
//     c.Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Hidden();
//   }
//   void TLabel::DescribeClass(TClassBuilder<TLabel>& c) {
//     c.Publish(kControlProperties);     // TControl's Left, Top, ..., OnMouseUp
//     c.Publish(kWinControlProperties);  // TWinControl's TabStop, ..., OnKeyPress
//     c.Publish({"Caption", "AutoSize", "WordWrap"});
//   }
// A property published again keeps the place of its first declaration in the list; a
// class derived from a leaf lists what the leaf lists.
template <class T>
class TClassBuilder;

namespace class_detail {

template <class X>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {
  using Member = E;
};

template <class T, class G>
using ValueOf = std::remove_cvref_t<std::invoke_result_t<G, T&>>;

template <class T, class S, class V>
void Store(T& object, S setter, V&& value) {
  if constexpr (std::is_member_object_pointer_v<S>) {
    object.*setter = std::forward<V>(value);
  } else {
    std::invoke(setter, object, std::forward<V>(value));
  }
}

[[noreturn]] void RaiseRange(std::string_view property, std::int64_t value);
[[noreturn]] void RaiseWrongClass(std::string_view property, const TObject& value,
                                  const TClassInfo& wanted);
[[noreturn]] void RaiseWrongRoot(std::string_view what, const TObject& root);
[[noreturn]] void RaiseNotInherited(std::string_view property, const TClassInfo& ancestor);

template <class T>
concept DescribesItself = requires(TClassBuilder<T>& builder) {
  static_cast<void (*)(TClassBuilder<T>&)>(&T::DescribeClass);
};

}  // namespace class_detail

template <class T>
class TClassBuilder {
 public:
  explicit TClassBuilder(TClassTables& tables) : tables_(tables) {}

  // A property whose kind follows from the getter's value type (see TPropKind).
  // getter: a member function returning the value, or a data member; setter: a
  // member function taking the value, a data member, or nullptr for read-only.
  // Class and Strings properties (a pointer to a TPersistent / TStrings) take no
  // setter: they are set through the nested object.
  template <class G, class S = std::nullptr_t>
  TPropInfo& Property(std::string_view name, G getter, S setter = nullptr) {
    using V = class_detail::ValueOf<T, G>;
    TPropInfo& info = Add(name);
    if constexpr (std::is_same_v<V, bool>) {
      info.kind = TPropKind::Boolean;
      info.getOrdinal = [getter](TObject& o) -> std::int64_t {
        return std::invoke(getter, Self(o)) ? 1 : 0;
      };
      if constexpr (!std::is_null_pointer_v<S>) {
        info.setOrdinal = [setter](TObject& o, std::int64_t v) {
          class_detail::Store(Self(o), setter, v != 0);
        };
      }
    } else if constexpr (std::is_integral_v<V>) {
      info.kind = TPropKind::Integer;
      info.getOrdinal = [getter](TObject& o) -> std::int64_t {
        return static_cast<std::int64_t>(std::invoke(getter, Self(o)));
      };
      if constexpr (!std::is_null_pointer_v<S>) {
        std::string propName(name);
        info.setOrdinal = [setter, propName](TObject& o, std::int64_t v) {
          if (!std::in_range<V>(v)) class_detail::RaiseRange(propName, v);
          class_detail::Store(Self(o), setter, static_cast<V>(v));
        };
      }
    } else if constexpr (std::is_enum_v<V>) {
      info.kind = TPropKind::Enumeration;
      info.enumInfo = &EnumInfoOf(V{});
      info.getOrdinal = [getter](TObject& o) -> std::int64_t {
        return static_cast<std::int64_t>(std::invoke(getter, Self(o)));
      };
      if constexpr (!std::is_null_pointer_v<S>) {
        info.setOrdinal = [setter](TObject& o, std::int64_t v) {
          class_detail::Store(Self(o), setter, static_cast<V>(v));
        };
      }
    } else if constexpr (class_detail::IsSet<V>::value) {
      info.kind = TPropKind::Set;
      info.enumInfo = &EnumInfoOf(typename class_detail::IsSet<V>::Member{});
      info.getOrdinal = [getter](TObject& o) -> std::int64_t {
        return static_cast<std::int64_t>(std::invoke(getter, Self(o)).Bits());
      };
      if constexpr (!std::is_null_pointer_v<S>) {
        info.setOrdinal = [setter](TObject& o, std::int64_t v) {
          class_detail::Store(Self(o), setter, V::FromBits(static_cast<std::uint32_t>(v)));
        };
      }
    } else if constexpr (std::is_floating_point_v<V>) {
      info.kind = TPropKind::Float;
      info.getFloat = [getter](TObject& o) -> double {
        return static_cast<double>(std::invoke(getter, Self(o)));
      };
      if constexpr (!std::is_null_pointer_v<S>) {
        info.setFloat = [setter](TObject& o, double v) {
          class_detail::Store(Self(o), setter, static_cast<V>(v));
        };
      }
    } else if constexpr (std::is_same_v<V, std::string>) {
      info.kind = TPropKind::String;
      info.getString = [getter](TObject& o) -> std::string {
        return std::string(std::invoke(getter, Self(o)));
      };
      if constexpr (!std::is_null_pointer_v<S>) {
        info.setString = [setter](TObject& o, const std::string& v) {
          class_detail::Store(Self(o), setter, v);
        };
      }
    } else if constexpr (std::is_pointer_v<V>) {
      using P = std::remove_cv_t<std::remove_pointer_t<V>>;
      static_assert(std::is_base_of_v<TPersistent, P>,
                    "a pointer property points at a component or a persistent object");
      info.valueClassOf = &P::StaticClassInfo;
      info.getObject = [getter](TObject& o) -> TObject* {
        return const_cast<P*>(std::invoke(getter, Self(o)));
      };
      if constexpr (std::is_base_of_v<TComponent, P>) {
        info.kind = TPropKind::Component;
        if constexpr (!std::is_null_pointer_v<S>) {
          info.setObject = [setter](TObject& o, TObject* v) {
            class_detail::Store(Self(o), setter, static_cast<V>(dynamic_cast<P*>(v)));
          };
        }
      } else {
        static_assert(std::is_null_pointer_v<S>,
                      "a nested object property is set through its object, not a setter");
        info.kind = std::is_base_of_v<TStrings, P>      ? TPropKind::Strings
                    : std::is_base_of_v<TCollection, P> ? TPropKind::Collection
                                                        : TPropKind::Class;
      }
    } else {
      static_assert(sizeof(V) == 0, "this value type cannot be published");
    }
    return info;
  }

  // A TColor property (a TColor is an integer, so it is declared apart).
  template <class G, class S = std::nullptr_t>
  TPropInfo& ColorProperty(std::string_view name, G getter, S setter = nullptr) {
    static_assert(std::is_same_v<class_detail::ValueOf<T, G>, TColor>);
    TPropInfo& info = Add(name);
    info.kind = TPropKind::Color;
    info.getOrdinal = [getter](TObject& o) -> std::int64_t { return std::invoke(getter, Self(o)); };
    if constexpr (!std::is_null_pointer_v<S>) {
      std::string propName(name);
      // Colours are written both signed and as unsigned hex ($80000005).
      info.setOrdinal = [setter, propName](TObject& o, std::int64_t v) {
        if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX)) {
          class_detail::RaiseRange(propName, v);
        }
        class_detail::Store(Self(o), setter, static_cast<TColor>(static_cast<std::uint32_t>(v)));
      };
    }
    return info;
  }

  // Binary data: the setter takes const std::vector<std::uint8_t>&.
  template <class S>
  TPropInfo& BinaryProperty(std::string_view name, S setter) {
    TPropInfo& info = Add(name);
    info.kind = TPropKind::Binary;
    info.setBytes = [setter](TObject& o, const std::vector<std::uint8_t>& bytes) {
      class_detail::Store(Self(o), setter, bytes);
    };
    return info;
  }

  // A resource name: the setter takes the name as a string.
  template <class S>
  TPropInfo& ResourceProperty(std::string_view name, S setter) {
    TPropInfo& info = Add(name);
    info.kind = TPropKind::Resource;
    info.setString = [setter](TObject& o, const std::string& v) {
      class_detail::Store(Self(o), setter, v);
    };
    return info;
  }

  // An event held in a data member of an event type.
  template <class F>
  TPropInfo& Event(std::string_view name, F T::*field) {
    return Event(name, field, field);
  }
  // An event with a getter (returning the std::function) and a setter taking it.
  template <class G, class S>
  TPropInfo& Event(std::string_view name, G getter, S setter) {
    using F = class_detail::ValueOf<T, G>;
    TPropInfo& info = Add(name);
    info.kind = TPropKind::Event;
    info.eventType = typeid(F);
    info.setEvent = [setter](TObject& o, const std::any& handler) {
      class_detail::Store(Self(o), setter, std::any_cast<const F&>(handler));
    };
    info.isAssigned = [getter](TObject& o) {
      return static_cast<bool>(std::invoke(getter, Self(o)));
    };
    return info;
  }

  // A published handler: events of the matching type bind to it by name.
  template <class... A>
  void Handler(std::string_view name, void (T::*method)(A...)) {
    THandlerInfo handler;
    handler.name = std::string(name);
    handler.signature = typeid(std::function<void(A...)>);
    handler.bind = [method](TObject& root) -> std::any {
      T* self = dynamic_cast<T*>(&root);
      if (self == nullptr) class_detail::RaiseWrongRoot("handler", root);
      return std::function<void(A...)>(
          [self, method](A... args) { (self->*method)(std::forward<A>(args)...); });
    };
    tables_.handlers.push_back(std::move(handler));
  }

  // A published field: filled after loading with the component of the same name.
  template <class C>
  void Field(std::string_view name, C* T::*field) {
    static_assert(std::is_base_of_v<TComponent, C>, "a published field holds a component");
    TFieldInfo info;
    info.name = std::string(name);
    info.fieldClassOf = &C::StaticClassInfo;
    info.set = [field](TObject& root, TComponent* value) {
      Self(root).*field = dynamic_cast<C*>(value);
    };
    info.get = [field](TObject& root) -> TComponent* { return Self(root).*field; };
    tables_.fields.push_back(std::move(info));
  }

  // Publishes properties that an ancestor declares (hidden): each is declared again, here
  // listed. Every name must be an ancestor's property.
  void Publish(std::initializer_list<std::string_view> names) { PublishAll(names); }
  template <class R>
  void Publish(const R& names) {
    PublishAll(names);
  }

  // Forms: the component classes the form's description names. The loader finds them
  // by name before the class registry, so a form needs no registration of its own.
  template <class... C>
  void Uses() {
    static_assert((std::is_base_of_v<TComponent, C> && ...), "a form uses component classes");
    (tables_.uses.push_back(&C::StaticClassInfo), ...);
  }

 private:
  template <class R>
  void PublishAll(const R& names) {
    for (std::string_view name : names) {
      const TPropInfo* declared = FindPropInfo(T::inherited::StaticClassInfo(), name);
      if (declared == nullptr)
        class_detail::RaiseNotInherited(name, T::inherited::StaticClassInfo());
      TPropInfo& info = tables_.properties.emplace_back(*declared);
      info.hidden = false;
    }
  }
  static T& Self(TObject& object) { return static_cast<T&>(object); }
  TPropInfo& Add(std::string_view name) {
    TPropInfo& info = tables_.properties.emplace_back();
    info.name = std::string(name);
    return info;
  }

  TClassTables& tables_;
};

// Builds the tables T declares (none when T has no DescribeClass of its own).
template <class T>
TClassTables BuildClassTables() {
  TClassTables tables;
  if constexpr (class_detail::DescribesItself<T>) {
    TClassBuilder<T> builder(tables);
    T::DescribeClass(builder);
  }
  return tables;
}

// The factory of a concrete component class constructible from an owner.
template <class T>
constexpr TClassInfo::Factory ClassFactory() {
  if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> &&
                std::is_constructible_v<T, TComponent*>) {
    return [](TComponent& owner) -> TComponent* { return TComponent::Create<T>(owner); };
  } else {
    return nullptr;
  }
}

// Defines Class::StaticClassInfo(); use once in the class's .cpp.
#define IMPLEMENT_CLASS(Class)                                                 \
  const TClassInfo& Class::StaticClassInfo() {                                 \
    static const TClassTables tables = BuildClassTables<Class>();              \
    static const TClassInfo info(#Class, &Class::inherited::StaticClassInfo(), \
                                 ClassFactory<Class>(), &tables);              \
    return info;                                                               \
  }
