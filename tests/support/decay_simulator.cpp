#include "support/decay_simulator.h"

#include <cmath>
#include <random>

namespace morlan::test {
namespace {

// The response's shape at time t (ns), unnormalised.
double Response(const DecaySimulation& sim, double t) {
  const double sigma = sim.irfFwhmNs / (2 * std::sqrt(2 * std::log(2.0)));
  const double u = (t - sim.irfCentreNs) / sigma;
  double v = std::exp(-0.5 * u * u);
  if (sim.irfTailWeight > 0 && sim.irfTailNs > 0 && t > sim.irfCentreNs)
    v += sim.irfTailWeight * std::exp(-(t - sim.irfCentreNs) / sim.irfTailNs);
  // Nothing below 1e-12 of the peak, as a measured response has none.
  return v < 1e-12 ? 0 : v;
}

std::vector<double> Draw(const std::vector<double>& expected, std::mt19937_64& rng) {
  std::vector<double> out(expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (expected[k] <= 0) continue;
    std::poisson_distribution<long long> d(expected[k]);
    out[k] = static_cast<double>(d(rng));
  }
  return out;
}

}  // namespace

SimulatedHistograms SimulateDecay(const DecaySimulation& sim) {
  const int n = sim.channels, os = sim.oversampling;
  const double h = sim.channelWidthNs / os;  // fine-grid step
  const int fine = n * os;
  const double period = sim.repetitionRateMHz ? 1e3 / *sim.repetitionRateMHz : 0;

  // The response on the fine grid (midpoints) and per channel.
  std::vector<double> irfFine(static_cast<std::size_t>(fine)), excFine(static_cast<std::size_t>(fine));
  double irfSum = 0, excSum = 0;
  for (int i = 0; i < fine; ++i) {
    const double t = (i + 0.5) * h;
    irfFine[static_cast<std::size_t>(i)] = Response(sim, t);
    excFine[static_cast<std::size_t>(i)] = Response(sim, t - sim.shiftNs);
    irfSum += irfFine[static_cast<std::size_t>(i)];
    excSum += excFine[static_cast<std::size_t>(i)];
  }

  // The decay excited by the shifted response: an exact recursion of the
  // convolution on the fine grid, each excitation point a delta at its
  // midpoint, with the decay averaged over the fine step; earlier pulses
  // by summing their tails.
  std::vector<double> decayFine(static_cast<std::size_t>(fine), 0.0);
  for (std::size_t j = 0; j < sim.lifetimesNs.size(); ++j) {
    const double tau = sim.lifetimesNs[j], a = sim.amplitudes[j];
    const double q = std::exp(-h / tau);
    // A delta at the midpoint of step i gives in step i: ∫_{h/2}^{h} e^-(t-h/2)/τ dt / h,
    // and in step i + m (m >= 1): e^-((m - 1/2)h)/τ (1 - q) τ / h.
    const double self = tau * (1 - std::exp(-h / (2 * tau))) / h;
    const double later = std::exp(-h / (2 * tau)) * (1 - q) * tau / h;
    double carry = 0;  // Σ_{i<k} e_i q^(k-1-i)
    for (int k = 0; k < fine; ++k) {
      const double e = excFine[static_cast<std::size_t>(k)] / excSum;
      decayFine[static_cast<std::size_t>(k)] += a * (self * e + later * carry);
      carry = carry * q + e;
    }
    if (period > 0) {
      // Pulse p earlier adds Σ_i e_i e^-(t + pT - t_i)/τ; summed over p >= 1
      // that is e^-(kh)/τ Z / (1 - e^-T/τ), Z = Σ_i e_i e^-(T - t_i)/τ
      // (every exponent negative: the period spans the window).
      double Z = 0;
      for (int i = 0; i < fine; ++i)
        Z += excFine[static_cast<std::size_t>(i)] / excSum * std::exp(-(period - (i + 0.5) * h) / tau);
      const double scale = a * Z * tau * (1 - q) / h / (1 - std::exp(-period / tau));
      for (int k = 0; k < fine; ++k) decayFine[static_cast<std::size_t>(k)] += scale * std::exp(-k * h / tau);
    }
  }

  SimulatedHistograms out;
  std::vector<double> irfExpected(static_cast<std::size_t>(n), sim.irfBackground);
  std::vector<double> decayExpected(static_cast<std::size_t>(n), sim.background);
  double decaySum = 0;
  for (int i = 0; i < fine; ++i) decaySum += decayFine[static_cast<std::size_t>(i)];
  const double signal = sim.decayCounts * (1 - sim.scatterFraction);
  const double scatter = sim.decayCounts * sim.scatterFraction;
  for (int i = 0; i < fine; ++i) {
    const auto k = static_cast<std::size_t>(i / os);
    irfExpected[k] += sim.irfCounts * irfFine[static_cast<std::size_t>(i)] / irfSum;
    decayExpected[k] += signal * decayFine[static_cast<std::size_t>(i)] / decaySum +
                        scatter * excFine[static_cast<std::size_t>(i)] / excSum;
  }
  out.expectedDecay = decayExpected;
  if (!sim.poisson) {
    out.decay = decayExpected;
    out.irf = irfExpected;
    return out;
  }
  std::mt19937_64 rng(sim.seed);
  out.irf = Draw(irfExpected, rng);
  out.decay = Draw(decayExpected, rng);
  return out;
}

SimulatedSeries SimulateDynamicSeries(const DecaySimulation& base, double kq,
                                      const std::vector<double>& concentrations) {
  SimulatedSeries series;
  for (std::size_t i = 0; i < concentrations.size(); ++i) {
    DecaySimulation sim = base;
    sim.lifetimesNs = {1 / (1 / base.lifetimesNs.front() + kq * 1e-9 * concentrations[i])};
    sim.seed = base.seed + i;
    SimulatedHistograms h = SimulateDecay(sim);
    series.concentrations.push_back(concentrations[i]);
    series.decays.push_back(std::move(h.decay));
    if (i == 0) series.irf = std::move(h.irf);
  }
  return series;
}

}  // namespace morlan::test
