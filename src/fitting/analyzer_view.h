// The analyzer windows as the fitting objects see them: a report box, a
// progress bar, an OK button, and (Stern-Volmer only) a model label. The
// desktop program implements this with a Qt window; tests and morlan-batch
// use RecordingAnalyzerView.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "core/recording_platform.h"

namespace morlan {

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
};

class RecordingAnalyzerView : public AnalyzerView {
 public:
  explicit RecordingAnalyzerView(std::string caption = {}) : window({0, 0, 4250, 3200}, std::move(caption)) {}
  WindowOps& Window() override { return window; }
  ProgressBar& Progress() override { return progress; }
  void SetReportText(const std::string& text) override {
    report = text;
    ++reportWrites;
  }
  std::string ReportText() const override { return report; }
  void SetModelLabel(const std::string& text) override { modelLabel = text; }
  void SetOkEnabled(bool enabled) override {
    okEnabled = enabled;
    okHistory.push_back(enabled);
  }
  bool OkEnabled() const override { return okEnabled; }

  RecordingWindow window;
  RecordingProgressBar progress;
  std::string report;
  int reportWrites = 0;
  std::string modelLabel;
  bool okEnabled = true;
  std::vector<bool> okHistory;
};

}  // namespace morlan
