// Compiled for the sse2 instruction set: nothing else belongs here.
#include <immintrin.h>
#include <sleef.h>

#include "core/elementary_kernels.h"

namespace morlan::kernels {

void ExpSse2(const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, Sleef_cinz_expd2_u10sse2(_mm_loadu_pd(in + i)));
  for (; i < n; ++i) out[i] = Sleef_cinz_expd1_u10purec(in[i]);
}

void LogSse2(const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, Sleef_cinz_logd2_u10sse2(_mm_loadu_pd(in + i)));
  for (; i < n; ++i) out[i] = Sleef_cinz_logd1_u10purec(in[i]);
}

}  // namespace morlan::kernels
