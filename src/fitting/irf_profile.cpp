/*
 * Turns a measured instrument response into an excitation that can be delayed by a fraction of a
 * channel. The peak and width found first decide which channels give the baseline. Subtracting a
 * baseline and scaling to unit sum gives the excitation, whose running sum and edge slopes are
 * prepared once. Each shift then only evaluates that cubic interpolant, so a fit can try many
 * shifts cheaply.
 */
#include "fitting/irf_profile.h"

#include <algorithm>
#include <cmath>

namespace morlan {

IrfPeak FindIrfPeak(const std::vector<double>& irf) {
  IrfPeak p;
  if (irf.empty()) return p;
  p.peak = static_cast<std::size_t>(std::max_element(irf.begin(), irf.end()) - irf.begin());
  // For {0, 2, 10, 4, 0} half is 5, the crossings are 1.375 and 2.833, and the width is about 1.46
  // channels. A side that never falls to half keeps the record's end as its crossing.
  const double half = irf[p.peak] / 2;
  // The half-height crossings on either side, interpolated linearly.
  double left = 0, right = static_cast<double>(irf.size() - 1);
  for (std::size_t i = p.peak; i-- > 0;) {
    if (irf[i] <= half) {
      // The walk stops at the first channel at or below half, so with a positive peak the inner
      // neighbour is still above it and the divisor is positive.
      left = static_cast<double>(i) + (half - irf[i]) / (irf[i + 1] - irf[i]);
      break;
    }
  }
  for (std::size_t i = p.peak + 1; i < irf.size(); ++i) {
    if (irf[i] <= half) {
      right = static_cast<double>(i) - (half - irf[i]) / (irf[i - 1] - irf[i]);
      break;
    }
  }
  p.fwhm = std::max(1.0, right - left);
  return p;
}

double EstimateIrfBaseline(const std::vector<double>& irf) {
  if (irf.empty()) return 0;
  const IrfPeak p = FindIrfPeak(irf);
  const auto mean = [&](std::size_t from, std::size_t to) {
    double s = 0;
    for (std::size_t i = from; i < to; ++i) s += irf[i];
    return s / static_cast<double>(to - from);
  };
  const double before = static_cast<double>(p.peak) - 3 * p.fwhm;
  if (before >= static_cast<double>(kMinBaselineChannels)) return mean(0, static_cast<std::size_t>(before));
  const std::size_t n = irf.size();
  const double tailStart =
      std::max(static_cast<double>(n - n / 4), static_cast<double>(p.peak) + 10 * p.fwhm);
  // The clamp leaves at least one channel to average, so mean never divides by zero.
  const std::size_t from = std::min(static_cast<std::size_t>(std::ceil(tailStart)), n - 1);
  return mean(from, n);
}

std::optional<std::vector<double>> NormalisedExcitation(const std::vector<double>& irf, double baseline) {
  std::vector<double> e(irf.size());
  double sum = 0;
  for (std::size_t i = 0; i < irf.size(); ++i) {
    e[i] = irf[i] - baseline;
    sum += e[i];
  }
  // Written as a negation so that a NaN sum is refused too; an empty response sums to 0 and also
  // ends here.
  if (!(sum > 0) || !std::isfinite(sum)) return std::nullopt;
  for (double& v : e) v /= sum;
  return e;
}

ShiftableExcitation PrepareShift(const std::vector<double>& excitation) {
  const std::size_t n = excitation.size();
  ShiftableExcitation s;
  s.cumulative.assign(n + 1, 0.0);
  s.slopes.assign(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) s.cumulative[i + 1] = s.cumulative[i] + excitation[i];
  for (std::size_t j = 1; j < n; ++j) {
    const double a = excitation[j - 1], b = excitation[j];
    // The harmonic mean is at most twice the smaller neighbour, which keeps the cubic monotone
    // between edges; 0.1 and 0.3 give 0.15. Where the signs differ or a channel is zero, the slope
    // stays 0.
    if (a * b > 0) s.slopes[j] = 2 / (1 / a + 1 / b);
  }
  return s;
}

void ShiftExcitation(const ShiftableExcitation& excitation, double shift, double* out, double* dOut) {
  const std::size_t n = excitation.Channels();
  if (n == 0) return;
  const std::vector<double>& F = excitation.cumulative;
  const std::vector<double>& d = excitation.slopes;
  // Edge k of the delayed excitation reads F at k - shift = (k + m) + f, 0 <= f < 1.
  const double at = -shift;
  // Floor, not truncation, keeps f in range for either sign: a shift of 0.3 gives m = -1 and f =
  // 0.7.
  const double mf = std::floor(at);
  const double f = at - mf;
  const double f2 = f * f, f3 = f2 * f;
  const double h00 = 2 * f3 - 3 * f2 + 1, h10 = f3 - 2 * f2 + f, h01 = -2 * f3 + 3 * f2, h11 = f3 - f2;
  const double g00 = 6 * f2 - 6 * f, g10 = 3 * f2 - 4 * f + 1, g01 = -6 * f2 + 6 * f, g11 = 3 * f2 - 2 * f;
  const auto m = static_cast<long long>(mf);
  const auto last = static_cast<long long>(n);
  // F and its slope at knot j, constant outside 0..n.
  const auto knot = [&](long long j, double& value, double& slope) {
    if (j < 0) {
      value = 0;
      slope = 0;
    } else if (j > last) {
      value = F[n];
      slope = 0;
    } else {
      value = F[static_cast<std::size_t>(j)];
      slope = d[static_cast<std::size_t>(j)];
    }
  };
  // G(k) = F(k + m + f) and G'(k), edge by edge.
  const auto edge = [&](long long k, double& value, double& slope) {
    double F0 = 0, d0 = 0, F1 = 0, d1 = 0;
    knot(k + m, F0, d0);
    knot(k + m + 1, F1, d1);
    value = h00 * F0 + h10 * d0 + h01 * F1 + h11 * d1;
    slope = g00 * F0 + g10 * d0 + g01 * F1 + g11 * d1;
  };
  double G0 = 0, S0 = 0;
  edge(0, G0, S0);
  for (long long k = 0; k < last; ++k) {
    double G1 = 0, S1 = 0;
    edge(k + 1, G1, S1);
    // Neighbouring channels share an edge, so the output sums to G(n) - G(0); what moves past the
    // end is lost, not wrapped round.
    out[k] = G1 - G0;
    if (dOut != nullptr) dOut[k] = S0 - S1;  // d/d shift = -d/d position
    G0 = G1;
    S0 = S1;
  }
}

}  // namespace morlan
