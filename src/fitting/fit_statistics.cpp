#include "fitting/fit_statistics.h"

#include <cmath>
#include <limits>

namespace morlan {

double CoefficientOfDetermination(double SSres, double SStot, long points) {
  if (!std::isfinite(SSres) || !std::isfinite(SStot)) return std::numeric_limits<double>::quiet_NaN();
  if (points <= 0) return 0;
  if (SStot == 0) return SSres == 0 ? 1 : 0;
  return 1 - SSres / SStot;
}

double MeanOf(double sum, double count) { return count > 0 ? sum / count : 0; }

}  // namespace morlan
