#include "workflows/fit_statistics_log.h"

#include <algorithm>

#include "fitting/statistics_text.h"

namespace morlan {

void FitStatisticsLog::Add(const ResultRecord& record, const FitStatistics& statistics,
                           const std::vector<ModelConstant>& constants) {
  std::erase_if(entries_, [&](const Entry& e) { return e.record == record; });
  entries_.push_back({record, statistics, constants});
}

std::string FitStatisticsLog::ToolTip(const Worksheet& ws, int row, int col) const {
  if (row < 1 || row >= ws.ResultRowEnd || row > kMaxResults) return {};
  const ResultRecord& record = ws.Results[static_cast<std::size_t>(row)];
  const auto entry =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.record == record; });
  if (entry == entries_.end()) return {};
  for (std::size_t k = 0; k < entry->constants.size() && k < entry->statistics.parameters.size(); ++k)
    if (ResultColumn(entry->constants[k]) == col) return ParameterSummary(entry->statistics.parameters[k]);
  return {};
}

}  // namespace morlan
