#include "fitting/decay_curve_analyzer.h"

#include <algorithm>
#include <array>

#include "fitting/decay_models.h"
#include "fitting/fit_report.h"
#include "fitting/fit_statistics.h"

namespace morlan {
namespace {

// The last point of a column that the curve arrays hold.
int LastIndex(const DataColumn& column) { return std::min(column.LastPoint, kCurvePoints - 1); }

}  // namespace

DecayCurveFit::DecayCurveFit(Worksheet& ws) : ws_(ws) {}

frmDecayCurveAnalyzer::frmDecayCurveAnalyzer(Worksheet& ws, AnalyzerView& view, EventPump& pump,
                                             MessageBox& messages, WindowOps& mainWindow)
    : DecayCurveFit(ws), AnalyzerShell(view, pump, messages, mainWindow) {
  view_.Window().SetCaption("DecayCurveAnalyzer");
}

std::int32_t frmDecayCurveAnalyzer::GAUSSNEWTON() {
  view_.SetOkEnabled(false);
  StopRequested_ = 0;
  view_.SetReportText("");
  const Points points = FittedPoints();
  // Model 10 is slow enough to let pending events be processed after
  // every pass.
  const std::int32_t result = RunIterations(
      view_, pump_, messages_, points.Count(),
      [points](const ParamVector& slots, std::size_t begin, std::size_t end, double* out) {
        points.Residuals(slots, begin, end, out);
      },
      &StopRequested_, model_ == 10, FittedPointCost());
  view_.SetReportText(getResults());
  view_.SetOkEnabled(true);
  return result;
}

std::size_t DecayCurveFit::FittedPointCount() const { return FittedPoints().Count(); }

double DecayCurveFit::FittedPointCost() const {
  // About 2 ns for the logarithm and 1.5 ns an exponential (bench/
  // DecayModel6Evaluations, DecayModel10Evaluations); the Poisson series
  // of models 10 and 11 take a few terms a component.
  const int components = std::clamp(ws_.DataColumns[1].Component, 1, 3);
  int exponentials = components;
  switch (model_) {
    case 2:
    case 4:
    case 6:
    case 8:
      exponentials = 2 * components;
      break;
    case 10:
    case 11:
      exponentials = 4 * components;
      break;
    case 12:
    case 13:
      exponentials = 2;
      break;
    default:
      break;
  }
  return 2 + 1.5 * exponentials;
}

void DecayCurveFit::FittedResiduals(const ParamVector& slots, std::size_t begin, std::size_t end,
                                    double* out) const {
  FittedPoints().Residuals(slots, begin, end, out);
}

DecayCurveFit::Points DecayCurveFit::FittedPoints() const {
  Points points{*this, {}, 0};
  const std::int32_t count = ColumnCount();
  for (std::int32_t c = 2; c <= count; ++c) {
    const DataColumn& column = ws_.DataColumns[static_cast<std::size_t>(c)];
    const auto n = static_cast<std::size_t>(std::max(0, LastIndex(column) + 1));
    points.spans.push_back({&column, points.total, n});
    points.total += n;
    points.longest = std::max(points.longest, n);
  }
  return points;
}

void DecayCurveFit::FittedResiduals(const ParamVector& slots, std::span<const PointRange> ranges,
                                    double* out) const {
  const Points points = FittedPoints();
  const ParamVector p = EffectiveParameters(slots);
  DecayCache cache(ws_.DataColumns[1].Time.data(), points.longest);
  for (const auto& [begin, end] : ranges) {
    points.Residuals(p, begin, end, out, cache);
    out += end - begin;
  }
}

DecayCurveFit::KeptResiduals::KeptResiduals(const DecayCurveFit& decay)
    : decay_(decay),
      points_(decay.FittedPoints()),
      cache_(decay.ws_.DataColumns[1].Time.data(), points_.longest, true) {
  for (const Points::Span& span : points_.spans) columns_.emplace_back(span.first, span.first + span.count);
}

std::size_t DecayCurveFit::KeptResiduals::Count() const { return points_.Count(); }

void DecayCurveFit::KeptResiduals::Residuals(const ParamVector& slots, std::size_t begin, std::size_t end,
                                             double* out) {
  const ParamVector p = decay_.EffectiveParameters(slots);
  if (!started_ || p != last_) {
    cache_.NextPass();
    last_ = p;
    started_ = true;
  }
  points_.Residuals(p, begin, end, out, cache_);
}

void DecayCurveFit::Points::Residuals(const ParamVector& slots, std::size_t begin, std::size_t end,
                                      double* out) const {
  DecayCache cache(decay.ws_.DataColumns[1].Time.data(), longest);
  Residuals(decay.EffectiveParameters(slots), begin, end, out, cache);
}

void DecayCurveFit::Points::Residuals(const ParamVector& p, std::size_t begin, std::size_t end, double* out,
                                      DecayCache& cache) const {
  std::array<double, kMaxDataColumns> Q{};
  std::size_t columns = 0;
  for (const Span& span : spans)
    if (span.first < end && span.first + span.count > begin && columns < Q.size())
      Q[columns++] = span.column->Qtotal;
  PrepareDecayColumns(decay.model_, p, Q.data(), columns);
  for (const Span& span : spans) {
    const std::size_t from = std::max(begin, span.first), to = std::min(end, span.first + span.count);
    if (from >= to) continue;
    const std::size_t i0 = from - span.first;
    decay.ColumnValues(p, *span.column, i0, to - from, out + (from - begin), cache);
    for (std::size_t i = 0; i < to - from; ++i) {
      double& r = out[from - begin + i];
      r = r - span.column->LogI[i0 + i];
    }
  }
}

void DecayCurveFit::ColumnValues(const ParamVector& p, const DataColumn& column, std::size_t from,
                                 std::size_t n, double* out, DecayCache& cache) const {
  const DataColumn& reference = ws_.DataColumns[1];
  DecayIntensities(model_, p, ConcProbe_, reference, reference.Time.data() + from, n, column.Qtotal, out,
                   &cache);
  DecayLogValues(out, n);
}

double DecayCurveFit::Evaluate(double t, double Q) {
  const double I = DecayIntensity(model_, EffectiveParameters(), ConcProbe_, ws_.DataColumns[1], t, Q);
  if (model_ == 10) LetEventsRun();
  return DecayLogValue(I);
}

double DecayCurveFit::f(int i, const DataColumn& column) {
  if (i < 0 || i >= kCurvePoints) return 0;
  return Evaluate(ws_.DataColumns[1].Time[static_cast<std::size_t>(i)], column.Qtotal);
}

double DecayCurveFit::getfvalue(double t, double Q) { return Evaluate(t, Q); }

std::int32_t DecayCurveFit::ColumnCount() const { return std::min(ws_.DataCount, kMaxDataColumns); }

double DecayCurveFit::ColumnStatistics() {
  const std::int32_t count = ColumnCount();
  const ParamVector p = EffectiveParameters(state_.Param);
  DecayCache cache(ws_.DataColumns[1].Time.data(), kCurvePoints);
  double total = 0;
  for (std::int32_t c = 1; c <= count; ++c) {
    DataColumn& column = ws_.DataColumns[static_cast<std::size_t>(c)];
    const int last = LastIndex(column);
    ColumnValues(p, column, 0, static_cast<std::size_t>(std::max(0, last + 1)), column.FitLogI.data(), cache);
    // Model 10 lets pending events be processed while it evaluates.
    if (model_ == 10) LetEventsRun();
    double sum = 0, sse = 0;
    for (int i = 0; i <= last; ++i) {
      const auto at = static_cast<std::size_t>(i);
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

std::string DecayCurveFit::getResults() {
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

void DecayCurveFit::CalcFity(std::int32_t model) {
  model_ = model;
  ColumnStatistics();
}

void frmDecayCurveAnalyzer::ShowResult() { view_.SetReportText(getResults()); }

}  // namespace morlan
