#include "core/worksheet.h"

#include <gtest/gtest.h>

#include "support/recording_platform.h"

namespace morlan {
namespace {

class LoadedWorksheet : public ::testing::Test {
 protected:
  void SetUp() override { ws.LoadMainWindow(); }
  Worksheet ws;
};

TEST_F(LoadedWorksheet, StartsWithTheStartUpValues) {
  EXPECT_EQ(ws.settings.LogMode, 1);
  EXPECT_EQ(ws.settings.AssessmentMode, 1);
  EXPECT_EQ(ws.settings.TimeScale, 1);
  EXPECT_EQ(ws.settings.IntensityScale, 0);
  EXPECT_EQ(ws.Model, 1);
  EXPECT_EQ(ws.FitRegionMode, 2);
  EXPECT_FALSE(ws.Normalized);
  EXPECT_EQ(ws.ResultCursor, 1);
  EXPECT_EQ(ws.ResultRowEnd, 1);
  EXPECT_EQ(ws.Sheet.Rows(), 11);
  EXPECT_EQ(ws.Sheet.Cols(), 21);
  EXPECT_EQ(ws.Sheet.ColWidth(0), 1000);
  EXPECT_EQ(ws.ResultGrid.ColWidth(1), 500);
  EXPECT_EQ(ws.Sheet.TextAt(4, 0), "τ1/ns");
  EXPECT_EQ(ws.Sheet.TextAt(9, 0), "Φ");
  EXPECT_EQ(ws.Sheet.TextAt(10, 0), "");
  EXPECT_EQ(ws.ResultGrid.TextAt(0, 6), "Se");
  EXPECT_EQ(ws.ResultGrid.TextAt(0, 8), "r /nm");
  EXPECT_EQ(ws.Sheet.Row(), 1);
  EXPECT_EQ(ws.Sheet.Col(), 1);
  EXPECT_EQ(ws.panel.Text(PanelField::ConcProbe), "50e-6");
  EXPECT_EQ(ws.panel.Text(PanelField::FitRegion), "1e-3");
  EXPECT_EQ(ws.panel.FitRegionOption(), 1);
  EXPECT_EQ(ws.panel.Kq1Caption(), "kq1/s-1");
  EXPECT_EQ(ws.panel.WindowCaption(), "Morlan 2002.01.18");
}

TEST(Worksheet, HeadsColumnSixR2WhenAssessmentModeIsZero) {
  Worksheet ws;
  ws.settings.AssessmentMode = 0;
  ws.LoadMainWindow();
  EXPECT_EQ(ws.ResultGrid.TextAt(0, 6), "R2");
}

TEST_F(LoadedWorksheet, CellOperationsMoveTheCurrentCell) {
  ws.SetCellText(3, 4, "2");
  EXPECT_EQ(ws.Sheet.Row(), 3);
  EXPECT_EQ(ws.Sheet.Col(), 4);
  EXPECT_EQ(ws.GetCellText(3, 4), "2");
  ws.SetResultCellText(2, 7, "OK");
  EXPECT_EQ(ws.ResultGrid.Row(), 2);
  EXPECT_EQ(ws.GetResultCellText(2, 7), "OK");
}

TEST_F(LoadedWorksheet, CursorRuleKeepsTwentyResultsAndWrapsToRowOne) {
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(ws.ResultCursor, i);
    ws.Results[ws.ResultCursor].Method = "SV";
    ws.AdvanceResultCursor();
  }
  EXPECT_EQ(ws.ResultRowEnd, 21);
  EXPECT_EQ(ws.ResultCursor, 1);
  ws.Results[ws.ResultCursor].Model = 21;
  ws.AdvanceResultCursor();
  EXPECT_EQ(ws.ResultRowEnd, 21);
  EXPECT_EQ(ws.ResultCursor, 2);
  EXPECT_EQ(ws.Results[1].Model, 21);
}

TEST_F(LoadedWorksheet, ClearAllEmptiesRecordsAndCellsButKeepsTheHeader) {
  ws.Results[3].Method = "Decay";
  ws.Results[3].Kq2 = 5;
  ws.SetResultCellText(3, 2, "x");
  ws.ResultCursor = 4;
  ws.ResultRowEnd = 4;
  ws.ClearResults();
  EXPECT_EQ(ws.Results[3], ResultRecord{});
  EXPECT_EQ(ws.ResultGrid.TextAt(3, 2), "");
  EXPECT_EQ(ws.ResultGrid.TextAt(0, 0), "Method");
  EXPECT_EQ(ws.ResultCursor, 1);
  EXPECT_EQ(ws.ResultRowEnd, 1);
}

TEST(Worksheet, MasksMatchTheModelCatalogue) {
  Worksheet ws;
  EXPECT_EQ(ws.DecayMask(5), 0);
  EXPECT_EQ(ws.DecayMask(9), 0);
  EXPECT_EQ(ws.SternVolmerMask(5), 1);
  EXPECT_EQ(ws.SternVolmerMask(9), 17);
  EXPECT_EQ(ws.DecayMask(12), 13);
  EXPECT_EQ(ws.SternVolmerMask(6), 23);
  EXPECT_EQ(ws.DecayMask(14), 0);
  EXPECT_EQ(ws.SternVolmerMask(-1), 0);
  for (int m = 1; m <= 13; ++m) EXPECT_NE(ws.SternVolmerMask(m), 0) << m;
}

TEST_F(LoadedWorksheet, ThresholdTextChangeClearsNormalized) {
  ws.Normalized = true;
  ws.panel.SetText(PanelField::K, "7");
  EXPECT_TRUE(ws.Normalized);
  ws.panel.SetText(PanelField::FitRegion, "1e-2");
  EXPECT_FALSE(ws.Normalized);
}

}  // namespace
}  // namespace morlan
