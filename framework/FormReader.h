// Parser of text form descriptions ("object Name: TClass ... end") into a tree
// that keeps the line of every object, property and value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Exception.h"

// A form description that cannot be read or loaded. The message starts with the
// form's name and the line: "Form TForm1, line 12: ...".
class EFormError : public EReadError {
 public:
  EFormError(std::string_view formName, int line, std::string_view what);
  const std::string& FormName() const { return formName_; }
  int Line() const { return line_; }

 private:
  std::string formName_;
  int line_;
};

struct TFormProperty;

// One value of a property.
struct TFormValue {
  enum class Kind : std::uint8_t {
    Integer,     // 12, -3, $FF
    Float,       // 1.5, -2.5E3
    String,      // 'it''s' #13#10 'x', with "+" joining parts across lines
    Identifier,  // True, bsNone, clRed, Button1Click, Form1.Button1 (dots kept)
    Set,         // [fsBold, fsItalic]: members in text
    List,        // ( 'a' 'b' ): items
    Binary,      // { 0A0B }: bytes
    Collection,  // < item ... end >: collection items, each a list of properties
    Resource,    // res 'NAME': text holds the name
  };
  Kind kind = Kind::Integer;
  int line = 0;
  std::int64_t integer = 0;
  double number = 0;
  std::string text;
  std::vector<std::string> members;
  std::vector<TFormValue> items;
  std::vector<std::uint8_t> bytes;
  std::vector<std::vector<TFormProperty>> collection;
};

struct TFormProperty {
  std::string name;  // dotted names kept as written: "Font.Name"
  TFormValue value;
  int line = 0;
};

struct TFormObject {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<TFormProperty> properties;  // in stream order
  std::vector<TFormObject> children;      // nested objects in stream order
};

// Parses one top-level object. "inherited" and "inline" objects are refused.
// Raises EFormError naming formName and the line for any syntax error; nesting
// deeper than 64 levels and text after the last "end" are errors too.
TFormObject ParseFormDescription(std::string_view text, std::string_view formName);
