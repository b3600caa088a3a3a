// Compiled for the avx instruction set: nothing else belongs here.
#include <immintrin.h>
#include <sleef.h>

#include "core/elementary_kernels.h"

namespace morlan::kernels {
namespace {

// f over in[0..n): whole vectors, then the tail padded with ones to a
// whole vector (each lane is computed on its own, so the bits are those
// of the scalar form either way).
template <class F>
void Over(F f, const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, f(_mm256_loadu_pd(in + i)));
  if (i == n) return;
  double lanes[4];
  for (std::size_t j = 0; j < 4; ++j) lanes[j] = i + j < n ? in[i + j] : 1.0;
  _mm256_storeu_pd(lanes, f(_mm256_loadu_pd(lanes)));
  for (std::size_t j = 0; i + j < n; ++j) out[i + j] = lanes[j];
}

}  // namespace

void ExpAvx(const double* in, double* out, std::size_t n) { Over(Sleef_cinz_expd4_u10avx, in, out, n); }
void LogAvx(const double* in, double* out, std::size_t n) { Over(Sleef_cinz_logd4_u10avx, in, out, n); }

}  // namespace morlan::kernels
