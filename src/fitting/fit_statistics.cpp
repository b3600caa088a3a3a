#include "fitting/fit_statistics.h"

#include <cmath>

namespace morlan {

double CoefficientOfDetermination(double SSres, double SStot, long points) {
  if (points <= 0 || !std::isfinite(SSres) || !std::isfinite(SStot)) return 0;
  if (SStot == 0) return SSres == 0 ? 1 : 0;
  return 1 - SSres / SStot;
}

double ReportedSum(double sum) { return std::isfinite(sum) ? sum : 0; }

double MeanOf(double sum, double count) { return count > 0 ? sum / count : 0; }

}  // namespace morlan
