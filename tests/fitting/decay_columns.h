// Decay-curve data sheets for the analyzer tests.
#pragma once

#include <cstddef>

#include "core/worksheet.h"

namespace morlan::testing {

// DataCount = count; column 1 unquenched, columns c at Q = dQ·(c - 1);
// every column a two-component decay (0.6 at 5 ns, 0.4 at 2 ns) sampled
// at `points` times dt apart. LogI is left for the test to fill.
inline void BuildReferenceColumns(Worksheet& ws, int count, int points, double dQ, double dt) {
  ws.DataCount = count;
  for (int c = 1; c <= count; ++c) {
    DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    col.Qtotal = dQ * (c - 1);
    col.Component = 2;
    col.A = {0, 0.6, 0.4, 0};
    col.Tau = {0, 5e-9, 2e-9, 0};
    col.Rate = {0, 1 / 5e-9, 1 / 2e-9, 0};
    col.LastPoint = points - 1;
    for (int i = 0; i < points; ++i) col.Time[static_cast<std::size_t>(i)] = dt * i;
  }
}

}  // namespace morlan::testing
