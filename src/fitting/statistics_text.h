// The fit statistics as text, the same in morlan-batch's output and the
// analyzer windows' statistics panel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fitting/fit_uncertainty.h"

namespace morlan {

// A statistic with four significant digits ("%.4g"); "–" for one that
// does not exist.
std::string StatisticText(std::optional<double> value);

// "value ± standard error (95 %: low – high)".
std::string ParameterSummary(const ParameterStatistics& parameter);

// "low – high" of the profile interval, an open end written "open".
std::string ProfileText(const ProfileInterval& interval);

// The lines below the constants: "dof 8", "reduced χ2 1.234e-05",
// "AICc -85.21", "BIC -84.6", "runs test: 5 runs, p = 0.4286".
std::vector<std::string> SummaryLines(const FitStatistics& statistics);

// Everything, one item per line, each line begun with `indent`: the
// constants with their summaries (and profile intervals), N, P and S, the
// summary lines and the warnings.
std::string StatisticsText(const FitStatistics& statistics, const std::string& indent);

}  // namespace morlan
