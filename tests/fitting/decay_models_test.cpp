#include "fitting/decay_models.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "core/elementary.h"
#include "core/number_text.h"

namespace morlan {
namespace {

constexpr double kRelTol = 1e-12;

// Two components, 5 ns and 2 ns, amplitudes 0.6 and 0.4.
DataColumn TwoComponents() {
  DataColumn c;
  c.Component = 2;
  c.A = {0, 0.6, 0.4, 0};
  c.Tau = {0, 5e-9, 2e-9, 0};
  c.Rate = {0, 1 / 5e-9, 1 / 2e-9, 0};
  return c;
}

DataColumn OneComponent() {
  DataColumn c;
  c.Component = 1;
  c.A = {0, 1, 0, 0};
  c.Tau = {0, 4e-9, 0, 0};
  c.Rate = {0, 1 / 4e-9, 0, 0};
  return c;
}

double Unquenched(const DataColumn& ref, double t) {
  double I = 0;
  for (int j = 1; j <= ref.Component; ++j) I += ref.A[j] * std::exp(-ref.Rate[j] * t);
  return I;
}

const ParamVector kConstants = {0, 50, 1e8, 3e9};
constexpr double kCp = 50e-6;
constexpr double kT = 3e-9;

TEST(Factorial, MultipliesUpToTheWholePart) {
  const std::pair<double, double> cases[] = {{0.5, 1}, {0, 1},    {-3, 1},      {1, 1},
                                             {4, 24},  {4.7, 24}, {10, 3628800}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(Factorial(n), expected) << n;
}

TEST(DecayIntensity, GivesTheUnquenchedDecayWithoutQuencher) {
  const DataColumn ref = TwoComponents();
  for (std::int32_t model : {1, 2, 3, 4, 6, 7, 8, 10, 11}) {
    EXPECT_NEAR(DecayIntensity(model, kConstants, kCp, ref, kT, 0), Unquenched(ref, kT),
                Unquenched(ref, kT) * kRelTol)
        << "model " << model;
  }
  const DataColumn one = OneComponent();
  const ParamVector twoSite = {0, 0.5, 1e9, 5e9};
  for (std::int32_t model : {12, 13})
    EXPECT_NEAR(DecayIntensity(model, twoSite, kCp, one, kT, 0), std::exp(-one.Rate[1] * kT), kRelTol)
        << "model " << model;
}

TEST(DecayIntensity, UsesTheTotalConcentrationWhenThereIsNoProbe) {
  // With Cp = 0 the free concentration is Q, so model 3 is model 1 with
  // kq2 moved to slot 2.
  const DataColumn ref = TwoComponents();
  const double Q = 0.02;
  const double model3 = DecayIntensity(3, {0, 50, 3e9, 0}, 0, ref, kT, Q);
  const double model1 = DecayIntensity(1, {0, 3e9, 0, 0}, 0, ref, kT, Q);
  EXPECT_NEAR(model3, model1, model1 * kRelTol);
}

TEST(DecayIntensity, FollowsEachModelsFormulaAtOnePoint) {
  // One component, A = 1, so every formula can be written out here.
  const DataColumn ref = OneComponent();
  const double k = ref.Rate[1], Q = 0.01, t = kT;
  const double K = 50, kq1 = 1e8, kq2 = 3e9;
  const double u = 1 - K * Q + K * kCp;
  const double Qf = (-u + std::sqrt(u * u + 4 * K * Q)) / (2 * K);
  const double E = std::exp(-K * Q);
  const double Qd = E * Q;
  const double w1 = 1 / (0.5 + 1), w2 = 1 - w1;
  struct Case {
    std::int32_t model;
    ParamVector p;
    double expected;
  };
  const Case cases[] = {
      {1, {0, kq2, 0, 0}, std::exp(-(k + kq2 * Q) * t)},
      {2,
       {0, K, kq1, kq2},
       1 / (1 + K * Qf) * (std::exp(-(k + kq2 * Qf) * t) + K * Qf * std::exp(-(k + kq1) * t))},
      {3, {0, K, kq2, 0}, std::exp(-(k + kq2 * Qf) * t)},
      {4, {0, K, kq1, 0}, 1 / (1 + K * Qf) * (std::exp(-k * t) + K * Qf * std::exp(-(k + kq1) * t))},
      {6, {0, K, kq1, kq2}, E * std::exp(-(k + kq2 * Qd) * t) + (1 - E) * std::exp(-(k + kq1) * t)},
      {7, {0, K, kq2, 0}, std::exp(-(k + kq2 * Qd) * t)},
      {8, {0, K, kq1, 0}, E * std::exp(-k * t) + (1 - E) * std::exp(-(k + kq1) * t)},
      {12, {0, 0.5, 1e9, 5e9}, w1 * std::exp(-(k + 1e9 * Q) * t) + w2 * std::exp(-(k + 5e9 * Q) * t)},
      {13, {0, 0.5, 1e9, 0}, w1 * std::exp(-(k + 1e9 * Q) * t) + w2 * std::exp(-k * t)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DecayIntensity(c.model, c.p, kCp, ref, t, Q), c.expected, c.expected * kRelTol)
        << "model " << c.model;
}

TEST(DecayIntensity, TwoSiteModelsTakeTheSecondSiteFromTheSecondComponent) {
  const DataColumn ref = TwoComponents();
  const double Q = 0.01;
  const double w1 = 1 / 1.5, w2 = 1 - w1;
  const double expected =
      w1 * std::exp(-(ref.Rate[1] + 1e9 * Q) * kT) + w2 * std::exp(-(ref.Rate[2] + 5e9 * Q) * kT);
  EXPECT_NEAR(DecayIntensity(12, {0, 0.5, 1e9, 5e9}, 0, ref, kT, Q), expected, expected * kRelTol);
  // Model 13 is model 12 with kq22 = 0, to the bit.
  EXPECT_EQ(DecayIntensity(13, {0, 0.5, 1e9, 0}, 0, ref, kT, Q),
            DecayIntensity(12, {0, 0.5, 1e9, 0}, 0, ref, kT, Q));
}

// The Poisson series of models 10 and 11 written out with N terms after
// the n = 0 term, one component of amplitude 1.
double PoissonSum(double n0Rate, double k, double lambda, double kq1, double t, int N) {
  const double E = std::exp(-lambda);
  double sum = E * std::exp(-n0Rate * t);
  for (int n = 1; n <= N; ++n) sum += std::pow(lambda, n) * E / Factorial(n) * std::exp(-(k + n * kq1) * t);
  return sum;
}

TEST(DecayIntensity, EndsThePoissonSeriesAtTheModelsCoverage) {
  // lambda = K·Q = 1: the probabilities add up to 0.920 after n = 2,
  // 0.981 after n = 3 and 0.996 after n = 4, so model 11 (0.95) stops
  // after n = 3 and model 10 (0.99) after n = 4.
  const DataColumn ref = OneComponent();
  const double k = ref.Rate[1], K = 50, Q = 0.02, kq1 = 2e8, kq2 = 3e9;
  const double m11 = DecayIntensity(11, {0, K, kq1, 0}, 0, ref, kT, Q);
  EXPECT_NEAR(m11, PoissonSum(k, k, 1, kq1, kT, 3), m11 * kRelTol);
  const double Qd = std::exp(-K * Q) * Q;
  const double m10 = DecayIntensity(10, {0, K, kq1, kq2}, 0, ref, kT, Q);
  EXPECT_NEAR(m10, PoissonSum(k + kq2 * Qd, k, 1, kq1, kT, 4), m10 * kRelTol);
}

TEST(DecayIntensity, KeepsTwoPoissonTermsWhenTheMeanIsZero) {
  // lambda = 0: P0 = 1 covers everything after the n = 1 term, which is 0.
  const DataColumn ref = OneComponent();
  const double Q = 0.02;
  EXPECT_NEAR(DecayIntensity(10, {0, 0, 2e8, 3e9}, 0, ref, kT, Q), std::exp(-(ref.Rate[1] + 3e9 * Q) * kT),
              kRelTol);
}

TEST(DecayIntensity, EndsTheSeriesWhenTheProbabilitiesHaveUnderflowed) {
  // lambda = 1e4: e^-lambda is 0, the series runs until lambda^n passes
  // 1e200 and the intensity is 0, which the model function reads as 0.
  const DataColumn ref = OneComponent();
  for (std::int32_t model : {10, 11}) {
    const double I = DecayIntensity(model, {0, 1e6, 2e8, 3e9}, 0, ref, kT, 0.01);
    EXPECT_EQ(I, 0) << "model " << model;
    EXPECT_EQ(DecayLogValue(I), 0);
  }
}

// The series of one component of amplitude 1 term by term as the model
// states it, with the program's own exp, pow and factorial.
double SeriesTermByTerm(std::int32_t model, double K, double kq1, double kq2, double k, double t, double Q) {
  const double lambda = K * Q, E = Exp(-K * Q);
  const double rate0 = model == 10 ? k + kq2 * (E * Q) : k;
  double sum = E * Exp(-rate0 * t);
  double c = E, n = 1, power = Pow(lambda, n);
  do {
    const double P = power * E / Factorial(n);
    sum = sum + P * Exp(-(k + n * kq1) * t);
    c = c + P;
    n = n + 1;
    power = Pow(lambda, n);
  } while (power <= 1e200 && c < (model == 10 ? 0.99 : 0.95));
  return sum;
}

// Terms whose weight has underflowed to 0 are left out of the sum only
// where they add nothing: the bits stay those of every term added, where
// e^-lambda is small, partly or wholly underflowed, and where a negative
// kq1 makes a later decay grow without bound.
TEST(DecayIntensity, LeavesOutOnlyPoissonTermsThatAddNothing) {
  const DataColumn ref = OneComponent();
  const double k = ref.Rate[1];
  const struct {
    double K, kq1, t;
  } cases[] = {{50, 2e8, kT},  {3.5e4, 2e8, kT}, {3.7e4, 2e8, kT},   {3.8e4, 2e8, kT},
               {1e6, 2e8, kT}, {3.7e4, 2e8, 0},  {3.8e4, -4e10, kT}, {1e6, -4e11, kT}};
  for (const std::int32_t model : {10, 11}) {
    for (const auto& c : cases) {
      const double I = DecayIntensity(model, {0, c.K, c.kq1, 3e9}, 0, ref, c.t, 0.02);
      const double expected = SeriesTermByTerm(model, c.K, c.kq1, 3e9, k, c.t, 0.02);
      if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(I)) << "model " << model << " K " << c.K << " kq1 " << c.kq1;
      else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(I), std::bit_cast<std::uint64_t>(expected))
            << "model " << model << " K " << c.K << " kq1 " << c.kq1 << " t " << c.t;
    }
  }
}

TEST(DecayIntensity, IsZeroWhereTheModelHasNoDecayCurveForm) {
  const DataColumn ref = TwoComponents();
  for (std::int32_t model : {0, 5, 9, 14, -1})
    EXPECT_EQ(DecayIntensity(model, kConstants, kCp, ref, kT, 0.01), 0) << "model " << model;
  DataColumn three = TwoComponents();
  three.Component = 3;
  three.A[3] = 0.1;
  three.Rate[3] = 1e8;
  for (std::int32_t model : {12, 13})
    EXPECT_EQ(DecayIntensity(model, kConstants, kCp, three, kT, 0.01), 0) << "model " << model;
}

TEST(DecayIntensity, IgnoresComponentsBeyondThree) {
  DataColumn ref = TwoComponents();
  ref.Component = 7;
  DataColumn three = TwoComponents();
  three.Component = 3;
  EXPECT_EQ(DecayIntensity(1, kConstants, kCp, ref, kT, 0.01),
            DecayIntensity(1, kConstants, kCp, three, kT, 0.01));
}

// Over more times than one block holds, at every model, with a time list
// that starts anywhere, without a cache, with the one the columns of a
// pass share and with one that keeps every rate's decays: the column form
// must give each point the bits of the single evaluation.
TEST(DecayIntensities, GiveEachTimeTheBitsOfTheSingleEvaluation) {
  constexpr std::size_t kTimes = 300;
  std::vector<double> t(kTimes);
  for (std::size_t i = 0; i < kTimes; ++i) t[i] = 0.137e-9 * static_cast<double>(i);
  for (const DataColumn& ref : {TwoComponents(), OneComponent()}) {
    for (std::int32_t model = 0; model <= 14; ++model) {
      DecayCache pass(t.data(), kTimes), kept(t.data(), kTimes, true);
      for (DecayCache* cache : {static_cast<DecayCache*>(nullptr), &pass, &kept}) {
        const bool cached = cache != nullptr;
        for (const double Q : {0.0, 0.02, 0.05}) {
          std::vector<double> I(kTimes, -1.0);
          DecayIntensities(model, kConstants, 5e-5, ref, t.data() + 1, kTimes - 1, Q, I.data(), cache);
          std::vector<double> logs = I;
          DecayLogValues(logs.data(), logs.size() - 1);
          for (std::size_t i = 0; i + 1 < kTimes; ++i) {
            const double single = DecayIntensity(model, kConstants, 5e-5, ref, t[i + 1], Q);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(I[i]), std::bit_cast<std::uint64_t>(single))
                << "model " << model << " Q " << Q << " point " << i << (cached ? " cached" : "");
            ASSERT_EQ(std::bit_cast<std::uint64_t>(logs[i]),
                      std::bit_cast<std::uint64_t>(DecayLogValue(single)))
                << "model " << model << " point " << i;
          }
          EXPECT_EQ(I[kTimes - 1], -1.0) << "wrote beyond its count";
        }
      }
    }
  }
}

// A cache kept over thousands of passes at changing constants drops the
// decays of old passes to make room and computes them again when they are
// asked for once more: every pass keeps the bits of the evaluation without
// a cache, also at constants met long before.
TEST(DecayCache, KeepsTheBitsOverManyPassesWhileItDropsOldRates) {
  constexpr std::size_t kTimes = 200;
  std::vector<double> t(kTimes);
  for (std::size_t i = 0; i < kTimes; ++i) t[i] = 0.25e-9 * static_cast<double>(i);
  DecayCache cache(t.data(), kTimes, true);
  const DataColumn ref = TwoComponents();
  const auto passAt = [&](std::int32_t model, int step) {
    ParamVector p = kConstants;
    p[2] = 1e8 * (1 + 0.01 * step);
    p[3] = 3e9 * (1 + 0.001 * step);
    cache.NextPass();
    for (const double Q : {0.01, 0.03}) {
      std::vector<double> kept(kTimes), alone(kTimes);
      DecayIntensities(model, p, kCp, ref, t.data(), kTimes, Q, kept.data(), &cache);
      DecayIntensities(model, p, kCp, ref, t.data(), kTimes, Q, alone.data());
      for (std::size_t i = 0; i < kTimes; ++i)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(kept[i]), std::bit_cast<std::uint64_t>(alone[i]))
            << "model " << model << " step " << step << " Q " << Q << " point " << i;
    }
  };
  for (const std::int32_t model : {6, 10}) {
    for (int step = 0; step < 1500; ++step) passAt(model, step);
    for (const int step : {0, 1, 750, 1499}) passAt(model, step);
  }
}

std::vector<double> Times(std::size_t n, double step) {
  std::vector<double> t(n);
  for (std::size_t i = 0; i < n; ++i) t[i] = step * static_cast<double>(i);
  return t;
}

// The column factors readied in vectors give the columns the bits of a
// thread that computes them one by one.
TEST(PrepareDecayColumns, LeavesTheBitsOfTheColumnsAsTheyAre) {
  const std::vector<double> t = Times(60, 0.3e-9);
  const std::vector<double> Q = {0, 0.004, 0.01, 0.02, 0.05, 0.2};
  const DataColumn ref = TwoComponents();
  for (const std::int32_t model : {2, 6, 7, 8, 10, 11}) {
    const auto columns = [&] {
      std::vector<double> I(t.size() * Q.size());
      for (std::size_t c = 0; c < Q.size(); ++c)
        DecayIntensities(model, kConstants, kCp, ref, t.data(), t.size(), Q[c], I.data() + c * t.size());
      return I;
    };
    PrepareDecayColumns(model, kConstants, Q.data(), Q.size());
    const std::vector<double> prepared = columns();
    std::vector<double> alone;
    std::thread([&] { alone = columns(); }).join();
    for (std::size_t i = 0; i < alone.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(prepared[i]), std::bit_cast<std::uint64_t>(alone[i]))
          << "model " << model << " point " << i;
  }
}

TEST(DecayLogValue, TakesLog10AndKeepsNaNVisible) {
  EXPECT_EQ(DecayLogValue(100), Log10(100));
  EXPECT_EQ(DecayLogValue(0), 0);
  EXPECT_EQ(DecayLogValue(-1), 0);
  EXPECT_TRUE(std::isnan(DecayLogValue(std::numeric_limits<double>::quiet_NaN())));
  // K = 0 in models 2 to 4 is such a NaN (0/0 in the free concentration).
  EXPECT_TRUE(std::isnan(DecayIntensity(2, {0, 0, 1e8, 3e9}, kCp, TwoComponents(), kT, 0.01)));
}

}  // namespace
}  // namespace morlan
