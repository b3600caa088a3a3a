#include "fitting/confidence_band.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

namespace morlan {
namespace {

constexpr double kBandRelTol = 1e-7;  // central differences of a straight line

struct Line {
  std::vector<double> x, y;
  double a = 0, b = 0;  // the least-squares line a + b x
};

Line Fitted(std::vector<double> x, std::vector<double> y) {
  Line l{std::move(x), std::move(y)};
  const double n = static_cast<double>(l.x.size());
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < l.x.size(); ++i) mx += l.x[i] / n, my += l.y[i] / n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < l.x.size(); ++i)
    sxy += (l.x[i] - mx) * (l.y[i] - my), sxx += (l.x[i] - mx) * (l.x[i] - mx);
  l.b = sxy / sxx;
  l.a = my - l.b * mx;
  return l;
}

FitStatistics StatisticsOf(const Line& l) {
  LeastSquaresProblem p;
  p.fit.points = l.x.size();
  p.names = {"a", "b"};
  p.fit.params = {{l.a}, {l.b}};
  p.fit.residuals = [l](std::span<const double> t, std::size_t begin, std::size_t end, double* out) {
    for (std::size_t i = begin; i < end; ++i) out[i - begin] = t[0] + t[1] * l.x[i] - l.y[i];
  };
  return ComputeFitStatistics(p, {});
}

double LineAt(const std::vector<double>& t, double x) { return t[0] + t[1] * x; }

// The band of a straight line is known in closed form:
// t(0.975, n - 2) · s · sqrt(1/n + (x - x̄)² / Sxx).
TEST(ConfidenceBand, OfAStraightLineIsTheTextbookBand) {
  const Line l = Fitted({0, 1, 2, 3, 4, 5, 6, 7}, {1.1, 2.9, 5.2, 6.8, 9.1, 11.2, 12.7, 15.1});
  const FitStatistics st = StatisticsOf(l);
  const std::vector<double> xs = {-2, 0, 3.5, 7, 12};
  const std::vector<BandPoint> band = ConfidenceBand(LineAt, st, xs);
  ASSERT_EQ(band.size(), xs.size());
  const double n = 8, mx = 3.5;
  double sxx = 0;
  for (const double x : l.x) sxx += (x - mx) * (x - mx);
  const double s = std::sqrt(*st.reducedChi2);
  const double t = boost::math::quantile(boost::math::complement(boost::math::students_t(6), 0.025));
  for (std::size_t i = 0; i < xs.size(); ++i) {
    SCOPED_TRACE(xs[i]);
    const double half = t * s * std::sqrt(1 / n + (xs[i] - mx) * (xs[i] - mx) / sxx);
    const double y = l.a + l.b * xs[i];
    EXPECT_EQ(band[i].x, xs[i]);
    EXPECT_NEAR(band[i].low, y - half, kBandRelTol * half);
    EXPECT_NEAR(band[i].high, y + half, kBandRelTol * half);
  }
  // Narrowest at the data's mean.
  EXPECT_LT(band[2].high - band[2].low, band[1].high - band[1].low);
}

TEST(ConfidenceBand, IsEmptyWithoutACovarianceAndSkipsPointsThatCannotBeComputed) {
  const Line exact = Fitted({0, 1}, {1, 3});  // two points, no degrees of freedom
  EXPECT_TRUE(ConfidenceBand(LineAt, StatisticsOf(exact), {0.5}).empty());
  const Line l = Fitted({0, 1, 2, 3}, {1, 3.1, 4.9, 7.2});
  const auto curve = [](const std::vector<double>& t, double x) {
    return x < 0 ? std::numeric_limits<double>::quiet_NaN() : LineAt(t, x);
  };
  const std::vector<BandPoint> band = ConfidenceBand(curve, StatisticsOf(l), {-1, 1});
  ASSERT_EQ(band.size(), 1u);
  EXPECT_EQ(band[0].x, 1);
}

// Over many noisy draws of a known line, the band at a point holds the true
// line in 95 % of them.
TEST(StatisticalConfidenceBand, HoldsTheTrueCurveNineteenTimesInTwenty) {
  std::mt19937_64 rng(20270104);
  std::normal_distribution<double> noise(0, 0.3);
  const std::vector<double> x = {0, 1, 2, 3, 4, 5};
  constexpr int kDraws = 4000;
  int inside = 0;
  for (int d = 0; d < kDraws; ++d) {
    std::vector<double> y;
    for (const double xi : x) y.push_back(1 + 2 * xi + noise(rng));
    const std::vector<BandPoint> band = ConfidenceBand(LineAt, StatisticsOf(Fitted(x, y)), {4.5});
    ASSERT_EQ(band.size(), 1u);
    const double truth = 1 + 2 * 4.5;
    inside += band[0].low <= truth && truth <= band[0].high;
  }
  // The binomial standard deviation of the share is sqrt(0.95 · 0.05 / 4000) = 0.0034.
  EXPECT_NEAR(static_cast<double>(inside) / kDraws, 0.95, 4 * 0.0034);
}

}  // namespace
}  // namespace morlan
