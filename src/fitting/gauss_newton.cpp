#include "fitting/gauss_newton.h"

#include <bit>

#include "core/elementary.h"
#include "core/number_text.h"

namespace morlan {

const char kSolverFailureMessage[] =
    "Gauss-Newton法でエラーが起こりました\r\n初期値を変えて実行してみてください";
const char kResidualFaultMessage[] =
    "Gauss-Newton: the model cannot be evaluated with these parameters "
    "(the residual sum of squares is not a finite number).\r\n"
    "Please try other initial values.";
const char kStepFaultMessage[] =
    "Gauss-Newton: the step of a parameter is not a finite number.\r\n"
    "Please try other initial values.";
const char kParameterFaultMessage[] =
    "Gauss-Newton: a parameter has grown beyond the range of numbers.\r\n"
    "Please try other initial values.";

void SlotDrift::Assign(double p, double h, std::size_t points) {
  values_.assign(1, p);
  // (p + h) - h, again and again, until a value comes back unchanged (in
  // its bits: a NaN never equals itself) or every point has been passed.
  while (values_.size() <= points) {
    const double last = values_.back();
    double next = last + h;
    next = next - h;
    if (std::bit_cast<std::uint64_t>(next) == std::bit_cast<std::uint64_t>(last)) break;
    values_.push_back(next);
  }
}

double DifferenceStep(double param, double exenum) {
  const double m = std::min(exenum, 4.0);
  const double divisor = Pow(2.0, m + 3);
  return param != 0 ? param / divisor : 1 / divisor;
}

bool HasConverged(double S, double S_prev, double tolerance) {
  if (S == 0) return true;
  return std::fabs(1 - S / S_prev) < tolerance;
}

void UpdateParameters(GaussNewtonState& state, const NormalVector& dx) {
  const std::int32_t n = state.UsedParams();
  for (std::int32_t k = 1; k <= n; ++k) {
    if (state.Fixed[k] == 1) continue;
    if (state.AboveZero[k] == 1 && state.Param[k] + dx[k] <= 0)
      state.Param[k] = state.Param[k] / 2;
    else
      state.Param[k] = state.Param[k] + dx[k];
  }
  for (std::int32_t k = 1; k <= n; ++k) state.Param[k] = LimitRange(state.Param[k], state.LogMode);
}

double LimitRange(double p, std::int32_t logMode) {
  if (logMode == 0) {
    if (p > 1e25) p = p / Pow(10.0, std::floor(Log10(p) - 24));
    if (p < -1e25) p = p / Pow(10.0, std::floor(Log10(-p) - 24));
  } else if (logMode == 1) {
    if (p > 50) p = p / Pow(10.0, Log10(p) - 1);
    if (p < -50) p = p / Pow(10.0, std::floor(4 * (Log10(-p) - 1)) / 4);
  }
  return p;
}

}  // namespace morlan
