// Time of the reconvolution fits: one 4096-channel two-exponential
// histogram, and the series of 10 (reconvolution_series.h). The same data
// go to SciPy through morlan_reconvolution_data; bench/reconvolution_side_by_side.py
// sets the two side by side.
#include <benchmark/benchmark.h>

#include "fitting/reconvolution.h"
#include "reconvolution_series.h"

namespace morlan::bench {
namespace {

const ReconvolutionSeries& Series() {
  static const ReconvolutionSeries series = MakeReconvolutionSeries();
  return series;
}

ReconvolutionInput InputFor(const std::vector<double>& decay) {
  const test::DecaySimulation sim = SeriesSimulation(0);
  ReconvolutionInput in;
  in.decay = decay;
  in.irf = Series().irf;
  in.channelWidthNs = sim.channelWidthNs;
  in.exponentials = 2;
  in.repetitionRateMHz = sim.repetitionRateMHz;
  return in;
}

void BM_ReconvolutionFit4096Channels(benchmark::State& state) {
  const ReconvolutionInput in = InputFor(Series().decays[0]);
  double iterations = 0, fits = 0;
  for (auto _ : state) {
    const ReconvolutionResult r = FitReconvolution(in);
    benchmark::DoNotOptimize(r.lifetimesNs.data());
    iterations += r.iterations;
    fits += 1;
  }
  state.counters["iterations/fit"] = iterations / fits;
}
BENCHMARK(BM_ReconvolutionFit4096Channels)->Unit(benchmark::kMillisecond);

void BM_ReconvolutionSeriesOf10(benchmark::State& state) {
  std::vector<ReconvolutionInput> inputs;
  for (const auto& decay : Series().decays) inputs.push_back(InputFor(decay));
  for (auto _ : state) {
    for (const ReconvolutionInput& in : inputs) {
      const ReconvolutionResult r = FitReconvolution(in);
      benchmark::DoNotOptimize(r.lifetimesNs.data());
    }
  }
}
BENCHMARK(BM_ReconvolutionSeriesOf10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morlan::bench

BENCHMARK_MAIN();
