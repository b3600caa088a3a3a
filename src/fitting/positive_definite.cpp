/*
 * Factors a small dense matrix in place and solves against the factor with a forward and then a
 * backward sweep, once for a single right side or once per unit column to build an inverse. The
 * factorization and the sweeps touch only the lower triangle, so whatever stands above the
 * diagonal is ignored.
 */
#include "fitting/positive_definite.h"

#include <algorithm>
#include <cmath>

namespace morlan {
namespace {

// L Lᵀ = A in place (lower triangle); false when A is not positive definite.
bool Cholesky(std::vector<double>& A, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    double d = A[j * n + j];
    for (std::size_t k = 0; k < j; ++k) d -= A[j * n + k] * A[j * n + k];
    // Written as !(d > 0) so that a NaN pivot fails too. For A = {4, 2, 2, 1} the second pivot is
    // 1 - 1 * 1 = 0, and the matrix is refused as singular.
    if (!(d > 0) || !std::isfinite(d)) return false;
    d = std::sqrt(d);
    A[j * n + j] = d;
    for (std::size_t i = j + 1; i < n; ++i) {
      double s = A[i * n + j];
      for (std::size_t k = 0; k < j; ++k) s -= A[i * n + k] * A[j * n + k];
      A[i * n + j] = s / d;
    }
  }
  return true;
}

void CholeskySolve(const std::vector<double>& L, std::vector<double>& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    double s = b[i];
    for (std::size_t k = 0; k < i; ++k) s -= L[i * n + k] * b[k];
    b[i] = s / L[i * n + i];
  }
  // Lᵀ is read down the columns of L, since the entries above the diagonal are still A's. The
  // index is unsigned, hence the test before the decrement.
  for (std::size_t i = n; i-- > 0;) {
    double s = b[i];
    for (std::size_t k = i + 1; k < n; ++k) s -= L[k * n + i] * b[k];
    b[i] = s / L[i * n + i];
  }
}

}  // namespace

bool SolveSymmetricPositive(std::vector<double> A, std::vector<double>& b, std::size_t n) {
  // A is a copy, free to be overwritten; on failure b still holds the right side.
  if (!Cholesky(A, n)) return false;
  CholeskySolve(A, b, n);
  return true;
}

bool InvertSymmetricPositive(const std::vector<double>& A, std::size_t n, std::vector<double>& inverse) {
  // Scaled to unit diagonal first, so that slots of very different sizes
  // (lifetimes' logarithms beside amplitudes of thousands) stay accurate.
  std::vector<double> scale(n), L(A);
  for (std::size_t i = 0; i < n; ++i) {
    if (!(A[i * n + i] > 0)) return false;
    scale[i] = 1 / std::sqrt(A[i * n + i]);
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) L[i * n + j] = A[i * n + j] * scale[i] * scale[j];
  if (!Cholesky(L, n)) return false;
  inverse.assign(n * n, 0.0);
  std::vector<double> column(n);
  for (std::size_t j = 0; j < n; ++j) {
    std::fill(column.begin(), column.end(), 0.0);
    column[j] = 1;
    CholeskySolve(L, column, n);
    // Undoes the scaling: with S = diag(scale) the factored matrix is S A S, so A⁻¹ = S (S A S)⁻¹
    // S. For A = {4}, scale is 0.5 and the result 1 * 0.5 * 0.5 = 0.25.
    for (std::size_t i = 0; i < n; ++i) inverse[i * n + j] = column[i] * scale[i] * scale[j];
  }
  return true;
}

}  // namespace morlan
