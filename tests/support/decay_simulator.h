// Photon-counting decay histograms with a known truth, for the tests and
// the benchmarks: an instrument response (a Gaussian, with an optional
// exponential tail) and the decay it excites, both computed on a grid finer
// than the channels and then drawn as Poisson counts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace morlan::test {

struct DecaySimulation {
  int channels = 1024;
  double channelWidthNs = 0.05;
  int oversampling = 16;  // grid points per channel

  // The response: a Gaussian of this width, centred here, with a tail
  // e^(-t/irfTailNs) of weight irfTailWeight after its centre.
  double irfCentreNs = 2.0;
  double irfFwhmNs = 0.2;
  double irfTailNs = 0;
  double irfTailWeight = 0;
  double irfCounts = 1e6;    // expected counts of the response histogram
  double irfBackground = 0;  // expected counts per channel under the response

  std::vector<double> lifetimesNs{5.0};
  std::vector<double> amplitudes{1.0};      // pre-exponential, any scale
  double decayCounts = 1e6;                 // expected counts of the decay, background excluded
  double background = 0;                    // expected counts per channel
  double shiftNs = 0;                       // the decay's excitation runs this much later than the response
  double scatterFraction = 0;               // share of decayCounts that is scattered excitation
  std::optional<double> repetitionRateMHz;  // periodic excitation; single pulse when absent

  std::uint64_t seed = 1;
  bool poisson = true;  // false: the expected counts themselves
};

struct SimulatedHistograms {
  std::vector<double> decay;
  std::vector<double> irf;
  std::vector<double> expectedDecay;  // before the Poisson draw
};

SimulatedHistograms SimulateDecay(const DecaySimulation& sim);

// A dynamic-quenching series: at each concentration Q (M) the decay of
// `base` with its one lifetime τ0 quenched to 1/(1/τ0 + kq Q) (kq in
// M-1 s-1), each drawn with its own seed; the response of the first.
struct SimulatedSeries {
  std::vector<double> concentrations;
  std::vector<std::vector<double>> decays;
  std::vector<double> irf;
};
SimulatedSeries SimulateDynamicSeries(const DecaySimulation& base, double kq,
                                      const std::vector<double>& concentrations);

}  // namespace morlan::test
