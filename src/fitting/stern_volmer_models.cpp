#include "fitting/stern_volmer_models.h"

#include <cmath>

#include "core/elementary.h"
#include "fitting/free_quencher.h"

namespace morlan {

double SternVolmerRelation(std::int32_t model, const ParamVector& c, double tau0, double Cp, double x) {
  switch (model) {
    case 1: {
      const double kq2 = c[1];
      return 1 + kq2 * tau0 * x;
    }
    case 2: {
      const double K = c[1], kq1 = c[2], kq2 = c[3];
      const double Qf = FreeQuencher(K, Cp, x);
      return (1 + K * Qf) * (1 + kq2 * tau0 * Qf) / (1 + K * Qf * (1 + kq2 * tau0 * Qf) / (1 + kq1 * tau0));
    }
    case 3: {
      const double K = c[1], kq2 = c[2];
      const double Qf = FreeQuencher(K, Cp, x);
      return (1 + K * Qf) * (1 + kq2 * tau0 * Qf);
    }
    case 4: {
      const double K = c[1], kq1 = c[2];
      const double Qf = FreeQuencher(K, Cp, x);
      return (1 + K * Qf) / (1 + K * Qf / (1 + kq1 * tau0));
    }
    case 5: {
      const double K = c[1];
      return 1 + K * FreeQuencher(K, Cp, x);
    }
    case 6: {
      const double K = c[1], kq1 = c[2], kq2 = c[3];
      const double E = 1 + K * Cp;
      const double X = Exp(-K * x / E);
      return (E + kq2 * tau0 * x) * (1 + kq1 * tau0) / (E + kq2 * tau0 * x + tau0 * (kq1 * E - kq2 * x) * X);
    }
    case 7: {
      const double K = c[1], kq2 = c[2];
      const double E = 1 + K * Cp;
      return (1 + kq2 * tau0 * x / E) * Exp(K * x / E);
    }
    case 8: {
      const double K = c[1], kq1 = c[2];
      const double E = 1 + K * Cp;
      const double X = Exp(-K * x / E);
      return (1 + kq1 * tau0) / (1 + kq1 * tau0 * X);
    }
    case 9: {
      const double K = c[1];
      const double E = 1 + K * Cp;
      return Exp(K * x / E);
    }
    case 10: {
      const double K = c[1], kq1 = c[2], kq2 = c[3];
      const double E = 1 + K * Cp;
      const double X = Exp(-K * x / E);
      return (1 + kq2 * tau0 * x / E) / (1 + kq2 * tau0 * x * (1 - X) / E - K * kq1 * tau0 * x / E);
    }
    case 11: {
      const double K = c[1], kq1 = c[2];
      const double E = 1 + K * Cp;
      return 1 / (1 - K * kq1 * tau0 * x / E);
    }
    case 12: {
      // Site fractions f = 1/(1 + F) with kq1 and g = F/(1 + F) with kq2.
      const double F = c[1], kq1 = c[2], kq2 = c[3];
      const double f = 1 / (1 + F);
      const double g = 1 - f;
      return (1 + kq1 * tau0 * x) * (1 + kq2 * tau0 * x) / (1 + (g * kq1 + f * kq2) * tau0 * x);
    }
    case 13: {
      const double F = c[1], kq1 = c[2];
      const double f = 1 / (1 + F);
      const double g = 1 - f;
      return (1 + kq1 * tau0 * x) / (1 + g * kq1 * tau0 * x);
    }
    default:
      return 0;
  }
}

}  // namespace morlan
