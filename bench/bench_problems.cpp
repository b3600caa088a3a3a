#include "bench_problems.h"

#include <cmath>

namespace morlan::bench {

void BuildDecayData(Worksheet& ws, std::int32_t model) {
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
  truth.setConcentrationofProbe(kProbe);
  truth.setInitialParameter(3, kTruth[1], kTruth[2], kTruth[3]);
  for (int c = 1; c <= kColumns; ++c) {
    DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    for (int i = 0; i < kSamples; ++i)
      col.LogI[static_cast<std::size_t>(i)] = truth.f(i, col) + 1e-3 * std::sin(0.7 * i + c);
  }
}

void PrepareDecayFit(frmDecayCurveAnalyzer& decay, std::int32_t model) {
  decay.setLogMode(1);
  decay.setModel(model);
  decay.setIteration(100);
  decay.setTolerance(0.0001);
  decay.setConcentrationofProbe(kProbe);
  decay.setFixation(0, 0, 0);
  decay.setInitialParameter(3, kDecayStart[1], kDecayStart[2], kDecayStart[3]);
  decay.setAboveZero(1, 1, 1);
}

void PrepareSternVolmerFit(frmSternVolmerAnalyzer& sv, std::vector<double>* xs, std::vector<double>* ys) {
  sv.setLogMode(1);
  sv.setModel(2);
  sv.setTauZero(kTauZero);
  sv.setConcentrationofProbe(kProbe);
  sv.setIteration(100);
  sv.setTolerance(0.0001);
  sv.setInitialParameter(3, kSternVolmerTruth[1], kSternVolmerTruth[2], kSternVolmerTruth[3]);
  sv.setDatanumber(kSvPoints);
  for (int i = 1; i <= kSvPoints; ++i) {
    const double x = 0.005 * (i - 1);
    sv.setDX(x, i);
    // A little scatter, as measured ratios have.
    const double y = sv.getfvalue(x) * (1 + 0.002 * std::sin(3.0 * i));
    sv.setDY(y, i);
    if (xs) xs->push_back(x);
    if (ys) ys->push_back(y);
  }
  sv.setFixation(0, 0, 0);
  sv.setInitialParameter(3, kSternVolmerStart[1], kSternVolmerStart[2], kSternVolmerStart[3]);
  sv.setAboveZero(1, 1, 1);
}

}  // namespace morlan::bench
