// exp, log and pow with the same bits on every CPU.
//
// The C library picks among several versions of these functions by CPU
// (with and without fused multiply-add), and the versions differ in the
// last bit for a small share of arguments, so one document could fit to
// different numbers on different machines. Every exp, log and pow of the
// fits, the models, the statistics and the plot builders goes through
// here instead: SLEEF's deterministic 1-ulp functions, which use no
// fused multiply-add and give the same bits in their scalar and in all
// their vector forms.
#pragma once

#include <cstddef>

namespace morlan {

// e^x, within 1 ulp.
double Exp(double x);
// ln x for x > 0, within 1 ulp; -inf at 0 and NaN below, as the C library.
double Log(double x);
// x^y, within 1 ulp. Three cases the program asks for often are exact
// (the correctly rounded value, as the C library gives it): y = 2 (x·x),
// x = 2 with a whole y, and x = 10 with a whole y within +-308.
double Pow(double x, double y);

// out[i] = Exp(in[i]) for i < n, bit for bit; in and out may be the same
// array. Uses the widest vector form the CPU offers.
void ExpArray(const double* in, double* out, std::size_t n);

// out[i] = Log(in[i]) for i < n, bit for bit as ExpArray, except that
// the NaN of a negative argument may come back with either sign.
void LogArray(const double* in, double* out, std::size_t n);

// out[i] = Pow(x, y[i]) for i < n, bit for bit: the powers of one base
// (the Poisson terms of the decay models), in vectors.
void PowersArray(double x, const double* y, double* out, std::size_t n);

// The vector forms, for tests that hold them against each other.
enum class VectorForm { Scalar, Sse2, Avx, Avx512 };
// The widest form this CPU runs.
VectorForm WidestVectorForm();
// ExpArray through one chosen form; a form the CPU does not run computes
// through the scalar one.
void ExpArrayWith(VectorForm form, const double* in, double* out, std::size_t n);
void LogArrayWith(VectorForm form, const double* in, double* out, std::size_t n);
void PowersArrayWith(VectorForm form, double x, const double* y, double* out, std::size_t n);

}  // namespace morlan
