// What the session's analyses of its raw decays leave behind: the last
// "Global Analysis of Raw Decays" (its fit, report, figure and result row)
// and the last comparison of the models on the raw decays, each with a
// count so that a window sees a new one; the progress callback and STOP
// of a running global fit. The commands are in global_decay_command.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "fitting/global_decay_fit.h"
#include "fitting/raw_decay_comparison.h"
#include "plotting/figure.h"

namespace morlan {

struct GlobalAnalysis {
  GlobalDecayResult result;
  std::string report;  // GlobalFitReport
  // Every curve's counts (log scale) with its fit, and its weighted
  // residuals, by concentration.
  Figure figure;
  int resultRow = 0;  // the "Raw" row the fit wrote; 0 for none
};

class RawDecayAnalyses {
 public:
  // Called on each iteration of a running global fit with its number.
  std::function<void(int iteration)> globalFitProgress;
  // STOP: the running global fit ends after its iteration and writes no
  // result row.
  void cmdStopGlobalFit_Click() { stop_ = true; }
  void ClearStop() { stop_ = false; }
  bool StopRequested() const { return stop_; }

  const std::optional<GlobalAnalysis>& LastGlobalAnalysis() const { return global_; }
  std::size_t GlobalAnalysisCount() const { return globalCount_; }
  void Store(GlobalAnalysis a) {
    global_ = std::move(a);
    ++globalCount_;
  }

  const std::optional<RawDecayComparison>& LastComparison() const { return comparison_; }
  std::size_t ComparisonCount() const { return comparisonCount_; }
  // What the comparison compared, in words.
  const std::string& ComparedData() const { return comparedData_; }
  void Store(RawDecayComparison c, std::string data) {
    comparison_ = std::move(c);
    comparedData_ = std::move(data);
    ++comparisonCount_;
  }

 private:
  bool stop_ = false;
  std::optional<GlobalAnalysis> global_;
  std::size_t globalCount_ = 0;
  std::optional<RawDecayComparison> comparison_;
  std::string comparedData_;
  std::size_t comparisonCount_ = 0;
};

}  // namespace morlan
