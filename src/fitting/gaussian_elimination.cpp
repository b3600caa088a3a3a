#include "fitting/gaussian_elimination.h"

namespace morlan {

std::int32_t GaussianElimination(NormalMatrix& N, NormalVector& b, std::int32_t n) {
  return EliminateInPlace(N, b, n);
}

std::int32_t GaussianElimination(SlotMatrix& N, SlotVector& b, std::int32_t n) {
  return EliminateInPlace(N, b, n);
}

void ClearArray(NormalVector& v, std::int32_t count) {
  for (std::int32_t i = 0; i <= count; ++i) v[i] = 0;
}

void ClearArray(NormalMatrix& m, std::int32_t count) {
  for (std::int32_t i = 0; i <= count; ++i)
    for (std::int32_t j = 0; j <= count; ++j) m[i][j] = 0;
}

}  // namespace morlan
