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
    EXPECT_EQ(decay.model, c.model);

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

// A decay fit, then a Stern-Volmer fit, of model 3 on an example; the
// statistics each handed out.
void FitBoth(SessionFixture& f, FitStatistics& decay, FitStatistics& sv) {
  OpenExample(f, "static-dynamic-complex.mrl");
  f.session.opnModel_Click(3);
  f.session.mnuNormalization_Click();
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  decay = *f.session.LastRun().statistics;
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  sv = *f.session.LastRun().statistics;
}

// Each analysis's intervals come from its own analyzer, whichever ran last.
TEST(RunStatistics, ProfileIntervalsOnRequestAreThoseOfTheFitOfThatAnalysis) {
  SessionFixture f;
  FitStatistics decay, sv;
  ASSERT_NO_FATAL_FAILURE(FitBoth(f, decay, sv));

  EXPECT_TRUE(f.session.AddProfileIntervals(AnalysisMethod::Decay, decay));
  EXPECT_TRUE(f.session.AddProfileIntervals(AnalysisMethod::SternVolmer, sv));
  ASSERT_TRUE(sv.parameters.front().profile);
  EXPECT_EQ(Everything(decay), Everything(AnalyzerFitStatistics(f.session.DecayAnalyzer, {.profile = true})));
  EXPECT_EQ(Everything(sv),
            Everything(AnalyzerFitStatistics(f.session.SternVolmerAnalyzer, {.profile = true})));
}

// A refused command can leave its analyzer elsewhere without a new
// report: the calculation hands over the panel's model before it finds
// that model has no decay curve; the Stern-Volmer analysis its log mode
// before it finds no probe concentration. The shown statistics then get
// no intervals, which would be those of no fit.
TEST(RunStatistics, NoProfileIntervalsOnceARefusedCommandHasMovedTheAnalyzerOn) {
  SessionFixture f;
  FitStatistics decay, sv;
  ASSERT_NO_FATAL_FAILURE(FitBoth(f, decay, sv));
  const std::string decayBefore = Everything(decay), svBefore = Everything(sv);

  f.session.opnModel_Click(5);
  ASSERT_EQ(f.session.mnuCalcDecayCurve_Click(), CommandStatus::Refused);
  f.session.opnModel_Click(3);
  f.session.opnMethod_Click(1 - f.ws.settings.LogMode);
  f.TypeField(PanelField::ConcProbe, "0");
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Refused);

  EXPECT_FALSE(f.session.AddProfileIntervals(AnalysisMethod::Decay, decay));
  EXPECT_FALSE(f.session.AddProfileIntervals(AnalysisMethod::SternVolmer, sv));
  EXPECT_EQ(Everything(decay), decayBefore);
  EXPECT_EQ(Everything(sv), svBefore);
}

}  // namespace
}  // namespace morlan
