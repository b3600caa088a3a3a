#include "workflows/comparison_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/csv_text.h"
#include "core/model_catalogue.h"

namespace morlan {
namespace {

constexpr double kSmallestShownP = 1e-300;

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

ComparisonCell Cell(std::string text) { return {std::move(text), std::nullopt}; }
ComparisonCell Cell(double v) { return {Number(v), v}; }
ComparisonCell Cell(const std::optional<double>& v) { return v ? Cell(*v) : Cell("-"); }
ComparisonCell Count(std::size_t n) { return {std::to_string(n), static_cast<double>(n)}; }

std::string Constants(const ComparedModel& m) {
  std::string out;
  for (std::size_t j = 0; j < m.statistics.parameters.size() && j < m.constants.size(); ++j) {
    const ParameterStatistics& ps = m.statistics.parameters[j];
    if (!out.empty()) out += "; ";
    out += std::string(ConstantName(m.constants[j])) + " = " + Number(ps.value);
    if (ps.standardError) out += " ± " + Number(*ps.standardError);
  }
  return out;
}

std::string Warnings(const ComparedModel& m) {
  std::string out = m.indistinct ? "Cannot be told apart from the others within ΔAICc 2." : "";
  for (const std::string& w : m.statistics.warnings) out += (out.empty() ? "" : " ") + w;
  return out;
}

ComparisonRow RowOf(const ModelComparison& c, std::size_t i) {
  const ComparedModel& m = c.models[i];
  const ModelEntry* e = FindModel(m.model);
  ComparisonRow row;
  row.model = i;
  const auto ifFitted = [&](ComparisonCell cell) { return m.fitted ? cell : Cell("-"); };
  row.cells = {{std::to_string(m.model), static_cast<double>(m.model)},
               Cell(e ? GroupCaption(e->group) : ""),
               Cell(m.fitted ? Constants(m) : "cannot be evaluated on these data"),
               ifFitted(Cell(m.statistics.sse)),
               ifFitted(Count(m.statistics.n)),
               ifFitted(Count(m.statistics.p)),
               Cell(m.statistics.aicc),
               Cell(m.deltaAicc),
               Cell(m.weight),
               Cell(m.r2),
               Cell(m.verdict),
               Cell(Warnings(m))};
  row.reason = UndeterminedReason(m);
  row.cells.push_back(Cell(row.reason));
  row.indistinct = m.indistinct;
  return row;
}

std::string RawConstants(const RawComparedModel& m) {
  std::string out;
  for (int k = 1; k <= m.fit.constantCount; ++k) {
    const auto u = static_cast<std::size_t>(k);
    if (!out.empty()) out += "; ";
    out += std::string(ConstantName(SlotOf(m.model, AnalysisMethod::Decay, k).result)) + " = " +
           Number(m.fit.constants[u]);
    if (m.fit.stderrs[u]) out += " ± " + Number(*m.fit.stderrs[u]);
  }
  return out;
}

// Why a raw fit's constants are not determined, as UndeterminedReason
// words it.
std::string RawUndeterminedReason(const RawComparedModel& m) {
  if (!m.fitted) return "cannot be evaluated on these data";
  if (!m.undetermined) return {};
  std::string out;
  const auto add = [&out](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
  for (int k = 1; k <= m.fit.constantCount; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const std::string name = ConstantName(SlotOf(m.model, AnalysisMethod::Decay, k).result);
    if (!m.fit.stderrs[u])
      add(name + ": no standard error");
    else if (*m.fit.stderrs[u] > std::fabs(m.fit.constants[u]))
      add(name + ": standard error larger than the constant");
  }
  for (const std::string& w : m.fit.warnings)
    if (w.find("bound") != std::string::npos) add(w);
  return out.empty() ? "constants not determined" : out;
}

ComparisonRow RawRowOf(const RawDecayComparison& c, std::size_t i) {
  const RawComparedModel& m = c.models[i];
  const ModelEntry* e = FindModel(m.model);
  ComparisonRow row;
  row.model = i;
  const auto ifFitted = [&](ComparisonCell cell) { return m.fitted ? cell : Cell("-"); };
  std::string warnings = m.indistinct ? "Cannot be told apart from the others within ΔAICc 2." : "";
  for (const std::string& w : m.fit.warnings) warnings += (warnings.empty() ? "" : " ") + w;
  row.cells = {{std::to_string(m.model), static_cast<double>(m.model)},
               Cell(e ? GroupCaption(e->group) : ""),
               Cell(m.fitted ? RawConstants(m) : "cannot be evaluated on these data"),
               ifFitted(Cell(m.fit.deviance)),
               ifFitted(Count(m.fit.n)),
               ifFitted(Count(m.fit.p)),
               ifFitted(Cell(m.fit.aicc)),
               Cell(m.deltaAicc),
               Cell(m.weight),
               ifFitted(Cell(m.fit.devianceDof)),
               Cell(m.fitted ? std::string(ReconvolutionOutcomeText(m.fit.outcome)) : "-"),
               Cell(warnings)};
  row.reason = RawUndeterminedReason(m);
  row.cells.push_back(Cell(row.reason));
  row.indistinct = m.indistinct;
  return row;
}

// Empty cells and "-" sort after every value, whichever the direction.
bool Missing(const ComparisonCell& c) { return c.text.empty() || c.text == "-"; }

void SortPart(std::vector<ComparisonRow>& rows, std::size_t column, bool ascending) {
  std::stable_sort(rows.begin(), rows.end(), [&](const ComparisonRow& a, const ComparisonRow& b) {
    const ComparisonCell& x = a.cells[column];
    const ComparisonCell& y = b.cells[column];
    if (Missing(x) || Missing(y)) return !Missing(x) && Missing(y);
    if (x.exact && y.exact) return ascending ? *x.exact < *y.exact : *y.exact < *x.exact;
    return ascending ? x.text < y.text : y.text < x.text;
  });
}

}  // namespace

std::string PValueText(const std::optional<double>& p) {
  if (!p) return "-";
  if (*p < kSmallestShownP) return "< 1e-300";
  return Number(*p);
}

std::string UndeterminedReason(const ComparedModel& m) {
  if (!m.fitted) return "cannot be evaluated on these data";
  if (!m.undetermined) return {};
  std::string out;
  const auto add = [&out](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
  for (const ParameterStatistics& ps : m.statistics.parameters) {
    if (!ps.standardError)
      add(ps.name + ": no standard error");
    else if (*ps.standardError > std::fabs(ps.value))
      add(ps.name + ": standard error larger than the constant");
  }
  for (const std::string& w : m.statistics.warnings)
    if (w.find("range limit") != std::string::npos) add(w);
  return out.empty() ? "constants not determined" : out;
}

ComparisonTable BuildComparisonTable(const ModelComparison& c) {
  ComparisonTable t;
  t.header = {"Model",
              "Group",
              "Constants (± standard error)",
              "S",
              "N",
              "P",
              "AICc",
              "ΔAICc",
              "Akaike weight",
              "R2",
              "Verdict",
              "Warnings",
              "Not determined because"};
  for (std::size_t i = 0; i < c.models.size(); ++i) {
    ComparisonRow row = RowOf(c, i);
    (row.reason.empty() ? t.determined : t.undetermined).push_back(std::move(row));
  }
  t.nestedHeader = {"Smaller", "Larger", "F", "p"};
  for (const NestedTest& n : c.nested)
    t.nested.push_back(
        {std::to_string(n.smaller), std::to_string(n.larger), n.F ? Number(*n.F) : "-", PValueText(n.p)});
  return t;
}

ComparisonTable BuildComparisonTable(const RawDecayComparison& c) {
  ComparisonTable t;
  t.header = {"Model",
              "Group",
              "Constants (± standard error)",
              "Deviance",
              "N",
              "P",
              "AICc",
              "ΔAICc",
              "Akaike weight",
              "Deviance/dof",
              "Fit",
              "Warnings",
              "Not determined because"};
  for (std::size_t i = 0; i < c.models.size(); ++i) {
    ComparisonRow row = RawRowOf(c, i);
    (row.reason.empty() ? t.determined : t.undetermined).push_back(std::move(row));
  }
  t.nestedHeader = {"Smaller", "Larger", "Deviance difference", "df", "p"};
  for (const LikelihoodRatioTest& n : c.nested)
    t.nested.push_back({std::to_string(n.smaller), std::to_string(n.larger),
                        n.statistic ? Number(*n.statistic) : "-", std::to_string(n.df), PValueText(n.p)});
  return t;
}

void SortComparisonTable(ComparisonTable& t, int column, bool ascending) {
  if (column < 0 || column >= static_cast<int>(t.header.size())) {
    for (auto* part : {&t.determined, &t.undetermined})
      std::stable_sort(part->begin(), part->end(),
                       [](const ComparisonRow& a, const ComparisonRow& b) { return a.model < b.model; });
    return;
  }
  for (auto* part : {&t.determined, &t.undetermined})
    SortPart(*part, static_cast<std::size_t>(column), ascending);
}

std::vector<const ComparisonRow*> DisplayedRows(const ComparisonTable& t) {
  std::vector<const ComparisonRow*> rows;
  for (const ComparisonRow& r : t.determined) rows.push_back(&r);
  for (const ComparisonRow& r : t.undetermined) rows.push_back(&r);
  return rows;
}

std::string ComparisonTsv(const ComparisonTable& t, const std::vector<std::size_t>& positions) {
  const auto line = [](const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "\t" : "") + cells[i];
    return out + "\n";
  };
  std::string out = line(t.header);
  const std::vector<const ComparisonRow*> rows = DisplayedRows(t);
  std::vector<std::size_t> chosen = positions;
  if (chosen.empty())
    for (std::size_t i = 0; i < rows.size(); ++i) chosen.push_back(i);
  std::sort(chosen.begin(), chosen.end());
  for (const std::size_t p : chosen) {
    if (p >= rows.size()) continue;
    std::vector<std::string> cells;
    for (const ComparisonCell& c : rows[p]->cells) cells.push_back(c.text);
    out += line(cells);
  }
  return out;
}

std::string ComparisonCsv(const ComparisonTable& t) {
  std::string out = CsvRecord(t.header);
  for (const ComparisonRow* row : DisplayedRows(t)) {
    std::vector<std::string> cells;
    for (const ComparisonCell& c : row->cells) cells.push_back(c.exact ? ExactNumberText(*c.exact) : c.text);
    out += CsvRecord(cells);
  }
  return out;
}

}  // namespace morlan
