#include "workflows/normalization.h"

#include <cmath>
#include <cstddef>

#include "core/number_pattern.h"
#include "plotting/decay_curves.h"
#include "plotting/plot_builders.h"
#include "plotting/table_builders.h"
#include "workflows/problem_cell.h"
#include "workflows/sheet_readers.h"
#include "workflows/workflow_messages.h"
#include "workflows/workflow_support.h"

namespace morlan {
namespace {

inline constexpr int kExperimentalTableCols = 10;
inline constexpr int kExperimentalTableRows = 51;

double AmplitudeSum(const DataColumn& col) {
  double S = 0;
  for (int k = 1; k <= col.Component; ++k) S = S + col.A[static_cast<std::size_t>(k)];
  return S;
}

// The checks that keep the scaling from dividing by zero or overflowing;
// the reader has already limited Component to 1..3.
CommandStatus CheckAmplitudes(Session& s) {
  for (int j = 1; j <= s.ws.DataCount; ++j) {
    const DataColumn& col = s.ws.DataColumns[static_cast<std::size_t>(j)];
    const double S = AmplitudeSum(col);
    if (S == 0) {
      s.views.messages.Show(ZeroAmplitudeSumMessage(j));
      PointAtCell(s.ws, CellRef{3, j});
      return CommandStatus::Refused;
    }
    bool finite = std::isfinite(S);
    for (int k = 1; finite && k <= col.Component; ++k)
      finite = std::isfinite(col.A[static_cast<std::size_t>(k)] / S);
    if (!finite) {
      s.views.messages.Show(kArithmeticMessage);
      return CommandStatus::Failed;
    }
  }
  return CommandStatus::Done;
}

}  // namespace

CommandStatus RunNormalization(Session& s) {
  Worksheet& ws = s.ws;

  // The reader rewrites the records that the decay curves were built
  // from, so a Normalization that fails leaves the data not normalized.
  const auto stop = [&](CommandStatus status) {
    ws.Normalized = false;
    return status;
  };
  if (!ReadDecayData(ws, s.views.messages)) {
    s.views.messages.Show(kBlankCellsMessage);
    PointAtCell(ws, DecayProblemCell(ws));
    return stop(CommandStatus::Refused);
  }
  // The decay plot spans log intensity 0 down to Log10(FitRegion).
  if (!(ws.FitRegion > 0 && ws.FitRegion < 1)) {
    s.views.messages.Show(kFitRegionMessage);
    return stop(CommandStatus::Refused);
  }
  if (const CommandStatus checked = CheckAmplitudes(s); checked != CommandStatus::Done) return stop(checked);

  ws.Normalized = true;
  // A negative amplitude is accepted; the status line says where it is,
  // and no longer once the data have none.
  if (std::string notes = NegativeAmplitudeNotes(ws);
      !notes.empty() || s.StatusLine().find(kNegativeAmplitudeNote) != std::string::npos)
    s.SetStatusLine(std::move(notes));
  for (int j = 1; j <= ws.DataCount; ++j) {
    DataColumn& col = ws.DataColumns[static_cast<std::size_t>(j)];
    const double S = AmplitudeSum(col);
    for (int k = 1; k <= col.Component; ++k) {
      double& a = col.A[static_cast<std::size_t>(k)];
      a = a / S;
      ws.SetCellText(2 * k + 1, j, FormatNumber(a, "#.###"));
    }
  }

  SampleDecayCurves(ws);

  ShowWhereItIs(s.SpreadSheet1);
  s.SpreadSheet1.Cols(kExperimentalTableCols);
  s.SpreadSheet1.Rows(kExperimentalTableRows);
  s.SpreadSheet1.SetTitle("Experimental values");
  const PlotTargets targets = Targets(s);
  FillExperimentalTable(targets);

  ShowSized5000(s.Graph1);
  PlotDecayCurves(targets);
  return CommandStatus::Done;
}

std::string NegativeAmplitudeNotes(const Worksheet& ws) {
  std::string notes;
  for (int j = 1; j <= ws.DataCount; ++j) {
    const DataColumn& col = ws.DataColumns[static_cast<std::size_t>(j)];
    bool negative = false;
    for (int k = 1; k <= col.Component && k <= 3; ++k)
      negative = negative || col.A[static_cast<std::size_t>(k)] < 0;
    if (!negative) continue;
    if (!notes.empty()) notes += '\n';
    notes += "Column " + std::to_string(j) + kNegativeAmplitudeNote;
  }
  return notes;
}

}  // namespace morlan
