// Compiled for the avx512 instruction set: nothing else belongs here.
#include <immintrin.h>
#include <sleef.h>

#include "core/elementary_kernels.h"

namespace morlan::kernels {
namespace {

// OverLanes with the tail loaded and stored under a mask (padded with
// ones, as there): no copies through the stack for the short columns.
template <class F>
void OverMaskedLanes(F f, const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm512_storeu_pd(out + i, f(_mm512_loadu_pd(in + i)));
  if (i == n) return;
  const auto tail = static_cast<__mmask8>((1U << (n - i)) - 1);
  _mm512_mask_storeu_pd(out + i, tail, f(_mm512_mask_loadu_pd(_mm512_set1_pd(1.0), tail, in + i)));
}

}  // namespace

void ExpAvx512(const double* in, double* out, std::size_t n) {
  OverMaskedLanes(Sleef_cinz_expd8_u10avx512fnofma, in, out, n);
}

void LogAvx512(const double* in, double* out, std::size_t n) {
  OverMaskedLanes(Sleef_cinz_logd8_u10avx512fnofma, in, out, n);
}

void PowAvx512(double x, const double* y, double* out, std::size_t n) {
  const auto base = _mm512_set1_pd(x);
  OverMaskedLanes([&](auto v) { return Sleef_cinz_powd8_u10avx512fnofma(base, v); }, y, out, n);
}

}  // namespace morlan::kernels
