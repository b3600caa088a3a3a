// Compiled for the sse2 instruction set: nothing else belongs here.
#include <immintrin.h>
#include <sleef.h>

#include "core/elementary_kernels.h"

namespace morlan::kernels {
namespace {

constexpr auto kLoad = [](const double* p) { return _mm_loadu_pd(p); };
constexpr auto kStore = [](double* p, auto v) { _mm_storeu_pd(p, v); };

}  // namespace

void ExpSse2(const double* in, double* out, std::size_t n) {
  OverLanes<2>(kLoad, kStore, Sleef_cinz_expd2_u10sse2, in, out, n);
}

void LogSse2(const double* in, double* out, std::size_t n) {
  OverLanes<2>(kLoad, kStore, Sleef_cinz_logd2_u10sse2, in, out, n);
}

void PowSse2(double x, const double* y, double* out, std::size_t n) {
  const auto base = _mm_set1_pd(x);
  OverLanes<2>(
      kLoad, kStore, [&](auto v) { return Sleef_cinz_powd2_u10sse2(base, v); }, y, out, n);
}

}  // namespace morlan::kernels
