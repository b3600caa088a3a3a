#include "fitting/gaussian_elimination.h"

#include <cmath>
#include <utility>

namespace morlan {

std::int32_t GaussianElimination(NormalMatrix& N, NormalVector& b, std::int32_t n) {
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

void ClearArray(NormalVector& v, std::int32_t count) {
  for (std::int32_t i = 0; i <= count; ++i) v[i] = 0;
}

void ClearArray(NormalMatrix& m, std::int32_t count) {
  for (std::int32_t i = 0; i <= count; ++i)
    for (std::int32_t j = 0; j <= count; ++j) m[i][j] = 0;
}

}  // namespace morlan
