#include "fitting/reconvolution_start.h"

#include <algorithm>
#include <cmath>

#include "core/elementary.h"
#include "fitting/irf_profile.h"
#include "fitting/positive_definite.h"

namespace morlan {
namespace {

// The channel where `values` first reach half their maximum, going left
// from the maximum within [first, last], interpolated.
double HalfRise(const std::vector<double>& values, std::size_t first, std::size_t last, double floor) {
  std::size_t peak = first;
  for (std::size_t k = first; k <= last; ++k)
    if (values[k] > values[peak]) peak = k;
  const double half = floor + (values[peak] - floor) / 2;
  for (std::size_t k = peak; k-- > first;) {
    if (values[k] <= half) return static_cast<double>(k) + (half - values[k]) / (values[k + 1] - values[k]);
  }
  return static_cast<double>(first);
}

struct LinearFit {
  std::vector<double> coefficients;  // a_1..a_K, b, c (c only with scatter)
  double chi2 = INFINITY;
};

// Weighted (1 / max(y, 1)) linear least squares of the decay on the
// components, a constant, and the scatter column when fitted.
LinearFit SolveLinear(const std::vector<std::vector<double>>& columns, int exponentials, bool scatter,
                      const std::vector<double>& decay, const ChannelRange& range) {
  const std::size_t N = range.last - range.first + 1;
  const std::vector<double> ones(N, 1.0);
  std::vector<const double*> cols;
  for (int j = 0; j < exponentials; ++j)
    cols.push_back(columns[static_cast<std::size_t>(j)].data() + range.first);
  cols.push_back(ones.data());
  if (scatter) cols.push_back(columns.back().data() + range.first);
  const std::size_t P = cols.size();
  const double* y = decay.data() + range.first;
  std::vector<double> w(N), A(P * P, 0.0), b(P, 0.0);
  for (std::size_t k = 0; k < N; ++k) w[k] = 1 / std::max(y[k], 1.0);
  for (std::size_t i = 0; i < P; ++i) {
    for (std::size_t k = 0; k < N; ++k) b[i] += w[k] * cols[i][k] * y[k];
    for (std::size_t j = 0; j <= i; ++j) {
      double s = 0;
      for (std::size_t k = 0; k < N; ++k) s += w[k] * cols[i][k] * cols[j][k];
      A[i * P + j] = A[j * P + i] = s;
    }
  }
  LinearFit fit;
  if (!SolveSymmetricPositive(A, b, P)) return fit;
  fit.coefficients = b;
  fit.chi2 = 0;
  for (std::size_t k = 0; k < N; ++k) {
    double m = 0;
    for (std::size_t i = 0; i < P; ++i) m += b[i] * cols[i][k];
    fit.chi2 += (y[k] - m) * (y[k] - m) * w[k];
  }
  return fit;
}

}  // namespace

double TailLifetimeChannels(const std::vector<double>& decay, double background, std::size_t first,
                            std::size_t last) {
  const double threshold = 2 + 2 * std::sqrt(std::max(background, 0.0));
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  int used = 0;
  for (std::size_t k = first; k <= last && k < decay.size(); ++k) {
    const double above = decay[k] - background;
    if (above < threshold) continue;
    const double x = static_cast<double>(k - first), y = Log(above);
    sw += above;
    sx += above * x;
    sy += above * y;
    sxx += above * x * x;
    sxy += above * x * y;
    ++used;
  }
  if (used < 3) return 0;
  const double slope = (sw * sxy - sx * sy) / (sw * sxx - sx * sx);
  return slope < 0 ? -1 / slope : 0;
}

std::vector<double> ReconvolutionStartingSlots(const ReconvolutionModel& model,
                                               const std::vector<double>& decay, const ChannelRange& range,
                                               double channelWidthNs, std::size_t irfPeak, double irfFwhm,
                                               const std::vector<double>& excitation,
                                               const ReconvolutionStart& given) {
  const ReconvolutionSlots& slots = model.Slots();
  const int K = slots.exponentials;
  std::vector<double> x(slots.Count(), 0.0);

  // Background: the channels well before the response's rise, where there
  // are enough of them; else half the lowest level of the range.
  double background = 0;
  if (given.background) {
    background = *given.background;
  } else {
    const double before = static_cast<double>(irfPeak) - 3 * irfFwhm;
    if (before - static_cast<double>(range.first) >= static_cast<double>(kMinBaselineChannels)) {
      double s = 0;
      const auto end = static_cast<std::size_t>(before);
      for (std::size_t k = range.first; k < end; ++k) s += decay[k];
      background = s / static_cast<double>(end - range.first);
    } else {
      double lowest = INFINITY;
      constexpr std::size_t kBlock = 16;
      for (std::size_t k = range.first; k + kBlock <= range.last + 1; k += kBlock) {
        double s = 0;
        for (std::size_t i = k; i < k + kBlock; ++i) s += decay[i];
        lowest = std::min(lowest, s / kBlock);
      }
      background = std::isfinite(lowest) ? lowest / 2 : 0;
    }
  }

  // Lifetimes from the tail: all of it, its late part and its early part.
  std::size_t peak = range.first;
  for (std::size_t k = range.first; k <= range.last; ++k)
    if (decay[k] > decay[peak]) peak = k;
  const auto tailStart = std::min(range.last, peak + static_cast<std::size_t>(std::ceil(2 * irfFwhm)) + 2);
  const double window = static_cast<double>(range.last - range.first + 1);
  const auto clampTau = [&](double channels) {
    if (!(channels > 0)) channels = window / 4;
    return std::clamp(channels, 0.5, 10 * window);
  };
  const double all = clampTau(TailLifetimeChannels(decay, background, tailStart, range.last));
  const auto late = std::min(range.last, tailStart + static_cast<std::size_t>(all));
  const auto early = std::min(range.last, tailStart + static_cast<std::size_t>(all / 2) + 3);
  const double tauLate = clampTau(TailLifetimeChannels(decay, background, late, range.last));
  const double tauEarly = clampTau(TailLifetimeChannels(decay, background, tailStart, early));
  std::vector<double> tau(static_cast<std::size_t>(K));
  if (K == 1) {
    tau[0] = all;
  } else {
    tau[0] = std::max(tauLate, all);
    const double shorter = std::min(tauEarly, tau[0] / 3);
    if (K == 2) {
      tau[1] = shorter;
    } else {
      tau[1] = std::sqrt(tau[0] * shorter);
      tau[2] = shorter / 2;
    }
  }
  for (int j = 0; j < K; ++j) {
    const auto u = static_cast<std::size_t>(j);
    const double ns = given.lifetimesNs.size() == tau.size() ? given.lifetimesNs[u] : tau[u] * channelWidthNs;
    x[slots.LnTau(j)] = Log(ns);
  }

  // Shift: scan around the delay of the decay's half rise after the
  // response's median, with the linear slots solved at each step.
  double centre = 0;
  if (given.shiftChannels) {
    centre = *given.shiftChannels;
  } else {
    double cumulative = 0, median = 0;
    for (std::size_t k = 0; k < excitation.size(); ++k) {
      if (cumulative + excitation[k] >= 0.5) {
        median = static_cast<double>(k) + (0.5 - cumulative) / excitation[k] - 0.5;
        break;
      }
      cumulative += excitation[k];
    }
    centre = HalfRise(decay, range.first, range.last, background) - median;
  }
  std::vector<std::vector<double>> columns;
  LinearFit best;
  double bestShift = centre;
  const auto tryShift = [&](double s) {
    x[slots.Shift()] = s;
    model.LinearColumns(x, columns);
    LinearFit fit = SolveLinear(columns, K, slots.scatter, decay, range);
    if (fit.chi2 < best.chi2) {
      best = fit;
      bestShift = s;
    }
  };
  // The tail's slopes mislead where the decay is not much longer than the
  // response (or the background hides its tail): all lifetimes scaled
  // together are tried at the central shift, and the best scale kept.
  if (given.lifetimesNs.empty()) {
    std::vector<double> lnTau(static_cast<std::size_t>(K));
    for (int j = 0; j < K; ++j) lnTau[static_cast<std::size_t>(j)] = x[slots.LnTau(j)];
    double bestScale = 0;
    for (const double scale : {0.0, Log(1.0 / 30), Log(1.0 / 8), Log(1.0 / 3), Log(3.0)}) {
      for (int j = 0; j < K; ++j) x[slots.LnTau(j)] = lnTau[static_cast<std::size_t>(j)] + scale;
      const double before = best.chi2;
      tryShift(centre);
      if (best.chi2 < before) bestScale = scale;
    }
    for (int j = 0; j < K; ++j) x[slots.LnTau(j)] = lnTau[static_cast<std::size_t>(j)] + bestScale;
  }
  if (given.shiftChannels) {
    tryShift(centre);
  } else {
    // Steps of a quarter of the response's width, then an eighth around the best.
    const double reach = std::max(3.0, irfFwhm), step = std::max(0.5, irfFwhm / 4);
    for (double s = centre - reach; s <= centre + reach; s += step) tryShift(s);
    const double coarse = bestShift;
    for (double s = coarse - step / 2; s <= coarse + step / 2; s += step / 4) tryShift(s);
  }
  x[slots.Shift()] = bestShift;

  // Amplitudes, background and scatter from the best linear fit; a
  // component it gives no positive weight starts at a tenth of the largest.
  double largest = 0;
  for (int j = 0; j < K && !best.coefficients.empty(); ++j)
    largest = std::max(largest, best.coefficients[static_cast<std::size_t>(j)]);
  if (!(largest > 0)) largest = std::max(decay[peak], 1.0);
  for (int j = 0; j < K; ++j) {
    const double a = best.coefficients.empty() ? 0 : best.coefficients[static_cast<std::size_t>(j)];
    x[slots.Amplitude(j)] = a > 0 ? a : largest / 10;
  }
  const double fittedBackground = best.coefficients.empty() ? background : best.coefficients[K];
  // A background of 0 would leave the Poisson likelihood without a value
  // at a stray count where the components expect none: start a little above.
  double mean = 0;
  for (std::size_t k = range.first; k <= range.last; ++k) mean += decay[k];
  mean /= static_cast<double>(range.last - range.first + 1);
  x[slots.Background()] = given.background ? background : std::max(fittedBackground, 0.01 * mean);
  if (slots.scatter)
    x[slots.Scatter()] = best.coefficients.empty() ? 0 : std::max(best.coefficients[K + 1], 0.0);
  return x;
}

}  // namespace morlan
