#include "fitting/fit_problem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/elementary.h"
#include "core/number_text.h"
#include "fitting/parallel_passes.h"

namespace morlan {
namespace {

// Where a log-mode slot counts as pulled back from above: the pull
// divides by 10^(log10 p - 1), which lands on 10 within the rounding of
// Log10's divisor and of the power (9e-10 seen); a fitted logarithm
// within 1e-6 of exactly 10 would be a coincidence.
constexpr double kPulledLogSlot = 10;
constexpr double kPulledLogWidth = 1e-6;

}  // namespace

double ConstantOfSlot(double slot, std::int32_t logMode) {
  return logMode == kLogModeLogs ? Exp(slot) : slot;
}

double SlotOfConstant(double constant, std::int32_t logMode) {
  return logMode == kLogModeLogs ? Log(constant) : constant;
}

bool SlotTakes(double constant, std::int32_t logMode) {
  return logMode == kLogModeValues || (logMode == kLogModeLogs && constant > 0);
}

bool KeptPositive(bool positive, std::int32_t logMode, bool previous) {
  if (logMode == kLogModeValues) return positive;
  if (logMode == kLogModeLogs) return false;
  return previous;
}

double SlotOfLogarithm(double lnConstant, std::int32_t logMode) {
  return logMode == kLogModeLogs ? lnConstant : Exp(lnConstant);
}

bool ConstantStaysPositive(bool positive, std::int32_t logMode) {
  return logMode == kLogModeLogs || positive;
}

double SlotScale(double slot, std::int32_t logMode) {
  return std::max(std::fabs(slot), logMode == kLogModeLogs ? 1 : std::numeric_limits<double>::min());
}

double LimitRange(double p, std::int32_t logMode) {
  if (logMode == kLogModeValues) {
    if (p > 1e25) p = p / Pow(10.0, std::floor(Log10(p) - 24));
    if (p < -1e25) p = p / Pow(10.0, std::floor(Log10(-p) - 24));
  } else if (logMode == kLogModeLogs) {
    if (p > 50) p = p / Pow(10.0, Log10(p) - 1);
    if (p < -50) p = p / Pow(10.0, std::floor(4 * (Log10(-p) - 1)) / 4);
  }
  return p;
}

bool AtSolverRangeLimit(double slot, std::int32_t logMode) {
  if (logMode == kLogModeValues) return std::fabs(slot) >= 1e24;
  if (logMode == kLogModeLogs)
    return std::fabs(slot - kPulledLogSlot) <= kPulledLogWidth || slot <= -kPulledLogSlot;
  return false;
}

bool WithinSolverRange(double constant, std::int32_t logMode) {
  if (logMode == kLogModeLogs) return constant > 0 && !(Log(constant) > 50);
  return !(std::fabs(constant) > 1e25);
}

bool SlotCanHold(double constant, bool positive, std::int32_t logMode) {
  return WithinSolverRange(constant, logMode) && !(logMode == kLogModeValues && positive && !(constant > 0));
}

std::vector<double> FitProblem::Starts() const {
  std::vector<double> s;
  s.reserve(params.size());
  for (const FitSlot& slot : params) s.push_back(slot.start);
  return s;
}

std::vector<std::size_t> FitProblem::FreeSlots() const {
  std::vector<std::size_t> free;
  free.reserve(params.size());
  for (std::size_t k = 0; k < params.size(); ++k)
    if (!params[k].fixed) free.push_back(k);
  return free;
}

void FitProblem::ResidualsAt(std::span<const double> at, std::vector<double>& r, Sharing sharing) const {
  r.resize(points);
  if (sharing == Sharing::kOneCall) {
    residuals(at, 0, points, r.data());
    return;
  }
  auto range = [&](std::size_t begin, std::size_t end) { residuals(at, begin, end, r.data() + begin); };
  EvaluatePass(r.size(), range, {}, pointCost);
}

double FitProblem::SumAt(std::span<const double> at, Sharing sharing) const {
  std::vector<double> r;
  ResidualsAt(at, r, sharing);
  return SumOfSquares(r);
}

FitProblem PartialProblem(const FitProblem& problem, std::span<const std::size_t> kept,
                          std::span<const double> at) {
  FitProblem part;
  part.points = problem.points;
  part.logMode = problem.logMode;
  part.pointCost = problem.pointCost;
  for (const std::size_t k : kept) {
    part.params.push_back(problem.params[k]);
    part.params.back().start = at[k];
  }
  part.residuals = [residuals = problem.residuals, slots = std::vector<double>(at.begin(), at.end()),
                    kept = std::vector<std::size_t>(kept.begin(), kept.end())](
                       std::span<const double> values, std::size_t begin, std::size_t end, double* out) {
    std::vector<double> all = slots;
    for (std::size_t j = 0; j < kept.size(); ++j) all[kept[j]] = values[j];
    residuals(all, begin, end, out);
  };
  return part;
}

double SumOfSquares(std::span<const double> r) {
  double S = 0;
  for (const double v : r) S += v * v;
  return S;
}

}  // namespace morlan
