// The Stern-Volmer relations: the intensity ratio I0/I that each
// quenching model predicts at total quencher concentration x.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fitting/solver_state.h"

namespace morlan {

// The constants c(1..3) of a relation sit in the slots that the model
// catalogue (core/model_catalogue.h) gives the model, with their units
// there: K, kq1, kq2 in model 2, F, kq1, kq2 in model 12, for example.
//
// Returns I0/I of `model` at x with lifetime tau0 (s) and probe
// concentration Cp (M); 0 for a model number outside 1..13. Nothing
// guards the arithmetic: K = 0 in models 2 to 5 gives NaN, a vanishing
// denominator or an overflowing exponential gives an infinity or NaN.
double SternVolmerRelation(std::int32_t model, const ParamVector& c, double tau0, double Cp, double x);
// out[i] = SternVolmerRelation(model, c, tau0, Cp, x[i]) for i < n, bit
// for bit: the fits evaluate their points a range at a time.
void SternVolmerRelations(std::int32_t model, const ParamVector& c, double tau0, double Cp, const double* x,
                          std::size_t n, double* out);

}  // namespace morlan
