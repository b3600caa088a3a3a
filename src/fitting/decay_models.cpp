#include "fitting/decay_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/elementary.h"
#include "core/number_text.h"
#include "fitting/free_quencher.h"

namespace morlan {
namespace {

// The series of models 10 and 11 ends once the Poisson probabilities add
// up to this much (or lambda^n passes kPowerBound, where e^-lambda has
// underflowed and they never will).
constexpr double kModel10Coverage = 0.99;
constexpr double kModel11Coverage = 0.95;
constexpr double kPowerBound = 1e200;

// The points of one column are evaluated in blocks of this many, each
// exponential over a block at once.
constexpr std::size_t kBlock = 64;
using Block = std::array<double, kBlock>;

// out = e^x of the rate sum at each time, the rate formed first, then
// times -1 and t.
void Decay(double rate, const double* t, std::size_t n, double* out) {
  for (std::size_t i = 0; i < n; ++i) out[i] = -rate * t[i];
  ExpArray(out, out, n);
}

// The Poisson terms n = 1, 2, ... of models 10 and 11 with mean lambda =
// p1·Q: their probabilities P_n = lambda^n·E / n!, as many as the series
// takes to cover `coverage` (the n = 1 term always). They depend on
// neither the time nor the component, so one list serves them all.
std::vector<double> PoissonWeights(double p1, double Q, double E, double coverage) {
  const double lambda = p1 * Q;
  std::vector<double> weights;
  double c = E;
  double n = 1;
  do {
    const double P = Pow(lambda, n) * E / Factorial(n);
    weights.push_back(P);
    c = c + P;
    n = n + 1;
  } while (Pow(lambda, n) <= kPowerBound && c < coverage);
  return weights;
}

// Adds A·(E·e^(-rate0·t) + sum over n of P_n·e^(-(k + n·kq1)·t)) to I:
// one component of models 10 and 11, the n = 0 term's rate chosen by the
// model.
void AddPoissonSeries(double A, double k, double rate0, double p2, double E,
                      const std::vector<double>& weights, const double* t, std::size_t n, double* I) {
  Block sum{}, e{};
  Decay(rate0, t, n, sum.data());
  for (std::size_t i = 0; i < n; ++i) sum[i] = E * sum[i];
  double term = 1;
  for (const double P : weights) {
    Decay(k + term * p2, t, n, e.data());
    for (std::size_t i = 0; i < n; ++i) sum[i] = sum[i] + P * e[i];
    term = term + 1;
  }
  for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + A * sum[i];
}

// Models 12 and 13: two sites with weights 1/(F + 1) and F/(F + 1) take
// the place of the components; site 2 uses the second component's rate
// when there is one.
void TwoSite(const ParamVector& p, const DataColumn& ref, std::int32_t m, const double* t, std::size_t n,
             double Q, bool secondSiteQuenched, double* I) {
  if (m != 1 && m != 2) {
    std::fill(I, I + n, 0.0);
    return;
  }
  const double w1 = 1 / (p[1] + 1);
  const double w2 = 1 - w1;
  const double k1 = ref.Rate[1];
  const double k2 = m == 1 ? ref.Rate[1] : ref.Rate[2];
  Block site2{};
  Decay(secondSiteQuenched ? k2 + p[3] * Q : k2, t, n, site2.data());
  Decay(k1 + p[2] * Q, t, n, I);
  for (std::size_t i = 0; i < n; ++i) I[i] = w1 * I[i] + w2 * site2[i];
}

// DecayIntensities for at most kBlock times.
void BlockIntensities(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& ref,
                      const double* t, std::size_t n, double Q, double* I) {
  const std::int32_t m = std::clamp(ref.Component, 0, 3);
  if (model == 12) return TwoSite(p, ref, m, t, n, Q, true, I);
  if (model == 13) return TwoSite(p, ref, m, t, n, Q, false, I);

  std::fill(I, I + n, 0.0);
  Block e1{}, e2{};
  switch (model) {
    case 1:
      for (std::int32_t j = 1; j <= m; ++j) {
        Decay(ref.Rate[j] + p[1] * Q, t, n, e1.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + ref.A[j] * e1[i];
      }
      break;
    case 2:
    case 4: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      const double bound = p[1] * Qf;
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        const double weight = ref.A[j] / (1 + bound);
        Decay(model == 2 ? k + p[3] * Qf : k, t, n, e1.data());
        Decay(k + p[2], t, n, e2.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + weight * (e1[i] + bound * e2[i]);
      }
      break;
    }
    case 3: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      for (std::int32_t j = 1; j <= m; ++j) {
        Decay(ref.Rate[j] + p[2] * Qf, t, n, e1.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + ref.A[j] * e1[i];
      }
      break;
    }
    case 6:
    case 8: {
      const double E = Exp(-p[1] * Q);
      const double Qd = E * Q;
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        Decay(model == 6 ? k + p[3] * Qd : k, t, n, e1.data());
        Decay(k + p[2], t, n, e2.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + ref.A[j] * (E * e1[i] + (1 - E) * e2[i]);
      }
      break;
    }
    case 7: {
      const double Qd = Exp(-p[1] * Q) * Q;
      for (std::int32_t j = 1; j <= m; ++j) {
        Decay(ref.Rate[j] + p[2] * Qd, t, n, e1.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + ref.A[j] * e1[i];
      }
      break;
    }
    case 10:
    case 11: {
      const double E = Exp(-p[1] * Q);
      const double Qd = E * Q;
      const std::vector<double> weights =
          PoissonWeights(p[1], Q, E, model == 10 ? kModel10Coverage : kModel11Coverage);
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        AddPoissonSeries(ref.A[j], k, model == 10 ? k + p[3] * Qd : k, p[2], E, weights, t, n, I);
      }
      break;
    }
    default:  // 5, 9 and unknown numbers have no decay-curve form
      break;
  }
}

}  // namespace

double Factorial(double n) {
  double product = 1;
  for (double i = 2; i <= n; i = i + 1) product = product * i;
  return product;
}

void DecayIntensities(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& reference,
                      const double* t, std::size_t n, double Q, double* I) {
  for (std::size_t at = 0; at < n; at += kBlock)
    BlockIntensities(model, p, Cp, reference, t + at, std::min(kBlock, n - at), Q, I + at);
}

double DecayIntensity(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& reference,
                      double t, double Q) {
  double I = 0;
  DecayIntensities(model, p, Cp, reference, &t, 1, Q, &I);
  return I;
}

double DecayLogValue(double intensity) { return std::isnan(intensity) ? intensity : Log10(intensity); }

void DecayLogValues(double* values, std::size_t n) {
  Block logs{};
  for (std::size_t at = 0; at < n; at += kBlock) {
    const std::size_t count = std::min(kBlock, n - at);
    double* v = values + at;
    LogArray(v, logs.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      if (v[i] > 0)
        v[i] = logs[i] / kLog10Divisor;
      else if (!std::isnan(v[i]))
        v[i] = 0;
    }
  }
}

}  // namespace morlan
