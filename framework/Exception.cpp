// Exceptions of the component library and Format, the classic placeholder formatter.
#include "framework/Exception.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

Exception::Exception(std::string message, int helpContext)
    : message_(std::move(message)), helpContext_(helpContext) {}

Exception::~Exception() = default;

EAbort::EAbort() : Exception("Operation aborted") {}

void Abort() { throw EAbort(); }

namespace {

// Widths and precisions come from format texts that may be translated, so they
// are bounded rather than trusted.
constexpr int kMaxWidth = 1024;

[[noreturn]] void Invalid(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(std::string_view format) {
  throw EConvertError("No argument for format '" + std::string(format) + "'");
}

struct Placeholder {
  bool left = false;
  int width = -1;
  int precision = -1;
  char type = 0;
};

std::string Digits(std::uint64_t value, int base, bool upper) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  (void)ec;
  std::string digits(buffer, end);
  if (upper) {
    for (char& c : digits) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return digits;
}

// Integers: precision is the minimum number of digits (zero-padded after the sign).
std::string FormatInteger(const FormatArg& arg, char type, int precision, std::string_view format) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (const auto* s = std::get_if<std::int64_t>(&arg)) {
    if (type == 'd' && *s < 0) {
      negative = true;
      magnitude = 0 - static_cast<std::uint64_t>(*s);
    } else {
      magnitude = static_cast<std::uint64_t>(*s);  // %u/%x show the two's complement
    }
  } else if (const auto* u = std::get_if<std::uint64_t>(&arg)) {
    magnitude = *u;
  } else {
    Invalid(format);
  }
  // Hex digits are upper case for %x and %X alike, as in the classic formatter.
  std::string digits = type == 'x' ? Digits(magnitude, 16, true) : Digits(magnitude, 10, false);
  if (precision > static_cast<int>(digits.size())) {
    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
  }
  return negative ? "-" + digits : digits;
}

// Floating-point digits come from the C runtime's printf, correctly rounded like
// std::to_chars but without the several hundred kilobytes of tables std::to_chars brings into
// every program. Its decimal point is the "C" locale's ".", which a Windows program keeps
// unless it calls setlocale (ours never do).
std::string PrintScientific(double value, int precision) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
  return std::string(buffer, static_cast<std::size_t>(length < 0 ? 0 : length));
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// "%e": d.ddd...E+ddd with precision significant digits (default 15).
std::string FormatExponent(double value, int precision) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  const std::string text = PrintScientific(value, precision - 1);
  std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  char sign = text[e + 1];
  std::string exponent = text.substr(e + 2);
  while (exponent.size() < 3) exponent.insert(0, 1, '0');
  return mantissa + "E" + sign + exponent;
}

// "%g": the shortest of fixed and exponent form with at most precision significant
// digits (default 15), trailing zeros dropped; exponent form for very large or
// small magnitudes ("1E-7", "1.5E20").
std::string FormatGeneral(double value, int precision) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 1 || precision > 18) precision = 15;
  if (value == 0) return "0";
  const std::string text = PrintScientific(value, precision - 1);
  std::size_t e = text.find('e');
  int exponent = std::stoi(text.substr(e + 1));
  std::string mantissa = text.substr(0, e);
  bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string result;
  if (exponent >= precision || exponent < -5) {
    result = digits.substr(0, 1);
    if (digits.size() > 1) result += "." + digits.substr(1);
    result += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    result = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      result = digits + std::string(intDigits - digits.size(), '0');
    } else {
      result = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  }
  return negative ? "-" + result : result;
}

// "%f": fixed with precision decimals (default 2).
std::string FormatFixed(double value, int precision) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 0) precision = 2;
  if (precision > 18) precision = 18;
  // Large magnitudes in fixed form can take hundreds of characters.
  std::vector<char> buffer(400);
  const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
  if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return FormatExponent(value, 15);
  }
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// "%n": fixed form with "," between groups of three integer digits.
std::string GroupThousands(std::string fixed) {
  std::size_t begin = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
  std::size_t end = fixed.find('.');
  if (end == std::string::npos) end = fixed.size();
  if (end - begin < 4 || fixed[begin] < '0' || fixed[begin] > '9') return fixed;
  for (std::size_t i = end; i > begin + 3; i -= 3) fixed.insert(i - 3, 1, ',');
  return fixed;
}

std::string FormatOne(const Placeholder& placeholder, const FormatArg& arg,
                      std::string_view format) {
  switch (placeholder.type) {
    case 'd':
    case 'u':
    case 'x':
      return FormatInteger(arg, placeholder.type, placeholder.precision, format);
    case 'n': {
      double value = 0;
      if (const auto* d = std::get_if<double>(&arg)) {
        value = *d;
      } else if (const auto* s = std::get_if<std::int64_t>(&arg)) {
        value = static_cast<double>(*s);
      } else if (const auto* u = std::get_if<std::uint64_t>(&arg)) {
        value = static_cast<double>(*u);
      } else {
        Invalid(format);
      }
      return GroupThousands(FormatFixed(value, placeholder.precision));
    }
    case 'f':
    case 'e':
    case 'g': {
      const auto* value = std::get_if<double>(&arg);
      if (value == nullptr) Invalid(format);
      if (placeholder.type == 'f') return FormatFixed(*value, placeholder.precision);
      if (placeholder.type == 'e')
        return FormatExponent(*value, placeholder.precision < 0 ? 15 : placeholder.precision);
      return FormatGeneral(*value, placeholder.precision);
    }
    case 's': {
      std::string text;
      if (const auto* s = std::get_if<std::string_view>(&arg)) {
        text = std::string(*s);
      } else if (const auto* c = std::get_if<char>(&arg)) {
        text = std::string(1, *c);
      } else {
        Invalid(format);
      }
      if (placeholder.precision >= 0 &&
          static_cast<std::size_t>(placeholder.precision) < text.size()) {
        text.resize(static_cast<std::size_t>(placeholder.precision));
      }
      return text;
    }
    case 'c': {
      if (const auto* c = std::get_if<char>(&arg)) return std::string(1, *c);
      Invalid(format);
    }
    case 'p': {
      std::uint64_t value = 0;
      if (const auto* u = std::get_if<std::uint64_t>(&arg)) {
        value = *u;
      } else if (const auto* s = std::get_if<std::int64_t>(&arg)) {
        value = static_cast<std::uint64_t>(*s);
      } else {
        Invalid(format);
      }
      std::string digits = Digits(value, 16, true);
      std::size_t wanted = sizeof(void*) * 2;
      if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), '0');
      return digits;
    }
    default:
      Invalid(format);
  }
}

// Reads a decimal number at format[pos]; -1 when there is none.
int ReadNumber(std::string_view format, std::size_t& pos) {
  if (pos >= format.size() || format[pos] < '0' || format[pos] > '9') return -1;
  int value = 0;
  while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
    value = value * 10 + (format[pos] - '0');
    if (value > kMaxWidth) Invalid(format);
    ++pos;
  }
  return value;
}

// Reads the placeholder after a "%" at format[pos] (not "%%"): its argument index
// (explicit "%1:s", else next) and its settings; moves pos past it and next on to
// the argument after it.
Placeholder ReadPlaceholder(std::string_view format, std::size_t& pos, std::size_t& next,
                            std::size_t& argument) {
  // %[index:][-][width][.precision]type
  Placeholder placeholder;
  std::size_t start = pos;
  int number = ReadNumber(format, pos);
  if (number >= 0 && pos < format.size() && format[pos] == ':') {
    next = static_cast<std::size_t>(number);
    ++pos;
  } else {
    pos = start;
  }
  if (pos < format.size() && format[pos] == '-') {
    placeholder.left = true;
    ++pos;
  }
  if (pos < format.size() && format[pos] == '*') Invalid(format);
  placeholder.width = ReadNumber(format, pos);
  if (pos < format.size() && format[pos] == '.') {
    ++pos;
    if (pos < format.size() && format[pos] == '*') Invalid(format);
    placeholder.precision = ReadNumber(format, pos);
    if (placeholder.precision < 0) placeholder.precision = 0;
  }
  if (pos >= format.size()) Invalid(format);
  char type = format[pos++];
  // Type letters ignore case ("%S" is "%s").
  placeholder.type = (type >= 'A' && type <= 'Z') ? static_cast<char>(type - 'A' + 'a') : type;
  argument = next++;
  return placeholder;
}

// Walks format: literal text goes to literal, each placeholder to placeholderFound.
template <class Literal, class Found>
void WalkFormat(std::string_view format, Literal&& literal, Found&& placeholderFound) {
  std::size_t next = 0;
  std::size_t pos = 0;
  while (pos < format.size()) {
    char c = format[pos++];
    if (c != '%') {
      literal(c);
      continue;
    }
    if (pos >= format.size()) Invalid(format);
    if (format[pos] == '%') {
      literal('%');
      ++pos;
      continue;
    }
    std::size_t argument = 0;
    Placeholder placeholder = ReadPlaceholder(format, pos, next, argument);
    placeholderFound(placeholder, argument);
  }
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  const FormatArg* argv = args.begin();
  const std::size_t argc = args.size();
  std::string out;
  WalkFormat(
      format, [&](char c) { out += c; },
      [&](const Placeholder& placeholder, std::size_t argument) {
        if (argument >= argc) NoArgument(format);
        std::string text = FormatOne(placeholder, argv[argument], format);
        if (placeholder.width > static_cast<int>(text.size())) {
          std::string pad(static_cast<std::size_t>(placeholder.width) - text.size(), ' ');
          text = placeholder.left ? text + pad : pad + text;
        }
        out += text;
      });
  return out;
}

std::vector<FormatPlaceholder> FormatPlaceholders(std::string_view format) {
  std::vector<FormatPlaceholder> placeholders;
  WalkFormat(
      format, [](char) {},
      [&](const Placeholder& placeholder, std::size_t argument) {
        placeholders.push_back({argument, placeholder.type});
      });
  return placeholders;
}
