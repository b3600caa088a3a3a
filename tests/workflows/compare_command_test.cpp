#include "workflows/compare_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compare_reference.h"
#include "core/number_text.h"
#include "fitting/model_estimation.h"
#include "fitting/stern_volmer_models.h"
#include "quenching_sheets.h"
#include "session_fixture.h"

namespace morlan {
namespace {

using test::SessionFixture;

using test::kTruths;
using test::MultiStartMinimum;
using test::Truth;
using test::TypeNoisySheet;

constexpr double kTau0 = test::kTau0Ns * 1e-9;

// One case per model of the data and noise draw, so that each stays well
// inside the time a test may take under the sanitizers on two cores.
struct NoisySheet {
  Truth truth;
  unsigned seed;
};

std::vector<NoisySheet> EveryNoisySheet() {
  std::vector<NoisySheet> cases;
  for (const unsigned seed : {3u, 4u})
    for (const Truth& t : kTruths) cases.push_back({t, seed});
  return cases;
}

class CompareModelsOnNoisyData : public ::testing::TestWithParam<NoisySheet> {};

INSTANTIATE_TEST_SUITE_P(TwoDraws, CompareModelsOnNoisyData, ::testing::ValuesIn(EveryNoisySheet()),
                         [](const ::testing::TestParamInfo<NoisySheet>& param) {
                           return "Model" + std::to_string(param.param.truth.model) + "Seed" +
                                  std::to_string(param.param.seed);
                         });

TEST_P(CompareModelsOnNoisyData, ReachesTheLowestSumOfEveryModelAndNeverRanksAnUndeterminedOneFirst) {
  const Truth& t = GetParam().truth;
  const unsigned seed = GetParam().seed;
  SessionFixture f;
  TypeNoisySheet(f, t, seed);
  ASSERT_EQ(f.session.CompareModels(AnalysisMethod::SternVolmer), CommandStatus::Done);
  const ModelComparison& c = *f.session.LastComparison();
  ASSERT_EQ(c.models.size(), 13u);
  EXPECT_EQ(f.ws.ResultRowEnd, 1);  // the comparison writes no result row
  // The first-ranked model is one whose constants the data determine,
  // unless none is.
  bool anyDetermined = false;
  for (const ComparedModel& m : c.models) anyDetermined = anyDetermined || (m.fitted && !m.undetermined);
  if (anyDetermined) {
    EXPECT_FALSE(c.models.front().undetermined);
  }
  // Every model's sum is the lowest a multi-start search finds.
  for (const ComparedModel& m : c.models) {
    if (!m.fitted) continue;
    const double reference = MultiStartMinimum(f, m.model, t);
    EXPECT_LE(m.statistics.sse, reference * (1 + 1e-6)) << "model " << m.model;
  }
}

// Against an independent search: for every model on each sheet of the
// fixture, the comparison's sum is SciPy's lowest from many starts or
// lower. The misses it caught were constants whose best value lies on a
// limit of the search (the others then stopped short) and narrow valleys
// between the points of the coarse grid. One case per sheet, so that each
// stays well inside the time a test may take under the sanitizers.
class CompareModelsOnTheReferenceSheets : public ::testing::TestWithParam<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(EverySheet, CompareModelsOnTheReferenceSheets,
                         ::testing::Range(std::size_t{0}, std::size(test::kReferenceSheets)),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           return "Sheet" + std::to_string(param.param) + "OfModel" +
                                  std::to_string(test::kReferenceSheets[param.param].model);
                         });

TEST_P(CompareModelsOnTheReferenceSheets, ReachesTheLowestSumAnIndependentSearchFindsForEveryModel) {
  const test::ReferenceSheet& sheet = test::kReferenceSheets[GetParam()];
  SessionFixture f;
  f.TypeColumn(1, 0, {{1, test::kTau0Ns}}, 1);
  for (int c = 2; c <= 10; ++c) {
    f.ws.SetCellText(1, c, sheet.conc[static_cast<std::size_t>(c - 1)]);
    f.ws.SetCellText(9, c, sheet.phi[static_cast<std::size_t>(c - 1)]);
  }
  ASSERT_EQ(f.session.CompareModels(AnalysisMethod::SternVolmer), CommandStatus::Done);
  for (const ComparedModel& m : f.session.LastComparison()->models) {
    const double reference = sheet.minimum[static_cast<std::size_t>(m.model)];
    if (!(reference > 0)) continue;
    ASSERT_TRUE(m.fitted) << "model " << m.model;
    EXPECT_LE(m.statistics.sse, reference * (1 + 1e-6)) << "model " << m.model;
  }
}

TEST(CompareModels, RefusesLikeTheAnalysisAndUseThisModelFillsThePanel) {
  SessionFixture empty;
  EXPECT_EQ(empty.session.CompareModels(AnalysisMethod::SternVolmer), CommandStatus::Refused);
  EXPECT_EQ(empty.Messages().back(), "You must input intensity data.");
  EXPECT_EQ(empty.session.CompareModels(AnalysisMethod::Decay), CommandStatus::Refused);
  EXPECT_EQ(empty.Messages().back(), "Please Normalize the data.");
  EXPECT_FALSE(empty.session.LastComparison());

  SessionFixture f;
  test::TypeIntensities(f, {{1, test::kTau0Ns}}, [](double Q) { return 1 + 5e9 * kTau0 * Q; });
  ASSERT_EQ(f.session.CompareModels(AnalysisMethod::SternVolmer), CommandStatus::Done);
  const ModelComparison& c = *f.session.LastComparison();
  std::size_t row = 0;
  while (row < c.models.size() && c.models[row].model != 1) ++row;
  ASSERT_LT(row, c.models.size());
  UseComparedModel(f.session, row);
  EXPECT_EQ(f.ws.Model, 1);
  EXPECT_TRUE(test::NearFit(LeadingNumber(f.ws.panel.Text(PanelField::kq2)), 5e9));
}

TEST(CompareModels, StopsBeforeTheNextModelWhenAskedWhileEventsRun) {
  SessionFixture f;
  test::TypeIntensities(f, {{1, test::kTau0Ns}}, [](double Q) { return 1 + 5e9 * kTau0 * Q; });
  int reports = 0;
  f.session.comparisonProgress = [&](int done, int) {
    ++reports;
    if (done == 3) f.session.cmdStopComparison_Click();
  };
  ASSERT_EQ(f.session.CompareModels(AnalysisMethod::SternVolmer), CommandStatus::Done);
  const ModelComparison& c = *f.session.LastComparison();
  EXPECT_TRUE(c.stopped);
  EXPECT_EQ(c.models.size(), 3u);
  EXPECT_EQ(reports, 5);  // before each of four models, and at the end
}

}  // namespace
}  // namespace morlan
