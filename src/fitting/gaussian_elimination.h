// The linear solver of the iterations: Gaussian elimination with partial
// pivoting on the normal equations, indices 1..n.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace morlan {

// Normal equations of up to three parameters, indexed 0..6 like the
// iteration's working storage; only 1..ParamCount is used.
inline constexpr int kNormalSize = 7;
using NormalVector = std::array<double, kNormalSize>;
using NormalMatrix = std::array<NormalVector, kNormalSize>;
// Normal equations of any size, indexed like those: 0..n, 0 unused.
using SlotVector = std::vector<double>;
using SlotMatrix = std::vector<SlotVector>;

// Solves N·x = b in place for indices 1..n (row index first): x replaces
// b, N is overwritten.
//
// Returns 0 when solved. Returns k > 0 when column k has no usable pivot:
// k < n when every candidate of column k is 0 during elimination, n when
// the last diagonal element is 0. N and b then keep the state of that
// moment, which a caller may solve again for the leading k - 1 unknowns.
// Of pivot candidates with equal magnitude the first row wins.
template <class Matrix, class Vector>
std::int32_t EliminateInPlace(Matrix& N, Vector& b, std::int32_t n) {
  for (std::int32_t k = 1; k <= n - 1; ++k) {
    std::int32_t p = k;
    double amax = std::fabs(N[k][k]);
    for (std::int32_t i = k; i <= n; ++i) {
      if (std::fabs(N[i][k]) > amax) {
        amax = std::fabs(N[i][k]);
        p = i;
      }
    }
    if (amax == 0) return k;
    if (p != k) {
      for (std::int32_t j = k; j <= n; ++j) std::swap(N[k][j], N[p][j]);
      std::swap(b[k], b[p]);
    }
    for (std::int32_t i = k + 1; i <= n; ++i) {
      const double m = N[i][k] / N[k][k];
      b[i] = b[i] - m * b[k];
      for (std::int32_t j = k; j <= n; ++j) N[i][j] = N[i][j] - m * N[k][j];
    }
  }
  if (N[n][n] == 0) return n;
  b[n] = b[n] / N[n][n];
  for (std::int32_t i = n - 1; i >= 1; --i) {
    double s = 0;
    for (std::int32_t j = i + 1; j <= n; ++j) s = s + N[i][j] * b[j];
    b[i] = (b[i] - s) / N[i][i];
  }
  return 0;
}

std::int32_t GaussianElimination(NormalMatrix& N, NormalVector& b, std::int32_t n);
std::int32_t GaussianElimination(SlotMatrix& N, SlotVector& b, std::int32_t n);

// Sets elements 0..count of a vector, or (i, j) with i, j in 0..count of
// a matrix, to 0.
void ClearArray(NormalVector& v, std::int32_t count);
void ClearArray(NormalMatrix& m, std::int32_t count);

}  // namespace morlan
