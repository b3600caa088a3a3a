#include "workflows/result_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/csv_text.h"
#include "core/elementary.h"
#include "core/number_pattern.h"
#include "core/number_text.h"

namespace morlan {
namespace {

// The mask that names the constants of each result row 1..end: its
// method's, or the row before's when the method is neither.
std::vector<std::uint8_t> RowMasks(const Worksheet& ws, int end) {
  std::vector<std::uint8_t> masks(static_cast<std::size_t>(std::max(end, 0)) + 1, 0);
  std::uint8_t mask = 0;
  for (int i = 1; i <= end; ++i) {
    const ResultRecord& rec = ws.Results[static_cast<std::size_t>(i)];
    if (rec.Method == "Decay" || rec.Method == kRawMethod)
      mask = static_cast<std::uint8_t>(ws.DecayMask(rec.Model));
    if (rec.Method == "SV") mask = static_cast<std::uint8_t>(ws.SternVolmerMask(rec.Model));
    masks[static_cast<std::size_t>(i)] = mask;
  }
  return masks;
}

}  // namespace

bool KeptInDocument(const ResultRecord& rec) { return rec.Method != kRawMethod; }

int RowsLeftOutOfDocument(const Worksheet& ws) {
  int n = 0;
  for (int i = 1; i < ws.ResultRowEnd && i <= kMaxResults; ++i)
    if (!KeptInDocument(ws.Results[static_cast<std::size_t>(i)])) ++n;
  return n;
}

void RedrawResult(Worksheet& ws) {
  TextGrid& grid = ws.ResultGrid;
  for (int r = 1; r < grid.Rows(); ++r)
    for (int c = 0; c < grid.Cols(); ++c) ws.SetResultCellText(r, c, "");
  ws.SetResultCellText(0, 6, ws.settings.AssessmentMode == 0 ? "R2" : "Se");
  grid.SetRedraw(false);
  const int end = std::min(ws.ResultRowEnd - 1, kMaxResults);
  const std::vector<std::uint8_t> masks = RowMasks(ws, end);
  for (int i = 1; i <= end; ++i) {
    const ResultRecord& rec = ws.Results[static_cast<std::size_t>(i)];
    const std::uint8_t mask = masks[static_cast<std::size_t>(i)];
    ws.SetResultCellText(i, 0, rec.Method);
    ws.SetResultCellText(i, 1, SignBlankText(rec.Model));
    if (mask & kMaskKorF) ws.SetResultCellText(i, 2, FormatShown(rec.KorF, "#.###e+##"));
    if (mask & kMaskKq1) ws.SetResultCellText(i, 3, FormatShown(rec.Kq1, "#.###e+##"));
    if (mask & kMaskKq2) ws.SetResultCellText(i, 4, FormatShown(rec.Kq2, "#.###e+##"));
    if (mask & kMaskKq22) ws.SetResultCellText(i, 5, FormatShown(rec.Kq22, "#.###e+##"));
    ws.SetResultCellText(
        i, 6,
        ws.settings.AssessmentMode == 0 ? FormatShown(rec.R2, "#.#####") : FormatShown(rec.Se, "####0.###"));
    ws.SetResultCellText(i, 7, rec.Error);
    if (mask & kMaskR) ws.SetResultCellText(i, 8, FormatShown(rec.R, "##.##"));
  }
  grid.SetRedraw(true);
}

std::string ResultTableCsv(const Worksheet& ws) {
  std::string out = CsvRecord(
      {"Method", "Model", "K or F", "kq1/s", "kq2/M-1s-1", "kq22/M-1s-1", "R2", "Se", "Error", "r /nm"});
  const int end = std::min(ws.ResultRowEnd - 1, kMaxResults);
  const std::vector<std::uint8_t> masks = RowMasks(ws, end);
  for (int i = 1; i <= end; ++i) {
    const ResultRecord& rec = ws.Results[static_cast<std::size_t>(i)];
    const std::uint8_t mask = masks[static_cast<std::size_t>(i)];
    // A value that is not a number stays empty, as in the table.
    const auto exact = [](double v) { return ExactNumberText(v); };
    const auto named = [&](std::uint8_t bit, double v) { return mask & bit ? exact(v) : std::string(); };
    out += CsvRecord({rec.Method, std::to_string(rec.Model), named(kMaskKorF, rec.KorF),
                      named(kMaskKq1, rec.Kq1), named(kMaskKq2, rec.Kq2), named(kMaskKq22, rec.Kq22),
                      exact(rec.R2), exact(rec.Se), rec.Error, named(kMaskR, rec.R)});
  }
  return out;
}

void MarkResultCursor(Worksheet& ws) { ws.SetResultCellText(ws.ResultCursor, 0, ">"); }

double CalcRadius(double K, double s) {
  const double v = Pow(s, 3.0) + 3 * K / 7.567461992;
  if (v <= 0) return 0;
  return Pow(v, 1.0 / 3);
}

}  // namespace morlan
