#include "workflows/result_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/elementary.h"
#include "core/number_pattern.h"
#include "core/number_text.h"

namespace morlan {

void RedrawResult(Worksheet& ws) {
  TextGrid& grid = ws.ResultGrid;
  for (int r = 1; r < grid.Rows(); ++r)
    for (int c = 0; c < grid.Cols(); ++c) ws.SetResultCellText(r, c, "");
  ws.SetResultCellText(0, 6, ws.settings.AssessmentMode == 0 ? "R2" : "Se");
  grid.SetRedraw(false);
  std::uint8_t mask = 0;
  const int end = std::min(ws.ResultRowEnd - 1, kMaxResults);
  for (int i = 1; i <= end; ++i) {
    const ResultRecord& rec = ws.Results[static_cast<std::size_t>(i)];
    ws.SetResultCellText(i, 0, rec.Method);
    ws.SetResultCellText(i, 1, SignBlankText(rec.Model));
    if (rec.Method == "Decay") mask = static_cast<std::uint8_t>(ws.DecayMask(rec.Model));
    if (rec.Method == "SV") mask = static_cast<std::uint8_t>(ws.SternVolmerMask(rec.Model));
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

void MarkResultCursor(Worksheet& ws) { ws.SetResultCellText(ws.ResultCursor, 0, ">"); }

double CalcRadius(double K, double s) {
  const double v = Pow(s, 3.0) + 3 * K / 7.567461992;
  if (v <= 0) return 0;
  return Pow(v, 1.0 / 3);
}

}  // namespace morlan
