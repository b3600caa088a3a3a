// What the analyzers' report tests share: the report's closing lines by
// status, and the ending of a fit that met a value it cannot compute.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/model_catalogue.h"
#include "fitting/analyzer_base.h"
#include "fitting/gauss_newton.h"
#include "support/recording_platform.h"

namespace morlan::test {

inline const std::string kLimitLines =
    "Tolerance has not been satisfied.\r\nPlease increase the iteration.\r\n";
inline const std::string kReducedSolveLines =
    "This fitting result may be doubltful.\r\nPlease try another initial parameters.\r\n";

struct VerdictCase {
  std::int32_t status;
  std::string tail;
};
inline const std::array<VerdictCase, 3> kVerdictCases = {{
    {1, ""},
    {2, kLimitLines},
    {3, kReducedSolveLines},
}};

// One message that names the fault, status 3 with its verdict, OK enabled,
// a fresh report (`reportHead` followed by the warning lines) and no
// statistics: NaN, never a 0 that would read as a perfect fit.
template <class Analyzer>
void ExpectEndedByFault(Analyzer& analyzer, const RecordingAnalyzerView& view,
                        const RecordingMessageBox& messages, const char* message,
                        const std::string& reportHead) {
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], message);
  EXPECT_EQ(analyzer.getStatus(), kStatusReducedSolve);
  EXPECT_EQ(analyzer.getError(), "*");
  EXPECT_TRUE(view.okEnabled);
  EXPECT_EQ(view.report, reportHead + kReducedSolveLines);
  EXPECT_TRUE(std::isnan(analyzer.getR2()));
  EXPECT_TRUE(std::isnan(analyzer.getXaisqr()));
}

// What `analyzer` hands out for slot k of `model` under `method`: the
// getter of the result constant the slot is stored as.
inline double Fitted(const AnalyzerBase& analyzer, AnalysisMethod method, std::int32_t model, int k) {
  switch (SlotOf(model, method, k).result) {
    case ModelConstant::K:
      return analyzer.getK();
    case ModelConstant::F:
      return analyzer.getF();
    case ModelConstant::kq1:
      return analyzer.getkq1();
    case ModelConstant::kq2:
      return analyzer.getkq2();
    case ModelConstant::kq22:
      break;
  }
  return analyzer.getkq22();
}

}  // namespace morlan::test
