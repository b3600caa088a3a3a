// The decay-curve models: the fluorescence decay that a quenching model
// predicts at time t and total quencher concentration Q, built from the
// unquenched decay of the 0 mol dm-3 column.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/worksheet.h"
#include "fitting/gauss_newton.h"

namespace morlan {

// 1·2·…·floor(n) as a product of doubles, left to right; 1 for n < 1.
double Factorial(double n);

// The model intensity I(t, Q) of `model` (1..13) with the constants
// p(1..3) as the model reads them (K or F, kq1, kq2), the probe
// concentration Cp and the components 1..Component of `reference` (its
// amplitudes A and rates Rate; a Component above 3 counts as 3).
//
// Models 5 and 9, numbers outside 1..13, and a three-component reference
// in models 12 and 13 give 0. Nothing guards the arithmetic: p1 = 0 in
// models 2 to 4 gives NaN, overflowing exponentials give infinities.
double DecayIntensity(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& reference,
                      double t, double Q);
// The same at the n times t[0..n), into I[0..n), bit for bit as
// DecayIntensity at each of them: what depends on Q alone is computed once
// and each exponential over all the times at once.
void DecayIntensities(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& reference,
                      const double* t, std::size_t n, double Q, double* I);

// What the model function hands out for an intensity: Log10 of it (0 for
// I <= 0), except that NaN stays NaN, so that a fit recognises a model it
// cannot evaluate instead of reading it as the value 0.
double DecayLogValue(double intensity);
// DecayLogValue of values[0..n), in place, bit for bit.
void DecayLogValues(double* values, std::size_t n);

}  // namespace morlan
