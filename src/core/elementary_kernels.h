// The vector loops of ExpArray, each in a source file compiled for its
// instruction set alone (SLEEF declares a vector form only where the
// compiler targets its set). They are called only on a CPU that has it.
// Each computes out[i] = e^in[i] (Exp), ln in[i] (Log) or x^y[i] (Pow) for
// i < n, with the bits of the scalar form.
#pragma once

#include <cstddef>

namespace morlan::kernels {

// f over in[0..n) in vectors of W lanes, through `load` and `store` of
// the instruction set: whole vectors, then the tail padded with ones to a
// whole vector (each lane is computed on its own, so the bits are those
// of the scalar form either way). For the source files of the sets only.
template <std::size_t W, class Load, class Store, class F>
void OverLanes(Load load, Store store, F f, const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + W <= n; i += W) store(out + i, f(load(in + i)));
  if (i == n) return;
  double lanes[W];
  for (std::size_t j = 0; j < W; ++j) lanes[j] = i + j < n ? in[i + j] : 1.0;
  store(lanes, f(load(lanes)));
  for (std::size_t j = 0; i + j < n; ++j) out[i + j] = lanes[j];
}

void ExpSse2(const double* in, double* out, std::size_t n);
void ExpAvx(const double* in, double* out, std::size_t n);
void ExpAvx512(const double* in, double* out, std::size_t n);
void LogSse2(const double* in, double* out, std::size_t n);
void LogAvx(const double* in, double* out, std::size_t n);
void LogAvx512(const double* in, double* out, std::size_t n);
// out[i] = SLEEF's x^y[i] (without the exact cases of Pow).
void PowSse2(double x, const double* y, double* out, std::size_t n);
void PowAvx(double x, const double* y, double* out, std::size_t n);
void PowAvx512(double x, const double* y, double* out, std::size_t n);

}  // namespace morlan::kernels
