// Compiled for the avx512 instruction set: nothing else belongs here.
#include <immintrin.h>
#include <sleef.h>

#include "core/elementary_kernels.h"

namespace morlan::kernels {
namespace {

constexpr auto kLoad = [](const double* p) { return _mm512_loadu_pd(p); };
constexpr auto kStore = [](double* p, auto v) { _mm512_storeu_pd(p, v); };

}  // namespace

void ExpAvx512(const double* in, double* out, std::size_t n) {
  OverLanes<8>(kLoad, kStore, Sleef_cinz_expd8_u10avx512fnofma, in, out, n);
}

void LogAvx512(const double* in, double* out, std::size_t n) {
  OverLanes<8>(kLoad, kStore, Sleef_cinz_logd8_u10avx512fnofma, in, out, n);
}

void PowAvx512(double x, const double* y, double* out, std::size_t n) {
  const auto base = _mm512_set1_pd(x);
  OverLanes<8>(
      kLoad, kStore, [&](auto v) { return Sleef_cinz_powd8_u10avx512fnofma(base, v); }, y, out, n);
}

}  // namespace morlan::kernels
