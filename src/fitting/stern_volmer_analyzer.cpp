#include "fitting/stern_volmer_analyzer.h"

#include <algorithm>
#include <cmath>

#include "core/elementary.h"
#include "core/number_text.h"
#include "fitting/fit_report.h"
#include "fitting/fit_statistics.h"
#include "fitting/stern_volmer_models.h"

namespace morlan {
namespace {

bool IsPointIndex(std::int32_t i) { return i >= 0 && i < kSternVolmerPoints; }

}  // namespace

SternVolmerFit::SternVolmerFit() {
  state_.IterationLimit = 100;
  state_.Tolerance = 0.0001;
  state_.LogMode = kLogModeValues;
  DataWritable_ = 0;
}

void SternVolmerFit::setDatanumber(std::int32_t n) {
  Datanumber_ = n;
  DataWritable_ = -1;
}

void SternVolmerFit::setDX(double value, std::int32_t i) {
  if (DataWritable_ != 0 && IsPointIndex(i)) DX_[static_cast<std::size_t>(i)] = value;
}

void SternVolmerFit::setDY(double value, std::int32_t i) {
  if (DataWritable_ != 0 && IsPointIndex(i)) DY_[static_cast<std::size_t>(i)] = value;
}

frmSternVolmerAnalyzer::frmSternVolmerAnalyzer(AnalyzerView& view, EventPump& pump, MessageBox& messages,
                                               WindowOps& mainWindow)
    : AnalyzerShell(view, pump, messages, mainWindow) {
  view_.Window().SetCaption("Stern-Volmer Analyzer");
}

std::int32_t frmSternVolmerAnalyzer::GAUSSNEWTON() {
  view_.SetModelLabel("Model" + SignBlankText(model_));
  StopRequested_ = 0;
  const Points points{*this};
  const std::int32_t result = RunIterations(
      view_, pump_, messages_, points.Count(),
      [points](const ParamVector& slots, std::size_t begin, std::size_t end, double* out) {
        points.Residuals(slots, begin, end, out);
      },
      &StopRequested_);
  view_.SetReportText(getResults());
  view_.SetOkEnabled(true);
  return result;
}

std::size_t SternVolmerFit::ReferencePointCount() const {
  return PointCount() >= 1 && DX_[1] == 0 && DY_[1] == 1 ? 1 : 0;
}

std::size_t SternVolmerFit::FittedPointCount() const { return Points{*this}.Count(); }

void SternVolmerFit::FittedResiduals(const ParamVector& slots, std::size_t begin, std::size_t end,
                                     double* out) const {
  Points{*this}.Residuals(slots, begin, end, out);
}

std::size_t SternVolmerFit::Points::Count() const { return static_cast<std::size_t>(sv.PointCount()); }

void SternVolmerFit::Points::Residuals(const ParamVector& slots, std::size_t begin, std::size_t end,
                                       double* out) const {
  const ParamVector c = sv.EffectiveParameters(slots);
  SternVolmerRelations(sv.model_, c, sv.TauZero_, sv.ConcProbe_, sv.DX_.data() + begin + 1, end - begin, out);
  for (std::size_t i = begin; i < end; ++i) out[i - begin] = out[i - begin] - sv.DY_[i + 1];
}

int SternVolmerFit::PointCount() const {
  return std::clamp(NearestInteger(Datanumber_), 0, kSternVolmerPoints - 1);
}

double SternVolmerFit::ModelValue(int i) {
  return SternVolmerRelation(model_, EffectiveParameters(), TauZero_, ConcProbe_,
                             DX_[static_cast<std::size_t>(i)]);
}

double SternVolmerFit::RelationAt(const ParamVector& slots, double x) const {
  return SternVolmerRelation(model_, EffectiveParameters(slots), TauZero_, ConcProbe_, x);
}

double SternVolmerFit::getfvalue(double x) {
  return SternVolmerRelation(model_, EffectiveParameters(), TauZero_, ConcProbe_, x);
}

std::array<double, kSternVolmerPoints> SternVolmerFit::getFity() {
  const int count = PointCount();
  for (int i = 1; i <= count; ++i) Fity_[static_cast<std::size_t>(i)] = ModelValue(i);
  return Fity_;
}

double SternVolmerFit::getR2() {
  const int count = PointCount();
  double ssRes = 0, sum = 0;
  for (int i = 1; i <= count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    Fity_[at] = ModelValue(i);
    d_[at] = DY_[at] - Fity_[at];
    sum = sum + DY_[at];
    ssRes = ssRes + d_[at] * d_[at];
  }
  const double mean = MeanOf(sum, count);
  double ssTot = 0;
  for (int i = 1; i <= count; ++i) ssTot = ssTot + Pow(DY_[static_cast<std::size_t>(i)] - mean, 2.0);
  SSres_ = ssRes;
  SStot_ = ssTot;
  R2_ = CoefficientOfDetermination(ssRes, ssTot, count);
  return R2_;
}

double SternVolmerFit::getXaisqr() {
  const int count = PointCount();
  double se = 0;
  for (int i = 1; i <= count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    Fity_[at] = ModelValue(i);
    d_[at] = DY_[at] - Fity_[at];
    se = se + d_[at] * d_[at];
  }
  Se_ = se;
  return Se_;
}

std::string SternVolmerFit::getResults() {
  BeginReport(AnalysisMethod::SternVolmer, EffectiveParameters());
  ReportText_ += ValueLine("R2", getR2(), "0.#####");
  ReportText_ += ValueLine("Se", getXaisqr(), "####0.00#");
  ReportText_ += VerdictLines(state_.Status);
  return ReportText_;
}

void frmSternVolmerAnalyzer::ShowResult() { view_.SetReportText(getResults()); }

}  // namespace morlan
