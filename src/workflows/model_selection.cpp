#include "workflows/model_selection.h"

#include <array>

namespace morlan {
namespace {

struct PanelRow {
  bool kq1, kq2, K, F;
};

// Which initial-value fields each model accepts (index = model).
constexpr std::array<PanelRow, kModelCount + 1> kPanelRows = {{
    {false, false, false, false},  // no model 0
    {false, true, false, false},   // 1
    {true, true, true, false},     // 2
    {false, true, true, false},    // 3
    {true, false, true, false},    // 4
    {false, false, true, false},   // 5
    {true, true, true, false},     // 6
    {false, true, true, false},    // 7
    {true, false, true, false},    // 8
    {false, false, true, false},   // 9
    {true, true, true, false},     // 10
    {true, false, true, false},    // 11
    {true, true, false, true},     // 12
    {true, false, false, true},    // 13
}};

}  // namespace

void SelectModel(Worksheet& ws, int m) {
  if (m < 1 || m > kModelCount) return;
  ws.Model = m;
  // The two-site models type their first bimolecular constant into kq1.
  ws.panel.SetKq1Caption(m >= 12 ? "kq1/M-1s-1" : "kq1/s-1");
  const PanelRow& row = kPanelRows[static_cast<std::size_t>(m)];
  ws.panel.SetEnabled(PanelField::kq1, row.kq1);
  ws.panel.SetEnabled(PanelField::kq2, row.kq2);
  ws.panel.SetEnabled(PanelField::K, row.K);
  ws.panel.SetEnabled(PanelField::F, row.F);
}

void SelectModelAndOption(Worksheet& ws, int m) {
  SelectModel(ws, m);
  if (m >= 1 && m <= kModelCount) ws.panel.SetModelOption(m);
}

void Check1_Click(Worksheet& ws, int value) {
  ws.panel.SetCheck1(value);
  ws.FixKq2 = value;
}

void Check2_Click(Worksheet& ws, int value) {
  ws.panel.SetCheck2(value);
  ws.FixF = value;
}

void opnFitRegion_Click(Worksheet& ws, int index) {
  ws.panel.SetFitRegionOption(index);
  ws.FitRegionMode = index == 0 ? 1 : 2;
}

}  // namespace morlan
