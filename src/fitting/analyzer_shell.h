// The window side of an analyzer: the view its fit is shown in, the event
// pump and message box of its runs, the main window it gives the focus
// back to; and the run of a fit as such a window shows it. The fit itself
// (AnalyzerBase and the two analyzers' fits) holds no window.
#pragma once

#include <cstdint>

#include "core/analyzer_view.h"
#include "core/platform.h"
#include "fitting/solver.h"
#include "fitting/solver_state.h"

namespace morlan {

// Runs `problem` as an analyzer window shows the run: the progress bar's
// range is 0..IterationLimit + 1 and it advances once per iteration,
// pending events are processed once per iteration (and after every pass
// with options.passEvents), the run ends after the iteration in which
// `*stopRequested` became non-zero (null: no STOP), a failure shows its
// message, and the end is written into `state` (ApplySummary).
SolverSummary RunInWindow(GaussNewtonState& state, const FitProblem& problem, const SolverOptions& options,
                          ProgressBar& progress, EventPump& pump, MessageBox& messages,
                          const std::int16_t* stopRequested);

class AnalyzerShell {
 public:
  AnalyzerShell(AnalyzerView& view, EventPump& pump, MessageBox& messages, WindowOps& mainWindow);
  AnalyzerShell(const AnalyzerShell&) = delete;
  AnalyzerShell& operator=(const AnalyzerShell&) = delete;

  // Places the window's outer rectangle (twips) and shows it, only while
  // its client area has a positive size (not minimised).
  void SetSize(std::int16_t top, std::int16_t left, std::int16_t width, std::int16_t height);
  // OK: hides the window and gives the focus back to the main window.
  void cmdOK_Click();

 protected:
  ~AnalyzerShell() = default;

  AnalyzerView& view_;
  EventPump& pump_;
  MessageBox& messages_;
  WindowOps& mainWindow_;
};

}  // namespace morlan
