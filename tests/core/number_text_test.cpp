#include "core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace morlan {
namespace {

struct NumberCase {
  const char* text;
  double expected;
};

const NumberCase kNumberCases[] = {
    {"", 0},
    {"abc", 0},
    {"12abc", 12},
    {"1.5e-3", 1.5e-3},
    {"  1.5e-3  ", 1.5e-3},
    {"\t1.5e-3", 1.5e-3},
    {"1,5", 1},
    {"1 2 3", 123},
    {"1\n5", 15},
    {"-5", -5},
    {"+5", 5},
    {"- 5", -5},
    {".5", 0.5},
    {"5.", 5},
    {".", 0},
    {"-", 0},
    {"1.2.3", 1.2},
    {"1e3", 1000},
    {"1E3", 1000},
    {"1d3", 1000},
    {"1D-3", 1e-3},
    {"1e", 1},
    {"1e+", 1},
    {"2e+x", 2},
    {"50e-6", 50e-6},
    {"1e+7", 1e7},
    {"&H1F", 31},
    {"&h10", 16},
    {"&HFFFF", -1},
    {"&H10000", 65536},
    {"&O17", 15},
    {"&o777", 511},
    {"&X1", 0},
    {"&H", 0},
    {"1e-400", 0},
};

TEST(LeadingNumber, ReadsTheLongestNumericPrefix) {
  for (const auto& c : kNumberCases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected) << c.text;
}

TEST(LeadingNumber, ReadsHugeExponentsAsInfinity) {
  EXPECT_EQ(LeadingNumber("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("-1e400"), -std::numeric_limits<double>::infinity());
}

TEST(LeadingNumber, IgnoresTheLocaleDecimalSeparator) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
    GTEST_SKIP() << "no German locale on this machine";
  for (const auto& c : kNumberCases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected) << c.text;
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(IsCompleteNumber, AcceptsOneNumberWithBlanksAround) {
  EXPECT_TRUE(IsCompleteNumber("1.5"));
  EXPECT_TRUE(IsCompleteNumber(" 0.0 "));
  EXPECT_TRUE(IsCompleteNumber("-2e-3"));
  EXPECT_TRUE(IsCompleteNumber(".75"));
  EXPECT_FALSE(IsCompleteNumber(""));
  EXPECT_FALSE(IsCompleteNumber("  "));
  EXPECT_FALSE(IsCompleteNumber("1.5x"));
  EXPECT_FALSE(IsCompleteNumber("abc"));
  EXPECT_FALSE(IsCompleteNumber("1 5"));
}

TEST(NearestInteger, RoundsHalvesToEven) {
  const std::pair<double, int> cases[] = {{2.5, 2},    {3.5, 4},    {-2.5, -2}, {0.5, 0},  {1.5, 2},
                                          {2.4999, 2}, {2.5001, 3}, {-0.6, -1}, {100, 100}};
  for (const auto& [x, n] : cases) EXPECT_EQ(NearestInteger(x), n) << x;
  EXPECT_EQ(LeadingInteger("2.5"), 2);
  EXPECT_EQ(LeadingInteger("3.5"), 4);
}

TEST(NearestInteger, SaturatesAndMapsNaNToZero) {
  EXPECT_EQ(NearestInteger(1e300), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(NearestInteger(-1e300), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(NearestInteger(std::nan("")), 0);
}

TEST(Log10, UsesTheProgramsLiteralDivisor) {
  EXPECT_EQ(Log10(0), 0);
  EXPECT_EQ(Log10(-1), 0);
  EXPECT_EQ(Log10(1), 0);
  EXPECT_EQ(Log10(100), std::log(100.0) / 2.302585093);
  EXPECT_LT(Log10(100), 2.0);
  EXPECT_NEAR(Log10(1e-3), -2.99999999999224, 1e-13);
}

TEST(SignBlankText, ReservesABlankForTheSign) {
  const std::pair<double, const char*> cases[] = {{3, " 3"},    {-3, "-3"},       {0, " 0"},
                                                  {12, " 12"},  {101, " 101"},    {2.5, " 2.5"},
                                                  {0.5, " .5"}, {1e20, " 1E+20"}, {-1.25e-7, "-1.25E-07"}};
  for (const auto& [x, text] : cases) EXPECT_EQ(SignBlankText(x), text) << x;
}

}  // namespace
}  // namespace morlan
