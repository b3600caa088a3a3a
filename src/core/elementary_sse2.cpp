// Compiled for the sse2 instruction set: nothing else belongs here.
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
  for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, f(_mm_loadu_pd(in + i)));
  if (i == n) return;
  double lanes[2];
  for (std::size_t j = 0; j < 2; ++j) lanes[j] = i + j < n ? in[i + j] : 1.0;
  _mm_storeu_pd(lanes, f(_mm_loadu_pd(lanes)));
  for (std::size_t j = 0; i + j < n; ++j) out[i + j] = lanes[j];
}

}  // namespace

void ExpSse2(const double* in, double* out, std::size_t n) { Over(Sleef_cinz_expd2_u10sse2, in, out, n); }
void LogSse2(const double* in, double* out, std::size_t n) { Over(Sleef_cinz_logd2_u10sse2, in, out, n); }

}  // namespace morlan::kernels
