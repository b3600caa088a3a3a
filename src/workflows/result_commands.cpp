#include "workflows/result_commands.h"

#include <optional>

#include "core/number_text.h"
#include "workflows/editing.h"
#include "workflows/model_selection.h"
#include "workflows/result_table.h"

namespace morlan {
namespace {

struct RestoreRow {
  // Target field of result columns 2, 3, 4 and 5 (nullopt: not copied).
  std::optional<PanelField> col2, col3, col4, col5;
};

RestoreRow RestoreTargets(int model) {
  using P = PanelField;
  switch (model) {
    case 1:
      return {std::nullopt, std::nullopt, P::kq2, std::nullopt};
    case 2:
    case 6:
    case 10:
      return {P::K, P::kq1, P::kq2, std::nullopt};
    case 3:
    case 7:
      return {P::K, std::nullopt, P::kq2, std::nullopt};
    case 4:
    case 8:
    case 11:
      return {P::K, P::kq1, std::nullopt, std::nullopt};
    case 5:
    case 9:
      return {P::K, std::nullopt, std::nullopt, std::nullopt};
    // The two-site models type their bimolecular constants into kq1 and kq2.
    case 12:
      return {P::F, std::nullopt, P::kq1, P::kq2};
    case 13:
      return {P::F, std::nullopt, P::kq1, std::nullopt};
    default:
      return {};
  }
}

}  // namespace

void cmdCopy_Click(Worksheet& ws, Clipboard& clipboard) {
  clipboard.Clear();
  clipboard.SetText(BlockText(ws.ResultGrid, 0, 0, ws.ResultCursor - 1, kResultCols - 1));
}

void cmdClearAll_Click(Worksheet& ws) { ws.ClearResults(); }

void cmdDelRow_Click(Worksheet& ws) {
  TextGrid& grid = ws.ResultGrid;
  const int r = grid.Row();
  const int c = grid.Col();
  if (r < 1 || r >= ws.ResultRowEnd) return;
  grid.SetRedraw(false);
  for (int i = r + 1; i <= kMaxResults; ++i) {
    for (int col = 0; col < kResultCols; ++col) grid.SetTextAt(i - 1, col, grid.TextAt(i, col));
    MoveData(ws, i, i - 1);
  }
  // With every row in use the last row would otherwise show its result twice.
  if (ws.ResultRowEnd > kMaxResults) {
    for (int col = 0; col < kResultCols; ++col) grid.SetTextAt(kMaxResults, col, "");
    ws.Results[kMaxResults] = ResultRecord{};
  }
  --ws.ResultRowEnd;
  if (ws.ResultCursor > r) --ws.ResultCursor;
  MarkResultCursor(ws);
  grid.SetCol(c);
  grid.SetRow(r);
  grid.SetRedraw(true);
}

void cmdSetCursor_Click(Worksheet& ws) {
  const int r = ws.ResultGrid.Row();
  if (r < 1) return;
  ws.SetResultCellText(ws.ResultCursor, 0, "");
  ws.ResultCursor = r;
  MarkResultCursor(ws);
}

void cmdRestore_Click(Worksheet& ws) {
  const TextGrid& grid = ws.ResultGrid;
  const int r = grid.Row();
  const std::string& modelText = grid.TextAt(r, 1);
  if (modelText.empty()) return;
  const int m = LeadingInteger(modelText);
  SelectModelAndOption(ws, m);
  if (m < 1 || m > kModelCount) return;
  const RestoreRow targets = RestoreTargets(m);
  const std::optional<PanelField> byColumn[] = {targets.col2, targets.col3, targets.col4, targets.col5};
  for (int col = 2; col <= 5; ++col) {
    const auto& field = byColumn[col - 2];
    if (field) ws.panel.SetText(*field, grid.TextAt(r, col));
  }
}

void MoveData(Worksheet& ws, std::int32_t from, std::int32_t to) {
  if (from < 0 || from > kMaxResults || to < 0 || to > kMaxResults) return;
  ws.Results[static_cast<std::size_t>(to)] = ws.Results[static_cast<std::size_t>(from)];
}

}  // namespace morlan
