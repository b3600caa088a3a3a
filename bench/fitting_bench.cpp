// Time per fit and model evaluations per second of the two analyzers on
// synthetic data: a Stern-Volmer fit (model 2, 10 points, log mode 1) and
// decay fits of models 6 and 10 over 20 columns of 50 points (iteration
// limit 100).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "core/headless_platform.h"
#include "core/worksheet.h"
#include "fitting/decay_curve_analyzer.h"
#include "fitting/stern_volmer_analyzer.h"

namespace morlan {
namespace {

// A view that forgets everything, so repeated fits keep no history.
class NullView : public AnalyzerView {
 public:
  WindowOps& Window() override { return window_; }
  ProgressBar& Progress() override { return progress_; }
  void SetReportText(const std::string&) override {}
  std::string ReportText() const override { return {}; }
  void SetModelLabel(const std::string&) override {}
  void SetOkEnabled(bool) override {}
  bool OkEnabled() const override { return true; }

 private:
  HeadlessWindow window_{{0, 0, 4250, 3200}};
  IgnoredProgressBar progress_;
};

class SilentMessageBox : public MessageBox {
 public:
  void Show(const std::string&) override {}
};

// Times fits of three parameters, each from the same initial values, and
// reports the model evaluations per second: every accumulation pass
// evaluates each fitted point once plus once per difference step, and the
// report evaluates `reportEvaluations` more.
template <class Analyzer>
void TimeFits(benchmark::State& state, Analyzer& analyzer, const ParamVector& initial, double fittedPoints,
              double reportEvaluations) {
  double evaluations = 0, iterations = 0, fits = 0;
  for (auto _ : state) {
    analyzer.setInitialParameter(3, initial[1], initial[2], initial[3]);
    analyzer.setAboveZero(1, 1, 1);
    benchmark::DoNotOptimize(analyzer.GAUSSNEWTON());
    // One pass per iteration, plus the pass that converged (a limit exit
    // updates after its last pass).
    const double exenum = analyzer.getExenum();
    const double passes = analyzer.getStatus() == 2 ? exenum : exenum + 1;
    evaluations += passes * fittedPoints * 4 + reportEvaluations;
    iterations += exenum;
    fits += 1;
  }
  state.counters["evaluations/s"] = benchmark::Counter(evaluations, benchmark::Counter::kIsRate);
  state.counters["iterations/fit"] = iterations / fits;
  state.counters["status"] = analyzer.getStatus();
}

void SternVolmerModel2(benchmark::State& state) {
  NullView view;
  IdleEventPump pump;
  SilentMessageBox messages;
  HeadlessWindow mainWindow;
  frmSternVolmerAnalyzer sv(view, pump, messages, mainWindow);
  constexpr int kPoints = 10;
  sv.setLogMode(1);
  sv.setModel(2);
  sv.setTauZero(5e-9);
  sv.setConcentrationofProbe(50e-6);
  sv.setIteration(100);
  sv.setTolerance(0.0001);
  sv.setInitialParameter(3, 50, 1e7, 2e9);
  sv.setDatanumber(kPoints);
  for (int i = 1; i <= kPoints; ++i) {
    const double x = 0.005 * (i - 1);
    sv.setDX(x, i);
    // A little scatter, as measured ratios have.
    sv.setDY(sv.getfvalue(x) * (1 + 0.002 * std::sin(3.0 * i)), i);
  }
  sv.setFixation(0, 0, 0);

  // The report adds its statistics and residual passes.
  TimeFits(state, sv, {0, 60, 1.2e7, 1.6e9}, kPoints, 2 * kPoints);
}

// 20 columns of 50 points, column 1 unquenched (5 ns and 2 ns), LogI from
// the model with a small scatter.
void BuildDecayData(Worksheet& ws, std::int32_t model, double K, double kq1, double kq2) {
  constexpr int kColumns = 20, kSamples = 50;
  ws.DataCount = kColumns;
  for (int c = 1; c <= kColumns; ++c) {
    DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    col.Qtotal = 0.005 * (c - 1);
    col.Component = 2;
    col.A = {0, 0.6, 0.4, 0};
    col.Tau = {0, 5e-9, 2e-9, 0};
    col.Rate = {0, 1 / 5e-9, 1 / 2e-9, 0};
    col.LastPoint = kSamples - 1;
    for (int i = 0; i < kSamples; ++i) col.Time[static_cast<std::size_t>(i)] = 0.4e-9 * i;
  }
  NullView view;
  IdleEventPump pump;
  SilentMessageBox messages;
  HeadlessWindow mainWindow;
  frmDecayCurveAnalyzer truth(ws, view, pump, messages, mainWindow);
  truth.setLogMode(0);
  truth.setModel(model);
  truth.setConcentrationofProbe(50e-6);
  truth.setInitialParameter(3, K, kq1, kq2);
  for (int c = 1; c <= kColumns; ++c) {
    DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    for (int i = 0; i < kSamples; ++i)
      col.LogI[static_cast<std::size_t>(i)] = truth.f(i, col) + 1e-3 * std::sin(0.7 * i + c);
  }
}

void DecayFit(benchmark::State& state, std::int32_t model) {
  Worksheet ws;
  BuildDecayData(ws, model, 20, 1e8, 3e9);
  NullView view;
  IdleEventPump pump;
  SilentMessageBox messages;
  HeadlessWindow mainWindow;
  frmDecayCurveAnalyzer decay(ws, view, pump, messages, mainWindow);
  decay.setLogMode(1);
  decay.setModel(model);
  decay.setIteration(100);
  decay.setTolerance(0.0001);
  decay.setConcentrationofProbe(50e-6);
  decay.setFixation(0, 0, 0);

  // Columns 2..20 are fitted; the report's statistics cover all 20.
  TimeFits(state, decay, {0, 24, 1.2e8, 2.5e9}, 19 * 50, 20 * 50);
}

void DecayModel6(benchmark::State& state) { DecayFit(state, 6); }
void DecayModel10(benchmark::State& state) { DecayFit(state, 10); }

BENCHMARK(SternVolmerModel2)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecayModel6)->Unit(benchmark::kMillisecond);
BENCHMARK(DecayModel10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morlan

BENCHMARK_MAIN();
