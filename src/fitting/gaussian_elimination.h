// The linear solver of the Gauss-Newton iteration: Gaussian elimination
// with partial pivoting on the normal equations, indices 1..n.
#pragma once

#include <array>
#include <cstdint>

namespace morlan {

// Normal equations of up to three parameters, indexed 0..6 like the
// iteration's working storage; only 1..ParamCount is used.
inline constexpr int kNormalSize = 7;
using NormalVector = std::array<double, kNormalSize>;
using NormalMatrix = std::array<NormalVector, kNormalSize>;

// Solves N·x = b in place for indices 1..n (row index first): x replaces
// b, N is overwritten.
//
// Returns 0 when solved. Returns k > 0 when column k has no usable pivot:
// k < n when every candidate of column k is 0 during elimination, n when
// the last diagonal element is 0. N and b then keep the state of that
// moment, which a caller may solve again for the leading k - 1 unknowns.
// Of pivot candidates with equal magnitude the first row wins.
std::int32_t GaussianElimination(NormalMatrix& N, NormalVector& b, std::int32_t n);

// Sets elements 0..count of a vector, or (i, j) with i, j in 0..count of
// a matrix, to 0.
void ClearArray(NormalVector& v, std::int32_t count);
void ClearArray(NormalMatrix& m, std::int32_t count);

}  // namespace morlan
