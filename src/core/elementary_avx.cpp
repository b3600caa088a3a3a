// Compiled for the avx instruction set: nothing else belongs here.
#include <immintrin.h>
#include <sleef.h>

#include "core/elementary_kernels.h"

namespace morlan::kernels {

void ExpAvx(const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, Sleef_cinz_expd4_u10avx(_mm256_loadu_pd(in + i)));
  for (; i < n; ++i) out[i] = Sleef_cinz_expd1_u10purec(in[i]);
}

void LogAvx(const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, Sleef_cinz_logd4_u10avx(_mm256_loadu_pd(in + i)));
  for (; i < n; ++i) out[i] = Sleef_cinz_logd1_u10purec(in[i]);
}

}  // namespace morlan::kernels
