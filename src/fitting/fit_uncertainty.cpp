#include "fitting/fit_uncertainty.h"

#include <algorithm>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>

#include "core/elementary.h"
#include "fitting/jacobian.h"

namespace morlan {
namespace {

using Matrix = std::vector<std::vector<double>>;

// A pivot of the unit-diagonal (correlation-scaled) JᵀJ below this is
// taken as 0: the central-difference Jacobian is good to about 1e-10, so
// smaller pivots are noise. It means a column explained by the others up
// to 1 - R² = 1e-12.
constexpr double kSingularPivot = 1e-12;
// Correlations beyond this mean two constants are not separately determined,
// which matters only where it leaves a standard error beyond this share of
// its constant: a tightly correlated pair that is still well determined
// (Misra1a's b1 and b2, about 1 %) is no fault of the fit.
constexpr double kCorrelationLimit = 0.99;
constexpr double kInflatedShare = 0.1;
// Bisection of a profile end stops at this fraction of the first step.
constexpr double kProfileWidth = 1e-4;
constexpr int kProfileDoublings = 60;
// Up to this many signs the runs test sums the exact distribution (four
// log-gamma terms per possible number of runs); beyond it the normal
// approximation is as good and costs nothing.
constexpr long kExactRunsLimit = 200;

// Inverse of a symmetric positive definite matrix with unit diagonal by
// Cholesky factorisation; nothing when a pivot falls below kSingularPivot.
std::optional<Matrix> InverseOfScaled(const Matrix& a) {
  const std::size_t p = a.size();
  Matrix l(p, std::vector<double>(p, 0.0));
  for (std::size_t j = 0; j < p; ++j) {
    double d = a[j][j];
    for (std::size_t k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    if (!(d > kSingularPivot)) return std::nullopt;
    l[j][j] = std::sqrt(d);
    for (std::size_t i = j + 1; i < p; ++i) {
      double s = a[i][j];
      for (std::size_t k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
      l[i][j] = s / l[j][j];
    }
  }
  // Columns of L⁻¹ by forward substitution, then A⁻¹ = L⁻ᵀ L⁻¹.
  Matrix linv(p, std::vector<double>(p, 0.0));
  for (std::size_t c = 0; c < p; ++c) {
    for (std::size_t i = c; i < p; ++i) {
      double s = i == c ? 1.0 : 0.0;
      for (std::size_t k = c; k < i; ++k) s -= l[i][k] * linv[k][c];
      linv[i][c] = s / l[i][i];
    }
  }
  Matrix inv(p, std::vector<double>(p, 0.0));
  for (std::size_t i = 0; i < p; ++i)
    for (std::size_t j = 0; j < p; ++j) {
      double s = 0;
      for (std::size_t k = std::max(i, j); k < p; ++k) s += linv[k][i] * linv[k][j];
      inv[i][j] = s;
    }
  return inv;
}

// log of the binomial coefficient C(a, b); -inf where it is 0.
double LogChoose(long a, long b) {
  if (b < 0 || a < 0 || b > a) return -std::numeric_limits<double>::infinity();
  const auto x = [](long v) { return static_cast<double>(v) + 1.0; };
  return std::lgamma(x(a)) - std::lgamma(x(b)) - std::lgamma(x(a - b));
}

// P(R = r) for n1 and n2 signs in random order.
double RunsProbability(long r, long n1, long n2) {
  const double total = LogChoose(n1 + n2, n1);
  if (r % 2 == 0) {
    const long k = r / 2;
    return 2 * Exp(LogChoose(n1 - 1, k - 1) + LogChoose(n2 - 1, k - 1) - total);
  }
  const long k = (r - 1) / 2;
  return Exp(LogChoose(n1 - 1, k) + LogChoose(n2 - 1, k - 1) - total) +
         Exp(LogChoose(n1 - 1, k - 1) + LogChoose(n2 - 1, k) - total);
}

std::string Sentence(const std::string& a, const char* b) { return a + b; }

}  // namespace

RunsTest SignRunsTest(const std::vector<double>& residuals) {
  RunsTest test;
  long n1 = 0, n2 = 0;
  int last = 0;
  for (const double r : residuals) {
    const int sign = r > 0 ? 1 : (r < 0 ? -1 : 0);
    if (sign == 0) continue;
    (sign > 0 ? n1 : n2) += 1;
    if (sign != last) ++test.runs;
    last = sign;
  }
  if (n1 == 0 || n2 == 0) return test;
  const long runs = static_cast<long>(test.runs);
  if (n1 + n2 > kExactRunsLimit) {
    // Wald-Wolfowitz: R is nearly normal with this mean and variance; the
    // half-run continuity correction matches the exact tail closely here.
    const double a = static_cast<double>(n1), b = static_cast<double>(n2), n = a + b;
    const double mean = 2 * a * b / n + 1;
    const double variance = 2 * a * b * (2 * a * b - n) / (n * n * (n - 1));
    const double z = (std::fabs(static_cast<double>(runs) - mean) - 0.5) / std::sqrt(variance);
    test.p = std::min(1.0, std::erfc(std::max(z, 0.0) / std::sqrt(2.0)));
    return test;
  }
  const long most = 2 * std::min(n1, n2) + (n1 != n2 ? 1 : 0);
  double below = 0, above = 0;
  for (long r = 2; r <= most; ++r) {
    const double pr = RunsProbability(r, n1, n2);
    if (r <= runs) below += pr;
    if (r >= runs) above += pr;
  }
  test.p = std::min(1.0, 2 * std::min(below, above));
  return test;
}

std::optional<double> ProfileThreshold(double sse, long dof) {
  if (dof <= 0) return std::nullopt;
  const boost::math::fisher_f f(1.0, static_cast<double>(dof));
  return sse * (1 + boost::math::quantile(f, 0.95) / static_cast<double>(dof));
}

FitStatistics ComputeFitStatistics(const LeastSquaresProblem& problem, const FitOutcome& outcome) {
  FitStatistics st;
  const FitProblem& fit = problem.fit;
  const std::vector<double> values = fit.Starts();
  const std::size_t p = values.size();
  st.n = fit.points;
  st.p = p;
  st.dof = static_cast<long>(st.n) - static_cast<long>(p);

  std::vector<double> r;
  fit.ResidualsAt(values, r);
  st.sse = SumOfSquares(r);
  const RunsTest runs = SignRunsTest(r);
  st.runs = runs.runs;
  st.runsP = runs.p;

  const double n = static_cast<double>(st.n), pp = static_cast<double>(p);
  const bool finiteSum = std::isfinite(st.sse);
  if (st.dof > 0 && finiteSum) st.reducedChi2 = st.sse / static_cast<double>(st.dof);
  if (st.n > 0 && finiteSum && st.sse > 0) {
    const double misfit = n * Log(st.sse / n);
    st.aic = misfit + 2 * pp;
    st.bic = misfit + pp * Log(n);
    if (st.dof - 1 > 0) st.aicc = *st.aic + 2 * pp * (pp + 1) / static_cast<double>(st.dof - 1);
  }

  st.parameters.resize(p);
  for (std::size_t k = 0; k < p; ++k) {
    st.parameters[k].name = k < problem.names.size() ? problem.names[k] : std::string();
    st.parameters[k].value = values[k];
  }
  st.correlation.assign(p, std::vector<std::optional<double>>(p));

  // JᵀJ scaled to unit diagonal, D = sqrt(diag JᵀJ), so that singularity
  // is judged independent of the constants' units.
  bool singular = p == 0 || !finiteSum;
  std::optional<Matrix> inv;
  std::vector<double> d(p, 0.0);
  if (!singular) {
    std::vector<std::size_t> columns(p);
    std::vector<double> steps(p);
    for (std::size_t k = 0; k < p; ++k) {
      columns[k] = k;
      steps[k] = CentralStep(values[k]);
    }
    const NormalEquations e =
        NormalEquationsOf(SlotJacobian(fit, values, columns, steps, Difference::kCentral), r);
    Matrix jtj(p, std::vector<double>(p, 0.0));
    for (std::size_t a = 0; a < p; ++a)
      for (std::size_t b = 0; b < p; ++b) jtj[a][b] = e.A[a + 1][b + 1];
    for (std::size_t a = 0; a < p; ++a) {
      d[a] = std::sqrt(jtj[a][a]);
      if (!(d[a] > 0) || !std::isfinite(d[a])) singular = true;
    }
    if (!singular) {
      for (std::size_t a = 0; a < p; ++a)
        for (std::size_t b = 0; b < p; ++b) jtj[a][b] /= d[a] * d[b];
      inv = InverseOfScaled(jtj);
      singular = !inv;
    }
  }

  if (inv) {
    for (std::size_t a = 0; a < p; ++a)
      for (std::size_t b = 0; b < p; ++b)
        st.correlation[a][b] = (*inv)[a][b] / std::sqrt((*inv)[a][a] * (*inv)[b][b]);
    if (st.reducedChi2) {
      const boost::math::students_t t(static_cast<double>(st.dof));
      const double t975 = boost::math::quantile(boost::math::complement(t, 0.025));
      for (std::size_t k = 0; k < p; ++k) {
        ParameterStatistics& ps = st.parameters[k];
        const double se = std::sqrt(*st.reducedChi2 * (*inv)[k][k]) / d[k];
        if (!std::isfinite(se)) continue;
        ps.standardError = se;
        const bool positive = fit.params[k].positive && ps.value > 0;
        if (positive) {
          const double factor = Exp(t975 * se / ps.value);
          ps.ciLow = ps.value / factor;
          ps.ciHigh = ps.value * factor;
        } else {
          ps.ciLow = ps.value - t975 * se;
          ps.ciHigh = ps.value + t975 * se;
        }
      }
    }
  }

  // Warnings, most serious first.
  for (std::size_t k = 0; k < p; ++k)
    if (k < outcome.atRangeLimit.size() && outcome.atRangeLimit[k])
      st.warnings.push_back(Sentence(st.parameters[k].name,
                                     " ended at a range limit of the solver: it is not a fitted value."));
  if (outcome.R2 && *outcome.R2 < 0)
    st.warnings.push_back("R2 is below 0: the curve fits the data worse than their mean.");
  if (outcome.iterationLimitReached)
    st.warnings.push_back("The iteration limit was reached before the fit converged.");
  if (singular && p > 0)
    st.warnings.push_back("JᵀJ is singular: the data cannot give standard errors for these constants.");
  for (std::size_t k = 0; k < p; ++k) {
    const ParameterStatistics& ps = st.parameters[k];
    if (ps.standardError && *ps.standardError > std::fabs(ps.value))
      st.warnings.push_back(Sentence("The standard error of " + ps.name,
                                     " is larger than its value: the data do not determine it."));
  }
  const auto inflated = [&st](std::size_t k) {
    const ParameterStatistics& ps = st.parameters[k];
    return ps.standardError && *ps.standardError > kInflatedShare * std::fabs(ps.value);
  };
  for (std::size_t a = 0; a < p; ++a)
    for (std::size_t b = a + 1; b < p; ++b)
      if (st.correlation[a][b] && std::fabs(*st.correlation[a][b]) > kCorrelationLimit &&
          (inflated(a) || inflated(b)))
        st.warnings.push_back(
            Sentence(st.parameters[a].name + " and " + st.parameters[b].name,
                     " are correlated beyond 0.99: the data do not determine them separately."));
  return st;
}

std::optional<double> ProfileEnd(const std::function<std::optional<double>(double)>& minimumAt, double value,
                                 double step, double direction, double threshold) {
  double inside = value;
  double outside = value;
  bool crossed = false;
  double s = step;
  for (int m = 0; m < kProfileDoublings && !crossed; ++m, s *= 2) {
    const double v = value + direction * s;
    const std::optional<double> sum = minimumAt(v);
    if (!sum) return std::nullopt;
    if (*sum > threshold) {
      outside = v;
      crossed = true;
    } else {
      inside = v;
    }
  }
  if (!crossed) return std::nullopt;
  while (std::fabs(outside - inside) > kProfileWidth * step) {
    const double mid = 0.5 * (inside + outside);
    if (mid == inside || mid == outside) break;
    const std::optional<double> sum = minimumAt(mid);
    if (sum && *sum <= threshold)
      inside = mid;
    else
      outside = mid;
  }
  return 0.5 * (inside + outside);
}

}  // namespace morlan
