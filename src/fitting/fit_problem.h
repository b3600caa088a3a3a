// A least-squares fit as the solvers see it: the residuals of its data
// points as a function of its slots, and per slot where it starts,
// whether it is fixed, whether it must stay positive and the bounds of
// the damped step. No window, no message: whoever runs a fit shows what
// its summary says.
//
// A slot holds its constant as it is (log mode 0) or as the constant's
// natural logarithm (log mode 1). This file is the one home of that rule
// and of the range limits the solvers pull extreme slots back from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "fitting/parallel_passes.h"

namespace morlan {

inline constexpr std::int32_t kLogModeValues = 0;  // slots hold the constants
inline constexpr std::int32_t kLogModeLogs = 1;    // slots hold their natural logarithms

// The constant a slot stands for: e^slot in log mode 1, the slot itself
// in any other mode.
double ConstantOfSlot(double slot, std::int32_t logMode);
// The slot that holds `constant`: its natural logarithm in log mode 1 (a
// NaN or -infinity for a constant of 0 or below), the constant itself in
// any other mode.
double SlotOfConstant(double constant, std::int32_t logMode);
// Whether a slot can take `constant` as it is set up: in log mode 0 any,
// in log mode 1 a positive one; in other modes none.
bool SlotTakes(double constant, std::int32_t logMode);
// Whether a slot keeps its "must stay positive" flag in the mode: log
// mode 0 keeps it, log mode 1 drops it (a logarithm may take any sign),
// and any other mode keeps `previous`.
bool KeptPositive(bool positive, std::int32_t logMode, bool previous);
// The slot that holds the constant e^lnConstant: the logarithm itself in
// log mode 1, e^lnConstant in any other mode (no round trip through the
// constant, whose logarithm need not give back the same bits).
double SlotOfLogarithm(double lnConstant, std::int32_t logMode);
// Whether the constant a slot stands for stays above 0 through a fit:
// always in log mode 1 (an exponential), otherwise where the slot is kept
// positive.
bool ConstantStaysPositive(bool positive, std::int32_t logMode);
// The size a change of a slot is measured against: |slot| for a constant
// (at least the least positive double), at least 1 for a logarithm (log
// mode 1).
double SlotScale(double slot, std::int32_t logMode);

// Pulls an extreme slot value back by a power of ten. Log mode 0: beyond
// +-1e25 into the decade 1e24..1e25, sign kept. Log mode 1: above 50 to
// about 10; below -50 by 10^(floor(4 (log10 |p| - 1)) / 4). Other modes
// leave the value alone.
double LimitRange(double slot, std::int32_t logMode);
// Whether a slot lies where LimitRange puts the values it pulls back:
// log mode 0 at 1e24 or more in magnitude; log mode 1 within 1e-6 of 10
// (a fit that keeps pushing ends there) or at -10 and below.
bool AtSolverRangeLimit(double slot, std::int32_t logMode);
// Whether a slot can hold `constant` without LimitRange pulling it back:
// log mode 1 a positive constant whose logarithm is 50 at most, log
// mode 0 one of magnitude 1e25 at most.
bool WithinSolverRange(double constant, std::int32_t logMode);
// Whether a slot can be held at `constant` while the others are fitted:
// WithinSolverRange, and in log mode 0 above 0 where the slot is kept
// positive.
bool SlotCanHold(double constant, bool positive, std::int32_t logMode);

// out[i - begin] = the residual (model minus observed) of point i at
// `slots` (slot 1 at index 0), for i in [begin, end). Called from several
// threads at once for disjoint ranges: it reads nothing a call changes.
using SlotResiduals =
    std::function<void(std::span<const double> slots, std::size_t begin, std::size_t end, double* out)>;

struct FitSlot {
  double start = 0;       // as the slot holds it (a logarithm in log mode 1)
  bool fixed = false;     // keeps its start value
  bool positive = false;  // a step to 0 or below halves it instead
  // Bounds of the damped solver, in the slot's units; the Gauss-Newton
  // iteration knows only LimitRange.
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
};

struct FitProblem {
  std::size_t points = 0;       // residuals
  std::vector<FitSlot> params;  // any number of them
  std::int32_t logMode = kLogModeValues;
  SlotResiduals residuals;
  // What one residual costs, in nanoseconds of one thread: whether a pass
  // takes threads (EvaluatePass).
  double pointCost = kDefaultPointCost;

  std::vector<double> Starts() const;
  // Indices of the slots that are not fixed, in order.
  std::vector<std::size_t> FreeSlots() const;
  // How ResidualsAt evaluates: one pass shared out over the cores, or
  // one call on the calling thread (for work that is itself one of many
  // tasks on the cores, and which then computes what the points share
  // once).
  enum class Sharing { kShared, kOneCall };
  // The residuals of every point at `at` into r (resized).
  void ResidualsAt(std::span<const double> at, std::vector<double>& r,
                   Sharing sharing = Sharing::kShared) const;
  // Σ r² at `at` (a NaN or infinity where a residual is one).
  double SumAt(std::span<const double> at, Sharing sharing = Sharing::kShared) const;
};

// The problem over the slots `kept` of `problem` alone (slot j of it is
// slot kept[j], started at at[kept[j]], with that slot's flags and
// bounds); every other slot stays at its value in `at` and takes no part
// at all.
FitProblem PartialProblem(const FitProblem& problem, std::span<const std::size_t> kept,
                          std::span<const double> at);

// Σ r² in the order of r.
double SumOfSquares(std::span<const double> r);

}  // namespace morlan
