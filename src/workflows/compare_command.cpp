#include "workflows/compare_command.h"

#include "core/csv_text.h"
#include "core/number_text.h"
#include "fitting/model_estimation.h"
#include "workflows/decay_workflow.h"
#include "workflows/estimate_command.h"
#include "workflows/sheet_readers.h"
#include "workflows/stern_volmer_workflow.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

template <class Analyzer>
CommandStatus CompareAll(Session& s, Analyzer& analyzer, const QuenchingRatios& ratios, std::string data) {
  s.ClearComparisonStop();
  ModelComparison c = CompareModels(
      analyzer, ratios,
      [&s](int done, int total) {
        if (s.comparisonProgress) s.comparisonProgress(done, total);
        if (done == total) return true;
        s.views.pump.ProcessPendingEvents();
        return !s.ComparisonStopRequested();
      },
      s.ComparisonCandidates());
  c.data = std::move(data);
  s.SetStatusLine(ComparisonStatusLine(c));
  s.StoreComparison(std::move(c));
  return CommandStatus::Done;
}

CommandStatus CompareSternVolmer(Session& s) {
  SternVolmerFit analyzer;
  QuenchingRatios ratios;
  if (const CommandStatus read = ReadForSternVolmer(s, analyzer, ratios); read != CommandStatus::Done)
    return read;
  const int n = s.ws.DataCount;
  std::string data = "Stern-Volmer data of columns 1-" + std::to_string(n) + " (" + std::to_string(n) +
                     " ratios, [Q] up to " + ExactNumberText(s.ws.QtotalMax) + " M)";
  return CompareAll(s, analyzer, ratios, std::move(data));
}

CommandStatus CompareDecay(Session& s) {
  if (RefusedUnlessNormalized(s)) return CommandStatus::Refused;
  DecayCurveFit analyzer(s.ws);
  analyzer.setConcentrationofProbe(LeadingNumber(s.ws.panel.Text(PanelField::ConcProbe)));
  const int n = s.ws.DataCount;
  std::string data = "decay curves of columns 1-" + std::to_string(n) + " (columns 2-" + std::to_string(n) +
                     " fitted against column 1)";
  return CompareAll(s, analyzer, LifetimeRatios(s.ws), std::move(data));
}

}  // namespace

std::string ComparisonStatusLine(const ModelComparison& c) {
  std::string line = std::string("Models compared on the ") +
                     (c.analysis == AnalysisMethod::Decay ? "decay curves" : "Stern-Volmer data");
  if (!c.models.empty() && c.models.front().deltaAicc)
    line += ": model " + std::to_string(c.models.front().model) + " ranks first";
  if (c.stopped) line += " (stopped)";
  return line + ".";
}

std::vector<int> HomogeneousSolutionModels() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13}; }
std::vector<int> AllModels() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}; }

CommandStatus RunCompareModels(Session& s, AnalysisMethod method) {
  if (ComparableModels(method, s.ComparisonCandidates()).empty() || s.ComparisonCandidates().empty()) {
    s.views.messages.Show(kNoModelsToCompareMessage);
    return CommandStatus::Refused;
  }
  return method == AnalysisMethod::Decay ? CompareDecay(s) : CompareSternVolmer(s);
}

void UseComparedModel(Session& s, std::size_t row) {
  const auto& comparison = s.LastComparison();
  if (!comparison || row >= comparison->models.size()) return;
  const ComparedModel& m = comparison->models[row];
  if (!m.fitted) return;
  s.opnModel_Click(m.model);
  // Every constant of a compared model was free, so parameter j is slot
  // j + 1.
  for (std::size_t j = 0; j < m.statistics.parameters.size(); ++j) {
    const ModelSlot* slot = FindSlot(m.model, comparison->analysis, static_cast<int>(j + 1));
    if (slot) s.FieldEdited(slot->field, EstimateText(m.statistics.parameters[j].value));
  }
}

}  // namespace morlan
