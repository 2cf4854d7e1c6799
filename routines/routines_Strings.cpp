// Text routines for paths and separated lists.
#include "routines/routines_Strings.h"

#include <charconv>
#include <climits>

#include "framework/Strings.h"

std::string AddTrailingBackslash(std::string_view text) {
  std::string result(text);
  // The empty text is left as it is so that it never turns into the root "\"; "C:\A" becomes
  // "C:\A\".
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

std::string RemoveTrailingBackslash(std::string_view text) {
  if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return std::string(text);
}

std::int32_t CountTokens(std::string_view text, char separator) {
  std::int32_t count = 0;
  for (char c : text) {
    if (c == separator) ++count;
  }
  // Each separator closes one token, and an unclosed last token adds one more: "a,b" gives 2,
  // "a,b," gives 2 and ",a" gives 2.
  if (!text.empty() && text.back() != separator) ++count;
  return count;
}

std::string GetToken(std::string_view text, std::int32_t index, char separator) {
  std::string_view rest = text;
  // Cuts the text after one separator per skipped token. For "a,b,c" with index 3 two cuts leave
  // "c"; an index of 1 or less cuts nothing.
  for (std::int32_t i = 1; i < index; ++i) {
    const auto at = rest.find(separator);
    if (at == std::string_view::npos) return std::string();
    rest.remove_prefix(at + 1);
  }
  // With no separator left, find gives npos and substr takes the rest of the text.
  return std::string(rest.substr(0, rest.find(separator)));
}

void SplitString(std::string_view text, char separator, TStrings& list) {
  list.Clear();
  const std::int32_t count = CountTokens(text, separator);
  // Each token is found again by scanning from the start of the text.
  for (std::int32_t i = 1; i <= count; ++i) list.Add(GetToken(text, i, separator));
}

std::string TextAfterColon(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::string(text);
  return std::string(text.substr(colon + 1));
}

std::string MakeValidFileName(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    // Dropped characters leave nothing in their place, while "/" keeps a break in the name: "a/b"
    // gives "a-b" and "a:b" gives "ab".
    switch (c) {
      case '/':
        result += '-';
        break;
      case '"':
      case '*':
      case ':':
      case ';':
      case '<':
      case '>':
      case '?':
      case '\\':
      case '|':
        break;
      default:
        result += c;
    }
  }
  return result;
}

std::optional<std::int32_t> StrictInt32(std::string_view text) {
  bool negative = false;
  // The sign is taken here because from_chars accepts no "+"; what remains must begin with a
  // digit.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars would take a second sign; only digits may follow.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // Parsing into 64 bits lets the range check catch 2147483648 rather than an overflow, while
  // "-2147483648" still gives INT32_MIN. Digits beyond 64 bits make from_chars report out of
  // range, which gives nullopt.
  std::int64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The cast keeps bytes from 0x80 up, which are negative as a signed char, from counting as blanks.
bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
  return text;
}

bool IsBlank(std::string_view text) { return Trimmed(text).empty(); }

unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + ('a' - 'A'));
  // The capitals 0xC0 to 0xDE sit 0x20 below their small letters; 0xD7 is the multiplication sign
  // and has no small form.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A:  // S caron
    case 0x8C:  // OE
    case 0x8E:  // Z caron
      // These capitals sit 0x10 below their small forms, so 0x8A becomes 0x9A.
      return static_cast<unsigned char>(c + 0x10);
    case 0x9F:  // Y diaeresis
      return 0xFF;
    default:
      return c;
  }
}

bool SameFoldedText(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different lengths can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

namespace {

// Where the last name of a path begins: after its last "\", "/" or ":".
std::size_t LastNameStart(std::string_view path) {
  // The colon counts as a separator, so in "C:a.txt" the name starts after it.
  const auto separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// Where the extension begins; path.size() when there is none.
std::size_t ExtensionStart(std::string_view path) {
  const auto dot = path.rfind('.');
  // A dot before the last separator lies in a folder name: "C:\v1.2\readme" has no extension.
  if (dot == std::string_view::npos || dot < LastNameStart(path)) return path.size();
  return dot;
}

}  // namespace

std::string ExtractFileExt(std::string_view path) {
  return std::string(path.substr(ExtensionStart(path)));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  // "a.txt" with ".bak" gives "a.bak"; "readme" gives "readme.bak".
  std::string result(path.substr(0, ExtensionStart(path)));
  result += extension;
  return result;
}

std::string ExtractFilePath(std::string_view path) {
  // The separator stays with the folder: "C:\A\b.txt" gives "C:\A\".
  return std::string(path.substr(0, LastNameStart(path)));
}
