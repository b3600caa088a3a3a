#include "workflows/model_selection.h"

#include <gtest/gtest.h>

namespace morlan {
namespace {

struct PanelExpectation {
  int model;
  const char* caption;
  bool kq1, kq2, K, F;
};

TEST(SelectModel, SwitchesTheFieldsOfEachModel) {
  const PanelExpectation cases[] = {
      {1, "kq1/s-1", false, true, false, false},    {2, "kq1/s-1", true, true, true, false},
      {3, "kq1/s-1", false, true, true, false},     {4, "kq1/s-1", true, false, true, false},
      {5, "kq1/s-1", false, false, true, false},    {6, "kq1/s-1", true, true, true, false},
      {7, "kq1/s-1", false, true, true, false},     {8, "kq1/s-1", true, false, true, false},
      {9, "kq1/s-1", false, false, true, false},    {10, "kq1/s-1", true, true, true, false},
      {11, "kq1/s-1", true, false, true, false},    {12, "kq2/M-1s-1", true, true, false, true},
      {13, "kq2/M-1s-1", true, false, false, true},
  };
  Worksheet ws;
  for (const auto& c : cases) {
    SelectModel(ws, c.model);
    EXPECT_EQ(ws.Model, c.model);
    EXPECT_EQ(ws.panel.Kq1Caption(), c.caption) << c.model;
    EXPECT_EQ(ws.panel.Enabled(PanelField::kq1), c.kq1) << c.model;
    EXPECT_EQ(ws.panel.Enabled(PanelField::kq2), c.kq2) << c.model;
    EXPECT_EQ(ws.panel.Enabled(PanelField::K), c.K) << c.model;
    EXPECT_EQ(ws.panel.Enabled(PanelField::F), c.F) << c.model;
  }
}

TEST(SelectModel, IgnoresModelsOutsideTheCatalogueAndKeepsTexts) {
  Worksheet ws;
  ws.LoadMainWindow();
  SelectModel(ws, 3);
  ws.Normalized = true;
  ws.panel.SetText(PanelField::F, "0.25");
  for (int m : {0, 14, -1}) SelectModelAndOption(ws, m);
  EXPECT_EQ(ws.Model, 3);
  EXPECT_EQ(ws.panel.ModelOption(), 1);
  SelectModelAndOption(ws, 12);
  EXPECT_EQ(ws.panel.ModelOption(), 12);
  EXPECT_EQ(ws.panel.Text(PanelField::F), "0.25");
  EXPECT_TRUE(ws.Normalized);
  SelectModel(ws, 3);
  EXPECT_EQ(ws.panel.Kq1Caption(), "kq1/s-1");
}

TEST(PanelChoices, SetFixFlagsAndFitRegionMode) {
  Worksheet ws;
  Check1_Click(ws, 1);
  Check2_Click(ws, 1);
  EXPECT_EQ(ws.FixKq2, 1);
  EXPECT_EQ(ws.FixF, 1);
  EXPECT_EQ(ws.panel.Check1(), 1);
  opnFitRegion_Click(ws, 0);
  EXPECT_EQ(ws.FitRegionMode, 1);
  EXPECT_EQ(ws.panel.FitRegionOption(), 0);
  opnFitRegion_Click(ws, 1);
  EXPECT_EQ(ws.FitRegionMode, 2);
}

}  // namespace
}  // namespace morlan
