// Exceptions of the component library: a message and a help context, and the
// common failures every program meets (silent abort, conversion, streams).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <initializer_list>
#include <variant>
#include <vector>

// Root of every failure the programs raise. The message is 8-bit ANSI text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message, int helpContext = 0);
  ~Exception() override;

  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  int HelpContext() const noexcept { return helpContext_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  int helpContext_;
};

// Declares an exception class that adds nothing but its name.
#define DECLARE_EXCEPTION(Name, Parent) \
  class Name : public Parent {          \
   public:                              \
    using Parent::Parent;               \
  }

// The silent abort: raised to skip a step; the application shows nothing for it.
class EAbort : public Exception {
 public:
  EAbort();
  using Exception::Exception;
};

// Raises EAbort.
[[noreturn]] void Abort();

DECLARE_EXCEPTION(EConvertError, Exception);
DECLARE_EXCEPTION(EStreamError, Exception);
DECLARE_EXCEPTION(EFileStreamError, EStreamError);
DECLARE_EXCEPTION(EFOpenError, EFileStreamError);    // "Cannot open file \"%s\". %s"
DECLARE_EXCEPTION(EFCreateError, EFileStreamError);  // "Cannot create file \"%s\". %s"
DECLARE_EXCEPTION(EReadError, EStreamError);         // "Stream read error"
DECLARE_EXCEPTION(EWriteError, EStreamError);        // "Stream write error"
DECLARE_EXCEPTION(EResNotFound, Exception);          // "Resource %s not found"
DECLARE_EXCEPTION(EOutOfResources, Exception);       // a window, DC or GDI object could not be made

// One argument of Format: any integer type (signed ones kept as std::int64_t, unsigned
// ones as std::uint64_t, so that size_t and DWORD are no different from int), a
// floating-point number, a text or a character.
struct FormatArg : std::variant<std::int64_t, std::uint64_t, double, std::string_view, char> {
  using Value = std::variant<std::int64_t, std::uint64_t, double, std::string_view, char>;

  template <class I>
  requires std::is_integral_v<I> &&
      (!std::is_same_v<I, bool>)&&(!std::is_same_v<I, char>)FormatArg(I value)
      : Value(std::is_signed_v<I> ? Value(static_cast<std::int64_t>(value))
                                  : Value(static_cast<std::uint64_t>(value))) {}
  FormatArg(char value) : Value(value) {}
  FormatArg(double value) : Value(value) {}
  FormatArg(std::string_view value) : Value(value) {}
  FormatArg(const char* value) : Value(std::string_view(value)) {}
  FormatArg(const std::string& value) : Value(std::string_view(value)) {}
};

// Formats like the classic library's Format: %s %d %u %x %X %f %e %g %c %p %%,
// with optional index ("%1:s"), "-" flag, width and precision ("%-8.3f", "%*d" is
// not supported). A placeholder that has no argument, or whose kind does not fit
// its argument, raises EConvertError and never reads past the argument list.
std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

// One placeholder of a format text: the index of the argument it takes and its type
// letter in lower case ('s', 'd', ...; unknown letters as they are).
struct FormatPlaceholder {
  std::size_t argument;
  char type;
  bool operator==(const FormatPlaceholder&) const = default;
};
// The placeholders of format in text order, read as Format reads them (so a text
// whose arguments another text must fit can be checked before formatting). Raises
// EConvertError for a malformed placeholder, as Format does.
std::vector<FormatPlaceholder> FormatPlaceholders(std::string_view format);
