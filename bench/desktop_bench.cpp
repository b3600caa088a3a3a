// The decay fits of models 6 and 10 (bench_problems.h) as the desktop
// program runs them: through its analyzer window, with the Qt event pump
// and progress bar, the window shown. Run under a display server (Xvfb)
// or with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdint>

#include "bench_problems.h"
#include "ui/analyzer_window.h"
#include "ui/qt_platform.h"

namespace morlan::bench {
namespace {

void DesktopDecayFit(benchmark::State& state, std::int32_t model) {
  Worksheet ws;
  BuildDecayData(ws, model);
  AnalyzerWindow window(AnalyzerWindow::Kind::DecayCurve);
  window.show();
  QtEventPump pump;
  SilentMessageBox messages;
  HeadlessWindow mainWindow;
  frmDecayCurveAnalyzer decay(ws, window, pump, messages, mainWindow);
  double iterations = 0, fits = 0;
  for (auto _ : state) {
    PrepareDecayFit(decay, model);
    benchmark::DoNotOptimize(decay.GAUSSNEWTON());
    iterations += decay.getExenum();
    fits += 1;
  }
  state.counters["iterations/fit"] = iterations / fits;
}

void DesktopDecayModel6(benchmark::State& state) { DesktopDecayFit(state, 6); }
void DesktopDecayModel10(benchmark::State& state) { DesktopDecayFit(state, 10); }

BENCHMARK(DesktopDecayModel6)->Unit(benchmark::kMillisecond);
BENCHMARK(DesktopDecayModel10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morlan::bench

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
