// Run-time access to published properties, handlers and fields, and the colour names.
#include "framework/Properties.h"

#include <charconv>

namespace {

// Every lookup and conversion failure below surfaces as EPropertyError.
[[noreturn]] void Raise(const std::string& message) { throw EPropertyError(message); }

// Splits off the first name of a dotted path. dot gets its position, or npos when there is none,
// and then the whole path comes back; for "Font.Size" it gives "Font" with dot 4.
std::string_view Before(std::string_view path, std::size_t& dot) {
  dot = path.find('.');
  return path.substr(0, dot);
}

// Returns the property's info when its kind is one of kinds; otherwise it raises with the kind the
// property has. Raise never returns, so no value follows it.
const TPropInfo& Expect(const TPropTarget& target, std::string_view path,
                        std::initializer_list<TPropKind> kinds) {
  for (TPropKind kind : kinds) {
    if (target.info->kind == kind) return *target.info;
  }
  Raise(Format("Property %s of %s is of kind %s",
               {path, target.object->ClassName(), PropKindName(target.info->kind)}));
}

void ExpectWritable(const TPropTarget& target, std::string_view path) {
  if (target.info->ReadOnly()) {
    Raise(Format("Property %s of %s is read-only", {path, target.object->ClassName()}));
  }
}

// Names match ignoring case through ValueOf; an unknown name raises with the enumeration's type
// name.
std::int32_t MemberValue(const TPropInfo& info, std::string_view member, std::string_view path) {
  std::optional<std::int32_t> value = info.enumInfo->ValueOf(member);
  if (!value) {
    Raise(Format("'%s' is not a member of %s (property %s)",
                 {member, info.enumInfo->TypeName(), path}));
  }
  return *value;
}

}  // namespace

namespace class_detail {

void RaiseRange(std::string_view property, std::int64_t value) {
  Raise(Format("Value %d is out of range for property %s", {value, property}));
}

void RaiseWrongClass(std::string_view property, const TObject& value, const TClassInfo& wanted) {
  Raise(Format("Property %s needs a %s, not a %s", {property, wanted.Name(), value.ClassName()}));
}

void RaiseWrongRoot(std::string_view what, const TObject& root) {
  Raise(Format("The %s does not belong to a %s", {what, root.ClassName()}));
}

void RaiseNotInherited(std::string_view property, const TClassInfo& ancestor) {
  Raise(Format("Cannot publish %s: %s and its ancestors have no such property",
               {property, ancestor.Name()}));
}

}  // namespace class_detail

// Names for error messages; a value outside the listed kinds gives "Unknown".
std::string_view PropKindName(TPropKind kind) {
  switch (kind) {
    case TPropKind::Integer:
      return "Integer";
    case TPropKind::Boolean:
      return "Boolean";
    case TPropKind::String:
      return "String";
    case TPropKind::Enumeration:
      return "Enumeration";
    case TPropKind::Set:
      return "Set";
    case TPropKind::Color:
      return "Color";
    case TPropKind::Float:
      return "Float";
    case TPropKind::Component:
      return "Component";
    case TPropKind::Event:
      return "Event";
    case TPropKind::Class:
      return "Class";
    case TPropKind::Strings:
      return "Strings";
    case TPropKind::Collection:
      return "Collection";
    case TPropKind::Binary:
      return "Binary";
    case TPropKind::Resource:
      return "Resource";
  }
  return "Unknown";
}

// The first member whose name matches ignoring case; no value when none does.
std::optional<std::int32_t> TEnumInfo::ValueOf(std::string_view name) const {
  for (const TEnumMember& member : members_) {
    if (SameText(member.name, name)) return member.value;
  }
  return std::nullopt;
}

// The first member with that value. An empty name means the value has no member, which SetOrdProp
// uses to reject it.
std::string_view TEnumInfo::NameOf(std::int32_t value) const {
  for (const TEnumMember& member : members_) {
    if (member.value == value) return member.name;
  }
  return {};
}

// Read-only means that the kind's setter is absent. Class, Strings and Collection are never
// read-only, and a kind outside the switch counts as read-only.
bool TPropInfo::ReadOnly() const {
  switch (kind) {
    case TPropKind::Integer:
    case TPropKind::Boolean:
    case TPropKind::Enumeration:
    case TPropKind::Set:
    case TPropKind::Color:
      return !setOrdinal;
    case TPropKind::String:
    case TPropKind::Resource:
      return !setString;
    case TPropKind::Float:
      return !setFloat;
    case TPropKind::Component:
      return !setObject;
    case TPropKind::Event:
      return !setEvent;
    case TPropKind::Binary:
      return !setBytes;
    case TPropKind::Class:
    case TPropKind::Strings:
    case TPropKind::Collection:
      return false;  // set through the nested object
  }
  return true;
}

// ---- Lookup

const TPropInfo* FindPropInfo(const TClassInfo& cls, std::string_view name) {
  // Walks from the class up through its ancestors, so a property redeclared in a descendant is
  // found before the ancestor's. Classes without tables are skipped, and hidden properties are
  // found like any other.
  for (const TClassInfo* c = &cls; c != nullptr; c = c->Parent()) {
    if (c->Tables() == nullptr) continue;
    for (const TPropInfo& info : c->Tables()->properties) {
      if (SameText(info.name, name)) return &info;
    }
  }
  return nullptr;
}

// Resolves a dotted path one name at a time. For "Font.Size", Font must be a Class-kind property
// holding an object, and Size is then looked up in that object's class; every error names the
// whole path.
TPropTarget ResolveProperty(TObject& object, std::string_view path) {
  TObject* current = &object;
  std::string_view rest = path;
  for (;;) {
    std::size_t dot;
    std::string_view part = Before(rest, dot);
    const TPropInfo* info = FindPropInfo(current->ClassInfo(), part);
    if (info == nullptr) {
      Raise(Format("Property %s does not exist in %s", {path, current->ClassName()}));
    }
    // The last name in the path gives its owner and info, whatever its kind.
    if (dot == std::string_view::npos) return {current, info};
    if (info->kind != TPropKind::Class) {
      Raise(Format("Property %s of %s has no properties of its own (in %s)",
                   {part, current->ClassName(), path}));
    }
    TObject* nested = info->getObject(*current);
    if (nested == nullptr) {
      Raise(
          Format("Property %s of %s holds no object (in %s)", {part, current->ClassName(), path}));
    }
    current = nested;
    // rest moves past the dot, while path stays whole for messages.
    rest = rest.substr(dot + 1);
  }
}

namespace {

// Ancestors are collected first (the recursion comes before the class's own table), so the list
// runs from the root class down.
void CollectProps(const TClassInfo* cls, std::vector<const TPropInfo*>& all) {
  if (cls == nullptr) return;
  CollectProps(cls->Parent(), all);
  if (cls->Tables() == nullptr) return;
  for (const TPropInfo& info : cls->Tables()->properties) {
    bool replaced = false;
    // A redeclared name (compared ignoring case) replaces the inherited entry in place, so it
    // keeps the ancestor's position in the order.
    for (const TPropInfo*& earlier : all) {
      if (SameText(earlier->name, info.name)) {
        earlier = &info;
        replaced = true;
      }
    }
    if (!replaced) all.push_back(&info);
  }
}

}  // namespace

std::vector<const TPropInfo*> GetPropList(const TClassInfo& cls) {
  std::vector<const TPropInfo*> all;
  CollectProps(&cls, all);
  // Hidden entries are dropped only after the merge, so a hidden redeclaration also hides the
  // inherited property of that name.
  std::erase_if(all, [](const TPropInfo* info) { return info->hidden; });
  return all;
}

std::vector<const TPropInfo*> GetPropList(const TClassInfo& cls,
                                          std::initializer_list<TPropKind> kinds) {
  std::vector<const TPropInfo*> all = GetPropList(cls);
  // Keeps only the entries whose kind is in kinds; an empty kinds list leaves nothing.
  std::erase_if(all, [kinds](const TPropInfo* info) {
    for (TPropKind kind : kinds) {
      if (info->kind == kind) return false;
    }
    return true;
  });
  return all;
}

// ---- Get and set by name

std::string GetStrProp(TObject& object, std::string_view path) {
  TPropTarget target = ResolveProperty(object, path);
  return Expect(target, path, {TPropKind::String}).getString(*target.object);
}

void SetStrProp(TObject& object, std::string_view path, std::string_view value) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::String});
  // Kind is checked before writability, so a wrong kind is reported even on a read-only property.
  ExpectWritable(target, path);
  info.setString(*target.object, std::string(value));
}

std::int64_t GetOrdProp(TObject& object, std::string_view path) {
  TPropTarget target = ResolveProperty(object, path);
  return Expect(target, path,
                {TPropKind::Integer, TPropKind::Boolean, TPropKind::Enumeration, TPropKind::Set,
                 TPropKind::Color})
      .getOrdinal(*target.object);
}

void SetOrdProp(TObject& object, std::string_view path, std::int64_t value) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path,
                                 {TPropKind::Integer, TPropKind::Boolean, TPropKind::Enumeration,
                                  TPropKind::Set, TPropKind::Color});
  ExpectWritable(target, path);
  // An Enumeration value must fit an int32 and name a member: with members 0, 1 and 2, the value 5
  // raises.
  if (info.kind == TPropKind::Enumeration &&
      (value < INT32_MIN || value > INT32_MAX ||
       info.enumInfo->NameOf(static_cast<std::int32_t>(value)).empty())) {
    class_detail::RaiseRange(path, value);
  }
  if (info.kind == TPropKind::Set) {
    // allowed has one bit for each member value from 0 to 31. With members 0 and 2 it is 0b101, so
    // the value 0b010 raises and 0b100 passes; members outside 0..31 can never be set.
    std::int64_t allowed = 0;
    for (const TEnumMember& member : info.enumInfo->Members()) {
      if (member.value >= 0 && member.value < 32) allowed |= std::int64_t{1} << member.value;
    }
    if ((value & ~allowed) != 0) class_detail::RaiseRange(path, value);
  }
  info.setOrdinal(*target.object, value);
}

double GetFloatProp(TObject& object, std::string_view path) {
  TPropTarget target = ResolveProperty(object, path);
  return Expect(target, path, {TPropKind::Float}).getFloat(*target.object);
}

void SetFloatProp(TObject& object, std::string_view path, double value) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Float});
  ExpectWritable(target, path);
  info.setFloat(*target.object, value);
}

std::string GetEnumProp(TObject& object, std::string_view path) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Enumeration});
  // A value with no member gives an empty string.
  std::int64_t value = info.getOrdinal(*target.object);
  return std::string(info.enumInfo->NameOf(static_cast<std::int32_t>(value)));
}

void SetEnumProp(TObject& object, std::string_view path, std::string_view member) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Enumeration});
  ExpectWritable(target, path);
  info.setOrdinal(*target.object, MemberValue(info, member, path));
}

std::vector<std::string> GetSetProp(TObject& object, std::string_view path) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Set});
  std::int64_t bits = info.getOrdinal(*target.object);
  std::vector<std::string> members;
  for (const TEnumMember& member : info.enumInfo->Members()) {
    // Bits of members outside 0..31, and bits that no member has, are not listed.
    if (member.value >= 0 && member.value < 32 && (bits & (std::int64_t{1} << member.value))) {
      members.emplace_back(member.name);
    }
  }
  return members;
}

void SetSetProp(TObject& object, std::string_view path, const std::vector<std::string>& members) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Set});
  ExpectWritable(target, path);
  // Each member's bit is ORed in, so a duplicate counts once and an empty list gives 0.
  std::int64_t bits = 0;
  for (const std::string& member : members) {
    std::int32_t value = MemberValue(info, member, path);
    if (value < 0 || value >= 32) class_detail::RaiseRange(path, value);
    bits |= std::int64_t{1} << value;
  }
  info.setOrdinal(*target.object, bits);
}

void SetColorProp(TObject& object, std::string_view path, std::string_view value) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Color});
  ExpectWritable(target, path);
  TColor color;
  // Accepts a colour name, a decimal number or $hex; a conversion failure comes back as
  // EPropertyError with the path added.
  try {
    color = StringToColor(value);
  } catch (const EConvertError& e) {
    Raise(Format("%s (property %s)", {std::string_view(e.Message()), path}));
  }
  info.setOrdinal(*target.object, color);
}

TComponent* GetComponentProp(TObject& object, std::string_view path) {
  TPropTarget target = ResolveProperty(object, path);
  TObject* value = Expect(target, path, {TPropKind::Component}).getObject(*target.object);
  // Null both when the property is empty and when its object is not a TComponent.
  return dynamic_cast<TComponent*>(value);
}

void SetComponentProp(TObject& object, std::string_view path, TComponent* value) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Component});
  ExpectWritable(target, path);
  // Null clears the reference; any other value must inherit from the property's declared class.
  if (value != nullptr && !value->InheritsFrom(*info.ValueClass())) {
    class_detail::RaiseWrongClass(path, *value, *info.ValueClass());
  }
  info.setObject(*target.object, value);
}

TObject* GetObjectProp(TObject& object, std::string_view path) {
  TPropTarget target = ResolveProperty(object, path);
  // Only kinds that hold a nested object are accepted, and the object is returned as it stands,
  // possibly null.
  return Expect(target, path, {TPropKind::Class, TPropKind::Strings, TPropKind::Collection})
      .getObject(*target.object);
}

void SetBinaryProp(TObject& object, std::string_view path, const std::vector<std::uint8_t>& bytes) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Binary});
  info.setBytes(*target.object, bytes);
}

void SetResourceProp(TObject& object, std::string_view path, std::string_view resourceName) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Resource});
  info.setString(*target.object, std::string(resourceName));
}

bool IsEventAssigned(TObject& object, std::string_view path) {
  TPropTarget target = ResolveProperty(object, path);
  return Expect(target, path, {TPropKind::Event}).isAssigned(*target.object);
}

// ---- Handlers and fields

const THandlerInfo* FindHandler(const TClassInfo& cls, std::string_view name) {
  // Like FindPropInfo: the most derived handler of that name, ignoring case.
  for (const TClassInfo* c = &cls; c != nullptr; c = c->Parent()) {
    if (c->Tables() == nullptr) continue;
    for (const THandlerInfo& handler : c->Tables()->handlers) {
      if (SameText(handler.name, name)) return &handler;
    }
  }
  return nullptr;
}

const TClassInfo* FindUsedClass(const TClassInfo& cls, std::string_view name) {
  for (const TClassInfo* c = &cls; c != nullptr; c = c->Parent()) {
    if (c->Tables() == nullptr) continue;
    for (const auto& used : c->Tables()->uses) {
      // Each uses entry is a function that is called to get its class info. The first whose name
      // matches ignoring case wins, and the class is searched before its ancestors.
      const TClassInfo& info = used();
      if (SameText(info.Name(), name)) return &info;
    }
  }
  return nullptr;
}

void BindEvent(TObject& object, std::string_view path, TObject& root, std::string_view handler) {
  TPropTarget target = ResolveProperty(object, path);
  const TPropInfo& info = Expect(target, path, {TPropKind::Event});
  ExpectWritable(target, path);
  // The handler is looked up in root's class, not in the object's, and bound to root, so the event
  // calls a method of root.
  const THandlerInfo* found = FindHandler(root.ClassInfo(), handler);
  if (found == nullptr) {
    Raise(Format("%s has no published handler %s", {root.ClassName(), handler}));
  }
  // The handler's signature must equal the event's type exactly.
  if (found->signature != info.eventType) {
    Raise(Format("Handler %s does not have the parameters of event %s",
                 {std::string_view(found->name), path}));
  }
  info.setEvent(*target.object, found->bind(root));
}

std::vector<const TFieldInfo*> GetFieldList(const TClassInfo& cls) {
  std::vector<const TFieldInfo*> all;
  std::vector<const TClassInfo*> chain;
  // Unlike GetPropList, fields are not merged by name: the chain is walked backwards, so the root
  // class's fields come first and each class adds all of its own.
  for (const TClassInfo* c = &cls; c != nullptr; c = c->Parent()) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->Tables() == nullptr) continue;
    for (const TFieldInfo& field : (*it)->Tables()->fields) all.push_back(&field);
  }
  return all;
}

// ---- Colour names

namespace {

struct ColorName {
  std::string_view name;
  TColor color;
};

// Both lookups search in this order, so for a value with two names ColorToIdent gives the earlier
// one.
constexpr ColorName kColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clLtGray", clLtGray},
    {"clDkGray", clDkGray},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

}  // namespace

// Names match ignoring case, so "clred" finds clRed.
std::optional<TColor> IdentToColor(std::string_view ident) {
  for (const ColorName& entry : kColorNames) {
    if (SameText(entry.name, ident)) return entry.color;
  }
  return std::nullopt;
}

std::string_view ColorToIdent(TColor color) {
  for (const ColorName& entry : kColorNames) {
    if (entry.color == color) return entry.name;
  }
  return {};
}

std::string ColorToString(TColor color) {
  std::string_view ident = ColorToIdent(color);
  if (!ident.empty()) return std::string(ident);
  // A colour with no name is written as $ followed by its hex digits, zero-padded to eight, which
  // StringToColor reads back.
  std::string hex = Format("%x", {std::uint64_t{static_cast<std::uint32_t>(color)}});
  return "$" + std::string(8 - hex.size(), '0') + hex;
}

// Accepts a colour name, $ followed by hex digits, or a decimal number with an optional leading
// minus. "$" alone, "+5", "$-5" or trailing text raise EConvertError, because from_chars takes no
// sign for an unsigned value and must consume every digit.
TColor StringToColor(std::string_view text) {
  if (std::optional<TColor> named = IdentToColor(text)) return *named;
  std::string_view digits = text;
  int base = 10;
  bool negative = false;
  if (!digits.empty() && digits[0] == '$') {
    base = 16;
    digits.remove_prefix(1);
  } else if (!digits.empty() && digits[0] == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  bool valid = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
  // Negative decimals reach down to -2147483648, and positive ones up to 4294967295.
  if (valid && negative) valid = value <= std::uint64_t{1} << 31;
  if (valid && !negative) valid = value <= UINT32_MAX;
  if (!valid) throw EConvertError(Format("Invalid colour value '%s'", {text}));
  std::int64_t signedValue =
      negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  // Negative values wrap to their 32-bit two's complement: "-1" gives 0xFFFFFFFF and "-16" gives
  // 0xFFFFFFF0.
  return static_cast<TColor>(static_cast<std::uint32_t>(signedValue));
}
