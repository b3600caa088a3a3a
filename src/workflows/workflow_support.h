// Pieces the analysis commands share: window placement that keeps a window
// where it is, and the result row with its cursor.
#pragma once

#include <optional>
#include <string>

#include "core/worksheet.h"
#include "plotting/graph.h"
#include "plotting/plot_targets.h"
#include "plotting/spreadsheet.h"
#include "workflows/session.h"

namespace morlan {

PlotTargets Targets(Session& s);

// The analyzer window at (5000, 7000), 4250 x 3200 twips, with the focus.
void PlaceAnalyzer(AnalyzerShell& analyzer, AnalyzerView& view);
// Shows the analyzer window (never modal) and gives it the focus.
void ShowAndFocus(AnalyzerView& view);

// SetSize with the window's own position and size: shows it unchanged.
void ShowWhereItIs(SpreadSheet& table);
// SetSize with the window's own position, 5000 by 5000 twips.
void ShowSized5000(Graph& graph);

// The document key ("K", "residual", ...) of the first parameter field
// whose text reads (LeadingNumber) as no finite number ("1e309"), or
// nothing. Every command that reads the panel refuses then, before it
// does anything else: no such number has a place in a fit or a report.
std::optional<std::string> NonFiniteField(const Panel& panel);

// True when every number of the record is finite.
bool IsFinite(const ResultRecord& rec);

// Results(ResultCursor) = rec, the cursor advanced, the result table
// redrawn and the next row marked ">". Returns the row written.
int StoreResult(Worksheet& ws, const ResultRecord& rec);

// The summary of a command that ran an analyzer.
RunSummary Summarize(CommandStatus status, bool fitted, std::int32_t iterations, const AnalyzerBase& analyzer,
                     const AnalyzerView& view, int resultRow);
// The summary of a command whose analyzer fitted (GAUSSNEWTON ran), with
// the statistics where the fit ended and the result constants they belong
// to: `statistics` when the command computed them already, else computed
// here. Call it last, once the analyzer stands where the fit ended.
RunSummary SummarizeFit(CommandStatus status, std::int32_t iterations, frmDecayCurveAnalyzer& analyzer,
                        const AnalyzerView& view, int resultRow);
RunSummary SummarizeFit(CommandStatus status, std::int32_t iterations, frmSternVolmerAnalyzer& analyzer,
                        const AnalyzerView& view, int resultRow,
                        std::optional<FitStatistics> statistics = std::nullopt);

}  // namespace morlan
