#include "fitting/normal_equations.h"

#include <array>
#include <cstddef>

namespace morlan {
namespace {

// out[i] = (s[i] - r[i]) / h for i < n, in the widest vectors the CPU
// has (each a correctly rounded IEEE operation, so the same bits in every
// width): one division per point and slot costs more than the rest of
// the normal equations, and one at a time they wait for each other.
__attribute__((target_clones("avx512f", "avx", "default"))) void Differences(const double* s, const double* r,
                                                                             double h, double* out,
                                                                             std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = (s[i] - r[i]) / h;
}

template <std::size_t P>
void Add(std::span<const double> r0, std::span<const double> columns, SlotMatrix& N, SlotVector& g) {
  std::array<std::array<double, P + 1>, P + 1> n{};
  std::array<double, P + 1> b{};
  std::array<const double*, P + 1> J{};
  for (std::size_t k = 1; k <= P; ++k) {
    for (std::size_t l = k; l <= P; ++l) n[k][l] = N[k][l];
    b[k] = g[k];
    J[k] = columns.data() + (k - 1) * r0.size();
  }
  for (std::size_t i = 0; i < r0.size(); ++i) {
    for (std::size_t k = 1; k <= P; ++k)
      for (std::size_t l = k; l <= P; ++l) n[k][l] = n[k][l] + J[k][i] * J[l][i];
    for (std::size_t k = 1; k <= P; ++k) b[k] = b[k] - r0[i] * J[k][i];
  }
  for (std::size_t k = 1; k <= P; ++k) {
    for (std::size_t l = k; l <= P; ++l) N[k][l] = N[l][k] = n[k][l];
    g[k] = b[k];
  }
}

// Add<3> with each sum a variable of its own: the compiler keeps all nine
// in registers, where it left a pair of the array's in memory and every
// point waited for them.
void Add3(std::span<const double> r0, std::span<const double> columns, SlotMatrix& N, SlotVector& g) {
  const std::size_t count = r0.size();
  const double *J1 = columns.data(), *J2 = J1 + count, *J3 = J2 + count;
  double n11 = N[1][1], n12 = N[1][2], n13 = N[1][3], n22 = N[2][2], n23 = N[2][3], n33 = N[3][3];
  double b1 = g[1], b2 = g[2], b3 = g[3];
  for (std::size_t i = 0; i < count; ++i) {
    const double j1 = J1[i], j2 = J2[i], j3 = J3[i], r = r0[i];
    n11 = n11 + j1 * j1;
    n12 = n12 + j1 * j2;
    n13 = n13 + j1 * j3;
    n22 = n22 + j2 * j2;
    n23 = n23 + j2 * j3;
    n33 = n33 + j3 * j3;
    b1 = b1 - r * j1;
    b2 = b2 - r * j2;
    b3 = b3 - r * j3;
  }
  N[1][1] = n11;
  N[1][2] = N[2][1] = n12;
  N[1][3] = N[3][1] = n13;
  N[2][2] = n22;
  N[2][3] = N[3][2] = n23;
  N[3][3] = n33;
  g[1] = b1;
  g[2] = b2;
  g[3] = b3;
}

void AddAny(std::span<const double> r0, std::span<const double> columns, std::size_t slots, SlotMatrix& N,
            SlotVector& g) {
  const std::size_t count = r0.size();
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 1; k <= slots; ++k)
      for (std::size_t l = 1; l <= slots; ++l)
        N[k][l] = N[k][l] + columns[(k - 1) * count + i] * columns[(l - 1) * count + i];
    for (std::size_t k = 1; k <= slots; ++k) g[k] = g[k] - r0[i] * columns[(k - 1) * count + i];
  }
}

}  // namespace

void AddNormalEquations(std::span<const double> r0, std::span<double> steps, const SlotVector& h,
                        SlotMatrix& N, SlotVector& g) {
  const std::size_t slots = h.size() - 1;
  const std::size_t count = r0.size();
  for (std::size_t k = 1; k <= slots; ++k) {
    double* column = steps.data() + (k - 1) * count;
    Differences(column, r0.data(), h[k], column, count);
  }
  switch (slots) {
    case 0:
      return;
    case 1:
      return Add<1>(r0, steps, N, g);
    case 2:
      return Add<2>(r0, steps, N, g);
    case 3:
      return Add3(r0, steps, N, g);
    default:
      return AddAny(r0, steps, slots, N, g);
  }
}

}  // namespace morlan
