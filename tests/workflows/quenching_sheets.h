// Data sheets of small quenching experiments, computed exactly from known
// constants, so that a fit must give those constants back.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "core/model_catalogue.h"
#include "fitting/model_estimation.h"
#include "fitting/stern_volmer_models.h"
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

// A model with constants of a plausible experiment.
struct Truth {
  int model;
  ParamVector p;  // slots 1..3 as the model lays them out
};

inline constexpr Truth kTruths[] = {
    {1, {0, 5e9, 0, 0}},    {2, {0, 50, 1e7, 2e9}},  {3, {0, 12, 3e9, 0}},  {4, {0, 50, 1e8, 0}},
    {5, {0, 40, 0, 0}},     {6, {0, 10, 1e8, 3e9}},  {7, {0, 12, 3e9, 0}},  {8, {0, 10, 1e8, 0}},
    {9, {0, 20, 0, 0}},     {10, {0, 10, 1e8, 3e9}}, {11, {0, 10, 1e8, 0}}, {12, {0, 0.5, 1e9, 8e9}},
    {13, {0, 0.5, 3e9, 0}},
};

// Ten concentrations 0..45 mM, Φ with `noise` relative noise.
inline void TypeNoisySheet(SessionFixture& f, const Truth& t, unsigned seed, double noise = 0.01) {
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal;
  f.TypeColumn(1, 0, {{1, kTau0Ns}}, 1);
  for (int c = 2; c <= 10; ++c) {
    const double Q = 0.005 * (c - 1);
    const double ratio = SternVolmerRelation(t.model, t.p, kTau0Ns * 1e-9, kCp, Q);
    f.ws.SetCellText(1, c, Typed(Q));
    f.ws.SetCellText(9, c, Typed(1 / ratio * (1 + noise * normal(engine))));
  }
}

// The analysis command of `method`.
inline CommandStatus Analyse(SessionFixture& f, AnalysisMethod method) {
  return method == AnalysisMethod::Decay ? f.session.mnuDecayCurveAnalysis_Click()
                                         : f.session.mnuSternVolmerAnalysis_Click();
}

// The residual sum where the last analysis of `method` ended.
inline double AnalysedSum(SessionFixture& f, AnalysisMethod method) {
  return method == AnalysisMethod::Decay ? ResidualSum(f.session.DecayAnalyzer)
                                         : ResidualSum(f.session.SternVolmerAnalyzer);
}

// The lowest residual sum of `model` on the session's sheet that the
// analysis of `method` reaches from many starts: the truth and 24 random
// starts over the constants' bounds, run far past the panel's tolerance.
// Leaves the panel at those settings.
inline double MultiStartMinimum(SessionFixture& f, int model, const Truth& truth,
                                AnalysisMethod method = AnalysisMethod::SternVolmer) {
  std::mt19937 engine(11);
  double best = INFINITY;
  f.session.opnModel_Click(model);
  f.session.FieldEdited(PanelField::Iteration, "300");
  f.session.FieldEdited(PanelField::Tolerance, "1e-12");
  for (int start = 0; start <= 24; ++start) {
    for (int k = 1; k <= ConstantCount(model, method); ++k) {
      const ModelSlot* slot = FindSlot(model, method, k);
      if (!slot) continue;
      const SearchBounds b = BoundsOf(slot->field);
      const double v =
          start == 0 && model == truth.model
              ? truth.p[k]
              : std::exp(std::uniform_real_distribution<double>(std::log(b.low), std::log(b.high))(engine));
      f.session.FieldEdited(slot->field, Typed(v));
    }
    Analyse(f, method);
    const double S = AnalysedSum(f, method);
    if (S < best) best = S;
  }
  return best;
}

}  // namespace morlan::test
