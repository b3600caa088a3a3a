#include "workflows/result_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "support/csv_reader.h"

namespace morlan {
namespace {

using Cells = std::vector<std::string>;

class ResultTable : public ::testing::Test {
 protected:
  void SetUp() override { ws.LoadMainWindow(); }
  ResultRecord Row(const char* method, int model) {
    ResultRecord r;
    r.Method = method;
    r.Model = model;
    r.KorF = 42.5;
    r.Kq1 = 1.25e9;
    r.Kq2 = 3e9;
    r.Kq22 = 7e8;
    r.R2 = 0.75;
    r.Se = 1.5;
    r.Error = "OK";
    r.R = 2.5;
    return r;
  }
  std::vector<std::string> RowTexts(int row) {
    std::vector<std::string> out;
    for (int c = 0; c < kResultCols; ++c) out.push_back(ws.ResultGrid.TextAt(row, c));
    return out;
  }
  Worksheet ws;
};

TEST_F(ResultTable, ShowsOnlyTheQuantitiesOfTheRowsMask) {
  ws.Results[1] = Row("SV", 5);
  ws.Results[2] = Row("Decay", 9);
  ws.Results[3] = Row("Decay", 6);
  ws.Results[4] = Row("SV", 12);
  ws.ResultRowEnd = 5;
  RedrawResult(ws);
  EXPECT_EQ(RowTexts(1), (Cells{"SV", " 5", "4.25e+1", "", "", "", "1.5", "OK", ""}));
  EXPECT_EQ(RowTexts(2), (Cells{"Decay", " 9", "", "", "", "", "1.5", "OK", ""}));
  EXPECT_EQ(RowTexts(3), (Cells{"Decay", " 6", "4.25e+1", "1.25e+9", "3.e+9", "", "1.5", "OK", "2.5"}));
  EXPECT_EQ(RowTexts(4), (Cells{"SV", " 12", "4.25e+1", "", "3.e+9", "7.e+8", "1.5", "OK", ""}));
  EXPECT_EQ(RowTexts(5), Cells(9, ""));
}

TEST_F(ResultTable, SwitchesColumnSixWithTheAssessmentMode) {
  ws.Results[1] = Row("SV", 1);
  ws.ResultRowEnd = 2;
  RedrawResult(ws);
  EXPECT_EQ(ws.ResultGrid.TextAt(0, 6), "Se");
  EXPECT_EQ(ws.ResultGrid.TextAt(1, 6), "1.5");
  ws.settings.AssessmentMode = 0;
  RedrawResult(ws);
  EXPECT_EQ(ws.ResultGrid.TextAt(0, 6), "R2");
  EXPECT_EQ(ws.ResultGrid.TextAt(1, 6), ".75");
}

// A row read from a document may hold values that are not numbers: their
// cells stay empty rather than showing a number that was never computed.
TEST_F(ResultTable, LeavesCellsWithoutAValueEmpty) {
  ws.Results[1] = Row("Decay", 6);
  ws.Results[1].KorF = std::numeric_limits<double>::infinity();
  ws.Results[1].Se = std::nan("");
  ws.Results[1].R = -std::numeric_limits<double>::infinity();
  ws.ResultRowEnd = 2;
  RedrawResult(ws);
  EXPECT_EQ(RowTexts(1), (Cells{"Decay", " 6", "", "1.25e+9", "3.e+9", "", "", "OK", ""}));
  ws.settings.AssessmentMode = 0;
  ws.Results[1].R2 = std::nan("");
  RedrawResult(ws);
  EXPECT_EQ(ws.ResultGrid.TextAt(1, 6), "");
}

TEST_F(ResultTable, UnknownMethodsBorrowThePreviousMaskAndWildModelsShowNothing) {
  ws.Results[1] = Row("SV", 1);
  ws.Results[2] = Row("Other", 2);
  ws.Results[3] = Row("Decay", 99);
  ws.Results[4] = Row("Other", 2);
  ws.ResultRowEnd = 5;
  RedrawResult(ws);
  EXPECT_EQ(ws.ResultGrid.TextAt(2, 4), "3.e+9") << "model 1's mask (kq2) carries over";
  EXPECT_EQ(ws.ResultGrid.TextAt(2, 2), "");
  EXPECT_EQ(RowTexts(3), (Cells{"Decay", " 99", "", "", "", "", "1.5", "OK", ""}));
  EXPECT_EQ(ws.ResultGrid.TextAt(4, 2), "");
}

TEST_F(ResultTable, EmptyStoreLeavesOnlyTheHeader) {
  ws.SetResultCellText(4, 3, "stale");
  RedrawResult(ws);
  EXPECT_EQ(ws.ResultGrid.TextAt(4, 3), "");
  EXPECT_EQ(ws.ResultGrid.TextAt(0, 0), "Method");
  MarkResultCursor(ws);
  EXPECT_EQ(ws.ResultGrid.TextAt(1, 0), ">");
}

TEST_F(ResultTable, ExportsEveryRowAsCsvInFullPrecision) {
  ws.Results[1] = Row("SV", 1);
  ws.Results[1].KorF = 1.0 / 3;
  ws.Results[2] = Row("Decay", 12);
  ws.Results[2].Error = "not satisfied";
  ws.ResultRowEnd = 3;
  const auto records = test::ReadCsv(ResultTableCsv(ws));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (Cells{"Method", "Model", "K or F", "kq1/s", "kq2/M-1s-1", "kq22/M-1s-1", "R2", "Se",
                               "Error", "r /nm"}));
  // Only what the row's model names, as the table shows it.
  EXPECT_EQ(records[1][0], "SV");
  const int mask = ws.SternVolmerMask(1);
  const std::pair<int, double> constants[] = {
      {kMaskKorF, 1.0 / 3}, {kMaskKq1, 1.25e9}, {kMaskKq2, 3e9}, {kMaskKq22, 7e8}};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string& field = records[1][2 + i];
    if (mask & constants[i].first)
      EXPECT_EQ(std::strtod(field.c_str(), nullptr), constants[i].second) << i;
    else
      EXPECT_EQ(field, "") << i;
  }
  EXPECT_EQ(records[2][1], "12");
  EXPECT_EQ(records[2][6], "0.75");
  EXPECT_EQ(records[2][7], "1.5");
  EXPECT_EQ(records[2][8], "not satisfied");
  ws.ResultRowEnd = 1;
  EXPECT_EQ(test::ReadCsv(ResultTableCsv(ws)).size(), 1u);
}

TEST(CalcRadius, EnlargesTheContactSphereByTheComplexVolume) {
  EXPECT_NEAR(CalcRadius(0, 0.82), 0.82, 1e-15);
  const double s = 0.82;
  EXPECT_EQ(CalcRadius(-std::pow(s, 3.0) * 7.567461992 / 3, s), 0);
  EXPECT_EQ(CalcRadius(-1e6, s), 0);
  EXPECT_NEAR(CalcRadius(100, 1.0), std::cbrt(1.0 + 300 / 7.567461992), 1e-12);
}

}  // namespace
}  // namespace morlan
