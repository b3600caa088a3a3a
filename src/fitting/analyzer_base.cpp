#include "fitting/analyzer_base.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "fitting/analyzer_shell.h"
#include "fitting/fit_report.h"

namespace morlan {
namespace {

// The constants of the report are written with this pattern.
constexpr char kConstantPattern[] = "#.###e+##";

}  // namespace

void AnalyzerBase::setLogMode(std::int16_t mode) { state_.LogMode = mode; }
void AnalyzerBase::setModel(std::int32_t model) { model_ = model; }
void AnalyzerBase::setConcentrationofProbe(double Cp) { ConcProbe_ = Cp; }
void AnalyzerBase::setIteration(std::int32_t n) { state_.IterationLimit = n; }
void AnalyzerBase::setStatus(std::int32_t status) { state_.Status = status; }
void AnalyzerBase::setExenum(std::int32_t n) { state_.exenum = n; }
void AnalyzerBase::setTolerance(double tolerance) { state_.Tolerance = tolerance; }

void AnalyzerBase::setInitialParameter(std::int32_t count, double p1, double p2, double p3) {
  state_.ParamCount = count;
  const std::array<double, kMaxParams + 1> p{0, p1, p2, p3};
  for (int k = 1; k <= kMaxParams; ++k)
    if (SlotTakes(p[k], state_.LogMode)) state_.Param[k] = SlotOfConstant(p[k], state_.LogMode);
}

void AnalyzerBase::setFixation(std::int32_t f1, std::int32_t f2, std::int32_t f3) {
  state_.Fixed = {0, f1, f2, f3};
}

void AnalyzerBase::setAboveZero(std::int32_t z1, std::int32_t z2, std::int32_t z3) {
  if (state_.LogMode == kLogModeValues) {
    state_.AboveZero = {0, z1, z2, z3};
    return;
  }
  const ParamFlags z{0, z1, z2, z3};
  for (int k = 1; k <= kMaxParams; ++k)
    state_.AboveZero[k] = KeptPositive(z[k] == 1, state_.LogMode, state_.AboveZero[k] == 1) ? 1 : 0;
}

std::string AnalyzerBase::getError() const { return VerdictText(state_.Status); }

std::int32_t AnalyzerBase::RunProblem(AnalyzerView& view, EventPump& pump, MessageBox& messages,
                                      const FitProblem& problem, const std::int16_t* stopRequested,
                                      bool passEvents) {
  view.SetFitRunning(true);
  SolverOptions options = StateOptions(state_, method_);
  options.passEvents = passEvents;
  summary_ = RunInWindow(state_, problem, options, view.Progress(), pump, messages, stopRequested);
  view.SetFitRunning(false);
  return static_cast<std::int32_t>(state_.exenum);
}

ParamVector AnalyzerBase::EffectiveParameters() const {
  if (state_.LogMode != kLogModeLogs) return state_.Param;
  for (int k = 1; k <= kMaxParams; ++k) {
    if (!expValid_ || !(expSlots_[k] == state_.Param[k])) {
      expSlots_[k] = state_.Param[k];
      expValues_[k] = ConstantOfSlot(state_.Param[k], state_.LogMode);
    }
  }
  expValid_ = true;
  return expValues_;
}

ParamVector AnalyzerBase::EffectiveParameters(const ParamVector& slots) const {
  if (state_.LogMode != kLogModeLogs) return slots;
  // A pass moves one slot at a time: e^x is taken again only for a slot
  // whose bits changed since this thread last asked. Keyed by the values,
  // so slots set from outside are always seen.
  struct Exponentials {
    ParamVector slots{}, values{};
    bool valid = false;
  };
  thread_local Exponentials last;
  ParamVector p{};
  for (int k = 1; k <= kMaxParams; ++k) {
    if (!last.valid ||
        std::bit_cast<std::uint64_t>(last.slots[k]) != std::bit_cast<std::uint64_t>(slots[k])) {
      last.slots[k] = slots[k];
      last.values[k] = ConstantOfSlot(slots[k], state_.LogMode);
    }
    p[k] = last.values[k];
  }
  last.valid = true;
  return p;
}

void AnalyzerBase::BeginReport(AnalysisMethod method, const ParamVector& c) {
  ReportText_ = ModelLine(model_);
  for (int k = 1; k <= ConstantCount(model_, method); ++k) {
    const ModelSlot& slot = SlotOf(model_, method, k);
    ResultField(slot.result) = c[k];
    ReportText_ += ValueLine(SlotLabel(slot, method), c[k], kConstantPattern);
  }
  ReportText_ += IterationLine(state_.exenum);
}

double& AnalyzerBase::ResultField(ModelConstant constant) {
  switch (constant) {
    case ModelConstant::K:
      return K_;
    case ModelConstant::F:
      return F_;
    case ModelConstant::kq1:
      return kq1_;
    case ModelConstant::kq2:
      return kq2_;
    case ModelConstant::kq22:
      break;
  }
  return kq22_;
}

}  // namespace morlan
