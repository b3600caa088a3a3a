#include "fitting/decay_models.h"

#include <algorithm>
#include <cmath>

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

// e^x of the rate sum, formed as the rate first, then times -1 and t.
double Decay(double rate, double t) { return Exp(-rate * t); }

// The bracket of models 10 and 11 for one component: the n = 0 term,
// whose decay rate `rate0` the model chooses, then the Poisson terms
// n = 1, 2, ... with rate k + n·kq1 until their probabilities cover
// `coverage`. The n = 0 and n = 1 terms are always present.
double PoissonSeries(double k, double rate0, double p1, double p2, double Q, double t, double coverage) {
  const double lambda = p1 * Q;
  const double E = Exp(-p1 * Q);
  double sum = E * Decay(rate0, t);
  double c = E;
  double n = 1;
  do {
    const double P = Pow(lambda, n) * E / Factorial(n);
    sum = sum + P * Decay(k + n * p2, t);
    c = c + P;
    n = n + 1;
  } while (Pow(lambda, n) <= kPowerBound && c < coverage);
  return sum;
}

// Models 12 and 13: two sites with weights 1/(F + 1) and F/(F + 1) take
// the place of the components; site 2 uses the second component's rate
// when there is one.
double TwoSite(const ParamVector& p, const DataColumn& ref, std::int32_t m, double t, double Q,
               bool secondSiteQuenched) {
  if (m != 1 && m != 2) return 0;
  const double w1 = 1 / (p[1] + 1);
  const double w2 = 1 - w1;
  const double k1 = ref.Rate[1];
  const double k2 = m == 1 ? ref.Rate[1] : ref.Rate[2];
  const double site2 = secondSiteQuenched ? Decay(k2 + p[3] * Q, t) : Decay(k2, t);
  return w1 * Decay(k1 + p[2] * Q, t) + w2 * site2;
}

}  // namespace

double Factorial(double n) {
  double product = 1;
  for (double i = 2; i <= n; i = i + 1) product = product * i;
  return product;
}

double DecayIntensity(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& ref, double t,
                      double Q) {
  const std::int32_t m = std::clamp(ref.Component, 0, 3);
  if (model == 12) return TwoSite(p, ref, m, t, Q, true);
  if (model == 13) return TwoSite(p, ref, m, t, Q, false);

  double I = 0;
  switch (model) {
    case 1:
      for (std::int32_t j = 1; j <= m; ++j) I = I + ref.A[j] * Decay(ref.Rate[j] + p[1] * Q, t);
      break;
    case 2: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        I = I + ref.A[j] / (1 + p[1] * Qf) * (Decay(k + p[3] * Qf, t) + p[1] * Qf * Decay(k + p[2], t));
      }
      break;
    }
    case 3: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      for (std::int32_t j = 1; j <= m; ++j) I = I + ref.A[j] * Decay(ref.Rate[j] + p[2] * Qf, t);
      break;
    }
    case 4: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        I = I + ref.A[j] / (1 + p[1] * Qf) * (Decay(k, t) + p[1] * Qf * Decay(k + p[2], t));
      }
      break;
    }
    case 6: {
      const double E = Exp(-p[1] * Q);
      const double Qd = E * Q;
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        I = I + ref.A[j] * (E * Decay(k + p[3] * Qd, t) + (1 - E) * Decay(k + p[2], t));
      }
      break;
    }
    case 7: {
      const double Qd = Exp(-p[1] * Q) * Q;
      for (std::int32_t j = 1; j <= m; ++j) I = I + ref.A[j] * Decay(ref.Rate[j] + p[2] * Qd, t);
      break;
    }
    case 8: {
      const double E = Exp(-p[1] * Q);
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        I = I + ref.A[j] * (E * Decay(k, t) + (1 - E) * Decay(k + p[2], t));
      }
      break;
    }
    case 10: {
      const double Qd = Exp(-p[1] * Q) * Q;
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        I = I + ref.A[j] * PoissonSeries(k, k + p[3] * Qd, p[1], p[2], Q, t, kModel10Coverage);
      }
      break;
    }
    case 11:
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        I = I + ref.A[j] * PoissonSeries(k, k, p[1], p[2], Q, t, kModel11Coverage);
      }
      break;
    default:  // 5, 9 and unknown numbers have no decay-curve form
      break;
  }
  return I;
}

double DecayLogValue(double intensity) { return std::isnan(intensity) ? intensity : Log10(intensity); }

}  // namespace morlan
