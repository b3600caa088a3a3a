#include "workflows/workflow_support.h"

#include <cmath>
#include <utility>

#include "core/number_text.h"
#include "document/document.h"
#include "fitting/analyzer_statistics.h"
#include "workflows/result_table.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {
inline constexpr std::int16_t kAnalyzerTop = 5000, kAnalyzerLeft = 7000;
}  // namespace

std::optional<std::string> NonFiniteField(const Panel& panel) {
  for (const TextKey& k : kTextKeys)
    if (!std::isfinite(LeadingNumber(panel.Text(k.field)))) return std::string(k.key);
  return std::nullopt;
}

void PlaceAnalyzer(AnalyzerShell& analyzer, AnalyzerView& view) {
  analyzer.SetSize(kAnalyzerTop, kAnalyzerLeft, kAnalyzerWidth, kAnalyzerHeight);
  view.Window().Focus();
}

void ShowAndFocus(AnalyzerView& view) {
  view.Window().Show();
  view.Window().Focus();
}

PlotTargets Targets(Session& s) {
  return PlotTargets{s.ws, s.Graph1, s.Graph2, s.SpreadSheet1, s.SpreadSheet2};
}

void ShowWhereItIs(SpreadSheet& table) {
  std::int16_t top = 0, left = 0, width = 0, height = 0;
  table.getPosition(top, left);
  table.getSize(width, height);
  table.SetSize(top, left, width, height);
}

void ShowSized5000(Graph& graph) {
  std::int16_t top = 0, left = 0;
  graph.getPosition(top, left);
  graph.SetSize(top, left, Graph::kPlotSide, Graph::kPlotSide);
}

bool IsFinite(const ResultRecord& rec) {
  for (double v : {rec.KorF, rec.Kq1, rec.Kq2, rec.Kq22, rec.R2, rec.R, rec.Se})
    if (!std::isfinite(v)) return false;
  return true;
}

int StoreResult(Worksheet& ws, const ResultRecord& rec) {
  const int row = ws.ResultCursor;
  ws.Results[static_cast<std::size_t>(row)] = rec;
  ws.AdvanceResultCursor();
  RedrawResult(ws);
  MarkResultCursor(ws);
  return row;
}

RunSummary Summarize(CommandStatus status, bool fitted, std::int32_t iterations, const AnalyzerBase& analyzer,
                     const AnalyzerView& view, int resultRow) {
  RunSummary run;
  run.status = status;
  run.fitted = fitted;
  run.iterations = iterations;
  run.analyzerStatus = analyzer.getStatus();
  run.verdict = analyzer.getError();
  run.report = view.ReportText();
  run.resultRow = resultRow;
  run.model = analyzer.Model();
  return run;
}

namespace {

template <class Analyzer>
RunSummary FitSummary(CommandStatus status, std::int32_t iterations, Analyzer& analyzer,
                      const AnalyzerView& view, int resultRow, std::optional<FitStatistics> statistics) {
  RunSummary run = Summarize(status, true, iterations, analyzer, view, resultRow);
  run.statistics = statistics ? std::move(statistics) : AnalyzerFitStatistics(analyzer);
  run.constants = FreeModelConstants(analyzer);
  return run;
}

}  // namespace

RunSummary SummarizeFit(CommandStatus status, std::int32_t iterations, frmDecayCurveAnalyzer& analyzer,
                        const AnalyzerView& view, int resultRow) {
  return FitSummary(status, iterations, analyzer, view, resultRow, std::nullopt);
}

RunSummary SummarizeFit(CommandStatus status, std::int32_t iterations, frmSternVolmerAnalyzer& analyzer,
                        const AnalyzerView& view, int resultRow, std::optional<FitStatistics> statistics) {
  return FitSummary(status, iterations, analyzer, view, resultRow, std::move(statistics));
}

}  // namespace morlan
