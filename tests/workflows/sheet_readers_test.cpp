#include "workflows/sheet_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/recording_platform.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

constexpr double kTimeTol = 1e-24;  // s

struct Sheet {
  Worksheet ws;
  RecordingMessageBox messages;

  Sheet() { ws.LoadMainWindow(); }

  // Row-1 text, Component text, then amplitude and lifetime texts in turn.
  void Column(int col, const std::string& q, const std::string& component,
              const std::vector<std::string>& cells = {}, const std::string& phi = "") {
    ws.SetCellText(1, col, q);
    ws.SetCellText(2, col, component);
    for (std::size_t i = 0; i < cells.size(); ++i) ws.SetCellText(static_cast<int>(i) + 3, col, cells[i]);
    if (!phi.empty()) ws.SetCellText(9, col, phi);
  }
  const DataColumn& Rec(int c) const { return ws.DataColumns[static_cast<std::size_t>(c)]; }
};

TEST(ReadDecayData, FillsRecordsWithLifetimesInSecondsAndRates) {
  Sheet s;
  s.Column(1, "0", "2", {"3", "4", "1", "8"});
  s.Column(2, "0.01", "1", {"1", "2.5"});
  EXPECT_TRUE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 2);
  EXPECT_EQ(s.Rec(1).Component, 2);
  EXPECT_EQ(s.Rec(1).A[1], 3);
  EXPECT_EQ(s.Rec(1).A[2], 1);
  EXPECT_NEAR(s.Rec(1).Tau[2], 8e-9, kTimeTol);
  EXPECT_DOUBLE_EQ(s.Rec(1).Rate[2], 1 / s.Rec(1).Tau[2]);
  EXPECT_DOUBLE_EQ(s.Rec(2).Qtotal, 0.01);
  EXPECT_NEAR(s.Rec(2).Tau[1], 2.5e-9, kTimeTol);
  EXPECT_TRUE(s.messages.messages.empty());
}

TEST(ReadDecayData, RoundsComponentHalvesToEvenAndRefusesCountsBeyondThree) {
  Sheet s;
  s.Column(1, "0", "2.5", {"1", "5", "1", "6"});
  s.Column(2, "0.01", "3.5", {"1", "4", "1", "5", "1", "6"});
  s.Column(3, "0.02", "1", {"1", "3"});
  EXPECT_FALSE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.Rec(1).Component, 2);
  EXPECT_EQ(s.ws.DataCount, 1);  // the reading ends at the refused column
  EXPECT_EQ(s.messages.messages,
            std::vector<std::string>{"Please input 1, 2 or 3 as Component in column 2."});
  EXPECT_EQ(s.Rec(3).Qtotal, 0);  // never read
}

TEST(ReadDecayData, RefusesAColumnWithoutComponents) {
  Sheet s;
  s.Column(1, "0", "", {"1", "5"});
  EXPECT_FALSE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.messages.messages, std::vector<std::string>{ComponentRangeMessage(1)});
}

TEST(ReadDecayData, GapInRowOneEndsTheData) {
  Sheet s;
  s.Column(1, "0", "1", {"1", "5"});
  s.Column(2, "0.01", "1", {"1", "4"});
  s.Column(4, "0.03", "1", {"1", "3"});
  EXPECT_TRUE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 2);
  EXPECT_EQ(s.Rec(4).Component, 0);
}

TEST(ReadDecayData, StopsAfterColumnTwentyAndAtTheSheetsLastColumn) {
  Sheet s;
  for (int c = 1; c <= kMaxDataColumns; ++c) s.Column(c, std::to_string(c - 1), "1", {"1", "5"});
  EXPECT_TRUE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 20);

  s.ws.Sheet.SetCols(6);  // a document with a smaller sheet
  EXPECT_TRUE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 5);
}

TEST(ReadDecayData, ZeroAmplitudeOrLifetimeFailsButTheReadingGoesOn) {
  Sheet s;
  s.Column(1, "0", "1", {"1", "5"});
  s.Column(2, "0.01", "1", {"1", "0"});
  s.Column(3, "0.02", "1", {"", "3"});
  s.ws.DataColumns[2].Rate[1] = 123;
  EXPECT_FALSE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 3);
  EXPECT_EQ(s.Rec(2).Rate[1], 123);  // a zero lifetime gets no rate
  EXPECT_TRUE(s.messages.messages.empty());
}

TEST(ReadDecayData, EmptySheetFails) {
  Sheet s;
  EXPECT_FALSE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 0);
}

TEST(ReadDecayData, FitRegionComesFromTheOption) {
  Sheet s;
  s.Column(1, "0", "1", {"1", "5"});
  s.ws.panel.SetText(PanelField::FitRegion, "2e-3 ");
  ReadDecayData(s.ws, s.messages);
  EXPECT_DOUBLE_EQ(s.ws.FitRegion, 2e-3);
  s.ws.panel.SetFitRegionOption(0);
  ReadDecayData(s.ws, s.messages);
  EXPECT_DOUBLE_EQ(s.ws.FitRegion, 1e-4);
}

TEST(ReadDecayData, RefusesThreeComponentsUnderTwoSiteModels) {
  Sheet s;
  s.Column(1, "0", "3", {"1", "2", "1", "5", "1", "9"});
  s.ws.Model = 11;
  EXPECT_TRUE(ReadDecayData(s.ws, s.messages));
  s.ws.Model = 12;
  EXPECT_FALSE(ReadDecayData(s.ws, s.messages));
  EXPECT_EQ(s.messages.messages,
            std::vector<std::string>{"We cannot analyze 3 component data with 2-site model."});
}

TEST(ReadSternVolmerData, ReadsPhiEverywhereAndComponentsOfColumnOneOnly) {
  Sheet s;
  s.Column(1, "0", "2", {"2", "4", "2", "8"}, "1");
  s.Column(2, "0.01", "9", {"5", "5"}, "0.8");
  EXPECT_TRUE(ReadSternVolmerData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 2);
  EXPECT_EQ(s.Rec(1).Component, 2);
  EXPECT_NEAR(s.Rec(1).Tau[2], 8e-9, kTimeTol);
  EXPECT_EQ(s.Rec(2).Phi, 0.8);
  EXPECT_EQ(s.Rec(2).Component, 0);
  EXPECT_EQ(s.Rec(2).A[1], 0);
  EXPECT_TRUE(s.messages.messages.empty());
}

TEST(ReadSternVolmerData, RefusesANonZeroFirstConcentration) {
  Sheet s;
  s.Column(1, "0.01", "1", {"1", "5"}, "1");
  EXPECT_FALSE(ReadSternVolmerData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 0);
  EXPECT_EQ(s.messages.messages,
            std::vector<std::string>{"Please input the 0moldm-3 data in the left of column."});
}

TEST(ReadSternVolmerData, NonPositivePhiEndsTheReadingWithFailure) {
  Sheet s;
  for (int c = 1; c <= 5; ++c)
    s.Column(c, std::to_string(0.01 * (c - 1)), "1", {"1", "5"}, c == 3 ? "0" : "1");
  EXPECT_FALSE(ReadSternVolmerData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 2);
  s.ws.SetCellText(9, 3, "-0.5");
  EXPECT_FALSE(ReadSternVolmerData(s.ws, s.messages));
  EXPECT_TRUE(s.messages.messages.empty());
}

TEST(ReadSternVolmerData, AcceptsOnlyTheZeroColumn) {
  Sheet s;
  s.Column(1, "0", "1", {"1", "5"}, "1");
  EXPECT_TRUE(ReadSternVolmerData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 1);
}

TEST(ReadSternVolmerData, FailsOnZeroAmplitudeOrLifetimeOfColumnOne) {
  Sheet s;
  s.Column(1, "0", "1", {"0", "5"}, "1");
  s.Column(2, "0.01", "1", {"1", "5"}, "0.5");
  EXPECT_FALSE(ReadSternVolmerData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 2);
}

TEST(ReadSternVolmerData, RefusesAComponentCountOfColumnOneOutsideOneToThree) {
  Sheet s;
  s.Column(1, "0", "4", {"1", "5"}, "1");
  EXPECT_FALSE(ReadSternVolmerData(s.ws, s.messages));
  EXPECT_EQ(s.messages.messages, std::vector<std::string>{ComponentRangeMessage(1)});
  EXPECT_EQ(s.ws.DataCount, 0);
}

TEST(ReadSternVolmerData, StopsAfterColumnTwenty) {
  Sheet s;
  s.Column(1, "0", "1", {"1", "5"}, "1");
  for (int c = 2; c <= kMaxDataColumns; ++c) s.Column(c, std::to_string(0.01 * (c - 1)), "", {}, "0.5");
  EXPECT_TRUE(ReadSternVolmerData(s.ws, s.messages));
  EXPECT_EQ(s.ws.DataCount, 20);
}

TEST(ColumnMeanLifetimes, WeighsEachColumnsLifetimesByAmplitudeAndMarksColumnsWithoutThem) {
  Sheet s;
  s.Column(1, "0", "3", {"2", "4", "1", "8", "1", "8"});  // (2*4 + 8 + 8) / 4 ns
  s.Column(2, "0.01", "1", {"1", "2.5"});
  s.Column(3, "0.02", "", {}, "0.5");    // intensities only
  s.Column(4, "0.03", "1", {"1", "0"});  // no lifetime
  s.Column(5, "0.04", "4", {"1", "2"});  // a count the sheet cannot hold
  s.ws.SelectCell(7, 7);
  const std::vector<double> tau = ColumnMeanLifetimes(s.ws, 5);
  ASSERT_EQ(tau.size(), 5u);
  EXPECT_NEAR(tau[0], 6e-9, kTimeTol);
  EXPECT_NEAR(tau[1], 2.5e-9, kTimeTol);
  for (std::size_t c = 2; c < 5; ++c) EXPECT_TRUE(std::isnan(tau[c])) << c + 1;
  // Read without moving the current cell or filling a record.
  EXPECT_EQ(s.ws.Sheet.Row(), 7);
  EXPECT_EQ(s.Rec(2).Tau[1], 0);
}

}  // namespace
}  // namespace morlan
