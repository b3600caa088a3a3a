// The analyzer windows' OK and STOP, and the stop of a running fit that
// Quit and morlan-batch's --timeout use, as the session offers them to the
// front ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quenching_sheets.h"
#include "session_fixture.h"
#include "workflows/session.h"

namespace morlan {
namespace {

using test::SessionFixture;

constexpr double kKq2 = 5e9;  // M-1 s-1
constexpr AnalysisMethod kMethods[] = {AnalysisMethod::Decay, AnalysisMethod::SternVolmer};

AnalysisMethod Other(AnalysisMethod m) {
  return m == AnalysisMethod::Decay ? AnalysisMethod::SternVolmer : AnalysisMethod::Decay;
}

const char* Name(AnalysisMethod m) { return m == AnalysisMethod::Decay ? "decay" : "Stern-Volmer"; }

// A sheet that the analysis of `method` fits in several iterations from
// kq2 = 1e9.
void Prepare(SessionFixture& f, AnalysisMethod method) {
  // The decay analysis refuses a sheet that has not been normalized, so this branch normalizes
  // before any test presses analyse; intensities go in as they are.
  if (method == AnalysisMethod::Decay) {
    test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, kKq2);
    ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  } else {
    // The factor 1e-9 turns the lifetime from ns into s. With 5 ns and kq2 = 5e9 the value at Q =
    // 0.01 M is 1 + 5e9 * 5e-9 * 0.01 = 1.25.
    test::TypeIntensities(f, {{1, test::kTau0Ns}},
                          [](double Q) { return 1 + kKq2 * test::kTau0Ns * 1e-9 * Q; });
  }
  // Starting at a fifth of the true constant leaves the fit work for more than one iteration,
  // without which a stop could not be told from a normal end.
  f.TypeField(PanelField::kq2, "1e9");
}

// What the analysis of `method` left when `press` ran each time it let
// pending events run.
struct Ended {
  int iterations = 0;
  std::string report;
  std::vector<std::string> messages;
  // One past the last row written: 1 on a fresh sheet, 2 once a fit has recorded its result.
  int rowEnd = 0;
};

// Each call fits a fresh fixture, so two results differ only through `press`. That callback runs
// inside the analysis, from the event pump, which is how a click reaches a fit in progress. An
// empty function leaves the pump alone. The status is checked with EXPECT because gtest's ASSERT
// macros need a function that returns void.
Ended Analysed(AnalysisMethod method, const std::function<void(Session&)>& press) {
  SessionFixture f;
  Prepare(f, method);
  if (press) f.views.pump.onPump = [&] { press(f.session); };
  EXPECT_EQ(test::Analyse(f, method), CommandStatus::Done) << Name(method);
  return {f.session.LastRun().iterations, f.session.LastRun().report, f.Messages(), f.ws.ResultRowEnd};
}

TEST(AnalyzerButtons, StopEndsItsOwnAnalyzersFitAfterTheIterationInProgressAndNoOther) {
  for (const AnalysisMethod m : kMethods) {
    const Ended free = Analysed(m, nullptr);
    // Guards the checks below: if the undisturbed fit took one iteration, a count of 1 after STOP
    // would prove nothing.
    ASSERT_GT(free.iterations, 1) << Name(m);

    const Ended stopped = Analysed(m, [m](Session& s) { s.cmdAnalyzerSTOP_Click(m); });
    EXPECT_EQ(stopped.iterations, 1) << Name(m);
    EXPECT_TRUE(stopped.messages.empty()) << Name(m);
    EXPECT_EQ(stopped.rowEnd, 2) << Name(m) << ": the stopped fit writes its row";

    const Ended other = Analysed(m, [m](Session& s) { s.cmdAnalyzerSTOP_Click(Other(m)); });
    // The same count and the same report as the undisturbed fit show that the other analyzer's
    // STOP left no trace.
    EXPECT_EQ(other.iterations, free.iterations) << Name(m);
    EXPECT_EQ(other.report, free.report) << Name(m);
  }
}

TEST(AnalyzerButtons, StoppingTheRunningFitStopsEitherAnalysisAsItsStopDoes) {
  for (const AnalysisMethod m : kMethods) {
    const Ended byStop = Analysed(m, [m](Session& s) { s.cmdAnalyzerSTOP_Click(m); });
    const Ended byQuit = Analysed(m, [](Session& s) { s.StopRunningFit(); });
    // Checked against the number and not just against STOP, since two fits that both ignored the
    // request would also agree with each other.
    EXPECT_EQ(byQuit.iterations, 1) << Name(m);
    EXPECT_EQ(byQuit.report, byStop.report) << Name(m);
    EXPECT_EQ(byQuit.messages, byStop.messages) << Name(m);
    EXPECT_EQ(byQuit.rowEnd, byStop.rowEnd) << Name(m);
  }
}

TEST(AnalyzerButtons, OkHidesOnlyItsWindowAndGivesTheFocusBackToTheMainWindow) {
  for (const AnalysisMethod m : kMethods) {
    SessionFixture f;
    RecordingWindow& own =
        m == AnalysisMethod::Decay ? f.views.decayAnalyzer.window : f.views.sternVolmerAnalyzer.window;
    RecordingWindow& other =
        m == AnalysisMethod::Decay ? f.views.sternVolmerAnalyzer.window : f.views.decayAnalyzer.window;
    // Both windows are visible before the click, so hiding the wrong one or both would be noticed.
    own.Show();
    other.Show();
    // Taken after both windows are shown, so the difference below counts just the focus that OK
    // gives.
    const int focuses = f.views.mainWindow.focuses;

    f.session.cmdAnalyzerOK_Click(m);
    EXPECT_FALSE(own.visible) << Name(m);
    EXPECT_TRUE(other.visible) << Name(m);
    EXPECT_EQ(f.views.mainWindow.focuses, focuses + 1) << Name(m);
  }
}

}  // namespace
}  // namespace morlan
