#include "workflows/result_commands.h"

#include <optional>

#include "core/model_catalogue.h"
#include "core/number_text.h"
#include "workflows/editing.h"
#include "workflows/model_selection.h"
#include "workflows/result_table.h"

namespace morlan {
namespace {

// The panel field that Restore fills from result column `col` (2..5) in
// `model`: the field of the slot stored in that column.
std::optional<PanelField> RestoreTarget(int model, int col) {
  for (int k = 1; k <= ConstantCount(model, AnalysisMethod::SternVolmer); ++k) {
    const ModelSlot& slot = SlotOf(model, AnalysisMethod::SternVolmer, k);
    if (ResultColumn(slot.result) == col) return slot.field;
  }
  return std::nullopt;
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
  for (int col = 2; col <= 5; ++col)
    if (const auto field = RestoreTarget(m, col)) ws.panel.SetText(*field, grid.TextAt(r, col));
}

void MoveData(Worksheet& ws, std::int32_t from, std::int32_t to) {
  if (from < 0 || from > kMaxResults || to < 0 || to > kMaxResults) return;
  ws.Results[static_cast<std::size_t>(to)] = ws.Results[static_cast<std::size_t>(from)];
}

}  // namespace morlan
