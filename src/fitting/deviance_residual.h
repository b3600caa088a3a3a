// The Poisson deviance residual of one channel, shared by the single-curve
// and the global fits of photon-counting histograms.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace morlan {

// Below this a model value counts as 0: a channel with no counts there
// fits exactly and carries no information.
inline constexpr double kNegligibleModel = 1e-300;

// sign(m − y) √(2 (m − y + y ln(y/m))) for counts y and model value m;
// `logRatio` is ln(y/m), read only where y > 0 and m > 0. A channel
// without counts where the model expects nothing (or less than nothing,
// from the noise of an IRF's baseline) gives 0; counts where the model
// expects none give NaN, which the solver refuses.
inline double DevianceResidual(double y, double m, double logRatio) {
  if (y <= 0) return m <= kNegligibleModel ? 0.0 : std::sqrt(2 * m);
  if (!(m > 0)) return std::numeric_limits<double>::quiet_NaN();
  const double D = std::max(2 * (m - y + y * logRatio), 0.0);
  return m >= y ? std::sqrt(D) : -std::sqrt(D);
}

}  // namespace morlan
