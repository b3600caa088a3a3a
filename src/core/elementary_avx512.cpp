// Compiled for the avx512 instruction set: nothing else belongs here.
#include <immintrin.h>
#include <sleef.h>

#include "core/elementary_kernels.h"

namespace morlan::kernels {

void ExpAvx512(const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    _mm512_storeu_pd(out + i, Sleef_cinz_expd8_u10avx512fnofma(_mm512_loadu_pd(in + i)));
  for (; i < n; ++i) out[i] = Sleef_cinz_expd1_u10purec(in[i]);
}

void LogAvx512(const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    _mm512_storeu_pd(out + i, Sleef_cinz_logd8_u10avx512fnofma(_mm512_loadu_pd(in + i)));
  for (; i < n; ++i) out[i] = Sleef_cinz_logd1_u10purec(in[i]);
}

}  // namespace morlan::kernels
