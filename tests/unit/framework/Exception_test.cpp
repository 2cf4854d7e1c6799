// Tests of the exception classes and Format.
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// In the error table, expected is a piece of the exception's message and not the whole output.
struct FormatCase {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;
};

// Format takes an initializer_list; the table keeps vectors, so expand them here.
std::string FormatVector(const char* format, const std::vector<FormatArg>& a) {
  // An initializer_list has a fixed length, so each table size needs its own call; a row with more
  // than three arguments fails the test.
  switch (a.size()) {
    case 0:
      return Format(format, {});
    case 1:
      return Format(format, {a[0]});
    case 2:
      return Format(format, {a[0], a[1]});
    case 3:
      return Format(format, {a[0], a[1], a[2]});
    default:
      ADD_FAILURE() << "table case with too many arguments";
      return {};
  }
}

using I = std::int64_t;
using U = std::uint64_t;
using S = std::string_view;

TEST(FormatTest, FormatsEachPlaceholderKind) {
  // Precision means different things by kind: for %d and %x it pads with zeros ("%.4d" of -42 is
  // "-0042"); for %s it cuts; for %e it counts significant digits ("%.3e" of 1234.5 is
  // "1.23E+003"); for %f and %n it counts decimals, with 2 by default. Width only pads and never
  // cuts ("[%2s]"). %u of I(-1) gives 2^64 - 1. After an indexed placeholder, a plain one takes
  // the next argument, so "%1:s %s" gives b then c.
  const FormatCase cases[] = {
      {"plain text", {}, "plain text"},
      {"100%%", {}, "100%"},
      {"%s", {S("abc")}, "abc"},
      {"[%5s]", {S("abc")}, "[  abc]"},
      {"[%-5s]", {S("abc")}, "[abc  ]"},
      {"[%.2s]", {S("abc")}, "[ab]"},
      {"[%2s]", {S("abcdef")}, "[abcdef]"},
      {"%s", {'x'}, "x"},
      {"%S", {S("upper type letter")}, "upper type letter"},
      {"%d", {I(42)}, "42"},
      {"%d", {I(-42)}, "-42"},
      {"%d", {I(std::numeric_limits<std::int64_t>::min())}, "-9223372036854775808"},
      {"%d", {U(7)}, "7"},
      {"[%5d]", {I(42)}, "[   42]"},
      {"[%-5d]", {I(42)}, "[42   ]"},
      {"%.4d", {I(42)}, "0042"},
      {"%.4d", {I(-42)}, "-0042"},
      {"[%7.4d]", {I(42)}, "[   0042]"},
      {"%u", {U(std::numeric_limits<std::uint64_t>::max())}, "18446744073709551615"},
      {"%u", {I(-1)}, "18446744073709551615"},
      {"%x", {I(255)}, "FF"},
      {"%X", {I(48879)}, "BEEF"},
      {"%.4x", {I(255)}, "00FF"},
      {"%f", {3.14159}, "3.14"},
      {"%.3f", {3.14159}, "3.142"},
      {"%.0f", {1234.7}, "1235"},
      {"[%8.2f]", {-1.5}, "[   -1.50]"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {1234.5}, "1.23E+003"},
      {"%.2e", {0.000123}, "1.2E-004"},
      // Digits are those of the exact binary value, rounded once, ties to even: 0.1 is
      // 0.1000000000000000055..., 2^70 has 22 digits, 0.25 and 1.005 round as stored.
      {"%.18e", {0.1}, "1.00000000000000006E-001"},
      {"%.0f", {1180591620717411303424.0}, "1180591620717411303424"},
      {"%.1f", {0.25}, "0.2"},
      {"%.2f", {1.005}, "1.00"},
      {"%g", {1234.5}, "1234.5"},
      {"%g", {100.0}, "100"},
      {"%g", {0.1}, "0.1"},
      {"%g", {-0.25}, "-0.25"},
      {"%g", {1e20}, "1E20"},
      {"%g", {1e-7}, "1E-7"},
      {"%g", {0.0}, "0"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%0.0n", {1234567.0}, "1,234,567"},
      {"%.0n", {I(999)}, "999"},
      {"%.0n", {I(1000)}, "1,000"},
      {"%n", {-1234.5}, "-1,234.50"},
      {"%c", {'A'}, "A"},
      {"%1:s %0:s", {S("a"), S("b")}, "b a"},
      {"%1:s %s", {S("a"), S("b"), S("c")}, "b c"},
      {"%0:s-%0:s", {S("x")}, "x-x"},
      {"%s is %d years", {S("Ann"), I(7)}, "Ann is 7 years"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatVector(c.format, c.args), c.expected);
  }
}

// The six values use six different integer types in one call.
TEST(FormatTest, TakesEveryIntegerType) {
  // size_t and DWORD (unsigned long) are the types whose width differs between the builds.
  const std::size_t size = 4000000000u;
  const unsigned long dword = 4294967295ul;
  const unsigned short word = 65535;
  const std::uint8_t byte = 200;
  const short negative = -32768;
  const long longValue = -7;
  EXPECT_EQ(Format("%u %u %d %d %d %d", {size, dword, word, byte, negative, longValue}),
            "4000000000 4294967295 65535 200 -32768 -7");
  EXPECT_EQ(Format("%x", {std::uint64_t{0xFFFFFFFFFFFFFFFFull}}), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format("%d", {std::numeric_limits<std::int64_t>::min()}), "-9223372036854775808");
  // A char and a character pointer both count as text.
  EXPECT_EQ(Format("%c%s", {'k', "estrel"}), "kestrel");
}

TEST(FormatTest, PointerHasAllDigitsOfAnAddress) {
  std::string text = Format("%p", {U(0xABC)});
  // The text has two hex digits per byte of a pointer, so 0xABC is padded with zeros and ends in
  // "0ABC".
  EXPECT_EQ(text.size(), sizeof(void*) * 2);
  EXPECT_EQ(text.substr(text.size() - 4), "0ABC");
}

TEST(FormatTest, NonFiniteFloats) {
  // Each of f, g and e writes the same words for infinity and NaN.
  EXPECT_EQ(Format("%f", {std::numeric_limits<double>::infinity()}), "INF");
  EXPECT_EQ(Format("%g", {-std::numeric_limits<double>::infinity()}), "-INF");
  EXPECT_EQ(Format("%e", {std::numeric_limits<double>::quiet_NaN()}), "NAN");
}

TEST(FormatTest, RaisesConvertErrorForBadPlaceholders) {
  // Refused here: a string of two characters for %c, a double for %x, a * for width or precision,
  // a width too large, and a type letter Format does not take. "%1:s %s" with two arguments asks
  // for argument 2. The message names the whole format.
  const FormatCase cases[] = {
      {"%d", {S("text")}, "invalid or incompatible"},
      {"%s", {I(1)}, "invalid or incompatible"},
      {"%f", {I(1)}, "invalid or incompatible"},
      {"%c", {S("ab")}, "invalid or incompatible"},
      {"%x", {2.5}, "invalid or incompatible"},
      {"%q", {I(1)}, "invalid or incompatible"},
      {"%*d", {I(5), I(1)}, "invalid or incompatible"},
      {"%.*f", {I(5), 1.0}, "invalid or incompatible"},
      {"ends with %", {}, "invalid or incompatible"},
      {"%5", {I(1)}, "invalid or incompatible"},
      {"%99999d", {I(1)}, "invalid or incompatible"},
      {"%d %d", {I(1)}, "No argument for format '%d %d'"},
      {"%s", {}, "No argument"},
      {"%2:s", {S("a"), S("b")}, "No argument"},
      {"%1:s %s", {S("a"), S("b")}, "No argument"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    // Only EConvertError is caught; any other exception leaves the loop and fails the test.
    try {
      FormatVector(c.format, c.args);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
    }
  }
}

TEST(FormatTest, ListsThePlaceholdersAsFormatReadsThem) {
  using P = FormatPlaceholder;
  // Each entry is an argument index and a lower-case type letter: %D is listed as 'd', and a plain
  // placeholder after "%1:" or "%0:" takes the index after it. "%5:q" is listed even though Format
  // refuses 'q'.
  const struct {
    const char* format;
    std::vector<FormatPlaceholder> placeholders;
  } cases[] = {
      {"no placeholders, 100%% sure", {}},
      {"%s copied %d of %D", {P{0, 's'}, P{1, 'd'}, P{2, 'd'}}},
      {"%1:s %0:-8.3f %s %x", {P{1, 's'}, P{0, 'f'}, P{1, 's'}, P{2, 'x'}}},
      {"%5:q", {P{5, 'q'}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatPlaceholders(c.format), c.placeholders);
  }
  // A % at the end and a * are refused here as they are in Format.
  EXPECT_THROW(FormatPlaceholders("50%"), EConvertError);
  EXPECT_THROW(FormatPlaceholders("%*d"), EConvertError);
}

TEST(ExceptionTest, CarriesMessageAndHelpContext) {
  Exception e("Something failed", 17);
  EXPECT_EQ(e.Message(), "Something failed");
  EXPECT_STREQ(e.what(), "Something failed");
  EXPECT_EQ(e.HelpContext(), 17);
  e.SetMessage("Changed");
  // what() follows SetMessage instead of keeping the first text.
  EXPECT_STREQ(e.what(), "Changed");
}

TEST(ExceptionTest, AbortRaisesTheSilentException) {
  try {
    Abort();
    FAIL() << "Abort returned";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(), "Operation aborted");
  }
  // The library's error classes are not silent aborts, and the other way round.
  EXPECT_THROW(throw EReadError("Stream read error"), EStreamError);
  bool caughtAsAbort = false;
  // EConvertError passes the EAbort handler and is caught as a plain Exception.
  try {
    throw EConvertError("x");
  } catch (const EAbort&) {
    caughtAsAbort = true;
  } catch (const Exception&) {
  }
  EXPECT_FALSE(caughtAsAbort);
}

}  // namespace
