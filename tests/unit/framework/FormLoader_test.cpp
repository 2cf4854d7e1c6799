// Tests of loading form descriptions into components: creation, properties,
// references, events, fields, Loaded, and every kind of error with its line.
#include "framework/FormLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Collection.h"
#include "framework/Properties.h"
#include "framework/Strings.h"

// Loaded values are matched by identifier through this table: a form line such as Align = taClient
// stores taClient. The error cases expect an unknown identifier and a bare integer for Align to be
// rejected.
enum TTestAlign : std::uint8_t { taNone, taTop, taClient };
// The loader finds this table by overloading on the enum type. The static local builds the table
// on the first call and returns the same object after that.
const TEnumInfo& EnumInfoOf(TTestAlign) {
  static const TEnumInfo info("TTestAlign",
                              {{"taNone", taNone}, {"taTop", taTop}, {"taClient", taClient}});
  return info;
}
enum TTestFontStyle : std::uint8_t { tfsBold, tfsItalic };
// Font.Style is a TSet of this enum. A set literal such as [tfsBold] is resolved member by member
// through this table, and the error case expects tfsWavy to be rejected.
const TEnumInfo& EnumInfoOf(TTestFontStyle) {
  static const TEnumInfo info("TTestFontStyle", {{"tfsBold", tfsBold}, {"tfsItalic", tfsItalic}});
  return info;
}

namespace {

// Setters, parent hooks, Loaded and the root's handlers all append to this log. The order of those
// calls is what LoadsAWholeFormInOrder asserts. SetUp empties it so that each test sees only its
// own entries.
std::vector<std::string> g_log;

// A nested persistent object that is not a component. Forms reach its properties through dotted
// names such as Font.Name. Assigning the whole object is an error case, and so is naming a
// property it lacks (Font.Height).
class TTestFont : public TPersistent {
  DECLARE_CLASS(TTestFont, TPersistent)
  std::string name = "Default";
  std::int32_t size = 8;
  TSet<TTestFontStyle> style;
  // Each property uses the same member pointer for reading and writing, so a loaded value goes
  // straight into the field.
  static void DescribeClass(TClassBuilder<TTestFont>& c) {
    c.Property("Name", &TTestFont::name, &TTestFont::name);
    c.Property("Size", &TTestFont::size, &TTestFont::size);
    c.Property("Style", &TTestFont::style, &TTestFont::style);
  }
};
IMPLEMENT_CLASS(TTestFont)

// Logs how its lines are filled.
class TLoggedLines : public TStringList {
 public:
  // Logs before delegating. The expected log shows one "add" per string of Lines.Strings, in
  // document order, after the clear.
  int Add(const std::string& text) override {
    g_log.push_back("add " + text);
    return TStringList::Add(text);
  }
  // Logged so the test can see that loading Lines.Strings empties the list before adding.
  void Clear() override {
    g_log.push_back("clear");
    TStringList::Clear();
  }

 protected:
  // The "update on" and "update off" entries bracket the clear and the adds, showing that a whole
  // string list is loaded inside one update.
  void SetUpdateState(bool updating) override {
    g_log.push_back(updating ? "update on" : "update off");
    TStringList::SetUpdateState(updating);
  }
};

// A component whose setters and hooks write to g_log. Most later test classes derive from it, so
// they inherit its published properties and its logging.
class TTestControl : public TComponent {
  DECLARE_CLASS(TTestControl, TComponent)
  using TComponent::TComponent;

  const std::string& Caption() const { return caption_; }
  // The " loading" suffix appears while csLoading is set. The expected log shows it for captions
  // set during the load.
  void SetCaption(const std::string& caption) {
    caption_ = caption;
    g_log.push_back("caption " + Name() + " '" + caption + "'" +
                    (ComponentState().Contains(csLoading) ? " loading" : ""));
  }
  TTestControl* Buddy() const { return buddy_; }
  void SetBuddy(TTestControl* buddy) {
    buddy_ = buddy;
    g_log.push_back("buddy " + Name() + " = " + (buddy ? buddy->Name() : "nil"));
  }
  // This setter always throws. The "setter raises" case expects this exception to keep its own
  // class, not become an EFormError, while its message still gets the "Form ..., line N: " prefix.
  void SetFails(const std::string& value) { throw EConvertError("bad value " + value); }
  // Serves both as the read-only property of the same name and as the getter of Fails.
  std::string ReadOnlyText() const { return "fixed"; }
  // Returns the embedded font. Font is registered with a getter only, so the loader writes into
  // this object through dotted names.
  TTestFont* Font() { return &font_; }

  // The expected log shows this called for each child right after it is created and before its own
  // properties are set: "parent Button1 <- Panel1" comes before "caption Button1".
  void SetParentComponent(TComponent* parent) override {
    parent_ = parent;
    g_log.push_back("parent " + Name() + " <- " + parent->Name());
  }
  // Returns the visual parent, which can differ from the owner. Button1 is owned by the root, but
  // its parent is Panel1.
  TComponent* GetParentComponent() const override { return parent_; }
  // The expected log has no " loading" suffix here, so csLoading is already cleared when Loaded
  // runs. Loaded is called on the root first, then on components in creation order, after all
  // references are set.
  void Loaded() override {
    g_log.push_back("loaded " + Name() + (ComponentState().Contains(csLoading) ? " loading" : ""));
  }

  // These public fields are bound directly as properties below. Their initial values remain
  // whenever a form leaves a property out.
  std::int32_t width = 0;
  bool visible = true;
  double ratio = 0;
  TTestAlign align = taNone;
  TColor color = clBlack;
  std::string picture;
  std::vector<std::uint8_t> data;
  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;

  // The registration call sets how a value is parsed. ColorProperty takes colour identifiers such
  // as clBtnFace. ResourceProperty takes res 'name'. BinaryProperty takes hex in braces, so {0102}
  // gives bytes 1, 2. Event takes the name of a published handler of the root.
  static void DescribeClass(TClassBuilder<TTestControl>& c) {
    c.Property("Caption", &TTestControl::Caption, &TTestControl::SetCaption);
    c.Property("Width", &TTestControl::width, &TTestControl::width);
    c.Property("Visible", &TTestControl::visible, &TTestControl::visible);
    c.Property("Ratio", &TTestControl::ratio, &TTestControl::ratio);
    c.Property("Align", &TTestControl::align, &TTestControl::align);
    c.ColorProperty("Color", &TTestControl::color, &TTestControl::color);
    // A component reference, resolved by name at the end of loading. The named component's class
    // is checked against TTestControl, so a TTestPlain is rejected.
    c.Property("Buddy", &TTestControl::Buddy, &TTestControl::SetBuddy);
    c.Property("Font", &TTestControl::Font);
    // The getter is ReadOnlyText, and the setter always throws.
    c.Property("Fails", &TTestControl::ReadOnlyText, &TTestControl::SetFails);
    c.Property("ReadOnlyText", &TTestControl::ReadOnlyText);
    // Only the res 'name' form is accepted. A plain string is an error case.
    c.ResourceProperty("Picture", &TTestControl::picture);
    c.BinaryProperty("Data", &TTestControl::data);
    c.Event("OnClick", &TTestControl::OnClick);
    c.Event("OnMouseDown", &TTestControl::OnMouseDown);
  }

 private:
  std::string caption_;
  TTestControl* buddy_ = nullptr;
  TComponent* parent_ = nullptr;
  TTestFont font_;
};
IMPLEMENT_CLASS(TTestControl)

class TTestPanel : public TTestControl {
  DECLARE_CLASS(TTestPanel, TTestControl)
  using TTestControl::TTestControl;
};
IMPLEMENT_CLASS(TTestPanel)

class TTestMemo : public TTestControl {
  DECLARE_CLASS(TTestMemo, TTestControl)
  using TTestControl::TTestControl;
  // Registered with a getter only. Assigning Lines directly is rejected with a hint to set
  // Lines.Strings instead.
  TStrings* Lines() { return &lines_; }
  static void DescribeClass(TClassBuilder<TTestMemo>& c) { c.Property("Lines", &TTestMemo::Lines); }

 private:
  // The logging subclass, so loading this memo's lines shows up in g_log.
  TLoggedLines lines_;
};
IMPLEMENT_CLASS(TTestMemo)

class TTestColumn : public TCollectionItem {
  // A collection item filled from one item ... end block.
  DECLARE_CLASS(TTestColumn, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  std::string caption;
  // The 50 remains when an item omits Width: the Size column expects 50.
  std::int32_t width = 50;
  static void DescribeClass(TClassBuilder<TTestColumn>& c) {
    c.Property("Caption", &TTestColumn::caption, &TTestColumn::caption);
    c.Property("Width", &TTestColumn::width, &TTestColumn::width);
  }
};
IMPLEMENT_CLASS(TTestColumn)

class TTestColumns : public TCollection {
  DECLARE_CLASS(TTestColumns, TCollection)

 protected:
  // Makes a fresh TTestColumn bound to this collection for each item block read.
  std::unique_ptr<TCollectionItem> NewItem() override {
    return std::make_unique<TTestColumn>(*this);
  }
};
IMPLEMENT_CLASS(TTestColumns)

class TTestListView : public TTestControl {
  DECLARE_CLASS(TTestListView, TTestControl)
  using TTestControl::TTestControl;
  TTestColumns* Columns() { return &columns_; }
  static void DescribeClass(TClassBuilder<TTestListView>& c) {
    c.Property("Columns", &TTestListView::Columns);
  }

 private:
  // Embedded, so Columns returns the same collection after every reload.
  TTestColumns columns_;
};
IMPLEMENT_CLASS(TTestListView)

class TTestPlain : public TComponent {
  // A component class outside the TTestControl hierarchy. The wrong-class reference case uses it.
  // SetUp registers it so forms can create it.
  DECLARE_CLASS(TTestPlain, TComponent)
  using TComponent::TComponent;
};
IMPLEMENT_CLASS(TTestPlain)

// A form root with published handlers.
class TTestRoot : public TTestControl {
  DECLARE_CLASS(TTestRoot, TTestControl)
  using TTestControl::TTestControl;
  // Assumes the sender is a component. The test passes the button itself.
  void ButtonClick(TObject* sender) {
    g_log.push_back("click " + static_cast<TComponent*>(sender)->Name());
  }
  // The test calls this with mbRight, {ssShift} and 3, 4, and expects the log entry "mouse 1 1
  // 3,4".
  void FormMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    g_log.push_back("mouse " + std::to_string(button) + " " + std::to_string(shift.Bits()) + " " +
                    std::to_string(x) + "," + std::to_string(y));
  }
  // Handlers are published by name. The error cases show the loader checking each handler's
  // parameters against the event's type, so FormMouseDown cannot be bound to OnClick.
  static void DescribeClass(TClassBuilder<TTestRoot>& c) {
    c.Handler("ButtonClick", &TTestRoot::ButtonClick);
    c.Handler("FormMouseDown", &TTestRoot::FormMouseDown);
  }
};
IMPLEMENT_CLASS(TTestRoot)

// A form root with published fields too.
class TTestForm : public TTestRoot {
  DECLARE_CLASS(TTestForm, TTestRoot)
  using TTestRoot::TTestRoot;
  // After loading, these hold the components whose names match the field names. Freeing Button1
  // resets the field to null.
  TTestPanel* Panel1 = nullptr;
  TTestControl* Button1 = nullptr;
  static void DescribeClass(TClassBuilder<TTestForm>& c) {
    c.Field("Panel1", &TTestForm::Panel1);
    c.Field("Button1", &TTestForm::Button1);
  }
};
IMPLEMENT_CLASS(TTestForm)

// A class of the same name as a registered one: a root that uses it gets this one.
namespace own {
// It has the same class name as the registered TTestControl. A root that lists it in Uses gets
// this class for that name instead of the registered one.
class TTestControl : public ::TTestControl {
  DECLARE_CLASS(TTestControl, ::TTestControl)
  using ::TTestControl::TTestControl;
};
IMPLEMENT_CLASS(TTestControl)
}  // namespace own

// Never registered: only a root that uses it can have one.
class TUsedControl : public TTestControl {
  // Never registered. Loading it works only for roots that list it in Uses. The plain root fails
  // with "Class TUsedControl not found".
  DECLARE_CLASS(TUsedControl, TTestControl)
  using TTestControl::TTestControl;
};
IMPLEMENT_CLASS(TUsedControl)

class TUsingRoot : public TTestRoot {
  DECLARE_CLASS(TUsingRoot, TTestRoot)
  using TTestRoot::TTestRoot;
  // Makes TUsedControl resolvable in forms whose root is this class or derives from it.
  static void DescribeClass(TClassBuilder<TUsingRoot>& c) { c.Uses<TUsedControl>(); }
};
IMPLEMENT_CLASS(TUsingRoot)

// Uses what its ancestor uses, and a class of its own that shadows the registered one.
class TDerivedRoot : public TUsingRoot {
  DECLARE_CLASS(TDerivedRoot, TUsingRoot)
  using TUsingRoot::TUsingRoot;
  // Adds the shadowing class. The test expects derived roots to keep TUsedControl from the
  // ancestor's Uses as well.
  static void DescribeClass(TClassBuilder<TDerivedRoot>& c) { c.Uses<own::TTestControl>(); }
};
IMPLEMENT_CLASS(TDerivedRoot)

class FormLoaderTest : public testing::Test {
 protected:
  // Registers the shared component classes before every test and empties the log. TTestListView is
  // registered only in the collection test.
  void SetUp() override {
    RegisterClasses<TTestControl, TTestPanel, TTestMemo, TTestPlain>();
    g_log.clear();
  }
};

using V = std::vector<std::string>;

// The trailing numbers give each text line's number. Error and ordering expectations refer to
// these numbers.
const char* const kForm =
    "object Form1: TTestForm\n"           // 1
    "  Caption = 'Main'\n"                // 2
    "  Buddy = Button1\n"                 // 3: named before it exists
    "  OnMouseDown = FormMouseDown\n"     // 4
    "  Font.Name = 'Tahoma'\n"            // 5
    "  Font.Style = [tfsBold]\n"          // 6
    "  object Panel1: TTestPanel\n"       // 7
    "    Align = taClient\n"              // 8
    "    Color = clBtnFace\n"             // 9
    "    object Button1: TTestControl\n"  // 10
    "      Caption = 'OK'\n"              // 11
    "      Width = 75\n"                  // 12
    "      Visible = False\n"             // 13
    "      Ratio = 2\n"                   // 14
    "      Buddy = Memo1\n"               // 15
    "      OnClick = ButtonClick\n"       // 16
    "      Picture = res 'BM_OK'\n"       // 17
    "      Data = {0102}\n"               // 18
    "    end\n"                           // 19
    "  end\n"                             // 20
    "  object Memo1: TTestMemo\n"         // 21
    "    Buddy = Form1\n"                 // 22
    "    Lines.Strings = (\n"             // 23
    "      'first'\n"                     // 24
    "      'second')\n"                   // 25
    "  end\n"                             // 26
    "end\n";                              // 27

TEST_F(FormLoaderTest, LoadsAWholeFormInOrder) {
  TTestForm form(nullptr);
  // The third argument names the expected root class. Error messages are prefixed with "Form <that
  // name>, line N: ".
  LoadFormDescription(form, kForm, "TTestForm");

  // Root properties come first, then each child depth-first: parent link, then that child's own
  // properties, with Memo1's lines in one update. All Buddy references follow in source order,
  // then Loaded on the root and its components.
  EXPECT_EQ(g_log,
            (V{"caption Form1 'Main' loading", "parent Panel1 <- Form1", "parent Button1 <- Panel1",
               "caption Button1 'OK' loading", "parent Memo1 <- Form1", "update on", "clear",
               "add first", "add second", "update off", "buddy Form1 = Button1",
               "buddy Button1 = Memo1", "buddy Memo1 = Form1", "loaded Form1", "loaded Panel1",
               "loaded Button1", "loaded Memo1"}));

  EXPECT_EQ(form.Name(), "Form1");
  ASSERT_EQ(form.ComponentCount(), 3);  // all owned by the root, nested or not
  auto* panel = dynamic_cast<TTestPanel*>(form.Components(0));
  auto* button = dynamic_cast<TTestControl*>(form.Components(1));
  auto* memo = dynamic_cast<TTestMemo*>(form.Components(2));
  ASSERT_TRUE(panel && button && memo);
  EXPECT_EQ(form.Panel1, panel);
  EXPECT_EQ(form.Button1, button);
  EXPECT_EQ(button->GetParentComponent(), panel);

  EXPECT_EQ(form.Font()->name, "Tahoma");
  EXPECT_EQ(form.Font()->style, TSet<TTestFontStyle>{tfsBold});
  EXPECT_EQ(panel->align, taClient);
  EXPECT_EQ(panel->color, clBtnFace);
  EXPECT_EQ(button->width, 75);
  EXPECT_FALSE(button->visible);
  EXPECT_EQ(button->ratio, 2.0);
  EXPECT_EQ(button->picture, "BM_OK");
  EXPECT_EQ(button->data, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(form.Buddy(), button);
  EXPECT_EQ(button->Buddy(), memo);
  EXPECT_EQ(memo->Buddy(), &form);
  // Each loaded string ends with CRLF, giving "first\r\nsecond\r\n".
  EXPECT_EQ(memo->Lines()->Text(), "first\r\nsecond\r\n");

  // No component may be left in the loading state once the load returns.
  for (TComponent* c : {static_cast<TComponent*>(&form), static_cast<TComponent*>(panel),
                        static_cast<TComponent*>(button), static_cast<TComponent*>(memo)}) {
    EXPECT_FALSE(c->ComponentState().Contains(csLoading)) << c->Name();
  }

  g_log.clear();
  // The events were bound to the root's published handlers, so calling them reaches TTestRoot's
  // methods.
  ASSERT_TRUE(button->OnClick);
  button->OnClick(button);
  ASSERT_TRUE(form.OnMouseDown);
  form.OnMouseDown(&form, mbRight, TShiftState{ssShift}, 3, 4);
  EXPECT_EQ(g_log, (V{"click Button1", "mouse 1 1 3,4"}));
  // Panel1 sets no OnClick, so its event stays empty.
  EXPECT_FALSE(panel->OnClick);

  // Freeing a component clears the field and the references that point at it.
  g_log.clear();
  // Button1 is the target of both the Button1 field and Form1's Buddy, so freeing it clears both.
  form.FreeComponent(button);
  EXPECT_EQ(form.Button1, nullptr);
  EXPECT_EQ(form.Buddy(), nullptr);
}

TEST_F(FormLoaderTest, LoadsFromAParsedTree) {
  TTestRoot root(nullptr);
  // Parsing is a separate step. The resulting tree can be loaded later, and a negative integer
  // such as -3 is read as a value.
  TFormObject tree = ParseFormDescription(
      "object Root: TTestRoot\n  object B: TTestControl\n    Width = -3\n  end\nend", "TTestRoot");
  LoadFormDescription(root, tree, "TTestRoot");
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(static_cast<TTestControl*>(root.Components(0))->width, -3);
}

struct ErrorCase {
  const char* name;
  const char* text;
  int line;
  const char* message;
  // true for EFormError, whose Line() must also match.
  bool formError;  // false: the setter's own exception class, with the place prefixed
};

TEST_F(FormLoaderTest, ErrorsNameTheLineAndLeaveNothingHalfMade) {
  const ErrorCase cases[] = {
      {"root class", "object R: TTestOther\nend", 1,
       "The form describes a TTestOther, not a TTestRoot", true},
      {"unknown class", "object R: TTestRoot\n  object X: TNoSuchThing\n  end\nend", 2,
       "Class TNoSuchThing not found", true},
      {"unknown property",
       "object R: TTestRoot\n  object B: TTestControl\n    Bogus = 1\n  end\nend", 3,
       "Property Bogus does not exist in TTestControl", true},
      {"unknown member", "object R: TTestRoot\n  Align = taSideways\nend", 2,
       "'taSideways' is not a member of TTestAlign (property Align)", true},
      {"member as number", "object R: TTestRoot\n  Align = 1\nend", 2,
       "Property Align (Enumeration) needs a member name, not an integer", true},
      {"unknown colour", "object R: TTestRoot\n  Color = clPlaid\nend", 2,
       "Unknown colour clPlaid (property Color)", true},
      {"colour as string", "object R: TTestRoot\n  Color = 'red'\nend", 2,
       "needs a colour, not a string", true},
      {"string for integer", "object R: TTestRoot\n  Width = 'wide'\nend", 2,
       "Property Width (Integer) needs an integer, not a string", true},
      {"float for integer", "object R: TTestRoot\n  Width = 1.5\nend", 2,
       "needs an integer, not a number", true},
      {"integer out of range", "object R: TTestRoot\n  Width = 3000000000\nend", 2,
       "Value 3000000000 is out of range for property Width", true},
      {"not a boolean", "object R: TTestRoot\n  Visible = Yes\nend", 2,
       "Property Visible (Boolean) needs True or False, not an identifier", true},
      {"string for float", "object R: TTestRoot\n  Ratio = 'x'\nend", 2, "needs a number", true},
      {"binary for string", "object R: TTestRoot\n  Caption = {00}\nend", 2,
       "needs a string, not binary data", true},
      {"collection for integer", "object R: TTestRoot\n  Width = <\n    item\n    end>\nend", 2,
       "needs an integer, not a collection", true},
      {"string for resource", "object R: TTestRoot\n  Picture = 'BM'\nend", 2,
       "needs a resource name, not a string", true},
      {"unknown handler",
       "object R: TTestRoot\n  object B: TTestControl\n    OnClick = NoSuchHandler\n  end\nend", 3,
       "TTestRoot has no published handler NoSuchHandler", true},
      {"handler of other type", "object R: TTestRoot\n  OnClick = FormMouseDown\nend", 2,
       "Handler FormMouseDown does not have the parameters of event OnClick", true},
      {"string for event", "object R: TTestRoot\n  OnClick = 'ButtonClick'\nend", 2,
       "needs a handler name, not a string", true},
      {"unknown component",
       "object R: TTestRoot\n  object B: TTestControl\n  end\n  Buddy = Nobody\nend", 4,
       "Component Nobody not found (property Buddy)", true},
      {"component of wrong class",
       "object R: TTestRoot\n  Buddy = Plain1\n  object Plain1: TTestPlain\n  end\nend", 2,
       "Property Buddy needs a TTestControl, but Plain1 is a TTestPlain", true},
      {"read-only", "object R: TTestRoot\n  ReadOnlyText = 'x'\nend", 2,
       "Property ReadOnlyText is read-only", true},
      {"object property", "object R: TTestRoot\n  Font = 'Arial'\nend", 2,
       "Property Font is an object", true},
      {"nested unknown", "object R: TTestRoot\n  Font.Height = 3\nend", 2,
       "Property Font.Height does not exist in TTestFont", true},
      {"nested set member", "object R: TTestRoot\n  Font.Style = [tfsBold, tfsWavy]\nend", 2,
       "'tfsWavy' is not a member of TTestFontStyle", true},
      {"lines not strings",
       "object R: TTestRoot\n  object M: TTestMemo\n    Lines.Strings = (\n      'a'\n      5)\n"
       "  end\nend",
       5, "Property Lines.Strings needs strings, not an integer", true},
      {"lines without list",
       "object R: TTestRoot\n  object M: TTestMemo\n    Lines.Strings = 'a'\n  end\nend", 3,
       "needs a list of strings", true},
      {"lines set directly",
       "object R: TTestRoot\n  object M: TTestMemo\n    Lines = ('a')\n  end\nend", 3,
       "Property Lines is a string list: set Lines.Strings", true},
      {"syntax", "object R: TTestRoot\n  object B: TTestControl\n    Width = \n  end\nend", 4,
       "Value expected", true},
      {"setter raises", "object R: TTestRoot\n  object B: TTestControl\n  end\n  Fails = 'x'\nend",
       4, "bad value x", false},
      {"duplicate name",
       "object R: TTestRoot\n  object B: TTestControl\n  end\n  object b: TTestPanel\n  end\nend",
       4, "A component named b already exists", false},
      {"error after a child was made",
       "object R: TTestRoot\n  object B1: TTestControl\n  end\n  object B2: TNope\n  end\nend", 4,
       "Class TNope not found", true},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTestRoot root(nullptr);
    try {
      LoadFormDescription(root, c.text, "TTestRoot");
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      // rfind with position 0 is a starts-with test: only a match at index 0 returns 0.
      const std::string prefix = "Form TTestRoot, line " + std::to_string(c.line) + ": ";
      EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
      const auto* formError = dynamic_cast<const EFormError*>(&e);
      EXPECT_EQ(formError != nullptr, c.formError) << e.Message();
      if (formError) {
        EXPECT_EQ(formError->Line(), c.line);
      }
    }
    // Holds even for the "error after a child was made" case, where B1 was created before TNope
    // failed.
    EXPECT_EQ(root.ComponentCount(), 0);
    EXPECT_FALSE(root.ComponentState().Contains(csLoading));
    EXPECT_EQ(root.Buddy(), nullptr);
  }
}

TEST_F(FormLoaderTest, FillsACollectionItemByItemInOneChange) {
  // Registered only here, for this test's form.
  RegisterClasses<TTestListView>();
  const char* const form =
      "object R: TTestRoot\n"
      "  object L: TTestListView\n"
      "    Columns = <\n"
      "      item\n"
      "        Caption = 'Name'\n"
      "        Width = 120\n"
      "      end\n"
      "      item\n"
      "        Caption = 'Size'\n"
      "      end>\n"
      "  end\n"
      "end\n";
  TTestRoot root(nullptr);
  LoadFormDescription(root, form, "TTestRoot");
  auto* view = dynamic_cast<TTestListView*>(root.FindComponent("L"));
  ASSERT_NE(view, nullptr);
  TTestColumns& columns = *view->Columns();
  ASSERT_EQ(columns.Count(), 2);
  auto* name = dynamic_cast<TTestColumn*>(columns.Items(0));
  auto* size = dynamic_cast<TTestColumn*>(columns.Items(1));
  ASSERT_TRUE(name && size);
  EXPECT_EQ(name->caption, "Name");
  EXPECT_EQ(name->width, 120);
  EXPECT_EQ(size->caption, "Size");
  EXPECT_EQ(size->width, 50);
  EXPECT_EQ(size->Index(), 1);
  // Reads the property by its published name, showing that items carry class info like components
  // do.
  EXPECT_EQ(GetStrProp(*size, "Caption"), "Size");

  // Loading again replaces the items, and tells of the change once.
  int changes = 0;
  columns.OnChange = [&](TObject*) { ++changes; };
  // The list view itself is the root here, so its object line must name TTestListView.
  LoadFormDescription(*view,
                      "object L: TTestListView\n  Columns = <\n    item\n      Caption = 'Only'\n"
                      "    end>\nend\n",
                      "TTestListView");
  // Removing the old items and adding the new one raises OnChange only once.
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(columns.Count(), 1);
  EXPECT_EQ(dynamic_cast<TTestColumn*>(columns.Items(0))->caption, "Only");
  // The old second item is gone, so index 1 is out of range.
  EXPECT_THROW(columns.Items(1), EListError);

  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  // A bad property inside an item is reported at the item's own line (4). A parenthesised list
  // cannot fill a collection.
  const Case errors[] = {
      {"object L: TTestListView\n  Columns = <\n    item\n      Bogus = 1\n    end>\nend", 4,
       "Property Bogus does not exist in TTestColumn"},
      {"object L: TTestListView\n  Columns = ('a')\nend", 2, "needs a collection, not a list"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.text);
    TTestListView fresh(nullptr);
    try {
      LoadFormDescription(fresh, c.text, "TTestListView");
      ADD_FAILURE() << "no exception";
    } catch (const EFormError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
}

TEST_F(FormLoaderTest, PublishedFieldsMustFindTheirComponents) {
  const ErrorCase cases[] = {
      {"missing component", "object F: TTestForm\n  object Panel1: TTestPanel\n  end\nend", 1,
       "TTestForm has no component Button1 for its field", true},
      {"wrong class",
       "object F: TTestForm\n  object Button1: TTestControl\n  end\n"
       "  object Panel1: TTestControl\n  end\nend",
       4, "Field Panel1 is a TTestPanel, but the component is a TTestControl", true},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTestForm form(nullptr);
    try {
      LoadFormDescription(form, c.text, "TTestForm");
      ADD_FAILURE() << "no exception";
    } catch (const EFormError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
    // The fields must be null again after a failed load, not left pointing at components the load
    // undid.
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.Panel1, nullptr);
    EXPECT_EQ(form.Button1, nullptr);
  }
}

TEST_F(FormLoaderTest, ClassesComeFromTheRootsUsesBeforeTheRegistry) {
  // The same body is loaded under three roots. Only the root class changes how TUsedControl and
  // TTestControl are resolved.
  const char* const body =
      "  object Used1: TUsedControl\n  end\n"
      "  object Plain1: TTestControl\n  end\n"
      "end\n";
  TUsingRoot usingRoot(nullptr);
  LoadFormDescription(usingRoot, std::string("object R: TUsingRoot\n") + body, "TUsingRoot");
  EXPECT_EQ(&usingRoot.FindComponent("Used1")->ClassInfo(), &TUsedControl::StaticClassInfo());
  EXPECT_EQ(&usingRoot.FindComponent("Plain1")->ClassInfo(), &TTestControl::StaticClassInfo());

  TDerivedRoot derived(nullptr);
  LoadFormDescription(derived, std::string("object R: TDerivedRoot\n") + body, "TDerivedRoot");
  EXPECT_EQ(&derived.FindComponent("Used1")->ClassInfo(), &TUsedControl::StaticClassInfo());
  // For the derived root, the name TTestControl now gives the shadowing class, while Used1 still
  // comes from the inherited Uses.
  EXPECT_EQ(&derived.FindComponent("Plain1")->ClassInfo(), &own::TTestControl::StaticClassInfo());

  TTestRoot plain(nullptr);
  try {
    LoadFormDescription(plain, std::string("object R: TTestRoot\n") + body, "TTestRoot");
    ADD_FAILURE() << "no exception";
  } catch (const EFormError& e) {
    // The plain root has no Uses, so the first object line (2) fails and nothing remains.
    EXPECT_EQ(e.Line(), 2);
    EXPECT_NE(e.Message().find("Class TUsedControl not found"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(plain.ComponentCount(), 0);
}

}  // namespace
