/*
 * Checks the text FormatNumber makes from a value and a pattern. A table pins the short patterns,
 * and small tests pin the exponent sign and the non-finite values. The last test uses a pattern
 * that shows fifteen digits and compares it with std::to_chars over edge values and random ones,
 * since the shorter patterns round those same digits.
 */
#include "core/number_pattern.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace morlan {
namespace {

struct PatternCase {
  double value;
  const char* pattern;
  const char* expected;
};

// A 0 in a pattern always shows a digit, a # only one that is needed, and the point stays: 1 gives
// "1." with "#.###". Rounding can carry into the exponent, as 9.9996e9 becomes "1.e+10". A half
// goes up, so 2.5 with "#" gives "3", and a negative value whose digits all round away loses its
// sign.
const PatternCase kCases[] = {
    // "#.###": normalized amplitudes
    {0.75, "#.###", ".75"},
    {1, "#.###", "1."},
    {1.0 / 3, "#.###", ".333"},
    {2.0 / 3, "#.###", ".667"},
    {9.9996, "#.###", "10."},
    {0, "#.###", "."},
    {-0.75, "#.###", "-.75"},
    {-0.0001, "#.###", "."},
    {0.0005, "#.###", ".001"},
    // report and result table
    {42.5, "#.###e+##", "4.25e+1"},
    {1.25e9, "#.###e+##", "1.25e+9"},
    {3e9, "#.###e+##", "3.e+9"},
    {9.9996e9, "#.###e+##", "1.e+10"},
    {1.5e-12, "#.###e+##", "1.5e-12"},
    {-2.5e-3, "#.###e+##", "-2.5e-3"},
    {1e300, "#.###e+##", "1.e+300"},
    {0, "#.###e+##", ".e+0"},
    {0.75, "0.#####", "0.75"},
    {1, "0.#####", "1."},
    {0.123456789, "0.#####", "0.12346"},
    {1.5, "#####0.00#", "1.50"},
    {1.23456, "#####0.00#", "1.235"},
    {0.75, "#.#####", ".75"},
    {1.5, "####0.###", "1.5"},
    {0, "####0.###", "0."},
    {2.5, "##.##", "2.5"},
    {0.004, "##.##", "."},
    {12.345, "##.##", "12.35"},
    // documents
    {0, "0.000e+00", "0.000e+00"},
    {42.5, "0.000e+00", "4.250e+01"},
    {1.25e-9, "0.000e+00", "1.250e-09"},
    {-3e120, "0.000e+00", "-3.000e+120"},
    {7, "####0.0##", "7.0"},
    {2.25, "####0.0##", "2.25"},
    {0.0001, "####0.0##", "0.0"},
    {123456.7891, "####0.0##", "123456.789"},
    {2.5, "##0.0#", "2.5"},
    {0.004, "##0.0#", "0.0"},
    {0.75, "0.00000#", "0.75000"},
    {0.1234567, "0.00000#", "0.123457"},
    {1, "0.00000#", "1.00000"},
    // plots and tables
    {2e-8, "0.00e+00", "2.00e-08"},
    {12.5, "####0.##", "12.5"},
    {1e-3, "0.###e+#", "1.e-3"},
    {0.5, "0.###e+#", "5.e-1"},
    {1.2345, "#0.###", "1.235"},
    {-2.5, "#0.###", "-2.5"},
    {0.0005, "#.###e+#", "5.e-4"},
    {1.25e-8, "#.#e+#", "1.3e-8"},
    {0, "#.#e+#", ".e+0"},
    {100, "##0", "100"},
    {-25, "##0", "-25"},
    {0, "##0", "0"},
    {-3, "#", "-3"},
    {0, "#", ""},
    {2.5, "#", "3"},
    {0.3, "0.#####", "0.3"},
    {1.6e-19, "0.#####", "0."},
};

TEST(FormatNumber, GivesTheTextsOfEveryPatternInUse) {
  for (const auto& c : kCases)
    EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected) << c.value << " with " << c.pattern;
}

TEST(FormatNumber, WritesTheExponentSignOnlyWhenAskedOrNegative) {
  // With "e-" a positive exponent has no sign; "e+" in the table above writes it.
  EXPECT_EQ(FormatNumber(1.25e9, "#.###e-##"), "1.25e9");
  EXPECT_EQ(FormatNumber(1.25e-9, "#.###e-##"), "1.25e-9");
}

TEST(FormatNumber, NamesNonFiniteValues) {
  EXPECT_EQ(FormatNumber(std::nan(""), "0.000e+00"), "NaN");
  EXPECT_EQ(FormatNumber(INFINITY, "#.###"), "Inf");
  EXPECT_EQ(FormatNumber(-INFINITY, "#.###"), "-Inf");
}

TEST(FormatNumber, TakesTheFifteenDigitsOfTheExactValueAsPrintfRoundsThem) {
  // Every digit shown against "%.14e" (to_chars), whose digits the
  // patterns round: random values over all magnitudes and over the range
  // of fitted constants, powers of ten and their neighbours, and halves
  // at the sixteenth digit (which go to the even digit).
  const auto expected = [](double v) {
    // The longest text, such as "-1.79769313486232e+308", has 22 characters. to_chars adds no
    // terminating NUL, so the string is built from the end pointer.
    char buf[40] = {};
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14).ptr;
    return std::string(buf, end);
  };
  // The first two are ties at the sixteenth digit: 100000000000000.5 goes down to ...000 and
  // 100000000000001.5 up to ...002, both even. 999999999999999.5 carries through every digit to
  // 1.00000000000000e+15.
  std::vector<double> values = {100000000000000.5,
                                100000000000001.5,
                                999999999999999.5,
                                9999999999999995.0,
                                0.5,
                                2.5,
                                1e-5,
                                9.9999999999999995e-6,
                                1.7976931348623157e308,
                                4.9e-324,
                                2.2250738585072014e-308};
  for (int k = -30; k <= 30; ++k) {
    // Next to a power of ten the decimal exponent is easiest to get wrong: the double just below
    // 10 still shows as 1.00000000000000e+01.
    const double ten = std::pow(10.0, k);
    values.insert(values.end(), {ten, std::nextafter(ten, 0.0), std::nextafter(ten, 1e300),
                                 ten * 0.99999999999999995, ten * 9.999999999999995});
  }
  std::mt19937_64 random(29);
  for (int i = 0; i < 40000; ++i) {
    double v = 0;
    // Random bits spread the values over all binary exponents; patterns that are NaN, infinite or
    // zero are drawn again.
    do v = std::bit_cast<double>(random());
    while (!std::isfinite(v) || v == 0);
    values.push_back(v);
    // The shift leaves 53 bits, which a double holds exactly; scaling by 2^-90 to 2^29 keeps the
    // value below 2^82, about 4.8e24.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 90));
  }
  // The pattern shows one digit before the point and fourteen after, as `expected` does, so the
  // texts must match whole, sign and exponent included.
  for (const double v : values)
    for (const double signed_ : {v, -v})
      EXPECT_EQ(FormatNumber(signed_, "0.00000000000000e+00"), expected(signed_)) << signed_;
}

}  // namespace
}  // namespace morlan
