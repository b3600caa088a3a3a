// The fit statistics of this session's fits, kept for the result table:
// hovering over a row's constant shows that constant's value, standard
// error and 95 % interval when the row holds a fit made in this session.
//
// A row is matched by its whole record (method, model, constants, R2,
// Se, verdict, r), so rows that are deleted, cleared or read from a
// document find nothing, and a row keeps its statistics wherever Del Row
// moves it.
#pragma once

#include <string>
#include <vector>

#include "core/model_catalogue.h"
#include "core/worksheet.h"
#include "fitting/fit_uncertainty.h"

namespace morlan {

class FitStatisticsLog {
 public:
  // Records the statistics of the fit that wrote `record`; `constants`
  // names what each of statistics.parameters is stored as. A later entry
  // for an equal record replaces the earlier one.
  void Add(const ResultRecord& record, const FitStatistics& statistics,
           const std::vector<ModelConstant>& constants);

  // "value ± standard error (95 %: low – high)" for result cell (row, col)
  // when the row holds a fit of this session and the column one of its
  // fitted constants; empty otherwise.
  std::string ToolTip(const Worksheet& ws, int row, int col) const;
  // The warnings of the fit result row `row` holds, when it is one of this
  // session's; empty otherwise.
  std::vector<std::string> Warnings(const Worksheet& ws, int row) const;
  // What a row's cells show on hovering: the constant's line of ToolTip,
  // then, for a row with warnings, "Warnings:" and one line each.
  std::string RowToolTip(const Worksheet& ws, int row, int col) const;

 private:
  struct Entry {
    ResultRecord record;
    FitStatistics statistics;
    std::vector<ModelConstant> constants;
  };
  const Entry* Find(const Worksheet& ws, int row) const;
  std::vector<Entry> entries_;
};

}  // namespace morlan
