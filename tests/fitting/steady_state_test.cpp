// The two model families checked against each other: for a model whose
// quenching acts on the excited state alone, the steady-state ratio I0/I
// is the ratio of the time integrals of its unquenched and quenched
// decays, so integrating the decay-curve model over time must give the
// Stern-Volmer relation of the same model. A formula mistyped in one
// family shows up here even when its own tests were written from the
// same mistake.
//
// Models with static quenching (a dark ground-state complex or a sphere
// of action: 3, 5 to 7, 9 to 11) differ from their decay form by design
// and are left out.
#include <gtest/gtest.h>

#include <boost/math/quadrature/exp_sinh.hpp>
#include <cmath>
#include <string>

#include "core/worksheet.h"
#include "fitting/decay_models.h"
#include "fitting/stern_volmer_models.h"

namespace morlan {
namespace {

constexpr double kTau0 = 5e-9;  // s, the unquenched lifetime
constexpr double kCp = 50e-6;   // M
// The double-exponential rule converges to a few ulps on these smooth,
// exponentially falling integrands (its own error estimate is checked
// below 1e-14); the closed forms take a few dozen roundings more.
constexpr double kQuadratureTol = 1e-14;
constexpr double kAgreementRelTol = 1e-12;

// The time integral, from 0 to infinity, of the decay-curve model on a
// one-component reference with lifetime kTau0. Time runs in ns so that
// the rule sees rates of order 1.
double IntegratedDecay(std::int32_t model, const ParamVector& p, double Cp, double Q) {
  DataColumn ref;
  ref.Component = 1;
  ref.A = {0, 1, 0, 0};
  ref.Tau = {0, kTau0, 0, 0};
  ref.Rate = {0, 1 / kTau0, 0, 0};
  boost::math::quadrature::exp_sinh<double> rule;
  double error = 0;
  const double integral = rule.integrate(
      [&](double ns) { return DecayIntensity(model, p, Cp, ref, ns * 1e-9, Q); }, kQuadratureTol, &error);
  EXPECT_LT(error, kQuadratureTol * integral) << "model " << model << " Q " << Q;
  return integral;
}

struct Agreement {
  std::int32_t model;
  ParamVector p;
  double Cp;
};

TEST(SteadyState, IntegratedDecayGivesTheSternVolmerRelation) {
  const Agreement cases[] = {
      {1, {0, 3e9, 0, 0}, 0},      {2, {0, 50, 1e8, 3e9}, 0},
      {2, {0, 50, 1e8, 3e9}, kCp},  // both read the same free quencher
      {4, {0, 50, 1e8, 0}, 0},     {4, {0, 50, 1e8, 0}, kCp},
      {8, {0, 10, 1e8, 0}, 0},     {12, {0, 0.5, 1e9, 5e9}, 0},
      {13, {0, 0.5, 3e9, 0}, 0},
  };
  for (const Agreement& c : cases) {
    const double unquenched = IntegratedDecay(c.model, c.p, c.Cp, 0);
    for (const double Q : {0.005, 0.02, 0.08}) {
      const double fromDecay = unquenched / IntegratedDecay(c.model, c.p, c.Cp, Q);
      const double relation = SternVolmerRelation(c.model, c.p, kTau0, c.Cp, Q);
      EXPECT_NEAR(fromDecay, relation, kAgreementRelTol * relation)
          << "model " << c.model << " Cp " << c.Cp << " Q " << Q;
      EXPECT_GT(relation, 1.01) << "the case must quench visibly";
    }
  }
}

}  // namespace
}  // namespace morlan
