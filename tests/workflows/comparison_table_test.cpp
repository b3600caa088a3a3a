/*
 * Checks how a model comparison becomes the table shown, sorted, copied and exported. A small
 * comparison is made by hand and ranked, BuildComparisonTable splits it into determined and
 * undetermined rows, and the tests read these back in display order or as TSV and CSV text.
 * Ranking comes before building, because the table's default order is the rank. Sorting changes
 * the table in place but keeps the two parts apart.
 */
#include "workflows/comparison_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morlan {
namespace {

// A compared model with one constant K of `value` ± `stderr_`.
ComparedModel Model(int model, double sse, std::optional<double> aicc, double value,
                    std::optional<double> stderr_) {
  ComparedModel m;
  m.model = model;
  m.fitted = true;
  m.verdict = "OK";
  m.statistics.n = 6;
  m.statistics.p = 1;
  m.statistics.sse = sse;
  m.statistics.aicc = aicc;
  ParameterStatistics ps;
  ps.name = "K";
  ps.value = value;
  // Together with the value this decides the part of the table: 20 ± 1 counts as determined, 3 ±
  // 30 does not.
  ps.standardError = stderr_;
  m.statistics.parameters = {ps};
  m.constants = {ModelConstant::K};
  return m;
}

// The models are listed out of rank. By AICc they come as 9 (-45), 5 (-40), 3 (-10), and model 10
// has no fit at all, so the expected order is 9, 5, 3, 10 with the last two undetermined.
ModelComparison Comparison() {
  ModelComparison c;
  c.models = {Model(5, 0.02, -40, 12, 0.5), Model(9, 0.01, -45, 20, 1), Model(3, 0.5, -10, 3, 30)};
  ComparedModel failed;
  failed.model = 10;
  c.models.push_back(failed);
  RankModels(c);
  // The last numbers cover the three ways a p-value is shown: an ordinary 0.2, a 0 that is too
  // small to print as such, and a missing one.
  c.nested = {{5, 3, 2.5, 0.2}, {1, 7, 1e5, 0.0}, {9, 7, std::nullopt, std::nullopt}};
  return c;
}

// `column` is not checked, so it must be below the number of cells in the rows; column 0 holds the
// model number.
std::vector<std::string> Column(const std::vector<const ComparisonRow*>& rows, std::size_t column) {
  std::vector<std::string> out;
  for (const ComparisonRow* r : rows) out.push_back(r->cells[column].text);
  return out;
}

TEST(ComparisonTable, PutsTheUndeterminedModelsBelowTheOthersWithTheirReason) {
  const ComparisonTable t = BuildComparisonTable(Comparison());
  EXPECT_EQ(Column(DisplayedRows(t), 0), (std::vector<std::string>{"9", "5", "3", "10"}));
  ASSERT_EQ(t.undetermined.size(), 2u);
  EXPECT_EQ(t.undetermined[0].reason, "K: standard error larger than the constant");
  EXPECT_EQ(t.undetermined[1].reason, "cannot be evaluated on these data");
  EXPECT_EQ(t.undetermined[1].cells[2].text, "cannot be evaluated on these data");
  EXPECT_EQ(t.determined[0].cells[2].text, "K = 20 ± 1");
  EXPECT_EQ(t.header.back(), "Not determined because");
  EXPECT_EQ(t.determined[0].cells.back().text, "");
}

TEST(ComparisonTable, ShowsPValuesBelow1e300AsSuch) {
  const ComparisonTable t = BuildComparisonTable(Comparison());
  ASSERT_EQ(t.nested.size(), 3u);
  EXPECT_EQ(t.nested[0], (std::vector<std::string>{"5", "3", "2.5", "0.2"}));
  EXPECT_EQ(t.nested[1][3], "< 1e-300");
  EXPECT_EQ(t.nested[2][2], "-");
  EXPECT_EQ(PValueText(1e-300), "1e-300");
  // The limit itself is still printed as a number; the first value tried below it is replaced by
  // the bound.
  EXPECT_EQ(PValueText(9.9e-301), "< 1e-300");
  EXPECT_EQ(PValueText(std::nullopt), "-");
}

TEST(ComparisonTable, SortsEachPartByAColumnAndBackToTheRank) {
  ComparisonTable t = BuildComparisonTable(Comparison());
  // The determined rows have S = 0.02 (model 5) and 0.01 (model 9), so descending order swaps
  // their rank order.
  SortComparisonTable(t, 3, false);  // S, largest first
  EXPECT_EQ(Column(DisplayedRows(t), 0), (std::vector<std::string>{"5", "9", "3", "10"}));
  SortComparisonTable(t, 0, true);  // by model number: the parts stay apart
  EXPECT_EQ(Column(DisplayedRows(t), 0), (std::vector<std::string>{"5", "9", "3", "10"}));
  // Sorted as one list this would give 10, 9, 5, 3; the determined 9 and 5 stay on top because
  // each part is sorted by itself.
  SortComparisonTable(t, 0, false);
  EXPECT_EQ(Column(DisplayedRows(t), 0), (std::vector<std::string>{"9", "5", "10", "3"}));
  SortComparisonTable(t, 1, true);  // text; a missing value last either way
  // Column -1 stands for the rank and undoes whatever sort came before it.
  SortComparisonTable(t, -1, true);
  EXPECT_EQ(Column(DisplayedRows(t), 0), (std::vector<std::string>{"9", "5", "3", "10"}));
}

TEST(ComparisonTable, CopiesTheChosenRowsWithTheHeadingAndExportsAllAsCsv) {
  const ComparisonTable t = BuildComparisonTable(Comparison());
  const std::string all = ComparisonTsv(t);
  EXPECT_EQ(all.substr(0, all.find('\n')),
            "Model\tGroup\tConstants (± standard error)\tS\tN\tP\tAICc\tΔAICc\tAkaike weight\tR2\tVerdict\t"
            "Warnings\tNot determined because");
  // One heading and four models, with a line end after the last row too.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5);
  // The indices are positions in the displayed order, 0 for model 9 and 2 for model 3. They are
  // given in reverse to show that the copy follows the table and not the selection.
  const std::string two = ComparisonTsv(t, {2, 0});
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 3);
  EXPECT_NE(two.find("\n9\t"), std::string::npos);
  EXPECT_NE(two.find("\n3\t"), std::string::npos);
  EXPECT_LT(two.find("\n9\t"), two.find("\n3\t"));  // in the order shown

  const std::string csv = ComparisonCsv(t);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
  // Numbers in full precision, the reason of a lower row at its end.
  EXPECT_NE(csv.find("\r\n9,"), std::string::npos);
  // S, N and P of model 9 in neighbouring fields.
  EXPECT_NE(csv.find(",0.01,6,1,"), std::string::npos);
  EXPECT_NE(csv.find("K: standard error larger than the constant\r\n"), std::string::npos);
}

}  // namespace
}  // namespace morlan
