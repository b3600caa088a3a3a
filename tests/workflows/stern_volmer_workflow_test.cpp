#include "workflows/stern_volmer_workflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <string>
#include <vector>

#include "core/number_pattern.h"
#include "fitting/analyzer_statistics.h"
#include "fitting/gauss_newton.h"
#include "quenching_sheets.h"
#include "session_fixture.h"
#include "workflows/result_table.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

using test::Component;
using test::kTau0Ns;
using test::NearFit;
using test::ReportLines;
using test::SessionFixture;

constexpr double kTimeTol = 1e-24;  // s
constexpr double kKq2 = 5e9;        // M-1 s-1
constexpr double kTau0 = kTau0Ns * 1e-9;

void DynamicSheet(SessionFixture& f) {
  test::TypeIntensities(f, {{1, kTau0Ns}}, [](double Q) { return 1 + kKq2 * kTau0 * Q; });
  f.TypeField(PanelField::kq2, "1e9");
}

TEST(SternVolmerAnalysis, RecoversDynamicQuenchingAndRecordsTheRow) {
  SessionFixture f;
  DynamicSheet(f);
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  EXPECT_TRUE(f.Messages().empty());

  const ResultRecord& rec = f.ws.Results[1];
  EXPECT_EQ(rec.Method, "SV");
  EXPECT_EQ(rec.Model, 1);
  EXPECT_TRUE(NearFit(rec.Kq2, kKq2)) << rec.Kq2;
  EXPECT_EQ(rec.Error, "OK");
  EXPECT_NEAR(rec.R2, 1, 1e-9);
  EXPECT_EQ(f.ResultRow(1), (std::vector<std::string>{"SV", " 1", "", "", "5.e+9", "", "0.", "OK", ""}));
  EXPECT_EQ(f.Result(2, 0), ">");

  // Ratios Phi(1) / Phi(c) against Qtotal, the 0 M column as point 1.
  EXPECT_EQ(f.ws.DataColumns[1].PhiRatio, 1);
  EXPECT_NEAR(f.ws.DataColumns[4].PhiRatio, 1 + kKq2 * kTau0 * 0.04, 1e-9);
  EXPECT_EQ(f.ws.QtotalMax, 0.04);
  EXPECT_NEAR(f.ws.PhiRatioMax, 2, 1e-9);
  EXPECT_NEAR(f.session.SternVolmerAnalyzer.TauZero(), kTau0, kTimeTol);
  EXPECT_EQ(f.session.SternVolmerAnalyzer.Datanumber(), 4);

  const std::vector<std::string> lines = ReportLines(f.session.LastRun().report);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Model  1");
  EXPECT_EQ(lines[1], "kq2 :\t5.e+9");
  EXPECT_EQ(lines[3], "R2\t1.");
  EXPECT_EQ(lines[4].substr(0, 3), "Se\t");
  EXPECT_TRUE(f.views.sternVolmerAnalyzer.window.visible);
  EXPECT_EQ(f.views.sternVolmerAnalyzer.window.rect.left, 7000);
}

TEST(SternVolmerAnalysis, DrawsThePlotAndTabulatesTheCurve) {
  SessionFixture f;
  DynamicSheet(f);
  f.views.table2Window.rect = {700, 800, 4500, 2500};
  f.session.mnuSternVolmerAnalysis_Click();

  EXPECT_EQ(f.views.graph2Window.Caption(), "Stern-Volmer Plot");
  EXPECT_TRUE(f.views.graph2Window.visible);
  EXPECT_EQ(f.views.graph2Window.rect.top, 5000);
  EXPECT_EQ(f.views.graph2Window.rect.left, 1000);
  EXPECT_EQ(f.views.graph2Window.rect.height, 5000 + kStripHeight);

  EXPECT_EQ(f.views.table2Window.Caption(), "Stern-Volmer (Fitting)");
  EXPECT_TRUE(f.views.table2Window.visible);
  EXPECT_EQ(f.views.table2Window.rect.top, 700);
  EXPECT_EQ(f.views.table2Window.rect.width, 4500);
  EXPECT_EQ(f.views.table2Window.rect.height, 2500);
  const SpreadSheet& table = f.session.SpreadSheet2;
  EXPECT_EQ(table.Grid().Rows(), 100);
  EXPECT_EQ(table.StoredText(0, 0), "");
  EXPECT_EQ(table.StoredText(1, 1), "1.e+0");  // the ratio at q = 0
  EXPECT_EQ(table.StoredText(5, 0), "4.e-3");  // steps of 1e-3 M
  EXPECT_EQ(table.StoredText(5, 1), "1.1e+0");
}

TEST(SternVolmerAnalysis, RecoversStaticAndDynamicQuenchingWithComplexFormation) {
  constexpr double K = 50;
  SessionFixture f;
  test::TypeIntensities(f, {{1, kTau0Ns}}, [](double Q) {
    const double Qf = test::FreeQuencher(K, Q, test::kCp);
    return (1 + K * Qf) * (1 + kKq2 * kTau0 * Qf);
  });
  f.session.opnModel_Click(3);
  f.TypeField(PanelField::K, "30");
  f.TypeField(PanelField::kq2, "2e9");
  f.TypeField(PanelField::Tolerance, "1e-10");
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);

  const ResultRecord& rec = f.ws.Results[1];
  EXPECT_TRUE(NearFit(rec.KorF, K)) << rec.KorF;
  EXPECT_TRUE(NearFit(rec.Kq2, kKq2)) << rec.Kq2;
  EXPECT_EQ(f.Result(1, 2), "5.e+1");
  EXPECT_EQ(f.Result(1, 4), "5.e+9");
  EXPECT_EQ(f.Result(1, 8), "");  // model 3 shows no radius
  EXPECT_NEAR(rec.R, CalcRadius(rec.KorF, 0.82), 1e-12);
}

TEST(SternVolmerAnalysis, TwoSiteModelRecordsFAndBothRateConstants) {
  constexpr double F = 0.5, kq1 = 2e9, kq2 = 8e9;
  SessionFixture f;
  test::TypeIntensities(f, {{1, kTau0Ns}}, [](double Q) {
    const double fr = 1 / (1 + F), g = 1 - fr;
    return (1 + kq1 * kTau0 * Q) * (1 + kq2 * kTau0 * Q) / (1 + (g * kq1 + fr * kq2) * kTau0 * Q);
  });
  f.session.opnModel_Click(12);
  f.TypeField(PanelField::F, "0.4");
  f.TypeField(PanelField::kq1, "1.5e9");
  f.TypeField(PanelField::kq2, "6e9");
  f.TypeField(PanelField::Tolerance, "1e-12");
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);

  const ResultRecord& rec = f.ws.Results[1];
  EXPECT_TRUE(NearFit(rec.KorF, F)) << rec.KorF;
  EXPECT_TRUE(NearFit(rec.Kq2, kq1)) << rec.Kq2;
  EXPECT_TRUE(NearFit(rec.Kq22, kq2)) << rec.Kq22;
  EXPECT_EQ(f.Result(1, 2), "5.e-1");
  EXPECT_EQ(f.Result(1, 4), "2.e+9");
  EXPECT_EQ(f.Result(1, 5), "8.e+9");
}

TEST(SternVolmerAnalysis, KeepsTheLifetimeRatiosAndTheTwoSiteFractionForTheFiguresViews) {
  SessionFixture f;
  DynamicSheet(f);
  // Column 3 gets lifetimes quenched to two thirds of tau0.
  f.ws.SetCellText(2, 3, "1");
  f.ws.SetCellText(3, 3, "1");
  f.ws.SetCellText(4, 3, test::Typed(kTau0Ns * 2 / 3));
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  const QuenchingData& q = f.session.Graph2.PlotFigure().quenching;
  ASSERT_EQ(q.concentration.size(), 4u);
  EXPECT_EQ(q.intensityRatio[3], f.ws.DataColumns[4].PhiRatio);
  ASSERT_EQ(q.lifetimeRatio.size(), 4u);
  EXPECT_EQ(q.lifetimeRatio[0], 1);
  EXPECT_NEAR(q.lifetimeRatio[2], 1.5, 1e-9);   // tau typed to 15 digits
  EXPECT_TRUE(std::isnan(q.lifetimeRatio[1]));  // intensities only
  EXPECT_TRUE(std::isnan(q.twoSiteF));

  f.session.opnModel_Click(13);
  f.TypeField(PanelField::F, "0.5");
  ASSERT_EQ(f.session.mnuCalcSternVolmer_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.Graph2.PlotFigure().quenching.twoSiteF, f.session.SternVolmerAnalyzer.getF());
}

TEST(SternVolmerAnalysis, TheConcentrationUnitChangesTheFiguresAndTheCsvButNotTheCells) {
  SessionFixture f;
  DynamicSheet(f);
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  const std::string cell = f.session.SpreadSheet2.StoredText(2, 0);
  f.session.opnConcentrationUnit_Click(1);
  EXPECT_EQ(f.session.Graph2.PlotFigure().unit, ConcentrationUnit::mM);
  EXPECT_EQ(f.session.Graph1.PlotFigure().unit, ConcentrationUnit::mM);
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.SpreadSheet2.StoredText(2, 0), cell);
  const std::string csv = f.session.SpreadSheet2.CsvText();
  EXPECT_EQ(csv.substr(0, csv.find(',')), "[Q] / mM");
  EXPECT_EQ(f.ws.GetCellText(1, 2), test::Typed(0.01));  // the sheet stays in M
  f.session.opnConcentrationUnit_Click(3);               // no such unit
  EXPECT_EQ(f.ws.settings.ShownConcentrationUnit, ConcentrationUnit::mM);
}

TEST(SternVolmerAnalysis, UsesTheAmplitudeWeightedLifetimeOfAThreeComponentReference) {
  SessionFixture f;
  constexpr double tau0 = 6e-9;  // (2*4 + 1*8 + 1*8) / (2 + 1 + 1) ns
  test::TypeIntensities(f, {{2, 4}, {1, 8}, {1, 8}}, [](double Q) { return 1 + kKq2 * tau0 * Q; });
  f.TypeField(PanelField::kq2, "1e9");
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  EXPECT_NEAR(f.session.SternVolmerAnalyzer.TauZero(), tau0, kTimeTol);
  EXPECT_TRUE(NearFit(f.ws.Results[1].Kq2, kKq2)) << f.ws.Results[1].Kq2;
}

TEST(SternVolmerAnalysis, ReportsAnIterationLimitThatWasHit) {
  // txtIteration is rounded halves to even: 2.5 gives the limit 2, 3.5 the
  // limit 4; the run that exceeds the limit has made limit + 1 iterations.
  for (const auto& [text, limit] : {std::pair{"2.5", 2}, std::pair{"3.5", 4}}) {
    SessionFixture f;
    DynamicSheet(f);
    f.TypeField(PanelField::Iteration, text);
    f.TypeField(PanelField::Tolerance, "1e-15");
    ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);

    EXPECT_EQ(f.ws.input.InputIteration, limit);
    EXPECT_EQ(f.session.LastRun().analyzerStatus, 2);
    EXPECT_EQ(f.session.LastRun().iterations, limit + 1);
    EXPECT_EQ(f.ws.Results[1].Error, "not satisfied");
    EXPECT_EQ(f.Result(1, 7), "not satisfied");
    const std::vector<std::string> lines = ReportLines(f.session.LastRun().report);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "Exe num. :  " + std::to_string(limit + 1));
    EXPECT_EQ(lines[5], "Tolerance has not been satisfied.");
    EXPECT_EQ(lines[6], "Please increase the iteration.");
  }
}

TEST(SternVolmerAnalysis, FitsTheSinglePointOfAZeroColumnOnlySheet) {
  SessionFixture f;
  f.TypeColumn(1, 0, {{1, kTau0Ns}}, 1);
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.ws.DataCount, 1);
  EXPECT_EQ(f.ws.QtotalMax, 1);  // a usable scale for the plot and table
  EXPECT_EQ(f.ws.Results[1].Method, "SV");
  EXPECT_EQ(f.ws.Results[1].Error, "OK");
  EXPECT_EQ(f.ws.Results[1].R2, 1);  // the model meets the point (0, 1)
  EXPECT_EQ(f.session.SpreadSheet2.StoredText(1, 0), ".e+0");
  EXPECT_EQ(f.session.SpreadSheet2.StoredText(2, 0), "1.e-1");
  EXPECT_TRUE(f.Messages().empty());
}

TEST(SternVolmerAnalysis, RefusesAnotherFitWhileItRuns) {
  SessionFixture f;
  test::TypeDynamicDecays(f, {{1, kTau0Ns}}, kKq2);
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  DynamicSheet(f);
  std::vector<CommandStatus> inner;
  f.views.pump.onPump = [&] {
    if (inner.empty()) {
      inner.push_back(f.session.mnuDecayCurveAnalysis_Click());
      inner.push_back(f.session.mnuSternVolmerAnalysis_Click());
    }
  };
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(inner, std::vector<CommandStatus>(2, CommandStatus::Refused));
  EXPECT_EQ(f.Messages(), std::vector<std::string>(2, kFitRunningMessage));
  EXPECT_EQ(f.ws.ResultRowEnd, 2);
  EXPECT_EQ(f.ws.Results[1].Method, "SV");
  EXPECT_FALSE(f.session.FitRunning());
}

struct RefusalCase {
  const char* name;
  void (*type)(SessionFixture&);
  std::vector<std::string> messages;
};

TEST(SternVolmerCommands, RefuseUnusableSheetsAndPanels) {
  const std::vector<RefusalCase> cases = {
      {"empty sheet", [](SessionFixture&) {}, {kIntensityDataMessage}},
      {"first column not at 0 M",
       [](SessionFixture& f) { f.ws.SetCellText(1, 1, "0.005"); },
       {kZeroConcentrationFirstMessage, kIntensityDataMessage}},
      {"no intensity in column 3",
       [](SessionFixture& f) { f.ws.SetCellText(9, 3, "0"); },
       {kIntensityDataMessage}},
      {"zero lifetime in column 1",
       [](SessionFixture& f) { f.ws.SetCellText(4, 1, "0"); },
       {kIntensityDataMessage}},
      {"four components in column 1",
       [](SessionFixture& f) { f.ws.SetCellText(2, 1, "4"); },
       {"Please input 1, 2 or 3 as Component in column 1.", kIntensityDataMessage}},
      {"probe concentration 0",
       [](SessionFixture& f) { f.TypeField(PanelField::ConcProbe, "0"); },
       {kProbeConcentrationMessage}},
      {"amplitudes of column 1 adding up to zero",
       [](SessionFixture& f) {
         f.TypeColumn(1, 0, {{1, 4}, {-1, 6}}, 1);
       },
       {"The amplitudes in column 1 add up to zero."}},
  };
  for (const RefusalCase& c : cases) {
    for (const bool analysis : {true, false}) {
      SessionFixture f;
      if (std::string(c.name) != "empty sheet") DynamicSheet(f);
      c.type(f);
      const CommandStatus status =
          analysis ? f.session.mnuSternVolmerAnalysis_Click() : f.session.mnuCalcSternVolmer_Click();
      EXPECT_EQ(status, CommandStatus::Refused) << c.name;
      EXPECT_EQ(f.Messages(), c.messages) << c.name;
      EXPECT_FALSE(f.views.graph2Window.visible) << c.name;
      EXPECT_EQ(f.ws.ResultRowEnd, 1) << c.name;
      EXPECT_EQ(f.session.SternVolmerAnalyzer.DataWritable(), false) << c.name;
    }
  }
}

TEST(SternVolmerAnalysis, AFitWithoutAFiniteResidualSumFailsWithoutARow) {
  SessionFixture f;
  DynamicSheet(f);
  f.session.opnModel_Click(2);
  f.session.opnMethod_Click(0);
  f.TypeField(PanelField::K, "0");  // the free concentration is 0/0 wherever the fit goes
  EXPECT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Failed);
  EXPECT_EQ(f.Messages(), (std::vector<std::string>{kResidualFaultMessage, kArithmeticMessage}));
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  EXPECT_EQ(f.Result(1, 0), "");
  EXPECT_FALSE(f.views.graph2Window.visible);
  EXPECT_FALSE(f.views.table2Window.visible);
}

// Model 9 is exp(K x / (1 + K Cp)). Data made with K = 1000 and a start at
// K = 1: the first step overshoots so far that the relation overflows, and
// the fit ends at the last parameters with a finite residual sum.
TEST(SternVolmerAnalysis, AFitFaultedAfterAFiniteStepRecordsTheRestoredParameters) {
  SessionFixture f;
  const auto relation = [](double K, double Q) { return std::exp(K * Q / (1 + K * test::kCp)); };
  test::TypeIntensities(f, {{1, kTau0Ns}}, [&](double Q) { return relation(1000, Q); });
  f.session.opnModel_Click(9);
  f.session.opnMethod_Click(0);
  f.TypeField(PanelField::K, "1");
  EXPECT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kResidualFaultMessage});

  const ResultRecord& rec = f.ws.Results[1];
  EXPECT_EQ(rec.KorF, 1);
  EXPECT_EQ(rec.Error, "*");
  // The statistics of exactly K = 1.
  double ssRes = 0, sum = 0;
  for (int c = 1; c <= f.ws.DataCount; ++c) {
    const DataColumn& col = f.ws.DataColumns[static_cast<std::size_t>(c)];
    ssRes += std::pow(col.PhiRatio - relation(1, col.Qtotal), 2);
    sum += col.PhiRatio;
  }
  double ssTot = 0;
  for (int c = 1; c <= f.ws.DataCount; ++c)
    ssTot += std::pow(f.ws.DataColumns[static_cast<std::size_t>(c)].PhiRatio - sum / f.ws.DataCount, 2);
  EXPECT_NEAR(rec.Se / ssRes, 1, 1e-12);
  EXPECT_NEAR(rec.R2, 1 - ssRes / ssTot, 1e-12);
  EXPECT_EQ(f.Result(1, 7), "*");
  EXPECT_EQ(f.Result(1, 6), FormatNumber(rec.Se, "####0.###"));
  EXPECT_TRUE(f.views.graph2Window.visible);
}

TEST(CalcSternVolmer, EvaluatesThePanelsConstantsWithoutAResultRow) {
  SessionFixture f;
  DynamicSheet(f);
  ASSERT_EQ(f.session.mnuCalcSternVolmer_Click(), CommandStatus::Done);

  // Before any analysis the analyzer is in log mode 0: the slot holds kq2 itself.
  EXPECT_EQ(f.session.SternVolmerAnalyzer.SolverState().LogMode, 0);
  EXPECT_EQ(f.session.SternVolmerAnalyzer.SolverState().Param[1], 1e9);
  const std::vector<std::string> lines = ReportLines(f.session.LastRun().report);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "kq2 :\t1.e+9");
  EXPECT_EQ(lines[2], "Exe num. :  0");
  EXPECT_FALSE(f.session.LastRun().fitted);
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  EXPECT_EQ(f.Result(1, 0), "");
  EXPECT_EQ(f.views.graph2Window.rect.top, 5000);
  EXPECT_EQ(f.views.graph2Window.rect.left, 1000);
  EXPECT_EQ(f.views.table2Window.Caption(), "Stern-Volmer (Fitting)");
  EXPECT_EQ(f.session.SpreadSheet2.Grid().Rows(), 100);

  // After an analysis in log mode the calculation keeps that log mode.
  f.session.mnuSternVolmerAnalysis_Click();
  f.session.opnMethod_Click(0);
  f.session.mnuCalcSternVolmer_Click();
  EXPECT_EQ(f.session.SternVolmerAnalyzer.SolverState().LogMode, 1);
}

TEST(CalcSternVolmer, EndsWithAMessageWhenTheRelationCannotBeEvaluated) {
  SessionFixture f;
  DynamicSheet(f);
  f.session.opnModel_Click(5);
  f.TypeField(PanelField::K, "0");  // log mode 0: the free concentration divides by K
  EXPECT_EQ(f.session.mnuCalcSternVolmer_Click(), CommandStatus::Failed);
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kArithmeticMessage});
  EXPECT_EQ(f.session.LastRun().status, CommandStatus::Failed);
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
}

// Model 1 is linear in kq2, R = 1 + kq2 τ0 x, so its band is exactly
// R ∓ t(0.975, dof) · se(kq2) · τ0 · x.
TEST(SternVolmerAnalysis, AFitDrawsItsConfidenceBandAndItsCsvCarriesIt) {
  SessionFixture f;
  test::TypeIntensities(f, {{1, kTau0Ns}},
                        [](double Q) { return (1 + kKq2 * kTau0 * Q) * (1 + 0.01 * std::sin(300 * Q)); });
  f.TypeField(PanelField::kq2, "1e9");
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  const Figure& figure = f.session.Graph2.PlotFigure();
  ASSERT_FALSE(figure.series.empty());
  const std::vector<FigurePoint>& curve = figure.series.front().curve;
  ASSERT_EQ(figure.band.size(), curve.size());
  const FitStatistics st = AnalyzerFitStatistics(f.session.SternVolmerAnalyzer);
  const double t = boost::math::quantile(
      boost::math::complement(boost::math::students_t(static_cast<double>(st.dof)), 0.025));
  const double se = *st.parameters.front().standardError;
  const double tau0 = f.session.SternVolmerAnalyzer.TauZero();
  for (std::size_t i = 0; i < curve.size(); ++i) {
    SCOPED_TRACE(curve[i].x);
    EXPECT_EQ(figure.band[i].x, curve[i].x);
    const double half = t * se * tau0 * curve[i].x;
    EXPECT_NEAR(figure.band[i].low, curve[i].y - half, 1e-6 * half + 1e-12);
    EXPECT_NEAR(figure.band[i].high, curve[i].y + half, 1e-6 * half + 1e-12);
  }
  EXPECT_GT(figure.band.back().high - figure.band.back().low, 0);

  // The fitted table's CSV: two columns more, the band at each row's [Q].
  const std::string csv = f.session.SpreadSheet2.CsvText();
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
            "[Q] / M,Φ₀/Φ (fitted),Φ₀/Φ 95 % band low,Φ₀/Φ 95 % band high\r\n");
  const std::string second =
      csv.substr(csv.find('\n') + 1, csv.find('\n', csv.find('\n') + 1) - csv.find('\n'));
  EXPECT_EQ(std::count(second.begin(), second.end(), ','), 3) << second;
  EXPECT_EQ(f.session.SpreadSheet2.CopyText().find("band"), std::string::npos)
      << "the table itself is as it was";

  // A calculation has no band.
  ASSERT_EQ(f.session.mnuCalcSternVolmer_Click(), CommandStatus::Done);
  EXPECT_TRUE(f.session.Graph2.PlotFigure().band.empty());
  EXPECT_EQ(f.session.SpreadSheet2.CsvText().find("band"), std::string::npos);
}

}  // namespace
}  // namespace morlan
