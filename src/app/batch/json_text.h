// The few JSON texts morlan-batch writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "workflows/comparison_table.h"
#include "workflows/statistics_text.h"

namespace morlan::batch {

// A JSON string literal: quotes, backslashes and control characters
// escaped, everything else (UTF-8 included) as it is; bytes that are not
// UTF-8 (a path may hold any) too, which WholeUtf8 then mends.
std::string JsonString(std::string_view text);

// Replaces each byte of `text` that is not part of a well-formed UTF-8
// character (RFC 3629: no overlong forms, surrogates or code points beyond
// U+10FFFF) by U+FFFD, the replacement character; returns how many there
// were.
std::size_t WholeUtf8(std::string& text);

// The shortest decimal text that reads back to the same double; "null" for
// NaN and infinities, which JSON cannot carry.
std::string JsonNumber(double value);

// The "statistics" object of a fitted run: {"n", "p", "dof", "sse",
// "reduced_chi2", "aic", "aicc", "bic", "runs", "runs_p", "parameters":
// [{"name", "value", "stderr", "ci95", "profile95"}], "correlation",
// "warnings"}, null for every value that does not exist.
std::string StatisticsJson(const FitStatistics& statistics);

// The "comparison" object of --compare: {"analysis": "decay" | "sv",
// "models": [{"model", "group", "constants": {name: value}, "stderr":
// {name: value}, "sse", "n", "p", "aicc", "delta_aicc", "weight", "r2",
// "verdict", "warnings", "undetermined", "indistinct"}], "nested":
// [{"smaller", "larger", "f", "p"}], "stopped"}; names as the result
// table's columns (K, F, kq1, kq2, kq22).
std::string ComparisonJson(const ModelComparison& comparison);

}  // namespace morlan::batch
