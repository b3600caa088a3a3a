#include "core/elementary.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace morlan {
namespace {

// Distance in units in the last place between `value` and the exact
// result held in `exact` (MPFR at 200 bits), the unit taken in the
// exact value's binade (2^-1074 among the subnormal numbers).
double UlpError(double value, const mpfr_t exact) {
  mpfr_t diff;
  mpfr_init2(diff, 200);
  mpfr_sub_d(diff, exact, value, MPFR_RNDN);
  int e = 0;
  std::frexp(mpfr_get_d(exact, MPFR_RNDN), &e);
  mpfr_abs(diff, diff, MPFR_RNDN);
  const double err = mpfr_get_d(diff, MPFR_RNDN) /
                     std::max(std::ldexp(1.0, e - 53), std::numeric_limits<double>::denorm_min());
  mpfr_clear(diff);
  return err;
}

constexpr double kUlpBound = 1.0;
constexpr int kSamples = 20000;

enum class Function { Exp, Log, Pow };

double Ours(Function f, double x, double y) {
  switch (f) {
    case Function::Exp:
      return Exp(x);
    case Function::Log:
      return Log(x);
    case Function::Pow:
      break;
  }
  return Pow(x, y);
}

void Exact(Function f, mpfr_t out, double x, double y) {
  mpfr_t a, b;
  mpfr_init2(a, 200);
  mpfr_init2(b, 200);
  mpfr_set_d(a, x, MPFR_RNDN);
  mpfr_set_d(b, y, MPFR_RNDN);
  switch (f) {
    case Function::Exp:
      mpfr_exp(out, a, MPFR_RNDN);
      break;
    case Function::Log:
      mpfr_log(out, a, MPFR_RNDN);
      break;
    case Function::Pow:
      mpfr_pow(out, a, b, MPFR_RNDN);
      break;
  }
  mpfr_clear(a);
  mpfr_clear(b);
}

struct Range {
  const char* name;
  Function f;
  double xLow, xHigh;  // x drawn uniformly, or its log when logScale
  bool logScale;
  double yLow, yHigh;
};

TEST(ElementaryFunctions, StayWithinOneUlpOfTheExactValue) {
  const Range ranges[] = {
      {"exp of decay exponents", Function::Exp, -745, 0, false, 0, 0},
      {"exp of any finite result", Function::Exp, -700, 709, false, 0, 0},
      {"exp near 0", Function::Exp, -1e-6, 1e-6, false, 0, 0},
      {"log over the normal range", Function::Log, -700, 700, true, 0, 0},
      {"log near 1", Function::Log, 0.999, 1.001, false, 0, 0},
      {"pow, Poisson terms", Function::Pow, 1e-6, 50, false, 0, 60},
      {"pow, powers of ten", Function::Pow, 10, 10, false, -30.5, 30.5},
      {"pow, cube roots", Function::Pow, 1e-3, 1e3, false, 1.0 / 3, 1.0 / 3},
  };
  std::mt19937_64 rng(20261218);
  mpfr_t exact;
  mpfr_init2(exact, 200);
  for (const Range& r : ranges) {
    std::uniform_real_distribution<double> xs(r.xLow, r.xHigh), ys(r.yLow, r.yHigh);
    double worst = 0;
    for (int i = 0; i < kSamples; ++i) {
      const double x = r.logScale ? std::exp(xs(rng)) : xs(rng);
      const double y = ys(rng);
      const double value = Ours(r.f, x, y);
      Exact(r.f, exact, x, y);
      if (mpfr_get_d(exact, MPFR_RNDN) == 0) continue;  // underflow: compared below
      worst = std::max(worst, UlpError(value, exact));
    }
    EXPECT_LE(worst, kUlpBound) << r.name;
  }
  mpfr_clear(exact);
}

TEST(ElementaryFunctions, GiveTheCorrectlyRoundedValueWhereTheProgramNeedsAnExactOne) {
  mpfr_t exact;
  mpfr_init2(exact, 200);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> xs(-1e6, 1e6);
  for (int i = 0; i < kSamples; ++i) {
    const double x = xs(rng);
    Exact(Function::Pow, exact, x, 2);
    ASSERT_EQ(Pow(x, 2), mpfr_get_d(exact, MPFR_RNDN)) << x;
  }
  for (int k = -308; k <= 308; ++k) {
    Exact(Function::Pow, exact, 10, k);
    ASSERT_EQ(Pow(10, k), mpfr_get_d(exact, MPFR_RNDN)) << k;
  }
  for (int k = -60; k <= 60; ++k) ASSERT_EQ(Pow(2, k), std::ldexp(1.0, k)) << k;
  mpfr_clear(exact);
}

TEST(ElementaryFunctions, KeepTheCLibraryResultsAtTheEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Exp(0), 1.0);
  EXPECT_EQ(Exp(-inf), 0.0);
  EXPECT_EQ(Exp(800), inf);
  EXPECT_EQ(Exp(-800), 0.0);
  EXPECT_TRUE(std::isnan(Exp(std::nan(""))));
  EXPECT_EQ(Log(1), 0.0);
  EXPECT_EQ(Log(0), -inf);
  EXPECT_TRUE(std::isnan(Log(-1)));
  EXPECT_EQ(Pow(0, 0), 1.0);
  EXPECT_EQ(Pow(0, 3), 0.0);
  EXPECT_EQ(Pow(1e200, 2), inf);
  EXPECT_TRUE(std::isnan(Pow(-8, 1.0 / 3)));
}

// Both array functions through every vector form, against the scalar
// function, over arguments with tails of every width. NaNs count as the
// same whatever their sign.
bool SameBits(double a, double b) {
  return std::isnan(a) ? std::isnan(b) : std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(ElementaryFunctions, VectorFormsGiveTheBitsOfTheScalarForm) {
  using ArrayWith = void (*)(VectorForm, const double*, double*, std::size_t);
  using Array = void (*)(const double*, double*, std::size_t);
  struct Case {
    const char* name;
    double (*scalar)(double);
    ArrayWith with;
    Array widest;
    double low, high;
    bool logScale;
  };
  const Case cases[] = {
      {"exp", Exp, ExpArrayWith, ExpArray, -750, 720, false},
      {"log", Log, LogArrayWith, LogArray, -740, 700, true},
  };
  constexpr std::size_t kCount = 100003;  // not a multiple of any width
  std::mt19937_64 rng(11);
  for (const Case& c : cases) {
    std::uniform_real_distribution<double> xs(c.low, c.high);
    std::vector<double> in(kCount), scalar(kCount), vector(kCount);
    for (double& x : in) x = c.logScale ? std::exp(xs(rng)) : xs(rng);
    in[5] = std::nan("");
    in[6] = -std::numeric_limits<double>::infinity();
    in[7] = 0;
    in[8] = -1;
    for (std::size_t i = 0; i < kCount; ++i) scalar[i] = c.scalar(in[i]);
    for (const VectorForm form :
         {VectorForm::Scalar, VectorForm::Sse2, VectorForm::Avx, VectorForm::Avx512}) {
      c.with(form, in.data(), vector.data(), kCount);
      std::size_t differences = 0;
      for (std::size_t i = 0; i < kCount; ++i) differences += !SameBits(vector[i], scalar[i]);
      EXPECT_EQ(differences, 0u) << c.name << " form " << static_cast<int>(form);
    }
    std::vector<double> same = in;  // in place
    c.widest(same.data(), same.data(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) ASSERT_TRUE(SameBits(same[i], scalar[i])) << c.name << i;
  }
}

// The powers of one base through every vector form against Pow, bit for
// bit: the Poisson weights of the decay models (whole exponents of a
// positive mean), the bases Pow gives exact values for, and the edges.
TEST(ElementaryFunctions, PowersOfOneBaseGiveTheBitsOfPow) {
  std::vector<double> y;
  for (int n = 1; n <= 301; ++n) y.push_back(n);
  for (const double e : {0.0, -1.0, -7.0, 2.5, 1.0 / 3, -0.5, 1e300, std::nan("")}) y.push_back(e);
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> logs(-14, 8);
  std::vector<double> bases = {2, 10, 0, 1, -2, -0.5, std::numeric_limits<double>::infinity(), std::nan("")};
  for (int i = 0; i < 200; ++i) bases.push_back(std::exp(logs(rng)));
  std::vector<double> out(y.size());
  for (const double x : bases) {
    for (const VectorForm form :
         {VectorForm::Scalar, VectorForm::Sse2, VectorForm::Avx, VectorForm::Avx512}) {
      PowersArrayWith(form, x, y.data(), out.data(), y.size());
      for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_TRUE(SameBits(out[i], Pow(x, y[i]))) << x << "^" << y[i] << " form " << static_cast<int>(form);
    }
  }
}

}  // namespace
}  // namespace morlan
