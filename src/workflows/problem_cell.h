// The cell a sheet reader's refusal is about, so that the user sees where
// to type: the message keeps its text, and the cell becomes the current
// cell, brought into sight.
#pragma once

#include <optional>

#include "core/worksheet.h"

namespace morlan {

struct CellRef {
  int row = 0, col = 0;
  bool operator==(const CellRef&) const = default;
};

// The first cell, in reading order (column by column, top down), that
// makes the decay reader refuse: a Component outside 1..3 (row 2), a blank
// or zero amplitude or lifetime; row 1 of column 1 when there is no data
// column; row 2 of column 1 for three components under a two-site model.
std::optional<CellRef> DecayProblemCell(const Worksheet& ws);

// The same for the Stern-Volmer reader: column 1's concentration when it
// is not 0, its Component, amplitudes and lifetimes, then the first Phi
// (row 9) not above 0.
std::optional<CellRef> SternVolmerProblemCell(const Worksheet& ws);

// Makes `cell` the data sheet's current cell and brings it into sight.
void PointAtCell(Worksheet& ws, std::optional<CellRef> cell);

}  // namespace morlan
