// The quencher left free by 1:1 complex formation with the probe, which
// the one-step models of both analyses share.
#pragma once

#include <cmath>

namespace morlan {

// Association constant K, probe concentration Cp, total quencher Q: the
// positive root of K·Qf² + (1 − K·Q + K·Cp)·Qf − Q = 0, which is Q itself
// when Cp = 0. K = 0 gives NaN; nothing guards it.
inline double FreeQuencher(double K, double Cp, double Q) {
  const double u = 1 - K * Q + K * Cp;
  return (-u + std::sqrt(u * u + 4 * K * Q)) / (2 * K);
}

}  // namespace morlan
