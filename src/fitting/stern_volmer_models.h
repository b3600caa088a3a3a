// The Stern-Volmer relations: the intensity ratio I0/I that each
// quenching model predicts at total quencher concentration x.
#pragma once

#include <cstdint>

#include "fitting/gauss_newton.h"

namespace morlan {

// The constants c(1..3) of a relation sit in the slots by model:
//   1: kq2;  2, 6, 10: K, kq1, kq2;  3, 7: K, kq2;  4, 8, 11: K, kq1;
//   5, 9: K;  12: F, kq1, kq2;  13: F, kq1.
// kq1 is a rate (s-1) in models 2 to 11 and a rate constant (M-1 s-1) in
// the two-site models 12 and 13.
//
// Returns I0/I of `model` at x with lifetime tau0 (s) and probe
// concentration Cp (M); 0 for a model number outside 1..13. Nothing
// guards the arithmetic: K = 0 in models 2 to 5 gives NaN, a vanishing
// denominator or an overflowing exponential gives an infinity or NaN.
double SternVolmerRelation(std::int32_t model, const ParamVector& c, double tau0, double Cp, double x);

}  // namespace morlan
