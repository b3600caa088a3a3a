// Time per fit of the two analyzers on the benchmark's problems
// (bench_problems.h), and beside each fit the time of the model
// evaluations alone that the fit makes: as many residual passes over the
// fitted points, shared out over the cores as the fit shares them, and the
// report's statistics. The quotient of the two is what the iteration
// itself costs. Then the fit statistics after a 20-column decay fit, and
// the profile-likelihood intervals of the Stern-Volmer fit.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench_problems.h"
#include "core/elementary.h"
#include "fitting/analyzer_statistics.h"
#include "fitting/gauss_newton.h"
#include "fitting/model_comparison.h"
#include "fitting/model_estimation.h"
#include "fitting/parallel_passes.h"

namespace morlan::bench {
namespace {

// Times fits from the same initial values.
template <class Analyzer, class Prepare>
void TimeFits(benchmark::State& state, Analyzer& analyzer, Prepare&& prepare) {
  double iterations = 0, fits = 0;
  for (auto _ : state) {
    prepare();
    benchmark::DoNotOptimize(analyzer.GAUSSNEWTON());
    iterations += analyzer.getExenum();
    fits += 1;
  }
  state.counters["iterations/fit"] = iterations / fits;
  state.counters["status"] = analyzer.getStatus();
}

// Times the residual passes that one fit from `prepare` makes, at its final
// slots and at each of them moved by its difference step in turn, and
// `report` (the report's own evaluations): one pass per iteration and one
// per difference step of an iteration that goes on.
template <class Analyzer, class Prepare, class Report>
void TimeEvaluations(benchmark::State& state, Analyzer& analyzer, Prepare&& prepare, Report&& report) {
  prepare();
  analyzer.GAUSSNEWTON();
  const double exenum = analyzer.getExenum();
  const bool converged = analyzer.getStatus() != 2;
  const auto passes = static_cast<int>((converged ? exenum + 1 : exenum) + 3 * exenum);
  // The slots of the passes as an iteration has them: as they are, then
  // each moved by its difference step.
  std::array<ParamVector, kMaxParams + 1> slots;
  slots.fill(analyzer.SolverState().Param);
  for (std::size_t k = 1; k <= kMaxParams; ++k) slots[k][k] += DifferenceStep(slots[k][k], 4);
  const std::size_t count = analyzer.FittedPointCount();
  std::vector<double> out(count);
  const ParamVector* at = &slots[0];
  auto evaluate = [&](std::size_t begin, std::size_t end) {
    analyzer.FittedResiduals(*at, begin, end, out.data() + begin);
  };
  for (auto _ : state) {
    for (int p = 0; p < passes; ++p) {
      at = &slots[static_cast<std::size_t>(p) % slots.size()];
      EvaluatePass(count, evaluate);
    }
    report();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["passes/fit"] = passes;
}

struct SternVolmerSetup {
  NullView view;
  IdleEventPump pump;
  SilentMessageBox messages;
  HeadlessWindow mainWindow;
  frmSternVolmerAnalyzer sv{view, pump, messages, mainWindow};
  SternVolmerSetup() { PrepareSternVolmerFit(sv); }
  void Restart() {
    sv.setInitialParameter(3, kSternVolmerStart[1], kSternVolmerStart[2], kSternVolmerStart[3]);
  }
};

struct DecaySetup {
  explicit DecaySetup(std::int32_t m) : model(m) {
    BuildDecayData(ws, model);
    PrepareDecayFit(decay, model);
  }
  std::int32_t model;
  Worksheet ws;
  NullView view;
  IdleEventPump pump;
  SilentMessageBox messages;
  HeadlessWindow mainWindow;
  frmDecayCurveAnalyzer decay{ws, view, pump, messages, mainWindow};
  void Restart() { PrepareDecayFit(decay, model); }
};

void SternVolmerModel2(benchmark::State& state) {
  SternVolmerSetup s;
  TimeFits(state, s.sv, [&] { s.Restart(); });
}

void SternVolmerModel2Evaluations(benchmark::State& state) {
  SternVolmerSetup s;
  TimeEvaluations(
      state, s.sv, [&] { s.Restart(); },
      [&] {
        benchmark::DoNotOptimize(s.sv.getR2());
        benchmark::DoNotOptimize(s.sv.getXaisqr());
      });
}

void DecayFit(benchmark::State& state, std::int32_t model) {
  DecaySetup s(model);
  TimeFits(state, s.decay, [&] { s.Restart(); });
}

void DecayEvaluations(benchmark::State& state, std::int32_t model) {
  DecaySetup s(model);
  TimeEvaluations(
      state, s.decay, [&] { s.Restart(); }, [&] { s.decay.CalcFity(model); });
}

// The statistics after the decay fit: one pass for the residuals and two
// per constant for the central-difference Jacobian. "share_of_fit" is
// their time over the time of one fit, taken from fits that each start
// elsewhere, so that no fit finds the evaluations of an earlier one.
void DecayStatistics(benchmark::State& state, std::int32_t model) {
  DecaySetup s(model);
  constexpr int kFits = 5;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFits; ++i) {
    s.Restart();
    s.decay.setInitialParameter(3, kDecayStart[1] + i, kDecayStart[2], kDecayStart[3]);
    s.decay.GAUSSNEWTON();
  }
  const double fitSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFits;
  double statistics = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnalyzerFitStatistics(s.decay));
    statistics += 1;
  }
  state.counters["fit_ms"] = fitSeconds * 1e3;
  state.counters["share_of_fit"] =
      benchmark::Counter(statistics * fitSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The statistics of the fitted Stern-Volmer analyzer with the profile
// intervals of its three constants: each end found by stepping and
// bisection, every step a re-minimisation over the other two.
void SternVolmerProfile(benchmark::State& state) {
  SternVolmerSetup s;
  s.Restart();
  s.sv.GAUSSNEWTON();
  for (auto _ : state) benchmark::DoNotOptimize(AnalyzerFitStatistics(s.sv, {.profile = true}));
}

// Starting values and model comparisons on the same problems.
QuenchingRatios SternVolmerRatios(SternVolmerSetup& s) {
  QuenchingRatios r;
  PrepareSternVolmerFit(s.sv, &r.x, &r.y);
  r.tau0 = kTauZero;
  return r;
}

// One model's starting values: the search, the descent from its best
// points and the finishing iteration. On a large problem (the decay
// curves) the search's sums and descents share the cores, as many as the
// load average leaves.
void EstimateSternVolmerModel2(benchmark::State& state) {
  SternVolmerSetup s;
  const QuenchingRatios r = SternVolmerRatios(s);
  for (auto _ : state) benchmark::DoNotOptimize(EstimateConstants(s.sv, r).sse);
}

// Every Stern-Volmer model estimated, with its statistics, ranked.
void CompareSternVolmerModels(benchmark::State& state) {
  SternVolmerSetup s;
  const QuenchingRatios r = SternVolmerRatios(s);
  for (auto _ : state) benchmark::DoNotOptimize(CompareModels(s.sv, r).models.size());
}

void EstimateDecayModel6(benchmark::State& state) {
  DecaySetup s(6);
  const QuenchingRatios r = LifetimeRatios(s.ws);
  for (auto _ : state) benchmark::DoNotOptimize(EstimateConstants(s.decay, r).sse);
}

// The eleven decay models on the 20 columns of 50 points.
void CompareDecayModels(benchmark::State& state) {
  DecaySetup s(6);
  const QuenchingRatios r = LifetimeRatios(s.ws);
  for (auto _ : state) benchmark::DoNotOptimize(CompareModels(s.decay, r).models.size());
}

// The same two on one thread: the work itself, whatever the cores and the
// machine's load.
void OnOneThread(benchmark::State& state, void (*run)(benchmark::State&)) {
  SetPassThreads(1);
  run(state);
  SetPassThreads(0);
}
void EstimateDecayModel6OnOneThread(benchmark::State& state) { OnOneThread(state, EstimateDecayModel6); }
void CompareDecayModelsOnOneThread(benchmark::State& state) { OnOneThread(state, CompareDecayModels); }

// A pass of range(0) points, each a few exponentials, on range(1)
// threads (SetPassThreads): the work where a team first beats the calling
// thread alone (its time on one thread) is the break-even behind
// kParallelWork. The pool is warm: the benchmark repeats the pass.
void PassBreakEven(benchmark::State& state) {
  const auto points = static_cast<std::size_t>(state.range(0));
  std::vector<double> in(points), out(points);
  for (std::size_t i = 0; i < points; ++i) in[i] = -1e-3 * static_cast<double>(i);
  auto evaluate = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) out[i] = Exp(in[i]) + Exp(2 * in[i]) + Exp(3 * in[i]);
  };
  SetPassThreads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    EvaluatePass(points, evaluate);
    benchmark::DoNotOptimize(out.data());
  }
  SetPassThreads(0);
}

void DecayModel6(benchmark::State& state) { DecayFit(state, 6); }
void DecayModel10(benchmark::State& state) { DecayFit(state, 10); }
void DecayModel6Evaluations(benchmark::State& state) { DecayEvaluations(state, 6); }
void DecayModel10Evaluations(benchmark::State& state) { DecayEvaluations(state, 10); }
void DecayModel6Statistics(benchmark::State& state) { DecayStatistics(state, 6); }
void DecayModel10Statistics(benchmark::State& state) { DecayStatistics(state, 10); }

BENCHMARK(PassBreakEven)
    ->ArgsProduct({{256, 512, 1024, 2048, 4096, 8192, 16384}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(SternVolmerModel2)->Unit(benchmark::kMicrosecond);
BENCHMARK(SternVolmerModel2Evaluations)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecayModel6)->Unit(benchmark::kMillisecond);
BENCHMARK(DecayModel6Evaluations)->Unit(benchmark::kMillisecond);
BENCHMARK(DecayModel10)->Unit(benchmark::kMillisecond);
BENCHMARK(DecayModel10Evaluations)->Unit(benchmark::kMillisecond);
BENCHMARK(DecayModel6Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(DecayModel10Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(SternVolmerProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(EstimateSternVolmerModel2)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareSternVolmerModels)->Unit(benchmark::kMillisecond);
BENCHMARK(EstimateDecayModel6)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareDecayModels)->Unit(benchmark::kMillisecond);
BENCHMARK(EstimateDecayModel6OnOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareDecayModelsOnOneThread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morlan::bench

BENCHMARK_MAIN();
