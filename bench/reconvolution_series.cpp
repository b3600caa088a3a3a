#include "reconvolution_series.h"

namespace morlan::bench {

test::DecaySimulation SeriesSimulation(int i) {
  test::DecaySimulation sim;
  sim.channels = 4096;
  sim.channelWidthNs = 0.0125;
  sim.oversampling = 4;
  sim.irfCentreNs = 2.0;
  sim.irfFwhmNs = 0.1;
  sim.irfCounts = 1e7;
  // Stern-Volmer quenching of both components: 1/τ = 1/τ0 + kq Q.
  const double quench = 0.05 * i;  // kq Q in 1/ns
  sim.lifetimesNs = {1 / (1 / 3.0 + quench), 1 / (1 / 0.8 + quench)};
  sim.amplitudes = {0.6, 0.4};
  sim.decayCounts = 1e6;
  sim.background = 2;
  sim.shiftNs = 0.01;
  sim.repetitionRateMHz = 16;
  sim.seed = 100 + static_cast<unsigned>(i);
  return sim;
}

ReconvolutionSeries MakeReconvolutionSeries() {
  ReconvolutionSeries s;
  for (int i = 0; i < kSeriesCurves; ++i) {
    const auto h = test::SimulateDecay(SeriesSimulation(i));
    if (i == 0) s.irf = h.irf;
    s.decays.push_back(h.decay);
  }
  return s;
}

}  // namespace morlan::bench
