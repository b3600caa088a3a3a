// Symmetric positive definite systems of a few unknowns, by Cholesky: the
// linear slots of a reconvolution's starting values and the inverse of its
// information matrix (up to 9 slots of very different sizes).
#pragma once

#include <cstddef>
#include <vector>

namespace morlan {

// Solves A z = b for a symmetric positive definite A (n x n, row-major)
// by Cholesky, z into b; false when A is not positive definite.
bool SolveSymmetricPositive(std::vector<double> A, std::vector<double>& b, std::size_t n);

// The inverse of a symmetric positive definite A (n x n, row-major), taken
// after scaling A to a unit diagonal; false when A is not positive definite.
bool InvertSymmetricPositive(const std::vector<double>& A, std::size_t n, std::vector<double>& inverse);

}  // namespace morlan
