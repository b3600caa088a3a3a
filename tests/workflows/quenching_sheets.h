// Data sheets of small quenching experiments, computed exactly from known
// constants, so that a fit must give those constants back.
#pragma once

#include <cmath>
#include <vector>

#include "session_fixture.h"

namespace morlan::test {

inline constexpr double kTau0Ns = 5;  // unquenched lifetime, ns
inline constexpr double kCp = 50e-6;  // probe concentration, M (the panel's default)
inline const std::vector<double> kConcentrations = {0.01, 0.02, 0.04};  // M

// Free quencher concentration under 1:1 complex formation with the probe.
inline double FreeQuencher(double K, double Q, double Cp) {
  const double u = 1 - K * Q + K * Cp;
  return (-u + std::sqrt(u * u + 4 * K * Q)) / (2 * K);
}

inline double LifetimeNs(double rate) { return 1e9 / rate; }

// Dynamic quenching of every component: rate 1/tau + kq2 Q.
inline void TypeDynamicDecays(SessionFixture& f, const std::vector<Component>& reference, double kq2) {
  f.TypeColumn(1, 0, reference);
  int col = 2;
  for (double Q : kConcentrations) {
    std::vector<Component> quenched;
    for (const Component& c : reference) quenched.push_back({c.A, LifetimeNs(1e9 / c.tauNs + kq2 * Q)});
    f.TypeColumn(col++, Q, quenched);
  }
}

// One-step quenching with complex formation (decay model 2): the free
// probe decays with 1/tau + kq2 Qf, the complex with 1/tau + kq1, in the
// ratio 1 : K Qf.
inline void TypeComplexFormationDecays(SessionFixture& f, double K, double kq1, double kq2) {
  const double k = 1e9 / kTau0Ns;
  f.TypeColumn(1, 0, {{1, kTau0Ns}});
  int col = 2;
  for (double Q : kConcentrations) {
    const double Qf = FreeQuencher(K, Q, kCp);
    f.TypeColumn(
        col++, Q,
        {{1 / (1 + K * Qf), LifetimeNs(k + kq2 * Qf)}, {K * Qf / (1 + K * Qf), LifetimeNs(k + kq1)}});
  }
}

// Two sites (decay model 12) in the ratio 1 : F, quenched with kq21 and
// kq22.
inline void TypeTwoSiteDecays(SessionFixture& f, double F, double kq21, double kq22) {
  const double k = 1e9 / kTau0Ns;
  const double w1 = 1 / (F + 1);
  f.TypeColumn(1, 0, {{1, kTau0Ns}});
  int col = 2;
  for (double Q : kConcentrations)
    f.TypeColumn(col++, Q, {{w1, LifetimeNs(k + kq21 * Q)}, {1 - w1, LifetimeNs(k + kq22 * Q)}});
}

// Steady-state data: Phi = 1 / ratio(Q) with the unquenched column first.
template <class Ratio>
void TypeIntensities(SessionFixture& f, const std::vector<Component>& reference, Ratio ratio) {
  f.TypeColumn(1, 0, reference, 1);
  int col = 2;
  for (double Q : kConcentrations) {
    f.ws.SetCellText(1, col, Typed(Q));
    f.ws.SetCellText(9, col, Typed(1 / ratio(Q)));
    ++col;
  }
}

}  // namespace morlan::test
