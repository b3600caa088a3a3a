#include "plotting/table_builders.h"

#include <cmath>
#include <vector>

#include "core/csv_text.h"
#include "core/elementary.h"
#include "core/number_pattern.h"
#include "plotting/decay_curves.h"
#include "plotting/plot_style.h"

namespace morlan {
namespace {

void Put(SpreadSheet& sheet, int column, int row, const std::string& text) {
  sheet.Locate(column, row);
  sheet.Value(text);
}

// Enlarges the grid to at least rows x cols, then clears the table and
// switches repainting off for the fill.
void BeginFill(SpreadSheet& sheet, int rows, int cols) {
  TextGrid& grid = sheet.Grid();
  if (grid.Rows() < rows) sheet.Rows(rows);
  if (grid.Cols() < cols) sheet.Cols(cols);
  sheet.ClearSheet();
  grid.SetRedraw(false);
}

void EndFill(SpreadSheet& sheet) { sheet.Grid().SetRedraw(true); }

void PutExact(SpreadSheet& sheet, int column, int row, const std::string& text, double exact) {
  Put(sheet, column, row, text);
  sheet.SetExact(exact);
}

double TimeInUnit(const Worksheet& ws, double seconds) {
  return ws.settings.TimeScale == 0 ? seconds : seconds * 1e9;
}

std::string TimeCell(const Worksheet& ws, double seconds) {
  if (ws.settings.TimeScale == 0) return FormatShown(seconds, "0.00e+00");
  return FormatShown(seconds * 1e9, "####0.##");
}

std::string IntensityCell(const Worksheet& ws, double logValue) {
  if (ws.settings.IntensityScale == 0) return FormatShown(Pow(10.0, logValue), "0.###e+#");
  return FormatShown(logValue, "#0.###");
}

void WriteTimeColumn(const Worksheet& ws, SpreadSheet& sheet) {
  const DataColumn& first = ws.DataColumns[1];
  for (int k = 0; k < kDecayTableSamples; ++k)
    PutExact(sheet, 0, k + 1, TimeCell(ws, first.Time[static_cast<std::size_t>(k)]),
             TimeInUnit(ws, first.Time[static_cast<std::size_t>(k)]));
  sheet.SetCsvHeading(0, ws.settings.TimeScale == 0 ? "t / s" : "t / ns");
}

using CurveOf = const std::array<double, kCurvePoints>& (*)(const DataColumn&);

// Both decay tables: Qtotal headers in `headerPattern`, the time column,
// and the intensity cells of the curve `curve` of every column.
void FillDecayTable(const Worksheet& ws, SpreadSheet& sheet, const char* headerPattern, CurveOf curve) {
  const int count = BuilderColumnCount(ws);
  BeginFill(sheet, kDecayTableRows, count + 1);
  if (count >= 1) WriteTimeColumn(ws, sheet);
  for (int j = 1; j <= count; ++j) {
    const DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    Put(sheet, j, 0, FormatShown(c.Qtotal, headerPattern));
    const bool log = ws.settings.IntensityScale != 0;
    const ConcentrationUnit unit = ws.settings.ShownConcentrationUnit;
    sheet.SetCsvHeading(j, std::string(log ? "log10 I" : "I") +
                               " at [Q] = " + ExactNumberText(c.Qtotal * ConcentrationFactor(unit)) + " " +
                               ConcentrationUnitText(unit));
    const auto& values = curve(c);
    for (int k = 0; k < kDecayTableSamples; ++k) {
      const double v = values[static_cast<std::size_t>(k)];
      PutExact(sheet, j, k + 1, IntensityCell(ws, v), log ? v : std::pow(10.0, v));
    }
  }
  EndFill(sheet);
}

}  // namespace

void FillExperimentalTable(const PlotTargets& t) {
  t.SpreadSheet1.SetTitle("Experimental Decay");
  FillDecayTable(t.ws, t.SpreadSheet1, "0.#####",
                 [](const DataColumn& c) -> const std::array<double, kCurvePoints>& { return c.LogI; });
}

void FillFittedDecayTable(const PlotTargets& t) {
  FillDecayTable(t.ws, t.SpreadSheet2, "0.00e+00",
                 [](const DataColumn& c) -> const std::array<double, kCurvePoints>& { return c.FitLogI; });
}

void FillSternVolmerTable(const PlotTargets& t, SternVolmerModelFunction& sternVolmer) {
  SpreadSheet& sheet = t.SpreadSheet2;
  const double qMax = t.ws.QtotalMax;
  const double step = GridStep(0, qMax / 10);
  std::vector<double> qs;
  for (double q = 0; q <= qMax && static_cast<int>(qs.size()) < SpreadSheet::kStoreRows - 1; q += step)
    qs.push_back(q);
  BeginFill(sheet, static_cast<int>(qs.size()) + 1, 2);
  // The cells keep M; the CSV gives the shown unit.
  const ConcentrationUnit unit = t.ws.settings.ShownConcentrationUnit;
  const double factor = ConcentrationFactor(unit);
  sheet.SetTitle("Stern-Volmer (Fitting)");
  for (std::size_t i = 0; i < qs.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const double ratio = sternVolmer.getfvalue(qs[i]);
    PutExact(sheet, 0, row, FormatShown(qs[i], "#.###e+#"), qs[i] * factor);
    PutExact(sheet, 1, row, FormatShown(ratio, "#.###e+#"), ratio);
  }
  sheet.SetCsvHeading(0, "[Q] / " + ConcentrationUnitText(unit));
  sheet.SetCsvHeading(1, "Φ₀/Φ (fitted)");
  EndFill(sheet);
}

}  // namespace morlan
