#include "workflows/sheet_readers.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "core/model_catalogue.h"
#include "core/number_text.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

inline constexpr double kNanosecondsPerSecond = 1e9;
inline constexpr double kAllPointsLevel = 0.0001;

DataColumn& Record(Worksheet& ws, int column) { return ws.DataColumns[static_cast<std::size_t>(column)]; }

// Reads `count` components of sheet column `column` into its record; false
// when an amplitude or a lifetime is zero.
bool ReadComponents(Worksheet& ws, int column, int count) {
  DataColumn& rec = Record(ws, column);
  bool ok = true;
  for (int j = 1; j <= count; ++j) {
    const auto k = static_cast<std::size_t>(j);
    rec.A[k] = LeadingNumber(ws.GetCellText(2 * j + 1, column));
    if (rec.A[k] == 0) ok = false;
    rec.Tau[k] = LeadingNumber(ws.GetCellText(2 * j + 2, column)) / kNanosecondsPerSecond;
    if (rec.Tau[k] == 0) {
      ok = false;
    } else {
      rec.Rate[k] = 1 / rec.Tau[k];
    }
  }
  return ok;
}

// Component of sheet column `column`, checked: a count the records cannot
// hold is refused with a message naming the column.
bool ReadComponentCount(Worksheet& ws, int column, MessageBox& messages) {
  DataColumn& rec = Record(ws, column);
  rec.Component = LeadingInteger(ws.GetCellText(2, column));
  if (rec.Component >= 1 && rec.Component <= kMaxComponents) return true;
  messages.Show(ComponentRangeMessage(column));
  return false;
}

// The row-1 text of the column after `column`, or empty past the last
// column a reader may visit.
std::string NextConcentrationText(Worksheet& ws, int column) {
  if (column + 1 > LastDataColumn(ws)) return {};
  return ws.GetCellText(1, column + 1);
}

}  // namespace

std::vector<double> ColumnMeanLifetimes(const Worksheet& ws, int count) {
  std::vector<double> lifetimes;
  for (int c = 1; c <= std::min(count, LastDataColumn(ws)); ++c) {
    const auto cell = [&](int row) { return ws.Sheet.TextAt(row, c); };
    const int components = LeadingInteger(cell(2));
    double sumA = 0, sumATau = 0;
    bool ok = components >= 1 && components <= kMaxComponents;
    for (int j = 1; ok && j <= components; ++j) {
      const double a = LeadingNumber(cell(2 * j + 1));
      const double tau = LeadingNumber(cell(2 * j + 2)) / kNanosecondsPerSecond;
      ok = tau > 0;
      sumA += a;
      sumATau += a * tau;
    }
    const double mean = sumATau / sumA;
    lifetimes.push_back(ok && sumA > 0 && mean > 0 ? mean : std::numeric_limits<double>::quiet_NaN());
  }
  return lifetimes;
}

int LastDataColumn(const Worksheet& ws) { return std::min(kMaxDataColumns, ws.Sheet.Cols() - 1); }

bool ReadDecayData(Worksheet& ws, MessageBox& messages) {
  bool result = true;
  ws.DataCount = 1;
  std::string t = LastDataColumn(ws) >= 1 ? ws.GetCellText(1, 1) : std::string();
  while (!t.empty()) {
    const int c = ws.DataCount;
    Record(ws, c).Qtotal = LeadingNumber(t);
    if (!ReadComponentCount(ws, c, messages)) {
      result = false;
      break;
    }
    if (!ReadComponents(ws, c, Record(ws, c).Component)) result = false;
    ws.DataCount = c + 1;
    t = NextConcentrationText(ws, c);
  }
  if (ws.DataCount == 1) result = false;
  ws.DataCount = ws.DataCount - 1;

  ws.FitRegion =
      ws.panel.FitRegionOption() == 0 ? kAllPointsLevel : LeadingNumber(ws.panel.Text(PanelField::FitRegion));

  if (IsTwoSite(ws.Model) && ws.DataColumns[1].Component == 3) {
    messages.Show(kTwoSiteThreeComponentMessage);
    result = false;
  }
  return result;
}

bool ReadSternVolmerData(Worksheet& ws, MessageBox& messages) {
  ws.DataCount = 1;
  bool result = true;
  std::string t = LastDataColumn(ws) >= 1 ? ws.GetCellText(1, 1) : std::string();
  while (!t.empty()) {
    const int c = ws.DataCount;
    DataColumn& rec = Record(ws, c);
    rec.Qtotal = LeadingNumber(t);
    if (c == 1) {
      if (rec.Qtotal != 0) {
        messages.Show(kZeroConcentrationFirstMessage);
        result = false;
        break;
      }
      if (!ReadComponentCount(ws, 1, messages)) {
        result = false;
        break;
      }
      if (!ReadComponents(ws, 1, rec.Component)) result = false;
    }
    const double p = LeadingNumber(ws.GetCellText(9, c));
    if (!(p > 0)) {
      result = false;
      break;
    }
    rec.Phi = p;
    ws.DataCount = c + 1;
    t = NextConcentrationText(ws, c);
  }
  if (ws.DataCount == 1) result = false;
  ws.DataCount = ws.DataCount - 1;
  return result;
}

}  // namespace morlan
