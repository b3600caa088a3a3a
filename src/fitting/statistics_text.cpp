#include "fitting/statistics_text.h"

#include <cstdio>

namespace morlan {

std::string StatisticText(std::optional<double> value) {
  if (!value) return "–";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", *value);
  return buf;
}

std::string ParameterSummary(const ParameterStatistics& p) {
  const std::string interval = p.ciLow && p.ciHigh ? StatisticText(p.ciLow) + " – " + StatisticText(p.ciHigh)
                                                   : StatisticText(std::nullopt);
  return StatisticText(p.value) + " ± " + StatisticText(p.standardError) + " (95 %: " + interval + ")";
}

std::string ProfileText(const ProfileInterval& interval) {
  const auto end = [](const std::optional<double>& v) { return v ? StatisticText(v) : std::string("open"); };
  return end(interval.low) + " – " + end(interval.high);
}

std::vector<std::string> SummaryLines(const FitStatistics& st) {
  std::string runs = "runs test: " + std::to_string(st.runs) + (st.runs == 1 ? " run" : " runs");
  if (st.runsP) runs += ", p = " + StatisticText(st.runsP);
  return {"dof " + std::to_string(st.dof), "reduced χ2 " + StatisticText(st.reducedChi2),
          "AICc " + StatisticText(st.aicc), "BIC " + StatisticText(st.bic), runs};
}

std::string StatisticsText(const FitStatistics& st, const std::string& indent) {
  std::string out;
  for (const ParameterStatistics& p : st.parameters) {
    out += indent + p.name + " = " + ParameterSummary(p) + "\n";
    if (p.profile) out += indent + "  profile 95 %: " + ProfileText(*p.profile) + "\n";
  }
  out += indent + "N " + std::to_string(st.n) + ", P " + std::to_string(st.p) + ", S " +
         StatisticText(st.sse) + ", AIC " + StatisticText(st.aic) + "\n";
  for (const std::string& line : SummaryLines(st)) out += indent + line + "\n";
  for (const std::string& w : st.warnings) out += indent + "warning: " + w + "\n";
  return out;
}

}  // namespace morlan
