// Text routines for paths and separated lists.
#include "routines/routines_Strings.h"

#include "framework/Strings.h"

std::string AddTrailingBackslash(std::string_view text) {
  std::string result(text);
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
  if (!text.empty() && text.back() != separator) ++count;
  return count;
}

std::string GetToken(std::string_view text, std::int32_t index, char separator) {
  std::string_view rest = text;
  for (std::int32_t i = 1; i < index; ++i) {
    const auto at = rest.find(separator);
    if (at == std::string_view::npos) return std::string();
    rest.remove_prefix(at + 1);
  }
  return std::string(rest.substr(0, rest.find(separator)));
}

void SplitString(std::string_view text, char separator, TStrings& list) {
  list.Clear();
  const std::int32_t count = CountTokens(text, separator);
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
