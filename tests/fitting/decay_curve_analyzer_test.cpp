#include "fitting/decay_curve_analyzer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/worksheet.h"
#include "decay_columns.h"
#include "fitting/gauss_newton.h"
#include "fitting/parallel_passes.h"
#include "report_checks.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

constexpr double kExactRelTol = 1e-12;  // exact data refitted to the rounding floor
constexpr double kCp = 50e-6;

class DecayCurveAnalyzer : public ::testing::Test {
 protected:
  // Column 1 unquenched (5 ns and 2 ns), columns 2..count at Q = 0.01,
  // 0.02, ...; `points` samples 1 ns apart.
  void BuildColumns(int count, int points = 50) {
    testing::BuildReferenceColumns(ws, count, points, 0.01, 1e-9);
  }

  // LogI of every column as the model gives it with these constants.
  void FillFromTruth(std::int32_t model, std::int32_t count, double p1, double p2, double p3) {
    RecordingAnalyzerView truthView;
    RecordingEventPump truthPump;
    frmDecayCurveAnalyzer truth{ws, truthView, truthPump, messages, mainWindow};
    truth.setLogMode(0);
    truth.setModel(model);
    truth.setConcentrationofProbe(kCp);
    truth.setInitialParameter(count, p1, p2, p3);
    for (int c = 1; c <= ws.DataCount; ++c) {
      DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
      for (int i = 0; i <= col.LastPoint; ++i) col.LogI[static_cast<std::size_t>(i)] = truth.f(i, col);
    }
  }

  // Column 1's decay without components: every model is then 0 in log10,
  // and the statistics depend on LogI alone.
  void WithoutComponents() { ws.DataColumns[1].Component = 0; }

  void Prepare(std::int32_t model, std::int32_t logMode, std::int32_t count, double p1, double p2,
               double p3) {
    decay.setLogMode(static_cast<std::int16_t>(logMode));
    decay.setInitialParameter(count, p1, p2, p3);
    decay.setFixation(0, 0, 0);
    decay.setAboveZero(1, 1, 1);
    decay.setModel(model);
    decay.setIteration(100);
    decay.setTolerance(0.0001);
    decay.setConcentrationofProbe(kCp);
  }

  Worksheet ws;
  RecordingAnalyzerView view;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow mainWindow;
  frmDecayCurveAnalyzer decay{ws, view, pump, messages, mainWindow};
};

TEST_F(DecayCurveAnalyzer, StartsWithItsDefaults) {
  EXPECT_EQ(decay.SolverState().IterationLimit, 100);
  EXPECT_EQ(decay.SolverState().Tolerance, 0.0001);
  EXPECT_EQ(decay.SolverState().LogMode, 0);
  EXPECT_EQ(decay.getStatus(), 0);
  EXPECT_EQ(decay.getError(), "");
  EXPECT_EQ(view.window.Caption(), "DecayCurveAnalyzer");
}

// Exact data from each decay model, refitted in log mode from other
// initial values: the iteration ends at the rounding floor, so the
// constants come back to about 1e-12. Decay model 11 keeps K and kq1
// apart (K sets the Poisson weights, kq1 the rates), unlike its
// Stern-Volmer relation.
struct Recovery {
  std::int32_t model;
  std::int32_t count;
  ParamVector truth;
  ParamVector start;
  double relTol = kExactRelTol;
};

TEST_F(DecayCurveAnalyzer, RecoversExactSyntheticDecays) {
  // In model 3 K acts only through the free quencher, Q - Qf being about
  // K·Cp·Q / (1 + K·Q), under a thousandth of Q here: K comes back to
  // some 4e-13 only.
  constexpr double kModel3RelTol = 1e-11;
  const Recovery cases[] = {
      {1, 1, {0, 2.5e9, 0, 0}, {0, 2e9, 0, 0}},
      {3, 2, {0, 50, 3e9, 0}, {0, 40, 3.6e9, 0}, kModel3RelTol},
      {4, 2, {0, 50, 1e8, 0}, {0, 60, 1.2e8, 0}},
      {6, 3, {0, 10, 1e8, 3e9}, {0, 12, 1.2e8, 2.5e9}},
      {7, 2, {0, 10, 3e9, 0}, {0, 12, 2.5e9, 0}},
      {8, 2, {0, 10, 1e8, 0}, {0, 12, 1.2e8, 0}},
      {10, 3, {0, 10, 1e8, 3e9}, {0, 12, 1.2e8, 2.5e9}},
      {11, 2, {0, 10, 1e8, 0}, {0, 12, 1.2e8, 0}},
      {12, 3, {0, 0.5, 1e9, 5e9}, {0, 0.6, 1.2e9, 4e9}},
      {13, 2, {0, 0.5, 3e9, 0}, {0, 0.6, 2.5e9, 0}},
  };
  for (const Recovery& c : cases) {
    BuildColumns(5);
    FillFromTruth(c.model, c.count, c.truth[1], c.truth[2], c.truth[3]);
    Prepare(c.model, 1, c.count, c.start[1], c.start[2], c.start[3]);
    decay.GAUSSNEWTON();

    // Status 1 or 2: at the floor the relative change of the sum jumps.
    EXPECT_NE(decay.getStatus(), kStatusReducedSolve) << "model " << c.model;
    for (int k = 1; k <= c.count; ++k)
      EXPECT_NEAR(test::Fitted(decay, AnalysisMethod::Decay, c.model, k), c.truth[k], c.truth[k] * c.relTol)
          << "model " << c.model << " slot " << k;
    EXPECT_NEAR(decay.getR2(), 1, 1e-9) << "model " << c.model;
    EXPECT_TRUE(messages.messages.empty()) << "model " << c.model;
  }
}

TEST_F(DecayCurveAnalyzer, WritesTheExampleReport) {
  // Column 1 holds one point, column 2 twenty-one: the model is 0 at every
  // point, so Se = 1.5 and, about the mean of the column means (0.5),
  // SStot = 6.
  BuildColumns(2, 21);
  WithoutComponents();
  ws.DataColumns[1].LastPoint = 0;
  ws.DataColumns[1].LogI[0] = 1;
  for (int i = 0; i < 21; ++i)
    ws.DataColumns[2].LogI[static_cast<std::size_t>(i)] = i < 4 ? 0.25 : i < 8 ? -0.25 : 0;
  decay.setLogMode(0);
  decay.setModel(2);
  decay.setInitialParameter(3, 42.5, 1.25e9, 3e9);
  decay.setExenum(7);
  const std::string body =
      "Model  2\r\n"
      "K :\t4.25e+1\r\n"
      "kq1 :\t1.25e+9\r\n"
      "kq2 :\t3.e+9\r\n"
      "Exe num. :  7\r\n"
      "R2\t0.75\r\n"
      "χ2\t1.50\r\n";
  for (const auto& c : test::kVerdictCases) {
    decay.setStatus(c.status);
    decay.ShowResult();
    EXPECT_EQ(view.report, body + c.tail) << "status " << c.status;
  }
  EXPECT_EQ(decay.getR2(), 0.75);
  EXPECT_EQ(decay.getXaisqr(), 1.5);
}

TEST_F(DecayCurveAnalyzer, ReportsOnlyTheConstantsOfTheModelAndKeepsTheOthers) {
  BuildColumns(2, 5);
  WithoutComponents();
  decay.setLogMode(0);
  decay.setModel(2);
  decay.setInitialParameter(3, 50, 1e7, 2e9);
  decay.getResults();
  decay.setModel(1);
  decay.setInitialParameter(1, 3e9, 0, 0);
  std::string report = decay.getResults();
  EXPECT_EQ(report.find("K :"), std::string::npos);
  EXPECT_NE(report.find("kq2 :\t3.e+9\r\n"), std::string::npos);
  EXPECT_EQ(decay.getK(), 50);
  EXPECT_EQ(decay.getkq1(), 1e7);

  decay.setModel(12);
  decay.setInitialParameter(3, 0.5, 1e9, 5e9);
  report = decay.getResults();
  EXPECT_NE(report.find("F :\t5.e-1\r\nkq2 :\t1.e+9\r\nkq22 :\t5.e+9\r\n"), std::string::npos) << report;
  EXPECT_EQ(decay.getF(), 0.5);
  EXPECT_EQ(decay.getK(), 50);
  EXPECT_EQ(decay.getkq2(), 1e9);
  EXPECT_EQ(decay.getkq22(), 5e9);

  decay.setModel(5);
  report = decay.getResults();
  EXPECT_EQ(report.rfind("Model  5\r\nExe num. : ", 0), 0u) << report;
}

TEST_F(DecayCurveAnalyzer, ReportsACalculationWithoutVerdict) {
  BuildColumns(2, 5);
  WithoutComponents();
  decay.setModel(1);
  decay.setStatus(1);
  decay.setExenum(0);
  decay.ShowResult();
  EXPECT_NE(view.report.find("Exe num. :  0\r\nR2\t"), std::string::npos);
  EXPECT_EQ(view.report.find("Tolerance"), std::string::npos);
  EXPECT_EQ(view.report.find("doubltful"), std::string::npos);
}

TEST_F(DecayCurveAnalyzer, TakesOnlyPointsUpToTheLastPointIntoTheStatistics) {
  BuildColumns(2);
  WithoutComponents();
  for (int c = 1; c <= 2; ++c) {
    DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    col.LastPoint = c == 1 ? 49 : 30;
    for (int i = 0; i < 50; ++i) col.LogI[static_cast<std::size_t>(i)] = i <= 30 ? 1 : 100;
  }
  ws.DataColumns[1].LogI.fill(2);
  decay.setModel(1);
  decay.getResults();
  EXPECT_EQ(ws.DataColumns[2].SSE, 31);
  EXPECT_EQ(ws.DataColumns[2].MeanLogI, 1);
  EXPECT_EQ(ws.DataColumns[1].SSE, 200);
  EXPECT_EQ(ws.DataColumns[1].MeanLogI, 2);
  EXPECT_EQ(decay.getXaisqr(), 231);
  // Grand mean 1.5; 81 points each 0.5 away.
  EXPECT_EQ(decay.getR2(), 1 - 231 / (81 * 0.25));
}

TEST_F(DecayCurveAnalyzer, RecomputesTheColumnsWithoutAReport) {
  BuildColumns(3);
  FillFromTruth(1, 1, 2.5e9, 0, 0);
  decay.setLogMode(0);
  decay.setInitialParameter(1, 2e9, 0, 0);
  decay.CalcFity(1);
  EXPECT_EQ(decay.Model(), 1);
  EXPECT_EQ(view.reportWrites, 0);
  EXPECT_TRUE(decay.ReportText().empty());
  const DataColumn& col = ws.DataColumns[3];
  EXPECT_EQ(col.FitLogI[10], decay.f(10, col));
  EXPECT_GT(col.SSE, 0);
  EXPECT_EQ(ws.DataColumns[1].SSE, 0);  // no quencher, no difference
}

TEST_F(DecayCurveAnalyzer, StoresLogarithmsOfPositiveInitialValuesOnly) {
  decay.setLogMode(1);
  decay.setInitialParameter(3, 1, 1, 7);
  decay.setInitialParameter(2, 50, 1e7, 0);
  EXPECT_EQ(decay.SolverState().ParamCount, 2);
  EXPECT_EQ(decay.SolverState().Param, (ParamVector{0, std::log(50.0), std::log(1e7), std::log(7.0)}));
  decay.setAboveZero(1, 1, 1);
  EXPECT_EQ(decay.SolverState().AboveZero, (ParamFlags{0, 0, 0, 0}));
  decay.setLogMode(3);
  decay.setInitialParameter(1, 5, 5, 5);
  EXPECT_EQ(decay.SolverState().ParamCount, 1);
  EXPECT_EQ(decay.SolverState().Param[1], std::log(50.0));
}

TEST_F(DecayCurveAnalyzer, DisablesOkAndClearsTheReportWhileFitting) {
  BuildColumns(4);
  FillFromTruth(1, 1, 2.5e9, 0, 0);
  Prepare(1, 1, 1, 2e9, 0, 0);
  view.report = "earlier report";
  std::vector<bool> okDuringRun;
  std::vector<std::string> reportDuringRun;
  pump.onPump = [&] {
    okDuringRun.push_back(view.okEnabled);
    reportDuringRun.push_back(view.report);
  };

  const std::int32_t iterations = decay.GAUSSNEWTON();

  ASSERT_GT(iterations, 0);
  EXPECT_EQ(pump.calls, iterations);
  EXPECT_EQ(okDuringRun, std::vector<bool>(static_cast<std::size_t>(iterations), false));
  EXPECT_EQ(reportDuringRun, std::vector<std::string>(static_cast<std::size_t>(iterations), ""));
  EXPECT_EQ(view.okHistory, (std::vector<bool>{false, true}));
  EXPECT_EQ(view.report, decay.ReportText());
  EXPECT_EQ(view.progress.maximum, 101);
  EXPECT_EQ(view.progress.values.back(), iterations);
  EXPECT_EQ(decay.getExenum(), iterations);
}

TEST_F(DecayCurveAnalyzer, StopEndsTheFitAfterTheIterationInProgress) {
  BuildColumns(4);
  FillFromTruth(3, 2, 50, 3e9, 0);
  Prepare(3, 1, 2, 10, 1e9, 0);
  pump.onPump = [&] {
    if (pump.calls == 2) decay.cmdSTOP_Click();
  };
  EXPECT_EQ(decay.GAUSSNEWTON(), 2);
  EXPECT_EQ(decay.getStatus(), kStatusNormal);
  EXPECT_TRUE(decay.StopRequested());
  EXPECT_NE(view.report.find("Exe num. :  2\r\n"), std::string::npos);
  EXPECT_TRUE(view.okEnabled);

  // The next run starts with the request cleared.
  pump.onPump = nullptr;
  EXPECT_GT(decay.GAUSSNEWTON(), 2);
  EXPECT_FALSE(decay.StopRequested());
}

TEST_F(DecayCurveAnalyzer, ModelTenLetsEventsRunWhileItsPassesEvaluate) {
  SetPassThreads(1);
  for (const std::int32_t model : {6, 10}) {
    BuildColumns(3, 200);
    FillFromTruth(model, 3, 30, 1e8, 2e9);
    Prepare(model, 1, 3, 30, 1e8, 2e9);
    decay.setIteration(0);
    pump.calls = 0;
    decay.GAUSSNEWTON();
    // One iteration's pump; model 10 also during its passes and while the
    // report evaluates the three columns.
    if (model == 10)
      EXPECT_GT(pump.calls, 1 + 3);
    else
      EXPECT_EQ(pump.calls, 1);
  }
  SetPassThreads(0);
}

TEST_F(DecayCurveAnalyzer, StopPressedDuringAModelTenPassWaitsForTheIterationsEnd) {
  SetPassThreads(1);
  BuildColumns(3, 200);
  FillFromTruth(10, 3, 30, 1e8, 2e9);
  Prepare(10, 1, 3, 20, 1.5e8, 1e9);
  pump.onPump = [&] {
    if (pump.calls == 5) decay.cmdSTOP_Click();
  };
  EXPECT_EQ(decay.GAUSSNEWTON(), 1);
  EXPECT_EQ(decay.getStatus(), kStatusNormal);
  SetPassThreads(0);
}

// Ranges that start and end inside columns, span a column boundary, or
// hold a single point: the residuals of one call for all of them are those
// of one call for each, bit for bit, in every model whose columns share
// decays.
TEST_F(DecayCurveAnalyzer, GivesTheResidualsOfSeveralRangesInOneCallWithTheSameBits) {
  BuildColumns(5, 30);  // 4 fitted columns of 30 points
  const std::vector<PointRange> ranges = {{0, 10}, {25, 35}, {59, 60}, {61, 90}, {118, 120}};
  std::size_t total = 0;
  for (const auto& [begin, end] : ranges) total += end - begin;
  for (const std::int32_t model : {2, 6, 10, 11, 13}) {
    FillFromTruth(model, 3, 0.5, 1e8, 3e9);
    Prepare(model, 1, 3, 2, 19, 22);
    const ParamVector slots = decay.SolverState().Param;
    std::vector<double> together(total), apart(total);
    decay.FittedResiduals(slots, ranges, together.data());
    double* out = apart.data();
    for (const auto& [begin, end] : ranges) {
      decay.FittedResiduals(slots, begin, end, out);
      out += end - begin;
    }
    for (std::size_t i = 0; i < total; ++i)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(together[i]), std::bit_cast<std::uint64_t>(apart[i]))
          << "model " << model << " point " << i;
  }
}

// Slots that change one constant at a time, as difference steps do, then
// all at once, then back to the first: residuals kept from call to call
// (over whole passes and over pieces of one) have the bits of a call on
// their own, in every model with shared or Q-dependent decays and in both
// log modes.
TEST_F(DecayCurveAnalyzer, KeepsTheBitsOfItsResidualsFromOneSetOfSlotsToTheNext) {
  BuildColumns(5, 30);
  for (const std::int32_t logMode : {0, 1}) {
    for (const std::int32_t model : {1, 2, 6, 10, 11, 12, 13}) {
      FillFromTruth(model, 3, 0.5, 1e8, 3e9);
      Prepare(model, logMode, 3, 2, 1.9e8, 2.2e9);
      const ParamVector start = decay.SolverState().Param;
      std::vector<ParamVector> sets = {start};
      for (int k = 1; k <= 3; ++k) {
        ParamVector step = start;
        step[k] = logMode == 1 ? step[k] + 1e-7 : step[k] * (1 + 1e-7);
        sets.push_back(step);
      }
      ParamVector all = start;
      for (int k = 1; k <= 3; ++k) all[k] = logMode == 1 ? all[k] + 0.3 : all[k] * 1.3;
      sets.push_back(all);
      sets.push_back(start);
      DecayCurveFit::KeptResiduals kept(decay);
      ASSERT_EQ(kept.Count(), decay.FittedPointCount());
      ASSERT_EQ(kept.Columns().size(), 4u);
      for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::size_t n = kept.Count();
        std::vector<double> whole(n), pieces(n), alone(n);
        kept.Residuals(sets[s], 0, n, whole.data());
        for (const auto& [begin, end] : kept.Columns())
          kept.Residuals(sets[s], begin, end, pieces.data() + begin);
        decay.FittedResiduals(sets[s], 0, n, alone.data());
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(whole[i]), std::bit_cast<std::uint64_t>(alone[i]))
              << "model " << model << " log mode " << logMode << " set " << s << " point " << i;
          ASSERT_EQ(std::bit_cast<std::uint64_t>(pieces[i]), std::bit_cast<std::uint64_t>(alone[i]))
              << "model " << model << " log mode " << logMode << " set " << s << " point " << i;
        }
      }
    }
  }
}

TEST_F(DecayCurveAnalyzer, GivesTheSameBitsOnAnyNumberOfThreads) {
  // 19 x 60 points, enough to share out; model 10 as the costliest.
  BuildColumns(20, 60);
  FillFromTruth(10, 3, 30, 1e8, 2e9);
  for (int c = 2; c <= 20; ++c)
    for (int i = 0; i < 60; ++i)
      ws.DataColumns[static_cast<std::size_t>(c)].LogI[static_cast<std::size_t>(i)] +=
          1e-3 * std::sin(0.7 * i + c);
  struct Outcome {
    ParamVector param;
    double exenum;
    std::string report;
  };
  std::vector<Outcome> outcomes;
  for (const int threads : {1, 2, 8}) {
    SetPassThreads(threads);
    Prepare(10, 1, 3, 24, 1.2e8, 2.5e9);
    decay.GAUSSNEWTON();
    outcomes.push_back({decay.SolverState().Param, decay.getExenum(), decay.ReportText()});
  }
  SetPassThreads(0);
  ASSERT_GT(outcomes[0].exenum, 1);
  for (const Outcome& o : outcomes) {
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(o.param[k]), std::bit_cast<std::uint64_t>(outcomes[0].param[k]));
    EXPECT_EQ(o.exenum, outcomes[0].exenum);
    EXPECT_EQ(o.report, outcomes[0].report);
  }
}

TEST_F(DecayCurveAnalyzer, EndsAFitThatCannotBeEvaluatedWithAMessage) {
  // K = 0 in log mode 0: the free concentration of model 2 is 0/0.
  BuildColumns(3);
  FillFromTruth(1, 1, 2.5e9, 0, 0);
  Prepare(2, 0, 3, 0, 1e8, 2e9);

  EXPECT_EQ(decay.GAUSSNEWTON(), 0);

  test::ExpectEndedByFault(decay, view, messages, kResidualFaultMessage,
                           "Model  2\r\nK :\t.e+0\r\nkq1 :\t1.e+8\r\nkq2 :\t2.e+9\r\nExe num. :  0\r\n"
                           "R2\t\r\nχ2\t\r\n");
  for (int c = 1; c <= 3; ++c) EXPECT_TRUE(std::isnan(ws.DataColumns[static_cast<std::size_t>(c)].SSE));
}

TEST_F(DecayCurveAnalyzer, DefinesTheStatisticsWithoutSpreadAndWithoutColumns) {
  struct Case {
    const char* name;
    int columns;
    double logI;
    double r2, chi2;
    const char* lines;
  };
  const Case cases[] = {
      {"model meets constant data", 2, 0, 1, 0, "R2\t1.\r\nχ2\t0.00\r\n"},
      {"model misses constant data", 2, 0.5, 0, 25, "R2\t0.\r\nχ2\t25.00\r\n"},
      {"no columns", 0, 0, 0, 0, "R2\t0.\r\nχ2\t0.00\r\n"},
  };
  for (const Case& c : cases) {
    BuildColumns(2);
    WithoutComponents();
    for (int col = 1; col <= 2; ++col) ws.DataColumns[static_cast<std::size_t>(col)].LogI.fill(c.logI);
    ws.DataCount = c.columns;
    decay.setModel(1);
    const std::string report = decay.getResults();
    EXPECT_EQ(decay.getR2(), c.r2) << c.name;
    EXPECT_EQ(decay.getXaisqr(), c.chi2) << c.name;
    EXPECT_NE(report.find(c.lines), std::string::npos) << c.name << "\n" << report;
  }
}

TEST_F(DecayCurveAnalyzer, EndsAnExactFitAsConverged) {
  BuildColumns(3);
  WithoutComponents();
  Prepare(1, 1, 1, 2e9, 0, 0);
  EXPECT_EQ(decay.GAUSSNEWTON(), 0);
  EXPECT_EQ(decay.getStatus(), kStatusNormal);
  EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace morlan
