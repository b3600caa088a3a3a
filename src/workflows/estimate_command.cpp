#include "workflows/estimate_command.h"

#include <charconv>

#include "core/headless_platform.h"
#include "fitting/silent_window.h"
#include "workflows/decay_workflow.h"
#include "workflows/sheet_readers.h"
#include "workflows/stern_volmer_workflow.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

std::string NoEstimateMessage(int model) {
  return "No initial values found for model " + std::to_string(model) +
         ": the model cannot be evaluated at these data.";
}

void WriteConstants(Session& s, AnalysisMethod method, const AnalyzerBase& analyzer,
                    const ConstantEstimate& estimate) {
  const GaussNewtonState& st = analyzer.SolverState();
  for (std::int32_t k = 1; k <= st.UsedParams(); ++k) {
    if (st.Fixed[k] == 1) continue;
    const ModelSlot* slot = FindSlot(analyzer.Model(), method, k);
    if (slot) s.FieldEdited(slot->field, EstimateText(estimate.constants[k]));
  }
}

template <class Analyzer>
CommandStatus Finish(Session& s, AnalysisMethod method, Analyzer& analyzer, const QuenchingRatios& ratios) {
  const ConstantEstimate estimate = EstimateConstants(analyzer, ratios);
  if (!estimate.found) {
    s.views.messages.Show(NoEstimateMessage(analyzer.Model()));
    return CommandStatus::Failed;
  }
  WriteConstants(s, method, analyzer, estimate);
  s.SetStatusLine(EstimateStatusLine(analyzer.Model(), method));
  return CommandStatus::Done;
}

CommandStatus FromSternVolmer(Session& s) {
  PrivateWindows w;
  frmSternVolmerAnalyzer analyzer(w.view, w.pump, w.messages, w.mainWindow);
  QuenchingRatios ratios;
  if (const CommandStatus read = ReadForSternVolmer(s, analyzer, ratios); read != CommandStatus::Done)
    return read;
  return Finish(s, AnalysisMethod::SternVolmer, analyzer, ratios);
}

CommandStatus FromDecay(Session& s) {
  if (RefusedUnlessNormalized(s)) return CommandStatus::Refused;
  PrivateWindows w;
  frmDecayCurveAnalyzer analyzer(s.ws, w.view, w.pump, w.messages, w.mainWindow);
  analyzer.setLogMode(1);
  if (!GetParameterforDecayCurve(s.ws, analyzer, s.views.messages)) return CommandStatus::Refused;
  analyzer.setModel(s.ws.Model);
  analyzer.setConcentrationofProbe(s.ws.input.InputCp);
  return Finish(s, AnalysisMethod::Decay, analyzer, LifetimeRatios(s.ws));
}

}  // namespace

CommandStatus ReadForSternVolmer(Session& s, frmSternVolmerAnalyzer& analyzer, QuenchingRatios& ratios) {
  analyzer.setLogMode(1);
  if (!ReadSternVolmerData(s.ws, s.views.messages)) {
    s.views.messages.Show(kIntensityDataMessage);
    return CommandStatus::Refused;
  }
  if (!GetParameterforSternVolmer(s.ws, analyzer, s.views.messages)) return CommandStatus::Refused;
  if (const CommandStatus handed = HandOverSternVolmerData(s, analyzer); handed != CommandStatus::Done)
    return handed;
  ratios = {};
  ratios.tau0 = analyzer.TauZero();
  for (int c = 1; c <= s.ws.DataCount; ++c) {
    ratios.x.push_back(s.ws.DataColumns[static_cast<std::size_t>(c)].Qtotal);
    ratios.y.push_back(s.ws.DataColumns[static_cast<std::size_t>(c)].PhiRatio);
  }
  return CommandStatus::Done;
}

std::string EstimateText(double value) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 8).ptr;
  return std::string(buf, end);
}

AnalysisMethod EstimateMethod(const Worksheet& ws) {
  return ws.Normalized && HasDecayForm(ws.Model) ? AnalysisMethod::Decay : AnalysisMethod::SternVolmer;
}

std::string EstimateStatusLine(int model, AnalysisMethod method) {
  return "Initial values estimated for model " + std::to_string(model) + " from the " +
         (method == AnalysisMethod::Decay ? "decay curves." : "Stern-Volmer data.");
}

CommandStatus RunEstimateInitialParameters(Session& s, AnalysisMethod method) {
  return method == AnalysisMethod::Decay ? FromDecay(s) : FromSternVolmer(s);
}

}  // namespace morlan
