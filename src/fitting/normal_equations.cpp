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
      return Add<3>(r0, steps, N, g);
    default:
      return AddAny(r0, steps, slots, N, g);
  }
}

}  // namespace morlan
