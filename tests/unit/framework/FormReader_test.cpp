// Tests of the form description parser: the tree, every kind of value, and errors.
#include "framework/FormReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = TFormValue::Kind;

const char* const kSample =
    "object Form1: TForm1\n"               // 1
    "  Left = -12\n"                       // 2
    "  Mask = $FF\n"                       // 3
    "  Ratio = 1.25\n"                     // 4
    "  Big = 2.5E3\n"                      // 5
    "  Caption = 'It''s'#13#10'done'\n"    // 6
    "  Hint = 'long ' +\n"                 // 7
    "    'text'#$41\n"                     // 8
    "  Font.Style = [fsBold, fsItalic]\n"  // 9
    "  Empty = []\n"                       // 10
    "  Visible = True\n"                   // 11
    "  Items.Strings = (\n"                // 12
    "    'one'\n"                          // 13
    "    'two')\n"                         // 14
    "  Data = {\n"                         // 15
    "    0A0b FF\n"                        // 16
    "    00}\n"                            // 17
    "  Glyph = res 'BM_OK'\n"              // 18
    "  Columns = <\n"                      // 19
    "    item\n"                           // 20
    "      Width = 50\n"                   // 21
    "    end\n"                            // 22
    "    item\n"                           // 23
    "    end>\n"                           // 24
    "  object Panel1: TPanel\n"            // 25
    "    object Button1: TButton\n"        // 26
    "      OnClick = Button1Click\n"       // 27
    "      Peer = Form2.Button1\n"         // 28
    "    end\n"                            // 29
    "  end\n"                              // 30
    "  Last = -0.5\n"                      // 31
    "end\n";

TEST(FormReaderTest, ReadsTheTreeWithEveryKindOfValue) {
  TFormObject form = ParseFormDescription(kSample, "TForm1");
  EXPECT_EQ(form.name, "Form1");
  EXPECT_EQ(form.className, "TForm1");
  EXPECT_EQ(form.line, 1);
  // ASSERT rather than EXPECT, so that p[0] to p[13] below are never read past the end of a
  // shorter vector.
  ASSERT_EQ(form.properties.size(), 14u);
  const auto& p = form.properties;

  EXPECT_EQ(p[0].name, "Left");
  EXPECT_EQ(p[0].value.kind, Kind::Integer);
  EXPECT_EQ(p[0].value.integer, -12);
  EXPECT_EQ(p[0].line, 2);
  // Mask is written as $FF, so the integer expected is 255.
  EXPECT_EQ(p[1].value.integer, 255);
  EXPECT_EQ(p[2].value.kind, Kind::Float);
  EXPECT_EQ(p[2].value.number, 1.25);
  // 2.5E3 is 2.5 × 1000, so 2500.0.
  EXPECT_EQ(p[3].value.number, 2500.0);
  EXPECT_EQ(p[4].value.kind, Kind::String);
  // The doubled quote inside 'It''s' gives one quote, #13#10 adds CR and LF, and the next quoted
  // part follows with nothing between them.
  EXPECT_EQ(p[4].value.text, "It's\r\ndone");
  // The + joins 'long ' with 'text' across the line break, and the #$41 code adds the last
  // character right after 'text'.
  EXPECT_EQ(p[5].value.text, "long textA");
  EXPECT_EQ(p[5].line, 7);
  EXPECT_EQ(p[6].name, "Font.Style");
  EXPECT_EQ(p[6].value.kind, Kind::Set);
  EXPECT_EQ(p[6].value.members, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(p[7].value.members.empty());
  // True is kept as a plain Identifier, the same kind as an event handler name, and not as a value
  // of its own kind.
  EXPECT_EQ(p[8].value.kind, Kind::Identifier);
  EXPECT_EQ(p[8].value.text, "True");
  EXPECT_EQ(p[9].value.kind, Kind::List);
  ASSERT_EQ(p[9].value.items.size(), 2u);
  EXPECT_EQ(p[9].value.items[1].text, "two");
  EXPECT_EQ(p[9].value.items[1].line, 14);
  EXPECT_EQ(p[10].value.kind, Kind::Binary);
  // Hex digits are read in either case (0b gives 0x0B), and the space and line break between byte
  // pairs are skipped.
  EXPECT_EQ(p[10].value.bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF, 0x00}));
  EXPECT_EQ(p[11].value.kind, Kind::Resource);
  EXPECT_EQ(p[11].value.text, "BM_OK");
  EXPECT_EQ(p[12].value.kind, Kind::Collection);
  ASSERT_EQ(p[12].value.collection.size(), 2u);
  ASSERT_EQ(p[12].value.collection[0].size(), 1u);
  EXPECT_EQ(p[12].value.collection[0][0].name, "Width");
  EXPECT_EQ(p[12].value.collection[0][0].line, 21);
  // An item with no properties before its end gives an empty property list, but it still counts as
  // an element of the collection.
  EXPECT_TRUE(p[12].value.collection[1].empty());
  EXPECT_EQ(p[13].name, "Last");  // properties after a child object still belong here
  EXPECT_EQ(p[13].value.number, -0.5);
  EXPECT_EQ(p[13].line, 31);

  // Nested objects are kept in children, apart from properties, in the order they appear.
  ASSERT_EQ(form.children.size(), 1u);
  const TFormObject& panel = form.children[0];
  EXPECT_EQ(panel.name, "Panel1");
  EXPECT_EQ(panel.className, "TPanel");
  EXPECT_EQ(panel.line, 25);
  ASSERT_EQ(panel.children.size(), 1u);
  const TFormObject& button = panel.children[0];
  EXPECT_EQ(button.line, 26);
  ASSERT_EQ(button.properties.size(), 2u);
  EXPECT_EQ(button.properties[0].value.text, "Button1Click");
  EXPECT_EQ(button.properties[1].value.text, "Form2.Button1");  // dotted names kept whole
}

TEST(FormReaderTest, AcceptsLooseLayoutAndKeywordCase) {
  TFormObject form =
      ParseFormDescription("\r\nOBJECT f: TF\r\n\tA=1 B='x'\r\nC = ( ) END\r\n\r\n", "TF");
  EXPECT_EQ(form.line, 2);
  ASSERT_EQ(form.properties.size(), 3u);
  EXPECT_EQ(form.properties[1].line, 3);
  EXPECT_TRUE(form.properties[2].value.items.empty());
}

TEST(FormReaderTest, SyntaxErrorsNameTheFormAndLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* message;
  } cases[] = {
      {"empty", "", 1, "'object' expected but end of text found"},
      {"not an object", "thing X: TX\nend", 1, "'object' expected"},
      {"inherited", "inherited F: TF\nend", 1, "'inherited' objects are not supported"},
      {"inline child", "object F: TF\n  inline G: TG\n  end\nend", 2,
       "'inline' objects are not supported"},
      {"no colon", "object F TF\nend", 1, "':' expected but identifier 'TF' found"},
      {"dotted name", "object F.G: TF\nend", 1, "Component name expected but 'F.G' found"},
      {"missing end", "object F: TF\n  A = 1\n", 3, "'end' expected but end of text found"},
      {"text after end", "object F: TF\nend\nobject G: TG\nend", 3,
       "Text after the end of the form"},
      {"missing equals", "object F: TF\n  A 1\nend", 2, "'=' expected but number found"},
      {"missing value", "object F: TF\n  A =\nend", 3, "Value expected but identifier 'end' found"},
      {"unterminated string", "object F: TF\n  A = 'abc\nend", 2, "Unterminated string"},
      {"char code too big", "object F: TF\n  A = #256\nend", 2, "Invalid character code in string"},
      {"char code missing", "object F: TF\n  A = 'a'#\nend", 2, "Invalid character code in string"},
      {"plus without string", "object F: TF\n  A = 'a' +\n  5\nend", 3,
       "String expected but number found"},
      {"bad character", "object F: TF\n  A = 1\n  ? = 2\nend", 3, "Invalid character #63"},
      {"number then letters", "object F: TF\n  A = 12ab\nend", 2, "Invalid number"},
      {"float too large", "object F: TF\n  A = 1.5E999\nend", 2, "Invalid number"},
      {"float too small to tell from 0", "object F: TF\n  A = 1.5E-999\nend", 2, "Invalid number"},
      {"decimal overflow", "object F: TF\n  A = 99999999999999999999\nend", 2,
       "Number out of range"},
      {"hex overflow", "object F: TF\n  A = $FFFFFFFFFFFFFFFF\nend", 2, "Number out of range"},
      {"empty hex", "object F: TF\n  A = $\nend", 2, "Invalid hexadecimal number"},
      {"minus without number", "object F: TF\n  A = -x\nend", 2, "Number expected"},
      {"set without comma", "object F: TF\n  A = [a b]\nend", 2, "',' expected"},
      {"set of numbers", "object F: TF\n  A = [1]\nend", 2, "Set member expected but number found"},
      {"open list", "object F: TF\n  A = ('a'\n", 3, "')' expected but end of text found"},
      {"odd binary", "object F: TF\n  A = {ABC}\nend", 2,
       "Binary data with an odd number of digits"},
      {"bad binary", "object F: TF\n  A = {AZ}\nend", 2, "Invalid binary data"},
      {"open binary", "object F: TF\n  A = {AB\n", 2, "'}' expected but end of text found"},
      {"collection without item", "object F: TF\n  A = < x >\nend", 2, "'item' expected"},
      {"res without name", "object F: TF\n  A = res 5\nend", 2, "Resource name expected"},
  };
  // Every case must throw EFormError; a case that parses without one is one failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseFormDescription(c.text, "TF");
      // ADD_FAILURE, unlike FAIL, does not return from the test, so the cases after this one still
      // run.
      ADD_FAILURE() << "no exception";
    } catch (const EFormError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_EQ(e.FormName(), "TF");
      EXPECT_EQ(e.Message().rfind("Form TF, line " + std::to_string(c.line) + ": ", 0), 0u)
          << e.Message();
      // The part of the message may stand anywhere after the prefix.
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
}

// The test shows the depth limits only as upper bounds: 100 nested objects and 200 nested lists
// are both refused with EFormError.
TEST(FormReaderTest, BoundsNesting) {
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "object O" + std::to_string(i) + ": TO\n";
  for (int i = 0; i < 100; ++i) deep += "end\n";
  EXPECT_THROW(ParseFormDescription(deep, "TO"), EFormError);
  std::string lists =
      "object F: TF\n  A = " + std::string(200, '(') + std::string(200, ')') + "\nend";
  EXPECT_THROW(ParseFormDescription(lists, "TF"), EFormError);
  // Errors are stream errors too: whoever reads a form catches EReadError.
  EXPECT_THROW(ParseFormDescription("junk", "TF"), EReadError);
}

}  // namespace
