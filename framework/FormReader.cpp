// Parser of text form descriptions into a tree of objects, properties and values.
#include "framework/FormReader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "framework/Component.h"

// Builds the message through Format, so the text reads "Form X, line N: what", and keeps the name
// and the line apart for FormName() and Line().
EFormError::EFormError(std::string_view formName, int line, std::string_view what)
    : EReadError(Format("Form %s, line %d: %s", {formName, std::int64_t{line}, what})),
      formName_(formName),
      line_(line) {}

namespace {

// Objects, lists and collections nest; the parser recurses, so nesting is bounded.
constexpr int kMaxDepth = 64;

// The underscore counts as a letter, so names may start with it; only ASCII letters count, and any
// byte above 127 outside a string makes Next fail with an invalid character.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Precondition: IsHexDigit(c) holds; any other character gives a meaningless value.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

enum class Tok { End, Ident, Integer, Float, String, Symbol };

// Only the field that matches kind is filled: text for Ident, String and Symbol, integer for
// Integer, number for Float. Line is where the token starts, after the blanks before it.
struct Token {
  Tok kind = Tok::End;
  int line = 1;
  std::string text;  // identifier, string value, or the symbol
  std::int64_t integer = 0;
  double number = 0;
};

// One token of lookahead: the constructor reads the first token, so token_ always holds the next
// token not yet consumed. Each Parse method starts on its first token and leaves token_ on the
// token after what it read. text_ and formName_ are views, so both strings must outlive the
// parser.
class Parser {
 public:
  Parser(std::string_view text, std::string_view formName) : text_(text), formName_(formName) {
    Next();
  }

  TFormObject ParseForm() {
    TFormObject form = ParseObject(0);
    if (token_.kind != Tok::End) Fail(token_.line, "Text after the end of the form");
    return form;
  }

 private:
  [[noreturn]] void Fail(int line, std::string_view what) const {
    throw EFormError(formName_, line, what);
  }

  // Example: "'=' expected but identifier 'Caption' found".
  [[noreturn]] void Expected(std::string_view what) const {
    Fail(token_.line, Format("%s expected but %s found", {what, Describe(token_)}));
  }

  static std::string Describe(const Token& token) {
    switch (token.kind) {
      case Tok::End:
        return "end of text";
      case Tok::Ident:
        return "identifier '" + token.text + "'";
      case Tok::Integer:
      case Tok::Float:
        return "number";
      case Tok::String:
        return "string";
      case Tok::Symbol:
        return "'" + token.text + "'";
    }
    // Reached only for a kind outside the enumeration.
    return "token";
  }

  // Only an identifier can be a keyword, so a quoted 'end' is a string value and not the end of an
  // object.
  bool IsKeyword(std::string_view word) const {
    return token_.kind == Tok::Ident && SameText(token_.text, word);
  }
  bool IsSymbol(char c) const {
    return token_.kind == Tok::Symbol && token_.text.size() == 1 && token_.text[0] == c;
  }
  void ExpectSymbol(char c) {
    if (!IsSymbol(c)) Expected(std::string("'") + c + "'");
    Next();
  }
  // LexIdent joins dotted names into one identifier. When dotted is false such a name is refused,
  // so a component named "Form1.Button1" fails, while the property name "Font.Name" passes.
  std::string ExpectIdent(std::string_view what, bool dotted) {
    if (token_.kind != Tok::Ident) Expected(what);
    if (!dotted && token_.text.find('.') != std::string::npos) {
      Fail(token_.line,
           Format("%s expected but '%s' found", {what, std::string_view(token_.text)}));
    }
    std::string name = token_.text;
    Next();
    return name;
  }

  // ---- Objects

  TFormObject ParseObject(int depth) {
    // Children call this with depth + 1, and property values get depth + 1 again through
    // ParseProperty. Objects and values therefore share the one limit.
    if (depth >= kMaxDepth) Fail(token_.line, "Objects nested too deeply");
    TFormObject object;
    object.line = token_.line;
    // These words are also sent here from the property loop below, so a nested "inherited" object
    // gets this message instead of being read as a property.
    if (IsKeyword("inherited") || IsKeyword("inline")) {
      Fail(token_.line, Format("'%s' objects are not supported", {std::string_view(token_.text)}));
    }
    if (!IsKeyword("object")) Expected("'object'");
    Next();
    object.name = ExpectIdent("Component name", false);
    ExpectSymbol(':');
    object.className = ExpectIdent("Class name", false);
    while (!IsKeyword("end")) {
      // Without this check a missing "end" would show up as "Property name expected".
      if (token_.kind == Tok::End) Fail(token_.line, "'end' expected but end of text found");
      if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
        object.children.push_back(ParseObject(depth + 1));
      } else {
        object.properties.push_back(ParseProperty(depth));
      }
    }
    Next();
    return object;
  }

  TFormProperty ParseProperty(int depth) {
    TFormProperty property;
    property.line = token_.line;
    property.name = ExpectIdent("Property name", true);
    ExpectSymbol('=');
    property.value = ParseValue(depth + 1);
    return property;
  }

  // ---- Values

  TFormValue ParseValue(int depth) {
    if (depth >= kMaxDepth) Fail(token_.line, "Values nested too deeply");
    TFormValue value;
    value.line = token_.line;
    // The minus is a token of its own, so "- 5" with a blank is read too. The lexer yields only
    // integers from 0 to INT64_MAX, so the most negative integer that can be written is
    // -INT64_MAX.
    if (IsSymbol('-')) {
      Next();
      if (token_.kind == Tok::Integer) {
        value.kind = TFormValue::Kind::Integer;
        if (token_.integer == std::numeric_limits<std::int64_t>::min()) {
          Fail(value.line, "Number out of range");
        }
        value.integer = -token_.integer;
      } else if (token_.kind == Tok::Float) {
        value.kind = TFormValue::Kind::Float;
        value.number = -token_.number;
      } else {
        Expected("Number");
      }
      Next();
      return value;
    }
    switch (token_.kind) {
      case Tok::Integer:
        value.kind = TFormValue::Kind::Integer;
        value.integer = token_.integer;
        Next();
        return value;
      case Tok::Float:
        value.kind = TFormValue::Kind::Float;
        value.number = token_.number;
        Next();
        return value;
      case Tok::String:
        value.kind = TFormValue::Kind::String;
        value.text = ParseStringExpression();
        return value;
      case Tok::Ident:
        // A missing value shows as the next keyword; say so rather than take it.
        if (IsKeyword("end") || IsKeyword("object") || IsKeyword("item")) Expected("Value");
        if (SameText(token_.text, "res")) {
          Next();
          if (token_.kind != Tok::String) Expected("Resource name");
          value.kind = TFormValue::Kind::Resource;
          value.text = ParseStringExpression();
          return value;
        }
        // Any other identifier is kept verbatim, dots included. True, clRed and Form1.Button1 all
        // arrive as text, and the loader decides what they mean.
        value.kind = TFormValue::Kind::Identifier;
        value.text = token_.text;
        Next();
        return value;
      case Tok::Symbol:
        break;
      case Tok::End:
        Expected("Value");
    }
    // "[]" gives an empty set. A trailing comma fails, because after each ',' a member name is
    // required. Dotted members are refused.
    if (IsSymbol('[')) {
      value.kind = TFormValue::Kind::Set;
      Next();
      if (!IsSymbol(']')) {
        for (;;) {
          value.members.push_back(ExpectIdent("Set member", false));
          if (IsSymbol(']')) break;
          ExpectSymbol(',');
        }
      }
      Next();
      return value;
    }
    // Items are whole values, so lists can nest, and "()" is an empty list. A blank separates
    // items: ( 'a' 'b' ) gives two strings.
    if (IsSymbol('(')) {
      value.kind = TFormValue::Kind::List;
      Next();
      while (!IsSymbol(')')) {
        if (token_.kind == Tok::End) Expected("')'");
        value.items.push_back(ParseValue(depth + 1));
      }
      Next();
      return value;
    }
    // ReadBinary scans the characters directly and leaves the closing '}' as token_, which the
    // Next below consumes.
    if (IsSymbol('{')) {
      value.kind = TFormValue::Kind::Binary;
      value.bytes = ReadBinary();
      Next();
      return value;
    }
    // Each item starts with "item" and ends at "end". "<>" gives an empty collection.
    if (IsSymbol('<')) {
      value.kind = TFormValue::Kind::Collection;
      Next();
      while (!IsSymbol('>')) {
        if (!IsKeyword("item")) Expected("'item'");
        Next();
        std::vector<TFormProperty> item;
        while (!IsKeyword("end")) {
          if (token_.kind == Tok::End) Expected("'end'");
          item.push_back(ParseProperty(depth + 1));
        }
        Next();
        value.collection.push_back(std::move(item));
      }
      Next();
      return value;
    }
    // Reached for a symbol that starts no value, such as ')' or '='.
    Expected("Value");
  }

  // Adjacent quoted parts and #codes form one string; "+" joins strings across lines.
  std::string ParseStringExpression() {
    std::string text = token_.text;
    Next();
    while (IsSymbol('+')) {
      Next();
      if (token_.kind != Tok::String) Expected("String");
      text += token_.text;
      Next();
    }
    return text;
  }

  // ---- Lexer

  void SkipBlanks() {
    // Only whitespace is skipped. Lines are counted on '\n' alone, so CRLF counts once and a lone
    // CR does not advance the line.
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') {
        return;
      }
      ++pos_;
    }
  }

  // At the end of the text token_ stays Tok::End, carrying the last line number for the error
  // messages.
  void Next() {
    SkipBlanks();
    token_ = Token();
    token_.line = line_;
    if (pos_ >= text_.size()) return;
    char c = text_[pos_];
    if (IsLetter(c)) {
      LexIdent();
    } else if (IsDigit(c)) {
      LexNumber();
    } else if (c == '$') {
      LexHex();
    } else if (c == '\'' || c == '#') {
      LexString();
    } else if (c == ':' || c == '=' || c == '[' || c == ']' || c == '(' || c == ')' || c == '{' ||
               c == '}' || c == '<' || c == '>' || c == ',' || c == '+' || c == '-') {
      token_.kind = Tok::Symbol;
      token_.text = std::string(1, c);
      ++pos_;
    } else {
      Fail(line_, Format("Invalid character #%d", {std::int64_t{static_cast<unsigned char>(c)}}));
    }
  }

  // A dot is taken only when a letter or underscore follows it. "Font.Name" is one token, while in
  // "Form1." the dot is left over and then fails as an invalid character.
  void LexIdent() {
    std::size_t start = pos_;
    for (;;) {
      while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]))) ++pos_;
      if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsLetter(text_[pos_ + 1])) {
        ++pos_;
        continue;
      }
      break;
    }
    token_.kind = Tok::Ident;
    token_.text = std::string(text_.substr(start, pos_ - start));
  }

  // Traces: "12" is an Integer and "1.5" a Float. In "1." the dot is not taken, because no digit
  // follows, and the check below refuses it. "1e5" is a Float; in "1e" the exponent is not taken,
  // so the 'e' is refused as a letter. "12abc" fails too. A leading '+' is lexed as a symbol, so
  // "+5" is not a value.
  void LexNumber() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    bool isFloat = false;
    if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) {
      isFloat = true;
      ++pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      std::size_t e = pos_ + 1;
      if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
      if (e < text_.size() && IsDigit(text_[e])) {
        isFloat = true;
        pos_ = e;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      }
    }
    if (pos_ < text_.size() && (IsLetter(text_[pos_]) || text_[pos_] == '.')) {
      Fail(line_, "Invalid number");
    }
    std::string_view digits = text_.substr(start, pos_ - start);
    if (isFloat) {
      // The C runtime's strtod, correctly rounded like std::from_chars without the tables
      // std::from_chars brings into every program. The lexer let through digits, one "." and
      // an exponent only; strtod must take them all, so a decimal point other than the "C"
      // locale's "." (a setlocale none of our programs calls) fails here rather than
      // reading another number.
      // A value too small to tell from zero is refused, as one too large is.
      const std::string text(digits);
      char* end = nullptr;
      errno = 0;
      const double value = std::strtod(text.c_str(), &end);
      const bool underflow = errno == ERANGE && value == 0;
      if (end != text.c_str() + text.size() || !std::isfinite(value) || underflow) {
        Fail(line_, "Invalid number");
      }
      token_.kind = Tok::Float;
      token_.number = value;
      return;
    }
    std::int64_t value = 0;
    // Digits beyond INT64_MAX give result_out_of_range. For example, 9223372036854775808 fails.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
      Fail(line_, "Number out of range");
    }
    token_.kind = Tok::Integer;
    token_.integer = value;
  }

  // "$FF" gives 255. A bare "$" and "$FG" are refused, the G because a letter follows the digits.
  // Anything above INT64_MAX fails, so "$FFFFFFFFFFFFFFFF" is out of range although it fits in 64
  // unsigned bits.
  void LexHex() {
    std::size_t start = ++pos_;
    while (pos_ < text_.size() && IsHexDigit(text_[pos_])) ++pos_;
    std::string_view digits = text_.substr(start, pos_ - start);
    if (digits.empty() || (pos_ < text_.size() && IsLetter(text_[pos_]))) {
      Fail(line_, "Invalid hexadecimal number");
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc() || value > static_cast<std::uint64_t>(INT64_MAX)) {
      Fail(line_, "Number out of range");
    }
    token_.kind = Tok::Integer;
    token_.integer = static_cast<std::int64_t>(value);
  }

  // Quoted parts and #codes written with no blanks between them make one token: 'it''s'#13#10'x'.
  // A doubled quote inside a part gives one quote. A part may not cross a line break.
  void LexString() {
    std::string text;
    while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
      if (text_[pos_] == '#') {
        ++pos_;
        int base = 10;
        if (pos_ < text_.size() && text_[pos_] == '$') {
          base = 16;
          ++pos_;
        }
        std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (base == 16 ? IsHexDigit(text_[pos_]) : IsDigit(text_[pos_]))) {
          ++pos_;
        }
        unsigned code = 0;
        auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, code, base);
        // This refuses "#" with no digits, digit runs too long for unsigned, and codes above 255.
        // Each accepted code becomes a single byte, as "#$41" does.
        if (pos_ == start || ec != std::errc() || code > 255) {
          Fail(line_, "Invalid character code in string");
        }
        text += static_cast<char>(code);
        continue;
      }
      ++pos_;  // opening quote
      for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
          Fail(line_, "Unterminated string");
        }
        char c = text_[pos_++];
        if (c == '\'') {
          if (pos_ < text_.size() && text_[pos_] == '\'') {
            text += '\'';
            ++pos_;
            continue;
          }
          break;
        }
        text += c;
      }
    }
    token_.kind = Tok::String;
    token_.text = std::move(text);
  }

  // The current token is "{": reads hex digit pairs (blanks and line breaks between
  // them allowed) up to "}", which becomes the current token.
  std::vector<std::uint8_t> ReadBinary() {
    int line = token_.line;
    std::vector<std::uint8_t> bytes;
    // The high nibble is kept across blanks, so "0A 0B", and even "0 A0B", give the bytes 0x0A and
    // 0x0B.
    int high = -1;
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size()) Fail(line, "'}' expected but end of text found");
      char c = text_[pos_];
      if (c == '}') break;
      if (!IsHexDigit(c)) Fail(line_, "Invalid binary data");
      ++pos_;
      if (high < 0) {
        high = HexValue(c);
      } else {
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + HexValue(c)));
        high = -1;
      }
    }
    if (high >= 0) Fail(line_, "Binary data with an odd number of digits");
    // A '}' token is made by hand and pos_ is moved past it, so the lexer carries on after the
    // block.
    token_ = Token();
    token_.kind = Tok::Symbol;
    token_.text.assign(1, '}');
    token_.line = line_;
    ++pos_;
    return bytes;
  }

  std::string_view text_;
  std::string_view formName_;
  std::size_t pos_ = 0;
  // Counts the '\n' characters passed so far; each token copies it into its own line.
  int line_ = 1;
  Token token_;
};

}  // namespace

// Each call makes its own parser, so calls share no state.
TFormObject ParseFormDescription(std::string_view text, std::string_view formName) {
  Parser parser(text, formName);
  return parser.ParseForm();
}
