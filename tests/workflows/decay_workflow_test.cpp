#include "workflows/decay_workflow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fitting/gauss_newton.h"
#include "quenching_sheets.h"
#include "session_fixture.h"
#include "workflows/result_table.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

using test::Component;
using test::NearFit;
using test::ReportLines;
using test::SessionFixture;

constexpr double kKq2 = 5e9;  // M-1 s-1

// A normalized sheet of dynamic quenching by kq2 = 5e9 of a 5 ns decay.
void NormalizedDynamicSheet(SessionFixture& f) {
  test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, kKq2);
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  f.TypeField(PanelField::kq2, "1e9");
}

TEST(DecayCurveAnalysis, RecoversDynamicQuenchingAndRecordsTheRow) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  EXPECT_TRUE(f.Messages().empty());

  const ResultRecord& rec = f.ws.Results[1];
  EXPECT_EQ(rec.Method, "Decay");
  EXPECT_EQ(rec.Model, 1);
  EXPECT_TRUE(NearFit(rec.Kq2, kKq2)) << rec.Kq2;
  EXPECT_EQ(rec.Error, "OK");
  EXPECT_NEAR(rec.R2, 1, 1e-9);
  EXPECT_NEAR(rec.R, CalcRadius(f.session.DecayAnalyzer.getK(), 0.82), 1e-12);
  EXPECT_EQ(f.ResultRow(1), (std::vector<std::string>{"Decay", " 1", "", "", "5.e+9", "", "0.", "OK", ""}));
  EXPECT_EQ(f.Result(2, 0), ">");
  EXPECT_EQ(f.ws.ResultCursor, 2);
  EXPECT_EQ(f.ws.ResultRowEnd, 2);

  const std::vector<std::string> lines = ReportLines(f.session.LastRun().report);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Model  1");
  EXPECT_EQ(lines[1], "kq2 :\t5.e+9");
  EXPECT_EQ(lines[3], "R2\t1.");
  EXPECT_EQ(f.session.LastRun().status, CommandStatus::Done);
  EXPECT_TRUE(f.session.LastRun().fitted);
  EXPECT_GT(f.session.LastRun().iterations, 0);
  EXPECT_EQ(f.session.LastRun().verdict, "OK");
  EXPECT_EQ(f.session.LastRun().resultRow, 1);

  // The analyzer window is placed, then shown again with its report.
  const RecordingWindow& analyzer = f.views.decayAnalyzer.window;
  EXPECT_TRUE(analyzer.visible);
  EXPECT_EQ(analyzer.rect.top, 5000);
  EXPECT_EQ(analyzer.rect.left, 7000);
  EXPECT_EQ(analyzer.rect.width, 4250);
  EXPECT_EQ(analyzer.rect.height, 3200);
  EXPECT_GE(analyzer.focuses, 2);
  EXPECT_TRUE(f.ws.panel.DecayAnalysisEnabled());
  EXPECT_FALSE(f.session.FitRunning());
}

TEST(DecayCurveAnalysis, DrawsBothPlotsAndTabulatesTheFittedCurves) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  f.session.mnuDecayCurveAnalysis_Click();

  EXPECT_EQ(f.views.graph1Window.Caption(), "Decay Curves");
  EXPECT_EQ(f.views.graph2Window.Caption(), "Deviation from fitting curves(%)");
  EXPECT_TRUE(f.views.graph2Window.visible);
  EXPECT_EQ(f.views.graph2Window.rect.top, 5000);
  EXPECT_EQ(f.views.graph2Window.rect.left, 1000);
  EXPECT_EQ(f.views.graph2Window.rect.width, 5000);

  const SpreadSheet& table = f.session.SpreadSheet2;
  EXPECT_EQ(f.views.table2Window.Caption(), "Decay Curve (Fitting)");
  EXPECT_TRUE(f.views.table2Window.visible);
  EXPECT_EQ(table.Grid().Rows(), 51);
  EXPECT_EQ(table.StoredText(0, 1), "0.00e+00");
  EXPECT_EQ(table.StoredText(0, 4), "4.00e-02");
  EXPECT_EQ(table.StoredText(1, 2), "1.e+0");
  // The fitted decay of the 0.01 M column at the table's last sample
  // matches the rebuilt one in the experimental table.
  EXPECT_EQ(table.StoredText(50, 2), f.session.SpreadSheet1.StoredText(50, 2));
}

TEST(DecayCurveAnalysis, RecoversComplexFormationConstants) {
  SessionFixture f;
  test::TypeComplexFormationDecays(f, 50, 1e9, kKq2);
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  f.session.opnModel_Click(2);
  f.TypeField(PanelField::K, "40");
  f.TypeField(PanelField::kq1, "8e8");
  f.TypeField(PanelField::kq2, "4e9");
  f.TypeField(PanelField::Tolerance, "1e-8");
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);

  const ResultRecord& rec = f.ws.Results[1];
  EXPECT_EQ(rec.Error, "OK");
  EXPECT_TRUE(NearFit(rec.KorF, 50)) << rec.KorF;
  EXPECT_TRUE(NearFit(rec.Kq1, 1e9)) << rec.Kq1;
  EXPECT_TRUE(NearFit(rec.Kq2, kKq2)) << rec.Kq2;
  EXPECT_EQ(f.Result(1, 2), "5.e+1");
  EXPECT_EQ(f.Result(1, 3), "1.e+9");
  EXPECT_EQ(f.Result(1, 4), "5.e+9");
  EXPECT_EQ(f.Result(1, 8), "");  // model 2 has no radius column
  EXPECT_NEAR(rec.R, CalcRadius(rec.KorF, 0.82), 1e-12);
}

TEST(DecayCurveAnalysis, TwoSiteModelRecordsFAndBothRateConstants) {
  SessionFixture f;
  test::TypeTwoSiteDecays(f, 0.5, 2e9, 8e9);
  f.session.opnModel_Click(12);
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  f.TypeField(PanelField::F, "0.4");
  f.TypeField(PanelField::kq1, "1.5e9");
  f.TypeField(PanelField::kq2, "6e9");
  f.TypeField(PanelField::Tolerance, "1e-8");
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);

  const ResultRecord& rec = f.ws.Results[1];
  EXPECT_TRUE(NearFit(rec.KorF, 0.5)) << rec.KorF;
  EXPECT_EQ(rec.KorF, f.session.DecayAnalyzer.getF());
  EXPECT_TRUE(NearFit(rec.Kq2, 2e9)) << rec.Kq2;
  EXPECT_TRUE(NearFit(rec.Kq22, 8e9)) << rec.Kq22;
  EXPECT_EQ(f.Result(1, 2), "5.e-1");
  EXPECT_EQ(f.Result(1, 4), "2.e+9");
  EXPECT_EQ(f.Result(1, 5), "8.e+9");
  const std::vector<std::string> lines = ReportLines(f.session.LastRun().report);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Model  12");
  EXPECT_EQ(lines[1], "F :\t5.e-1");
  EXPECT_EQ(lines[2], "kq2 :\t2.e+9");
  EXPECT_EQ(lines[3], "kq22 :\t8.e+9");
}

TEST(DecayCurveAnalysis, ThreeComponentReferenceIsQuenchedAsAWhole) {
  SessionFixture f;
  test::TypeDynamicDecays(f, {{0.5, 2}, {0.3, 5}, {0.2, 10}}, kKq2);
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  EXPECT_EQ(f.ws.GetCellText(3, 2), ".5");
  f.TypeField(PanelField::kq2, "1e9");
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  EXPECT_TRUE(NearFit(f.ws.Results[1].Kq2, kKq2)) << f.ws.Results[1].Kq2;
  EXPECT_EQ(f.ws.Results[1].Error, "OK");
}

TEST(DecayCurveCommands, RefuseBeforeNormalization) {
  SessionFixture f;
  test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, kKq2);
  EXPECT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Refused);
  EXPECT_EQ(f.session.mnuCalcDecayCurve_Click(), CommandStatus::Refused);
  EXPECT_EQ(f.Messages(),
            (std::vector<std::string>{"Please Normalize the data.", "Please Normalize the data."}));
  EXPECT_FALSE(f.views.decayAnalyzer.window.visible);
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  EXPECT_EQ(f.Result(1, 0), "");
}

// A message box that notes whether the decay analyzer window was visible
// when each message came.
struct VisibilityAtMessage : MessageBox {
  const RecordingWindow* analyzer = nullptr;
  std::vector<std::pair<std::string, bool>> shown;
  void Show(const std::string& text) override { shown.emplace_back(text, analyzer->visible); }
};

TEST(DecayCurveCommands, RefuseModelsWithoutDecayForm) {
  for (const auto& [model, message] : {std::pair{5, "Model 5 cannot be analyzed with decay curves."},
                                       std::pair{9, "Model 9 cannot be analyzed with decay curves."}}) {
    VisibilityAtMessage box;
    SessionFixture f(test::WithMessages(&box));
    box.analyzer = &f.views.decayAnalyzer.window;
    NormalizedDynamicSheet(f);
    f.session.opnModel_Click(model);

    EXPECT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Refused);
    EXPECT_EQ(f.session.mnuCalcDecayCurve_Click(), CommandStatus::Refused);
    // The analysis refuses before placing its window, the calculation after showing it.
    EXPECT_EQ(box.shown, (std::vector<std::pair<std::string, bool>>{{message, false}, {message, true}}));
    EXPECT_EQ(f.ws.ResultRowEnd, 1);
    EXPECT_EQ(f.session.SpreadSheet2.StoredText(0, 1), "");
  }
}

TEST(DecayCurveAnalysis, KeepsOtherRunsOutWhileTheFitRuns) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  test::TypeIntensities(f, {{1, test::kTau0Ns}}, [](double Q) { return 1 + kKq2 * 5e-9 * Q; });
  std::vector<bool> commandEnabled, running;
  std::vector<CommandStatus> inner;
  f.views.pump.onPump = [&] {
    commandEnabled.push_back(f.ws.panel.DecayAnalysisEnabled());
    running.push_back(f.session.FitRunning());
    if (inner.empty()) {
      inner.push_back(f.session.mnuDecayCurveAnalysis_Click());
      inner.push_back(f.session.mnuSternVolmerAnalysis_Click());
      inner.push_back(f.session.mnuCalcDecayCurve_Click());
      inner.push_back(f.session.mnuCalcSternVolmer_Click());
      inner.push_back(f.session.mnuNormalization_Click());
    }
  };
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);

  ASSERT_FALSE(commandEnabled.empty());
  EXPECT_EQ(commandEnabled, std::vector<bool>(commandEnabled.size(), false));
  EXPECT_EQ(running, std::vector<bool>(running.size(), true));
  EXPECT_EQ(inner, std::vector<CommandStatus>(5, CommandStatus::Refused));
  EXPECT_EQ(f.Messages(), std::vector<std::string>(5, kFitRunningMessage));
  EXPECT_TRUE(f.ws.panel.DecayAnalysisEnabled());
  EXPECT_FALSE(f.session.FitRunning());
  EXPECT_EQ(f.ws.ResultRowEnd, 2);  // one result, from the outer run
  EXPECT_EQ(f.ws.Results[1].Method, "Decay");
  EXPECT_TRUE(NearFit(f.ws.Results[1].Kq2, kKq2));
}

TEST(DecayCurveAnalysis, StopEndsTheFitAfterTheIterationInProgress) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  f.views.pump.onPump = [&] { f.session.DecayAnalyzer.cmdSTOP_Click(); };
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.LastRun().iterations, 1);
  EXPECT_EQ(f.ws.Results[1].Error, "OK");
  EXPECT_EQ(f.ws.ResultRowEnd, 2);
}

TEST(DecayCurveAnalysis, HandsTheRoundedIterationLimitToTheAnalyzer) {
  for (const auto& [text, limit] : {std::pair{"2.5", 2}, std::pair{"3.5", 4}}) {
    SessionFixture f;
    NormalizedDynamicSheet(f);
    f.TypeField(PanelField::Iteration, text);
    f.TypeField(PanelField::Tolerance, "1e-15");
    ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
    EXPECT_EQ(f.session.DecayAnalyzer.SolverState().IterationLimit, limit);
    EXPECT_EQ(f.session.LastRun().iterations, limit + 1);
    EXPECT_EQ(f.Result(1, 7), "not satisfied");
    const std::vector<std::string> lines = ReportLines(f.session.LastRun().report);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5], "Tolerance has not been satisfied.");
  }
}

TEST(AnalysisCommands, TheTwentiethResultSendsTheCursorBackAndTheNextOverwritesRowOne) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  f.TypeField(PanelField::Iteration, "0");  // one iteration per run keeps this quick
  for (int i = 1; i <= 19; ++i) ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.ws.ResultCursor, 20);
  EXPECT_EQ(f.Result(20, 0), ">");

  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.LastRun().resultRow, 20);
  EXPECT_EQ(f.ws.ResultRowEnd, 21);
  EXPECT_EQ(f.ws.ResultCursor, 1);
  EXPECT_EQ(f.Result(20, 0), "Decay");
  EXPECT_EQ(f.Result(1, 0), ">");
  EXPECT_EQ(f.Result(1, 1), " 1");

  test::TypeIntensities(f, {{1, test::kTau0Ns}}, [](double Q) { return 1 + kKq2 * 5e-9 * Q; });
  f.session.opnModel_Click(3);
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.LastRun().resultRow, 1);
  EXPECT_EQ(f.ws.Results[1].Method, "SV");
  EXPECT_EQ(f.ws.ResultRowEnd, 21);
  EXPECT_EQ(f.ws.ResultCursor, 2);
  EXPECT_EQ(f.Result(1, 0), "SV");
  EXPECT_EQ(f.Result(1, 1), " 3");
  EXPECT_EQ(f.Result(2, 0), ">");
  EXPECT_EQ(f.Result(20, 0), "Decay");
}

TEST(DecayCurveAnalysis, AResultThatIsNotANumberWritesNoRow) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  f.TypeField(PanelField::S, "1e103");  // the radius overflows (s cubed)
  EXPECT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Failed);
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kArithmeticMessage});
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  EXPECT_EQ(f.ws.ResultCursor, 1);
  EXPECT_EQ(f.ws.Results[1], ResultRecord{});
  EXPECT_EQ(f.Result(1, 0), "");
  EXPECT_FALSE(f.views.graph2Window.visible);
  EXPECT_EQ(f.session.LastRun().status, CommandStatus::Failed);
  EXPECT_TRUE(f.ws.panel.DecayAnalysisEnabled());
  EXPECT_FALSE(f.session.FitRunning());
}

// K = 0 in log mode 0 makes model 2's free concentration 0/0 at every
// parameter set the fit tries: there is no result to show.
TEST(DecayCurveAnalysis, AFitWithoutAFiniteResidualSumFailsWithoutARow) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  f.session.opnModel_Click(2);
  f.session.opnMethod_Click(0);
  f.TypeField(PanelField::K, "0");
  EXPECT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Failed);
  EXPECT_EQ(f.Messages(), (std::vector<std::string>{kResidualFaultMessage, kArithmeticMessage}));
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  EXPECT_EQ(f.Result(1, 0), "");
  EXPECT_FALSE(f.views.graph2Window.visible);
  EXPECT_FALSE(f.views.table2Window.visible);
  const std::vector<std::string> lines = ReportLines(f.session.LastRun().report);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[5], "R2\t");
  EXPECT_EQ(lines[6], "χ2\t");
}

TEST(CalcDecayCurve, DrawsThePanelsCurvesWithoutAResultRow) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  f.TypeField(PanelField::kq2, "4e9");
  ASSERT_EQ(f.session.mnuCalcDecayCurve_Click(), CommandStatus::Done);

  EXPECT_TRUE(f.Messages().empty());
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  EXPECT_EQ(f.Result(1, 0), "");
  EXPECT_FALSE(f.session.LastRun().fitted);
  // Before any analysis the analyzer works in log mode 0.
  EXPECT_EQ(f.session.DecayAnalyzer.SolverState().LogMode, 0);
  const std::vector<std::string> lines = ReportLines(f.session.LastRun().report);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "kq2 :\t4.e+9");
  EXPECT_EQ(lines[2], "Exe num. :  0");
  EXPECT_EQ(f.session.LastRun().verdict, "OK");
  EXPECT_EQ(f.views.table2Window.Caption(), "Decay Curve (Calculation)");
  EXPECT_EQ(f.views.graph1Window.Caption(), "Decay Curves");
  EXPECT_EQ(f.views.graph2Window.Caption(), "Deviation from fitting curves(%)");
  EXPECT_TRUE(f.views.decayAnalyzer.window.visible);
  EXPECT_EQ(f.session.SpreadSheet2.StoredText(0, 2), "1.00e-02");
}

TEST(CalcDecayCurve, EndsWithAMessageWhenTheModelCannotBeEvaluated) {
  SessionFixture f;
  NormalizedDynamicSheet(f);
  f.session.opnModel_Click(2);
  f.TypeField(PanelField::K, "0");  // log mode 0: the free concentration divides by K
  EXPECT_EQ(f.session.mnuCalcDecayCurve_Click(), CommandStatus::Failed);
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kArithmeticMessage});
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  EXPECT_FALSE(f.session.FitRunning());
}

}  // namespace
}  // namespace morlan
