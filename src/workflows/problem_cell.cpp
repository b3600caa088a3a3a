#include "workflows/problem_cell.h"

#include "core/number_text.h"
#include "workflows/sheet_readers.h"

namespace morlan {
namespace {

double Number(const Worksheet& ws, int row, int col) { return LeadingNumber(ws.Sheet.TextAt(row, col)); }

// Column `col`'s Component and its amplitudes and lifetimes.
std::optional<CellRef> ComponentProblem(const Worksheet& ws, int col) {
  const std::int32_t count = LeadingInteger(ws.Sheet.TextAt(2, col));
  if (count < 1 || count > kMaxComponents) return CellRef{2, col};
  for (int k = 1; k <= count; ++k)
    for (const int row : {2 * k + 1, 2 * k + 2})
      if (Number(ws, row, col) == 0) return CellRef{row, col};
  return std::nullopt;
}

bool HasData(const Worksheet& ws, int col) { return !ws.Sheet.TextAt(1, col).empty(); }

}  // namespace

std::optional<CellRef> DecayProblemCell(const Worksheet& ws) {
  if (!HasData(ws, 1)) return CellRef{1, 1};
  if ((ws.Model == 12 || ws.Model == 13) && LeadingInteger(ws.Sheet.TextAt(2, 1)) == 3) return CellRef{2, 1};
  for (int col = 1; col <= LastDataColumn(ws) && HasData(ws, col); ++col)
    if (const auto cell = ComponentProblem(ws, col)) return cell;
  return std::nullopt;
}

std::optional<CellRef> SternVolmerProblemCell(const Worksheet& ws) {
  if (!HasData(ws, 1)) return CellRef{1, 1};
  if (Number(ws, 1, 1) != 0) return CellRef{1, 1};
  if (const auto cell = ComponentProblem(ws, 1)) return cell;
  for (int col = 1; col <= LastDataColumn(ws) && HasData(ws, col); ++col)
    if (!(Number(ws, 9, col) > 0)) return CellRef{9, col};
  return std::nullopt;
}

void PointAtCell(Worksheet& ws, std::optional<CellRef> cell) {
  if (!cell) return;
  ws.SelectCell(cell->row, cell->col);
  ws.Sheet.ShowCurrent();
}

}  // namespace morlan
