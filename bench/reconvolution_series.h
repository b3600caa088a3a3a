// The reconvolution benchmark's histograms, shared by the timing program and
// by the program that hands the same data to the SciPy reference
// (tools/reconvolution_reference.py --bench): 4096 channels of 12.5 ps, a
// response of 100 ps FWHM, 16 MHz excitation (62.5 ns apart), and a series
// of 10 two-exponential decays (3 ns and 0.8 ns, dynamically quenched) of
// 10^6 counts each over a background of 2 per channel.
#pragma once

#include <vector>

#include "support/decay_simulator.h"

namespace morlan::bench {

inline constexpr int kSeriesCurves = 10;

// Curve i of the series (0 unquenched), drawn with its own seed; every
// curve has the same response histogram.
test::DecaySimulation SeriesSimulation(int i);

struct ReconvolutionSeries {
  std::vector<double> irf;
  std::vector<std::vector<double>> decays;
};
ReconvolutionSeries MakeReconvolutionSeries();

}  // namespace morlan::bench
