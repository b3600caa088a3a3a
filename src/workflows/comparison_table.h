// The comparison of the models as a table people read, copy and export:
// one row per compared model, the models whose constants the data
// determine first (in the comparison's rank order, or sorted by a
// column), then a separator and the others, each with the reason; the
// F tests of the nested pairs as a second table. Plain texts, so the
// window, the clipboard, the CSV file and morlan-batch show the same.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fitting/model_comparison.h"
#include "fitting/raw_decay_comparison.h"

namespace morlan {

struct ComparisonCell {
  std::string text;             // as shown
  std::optional<double> exact;  // the number behind it, for sorting and CSV
};

struct ComparisonRow {
  std::size_t model = 0;  // index into ModelComparison::models
  std::vector<ComparisonCell> cells;
  std::string reason;       // why the constants are not determined; empty above the separator
  bool indistinct = false;  // within ΔAICc 2 of another model: the data cannot tell them apart
};

struct ComparisonTable {
  std::vector<std::string> header;
  std::vector<ComparisonRow> determined;    // above the separator
  std::vector<ComparisonRow> undetermined;  // below it
  std::vector<std::string> nestedHeader;
  std::vector<std::vector<std::string>> nested;
};

// The separator row's text.
inline constexpr char kUndeterminedSeparator[] = "Constants not determined by these data:";

// A p-value as shown: 4 significant digits, "< 1e-300" below 1e-300, "-"
// when there is none.
std::string PValueText(const std::optional<double>& p);

// Why a compared model's constants are not determined ("cannot be
// evaluated on these data", "K: no standard error", "kq1: standard error
// larger than the constant", or the statistics' range-limit warning);
// empty for one whose constants are determined.
std::string UndeterminedReason(const ComparedModel& m);

ComparisonTable BuildComparisonTable(const ModelComparison& comparison);
// The same for a comparison on the raw decays: the deviance in place of S,
// deviance/dof in place of R2, the fit's outcome as the verdict; the
// likelihood-ratio tests (deviance difference, degrees of freedom, p) as
// the nested table. Rows index RawDecayComparison::models.
ComparisonTable BuildComparisonTable(const RawDecayComparison& comparison);

// Sorts the rows of each part by column `column` (numbers by value, other
// texts by text, empty and "-" cells last), keeping the parts apart;
// equal cells keep their order. A column outside the header restores the
// rank order.
void SortComparisonTable(ComparisonTable& table, int column, bool ascending);

// The rows in display order: the determined ones, then the others.
std::vector<const ComparisonRow*> DisplayedRows(const ComparisonTable& table);

// Tab-separated text with the header first, each line ended by LF, of the
// displayed rows at the given positions (all of them when empty); the
// separator is not a row of its own: a row below it carries its reason in
// the last column.
std::string ComparisonTsv(const ComparisonTable& table, const std::vector<std::size_t>& positions = {});
// The same rows as CSV (core/csv_text.h), numbers in full precision, a
// column "Not determined" with the reason.
std::string ComparisonCsv(const ComparisonTable& table);

}  // namespace morlan
