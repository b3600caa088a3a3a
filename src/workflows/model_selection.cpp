#include "workflows/model_selection.h"

#include "core/model_catalogue.h"

namespace morlan {

void SelectModel(Worksheet& ws, int m) {
  if (FindModel(m) == nullptr) return;
  ws.Model = m;
  ws.panel.SetKq1Caption(Kq1Caption(m));
  for (const PanelField f : {PanelField::kq1, PanelField::kq2, PanelField::K, PanelField::F})
    ws.panel.SetEnabled(f, UsesField(m, f));
}

void SelectModelAndOption(Worksheet& ws, int m) {
  SelectModel(ws, m);
  if (FindModel(m) != nullptr) ws.panel.SetModelOption(m);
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
