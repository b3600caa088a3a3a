// Simulated concentration series for the global decay fits: each curve's
// decay law from DecayTerms (one exponential of 5 ns unquenched unless the
// case says otherwise), drawn as Poisson counts around a Gaussian response.
#pragma once

#include <cstdint>
#include <vector>

#include "fitting/decay_models.h"
#include "fitting/global_decay_fit.h"
#include "support/decay_simulator.h"

namespace morlan::test {

struct SeriesCase {
  const char* name;
  int model;
  ParamVector truth;
  std::vector<double> concentrations;
  double probeConcentration = 5e-5;  // Cp, M
  // The unquenched probe's components.
  std::vector<double> amplitudes = {1.0};
  std::vector<double> lifetimesNs = {5.0};
};

inline DataColumn Reference(const std::vector<double>& amplitudes, const std::vector<double>& lifetimesNs) {
  DataColumn ref;
  ref.Component = static_cast<std::int32_t>(amplitudes.size());
  for (std::size_t j = 0; j < amplitudes.size(); ++j) {
    ref.A[j + 1] = amplitudes[j];
    ref.Rate[j + 1] = 1e9 / lifetimesNs[j];
  }
  return ref;
}

// Curve c drawn with seed + c.
inline GlobalDecayInput SimulateSeries(const SeriesCase& c, std::uint64_t seed, int channels = 800,
                                       double counts = 3e5, double background = 2) {
  const DataColumn ref = Reference(c.amplitudes, c.lifetimesNs);
  GlobalDecayInput in;
  in.channelWidthNs = 0.05;
  in.model = c.model;
  in.probeConcentration = c.probeConcentration;
  in.exponentials = static_cast<int>(c.lifetimesNs.size());
  for (const double Q : c.concentrations) {
    DecaySimulation sim;
    sim.channels = channels;
    sim.lifetimesNs.clear();
    sim.amplitudes.clear();
    for (const DecayTerm& term : DecayTerms(c.model, c.truth, in.probeConcentration, ref, Q)) {
      sim.lifetimesNs.push_back(1e9 / term.rate);
      sim.amplitudes.push_back(term.weight);
    }
    sim.decayCounts = counts;
    sim.background = background;
    sim.shiftNs = 0.01;
    sim.seed = seed++;
    const SimulatedHistograms h = SimulateDecay(sim);
    in.curves.push_back({Q, h.decay, h.irf});
  }
  return in;
}

}  // namespace morlan::test
