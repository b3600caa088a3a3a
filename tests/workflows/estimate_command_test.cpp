#include "workflows/estimate_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/number_text.h"
#include "fitting/stern_volmer_models.h"
#include "quenching_sheets.h"
#include "session_fixture.h"

namespace morlan {
namespace {

using test::SessionFixture;

// The desktop's steps from the start-up panel: pick the model, Estimate,
// then the specified analysis.
TEST(EstimateInitialParameters, LetsTheSternVolmerAnalysisFromTheStartUpPanelFindTheConstants) {
  SessionFixture f;
  // Multi-step quenching (model 6), the start-up panel's K of 50 four
  // times the data's.
  const ParamVector truth{0, 12, 1e8, 3e9};
  test::TypeIntensities(f, {{1, test::kTau0Ns}}, [&](double Q) {
    return SternVolmerRelation(6, truth, test::kTau0Ns * 1e-9, test::kCp, Q);
  });
  f.session.opnModel_Click(6);
  ASSERT_EQ(f.session.mnuEstimateInitialParameters_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.StatusLine(), "Initial values estimated for model 6 from the Stern-Volmer data.");
  EXPECT_TRUE(f.Messages().empty());
  EXPECT_EQ(f.ws.ResultRowEnd, 1);  // nothing written to the result table
  EXPECT_TRUE(f.session.SternVolmerAnalyzer.ReportText().empty());

  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  const ResultRecord& row = f.ws.Results[1];
  EXPECT_TRUE(test::NearFit(row.KorF, 12)) << row.KorF;
  EXPECT_TRUE(test::NearFit(row.Kq1, 1e8)) << row.Kq1;
  EXPECT_TRUE(test::NearFit(row.Kq2, 3e9)) << row.Kq2;
}

TEST(EstimateInitialParameters, ReadsTheDecayCurvesOnceTheSheetIsNormalized) {
  SessionFixture f;
  test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, 5e9);
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  ASSERT_EQ(EstimateMethod(f.ws), AnalysisMethod::Decay);
  ASSERT_EQ(f.session.mnuEstimateInitialParameters_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.StatusLine(), "Initial values estimated for model 1 from the decay curves.");
  EXPECT_TRUE(test::NearFit(LeadingNumber(f.ws.panel.Text(PanelField::kq2)), 5e9))
      << f.ws.panel.Text(PanelField::kq2);
  EXPECT_EQ(f.ws.panel.Text(PanelField::K), "50");  // model 1 has no K
}

TEST(EstimateInitialParameters, RefusesWithTheAnalysesMessagesAndChangesNoField) {
  struct Case {
    AnalysisMethod method;
    int model;
    const char* message;
  };
  const Case cases[] = {
      {AnalysisMethod::SternVolmer, 1, "You must input intensity data."},
      {AnalysisMethod::Decay, 1, "Please Normalize the data."},
  };
  for (const Case& c : cases) {
    SessionFixture f;
    f.session.opnModel_Click(c.model);
    EXPECT_EQ(f.session.EstimateInitialParameters(c.method), CommandStatus::Refused);
    ASSERT_FALSE(f.Messages().empty());
    EXPECT_EQ(f.Messages().back(), c.message);
    EXPECT_EQ(f.ws.panel.Text(PanelField::kq2), "1e+6");
    EXPECT_TRUE(f.session.StatusLine().empty());
  }
}

TEST(EstimateInitialParameters, LeavesAHeldConstantsFieldAsItIs) {
  SessionFixture f;
  test::TypeIntensities(f, {{1, test::kTau0Ns}},
                        [](double Q) { return (1 + 12 * Q) * (1 + 3e9 * 5e-9 * Q); });
  f.session.opnModel_Click(3);
  f.session.Check1_Click(1);
  f.session.FieldEdited(PanelField::kq2, "3e9");
  ASSERT_EQ(f.session.mnuEstimateInitialParameters_Click(), CommandStatus::Done);
  EXPECT_EQ(f.ws.panel.Text(PanelField::kq2), "3e9");
  EXPECT_NE(f.ws.panel.Text(PanelField::K), "50");
}

// Multi-step quenching (model 6) on exact Stern-Volmer data.
void TypeModelSixIntensities(SessionFixture& f) {
  const ParamVector truth{0, 12, 1e8, 3e9};
  test::TypeIntensities(f, {{1, test::kTau0Ns}}, [&](double Q) {
    return SternVolmerRelation(6, truth, test::kTau0Ns * 1e-9, test::kCp, Q);
  });
  f.session.opnModel_Click(6);
}

// The panel's Iteration once made the estimate's own runs as long as the
// analysis could run (1e15: without end); they stop at their own bound
// and give what a limit of that bound gives.
TEST(EstimateInitialParameters, EndsWhateverThePanelsIterationLimitAndNoTolerance) {
  std::vector<std::string> texts;
  for (const char* limit : {"300", "1e15"}) {
    SessionFixture f;
    TypeModelSixIntensities(f);
    f.TypeField(PanelField::Iteration, limit);
    f.TypeField(PanelField::Tolerance, "0");
    int steps = 0;
    f.session.estimateProgress = [&steps](int n) { steps = n; };
    ASSERT_EQ(f.session.mnuEstimateInitialParameters_Click(), CommandStatus::Done) << limit;
    EXPECT_GT(steps, 0) << "the estimate reports that it goes on";
    texts.push_back(f.ws.panel.Text(PanelField::K) + " " + f.ws.panel.Text(PanelField::kq1) + " " +
                    f.ws.panel.Text(PanelField::kq2));
  }
  EXPECT_EQ(texts[0], texts[1]);
}

// STOP (and Quit, and morlan-batch's time limit, which press it) ends the
// estimate at its next step with nothing written, whichever stage it is in.
TEST(EstimateInitialParameters, StopEndsItWithTheFieldsAsTheyWere) {
  SessionFixture probe;
  TypeModelSixIntensities(probe);
  int total = 0;
  probe.session.estimateProgress = [&total](int n) { total = n; };
  ASSERT_EQ(probe.session.mnuEstimateInitialParameters_Click(), CommandStatus::Done);
  ASSERT_GT(total, 2);
  for (const int at : {1, total / 2, total}) {
    SessionFixture f;
    TypeModelSixIntensities(f);
    const std::string before =
        f.ws.panel.Text(PanelField::K) + f.ws.panel.Text(PanelField::kq1) + f.ws.panel.Text(PanelField::kq2);
    int pumped = 0;
    f.views.pump.onPump = [&pumped] { ++pumped; };
    f.session.estimateProgress = [&f, at](int n) {
      if (n == at) f.session.cmdStopEstimate_Click();
    };
    EXPECT_EQ(f.session.mnuEstimateInitialParameters_Click(), CommandStatus::Refused) << at;
    EXPECT_EQ(f.session.StatusLine(), kEstimateStoppedLine);
    EXPECT_EQ(
        f.ws.panel.Text(PanelField::K) + f.ws.panel.Text(PanelField::kq1) + f.ws.panel.Text(PanelField::kq2),
        before);
    EXPECT_TRUE(f.Messages().empty());
    EXPECT_GE(pumped, 1) << "events ran meanwhile";
    EXPECT_FALSE(f.session.FitRunning());
  }
  // The next estimate runs to its end again.
  probe.session.estimateProgress = nullptr;
  EXPECT_EQ(probe.session.mnuEstimateInitialParameters_Click(), CommandStatus::Done);
}

TEST(EstimateText, KeepsEightDigitsWithAPoint) {
  EXPECT_EQ(EstimateText(12.3456789012), "12.345679");
  EXPECT_EQ(EstimateText(2.5e9), "2.5e+09");
}

}  // namespace
}  // namespace morlan
