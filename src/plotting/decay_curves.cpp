#include "plotting/decay_curves.h"

#include <algorithm>
#include <cmath>

#include "core/elementary.h"
#include "core/number_text.h"

namespace morlan {

int BuilderColumnCount(const Worksheet& ws) { return std::clamp(ws.DataCount, 0, kMaxDataColumns); }

double DecayValue(double t, const DataColumn& column) {
  if (column.Component < 1 || column.Component > 3) return 0;
  double sum = 0;
  for (int i = 1; i <= column.Component; ++i) {
    const auto k = static_cast<std::size_t>(i);
    sum += column.A[k] * Exp(-t / column.Tau[k]);
  }
  return sum;
}

double DecayMinusLevel(double t, double level, const DataColumn& column) {
  return DecayValue(t, column) - level;
}

double FindDecayEndTime(double lo, double hi, double level, double tol, const DataColumn& column,
                        int maxIter) {
  double fLo = DecayMinusLevel(lo, level, column);
  for (int i = 0; i < maxIter; ++i) {
    const double m = (lo + hi) / 2;
    const double w = hi - lo;
    const double fm = DecayMinusLevel(m, level, column);
    if (w <= tol || std::fabs(fm) <= tol) return m;
    if (fm * fLo < 0) {
      hi = m;
    } else {
      lo = m;
      fLo = fm;
    }
  }
  return 0;
}

void SampleDecayCurves(Worksheet& ws) {
  const int count = BuilderColumnCount(ws);
  ws.TimeMax = 0;
  for (int j = 1; j <= count; ++j) {
    DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    c.TEnd = FindDecayEndTime(0, kDecaySearchEnd, ws.FitRegion, kDecaySearchTol, c, kDecaySearchIterations);
    const double e = std::floor(Log10(c.TEnd));
    const double scale = Pow(10.0, e);
    const double rounded = std::floor(c.TEnd / scale + 0.5) * scale;
    if (rounded > ws.TimeMax) ws.TimeMax = rounded;
    c.LastPoint = kDefaultLastPoint;
  }
  const double step = ws.TimeMax / kDecayIntervals;
  for (int j = 1; j <= count; ++j) {
    DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    bool cut = false;
    int k = 0;
    for (double t = 0; t <= ws.TimeMax && k < kCurvePoints; t += step, ++k) {
      const auto i = static_cast<std::size_t>(k);
      c.Time[i] = t;
      c.LogI[i] = Log10(DecayValue(t, c));
      if (ws.FitRegionMode == 2 && c.TEnd < t && !cut) {
        c.LastPoint = k;
        cut = true;
      }
    }
  }
}

}  // namespace morlan
