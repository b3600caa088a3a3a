// How sure a least-squares fit is: standard errors, correlations and
// confidence intervals of its constants, information criteria, a runs
// test on its residuals, and warnings where the numbers say the fit
// should not be trusted as it stands.
//
// Everything is computed once, after the fit, at the constants where it
// ended; the fit itself is not touched. The constants are taken in their
// own units (not as the logarithms a fit in log mode steps), so that a
// standard error reads like the value it belongs to. A quantity that does
// not exist for the fit at hand (no degrees of freedom, a residual sum of
// 0, a singular JᵀJ) is absent (std::nullopt), never 0 or a stand-in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fitting/fit_problem.h"

namespace morlan {

// The problem as the statistics see it: a fit problem with one slot per
// free constant, in the constant's own units (not the logarithm a fit in
// log mode steps), each starting where the fit ended. A slot marked
// `positive` holds a constant that must stay above 0 (a fit in log mode,
// or one held positive); its interval is then taken on the log scale.
// The slots' other fields and the log mode are not read.
struct LeastSquaresProblem {
  FitProblem fit;
  std::vector<std::string> names;  // of the free constants
};

// What the solver knows about how the fit ended, for the warnings.
struct FitOutcome {
  std::vector<bool> atRangeLimit;      // per free constant: it ended at a range limit of the solver
  bool iterationLimitReached = false;  // the fit stopped at its iteration limit
  std::optional<double> R2;            // the coefficient of determination the report gives
};

// One end of a profile-likelihood interval; an open end is absent.
struct ProfileInterval {
  std::optional<double> low;   // absent: the range reaches a solver limit below
  std::optional<double> high;  // absent: the range reaches a solver limit above
};

struct ParameterStatistics {
  std::string name;                     // as the report writes it ("K", "kq1", ...)
  double value = 0;                     // the constant where the fit ended
  std::optional<double> standardError;  // sqrt(C_ii), C = s² (JᵀJ)⁻¹
  // value ∓ t(0.975, dof) · standard error; for a positive constant on the
  // log scale, value · exp(∓ t(0.975, dof) · standard error / value), the
  // interval of ln value by the delta method, which stays above 0.
  std::optional<double> ciLow, ciHigh;
  std::optional<ProfileInterval> profile;  // 95 % profile-likelihood interval, when asked for
};

struct FitStatistics {
  std::size_t n = 0;                  // N, residuals the fit minimised
  std::size_t p = 0;                  // P, free constants
  long dof = 0;                       // N - P
  double sse = 0;                     // S, the residual sum of squares at the end
  std::optional<double> reducedChi2;  // s² = S / dof, the residual variance (no weights: no χ²)
  std::optional<double> aic;          // N ln(S/N) + 2P
  std::optional<double> aicc;         // AIC + 2P(P+1) / (N - P - 1)
  std::optional<double> bic;          // N ln(S/N) + P ln N
  std::size_t runs = 0;               // runs of equal sign among the non-zero residuals, in data order
  std::optional<double> runsP;        // two-sided p-value of that number of runs
  std::vector<ParameterStatistics> parameters;
  // correlation[i][j] = C_ij / sqrt(C_ii C_jj); absent when JᵀJ is singular.
  std::vector<std::vector<std::optional<double>>> correlation;
  std::vector<std::string> warnings;  // short sentences, most serious first
  std::vector<std::string> notes;     // how to read the numbers, not a fault of the fit
};

// JᵀJ of the statistics comes from SlotJacobian's central difference at
// the constants, with CentralStep's step.

// All statistics of the fit, without profile intervals.
FitStatistics ComputeFitStatistics(const LeastSquaresProblem& problem, const FitOutcome& outcome);

// The runs test on the signs of `residuals` in their order; zeros are
// skipped. Returns the number of runs and, when both signs occur, the
// two-sided p-value: min(1, 2 min(P(R <= runs), P(R >= runs))) of the
// exact distribution of runs for up to 200 signs, the normal
// approximation (with continuity correction) for more.
struct RunsTest {
  std::size_t runs = 0;
  std::optional<double> p;
};
RunsTest SignRunsTest(const std::vector<double>& residuals);

// The residual sum below which a constant's value lies inside its 95 %
// profile-likelihood interval: S (1 + F(0.95; 1, dof) / dof). Absent for
// dof <= 0.
std::optional<double> ProfileThreshold(double sse, long dof);

// Searches one end of a profile interval from `value` in `direction`
// (+1 or -1). `minimumAt(v)` re-minimises the residual sum with the
// constant held at v and returns that sum, or nothing where v lies beyond
// what the solver can represent (a range limit) or the fit fails there.
// Steps of `step`, 2 step, 4 step, ... until the sum exceeds `threshold`,
// then bisects to a relative width of 1e-6 of the step. Returns the end,
// or nothing for an open end.
std::optional<double> ProfileEnd(const std::function<std::optional<double>(double)>& minimumAt, double value,
                                 double step, double direction, double threshold);

}  // namespace morlan
