// The statistics a fit's command hands out in its RunSummary: those of the
// analyzer where the fit ended, computed independently here, and the
// profile intervals the front ends ask for afterwards.
#include <gtest/gtest.h>

#include <string>

#include "fitting/analyzer_statistics.h"
#include "session_fixture.h"
#include "workflows/statistics_text.h"

namespace morlan {
namespace {

using test::SessionFixture;

// Every statistic as text, the numbers of the constants and their
// correlations in full precision.
std::string Everything(const FitStatistics& st) { return StatisticsText(st, "") + ParametersTsv(st); }

void OpenExample(SessionFixture& f, const char* name) {
  ASSERT_TRUE(f.session.OpenDocument(std::string(MORLAN_EXAMPLES_DIR) + "/" + name));
}

struct Case {
  const char* example;
  int model;
  int logMode;
};

TEST(RunStatistics, AFitHandsOutTheStatisticsOfWhereItEndedAndACalculationNone) {
  const Case cases[] = {{"static-dynamic-complex.mrl", 3, 0},
                        {"static-dynamic-complex.mrl", 12, 1},
                        {"two-site.mrl", 12, 0},
                        {"dynamic-5ns.mrl", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.example) + " model " + std::to_string(c.model) + " log mode " +
                 std::to_string(c.logMode));
    SessionFixture f;
    OpenExample(f, c.example);
    f.session.opnModel_Click(c.model);
    f.session.opnMethod_Click(c.logMode);
    ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);

    ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
    const RunSummary decay = f.session.LastRun();
    ASSERT_TRUE(decay.statistics);
    EXPECT_EQ(Everything(*decay.statistics), Everything(AnalyzerFitStatistics(f.session.DecayAnalyzer)));
    EXPECT_EQ(decay.constants, FreeModelConstants(f.session.DecayAnalyzer));

    ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
    const RunSummary sv = f.session.LastRun();
    ASSERT_TRUE(sv.statistics);
    EXPECT_EQ(Everything(*sv.statistics), Everything(AnalyzerFitStatistics(f.session.SternVolmerAnalyzer)));
    EXPECT_EQ(sv.constants, FreeModelConstants(f.session.SternVolmerAnalyzer));
    EXPECT_FALSE(sv.constants.empty());

    f.session.mnuCalcSternVolmer_Click();
    EXPECT_FALSE(f.session.LastRun().statistics);
    EXPECT_TRUE(f.session.LastRun().constants.empty());
  }
}

TEST(RunStatistics, AFitWhoseRowCannotBeWrittenStillHandsOutItsStatistics) {
  SessionFixture f;
  OpenExample(f, "dynamic-5ns.mrl");
  f.session.opnModel_Click(3);
  f.session.mnuNormalization_Click();
  f.TypeField(PanelField::S, "1e103");  // the radius overflows, the fit does not
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Failed);
  ASSERT_TRUE(f.session.LastRun().fitted);
  ASSERT_TRUE(f.session.LastRun().statistics);
  EXPECT_EQ(Everything(*f.session.LastRun().statistics),
            Everything(AnalyzerFitStatistics(f.session.DecayAnalyzer)));
}

// Each analysis's intervals come from its own analyzer, whichever ran last.
TEST(RunStatistics, ProfileIntervalsOnRequestAreThoseOfTheFitOfThatAnalysis) {
  SessionFixture f;
  OpenExample(f, "static-dynamic-complex.mrl");
  f.session.opnModel_Click(3);
  f.session.mnuNormalization_Click();
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  FitStatistics decay = *f.session.LastRun().statistics;
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  FitStatistics sv = *f.session.LastRun().statistics;

  f.session.AddProfileIntervals(AnalysisMethod::Decay, decay);
  f.session.AddProfileIntervals(AnalysisMethod::SternVolmer, sv);
  ASSERT_TRUE(sv.parameters.front().profile);
  EXPECT_EQ(Everything(decay), Everything(AnalyzerFitStatistics(f.session.DecayAnalyzer, {.profile = true})));
  EXPECT_EQ(Everything(sv),
            Everything(AnalyzerFitStatistics(f.session.SternVolmerAnalyzer, {.profile = true})));
}

}  // namespace
}  // namespace morlan
