/*
 * Renders fit statistics as text in two styles: rounded for reading, by way of StatisticText, and
 * in full precision for copying, in ParametersTsv. StatisticsText builds the whole report from
 * ParameterSummary, ProfileText and SummaryLines, while CorrelationRows gives the matrix as cells.
 * The functions only read their arguments and share no state, so they can be called in any order.
 */
#include "workflows/statistics_text.h"

#include <algorithm>
#include <cmath>

#include "core/csv_text.h"
#include "core/number_text.h"

namespace morlan {

std::string StatisticText(std::optional<double> value, int digits) {
  if (!value || !std::isfinite(*value)) return "–";
  return PrintfText(*value, std::chars_format::general, digits);
}

int ValueDigits(const ParameterStatistics& p) {
  // These cases have no usable ratio: a value of 0 would send log10 to minus infinity. The negated
  // comparison also catches a NaN error.
  if (!p.standardError || !(*p.standardError > 0) || p.value == 0) return 4;
  const double ratio = std::fabs(p.value) / *p.standardError;
  // Converting a non-finite double to int is undefined, so an overflowing or NaN ratio must leave
  // before the cast below.
  if (!std::isfinite(ratio)) return 4;
  // Example: 12345.678 with error 0.5 has ratio 24691, whose log10 of 4.39 rounds up to 5; plus 2
  // gives 7 digits, shown as 12345.68.
  return std::clamp(static_cast<int>(std::ceil(std::log10(ratio))) + 2, 4, 12);
}

std::string ParameterSummary(const ParameterStatistics& p) {
  const int digits = ValueDigits(p);
  // Both ends must exist, otherwise a single dash replaces the whole interval. The standard error
  // itself keeps the default of 4 digits.
  const std::string interval = p.ciLow && p.ciHigh
                                   ? StatisticText(p.ciLow, digits) + " – " + StatisticText(p.ciHigh, digits)
                                   : StatisticText(std::nullopt);
  return StatisticText(p.value, digits) + " ± " + StatisticText(p.standardError) + " (95 %: " + interval +
         ")";
}

std::string ProfileText(const ProfileInterval& interval, int digits) {
  const auto end = [&](const std::optional<double>& v) {
    // Only an absent end is open; one that is present but not finite still becomes a dash.
    return v ? StatisticText(v, digits) : std::string("open");
  };
  return end(interval.low) + " – " + end(interval.high);
}

std::vector<std::string> SummaryLines(const FitStatistics& st) {
  std::string runs = "runs test: " + std::to_string(st.runs) + (st.runs == 1 ? " run" : " runs");
  if (st.runsP) runs += ", p = " + StatisticText(st.runsP);
  return {"dof " + std::to_string(st.dof), "residual variance s² " + StatisticText(st.reducedChi2),
          "AICc " + StatisticText(st.aicc), "BIC " + StatisticText(st.bic), runs};
}

std::vector<std::vector<std::string>> CorrelationRows(const FitStatistics& st) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>{""});
  for (const ParameterStatistics& p : st.parameters) rows.front().push_back(p.name);
  for (std::size_t a = 0; a < st.parameters.size(); ++a) {
    std::vector<std::string> row{st.parameters[a].name};
    // The size tests allow a correlation matrix smaller than the parameter list. A cell it lacks
    // becomes a dash, so each row stays as long as the header.
    for (std::size_t b = 0; b < st.parameters.size(); ++b)
      row.push_back(StatisticText(
          a < st.correlation.size() && b < st.correlation[a].size() ? st.correlation[a][b] : std::nullopt));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ParametersTsv(const FitStatistics& st) {
  // Unlike StatisticText this tests only for absence, not for finiteness.
  const auto number = [](std::optional<double> v) { return v ? ExactNumberText(*v) : std::string(); };
  const auto line = [](const std::vector<std::string>& fields) {
    std::string out;
    // The tab goes before each field but the first, so a row has no trailing tab: "a" and "b" give
    // a, tab, b, CR LF.
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "\t" : "") + fields[i];
    return out + "\r\n";
  };
  std::string out = line({"constant", "value", "standard error", "95 % low", "95 % high"});
  for (const ParameterStatistics& p : st.parameters)
    out += line({p.name, number(p.value), number(p.standardError), number(p.ciLow), number(p.ciHigh)});
  out += "\r\n";
  std::vector<std::string> header{"correlation"};
  for (const ParameterStatistics& p : st.parameters) header.push_back(p.name);
  out += line(header);
  for (std::size_t a = 0; a < st.parameters.size(); ++a) {
    std::vector<std::string> row{st.parameters[a].name};
    for (std::size_t b = 0; b < st.parameters.size(); ++b)
      row.push_back(number(a < st.correlation.size() && b < st.correlation[a].size() ? st.correlation[a][b]
                                                                                     : std::nullopt));
    out += line(row);
  }
  return out;
}

std::string StatisticsText(const FitStatistics& st, const std::string& indent) {
  std::string out;
  for (const ParameterStatistics& p : st.parameters) {
    out += indent + p.name + " = " + ParameterSummary(p) + "\n";
    // Uses the digits of the value, so the profile ends compare directly with the interval on the
    // line above.
    if (p.profile) out += indent + "  profile 95 %: " + ProfileText(*p.profile, ValueDigits(p)) + "\n";
  }
  out += indent + "N " + std::to_string(st.n) + ", P " + std::to_string(st.p) + ", S " +
         StatisticText(st.sse) + ", AIC " + StatisticText(st.aic) + "\n";
  for (const std::string& line : SummaryLines(st)) out += indent + line + "\n";
  for (const std::string& w : st.warnings) out += indent + "warning: " + w + "\n";
  for (const std::string& n : st.notes) out += indent + "note: " + n + "\n";
  return out;
}

}  // namespace morlan
