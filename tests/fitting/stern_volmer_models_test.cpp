#include "fitting/stern_volmer_models.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morlan {
namespace {

constexpr double kRelTol = 1e-12;
constexpr double kTau0 = 5e-9;
constexpr double kCp = 50e-6;

// Constants in each model's slots (K or F, kq1, kq2).
ParamVector ConstantsOf(std::int32_t model) {
  switch (model) {
    case 1:
      return {0, 1e9, 0, 0};
    case 3:
    case 7:
      return {0, 50, 1e9, 0};
    case 4:
    case 8:
    case 11:
      return {0, 50, 1e7, 0};
    case 5:
    case 9:
      return {0, 50, 0, 0};
    case 12:
      return {0, 0.5, 1e9, 1e10};
    case 13:
      return {0, 0.5, 1e9, 0};
    default:
      return {0, 50, 1e7, 1e9};
  }
}

TEST(SternVolmerRelation, IsOneWithoutQuencher) {
  for (std::int32_t model = 1; model <= 13; ++model)
    EXPECT_NEAR(SternVolmerRelation(model, ConstantsOf(model), kTau0, kCp, 0), 1, kRelTol)
        << "model " << model;
}

TEST(SternVolmerRelation, FollowsEachModelsFormulaAtOnePoint) {
  const double x = 0.02, t = kTau0, K = 50, kq1 = 1e7, kq2 = 1e9;
  const double B = 1 - K * x + K * kCp;
  const double Qf = (-B + std::sqrt(B * B + 4 * K * x)) / (2 * K);
  const double E = 1 + K * kCp;
  const double X = std::exp(-K * x / E);
  const double F = 0.5, f = 1 / (1 + F), g = 1 - f, kq12 = 1e9, kq22 = 1e10;
  const double expected[14] = {
      0,
      1 + kq2 * t * x,
      (1 + K * Qf) * (1 + kq2 * t * Qf) / (1 + K * Qf * (1 + kq2 * t * Qf) / (1 + kq1 * t)),
      (1 + K * Qf) * (1 + kq2 * t * Qf),
      (1 + K * Qf) / (1 + K * Qf / (1 + kq1 * t)),
      1 + K * Qf,
      (E + kq2 * t * x) * (1 + kq1 * t) / (E + kq2 * t * x + t * (kq1 * E - kq2 * x) * X),
      (1 + kq2 * t * x / E) * std::exp(K * x / E),
      (1 + kq1 * t) / (1 + kq1 * t * X),
      std::exp(K * x / E),
      (1 + kq2 * t * x / E) / (1 + kq2 * t * x * (1 - X) / E - K * kq1 * t * x / E),
      1 / (1 - K * kq1 * t * x / E),
      // The reciprocal of the fraction-weighted sum of the two sites.
      1 / (f / (1 + kq12 * t * x) + g / (1 + kq22 * t * x)),
      1 / (f / (1 + kq12 * t * x) + g),
  };
  for (std::int32_t model = 1; model <= 13; ++model) {
    const ParamVector c = model == 3 || model == 7 ? ParamVector{0, K, kq2, 0} : ConstantsOf(model);
    EXPECT_NEAR(SternVolmerRelation(model, c, t, kCp, x), expected[model], expected[model] * kRelTol)
        << "model " << model;
  }
}

TEST(SternVolmerRelation, UsesTheTotalConcentrationWhenThereIsNoProbe) {
  const double x = 0.03, K = 50, kq2 = 1e9;
  EXPECT_NEAR(SternVolmerRelation(5, {0, K, 0, 0}, kTau0, 0, x), 1 + K * x, kRelTol);
  EXPECT_NEAR(SternVolmerRelation(3, {0, K, kq2, 0}, kTau0, 0, x), (1 + K * x) * (1 + kq2 * kTau0 * x),
              kRelTol);
}

TEST(SternVolmerRelation, ModelThirteenIsModelTwelveWithoutItsSecondRate) {
  for (double x : {0.0, 0.01, 0.05})
    EXPECT_EQ(SternVolmerRelation(13, {0, 0.5, 1e9, 7e9}, kTau0, kCp, x),
              SternVolmerRelation(12, {0, 0.5, 1e9, 0}, kTau0, kCp, x));
}

TEST(SternVolmerRelation, IsZeroForUnknownModels) {
  for (std::int32_t model : {0, 14, -2})
    EXPECT_EQ(SternVolmerRelation(model, ConstantsOf(2), kTau0, kCp, 0.01), 0);
}

TEST(SternVolmerRelation, HasNoValueForKZeroInTheOneStepModels) {
  for (std::int32_t model : {2, 3, 4, 5})
    EXPECT_TRUE(std::isnan(SternVolmerRelation(model, {0, 0, 1e7, 1e9}, kTau0, kCp, 0.01)))
        << "model " << model;
}

TEST(SternVolmerRelations, GiveTheBitsOfTheRelationAtEachPointOfARange) {
  // Ranges longer and shorter than the vectors, with their remainders; a
  // point at 0, values that overflow, and K = 0 for the NaNs.
  std::vector<double> x;
  for (int i = 0; i < 37; ++i) x.push_back(i == 36 ? 1e300 : 0.0031 * i);
  for (std::int32_t model = -1; model <= 14; ++model) {
    for (const ParamVector& c : {ConstantsOf(model), ParamVector{0, 0, 1e7, 1e9}}) {
      for (const std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{10}, x.size()}) {
        std::vector<double> out(n, -1);
        SternVolmerRelations(model, c, kTau0, kCp, x.data() + x.size() - n, n, out.data());
        for (std::size_t i = 0; i < n; ++i) {
          const double one = SternVolmerRelation(model, c, kTau0, kCp, x[x.size() - n + i]);
          EXPECT_EQ(std::bit_cast<std::uint64_t>(out[i]), std::bit_cast<std::uint64_t>(one))
              << "model " << model << ", K " << c[1] << ", point " << i << " of " << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace morlan
