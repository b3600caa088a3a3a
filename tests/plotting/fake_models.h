// Hand-written stand-ins for the fitted models, and a bench of the four
// windows the builders draw into.
#pragma once

#include <cmath>
#include <map>

#include "core/model_functions.h"
#include "core/number_text.h"
#include "plotting/decay_curves.h"
#include "plotting/plot_targets.h"
#include "support/recording_platform.h"

namespace morlan::test {

// The "fitted" decay of the column with concentration Q is that column's
// own rebuilt decay with its amplitudes times `amplitude` and its lifetimes
// times `lifetime` (both 1 for a concentration not listed). A pure
// amplitude factor puts the fitted curve Log10(amplitude) decades off the
// markers and the deviation plot at 100 / amplitude - 100 percent.
struct FitChange {
  double amplitude = 1;
  double lifetime = 1;
};

class ScaledDecayModel : public DecayModelFunction {
 public:
  ScaledDecayModel(const Worksheet& ws, std::map<double, FitChange> changes)
      : ws_(ws), changes_(std::move(changes)) {}

  double getfvalue(double t, double Q) override {
    for (int j = 1; j <= BuilderColumnCount(ws_); ++j) {
      DataColumn c = ws_.DataColumns[static_cast<std::size_t>(j)];
      if (c.Qtotal != Q) continue;
      const FitChange change = Change(Q);
      for (std::size_t i = 1; i <= 3; ++i) c.Tau[i] *= change.lifetime;
      return Log10(change.amplitude * DecayValue(t, c));
    }
    return 0;
  }
  double f(int i, const DataColumn& column) override {
    return getfvalue(ws_.DataColumns[1].Time[static_cast<std::size_t>(i)], column.Qtotal);
  }

 private:
  FitChange Change(double Q) const {
    const auto it = changes_.find(Q);
    return it == changes_.end() ? FitChange{} : it->second;
  }
  const Worksheet& ws_;
  std::map<double, FitChange> changes_;
};

// I0/I = 1 + Ksv q.
class LinearSternVolmer : public SternVolmerModelFunction {
 public:
  explicit LinearSternVolmer(double ksv) : ksv_(ksv) {}
  double getfvalue(double x) override { return 1 + ksv_ * x; }

 private:
  double ksv_;
};

// The two plot windows and two table windows over headless platform parts,
// with the plot windows shown 5000 x 5000 as the workflows show them.
template <class Surface>
struct WindowBench {
  Worksheet ws;
  RecordingWindow window1, window2, table1, table2;
  Surface surface1, surface2;
  MemoryClipboard clipboard;
  Graph graph1{window1, surface1};
  Graph graph2{window2, surface2};
  SpreadSheet sheet1{table1, clipboard};
  SpreadSheet sheet2{table2, clipboard};
  PlotTargets targets{ws, graph1, graph2, sheet1, sheet2};

  template <class... SurfaceArgs>
  explicit WindowBench(SurfaceArgs... args) : surface1(args...), surface2(args...) {
    graph1.SetSize(0, 0, 5000, 5000);
    graph2.SetSize(0, 5000, 5000, 5000);
  }

  // Columns of single or multiple exponentials, (Qtotal, {(A, Tau)...}).
  void Columns(const std::vector<std::pair<double, std::vector<std::pair<double, double>>>>& columns) {
    ws.DataCount = static_cast<std::int32_t>(columns.size());
    for (std::size_t j = 0; j < columns.size(); ++j) {
      DataColumn& c = ws.DataColumns[j + 1];
      c = DataColumn{};
      c.Qtotal = columns[j].first;
      c.Component = static_cast<std::int32_t>(columns[j].second.size());
      for (std::size_t i = 0; i < columns[j].second.size() && i < 3; ++i) {
        c.A[i + 1] = columns[j].second[i].first;
        c.Tau[i + 1] = columns[j].second[i].second;
      }
    }
  }
};

}  // namespace morlan::test
