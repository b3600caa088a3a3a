/*
 * Turns the standard errors and correlations of a fit into a pointwise interval around its curve.
 * The inputs are checked before any curve call, so unusable statistics give an empty band; after
 * that each x stands alone, with one call at the fitted constants, two more per constant for the
 * gradient, and a variance summed from both.
 */
#include "fitting/confidence_band.h"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>

#include "fitting/jacobian.h"

namespace morlan {

std::vector<BandPoint> ConfidenceBand(const CurveFunction& curve, const FitStatistics& st,
                                      const std::vector<double>& xs) {
  std::vector<BandPoint> band;
  const std::size_t p = st.parameters.size();
  if (p == 0 || st.dof <= 0 || st.correlation.size() != p) return band;
  std::vector<double> theta(p), se(p), step(p);
  for (std::size_t k = 0; k < p; ++k) {
    const ParameterStatistics& ps = st.parameters[k];
    if (!ps.standardError || !std::isfinite(*ps.standardError)) return band;
    theta[k] = ps.value;
    se[k] = *ps.standardError;
    // The step the statistics' Jacobian takes.
    step[k] = CentralStep(ps.value);
  }
  for (std::size_t a = 0; a < p; ++a)
    for (std::size_t b = 0; b < p; ++b)
      if (!st.correlation[a][b]) return band;
  const boost::math::students_t t(static_cast<double>(st.dof));
  // The complement form asks for the upper tail: 0.025 above gives the 0.975 quantile, about 2.228
  // at 10 degrees of freedom.
  const double t975 = boost::math::quantile(boost::math::complement(t, 0.025));

  std::vector<double> g(p), at = theta;
  for (const double x : xs) {
    const double y = curve(theta, x);
    bool finite = std::isfinite(y);
    for (std::size_t k = 0; k < p && finite; ++k) {
      at[k] = theta[k] + step[k];
      const double up = curve(at, x);
      at[k] = theta[k] - step[k];
      const double down = curve(at, x);
      // Restored before anything can end the loop, so the next constant and the next x start from
      // the fitted values.
      at[k] = theta[k];
      g[k] = (up - down) / (2 * step[k]);
      finite = std::isfinite(g[k]);
    }
    if (!finite) continue;
    double variance = 0;
    for (std::size_t a = 0; a < p; ++a)
      for (std::size_t b = 0; b < p; ++b) variance += g[a] * g[b] * *st.correlation[a][b] * se[a] * se[b];
    // Rounding can push a variance near zero below it; a NaN passes through max and is dropped by
    // the next check.
    const double half = t975 * std::sqrt(std::max(variance, 0.0));
    if (!std::isfinite(half)) continue;
    band.push_back({x, y - half, y + half});
  }
  return band;
}

}  // namespace morlan
