/*
 * Runs ReadDelimitedText over tables of text that differ in separator, header, time unit and
 * comments, and compares the curves with the expected names, counts and channel width. A second
 * table holds inputs that must be refused, with a part of the message each must give. Both tables
 * carry a short description that is printed when a case fails.
 */
#include "decays/delimited_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace morlan {
namespace {

// Relative, because widths come from decimal times and unit factors that binary doubles cannot
// hold exactly.
constexpr double kRelTol = 1e-12;

struct Layout {
  const char* what;
  std::string text;
  std::vector<std::string> names;           // of the curves, after "d.txt:"
  std::vector<std::vector<double>> counts;  // per curve
  // Unset when the text gives no time axis, as with a plain index column.
  std::optional<double> widthNs;
};

TEST(DelimitedText, ReadsTheLayoutsOfTheCommonExports) {
  // Widths are the step of the time column converted to ns: 16 ps gives 0.016, 0.001 µs gives 1
  // and 2e-11 s gives 0.02. Without a header, a first column of 0, 0.25, 0.5 counts as time, but
  // 0, 1, 2 counts as channel numbers and is dropped without giving a width. Columns without
  // usable names are named by their number in the file, so dropping the first leaves 2 and 3.
  const std::vector<Layout> cases = {
      {"tabs with a header naming the time in ns",
       "Time (ns)\tIRF\tDecay\n0\t1\t10\n0.05\t2\t20\n0.1\t3\t30\n",
       {"IRF", "Decay"},
       {{1, 2, 3}, {10, 20, 30}},
       0.05},
      {"commas, comment lines, the time in ps and CR LF",
       "# exported\r\n# 3 channels\r\ntime[ps],counts\r\n0,5\r\n16,6\r\n32,7\r\n",
       {"counts"},
       {{5, 6, 7}},
       0.016},
      {"semicolons with decimal commas and the time in µs",
       "t/\xC2\xB5s;A;B\n0,000;1,5;2\n0,001;2,5;3\n0,002;3,5;4\n",
       {"A", "B"},
       {{1.5, 2.5, 3.5}, {2, 3, 4}},
       1.0},
      {"blanks and a unit word after the name, in seconds",
       "Time (s)   Counts\n0.0   4\n2e-11   5\n4e-11   6\n",
       {"Counts"},
       {{4, 5, 6}},
       0.02},
      {"a time header without a unit is in ns",
       "Time,Counts\n1,4\n1.5,5\n2,6\n",
       {"Counts"},
       {{4, 5, 6}},
       0.5},
      {"no header: an evenly rising first column is time in ns",
       "0.00 10 11\n0.25 12 13\n0.50 14 15\n",
       {"2", "3"},
       {{10, 12, 14}, {11, 13, 15}},
       0.25},
      {"no header: channel numbers are an index, not time",
       "0,10\n1,12\n2,9\n",
       {"2"},
       {{10, 12, 9}},
       std::nullopt},
      {"a channel column in the header is dropped",
       "Channel\tDecay\n0\t10\n1\t12\n2\t9\n",
       {"Decay"},
       {{10, 12, 9}},
       std::nullopt},
      {"one column of counts, non-integer, trailing separators",
       "IRF scaled\n0.5,\n1.25,\n0.75,\n",
       {"IRF scaled"},
       {{0.5, 1.25, 0.75}},
       std::nullopt},
      {"a header whose names do not match the columns is no header",
       "my data set\n10 11\n12 13\n11 9\n",
       {"1", "2"},
       {{10, 12, 11}, {11, 13, 9}},
       std::nullopt},
      {"blank lines and comments between the data", "0 1\n\n# gap\n0.1 2\n0.2 3\n", {"2"}, {{1, 2, 3}}, 0.1},
  };
  for (const Layout& c : cases) {
    const DecayRead read = ReadDelimitedText(c.text, "d.txt");
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error;
    // Fatal, since the loop below indexes the curves by the expected names.
    ASSERT_EQ(read.curves.size(), c.names.size()) << c.what;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const DecayCurve& curve = read.curves[i];
      EXPECT_EQ(curve.name, "d.txt:" + c.names[i]) << c.what;
      EXPECT_EQ(curve.counts, c.counts[i]) << c.what;
      EXPECT_FALSE(curve.repetitionRateHz) << c.what;
      // Also fatal: the width is dereferenced below whenever one is expected.
      ASSERT_EQ(curve.channelWidthNs.has_value(), c.widthNs.has_value()) << c.what;
      if (c.widthNs) {
        EXPECT_NEAR(*curve.channelWidthNs, *c.widthNs, kRelTol * *c.widthNs) << c.what;
      }
    }
  }
}

TEST(DelimitedText, ACurveIsAlsoKnownByItsColumnNumberInTheFile) {
  const DecayRead read = ReadDelimitedText("Time\tIRF\tDecay\n0\t1\t2\n1\t1\t2\n", "d.txt");
  ASSERT_TRUE(read.ok()) << read.error;
  // The time column is counted although it gives no curve, so the first curve is number 2.
  EXPECT_EQ(read.curves[0].number, "2");
  EXPECT_EQ(read.curves[1].number, "3");
}

struct Refusal {
  const char* what;
  std::string text;
  const char* says;
};

TEST(DelimitedText, RefusesWhatItCannotReadNamingTheLine) {
  const std::vector<Refusal> cases = {
      {"no numbers at all", "hello\nworld\n", "d.txt: no line of numbers"},
      {"the empty file", "", "d.txt: no line of numbers"},
      {"a short row", "1,2\n3,4\n5\n", "d.txt: line 3: expected 2 numbers separated by commas"},
      {"a word among the data", "0\t1\n1\tx\n", "d.txt: line 2: expected 2 numbers"},
      {"a footer after the data", "1\n2\nend\n", "d.txt: line 3: expected 1 number"},
      {"a negative count", "Time,A\n0,1\n1,-2\n", "d.txt: line 3: column 2: a count cannot be negative"},
      {"an uneven time axis", "Time,A\n0,1\n1,1\n3,1\n", "line 2: the time column does not rise"},
      {"a step in s too large for ns", "Time (s),A\n0,1\n1e300,1\n", "expected a channel width above 0"},
      {"a time axis and nothing else", "Time (ns)\n0\n1\n", "expected a column of counts"},
      {"not a number: infinity", "1\ninf\n", "d.txt: line 2: expected 1 number"},
  };
  for (const Refusal& c : cases) {
    const DecayRead read = ReadDelimitedText(c.text, "d.txt");
    EXPECT_FALSE(read.ok()) << c.what;
    // A refusal must not hand over the curves read before the bad line.
    EXPECT_TRUE(read.curves.empty()) << c.what;
    EXPECT_NE(read.error.find(c.says), std::string::npos) << c.what << ": " << read.error;
  }
}

}  // namespace
}  // namespace morlan
