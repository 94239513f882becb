/*
 * Checks Format's output for each item form against fixed texts, and checks that wrong kinds,
 * missing arguments and malformed items throw FormatError.
 */
#include "common/format.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(Format, Items) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Fmt("%s and %s", "a", std::string("b")), "a and b"},
      {Fmt("%d", -42), "-42"},
      {Fmt("%6d.", 12345), " 12345."},
      {Fmt("%6d.", 100200), "100200."},
      {Fmt("%6d", 1234567), "1234567"},
      {Fmt("%6.6d", 42), "000042"},
      {Fmt("%6.6d", -42), "-000042"},
      {Fmt("%8d|", -5), "      -5|"},
      {Fmt("%-4d|", 7), "7   |"},
      {Fmt("%f", 0.5333), "0.53"},
      {Fmt("%f", 1.0), "1.00"},
      {Fmt("%f", 0.805), "0.81"},
      {Fmt("%.3f", 2.0), "2.000"},
      {Fmt("%u", -1), "4294967295"},
      {Fmt("%x", 255), "FF"},
      {Fmt("100%%"), "100%"},
      {Fmt("%.3s", "abcdef"), "abc"},
      {Fmt("%1:s-%0:s", "a", "b"), "b-a"},
      {Fmt("<td>%0:d</td>%1:6d.x %1:6d %2:s", 3, 100200, "n"), "<td>3</td>100200.x 100200 n"},
      {Fmt("%1:d %d", 1, 2, 3), "2 3"},
      {Fmt("%D %S", 5, "up"), "5 up"},
  };
  // Each result was formatted when the table was built; here it is only compared.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, BadItemsThrow) {
  // Covers, in order, a text for %d, a number for %s, a second item with no argument, an unknown
  // type and a trailing lone "%".
  EXPECT_THROW(Fmt("%d", "text"), FormatError);
  EXPECT_THROW(Fmt("%s", 5), FormatError);
  EXPECT_THROW(Fmt("%d %d", 5), FormatError);
  EXPECT_THROW(Fmt("%q", 5), FormatError);
  EXPECT_THROW(Fmt("50%"), FormatError);
}

}  // namespace
}  // namespace talvo
