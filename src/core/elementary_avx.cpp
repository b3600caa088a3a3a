// Compiled for the avx instruction set: nothing else belongs here.
#include <immintrin.h>
#include <sleef.h>

#include "core/elementary_kernels.h"

namespace morlan::kernels {
namespace {

constexpr auto kLoad = [](const double* p) { return _mm256_loadu_pd(p); };
constexpr auto kStore = [](double* p, auto v) { _mm256_storeu_pd(p, v); };

}  // namespace

void ExpAvx(const double* in, double* out, std::size_t n) {
  OverLanes<4>(kLoad, kStore, Sleef_cinz_expd4_u10avx, in, out, n);
}

void LogAvx(const double* in, double* out, std::size_t n) {
  OverLanes<4>(kLoad, kStore, Sleef_cinz_logd4_u10avx, in, out, n);
}

void PowAvx(double x, const double* y, double* out, std::size_t n) {
  const auto base = _mm256_set1_pd(x);
  OverLanes<4>(
      kLoad, kStore, [&](auto v) { return Sleef_cinz_powd4_u10avx(base, v); }, y, out, n);
}

}  // namespace morlan::kernels
