#include "workflows/fit_statistics_log.h"

#include <algorithm>
#include <cmath>

#include "workflows/statistics_text.h"

namespace morlan {
namespace {

// Equal records; a value that is no number (a raw fit's R2) matches itself.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool SameRecord(const ResultRecord& a, const ResultRecord& b) {
  return a.Method == b.Method && a.Model == b.Model && Same(a.KorF, b.KorF) && Same(a.Kq1, b.Kq1) &&
         Same(a.Kq2, b.Kq2) && Same(a.Kq22, b.Kq22) && Same(a.R2, b.R2) && a.Error == b.Error &&
         Same(a.R, b.R) && Same(a.Se, b.Se);
}

}  // namespace

void FitStatisticsLog::Add(const ResultRecord& record, const FitStatistics& statistics,
                           const std::vector<ModelConstant>& constants) {
  std::erase_if(entries_, [&](const Entry& e) { return SameRecord(e.record, record); });
  entries_.push_back({record, statistics, constants});
}

const FitStatisticsLog::Entry* FitStatisticsLog::Find(const Worksheet& ws, int row) const {
  if (row < 1 || row >= ws.ResultRowEnd || row > kMaxResults) return nullptr;
  const ResultRecord& record = ws.Results[static_cast<std::size_t>(row)];
  const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return SameRecord(e.record, record); });
  return entry == entries_.end() ? nullptr : &*entry;
}

std::vector<std::string> FitStatisticsLog::Warnings(const Worksheet& ws, int row) const {
  const Entry* entry = Find(ws, row);
  return entry ? entry->statistics.warnings : std::vector<std::string>{};
}

std::string FitStatisticsLog::RowToolTip(const Worksheet& ws, int row, int col) const {
  std::string tip = ToolTip(ws, row, col);
  const std::vector<std::string> warnings = Warnings(ws, row);
  if (warnings.empty()) return tip;
  tip += tip.empty() ? "Warnings:" : "\n\nWarnings:";
  for (const std::string& w : warnings) tip += "\n" + w;
  return tip;
}

std::string FitStatisticsLog::ToolTip(const Worksheet& ws, int row, int col) const {
  const Entry* entry = Find(ws, row);
  if (!entry) return {};
  for (std::size_t k = 0; k < entry->constants.size() && k < entry->statistics.parameters.size(); ++k)
    if (ResultColumn(entry->constants[k]) == col) return ParameterSummary(entry->statistics.parameters[k]);
  return {};
}

}  // namespace morlan
