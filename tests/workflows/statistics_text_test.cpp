/*
 * Checks that fit statistics survive being turned into text. A two-constant line fit supplies
 * statistics with nothing missing; the test splits the tab-separated text into lines and fields,
 * parses the numbers back and compares them with their source. The correlations are then checked
 * again as table rows.
 */
#include "workflows/statistics_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace morlan {
namespace {

// A straight line a + b x through ten points off it by a few hundredths:
// statistics with every number present.
FitStatistics LineStatistics() {
  const std::vector<double> offsets = {0.03, -0.02, 0.01, -0.04, 0.02, 0.05, -0.01, -0.03, 0.04, -0.02};
  LeastSquaresProblem lsq;
  lsq.names = {"a", "b"};
  lsq.fit.points = offsets.size();
  lsq.fit.params = {{1}, {2}};
  // Residuals are model minus data for the points from begin up to, not including, end, written
  // from out[0]. At a = 1 and b = 2 the line cancels and leaves minus the offset, -0.03 for the
  // first point.
  lsq.fit.residuals = [offsets](std::span<const double> theta, std::size_t begin, std::size_t end,
                                double* out) {
    for (std::size_t i = begin; i < end; ++i) {
      const double x = static_cast<double>(i);
      out[i - begin] = theta[0] + theta[1] * x - (1 + 2 * x + offsets[i]);
    }
  };
  return ComputeFitStatistics(lsq, {});
}

TEST(StatisticsText, CopiesTheConstantsAndTheirCorrelationsAsTabSeparatedText) {
  const FitStatistics st = LineStatistics();
  const std::string text = ParametersTsv(st);
  std::vector<std::string> lines;
  // Only text ended by CR LF counts as a line. The 7 expected are two headings, two constants, a
  // blank line and two matrix rows.
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "constant\tvalue\tstandard error\t95 % low\t95 % high");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "correlation\ta\tb");
  // Every number reads back as the statistic itself.
  for (std::size_t k = 0; k < 2; ++k) {
    const ParameterStatistics& p = st.parameters[k];
    std::vector<double> fields;
    std::size_t at = lines[1 + k].find('\t');
    EXPECT_EQ(lines[1 + k].substr(0, at), p.name);
    while (at != std::string::npos) {
      // stod stops at the next tab, so one field is parsed per pass although the substring runs to
      // the end of the line.
      fields.push_back(std::stod(lines[1 + k].substr(at + 1)));
      at = lines[1 + k].find('\t', at + 1);
    }
    EXPECT_EQ(fields, (std::vector<double>{p.value, *p.standardError, *p.ciLow, *p.ciHigh}));
    EXPECT_EQ(std::stod(lines[5 + k].substr(lines[5 + k].rfind('\t') + 1)), *st.correlation[k][1]);
  }
  // The same matrix for the report's table.
  const auto rows = CorrelationRows(st);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"", "a", "b"}));
  EXPECT_EQ(rows[1][1], "1");
}

}  // namespace
}  // namespace morlan
