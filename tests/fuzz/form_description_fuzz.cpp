// Fuzz target over the form-description parser: any text either parses into a tree
// whose lines stay within the text, or is refused with EFormError. Run on files to
// replay them: form_description_fuzz FILE...
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/FormReader.h"

namespace {

void CheckLines(const TFormObject& object, int lines) {
  if (object.line < 1 || object.line > lines) std::abort();
  for (const TFormProperty& property : object.properties) {
    if (property.line < object.line || property.line > lines) std::abort();
  }
  for (const TFormObject& child : object.children) CheckLines(child, lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  try {
    CheckLines(ParseFormDescription(text, "Fuzz"), lines);
  } catch (const EFormError&) {
  }
  return 0;
}
