// The normal equations of a forward-difference Jacobian, taken point by
// point in the fixed order.
#pragma once

#include <span>

#include "fitting/gaussian_elimination.h"

namespace morlan {

// With n = the slots (h, N and g indexed from 1 to n) and steps holding
// the n passes of the slots' steps one after the other (slot k's residual
// of point i at steps[(k - 1) r0.size() + i]), for each point i of r0 in
// turn: J(k) = (step(k, i) - r0[i]) / h(k), then N(k, l) = N(k, l) +
// J(k) J(l) and g(k) = g(k) - r0[i] J(k). The same bits as that loop
// written out: the divisions of a whole pass go first, in vectors, and
// up to three slots keep their sums in registers, each pair N(k, l),
// N(l, k) of equal sums formed once. N is symmetric on entry (cleared, as
// the iteration has it). steps holds the columns J(k) afterwards: a
// large fit touches no more memory than its passes.
void AddNormalEquations(std::span<const double> r0, std::span<double> steps, const SlotVector& h,
                        SlotMatrix& N, SlotVector& g);

}  // namespace morlan
