#include "fitting/stern_volmer_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fitting/gauss_newton.h"
#include "report_checks.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

constexpr double kRecoveryRelTol = 1e-6;

class SternVolmerAnalyzer : public ::testing::Test {
 protected:
  void LoadPoints(const std::vector<double>& x, const std::vector<double>& y) {
    sv.setDatanumber(static_cast<std::int32_t>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) {
      sv.setDX(x[i], static_cast<std::int32_t>(i + 1));
      sv.setDY(y[i], static_cast<std::int32_t>(i + 1));
    }
  }

  RecordingAnalyzerView view;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow mainWindow;
  frmSternVolmerAnalyzer sv{view, pump, messages, mainWindow};
};

TEST_F(SternVolmerAnalyzer, LoadsWithItsDefaults) {
  EXPECT_EQ(sv.SolverState().IterationLimit, 100);
  EXPECT_EQ(sv.SolverState().Tolerance, 0.0001);
  EXPECT_EQ(sv.SolverState().LogMode, 0);
  EXPECT_FALSE(sv.DataWritable());
  EXPECT_EQ(view.window.Caption(), "Stern-Volmer Analyzer");
}

TEST_F(SternVolmerAnalyzer, StoresNoDataBeforeTheFirstDataNumber) {
  sv.setModel(1);
  sv.setTauZero(1);
  sv.setInitialParameter(1, 50, 0, 0);
  sv.setDX(0.01, 1);
  sv.setDY(9, 1);
  sv.setDatanumber(1);
  EXPECT_EQ(sv.getFity()[1], 1);  // DX(1) is still 0
  EXPECT_EQ(sv.getXaisqr(), 1);   // DY(1) is still 0
  sv.setDX(0.01, 1);
  sv.setDX(5, 101);  // outside 0..100: ignored
  sv.setDY(5, -1);
  EXPECT_EQ(sv.getFity()[1], 1.5);
}

// Exact data from each model's relation, refitted in log mode from other
// initial values. Model 11 determines K and kq1 only through
// K·kq1 / (1 + K·Cp), so that combination is what it must recover.
struct Recovery {
  std::int32_t model;
  std::int32_t count;
  ParamVector truth;
  ParamVector start;
  bool productOnly = false;
};

TEST_F(SternVolmerAnalyzer, RecoversExactSyntheticDataForEveryModel) {
  const Recovery cases[] = {
      {1, 1, {0, 2e9, 0, 0}, {0, 1e9, 0, 0}},
      {2, 3, {0, 50, 1e7, 2e9}, {0, 60, 1.2e7, 1.6e9}},
      {3, 2, {0, 50, 2e9, 0}, {0, 40, 2.5e9, 0}},
      {4, 2, {0, 50, 1e8, 0}, {0, 60, 1.2e8, 0}},
      {5, 1, {0, 50, 0, 0}, {0, 30, 0, 0}},
      {6, 3, {0, 50, 1e7, 2e9}, {0, 55, 1.1e7, 1.8e9}},
      {7, 2, {0, 20, 2e9, 0}, {0, 25, 1.6e9, 0}},
      {8, 2, {0, 50, 1e8, 0}, {0, 60, 1.2e8, 0}},
      {9, 1, {0, 20, 0, 0}, {0, 30, 0, 0}},
      {10, 3, {0, 30, 1e7, 2e9}, {0, 33, 1.1e7, 1.8e9}},
      {11, 2, {0, 50, 1e7, 0}, {0, 55, 1.1e7, 0}, true},
      {12, 3, {0, 0.5, 1e9, 2e10}, {0, 0.6, 1.2e9, 1.6e10}},
      {13, 2, {0, 0.5, 4e9, 0}, {0, 0.6, 3e9, 0}},
  };
  const double tau0 = 5e-9, Cp = 50e-6;
  std::vector<double> x, y;
  for (int i = 0; i < 10; ++i) x.push_back(0.005 * i);

  for (const Recovery& c : cases) {
    sv.setLogMode(1);
    sv.setModel(c.model);
    sv.setTauZero(tau0);
    sv.setConcentrationofProbe(Cp);
    sv.setInitialParameter(c.count, c.truth[1], c.truth[2], c.truth[3]);
    y.clear();
    for (double xi : x) y.push_back(sv.getfvalue(xi));
    LoadPoints(x, y);
    sv.setInitialParameter(c.count, c.start[1], c.start[2], c.start[3]);
    sv.setFixation(0, 0, 0);
    sv.setAboveZero(1, 1, 1);
    sv.GAUSSNEWTON();

    // Exact data end at the rounding floor, where the relative change of
    // the sum may keep jumping: status 1 or 2, but never a reduced solve.
    EXPECT_NE(sv.getStatus(), kStatusReducedSolve) << "model " << c.model;
    if (c.productOnly) {
      const double truth = c.truth[1] * c.truth[2] / (1 + c.truth[1] * Cp);
      EXPECT_NEAR(sv.getK() * sv.getkq1() / (1 + sv.getK() * Cp), truth, truth * kRecoveryRelTol);
    } else {
      for (int k = 1; k <= c.count; ++k)
        EXPECT_NEAR(test::Fitted(sv, AnalysisMethod::SternVolmer, c.model, k), c.truth[k],
                    c.truth[k] * kRecoveryRelTol)
            << "model " << c.model << " slot " << k;
    }
    EXPECT_NEAR(sv.getR2(), 1, 1e-9) << "model " << c.model;
    EXPECT_TRUE(messages.messages.empty()) << "model " << c.model;
  }
}

TEST_F(SternVolmerAnalyzer, WritesTheExampleReport) {
  // Model 3 with tau0 = 0 and Cp = 0 gives exactly 1 + K·x at x = n/85;
  // the observed ratios are chosen for R2 = 0.75 and Se = 1.5.
  sv.setModel(3);
  sv.setTauZero(0);
  sv.setConcentrationofProbe(0);
  sv.setInitialParameter(2, 42.5, 1.25e9, 0);
  LoadPoints({0, 1.0 / 85, 2.0 / 85, 5.0 / 85}, {1, 2, 1, 4});
  sv.setExenum(7);
  const std::string body =
      "Model  3\r\n"
      "K :\t4.25e+1\r\n"
      "kq2 :\t1.25e+9\r\n"
      "Exe num. :  7\r\n"
      "R2\t0.75\r\n"
      "Se\t1.50\r\n";
  for (const auto& c : test::kVerdictCases) {
    sv.setStatus(c.status);
    sv.ShowResult();
    EXPECT_EQ(view.report, body + c.tail) << "status " << c.status;
  }
  EXPECT_EQ(sv.ReportText(), body + test::kReducedSolveLines);
}

TEST_F(SternVolmerAnalyzer, LabelsTheTwoSiteRatesAsKq1AndKq2ButHandsThemOutAsKq2AndKq22) {
  sv.setModel(12);
  sv.setInitialParameter(3, 0.5, 1e9, 2e10);
  const std::string report = sv.getResults();
  EXPECT_NE(report.find("F :\t5.e-1\r\nkq2 :\t1.e+9\r\nkq22 :\t2.e+10\r\n"), std::string::npos) << report;
  EXPECT_EQ(sv.getF(), 0.5);
  EXPECT_EQ(sv.getkq2(), 1e9);
  EXPECT_EQ(sv.getkq22(), 2e10);
}

TEST_F(SternVolmerAnalyzer, KeepsConstantsTheNextModelDoesNotReport) {
  sv.setModel(2);
  sv.setInitialParameter(3, 50, 1e7, 2e9);
  sv.getResults();
  sv.setModel(1);
  sv.setInitialParameter(1, 3e9, 0, 0);
  const std::string report = sv.getResults();
  EXPECT_EQ(report.find("K :"), std::string::npos);
  EXPECT_EQ(sv.getK(), 50);
  EXPECT_EQ(sv.getkq1(), 1e7);
  EXPECT_EQ(sv.getkq2(), 3e9);
}

TEST_F(SternVolmerAnalyzer, KeepsSlotsForNonPositiveValuesInLogMode) {
  sv.setLogMode(1);
  sv.setInitialParameter(3, 50, 1e7, 2e9);
  const ParamVector before = sv.SolverState().Param;
  sv.setInitialParameter(1, 0, 0, -4);
  EXPECT_EQ(sv.SolverState().ParamCount, 1);
  EXPECT_EQ(sv.SolverState().Param, before);
  EXPECT_EQ(before[1], std::log(50.0));
  sv.setAboveZero(1, 1, 1);
  EXPECT_EQ(sv.SolverState().AboveZero, (ParamFlags{0, 0, 0, 0}));
  sv.setLogMode(0);
  sv.setAboveZero(1, 0, 1);
  EXPECT_EQ(sv.SolverState().AboveZero, (ParamFlags{0, 1, 0, 1}));
}

TEST_F(SternVolmerAnalyzer, ComputesRSquaredOfAnExactFit) {
  sv.setModel(1);
  sv.setTauZero(1);
  sv.setInitialParameter(1, 50, 0, 0);
  LoadPoints({0, 0.01, 0.02}, {1, 1.5, 2});
  EXPECT_EQ(sv.getR2(), 1);
  EXPECT_EQ(sv.getXaisqr(), 0);
  const auto fity = sv.getFity();
  EXPECT_EQ(fity[2], 1.5);
  EXPECT_EQ(fity[3], 2);
}

TEST_F(SternVolmerAnalyzer, DefinesRSquaredWithoutSpreadAndWithoutData) {
  sv.setModel(1);
  sv.setTauZero(1);
  sv.setInitialParameter(1, 50, 0, 0);
  struct Case {
    const char* name;
    std::vector<double> x, y;
    double r2, se;
    const char* lines;
  };
  const Case cases[] = {
      {"single point met", {0}, {1}, 1, 0, "R2\t1.\r\nSe\t0.00\r\n"},
      {"equal ratios missed", {0, 0.02}, {3, 3}, 0, 5, "R2\t0.\r\nSe\t5.00\r\n"},
      {"no data", {}, {}, 0, 0, "R2\t0.\r\nSe\t0.00\r\n"},
  };
  for (const Case& c : cases) {
    LoadPoints(c.x, c.y);
    const std::string report = sv.getResults();
    EXPECT_EQ(sv.getR2(), c.r2) << c.name;
    EXPECT_EQ(sv.getXaisqr(), c.se) << c.name;
    EXPECT_NE(report.find(c.lines), std::string::npos) << c.name << "\n" << report;
  }
}

TEST_F(SternVolmerAnalyzer, TurnsTheStatusIntoTheVerdict) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {1, "OK"}, {2, "not satisfied"}, {3, "*"}, {4, ""}, {0, ""}};
  for (const auto& [status, text] : cases) {
    sv.setStatus(status);
    EXPECT_EQ(sv.getError(), text) << status;
  }
}

TEST_F(SternVolmerAnalyzer, FitsWithoutDisablingOkOrClearingTheReport) {
  sv.setModel(3);
  sv.setTauZero(5e-9);
  sv.setConcentrationofProbe(50e-6);
  sv.setInitialParameter(2, 50, 2e9, 0);
  std::vector<double> x, y;
  for (int i = 0; i < 6; ++i) {
    x.push_back(0.01 * i);
    y.push_back(sv.getfvalue(0.01 * i) * (1 + 0.001 * (i % 2)));
  }
  LoadPoints(x, y);
  sv.setInitialParameter(2, 40, 2.5e9, 0);
  sv.setAboveZero(1, 1, 1);
  view.report = "earlier report";
  std::vector<std::string> reportsSeen;
  pump.onPump = [&] { reportsSeen.push_back(view.report); };

  const std::int32_t iterations = sv.GAUSSNEWTON();

  EXPECT_EQ(view.modelLabel, "Model 3");
  EXPECT_EQ(view.okHistory, std::vector<bool>{true});
  ASSERT_FALSE(reportsSeen.empty());
  EXPECT_EQ(reportsSeen.front(), "earlier report");
  EXPECT_EQ(view.reportWrites, 1);
  EXPECT_EQ(view.report, sv.ReportText());
  EXPECT_EQ(iterations, sv.getExenum());
  EXPECT_EQ(pump.calls, iterations);
  EXPECT_EQ(view.progress.maximum, 101);
  EXPECT_EQ(sv.getStatus(), kStatusNormal);
}

// A tolerance of 0 never converges: only STOP ends such a fit before its
// (here huge) iteration limit.
TEST_F(SternVolmerAnalyzer, StopEndsAFitThatWouldNotEndAfterTheIterationInProgress) {
  sv.setModel(1);
  sv.setTauZero(5e-9);
  sv.setConcentrationofProbe(50e-6);
  sv.setInitialParameter(1, 0, 0, 2e9);
  LoadPoints({0, 0.01, 0.02, 0.03}, {1, 1.11, 1.19, 1.32});
  sv.setIteration(2147483647);
  sv.setTolerance(0);
  pump.onPump = [&] {
    if (pump.calls == 3) sv.cmdSTOP_Click();
  };
  EXPECT_EQ(sv.GAUSSNEWTON(), 3);
  EXPECT_EQ(sv.getStatus(), kStatusNormal);
  EXPECT_NE(view.report.find("Exe num. :  3\r\n"), std::string::npos) << view.report;

  // The next run starts with the request cleared.
  pump.calls = 0;
  pump.onPump = [&] {
    if (pump.calls == 5) sv.cmdSTOP_Click();
  };
  EXPECT_EQ(sv.GAUSSNEWTON(), 5);
}

TEST_F(SternVolmerAnalyzer, EndsAFitThatCannotBeEvaluatedWithAMessage) {
  // K = 0 in log mode 0: the free concentration is 0/0.
  sv.setModel(2);
  sv.setTauZero(5e-9);
  sv.setConcentrationofProbe(50e-6);
  LoadPoints({0, 0.01, 0.02}, {1, 1.5, 2});
  sv.setInitialParameter(3, 0, 1e7, 1e9);
  sv.setAboveZero(1, 1, 1);
  view.okEnabled = false;

  EXPECT_EQ(sv.GAUSSNEWTON(), 0);

  test::ExpectEndedByFault(sv, view, messages, kResidualFaultMessage,
                           "Model  2\r\nK :\t.e+0\r\nkq1 :\t1.e+7\r\nkq2 :\t1.e+9\r\nExe num. :  0\r\n"
                           "R2\t\r\nSe\t\r\n");
  EXPECT_EQ(sv.getK(), 0);
}

TEST_F(SternVolmerAnalyzer, PlacesItsWindowOnlyWhenNotMinimised) {
  view.window.minimised = true;
  sv.SetSize(5000, 7000, 4250, 3200);
  EXPECT_FALSE(view.window.visible);
  view.window.minimised = false;
  sv.SetSize(5000, 7000, 4250, 3000);
  EXPECT_TRUE(view.window.visible);
  EXPECT_EQ(view.window.rect.top, 5000);
  EXPECT_EQ(view.window.rect.left, 7000);
  EXPECT_EQ(view.window.rect.height, 3000);
  sv.cmdOK_Click();
  EXPECT_FALSE(view.window.visible);
  EXPECT_EQ(mainWindow.focuses, 1);
}

}  // namespace
}  // namespace morlan
