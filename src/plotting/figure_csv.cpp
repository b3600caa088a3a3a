#include "plotting/figure_csv.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/csv_text.h"

namespace morlan {
namespace {

struct Columns {
  std::string x;
  double xScale = 1;
  double yScale = 1;
  bool powerOfTen = false;  // y holds log10 of the value written
  std::string fitted;       // suffix of a curve's column
};

Columns ColumnsOf(const Figure& f) {
  const std::string unit = ConcentrationUnitText(f.unit);
  const double factor = ConcentrationFactor(f.unit);
  Columns c;
  c.x = "[Q] / " + unit;
  c.xScale = factor;
  c.fitted = " (fitted)";
  switch (f.kind) {
    case FigureKind::Decay:
    case FigureKind::Deviation:
    case FigureKind::GlobalDecay:
      c.x = f.nanoseconds ? "t / ns" : "t / s";
      c.xScale = f.nanoseconds ? 1e9 : 1;
      c.powerOfTen = f.kind == FigureKind::GlobalDecay || (f.kind == FigureKind::Decay && !f.logIntensity);
      break;
    case FigureKind::ModifiedSternVolmer:
      c.x = "1/[Q] / " + unit + "⁻¹";
      c.xScale = 1 / factor;
      c.fitted = " (straight line)";
      break;
    case FigureKind::ApparentConstant:
      c.yScale = 1 / factor;
      c.fitted = " (straight line)";
      break;
    case FigureKind::IntensityLifetime:
      c.fitted = " (straight line)";
      break;
    default:
      break;
  }
  return c;
}

std::string SeriesHeading(const Figure& f, std::size_t i) {
  const FigureSeries& series = f.series[i];
  const std::string name = i < f.seriesNames.size() ? f.seriesNames[i] : std::string();
  const std::string unit = ConcentrationUnitText(f.unit);
  const std::string at =
      " at [Q] = " + ExactNumberText(series.concentration * ConcentrationFactor(f.unit)) + " " + unit;
  switch (f.kind) {
    case FigureKind::Decay:
      return (f.logIntensity ? "log10 I" : "I") + at;
    case FigureKind::Deviation:
      return "deviation / %" + at;
    case FigureKind::GlobalDecay:
      return "counts" + at;
    case FigureKind::SternVolmer:
      return "Φ₀/Φ";
    case FigureKind::ApparentConstant:
      return name + " / " + unit + "⁻¹";
    default:
      return name;
  }
}

}  // namespace

std::string FigureCsv(const Figure& f) {
  if (f.kind == FigureKind::None) return {};
  const Columns c = ColumnsOf(f);
  std::vector<std::string> header{c.x};
  // Column of each series' markers and curve; -1 for none.
  std::vector<std::pair<int, int>> columnOf;
  std::vector<int> residualColumn;
  for (std::size_t i = 0; i < f.series.size(); ++i) {
    const FigureSeries& series = f.series[i];
    const std::string heading = SeriesHeading(f, i);
    header.push_back(heading);
    const int markers = static_cast<int>(header.size()) - 1;
    int curve = -1;
    if (!series.curve.empty()) {
      header.push_back(heading + c.fitted);
      curve = static_cast<int>(header.size()) - 1;
    }
    columnOf.emplace_back(markers, curve);
    residualColumn.push_back(-1);
    if (!series.residuals.empty()) {
      header.push_back(heading + " (weighted residual)");
      residualColumn.back() = static_cast<int>(header.size()) - 1;
    }
  }
  std::map<double, std::vector<std::string>> rows;
  const auto put = [&](const FigurePoint& p, int column, bool residual = false) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    auto& row = rows[p.x];
    row.resize(header.size());
    const double y = residual ? p.y : c.powerOfTen ? std::pow(10.0, p.y) : p.y * c.yScale;
    if (row[static_cast<std::size_t>(column)].empty())
      row[static_cast<std::size_t>(column)] = ExactNumberText(y);
  };
  for (std::size_t i = 0; i < f.series.size(); ++i) {
    for (const FigurePoint& p : f.series[i].markers) put(p, columnOf[i].first);
    if (columnOf[i].second >= 0)
      for (const FigurePoint& p : f.series[i].curve) put(p, columnOf[i].second);
    if (residualColumn[i] >= 0)
      for (const FigurePoint& p : f.series[i].residuals) put(p, residualColumn[i], true);
  }
  std::string text = CsvRecord(header);
  for (auto& [x, row] : rows) {
    row[0] = ExactNumberText(x * c.xScale);
    text += CsvRecord(row);
  }
  return text;
}

}  // namespace morlan
