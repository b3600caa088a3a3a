// The analyzer windows as the fitting objects see them: a report box, a
// progress bar, an OK button, and (Stern-Volmer only) a model label. The
// desktop program implements this with a Qt window, morlan-batch with
// HeadlessAnalyzerView.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform.h"

namespace morlan {

// The analyzer windows' size, twips: the analysis commands place them with
// it, and they start with it.
inline constexpr std::int16_t kAnalyzerWidth = 4250, kAnalyzerHeight = 3200;

class AnalyzerView {
 public:
  virtual ~AnalyzerView() = default;
  virtual WindowOps& Window() = 0;
  virtual ProgressBar& Progress() = 0;
  virtual void SetReportText(const std::string& text) = 0;  // txtResults
  virtual std::string ReportText() const = 0;
  virtual void SetModelLabel(const std::string& text) = 0;  // lblModel
  virtual void SetOkEnabled(bool enabled) = 0;              // cmdOK
  virtual bool OkEnabled() const = 0;
  // A fit's iterations begin (true) and end (false); a calculation has none.
  virtual void SetFitRunning(bool running) { (void)running; }
};

}  // namespace morlan
