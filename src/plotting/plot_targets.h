// What the plot and table builders draw into and read from: the worksheet
// (data columns, settings, TimeMax, QtotalMax, PhiRatioMax), the two plot
// windows and the two table windows. The caller owns all five.
#pragma once

#include "core/worksheet.h"
#include "plotting/graph.h"
#include "plotting/spreadsheet.h"

namespace morlan {

struct PlotTargets {
  Worksheet& ws;
  Graph& Graph1;              // decay curves
  Graph& Graph2;              // deviation plot or Stern-Volmer plot
  SpreadSheet& SpreadSheet1;  // rebuilt (experimental) decay curves
  SpreadSheet& SpreadSheet2;  // fitted decay curves or fitted Stern-Volmer curve
};

}  // namespace morlan
