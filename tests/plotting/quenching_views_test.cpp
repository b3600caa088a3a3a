#include "plotting/quenching_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "figure_checks.h"
#include "plotting/figure_builder.h"
#include "plotting/figure_csv.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

constexpr double kRelTol = 1e-9;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct SurfaceSize {
  double width, height;
};

// A Stern-Volmer figure of the ratios `ratio(q)` at q = 0, dq, ..., with
// lifetime ratios `lifetime(q)` (NaN: unknown).
template <class Ratio, class Lifetime>
Figure SternVolmerOf(Ratio ratio, Lifetime lifetime, double dq = 0.01, int points = 6) {
  Figure f;
  f.kind = FigureKind::SternVolmer;
  FigureSeries s;
  for (int i = 0; i < points; ++i) {
    const double q = dq * i;
    s.markers.push_back({q, ratio(q)});
    f.quenching.concentration.push_back(q);
    f.quenching.intensityRatio.push_back(ratio(q));
    f.quenching.lifetimeRatio.push_back(lifetime(q));
  }
  f.series.push_back(std::move(s));
  return f;
}

bool HasNote(const Figure& f, const std::string& text) {
  for (const std::string& n : f.notes)
    if (n == text) return true;
  return false;
}

TEST(ModifiedSternVolmer, RecoversTheAccessibleFractionAndItsConstantFromExactData) {
  struct Row {
    double fa, Ka;
  };
  for (const Row r : {Row{0.6, 50}, Row{1.0, 12}, Row{0.25, 3000}}) {
    // Lehrer: I/I0 = (1 - fa) + fa / (1 + Ka [Q]).
    const Figure sv = SternVolmerOf([&](double q) { return 1 / ((1 - r.fa) + r.fa / (1 + r.Ka * q)); },
                                    [](double) { return kNaN; });
    const ModifiedSternVolmerFit fit = FitModifiedSternVolmer(sv.quenching);
    ASSERT_TRUE(fit.ok) << r.fa;
    EXPECT_NEAR(fit.fa, r.fa, kRelTol * r.fa);
    EXPECT_NEAR(fit.Ka, r.Ka, 1e-8 * r.Ka);
  }
}

TEST(ModifiedSternVolmer, GivesNoFractionWithoutTwoQuenchedPoints) {
  const Figure one = SternVolmerOf([](double q) { return 1 + 10 * q; }, [](double) { return kNaN; }, 0.01, 2);
  EXPECT_FALSE(FitModifiedSternVolmer(one.quenching).ok);
  // Ratios that fall below 1 have no I0 - I above 0.
  const Figure none = SternVolmerOf([](double q) { return 1 - q; }, [](double) { return kNaN; });
  EXPECT_FALSE(FitModifiedSternVolmer(none.quenching).ok);
  EXPECT_TRUE(QuenchingView(none, FigureKind::ModifiedSternVolmer).series[0].markers.empty());
}

TEST(QuenchingViews, DynamicQuenchingGivesOneSlopeForIntensitiesAndLifetimes) {
  const auto dynamic = [](double q) { return 1 + 40 * q; };
  const Figure view = QuenchingView(SternVolmerOf(dynamic, dynamic), FigureKind::IntensityLifetime);
  ASSERT_EQ(view.series.size(), 2u);
  EXPECT_EQ(view.seriesNames, (std::vector<std::string>{"I₀/I", "τ₀/τ"}));
  EXPECT_EQ(view.notes, (std::vector<std::string>{"I₀/I: slope 40 M⁻¹", "τ₀/τ: slope 40 M⁻¹"}));
  // A static part lifts I0/I above tau0/tau.
  const Figure mixed =
      QuenchingView(SternVolmerOf([](double q) { return (1 + 40 * q) * (1 + 100 * q); }, dynamic),
                    FigureKind::IntensityLifetime);
  EXPECT_TRUE(HasNote(mixed, "τ₀/τ: slope 40 M⁻¹"));
  EXPECT_FALSE(HasNote(mixed, "I₀/I: slope 40 M⁻¹"));
}

TEST(QuenchingViews, UnknownLifetimesLeaveTheirSeriesEmpty) {
  const Figure view =
      QuenchingView(SternVolmerOf([](double q) { return 1 + 40 * q; }, [](double) { return kNaN; }),
                    FigureKind::IntensityLifetime);
  ASSERT_EQ(view.series.size(), 2u);
  EXPECT_EQ(view.series[0].markers.size(), 6u);
  EXPECT_TRUE(view.series[1].markers.empty());
  EXPECT_EQ(view.notes.size(), 1u);
}

TEST(QuenchingViews, TheApparentConstantOfCombinedQuenchingRisesByTheProductOfTheConstants) {
  // (1 + KD[Q])(1 + KS[Q]): (I0/I - 1)/[Q] = KD + KS + KD KS [Q].
  const Figure sv =
      SternVolmerOf([](double q) { return (1 + 40 * q) * (1 + 10 * q); }, [](double) { return kNaN; });
  const Figure view = QuenchingView(sv, FigureKind::ApparentConstant);
  ASSERT_EQ(view.series.size(), 1u);
  EXPECT_EQ(view.series[0].markers.size(), 5u);  // not at [Q] = 0
  const StraightLine line = FitStraightLine(view.series[0].markers);
  EXPECT_NEAR(line.intercept, 50, 50 * kRelTol);
  EXPECT_NEAR(line.slope, 400, 400 * 1e-8);
  EXPECT_EQ(view.notes, (std::vector<std::string>{"a + b[Q]: a = 50 M⁻¹", "b = 400 M⁻²"}));
  Figure mM = sv;
  mM.unit = ConcentrationUnit::mM;
  EXPECT_EQ(QuenchingView(mM, FigureKind::ApparentConstant).notes,
            (std::vector<std::string>{"a + b[Q]: a = 0.05 mM⁻¹", "b = 0.0004 mM⁻²"}));
}

TEST(QuenchingViews, ATwoSiteFitShowsItsFractionBesideF) {
  Figure sv =
      SternVolmerOf([](double q) { return 1 / (0.2 + 0.8 / (1 + 30 * q)); }, [](double) { return kNaN; });
  sv.quenching.twoSiteF = 0.25;
  const Figure view = QuenchingView(sv, FigureKind::ModifiedSternVolmer);
  EXPECT_TRUE(HasNote(view, "fa = 0.8"));
  EXPECT_TRUE(HasNote(view, "Ka = 30 M⁻¹"));
  EXPECT_TRUE(HasNote(view, "two-site fit: F = 0.25, fa = 1/(1 + F) = 0.8"));
  EXPECT_DOUBLE_EQ(TwoSiteFraction(0.25), 0.8);
}

TEST(QuenchingViews, ComeOnlyFromASternVolmerFigure) {
  Figure decay = test::DecayFigure(5e-9, 1e-3, 3, false);
  EXPECT_EQ(QuenchingView(decay, FigureKind::ApparentConstant).kind, FigureKind::None);
  EXPECT_FALSE(IsQuenchingView(FigureKind::SternVolmer));
  for (const FigureKind k : kQuenchingViews) EXPECT_TRUE(IsQuenchingView(k));
}

TEST(QuenchingViews, DrawCleanlyWithTheirAxisTitlesInTheChosenUnit) {
  struct Row {
    FigureKind view;
    ConcentrationUnit unit;
    std::vector<std::string> titles;
  };
  const Row rows[] = {
      {FigureKind::IntensityLifetime, ConcentrationUnit::M, {"[Q] / M", "I₀/I, τ₀/τ"}},
      {FigureKind::IntensityLifetime, ConcentrationUnit::mM, {"[Q] / mM", "I₀/I, τ₀/τ"}},
      {FigureKind::ApparentConstant, ConcentrationUnit::mM, {"[Q] / mM", "(I₀/I − 1)/[Q] / mM⁻¹"}},
      {FigureKind::ApparentConstant, ConcentrationUnit::uM, {"[Q] / 10⁴ µM", "(I₀/I − 1)/[Q] / 10⁻³ µM⁻¹"}},
      {FigureKind::ModifiedSternVolmer, ConcentrationUnit::mM, {"1/[Q] / mM⁻¹", "I₀/(I₀ − I)"}},
  };
  for (const Row& r : rows) {
    // Millimolar data: lifetimes quenched by half of what the intensities are.
    Figure sv = SternVolmerOf([](double q) { return (1 + 300 * q) * (1 + 200 * q); },
                              [](double q) { return 1 + 300 * q; }, 0.002, 8);
    sv.unit = r.unit;
    const Figure view = QuenchingView(sv, r.view);
    for (const SurfaceSize size : {SurfaceSize{5000, 5000}, SurfaceSize{7680, 5760}}) {
      SCOPED_TRACE(QuenchingViewName(r.view) + " " + ConcentrationUnitText(r.unit));
      RecordingSurface surface(size.width, size.height);
      const FigureLayout layout = DrawFigure(view, surface);
      test::ExpectCleanLayout(layout, size.width, size.height, false);
      std::vector<std::string> titles;
      for (const FigureText& t : layout.titles) titles.push_back(t.text);
      EXPECT_EQ(titles, r.titles);
      // The key and the notes stand inside the plot area.
      ASSERT_FALSE(layout.legend.empty());
      EXPECT_EQ(layout.legend.back().text, view.notes.back());
    }
  }
}

TEST(FigureCsv, WritesTheViewsInTheChosenUnitWithTheirLines) {
  Figure sv = SternVolmerOf([](double q) { return 1 + 40 * q; }, [](double q) { return 1 + 20 * q; }, 0.5, 3);
  sv.unit = ConcentrationUnit::mM;
  EXPECT_EQ(FigureCsv(QuenchingView(sv, FigureKind::IntensityLifetime)),
            "[Q] / mM,I₀/I,I₀/I (straight line),τ₀/τ,τ₀/τ (straight line)\r\n"
            "0,1,1,1,1\r\n"
            "500,21,,11,\r\n"
            "1000,41,41,21,21\r\n");
  EXPECT_EQ(FigureCsv(QuenchingView(sv, FigureKind::ApparentConstant)),
            "[Q] / mM,(I₀/I − 1)/[Q] / mM⁻¹,(I₀/I − 1)/[Q] / mM⁻¹ (straight line)\r\n"
            "0,,0.04\r\n"
            "500,0.04,\r\n"
            "1000,0.04,0.04\r\n");
  // The plot's own figure: [Q] in mM, the ratios as they are.
  EXPECT_EQ(FigureCsv(sv), "[Q] / mM,Φ₀/Φ\r\n0,1\r\n500,21\r\n1000,41\r\n");
  EXPECT_EQ(FigureCsv(Figure{}), "");
}

}  // namespace
}  // namespace morlan
