#include "workflows/change_recorder.h"

#include <tuple>
#include <utility>

namespace morlan {
namespace {

GridSnapshot CaptureGrid(const TextGrid& grid) {
  GridSnapshot s{grid.Rows(), grid.Cols(), {}, grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel()};
  s.cells.reserve(static_cast<std::size_t>(grid.Rows() * grid.Cols()));
  for (int r = 0; r < grid.Rows(); ++r)
    for (int c = 0; c < grid.Cols(); ++c) s.cells.push_back(grid.TextAt(r, c));
  return s;
}

// `fromRow` 1 leaves the heading row out.
bool SameCells(const GridSnapshot& a, const GridSnapshot& b, int fromRow) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  const auto from = static_cast<std::ptrdiff_t>(fromRow * a.cols);
  return std::equal(a.cells.begin() + from, a.cells.end(), b.cells.begin() + from);
}

void RestoreGrid(TextGrid& grid, const GridSnapshot& s, int fromRow) {
  grid.SetRedraw(false);
  grid.SetRows(s.rows);
  grid.SetCols(s.cols);
  for (int r = fromRow; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c) grid.SetTextAt(r, c, s.cells[static_cast<std::size_t>(r * s.cols + c)]);
  grid.SetRedraw(true);
  grid.SetRow(s.row);
  grid.SetCol(s.col);
  grid.SetSelectionEnd(s.rowSel, s.colSel);
}

auto Values(const WorksheetSnapshot& s) {
  return std::tie(s.texts, s.enabled, s.kq1Caption, s.modelOption, s.fitRegionOption, s.check1, s.check2,
                  s.decayAnalysisEnabled, s.records, s.resultCursor, s.resultRowEnd, s.model, s.fixKq2,
                  s.fixF, s.fitRegionMode, s.fitRegion, s.normalized);
}

}  // namespace

WorksheetSnapshot Capture(const Worksheet& ws) {
  WorksheetSnapshot s;
  s.sheet = CaptureGrid(ws.Sheet);
  s.results = CaptureGrid(ws.ResultGrid);
  const Panel& p = ws.panel;
  for (int i = 0; i < kPanelFieldCount; ++i) {
    const auto f = static_cast<PanelField>(i);
    const auto at = static_cast<std::size_t>(i);
    if (f != PanelField::Edit) s.texts[at] = p.Text(f);
    s.enabled[at] = p.Enabled(f);
  }
  s.kq1Caption = p.Kq1Caption();
  s.modelOption = p.ModelOption();
  s.fitRegionOption = p.FitRegionOption();
  s.check1 = p.Check1();
  s.check2 = p.Check2();
  s.decayAnalysisEnabled = p.DecayAnalysisEnabled();
  s.records = ws.Results;
  s.resultCursor = ws.ResultCursor;
  s.resultRowEnd = ws.ResultRowEnd;
  s.model = ws.Model;
  s.fixKq2 = ws.FixKq2;
  s.fixF = ws.FixF;
  s.fitRegionMode = ws.FitRegionMode;
  s.fitRegion = ws.FitRegion;
  s.normalized = ws.Normalized;
  return s;
}

bool SameContent(const WorksheetSnapshot& a, const WorksheetSnapshot& b) {
  return SameCells(a.sheet, b.sheet, 0) && SameCells(a.results, b.results, 1) && Values(a) == Values(b);
}

void Restore(Worksheet& ws, const WorksheetSnapshot& s) {
  Panel& p = ws.panel;
  for (int i = 0; i < kPanelFieldCount; ++i) {
    const auto f = static_cast<PanelField>(i);
    const auto at = static_cast<std::size_t>(i);
    if (f != PanelField::Edit) p.SetText(f, s.texts[at]);
    p.SetEnabled(f, s.enabled[at]);
  }
  p.SetKq1Caption(s.kq1Caption);
  p.SetModelOption(s.modelOption);
  p.SetFitRegionOption(s.fitRegionOption);
  p.SetCheck1(s.check1);
  p.SetCheck2(s.check2);
  p.SetDecayAnalysisEnabled(s.decayAnalysisEnabled);
  ws.Results = s.records;
  ws.ResultCursor = s.resultCursor;
  ws.ResultRowEnd = s.resultRowEnd;
  ws.Model = s.model;
  ws.FixKq2 = s.fixKq2;
  ws.FixF = s.fixF;
  ws.FitRegionMode = s.fitRegionMode;
  ws.FitRegion = s.fitRegion;
  ws.Normalized = s.normalized;
  RestoreGrid(ws.ResultGrid, s.results, 1);
  RestoreGrid(ws.Sheet, s.sheet, 0);
  // The edit box shows the current cell, as after any move.
  const TextGrid& sheet = ws.Sheet;
  if (sheet.Row() > 0 && sheet.Col() > 0) p.SetText(PanelField::Edit, sheet.Text());
}

std::optional<ChangeRecorder::Change> ChangeRecorder::Take() {
  WorksheetSnapshot now = Capture(ws_);
  if (SameContent(now, last_)) {
    last_ = std::move(now);  // the current cells as they are now
    return std::nullopt;
  }
  Change change{std::move(last_), now};
  last_ = std::move(now);
  return change;
}

void ChangeRecorder::Restore(const WorksheetSnapshot& snapshot) {
  morlan::Restore(ws_, snapshot);
  last_ = Capture(ws_);
}

}  // namespace morlan
