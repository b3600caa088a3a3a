#include "fitting/jacobian.h"

#include <array>
#include <cmath>
#include <limits>

namespace morlan {

namespace {

// (up - r0) / h over n points, in the widest vectors the CPU has (the same
// correctly rounded subtraction and division in every width).
__attribute__((target_clones("avx512f", "avx", "default"))) void ForwardColumn(const double* up,
                                                                               const double* r0, double h,
                                                                               double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = (up[i] - r0[i]) / h;
}

}  // namespace

std::vector<std::vector<double>> SlotJacobian(const FitProblem& problem, std::span<const double> at,
                                              std::span<const std::size_t> columns,
                                              std::span<const double> steps, Difference difference,
                                              std::span<const double> r0, FitProblem::Sharing sharing) {
  const std::size_t n = problem.points;
  std::vector<std::vector<double>> J(columns.size(), std::vector<double>(n));
  std::vector<double> moved(at.begin(), at.end());
  std::vector<double> up, down;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::size_t k = columns[c];
    const double h = steps[c];
    moved[k] = at[k] + h;
    problem.ResidualsAt(moved, up, sharing);
    if (difference == Difference::kForward) {
      ForwardColumn(up.data(), r0.data(), h, J[c].data(), n);
    } else {
      moved[k] = at[k] - h;
      problem.ResidualsAt(moved, down, sharing);
      for (std::size_t i = 0; i < n; ++i) J[c][i] = (up[i] - down[i]) / (2 * h);
    }
    moved[k] = at[k];
  }
  return J;
}

double RepresentableStep(double v, double wanted) {
  const volatile double plus = v + wanted;
  return plus - v;
}

double CentralStep(double v) {
  const double scale = std::cbrt(std::numeric_limits<double>::epsilon());
  return RepresentableStep(v, v != 0 ? scale * std::fabs(v) : scale);
}

namespace {

// The sums of NormalEquationsOf for P columns in one sweep over the points,
// each in a register of its own and in the order of the points: the same
// bits as one sum after the other, without waiting on each addition. A's
// lower triangle is its upper one (a product's factors commute).
template <std::size_t P>
void SweepNormalEquations(const std::vector<std::vector<double>>& J, std::span<const double> r,
                          NormalEquations& e) {
  std::array<const double*, P> column{};
  for (std::size_t k = 0; k < P; ++k) column[k] = J[k].data();
  std::array<double, P> g{};
  std::array<double, P * P> a{};
  for (std::size_t i = 0; i < r.size(); ++i) {
    for (std::size_t k = 0; k < P; ++k) {
      g[k] -= column[k][i] * r[i];
      for (std::size_t l = k; l < P; ++l) a[k * P + l] += column[k][i] * column[l][i];
    }
  }
  for (std::size_t k = 0; k < P; ++k) {
    e.g[k + 1] = g[k];
    for (std::size_t l = k; l < P; ++l) e.A[k + 1][l + 1] = e.A[l + 1][k + 1] = a[k * P + l];
  }
}

}  // namespace

NormalEquations NormalEquationsOf(const std::vector<std::vector<double>>& J, std::span<const double> r) {
  const std::size_t p = J.size();
  NormalEquations e{SlotMatrix(p + 1, SlotVector(p + 1)), SlotVector(p + 1)};
  switch (p) {
    case 1:
      SweepNormalEquations<1>(J, r, e);
      return e;
    case 2:
      SweepNormalEquations<2>(J, r, e);
      return e;
    case 3:
      SweepNormalEquations<3>(J, r, e);
      return e;
    default:
      break;
  }
  for (std::size_t k = 0; k < p; ++k) {
    for (std::size_t i = 0; i < r.size(); ++i) e.g[k + 1] -= J[k][i] * r[i];
    for (std::size_t l = k; l < p; ++l)
      for (std::size_t i = 0; i < r.size(); ++i) e.A[k + 1][l + 1] += J[k][i] * J[l][i];
    // The same products in the same order: the lower half is the upper's.
    for (std::size_t l = 0; l < k; ++l) e.A[k + 1][l + 1] = e.A[l + 1][k + 1];
  }
  return e;
}

}  // namespace morlan
