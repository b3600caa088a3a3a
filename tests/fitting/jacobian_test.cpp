#include "fitting/jacobian.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace morlan {
namespace {

// Columns 1 to 5 wide over an uneven number of points, with values of
// every magnitude and sign so that the order of each sum shows in its
// last bits: every entry of JᵀJ and -Jᵀr has the bits of that sum taken
// point by point in order, and JᵀJ is symmetric.
TEST(NormalEquations, SumEachEntryPointByPointInOrder) {
  constexpr std::size_t kPoints = 257;
  for (std::size_t p = 1; p <= 5; ++p) {
    std::vector<std::vector<double>> J(p, std::vector<double>(kPoints));
    std::vector<double> r(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
      const double x = static_cast<double>(i);
      r[i] = std::sin(1.7 * x) * std::pow(10.0, static_cast<double>(i % 11) - 5);
      for (std::size_t k = 0; k < p; ++k)
        J[k][i] =
            std::cos(0.3 * x + static_cast<double>(k)) * std::pow(10.0, static_cast<double>((i + 3 * k) % 7));
    }
    const NormalEquations e = NormalEquationsOf(J, r);
    ASSERT_EQ(e.A.size(), p + 1);
    ASSERT_EQ(e.g.size(), p + 1);
    for (std::size_t k = 0; k < p; ++k) {
      double g = 0;
      for (std::size_t i = 0; i < kPoints; ++i) g -= J[k][i] * r[i];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(e.g[k + 1]), std::bit_cast<std::uint64_t>(g)) << p << " " << k;
      for (std::size_t l = 0; l < p; ++l) {
        double a = 0;
        for (std::size_t i = 0; i < kPoints; ++i) a += J[k][i] * J[l][i];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(e.A[k + 1][l + 1]), std::bit_cast<std::uint64_t>(a))
            << p << " " << k << " " << l;
      }
    }
  }
}

// A forward difference over more points than any vector holds, with an
// odd tail: each entry is (r(at + h) - r(at)) / h of that point, bit for
// bit, whatever width the CPU divides in.
TEST(SlotJacobian, TakesEachForwardDifferenceOfItsPoint) {
  constexpr std::size_t kPoints = 301;
  FitProblem problem;
  problem.points = kPoints;
  problem.params.resize(2);
  problem.residuals = [](std::span<const double> at, std::size_t begin, std::size_t end, double* out) {
    for (std::size_t i = begin; i < end; ++i) {
      const double x = 0.01 * static_cast<double>(i);
      out[i - begin] = std::exp(-at[0] * x) * at[1] - std::sin(x);
    }
  };
  const std::vector<double> at = {1.3, 0.7}, steps = {1e-7, 3e-8};
  const std::vector<std::size_t> columns = {0, 1};
  std::vector<double> r0;
  problem.ResidualsAt(at, r0);
  const auto J = SlotJacobian(problem, at, columns, steps, Difference::kForward, r0);
  ASSERT_EQ(J.size(), 2u);
  for (std::size_t c = 0; c < 2; ++c) {
    std::vector<double> moved = at, up;
    moved[c] = at[c] + steps[c];
    problem.ResidualsAt(moved, up);
    for (std::size_t i = 0; i < kPoints; ++i)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(J[c][i]),
                std::bit_cast<std::uint64_t>((up[i] - r0[i]) / steps[c]))
          << "column " << c << " point " << i;
  }
}

}  // namespace
}  // namespace morlan
