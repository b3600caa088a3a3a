// The benchmark's three fitting problems, shared by the timing programs
// and by the program that hands the same data to the side-by-side script:
// a Stern-Volmer fit (model 2, 10 points, log mode 1) and decay fits of
// models 6 and 10 over 20 columns of 50 points (log mode 1, iteration
// limit 100), each from fixed initial values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/analyzer_view.h"
#include "core/headless_platform.h"
#include "core/worksheet.h"
#include "fitting/decay_curve_analyzer.h"
#include "fitting/stern_volmer_analyzer.h"

namespace morlan::bench {

inline constexpr int kColumns = 20, kSamples = 50, kSvPoints = 10;
inline constexpr double kProbe = 50e-6;                         // M
inline constexpr double kTauZero = 5e-9;                        // s, the Stern-Volmer lifetime
inline constexpr double kTruth[] = {0, 20, 1e8, 3e9};           // decay K, kq1, kq2
inline constexpr double kDecayStart[] = {0, 24, 1.2e8, 2.5e9};  // decay fits start here
inline constexpr double kSternVolmerTruth[] = {0, 50, 1e7, 2e9};
inline constexpr double kSternVolmerStart[] = {0, 60, 1.2e7, 1.6e9};

// A view that forgets everything, so repeated fits keep no history.
class NullView : public AnalyzerView {
 public:
  WindowOps& Window() override { return window_; }
  ProgressBar& Progress() override { return progress_; }
  void SetReportText(const std::string&) override {}
  std::string ReportText() const override { return {}; }
  void SetModelLabel(const std::string&) override {}
  void SetOkEnabled(bool) override {}
  bool OkEnabled() const override { return true; }

 private:
  HeadlessWindow window_{{0, 0, 4250, 3200}};
  IgnoredProgressBar progress_;
};

class SilentMessageBox : public MessageBox {
 public:
  void Show(const std::string&) override {}
};

// Columns 1..20, column 1 unquenched (5 ns and 2 ns, amplitudes 0.6 and
// 0.4), Q = 0.005·(c - 1), 50 samples 0.4 ns apart, LogI from the model
// with the true constants and a small scatter.
void BuildDecayData(Worksheet& ws, std::int32_t model);

// The decay analyzer ready for a fit of `model` from kDecayStart.
void PrepareDecayFit(frmDecayCurveAnalyzer& decay, std::int32_t model);

// The Stern-Volmer analyzer with its 10 points (x = 0.005·(i - 1), ratios
// from the true constants with a little scatter), ready for a fit from
// kSternVolmerStart; the points also into x and y when given.
void PrepareSternVolmerFit(frmSternVolmerAnalyzer& sv, std::vector<double>* x = nullptr,
                           std::vector<double>* y = nullptr);

}  // namespace morlan::bench
