// The statistics of the program's own fits against lmfit's on the same
// data (tools/lmfit_reference.py wrote the fixture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "decay_columns.h"
#include "fitting/analyzer_statistics.h"
#include "lmfit_reference.h"
#include "support/recording_platform.h"
#include "sv_informative_points.h"

namespace morlan {
namespace {

namespace ref = lmfit_reference;

// Both fits end at the minimum only to within their own iterations (this
// solver's forward-difference Jacobian moves its end by about 1e-5 of a
// constant on such data), and both take the Jacobian by differences; 1e-3
// relative is what such a comparison can ask of standard errors, and of
// the correlation coefficient (as a deviation of 1e-3).
constexpr double kRelTol = 1e-3;

struct Agreement {
  double worst = 0;
  void Check(double ours, double theirs, const char* what, const char* problem) {
    const double rel = std::fabs(ours - theirs) / std::fabs(theirs);
    worst = std::max(worst, rel);
    EXPECT_LE(rel, kRelTol) << problem << " " << what << ": " << ours << " vs lmfit " << theirs;
  }
};

void Compare(const ref::Problem& p, const FitStatistics& st, Agreement& a) {
  ASSERT_EQ(st.parameters.size(), 2u) << p.name;
  EXPECT_EQ(st.n, static_cast<std::size_t>(p.ndata)) << p.name;
  for (std::size_t k = 0; k < 2; ++k) {
    a.Check(st.parameters[k].value, p.values[k], "value", p.name);
    ASSERT_TRUE(st.parameters[k].standardError) << p.name;
    a.Check(*st.parameters[k].standardError, p.stderrs[k], "stderr", p.name);
  }
  ASSERT_TRUE(st.correlation[0][1]);
  EXPECT_NEAR(*st.correlation[0][1], p.correlation, kRelTol) << p.name;
  a.Check(st.sse, p.chisqr, "S", p.name);
  a.Check(*st.reducedChi2, p.redchi, "reduced chi2", p.name);
  a.Check(*st.aic, p.aic, "AIC", p.name);
  a.Check(*st.bic, p.bic, "BIC", p.name);
}

struct Surroundings {
  RecordingAnalyzerView view;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow mainWindow;
};

template <class Analyzer>
void FitFromStart(Analyzer& a, const ref::Problem& p) {
  a.setLogMode(1);
  a.setModel(p.model);
  a.setConcentrationofProbe(ref::kCp);
  a.setTolerance(1e-10);
  a.setIteration(500);
  a.setInitialParameter(2, p.start[0], p.start[1], 0);
  a.setFixation(0, 0, 0);
  a.GAUSSNEWTON();
  ASSERT_EQ(a.getStatus(), kStatusNormal) << p.name;
}

TEST(LmfitAgreement, StandardErrorsCorrelationsAndCriteriaMatchWithinATenthOfAPercent) {
  Agreement agreement;
  for (const ref::Problem& p : ref::kProblems) {
    Surroundings s;
    if (p.decay) {
      Worksheet ws;
      testing::BuildReferenceColumns(ws, ref::kColumns, static_cast<int>(ref::kTimes.size()), ref::kDq,
                                     0.4e-9);
      for (int c = 1; c <= ref::kColumns; ++c) {
        DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
        for (std::size_t i = 0; i < ref::kTimes.size(); ++i) {
          col.Time[i] = ref::kTimes[i];
          col.LogI[i] = p.logI[static_cast<std::size_t>(c - 1)][i];
        }
      }
      frmDecayCurveAnalyzer decay(ws, s.view, s.pump, s.messages, s.mainWindow);
      FitFromStart(decay, p);
      Compare(p, AnalyzerFitStatistics(decay), agreement);
    } else {
      frmSternVolmerAnalyzer sv(s.view, s.pump, s.messages, s.mainWindow);
      sv.setTauZero(ref::kTau0);
      sv.setDatanumber(static_cast<std::int32_t>(p.x.size()));
      for (std::size_t i = 0; i < p.x.size(); ++i) {
        sv.setDX(p.x[i], static_cast<std::int32_t>(i + 1));
        sv.setDY(p.y[i], static_cast<std::int32_t>(i + 1));
      }
      FitFromStart(sv, p);
      Compare(p, AnalyzerFitStatistics(sv), agreement);
    }
  }
  ::testing::Test::RecordProperty("worst_relative_deviation", std::to_string(agreement.worst));
  std::printf("worst relative deviation from lmfit: %.3g\n", agreement.worst);
}

// The zero-quencher point (0, 1) of a Stern-Volmer fit has residual 0 at
// any constants; the statistics of all six points are those of the five
// with [Q] > 0, which lmfit fitted alone (tools/sv_informative_points.py).
TEST(LmfitAgreement, ASixPointSternVolmerFitHasTheStatisticsOfItsFiveInformativePoints) {
  namespace six = sv_informative_points;
  for (const six::Problem& p : six::kProblems) {
    Surroundings s;
    frmSternVolmerAnalyzer sv(s.view, s.pump, s.messages, s.mainWindow);
    sv.setTauZero(six::kTau0);
    sv.setConcentrationofProbe(six::kCp);
    sv.setDatanumber(static_cast<std::int32_t>(p.x.size()));
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      sv.setDX(p.x[i], static_cast<std::int32_t>(i + 1));
      sv.setDY(p.y[i], static_cast<std::int32_t>(i + 1));
    }
    sv.setLogMode(1);
    sv.setModel(p.model);
    sv.setTolerance(1e-10);
    sv.setIteration(500);
    const std::size_t count = p.start.size();
    sv.setInitialParameter(static_cast<std::int32_t>(count), p.start[0], count > 1 ? p.start[1] : 0, 0);
    sv.setFixation(0, 0, 0);
    sv.GAUSSNEWTON();
    ASSERT_EQ(sv.getStatus(), kStatusNormal) << p.name;
    const FitStatistics st = AnalyzerFitStatistics(sv);
    EXPECT_EQ(st.n, static_cast<std::size_t>(p.ndata)) << p.name;
    EXPECT_EQ(st.dof, p.dof) << p.name;
    Agreement a;
    ASSERT_EQ(st.parameters.size(), count) << p.name;
    for (std::size_t k = 0; k < count; ++k) {
      a.Check(st.parameters[k].value, p.values[k], "value", p.name);
      ASSERT_TRUE(st.parameters[k].standardError) << p.name;
      a.Check(*st.parameters[k].standardError, p.stderrs[k], "stderr", p.name);
    }
    a.Check(st.sse, p.chisqr, "S", p.name);
    a.Check(*st.reducedChi2, p.redchi, "s2", p.name);
    a.Check(*st.aic, p.aic, "AIC", p.name);
    a.Check(*st.aicc, p.aicc, "AICc", p.name);
    a.Check(*st.bic, p.bic, "BIC", p.name);
  }
}

}  // namespace
}  // namespace morlan
