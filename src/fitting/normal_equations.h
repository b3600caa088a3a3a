// The normal equations of a forward-difference Jacobian, taken point by
// point in the fixed order.
#pragma once

#include <vector>

#include "fitting/gaussian_elimination.h"

namespace morlan {

// With n = the slots (stepped, h, N and g indexed from 1 to n), for each
// point i of r0 in turn: J(k) = (stepped[k][i] - r0[i]) / h(k), then
// N(k, l) = N(k, l) + J(k) J(l) and g(k) = g(k) - r0[i] J(k). The same
// bits as that loop written out: the divisions of a whole pass go first,
// in vectors, and up to three slots keep their sums in registers, each
// pair N(k, l), N(l, k) of equal sums formed once. N is symmetric on
// entry (cleared, as the iteration has it).
void AddNormalEquations(const std::vector<double>& r0, const std::vector<std::vector<double>>& stepped,
                        const SlotVector& h, SlotMatrix& N, SlotVector& g);

}  // namespace morlan
