// A fit with a constant held fixed ends at the minimum over the others
// (tools/fixed_reference.py found it with SciPy and wrote the fixture).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "decay_columns.h"
#include "fitting/decay_curve_analyzer.h"
#include "fitting/model_estimation.h"
#include "fitting/stern_volmer_analyzer.h"
#include "fixed_reference.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

namespace ref = fixed_reference;

// The damped solver's Jacobian steps by 1e-7 of a slot: it ends at the
// minimum to within the square of that in the sum.
constexpr double kSumRelTol = 1e-6;
constexpr double kConstantRelTol = 1e-3;
// The Gauss-Newton iteration ends where its forward-difference Jacobian
// (steps of 1/128 of a slot) is orthogonal to the residuals: in the flat
// valleys of these fits up to 4e-4 above the minimum (sv13 in log mode
// 1); a fixed constant in the normal equations left sums hundreds of
// times the minimum's (sv3: 16.7 against 0.031).
constexpr double kGaussNewtonSumRelTol = 1e-3;
// Fits the undamped iteration walks away from, started near the minimum:
// its first difference steps (1/8 of a slot, of a logarithm in log mode
// 1) span more than the valley. The damped solver is the one for them.
bool WalksAway(const ref::Case& c, std::int16_t logMode) {
  const std::string name = c.name;
  return name == "sv6 kq2" || (name == "sv10 kq2" && logMode == 1);
}
// A constant the held fit drives to a limit (towards 0 or without bound)
// is compared through the sum only.
bool Interior(double held, double free) { return held > 1e-3 * free && held < 1e3 * free; }

struct Surroundings {
  RecordingAnalyzerView view;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow mainWindow;
};

// Starts a little off the held minimum, the fixed slot at its value.
template <class Analyzer>
void Prepare(Analyzer& a, const ref::Case& c, std::int16_t logMode, SolverMethod method) {
  a.setSolverMethod(method);
  a.setLogMode(logMode);
  a.setModel(c.model);
  a.setConcentrationofProbe(ref::kCp);
  a.setTolerance(1e-12);
  a.setIteration(500);
  double start[3] = {0, 0, 0};
  for (std::size_t k = 0; k < c.held.size(); ++k)
    start[k] = static_cast<int>(k) + 1 == c.fixedSlot ? c.held[k] : 1.2 * c.held[k];
  a.setInitialParameter(static_cast<std::int32_t>(c.held.size()), start[0], start[1], start[2]);
  a.setFixation(c.fixedSlot == 1, c.fixedSlot == 2, c.fixedSlot == 3);
  a.setAboveZero(1, 1, 1);
}

void ExpectHeldMinimum(const ref::Case& c, std::int16_t logMode, SolverMethod method, double sum,
                       const double* constants) {
  const bool damped = method == SolverMethod::kLevenbergMarquardt;
  const std::string name =
      std::string(c.name) + " in log mode " + std::to_string(logMode) + (damped ? ", damped" : "");
  EXPECT_NEAR(sum, c.heldSse, (damped ? kSumRelTol : kGaussNewtonSumRelTol) * c.heldSse) << name;
  for (std::size_t k = 0; k < c.held.size(); ++k) {
    if (static_cast<int>(k) + 1 == c.fixedSlot) {
      EXPECT_NEAR(constants[k], c.held[k], 1e-12 * c.held[k]) << name << ": the fixed constant moved";
    } else if (damped && Interior(c.held[k], c.freeFit[k])) {
      EXPECT_NEAR(constants[k], c.held[k], kConstantRelTol * c.held[k]) << name << ", constant " << k + 1;
    }
  }
}

double Constant(const AnalyzerBase& a, int k) {
  const GaussNewtonState& st = a.SolverState();
  return st.LogMode == 1 ? std::exp(st.Param[k]) : st.Param[k];
}

// The fit of case `c` in `logMode` by `method`: the residual sum of its
// fitted points and its constants where it ended.
struct Ended {
  double sum = 0;
  double constants[3] = {0, 0, 0};
  bool messages = false;
};

Ended FitHeld(const ref::Case& c, std::int16_t logMode, SolverMethod method) {
  Surroundings s;
  Ended e;
  const int count = static_cast<int>(c.held.size());
  if (c.decay) {
    Worksheet ws;
    testing::BuildReferenceColumns(ws, ref::kColumns, static_cast<int>(ref::kTimes.size()), ref::kDq, 0.4e-9);
    for (int col = 1; col <= ref::kColumns; ++col)
      for (std::size_t i = 0; i < ref::kTimes.size(); ++i)
        ws.DataColumns[static_cast<std::size_t>(col)].LogI[i] = c.logI[static_cast<std::size_t>(col - 1)][i];
    frmDecayCurveAnalyzer decay(ws, s.view, s.pump, s.messages, s.mainWindow);
    Prepare(decay, c, logMode, method);
    decay.GAUSSNEWTON();
    e.sum = ResidualSum(decay);
    for (int k = 1; k <= count; ++k) e.constants[k - 1] = Constant(decay, k);
  } else {
    frmSternVolmerAnalyzer sv(s.view, s.pump, s.messages, s.mainWindow);
    sv.setTauZero(ref::kTau0);
    sv.setDatanumber(static_cast<std::int32_t>(ref::kX.size()));
    for (std::size_t i = 0; i < ref::kX.size(); ++i) {
      sv.setDX(ref::kX[i], static_cast<std::int32_t>(i + 1));
      sv.setDY(c.y[i], static_cast<std::int32_t>(i + 1));
    }
    Prepare(sv, c, logMode, method);
    sv.GAUSSNEWTON();
    e.sum = ResidualSum(sv);
    for (int k = 1; k <= count; ++k) e.constants[k - 1] = Constant(sv, k);
  }
  e.messages = !s.messages.messages.empty();
  return e;
}

TEST(FixedConstants, AFitWithAConstantHeldEndsAtTheMinimumOverTheOthers) {
  for (const SolverMethod method : {SolverMethod::kGaussNewton, SolverMethod::kLevenbergMarquardt}) {
    for (const ref::Case& c : ref::kCases) {
      for (const std::int16_t logMode : {std::int16_t{0}, std::int16_t{1}}) {
        if (method == SolverMethod::kGaussNewton && WalksAway(c, logMode)) continue;
        const Ended e = FitHeld(c, logMode, method);
        EXPECT_FALSE(e.messages) << c.name;
        ExpectHeldMinimum(c, logMode, method, e.sum, e.constants);
      }
    }
  }
}

}  // namespace
}  // namespace morlan
