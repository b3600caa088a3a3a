#include "fitting/stern_volmer_models.h"

#include <algorithm>
#include <cmath>

#include "core/elementary.h"
#include "fitting/free_quencher.h"

namespace morlan {
namespace {

// Each model's relation at one point, inlined into the loop of a range so
// that what only the constants give is taken once a range, in the same
// operations as at one point.
template <std::int32_t M>
double Relation(const ParamVector& c, double tau0, double Cp, double x);

template <>
inline double Relation<1>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double kq2 = c[1];
  return 1 + kq2 * tau0 * x;
}

template <>
inline double Relation<2>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double K = c[1], kq1 = c[2], kq2 = c[3];
  const double Qf = FreeQuencher(K, Cp, x);
  return (1 + K * Qf) * (1 + kq2 * tau0 * Qf) / (1 + K * Qf * (1 + kq2 * tau0 * Qf) / (1 + kq1 * tau0));
}

template <>
inline double Relation<3>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double K = c[1], kq2 = c[2];
  const double Qf = FreeQuencher(K, Cp, x);
  return (1 + K * Qf) * (1 + kq2 * tau0 * Qf);
}

template <>
inline double Relation<4>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double K = c[1], kq1 = c[2];
  const double Qf = FreeQuencher(K, Cp, x);
  return (1 + K * Qf) / (1 + K * Qf / (1 + kq1 * tau0));
}

template <>
inline double Relation<5>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double K = c[1];
  return 1 + K * FreeQuencher(K, Cp, x);
}

template <>
inline double Relation<6>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double K = c[1], kq1 = c[2], kq2 = c[3];
  const double E = 1 + K * Cp;
  const double X = Exp(-K * x / E);
  return (E + kq2 * tau0 * x) * (1 + kq1 * tau0) / (E + kq2 * tau0 * x + tau0 * (kq1 * E - kq2 * x) * X);
}

template <>
inline double Relation<7>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double K = c[1], kq2 = c[2];
  const double E = 1 + K * Cp;
  return (1 + kq2 * tau0 * x / E) * Exp(K * x / E);
}

template <>
inline double Relation<8>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double K = c[1], kq1 = c[2];
  const double E = 1 + K * Cp;
  const double X = Exp(-K * x / E);
  return (1 + kq1 * tau0) / (1 + kq1 * tau0 * X);
}

template <>
inline double Relation<9>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                          double x) {
  const double K = c[1];
  const double E = 1 + K * Cp;
  return Exp(K * x / E);
}

template <>
inline double Relation<10>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                           double x) {
  const double K = c[1], kq1 = c[2], kq2 = c[3];
  const double E = 1 + K * Cp;
  const double X = Exp(-K * x / E);
  return (1 + kq2 * tau0 * x / E) / (1 + kq2 * tau0 * x * (1 - X) / E - K * kq1 * tau0 * x / E);
}

template <>
inline double Relation<11>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                           double x) {
  const double K = c[1], kq1 = c[2];
  const double E = 1 + K * Cp;
  return 1 / (1 - K * kq1 * tau0 * x / E);
}

template <>
inline double Relation<12>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                           double x) {
  // Site fractions f = 1/(1 + F) with kq1 and g = F/(1 + F) with kq2.
  const double F = c[1], kq1 = c[2], kq2 = c[3];
  const double f = 1 / (1 + F);
  const double g = 1 - f;
  return (1 + kq1 * tau0 * x) * (1 + kq2 * tau0 * x) / (1 + (g * kq1 + f * kq2) * tau0 * x);
}

template <>
inline double Relation<13>(const ParamVector& c, [[maybe_unused]] double tau0, [[maybe_unused]] double Cp,
                           double x) {
  const double F = c[1], kq1 = c[2];
  const double f = 1 / (1 + F);
  const double g = 1 - f;
  return (1 + kq1 * tau0 * x) / (1 + g * kq1 * tau0 * x);
}

template <std::int32_t M>
void Relations(const ParamVector& c, double tau0, double Cp, const double* x, std::size_t n, double* out) {
  for (std::size_t i = 0; i < n; ++i) out[i] = Relation<M>(c, tau0, Cp, x[i]);
}

// Calls f with the model as a compile-time constant; returns false for a
// model outside 1..13.
template <class F>
bool WithModel(std::int32_t model, F&& f) {
  switch (model) {
    case 1:
      f(std::integral_constant<std::int32_t, 1>{});
      return true;
    case 2:
      f(std::integral_constant<std::int32_t, 2>{});
      return true;
    case 3:
      f(std::integral_constant<std::int32_t, 3>{});
      return true;
    case 4:
      f(std::integral_constant<std::int32_t, 4>{});
      return true;
    case 5:
      f(std::integral_constant<std::int32_t, 5>{});
      return true;
    case 6:
      f(std::integral_constant<std::int32_t, 6>{});
      return true;
    case 7:
      f(std::integral_constant<std::int32_t, 7>{});
      return true;
    case 8:
      f(std::integral_constant<std::int32_t, 8>{});
      return true;
    case 9:
      f(std::integral_constant<std::int32_t, 9>{});
      return true;
    case 10:
      f(std::integral_constant<std::int32_t, 10>{});
      return true;
    case 11:
      f(std::integral_constant<std::int32_t, 11>{});
      return true;
    case 12:
      f(std::integral_constant<std::int32_t, 12>{});
      return true;
    case 13:
      f(std::integral_constant<std::int32_t, 13>{});
      return true;
    default:
      return false;
  }
}

}  // namespace

double SternVolmerRelation(std::int32_t model, const ParamVector& c, double tau0, double Cp, double x) {
  double value = 0;
  WithModel(model, [&](auto m) { value = Relation<decltype(m)::value>(c, tau0, Cp, x); });
  return value;
}

// In the widest vectors the CPU has: the divisions and the square root of
// the points, each correctly rounded, wait for each other one at a time.
__attribute__((flatten, target_clones("avx512f", "avx", "default"))) void SternVolmerRelations(
    std::int32_t model, const ParamVector& c, double tau0, double Cp, const double* x, std::size_t n,
    double* out) {
  if (!WithModel(model, [&](auto m) { Relations<decltype(m)::value>(c, tau0, Cp, x, n, out); }))
    std::fill(out, out + n, 0.0);
}

}  // namespace morlan
