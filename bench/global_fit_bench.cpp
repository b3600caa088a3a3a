// Time of a global fit of a quenching model to the raw decays of a series,
// and of the comparison of every model with a decay law on them: six
// simulated 4096-channel histograms of static and dynamic quenching
// (model 2) with periodic excitation, one response for all.
#include <benchmark/benchmark.h>

#include <vector>

#include "fitting/decay_models.h"
#include "fitting/global_decay_fit.h"
#include "fitting/raw_decay_comparison.h"
#include "support/decay_simulator.h"

namespace morlan::bench {
namespace {

GlobalDecayInput MakeSeries() {
  DataColumn reference;
  reference.Component = 1;
  reference.A[1] = 1;
  reference.Rate[1] = 1e9 / 5.0;
  const ParamVector truth{0, 20, 5e8, 3e9};
  GlobalDecayInput in;
  in.channelWidthNs = 0.02;
  in.repetitionRateMHz = 10;
  in.model = 2;
  in.probeConcentration = 5e-5;
  std::uint64_t seed = 1;
  for (const double Q : {0.0, 0.01, 0.02, 0.05, 0.1, 0.2}) {
    test::DecaySimulation sim;
    sim.channels = 4096;
    sim.channelWidthNs = in.channelWidthNs;
    sim.repetitionRateMHz = in.repetitionRateMHz;
    sim.oversampling = 4;
    sim.lifetimesNs.clear();
    sim.amplitudes.clear();
    for (const DecayTerm& term : DecayTerms(in.model, truth, in.probeConcentration, reference, Q)) {
      sim.lifetimesNs.push_back(1e9 / term.rate);
      sim.amplitudes.push_back(term.weight);
    }
    sim.decayCounts = 3e5;
    sim.background = 2;
    sim.seed = seed++;
    const test::SimulatedHistograms h = test::SimulateDecay(sim);
    in.curves.push_back({Q, h.decay, h.irf});
  }
  return in;
}

void BM_GlobalFitSixCurves4096Channels(benchmark::State& state) {
  const GlobalDecayInput in = MakeSeries();
  double iterations = 0, fits = 0;
  for (auto _ : state) {
    const GlobalDecayResult r = FitGlobalDecays(in);
    benchmark::DoNotOptimize(r.constants.data());
    iterations += r.iterations;
    fits += 1;
  }
  state.counters["iterations/fit"] = iterations / fits;
}
BENCHMARK(BM_GlobalFitSixCurves4096Channels)->Unit(benchmark::kMillisecond);

void BM_RawComparisonAllModelsSixCurves4096Channels(benchmark::State& state) {
  const GlobalDecayInput in = MakeSeries();
  double iterations = 0, comparisons = 0;
  for (auto _ : state) {
    const RawDecayComparison r = CompareRawDecays(in);
    benchmark::DoNotOptimize(r.models.data());
    for (const RawComparedModel& m : r.models) iterations += m.fit.iterations;
    comparisons += 1;
  }
  state.counters["models"] = static_cast<double>(RawCandidates({}, in.exponentials).size());
  state.counters["iterations/comparison"] = iterations / comparisons;
}
BENCHMARK(BM_RawComparisonAllModelsSixCurves4096Channels)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace morlan::bench

BENCHMARK_MAIN();
