// The reconvolution fit on many simulated histograms whose truth is known:
// its lifetimes must lie within their reported errors as often as those
// errors say, carry no bias worth the name from 10^3 counts on, and reach
// the precision that photon counting allows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fitting/reconvolution.h"
#include "support/decay_simulator.h"

namespace morlan {
namespace {

struct Draws {
  // Per lifetime: (fitted - true) / standard error, and the fitted values.
  std::vector<std::vector<double>> z, fitted;
  int failed = 0;
};

ReconvolutionInput InputFor(const test::DecaySimulation& sim, const test::SimulatedHistograms& h) {
  ReconvolutionInput in;
  in.decay = h.decay;
  in.irf = h.irf;
  in.channelWidthNs = sim.channelWidthNs;
  in.exponentials = static_cast<int>(sim.lifetimesNs.size());
  in.repetitionRateMHz = sim.repetitionRateMHz;
  return in;
}

Draws Simulate(test::DecaySimulation sim, int draws, std::uint64_t firstSeed,
               DecayEstimator estimator = DecayEstimator::Poisson) {
  Draws d;
  const std::size_t K = sim.lifetimesNs.size();
  d.z.resize(K);
  d.fitted.resize(K);
  for (int i = 0; i < draws; ++i) {
    sim.seed = firstSeed + static_cast<std::uint64_t>(i);
    const auto h = test::SimulateDecay(sim);
    ReconvolutionInput in = InputFor(sim, h);
    in.estimator = estimator;
    const ReconvolutionResult r = FitReconvolution(in);
    if (r.outcome != ReconvolutionOutcome::Converged) {
      ++d.failed;
      continue;
    }
    for (std::size_t j = 0; j < K; ++j) {
      d.fitted[j].push_back(r.lifetimesNs[j]);
      if (r.stderrs.lifetimesNs[j])
        d.z[j].push_back((r.lifetimesNs[j] - sim.lifetimesNs[j]) / *r.stderrs.lifetimesNs[j]);
    }
  }
  return d;
}

double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

double Spread(const std::vector<double>& v) {
  const double m = Mean(v);
  double s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// A realistic response: FWHM 0.2 ns on 0.05 ns channels (4 channels), with
// ten times the decay's counts.
test::DecaySimulation Realistic(std::vector<double> lifetimes, std::vector<double> amplitudes, double counts,
                                int channels) {
  test::DecaySimulation sim;
  sim.channels = channels;
  sim.channelWidthNs = 0.05;
  sim.irfFwhmNs = 0.2;
  sim.irfCentreNs = 1.5;
  sim.lifetimesNs = std::move(lifetimes);
  sim.amplitudes = std::move(amplitudes);
  sim.decayCounts = counts;
  sim.irfCounts = 10 * counts;
  sim.oversampling = 8;
  return sim;
}

struct ErrorCase {
  std::string name;
  test::DecaySimulation sim;
  int draws;
};

std::vector<ErrorCase> ErrorCases() {
  std::vector<ErrorCase> cases;
  auto one = Realistic({2.0}, {1.0}, 1e4, 256);
  one.background = 1;
  cases.push_back({"one exponential, 10^4 counts", one, 300});
  auto shifted = Realistic({3.0}, {1.0}, 1e6, 512);
  shifted.background = 5;
  shifted.shiftNs = 0.021;
  shifted.irfBackground = 2;
  cases.push_back({"one exponential, 10^6 counts, shift and a response baseline", shifted, 200});
  auto two = Realistic({3.0, 0.8}, {0.5, 0.5}, 1e6, 400);
  two.background = 3;
  two.shiftNs = -0.03;
  two.repetitionRateMHz = 40;  // 25 ns apart; the window is 20 ns
  cases.push_back({"two exponentials, periodic, 10^6 counts", two, 200});
  return cases;
}

TEST(StatisticalReconvolution, LifetimesLieWithinTheirErrors) {
  for (const ErrorCase& c : ErrorCases()) {
    const Draws d = Simulate(c.sim, c.draws, 1000);
    EXPECT_EQ(d.failed, 0) << c.name;
    for (std::size_t j = 0; j < d.z.size(); ++j) {
      int within = 0;
      for (double z : d.z[j]) within += std::fabs(z) <= 3 ? 1 : 0;
      const double share = within / static_cast<double>(d.z[j].size());
      EXPECT_GE(share, 0.95) << c.name << " tau" << j + 1;
      EXPECT_GE(Spread(d.z[j]), 0.8) << c.name << " tau" << j + 1;
      EXPECT_LE(Spread(d.z[j]), 1.25) << c.name << " tau" << j + 1;
    }
  }
}

TEST(StatisticalReconvolution, MeanLifetimeIsUnbiasedFromAThousandCountsOn) {
  struct Row {
    double counts;
    int draws;
  };
  for (const Row& row : {Row{1e3, 400}, Row{1e4, 300}, Row{1e6, 100}}) {
    auto sim = Realistic({2.0}, {1.0}, row.counts, 256);
    sim.background = row.counts * 1e-4;
    const Draws d = Simulate(sim, row.draws, 5000);
    EXPECT_EQ(d.failed, 0) << row.counts;
    const double bias = Mean(d.fitted[0]) / 2.0 - 1;
    EXPECT_LT(std::fabs(bias), 0.005) << row.counts << " counts: bias " << bias;
  }
  // Least squares weighted by the counts themselves, on the same draws,
  // is off by more: the reason the likelihood is the default.
  auto sim = Realistic({2.0}, {1.0}, 1e3, 256);
  sim.background = 0.1;
  const Draws neyman = Simulate(sim, 400, 5000, DecayEstimator::Neyman);
  const double bias = Mean(neyman.fitted[0]) / 2.0 - 1;
  EXPECT_GT(std::fabs(bias), 0.02) << "Neyman bias " << bias;
}

TEST(StatisticalReconvolution, PhotonCountingPrecisionIsNearItsLimit) {
  // F = (σ_τ / τ) √N for one exponential: 1 at best, a little above with
  // a finite window, a response and the other slots to fit.
  const double counts = 1e4;
  auto sim = Realistic({2.0}, {1.0}, counts, 512);  // a window of 12.8 lifetimes
  sim.background = 0.05;
  const Draws d = Simulate(sim, 600, 9000);
  EXPECT_EQ(d.failed, 0);
  const double F = Spread(d.fitted[0]) / 2.0 * std::sqrt(counts);
  EXPECT_GE(F, 1.0);
  EXPECT_LE(F, 1.2);
}

}  // namespace
}  // namespace morlan
