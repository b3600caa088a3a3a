// The vector loops of ExpArray, each in a source file compiled for its
// instruction set alone (SLEEF declares a vector form only where the
// compiler targets its set). They are called only on a CPU that has it.
// Each computes out[i] = e^in[i] (Exp) or ln in[i] (Log) for i < n, with
// the bits of the scalar form.
#pragma once

#include <cstddef>

namespace morlan::kernels {

void ExpSse2(const double* in, double* out, std::size_t n);
void ExpAvx(const double* in, double* out, std::size_t n);
void ExpAvx512(const double* in, double* out, std::size_t n);
void LogSse2(const double* in, double* out, std::size_t n);
void LogAvx(const double* in, double* out, std::size_t n);
void LogAvx512(const double* in, double* out, std::size_t n);

}  // namespace morlan::kernels
