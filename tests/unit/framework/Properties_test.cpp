// Tests of published property tables, run-time access by name, events and colours.
#include "framework/Properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/Strings.h"

enum TPropAlign : std::uint8_t { paLeft, paRight, paCenter };
// Supplies the names that the enum accessors use for the Align property; the static local is built
// on first call, and every later call returns that same object by reference.
const TEnumInfo& EnumInfoOf(TPropAlign) {
  static const TEnumInfo info("TPropAlign",
                              {{"paLeft", paLeft}, {"paRight", paRight}, {"paCenter", paCenter}});
  return info;
}
// TPropStyle gives the members of Font.Style; with three members, only bits 0 to 2 are valid set
// values.
enum TPropStyle : std::uint8_t { psBold, psItalic, psUnderline };
const TEnumInfo& EnumInfoOf(TPropStyle) {
  static const TEnumInfo info(
      "TPropStyle", {{"psBold", psBold}, {"psItalic", psItalic}, {"psUnderline", psUnderline}});
  return info;
}

namespace {

// Is reached only as a nested object through TPropThing's Font property, so its properties are
// addressed as "Font.Name" and "Font.Style".
class TPropFont : public TPersistent {
  DECLARE_CLASS(TPropFont, TPersistent)
  std::string name = "Arial";
  TSet<TPropStyle> style;
  // Each property passes the same data member as reader and writer, which makes it readable and
  // writable by name.
  static void DescribeClass(TClassBuilder<TPropFont>& c) {
    c.Property("Name", &TPropFont::name, &TPropFont::name);
    c.Property("Style", &TPropFont::style, &TPropFont::style);
  }
};
IMPLEMENT_CLASS(TPropFont)

class TPropBase : public TComponent {
  DECLARE_CLASS(TPropBase, TComponent)
  using TComponent::TComponent;
  std::string caption;
  // An int16_t, so ordinal writes are range-checked against -32768..32767: -32768 is accepted and
  // 40000 is refused.
  std::int16_t small = 0;
  // These two properties are listed after TComponent's Name and Tag and before anything TPropThing
  // adds.
  static void DescribeClass(TClassBuilder<TPropBase>& c) {
    c.Property("Caption", &TPropBase::caption, &TPropBase::caption);
    c.Property("Small", &TPropBase::small, &TPropBase::small);
  }
};
IMPLEMENT_CLASS(TPropBase)

class TPropThing : public TPropBase {
  DECLARE_CLASS(TPropThing, TPropBase)
  using TPropBase::TPropBase;

  const std::string& Hint() const { return hint_; }
  // Counts every write, so the refusal test can prove that no rejected call reached the setter.
  void SetHint(const std::string& hint) {
    hint_ = hint;
    ++hintSets;
  }
  // Registered with a getter only, so the property is read-only; it still counts as a String
  // property in kind-filtered lists.
  std::string ReadOnlyText() const { return "fixed"; }
  // Registered without a setter, yet "Font.Name" is writable, because nested writes go through the
  // object this returns and change font_ in place.
  TPropFont* Font() { return &font_; }
  TStrings* Lines() { return &lines_; }

  bool visible = true;
  TPropAlign align = paLeft;
  TColor color = clBlack;
  double ratio = 0;
  TPropBase* buddy = nullptr;
  std::string secret;
  std::vector<std::uint8_t> data;
  std::string resource;
  TNotifyEvent OnClick;
  TKeyEvent OnKey;
  // Counts SetHint calls; it is not published.
  int hintSets = 0;

  // The order of registration here is the order GetPropList reports after the inherited
  // properties.
  static void DescribeClass(TClassBuilder<TPropThing>& c) {
    c.Property("Hint", &TPropThing::Hint, &TPropThing::SetHint);
    c.Property("Visible", &TPropThing::visible, &TPropThing::visible);
    c.Property("Align", &TPropThing::align, &TPropThing::align);
    // Registered as a colour, so SetColorProp accepts names such as clBtnFace and "$"-prefixed
    // hex, and ordinal writes are checked against 32 bits.
    c.ColorProperty("Color", &TPropThing::color, &TPropThing::color);
    c.Property("Ratio", &TPropThing::ratio, &TPropThing::ratio);
    // A pointer to TPropBase, which becomes the property's ValueClass; SetComponentProp refuses
    // objects of any other class.
    c.Property("Buddy", &TPropThing::buddy, &TPropThing::buddy);
    c.Property("Font", &TPropThing::Font);
    c.Property("Lines", &TPropThing::Lines);
    c.Property("ReadOnlyText", &TPropThing::ReadOnlyText);
    // Hidden keeps Secret out of GetPropList, but FindPropInfo still finds it and SetStrProp still
    // writes it.
    c.Property("Secret", &TPropThing::secret, &TPropThing::secret).Hidden();
    c.BinaryProperty("Data", &TPropThing::data);
    c.ResourceProperty("Picture", &TPropThing::resource);
    c.Event("OnClick", &TPropThing::OnClick);
    c.Event("OnKey", &TPropThing::OnKey);
    // Redeclared: keeps its place in the list, with this class's accessors.
    c.Property("Caption", &TPropThing::Hint, &TPropThing::SetHint);
  }

 private:
  std::string hint_;
  TPropFont font_;
  TStringList lines_;
};
IMPLEMENT_CLASS(TPropThing)

class TPropForm : public TComponent {
  DECLARE_CLASS(TPropForm, TComponent)
  using TComponent::TComponent;
  // Records each sender, so tests can count calls and see which object fired the event.
  void Clicked(TObject* sender) { clicks.push_back(sender); }
  // Writes through the key reference: 1 when Shift is held and 2 otherwise, so the caller can see
  // that the reference reached the handler.
  void KeyPressed(TObject*, std::uint16_t& key, TShiftState shift) {
    key = shift.Contains(ssShift) ? 1 : 2;
  }
  // Publishes handler names that BindEvent looks up on the form.
  static void DescribeClass(TClassBuilder<TPropForm>& c) {
    c.Handler("Clicked", &TPropForm::Clicked);
    c.Handler("KeyPressed", &TPropForm::KeyPressed);
  }
  std::vector<TObject*> clicks;
};
IMPLEMENT_CLASS(TPropForm)

std::vector<std::string> Names(const std::vector<const TPropInfo*>& list) {
  std::vector<std::string> names;
  for (const TPropInfo* info : list) names.push_back(info->name);
  return names;
}

using V = std::vector<std::string>;

// Hidden Secret is missing from the list, and the redeclared Caption stays in TPropBase's slot,
// between Tag and Small.
TEST(PropertyTableTest, ListsInheritedPropertiesBaseFirstWithoutHiddenOnes) {
  EXPECT_EQ(Names(GetPropList(TPropThing::StaticClassInfo())),
            (V{"Name", "Tag", "Caption", "Small", "Hint", "Visible", "Align", "Color", "Ratio",
               "Buddy", "Font", "Lines", "ReadOnlyText", "Data", "Picture", "OnClick", "OnKey"}));
  // The kind filter keeps only String properties, including the read-only one.
  EXPECT_EQ(Names(GetPropList(TPropThing::StaticClassInfo(), {TPropKind::String})),
            (V{"Name", "Caption", "Hint", "ReadOnlyText"}));
  EXPECT_EQ(Names(GetPropList(TPropFont::StaticClassInfo(), {TPropKind::Set})), (V{"Style"}));
  // Lookup ignores case: "SECRET" finds Secret.
  const TPropInfo* secret = FindPropInfo(TPropThing::StaticClassInfo(), "SECRET");
  ASSERT_NE(secret, nullptr);
  EXPECT_TRUE(secret->hidden);
  EXPECT_EQ(FindPropInfo(TPropThing::StaticClassInfo(), "Nope"), nullptr);
  // Buddy's ValueClass comes from the declared pointer type TPropBase*.
  EXPECT_EQ(FindPropInfo(TPropThing::StaticClassInfo(), "buddy")->ValueClass(),
            &TPropBase::StaticClassInfo());
}

TEST(PropertyAccessTest, ReadsAndWritesEachKindByName) {
  TPropThing thing(nullptr);
  // Property names match without regard to case when writing.
  SetStrProp(thing, "hint", "tip");
  EXPECT_EQ(thing.Hint(), "tip");
  EXPECT_EQ(GetStrProp(thing, "Hint"), "tip");
  // Because Caption was redeclared with Hint's accessors, this write goes to hint_ and leaves
  // TPropBase's caption field empty.
  SetStrProp(thing, "Caption", "via redeclared");
  EXPECT_EQ(thing.Hint(), "via redeclared");
  EXPECT_EQ(thing.caption, "");
  SetStrProp(thing, "Secret", "hidden but settable");
  EXPECT_EQ(thing.secret, "hidden but settable");

  // Boolean properties take ordinal values, with 0 for false.
  SetOrdProp(thing, "Visible", 0);
  EXPECT_FALSE(thing.visible);
  EXPECT_EQ(GetOrdProp(thing, "Visible"), 0);
  SetOrdProp(thing, "Small", -32768);
  EXPECT_EQ(thing.small, -32768);
  // Enum member names match without regard to case, but GetEnumProp returns the spelling
  // registered in EnumInfoOf.
  SetEnumProp(thing, "Align", "PACENTER");
  EXPECT_EQ(thing.align, paCenter);
  EXPECT_EQ(GetEnumProp(thing, "Align"), "paCenter");
  // A system colour name maps to its value, whose high bit is set.
  SetColorProp(thing, "Color", "clBtnFace");
  EXPECT_EQ(thing.color, static_cast<TColor>(0x8000000F));
  // A "$" prefix reads the rest as hex: "$00FF8000" becomes 0xFF8000.
  SetColorProp(thing, "Color", "$00FF8000");
  EXPECT_EQ(thing.color, 0xFF8000);
  SetOrdProp(thing, "Color", 0x80000005LL);  // written unsigned in descriptions
  EXPECT_EQ(thing.color, clWindow);
  SetFloatProp(thing, "Ratio", 0.5);
  EXPECT_EQ(GetFloatProp(thing, "Ratio"), 0.5);

  SetStrProp(thing, "Font.Name", "Courier");
  EXPECT_EQ(thing.Font()->name, "Courier");
  // Set members may come in any order; GetSetProp returns them in member order, psBold before
  // psItalic.
  SetSetProp(thing, "font.style", {"psItalic", "psBold"});
  EXPECT_EQ(thing.Font()->style, (TSet<TPropStyle>{psBold, psItalic}));
  EXPECT_EQ(GetSetProp(thing, "Font.Style"), (V{"psBold", "psItalic"}));
  EXPECT_EQ(GetObjectProp(thing, "Lines"), thing.Lines());

  TPropBase base(nullptr);
  SetComponentProp(thing, "Buddy", &base);
  EXPECT_EQ(thing.buddy, &base);
  EXPECT_EQ(GetComponentProp(thing, "Buddy"), &base);
  // A null component clears the reference.
  SetComponentProp(thing, "Buddy", nullptr);
  EXPECT_EQ(thing.buddy, nullptr);

  SetBinaryProp(thing, "Data", {1, 2, 3});
  EXPECT_EQ(thing.data, (std::vector<std::uint8_t>{1, 2, 3}));
  SetResourceProp(thing, "Picture", "BM_LOGO");
  EXPECT_EQ(thing.resource, "BM_LOGO");
}

TEST(PropertyAccessTest, RefusesWhatDoesNotFit) {
  TPropThing thing(nullptr);
  TComponent plain(nullptr);
  // Each case names itself for the trace, holds the call that must fail, and holds text that the
  // error message must contain.
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"unknown", [&] { SetStrProp(thing, "Nope", "x"); },
       "Property Nope does not exist in TPropThing"},
      {"unknown nested", [&] { SetStrProp(thing, "Font.Size", "x"); },
       "Property Font.Size does not exist in TPropFont"},
      {"walk into a non-object", [&] { SetStrProp(thing, "Hint.Name", "x"); },
       "Property Hint of TPropThing has no properties of its own (in Hint.Name)"},
      {"wrong kind", [&] { SetStrProp(thing, "Visible", "x"); },
       "Property Visible of TPropThing is of kind Boolean"},
      {"read-only", [&] { SetStrProp(thing, "ReadOnlyText", "x"); },
       "Property ReadOnlyText of TPropThing is read-only"},
      {"out of range", [&] { SetOrdProp(thing, "Small", 40000); },
       "Value 40000 is out of range for property Small"},
      {"enum value", [&] { SetOrdProp(thing, "Align", 7); },
       "Value 7 is out of range for property Align"},
      {"enum member", [&] { SetEnumProp(thing, "Align", "paTop"); },
       "'paTop' is not a member of TPropAlign (property Align)"},
      {"set member",
       [&] {
         // psBold is valid but psStrike is not, so the whole write fails and the error names the
         // first unknown member.
         SetSetProp(thing, "Font.Style", {"psBold", "psStrike"});
       },
       "'psStrike' is not a member of TPropStyle (property Font.Style)"},
      {"set bits", [&] { SetOrdProp(thing, "Font.Style", 8); },
       "Value 8 is out of range for property Font.Style"},
      {"colour", [&] { SetColorProp(thing, "Color", "clPlaid"); },
       "Invalid colour value 'clPlaid'"},
      {"colour range", [&] { SetOrdProp(thing, "Color", 0x100000000LL); },
       "Value 4294967296 is out of range for property Color"},
      {"component class", [&] { SetComponentProp(thing, "Buddy", &plain); },
       "Property Buddy needs a TPropBase, not a TComponent"},
  };
  // Runs every case in turn: a call that does not throw is reported, and so is a message that
  // lacks the expected text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const EPropertyError& e) {
      // Only a substring is required, so the message may carry more text around it.
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
  // Each rejected write left its field as it was: Small at 0, Align at paLeft, Buddy still null.
  EXPECT_EQ(thing.small, 0);
  EXPECT_EQ(thing.align, paLeft);
  EXPECT_EQ(thing.buddy, nullptr);
  // Zero setter calls shows that even the "Hint.Name" walk stopped before it called SetHint.
  EXPECT_EQ(thing.hintSets, 0);
}

TEST(EventBindingTest, BindsHandlersOfTheRightTypeOnly) {
  TPropForm form(nullptr);
  TPropThing thing(nullptr);
  EXPECT_FALSE(IsEventAssigned(thing, "OnClick"));
  // Both the event name and the handler name are matched without regard to case.
  BindEvent(thing, "onclick", form, "CLICKED");
  ASSERT_TRUE(IsEventAssigned(thing, "OnClick"));
  thing.OnClick(&thing);
  EXPECT_EQ(form.clicks, (std::vector<TObject*>{&thing}));

  BindEvent(thing, "OnKey", form, "KeyPressed");
  std::uint16_t key = 0;
  // OnKey passes key by reference; with ssShift set, KeyPressed stores 1 in it.
  thing.OnKey(&thing, key, TShiftState{ssShift});
  EXPECT_EQ(key, 1);  // the reference parameter reaches the handler

  try {
    // BindEvent checks the handler's parameters against the event's type and refuses a mismatch.
    BindEvent(thing, "OnClick", form, "KeyPressed");
    FAIL() << "no exception";
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message(), "Handler KeyPressed does not have the parameters of event OnClick");
  }
  EXPECT_THROW(BindEvent(thing, "OnClick", form, "Missing"), EPropertyError);
  // Hint is not an event, so binding to it fails.
  EXPECT_THROW(BindEvent(thing, "Hint", form, "Clicked"), EPropertyError);
  // None of the three failed binds replaced the Clicked binding, so this call records a second
  // click, this time from nullptr.
  thing.OnClick(nullptr);  // still the first binding
  EXPECT_EQ(form.clicks.size(), 2u);
}

// Each case parses the text and then writes the colour back, which gives the written form: names
// are canonically capitalised, and unnamed values become "$" plus eight hex digits.
TEST(ColorNameTest, NamesNumbersAndSystemColours) {
  struct Case {
    const char* text;
    TColor color;
    const char* written;
  } cases[] = {
      {"clBlack", 0, "clBlack"},
      {"clwhite", 0xFFFFFF, "clWhite"},
      {"clRed", 0x0000FF, "clRed"},
      {"clBtnFace", static_cast<TColor>(0x8000000F), "clBtnFace"},
      {"clWindowText", static_cast<TColor>(0x80000008), "clWindowText"},
      {"clInfoBk", static_cast<TColor>(0x80000018), "clInfoBk"},
      {"clNone", 0x1FFFFFFF, "clNone"},
      {"$00123456", 0x123456, "$00123456"},
      {"1193046", 0x123456, "$00123456"},
      {"-1", -1, "$FFFFFFFF"},
  };
  // "1193046" is decimal 0x123456, so it is written back in hex; -1 is written as $FFFFFFFF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToColor(c.text), c.color);
    EXPECT_EQ(ColorToString(c.color), c.written);
  }
  // Each must raise EConvertError: empty text, a bare prefix, trailing junk, an unknown name, a
  // hex value over 32 bits, and a decimal below the int32 minimum.
  for (const char* bad : {"", "$", "cl", "12x", "$1FFFFFFFF", "-2147483649", "clBtnFaceX"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StringToColor(bad), EConvertError);
  }
  // IdentToColor returns an empty optional for an unknown name instead of throwing.
  EXPECT_FALSE(IdentToColor("clPlaid").has_value());
  // ColorToIdent returns an empty string for a value that has no name.
  EXPECT_EQ(ColorToIdent(0x123456), "");
}

}  // namespace
