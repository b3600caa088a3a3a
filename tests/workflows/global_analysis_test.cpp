// "Global Analysis of Raw Decays" and the comparison on the raw decays as
// the desktop runs them: enabled with raw decays, the "Raw" result row,
// STOP, the project file keeping the row and the plain .mrl saying it
// does not, the comparison window's source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "core/number_pattern.h"
#include "core/number_text.h"
#include "document/document.h"
#include "session_fixture.h"
#include "support/decay_simulator.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "workflows/compare_command.h"
#include "workflows/comparison_table.h"
#include "workflows/document_keeper.h"
#include "workflows/global_decay_command.h"
#include "workflows/project_commands.h"
#include "workflows/result_table.h"
#include "workflows/workflow_support.h"

namespace morlan {
namespace {

namespace fs = std::filesystem;

constexpr double kTau0Ns = 5.0;
constexpr double kKq2 = 5e9;  // M-1 s-1: a dynamic series (model 1)
constexpr double kWidthNs = 0.05;

// Four concentrations on one response, 400 channels, Poisson counts.
RawDecays DynamicSeries() {
  test::DecaySimulation sim;
  sim.channels = 400;
  sim.channelWidthNs = kWidthNs;
  sim.decayCounts = 3e5;
  sim.background = 2;
  sim.lifetimesNs = {kTau0Ns};
  const test::SimulatedSeries series = test::SimulateDynamicSeries(sim, kKq2, {0.0, 0.02, 0.05, 0.1});
  RawDecays raw;
  for (std::size_t i = 0; i < series.decays.size(); ++i)
    raw.decays.push_back(
        {series.concentrations[i], {"d.txt:" + std::to_string(i + 1), "1", series.decays[i], kWidthNs, {}}});
  raw.irfs.push_back({"irf.txt:1", "1", series.irf, kWidthNs, {}});
  return raw;
}

ResultRecord SheetRow(const char* method, int model, double k) {
  ResultRecord r;
  r.Method = method;
  r.Model = model;
  r.KorF = k;
  r.Kq2 = 2e9;
  r.R2 = 0.99;
  r.Se = 0.01;
  r.Error = "OK";
  return r;
}

class GlobalAnalysisCommand : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch{"morlan-global-"};
  const fs::path dir = scratch.Dir();
  std::string Path(const std::string& name) const { return scratch.Path(name); }
};

TEST_F(GlobalAnalysisCommand, IsEnabledOnlyWithRawDecaysAndRefusedWithout) {
  test::SessionFixture f;
  EXPECT_FALSE(f.session.GlobalAnalysisEnabled());
  EXPECT_EQ(f.session.mnuGlobalAnalysisOfRawDecays_Click(), CommandStatus::Refused);
  EXPECT_EQ(f.session.CompareModelsOnRawDecays(), CommandStatus::Refused);
  EXPECT_EQ(f.Messages(), std::vector<std::string>(2, kNoRawDecaysMessage));
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  f.session.decays = DynamicSeries();
  EXPECT_TRUE(f.session.GlobalAnalysisEnabled());
  // Histograms without their response are refused in words, nothing written.
  f.session.decays.irfs.clear();
  EXPECT_EQ(f.session.mnuGlobalAnalysisOfRawDecays_Click(), CommandStatus::Refused);
  EXPECT_EQ(f.Messages().back(), "The decays need an instrument response (IRF).");
  EXPECT_FALSE(f.session.rawAnalyses.LastGlobalAnalysis());
}

TEST_F(GlobalAnalysisCommand, WritesARawRowWithTheConstantsReportAndFigure) {
  test::SessionFixture f;
  f.session.decays = DynamicSeries();
  f.session.opnModel_Click(1);
  int iterations = 0;
  f.session.rawAnalyses.globalFitProgress = [&](int) { ++iterations; };
  ASSERT_EQ(f.session.mnuGlobalAnalysisOfRawDecays_Click(), CommandStatus::Done);
  EXPECT_TRUE(f.Messages().empty());
  EXPECT_GT(iterations, 0);
  const auto& a = f.session.rawAnalyses.LastGlobalAnalysis();
  ASSERT_TRUE(a);
  const GlobalDecayResult& r = a->result;
  ASSERT_TRUE(r.stderrs[1]);
  EXPECT_LT(std::fabs(r.constants[1] - kKq2), 3 * *r.stderrs[1]);
  EXPECT_EQ(a->report, GlobalFitReport(r));
  EXPECT_EQ(a->resultRow, 1);

  // The row: method Raw, the decay mask's constants, the deviance as Se.
  EXPECT_EQ(f.ws.ResultRowEnd, 2);
  const ResultRecord& rec = f.ws.Results[1];
  EXPECT_EQ(rec.Method, "Raw");
  EXPECT_EQ(rec.Kq2, r.constants[1]);
  EXPECT_EQ(rec.Se, r.deviance);
  EXPECT_EQ(f.Result(1, 0), "Raw");
  EXPECT_EQ(f.Result(1, 1), " 1");
  EXPECT_EQ(f.Result(1, 4), FormatShown(r.constants[1], "#.###e+##"));
  EXPECT_EQ(f.Result(1, 6), FormatShown(r.deviance, "####0.###"));
  EXPECT_EQ(f.Result(1, 7), "OK");
  EXPECT_EQ(f.Result(2, 0), ">");
  f.session.opnAssessment_Click(0);
  EXPECT_EQ(f.Result(1, 6), "");  // no R2 for a fit to the raw decays

  // The figure: the curves by concentration with their fits and residuals.
  const Figure& fig = a->figure;
  EXPECT_EQ(fig.kind, FigureKind::GlobalDecay);
  ASSERT_EQ(fig.series.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fig.series[i].residuals.size(), r.curves[i].n);
    EXPECT_EQ(fig.series[i].curve.size(), r.curves[i].n);
  }
  EXPECT_EQ(fig.series[3].concentration, 0.1);

  // The table's tooltips read the fit's statistics.
  const FitStatistics st = GlobalFitStatistics(r);
  ASSERT_EQ(st.parameters.size(), 1u);
  EXPECT_EQ(st.parameters[0].name, "kq2");
  EXPECT_EQ(GlobalFitConstants(r), std::vector<ModelConstant>{ModelConstant::kq2});
}

TEST_F(GlobalAnalysisCommand, StopEndsTheFitWithoutARow) {
  test::SessionFixture f;
  f.session.decays = DynamicSeries();
  f.session.rawAnalyses.globalFitProgress = [&](int) { f.session.rawAnalyses.cmdStopGlobalFit_Click(); };
  EXPECT_EQ(f.session.mnuGlobalAnalysisOfRawDecays_Click(), CommandStatus::Done);
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kGlobalFitStoppedMessage});
  EXPECT_EQ(f.ws.ResultRowEnd, 1);
  ASSERT_TRUE(f.session.rawAnalyses.LastGlobalAnalysis());
  EXPECT_EQ(f.session.rawAnalyses.LastGlobalAnalysis()->result.outcome, ReconvolutionOutcome::Stopped);
  EXPECT_EQ(f.session.rawAnalyses.LastGlobalAnalysis()->resultRow, 0);
}

TEST_F(GlobalAnalysisCommand, TheProjectKeepsRawRowsInPlaceAndTheMrlSaysItDoesNot) {
  test::SessionFixture f;
  ScriptedSaveQuestion question;
  DocumentKeeper keeper(f.session, question);
  StoreResult(f.ws, SheetRow("Decay", 2, 10));
  ResultRecord raw = SheetRow("Raw", 2, 12.5);
  raw.R2 = std::nan("");
  StoreResult(f.ws, raw);
  StoreResult(f.ws, SheetRow("SV", 3, 7));
  const std::string all = WriteDocument(f.ws);

  // A plain .mrl: asked first, then only the specified rows, in order.
  const std::string mrl = Path("plain.mrl");
  f.views.files.answers = {mrl, mrl};
  question.answers = {SaveAnswer::Cancel, SaveAnswer::Save};
  EXPECT_FALSE(keeper.SaveAs());
  EXPECT_FALSE(fs::exists(mrl));
  EXPECT_TRUE(keeper.SaveAs());
  const std::string note =
      "The result row of method \"Raw\" is not kept in a .mrl document (a project, .mrlz, keeps it).";
  EXPECT_EQ(question.asked, std::vector<std::string>(2, note));
  test::SessionFixture plain;
  ASSERT_TRUE(plain.session.OpenDocument(mrl));
  ASSERT_EQ(plain.ws.ResultRowEnd, 3);
  EXPECT_EQ(plain.ws.Results[1].Method, "Decay");
  EXPECT_EQ(plain.ws.Results[2].Method, "SV");
  EXPECT_EQ(test::FileBytes(mrl), WriteDocument(f.ws, KeptInDocument));

  // With raw decays too, one question names both.
  f.session.decays = DynamicSeries();
  EXPECT_EQ(PlainDocumentQuestion(f.ws, f.session.decays),
            std::string(kRawDecaysNotKeptQuestion) + " " + note);

  // A project keeps the row where it stood: open, save, open gives the same bytes.
  const std::string project = Path("p.mrlz");
  f.views.files.answers = {project};
  ASSERT_TRUE(keeper.SaveAs());
  EXPECT_EQ(question.asked.size(), 2u);
  test::SessionFixture again;
  ASSERT_TRUE(again.session.OpenDocument(project));
  EXPECT_EQ(WriteDocument(again.ws), all);
  EXPECT_EQ(again.Result(2, 0), "Raw");
  EXPECT_EQ(again.ws.ResultRowEnd, 4);
  EXPECT_EQ(again.ws.ResultCursor, 4);
  const std::string resaved = Path("q.mrlz");
  ASSERT_TRUE(again.session.SaveDocument(resaved));
  EXPECT_EQ(test::FileBytes(resaved), test::FileBytes(project));
}

TEST_F(GlobalAnalysisCommand, TheComparisonWindowsRawSourceComparesTheChosenModelsWithADecayLaw) {
  test::SessionFixture f;
  f.session.decays = DynamicSeries();
  f.session.SetComparisonCandidates({5, 9});  // no decay law
  EXPECT_EQ(f.session.CompareModelsOnRawDecays(), CommandStatus::Refused);
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kNoModelsToCompareMessage});
  f.session.SetComparisonCandidates({1, 5, 7});
  std::vector<int> progress;
  f.session.comparisonProgress = [&](int done, int) { progress.push_back(done); };
  ASSERT_EQ(f.session.CompareModelsOnRawDecays(), CommandStatus::Done);
  EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(f.session.rawAnalyses.ComparisonCount(), 1u);
  const auto& c = f.session.rawAnalyses.LastComparison();
  ASSERT_TRUE(c);
  ASSERT_EQ(c->models.size(), 2u);
  EXPECT_EQ(c->models.front().model, 1);  // the series' own model first
  EXPECT_EQ(f.session.StatusLine(), "Models compared on the raw decays: model 1 ranks first.");
  EXPECT_NE(f.session.rawAnalyses.ComparedData().find("models 1,7"), std::string::npos);
  EXPECT_EQ(f.ws.ResultRowEnd, 1);  // a comparison writes no row

  const ComparisonTable t = BuildComparisonTable(*c);
  EXPECT_EQ(t.header[3], "Deviance");
  ASSERT_EQ(t.nested.size(), 1u);  // 1 in 7
  EXPECT_EQ(t.nested[0][0], "1");
  EXPECT_EQ(t.nested[0][1], "7");

  // "Use this model": the model and its constants into the panel.
  f.session.opnModel_Click(3);
  UseRawComparedModel(f.session, 0);
  EXPECT_EQ(f.ws.Model, 1);
  EXPECT_EQ(LeadingNumber(f.ws.panel.Text(PanelField::kq2)), c->models[0].fit.constants[1]);
}

}  // namespace
}  // namespace morlan
