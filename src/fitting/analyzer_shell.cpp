/*
 * Runs a fit while keeping its window responsive, and places or hides that window. The solver
 * calls back into the window during the run; the summary then goes into the state before any
 * failure message is shown.
 */
#include "fitting/analyzer_shell.h"

#include <string>

namespace morlan {

SolverSummary RunInWindow(GaussNewtonState& state, const FitProblem& problem, const SolverOptions& options,
                          ProgressBar& progress, EventPump& pump, MessageBox& messages,
                          const std::int16_t* stopRequested) {
  progress.SetRange(0, options.iterationLimit + 1);
  // One reference captured, which the callback holds without allocating.
  const struct {
    ProgressBar& progress;
    EventPump& pump;
    const std::int16_t* stopRequested;
  } window{progress, pump, stopRequested};
  // Captures by reference, which holds because the solver runs within this function, while the
  // struct is still alive.
  const SolverCallback callback = [&window](const SolverProgress& at) {
    // Events come first, so a STOP click handled here is seen by the check below in the same call.
    window.pump.ProcessPendingEvents();
    // After a mere pass the stop flag is not read; it waits for the iteration's end.
    if (at.kind == SolverProgress::Kind::kPass) return SolverCommand::kContinue;
    if (at.iteration <= at.limit) window.progress.SetValue(at.iteration);
    return window.stopRequested != nullptr && *window.stopRequested != 0 ? SolverCommand::kStop
                                                                         : SolverCommand::kContinue;
  };
  const SolverSummary summary = RunSolver(problem, options, callback);
  ApplySummary(state, summary);
  if (const std::string message = SolverMessage(summary.outcome); !message.empty()) messages.Show(message);
  return summary;
}

// Only references are kept, so all four objects must outlive the shell.
AnalyzerShell::AnalyzerShell(AnalyzerView& view, EventPump& pump, MessageBox& messages, WindowOps& mainWindow)
    : view_(view), pump_(pump), messages_(messages), mainWindow_(mainWindow) {}

void AnalyzerShell::SetSize(std::int16_t top, std::int16_t left, std::int16_t width, std::int16_t height) {
  WindowOps& window = view_.Window();
  if (window.InnerWidth() <= 0 || window.InnerHeight() <= 0) return;
  window.SetOuterRect({top, left, width, height});
  window.Show();
}

void AnalyzerShell::cmdOK_Click() {
  view_.Window().Hide();
  mainWindow_.Focus();
}

}  // namespace morlan
