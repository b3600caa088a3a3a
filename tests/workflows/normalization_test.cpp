#include "workflows/normalization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_fixture.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

using test::SessionFixture;

constexpr double kExactTol = 1e-15;

// Column 1: 3 and 1; column 2: one component of amplitude 2; column 3:
// 1, 1, 1.
void TypeMixedSheet(SessionFixture& f) {
  f.TypeColumn(1, 0, {{3, 5}, {1, 10}});
  f.TypeColumn(2, 0.01, {{2, 4}});
  f.TypeColumn(3, 0.02, {{1, 2}, {1, 4}, {1, 8}});
}

TEST(Normalization, ScalesAmplitudesToSumOneAndWritesThemWithThreeDecimals) {
  SessionFixture f;
  TypeMixedSheet(f);
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  EXPECT_TRUE(f.ws.Normalized);
  EXPECT_EQ(f.ws.GetCellText(3, 1), ".75");
  EXPECT_EQ(f.ws.GetCellText(5, 1), ".25");
  EXPECT_EQ(f.ws.GetCellText(3, 2), "1.");
  for (int row : {3, 5, 7}) EXPECT_EQ(f.ws.GetCellText(row, 3), ".333");
  EXPECT_NEAR(f.ws.DataColumns[3].A[2], 1.0 / 3, kExactTol);
  EXPECT_EQ(f.ws.GetCellText(4, 1), "5");  // lifetimes stay as typed
  EXPECT_TRUE(f.Messages().empty());
}

TEST(Normalization, ASecondRunLeavesTheSheetTextsUnchanged) {
  SessionFixture f;
  TypeMixedSheet(f);
  f.session.mnuNormalization_Click();
  std::vector<std::string> before;
  for (int r = 1; r <= 9; ++r)
    for (int c = 1; c <= 3; ++c) before.push_back(f.ws.GetCellText(r, c));
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  std::vector<std::string> after;
  for (int r = 1; r <= 9; ++r)
    for (int c = 1; c <= 3; ++c) after.push_back(f.ws.GetCellText(r, c));
  EXPECT_EQ(after, before);
}

TEST(Normalization, FillsTheExperimentalTableAndDrawsTheDecayCurves) {
  SessionFixture f;
  TypeMixedSheet(f);
  f.views.table1Window.rect = {300, 400, 6000, 3000};
  f.session.mnuNormalization_Click();

  // The table window stays where it was, with its size, and is shown.
  EXPECT_TRUE(f.views.table1Window.visible);
  EXPECT_EQ(f.views.table1Window.rect.top, 300);
  EXPECT_EQ(f.views.table1Window.rect.left, 400);
  EXPECT_EQ(f.views.table1Window.rect.width, 6000);
  EXPECT_EQ(f.views.table1Window.rect.height, 3000);
  EXPECT_EQ(f.views.table1Window.Caption(), "Experimental Decay");
  const SpreadSheet& table = f.session.SpreadSheet1;
  EXPECT_EQ(table.StoredText(0, 1), "0.");
  EXPECT_EQ(table.StoredText(0, 2), "0.01");
  EXPECT_EQ(table.StoredText(1, 1), "1.e+0");  // the decay at t = 0
  EXPECT_EQ(table.StoredText(1, 0), "0.");
  EXPECT_EQ(table.Grid().Rows(), 51);

  // The plot window keeps its position (0, 1000) and is 5000 x 5000.
  const WindowRect g = f.views.graph1Window.rect;
  EXPECT_TRUE(f.views.graph1Window.visible);
  EXPECT_EQ(g.top, 0);
  EXPECT_EQ(g.left, 1000);
  EXPECT_EQ(g.width, 5000);
  EXPECT_EQ(g.height, 5000 + kStripHeight);
  EXPECT_EQ(f.views.graph1Window.Caption(), "Decay Curves");
  EXPECT_GT(f.ws.TimeMax, 0);
}

struct RefusalCase {
  const char* name;
  void (*spoil)(SessionFixture&);
  std::vector<std::string> messages;
  CommandStatus status;
};

TEST(Normalization, RefusesAndLeavesTheDataNotNormalized) {
  const std::vector<RefusalCase> cases = {
      {"blank amplitude",
       [](SessionFixture& f) { f.ws.SetCellText(3, 2, ""); },
       {kBlankCellsMessage},
       CommandStatus::Refused},
      {"zero lifetime",
       [](SessionFixture& f) { f.ws.SetCellText(8, 3, "0"); },
       {kBlankCellsMessage},
       CommandStatus::Refused},
      {"no data",
       [](SessionFixture& f) { f.ws.SetCellText(1, 1, ""); },
       {kBlankCellsMessage},
       CommandStatus::Refused},
      {"three components under a two-site model",
       [](SessionFixture& f) {
         f.session.opnModel_Click(12);
         f.TypeColumn(1, 0, {{1, 2}, {1, 5}, {1, 9}});
       },
       {"We cannot analyze 3 component data with 2-site model.", kBlankCellsMessage},
       CommandStatus::Refused},
      {"four components",
       [](SessionFixture& f) { f.ws.SetCellText(2, 3, "4"); },
       {"Please input 1, 2 or 3 as Component in column 3.", kBlankCellsMessage},
       CommandStatus::Refused},
      {"amplitudes adding up to zero",
       [](SessionFixture& f) {
         f.TypeColumn(2, 0.01, {{1, 4}, {-1, 6}});
       },
       {"The amplitudes in column 2 add up to zero."},
       CommandStatus::Refused},
      {"level of 1",
       [](SessionFixture& f) { f.ws.panel.SetText(PanelField::FitRegion, "1"); },
       {kFitRegionMessage},
       CommandStatus::Refused},
      {"level of 0",
       [](SessionFixture& f) { f.ws.panel.SetText(PanelField::FitRegion, "0"); },
       {kFitRegionMessage},
       CommandStatus::Refused},
      {"negative level",
       [](SessionFixture& f) { f.ws.panel.SetText(PanelField::FitRegion, "-1e-3"); },
       {kFitRegionMessage},
       CommandStatus::Refused},
      {"amplitudes overflowing",
       [](SessionFixture& f) {
         f.TypeColumn(2, 0.01, {{1e308, 4}, {1e308, 6}});
       },
       {kArithmeticMessage},
       CommandStatus::Failed},
  };
  for (const RefusalCase& c : cases) {
    SessionFixture f;
    TypeMixedSheet(f);
    ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done) << c.name;
    const std::string tableBefore = f.session.SpreadSheet1.CopyText();
    const std::string plotBefore = f.views.graph1Surface.calls.back();
    c.spoil(f);
    f.ws.SetCellText(3, 1, "3");  // a run would rescale it
    f.ws.Normalized = true;       // as after cells emptied with the Delete key

    EXPECT_EQ(f.session.mnuNormalization_Click(), c.status) << c.name;
    EXPECT_EQ(f.Messages(), c.messages) << c.name;
    EXPECT_FALSE(f.ws.Normalized) << c.name;
    EXPECT_EQ(f.ws.GetCellText(3, 1), "3") << c.name;
    EXPECT_EQ(f.session.SpreadSheet1.CopyText(), tableBefore) << c.name;
    EXPECT_EQ(f.views.graph1Surface.calls.back(), plotBefore) << c.name;
  }
}

TEST(Normalization, AllPointsIgnoresTheThresholdText) {
  SessionFixture f;
  TypeMixedSheet(f);
  f.ws.panel.SetText(PanelField::FitRegion, "5");
  f.session.opnFitRegion_Click(0);
  EXPECT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  EXPECT_DOUBLE_EQ(f.ws.FitRegion, 1e-4);
}

TEST(Normalization, ANegativeAmplitudeIsAcceptedAndNamedInTheStatusLine) {
  SessionFixture f;
  f.TypeColumn(1, 0, {{1, 5}});
  f.TypeColumn(2, 0.01, {{2, 5}, {-1, 2}});
  f.TypeColumn(3, 0.02, {{1, 5}});
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  EXPECT_EQ(NegativeAmplitudeNotes(f.ws), "Column 2 has a negative amplitude.");
  EXPECT_EQ(f.session.StatusLine(), "Column 2 has a negative amplitude.");
  f.ws.SetCellText(5, 2, "1");
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  EXPECT_EQ(NegativeAmplitudeNotes(f.ws), "");
  EXPECT_EQ(f.session.StatusLine(), "");
}

}  // namespace
}  // namespace morlan
