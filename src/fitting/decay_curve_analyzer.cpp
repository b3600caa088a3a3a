#include "fitting/decay_curve_analyzer.h"

#include <algorithm>

#include "fitting/decay_models.h"
#include "fitting/fit_report.h"
#include "fitting/fit_statistics.h"

namespace morlan {
namespace {

// The last point of a column that the curve arrays hold.
int LastIndex(const DataColumn& column) { return std::min(column.LastPoint, kCurvePoints - 1); }

}  // namespace

frmDecayCurveAnalyzer::frmDecayCurveAnalyzer(Worksheet& ws, AnalyzerView& view, EventPump& pump,
                                             MessageBox& messages, WindowOps& mainWindow)
    : AnalyzerBase(view, pump, messages, mainWindow), ws_(ws) {
  view_.Window().SetCaption("DecayCurveAnalyzer");
}

std::int32_t frmDecayCurveAnalyzer::GAUSSNEWTON() {
  view_.SetOkEnabled(false);
  StopRequested_ = 0;
  view_.SetReportText("");
  const std::int32_t result =
      RunIterations([this](auto&& visit) { VisitFittedPoints(visit); }, &StopRequested_);
  view_.SetReportText(getResults());
  view_.SetOkEnabled(true);
  return result;
}

template <class Visit>
void frmDecayCurveAnalyzer::VisitFittedPoints(Visit&& visit) {
  const std::int32_t count = ColumnCount();
  for (std::int32_t c = 2; c <= count; ++c) {
    const DataColumn& column = ws_.DataColumns[static_cast<std::size_t>(c)];
    const int last = LastIndex(column);
    for (int i = 0; i <= last; ++i) visit([&] { return Residual(i, column); });
  }
}

void frmDecayCurveAnalyzer::ForEachResidual(
    const std::function<void(const std::function<double()>&)>& visit) {
  VisitFittedPoints([&](auto&& residual) { visit(residual); });
}

double frmDecayCurveAnalyzer::Evaluate(double t, double Q) {
  const double I = DecayIntensity(model_, EffectiveParameters(), ConcProbe_, ws_.DataColumns[1], t, Q);
  if (model_ == 10) pump_.ProcessPendingEvents();
  return DecayLogValue(I);
}

double frmDecayCurveAnalyzer::f(int i, const DataColumn& column) {
  if (i < 0 || i >= kCurvePoints) return 0;
  return Evaluate(ws_.DataColumns[1].Time[static_cast<std::size_t>(i)], column.Qtotal);
}

double frmDecayCurveAnalyzer::getfvalue(double t, double Q) { return Evaluate(t, Q); }

double frmDecayCurveAnalyzer::Residual(int i, const DataColumn& column) {
  return f(i, column) - column.LogI[static_cast<std::size_t>(i)];
}

std::int32_t frmDecayCurveAnalyzer::ColumnCount() const { return std::min(ws_.DataCount, kMaxDataColumns); }

double frmDecayCurveAnalyzer::ColumnStatistics() {
  const std::int32_t count = ColumnCount();
  double total = 0;
  for (std::int32_t c = 1; c <= count; ++c) {
    DataColumn& column = ws_.DataColumns[static_cast<std::size_t>(c)];
    const int last = LastIndex(column);
    double sum = 0, sse = 0;
    for (int i = 0; i <= last; ++i) {
      const auto at = static_cast<std::size_t>(i);
      column.FitLogI[at] = f(i, column);
      const double d = column.LogI[at] - column.FitLogI[at];
      sum = sum + column.LogI[at];
      sse = sse + d * d;
    }
    total = total + sse;
    column.SSE = sse;
    column.MeanLogI = MeanOf(sum, last + 1);
  }
  return total;
}

std::string frmDecayCurveAnalyzer::getResults() {
  BeginReport(AnalysisMethod::Decay, EffectiveParameters());
  const double se = ColumnStatistics();

  const std::int32_t count = ColumnCount();
  double meanSum = 0;
  for (std::int32_t c = 1; c <= count; ++c)
    meanSum = meanSum + ws_.DataColumns[static_cast<std::size_t>(c)].MeanLogI;
  const double grandMean = MeanOf(meanSum, count);
  double ssTot = 0;
  long points = 0;
  for (std::int32_t c = 1; c <= count; ++c) {
    const DataColumn& column = ws_.DataColumns[static_cast<std::size_t>(c)];
    const int last = LastIndex(column);
    for (int i = 0; i <= last; ++i) {
      const double d = column.LogI[static_cast<std::size_t>(i)] - grandMean;
      ssTot = ssTot + d * d;
    }
    points += std::max(0, last + 1);
  }
  Se_ = se;
  ChiSquare_ = Se_;
  SStot_ = ssTot;
  R2_ = CoefficientOfDetermination(se, ssTot, points);

  ReportText_ += ValueLine("R2", R2_, "0.#####");
  ReportText_ += ValueLine("χ2", ChiSquare_, "#####0.00#");
  ReportText_ += VerdictLines(state_.Status);
  return ReportText_;
}

void frmDecayCurveAnalyzer::CalcFity(std::int32_t model) {
  model_ = model;
  ColumnStatistics();
}

void frmDecayCurveAnalyzer::ShowResult() { view_.SetReportText(getResults()); }

}  // namespace morlan
