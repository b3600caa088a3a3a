// The fit statistics as text, the same in morlan-batch's output and the
// analyzer windows' statistics panel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fitting/fit_uncertainty.h"

namespace morlan {

// A statistic with `digits` significant digits ("%.4g" by default); "–"
// for one that does not exist or is not a finite number.
std::string StatisticText(std::optional<double> value, int digits = 4);

// The significant digits that show a value down to its standard error's
// second digit: 4, more where the error is small beside the value (at most 12).
int ValueDigits(const ParameterStatistics& parameter);

// "value ± standard error (95 %: low – high)", value and interval with
// ValueDigits.
std::string ParameterSummary(const ParameterStatistics& parameter);

// "low – high" of the profile interval, an open end written "open".
std::string ProfileText(const ProfileInterval& interval, int digits = 4);

// The lines below the constants: "dof 8", "residual variance s² 1.234e-05",
// "AICc -85.21", "BIC -84.6", "runs test: 5 runs, p = 0.4286".
std::vector<std::string> SummaryLines(const FitStatistics& statistics);

// The correlation matrix as a table: a header row of the constants' names
// (its first cell empty), then one row per constant, its name and its
// correlations ("%.4g"; "–" where there is none).
std::vector<std::vector<std::string>> CorrelationRows(const FitStatistics& statistics);

// "Copy parameters": the constants with their standard errors and 95 %
// intervals, then after an empty line the correlation matrix, as
// tab-separated text with a header row, every row ended by CR LF; numbers
// in full precision, an empty field for one that does not exist.
std::string ParametersTsv(const FitStatistics& statistics);

// Everything, one item per line, each line begun with `indent`: the
// constants with their summaries (and profile intervals), N, P and S, the
// summary lines, the warnings and the notes.
std::string StatisticsText(const FitStatistics& statistics, const std::string& indent);

}  // namespace morlan
