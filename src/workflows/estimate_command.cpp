#include "workflows/estimate_command.h"

#include <optional>

#include "fitting/analysis_start.h"
#include "workflows/decay_workflow.h"
#include "workflows/initial_parameters.h"
#include "workflows/sheet_readers.h"
#include "workflows/stern_volmer_workflow.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

inline constexpr int kEstimateDigits = 8;

std::string NoEstimateMessage(int model) {
  return "No initial values found for model " + std::to_string(model) +
         ": the model cannot be evaluated at these data.";
}

// The panel's values of the slots, as the analysis hands them over.
ParamVector PanelValues(const std::optional<InitialParameters>& p) {
  return p ? ParamVector{0, p->p1, p->p2, p->p3} : ParamVector{};
}

// Writes the texts of the start from which the analysis of `method`, as
// `analysis` is prepared for it, ends lowest; the estimate's own
// constants where no start lets it end.
// The estimate's yield, once per iteration and between the stages of its
// search: pending events run (STOP, Quit), the progress shows, and a stop
// asked for ends the estimate.
SolverCallback Yield(Session& s) {
  return [&s, steps = 0](const SolverProgress&) mutable {
    if (s.estimateProgress) s.estimateProgress(++steps);
    s.views.pump.ProcessPendingEvents();
    return s.EstimateStopRequested() ? SolverCommand::kStop : SolverCommand::kContinue;
  };
}

// A stopped estimate writes nothing.
CommandStatus Stopped(Session& s) {
  s.SetStatusLine(kEstimateStoppedLine);
  return CommandStatus::Refused;
}

// False when the estimate was stopped meanwhile (nothing written then).
template <class Analyzer>
bool WriteConstants(Session& s, AnalysisMethod method, Analyzer& analysis, const ConstantEstimate& estimate,
                    const SolverCallback& yield) {
  const std::optional<InitialParameters> p =
      method == AnalysisMethod::Decay ? DecayInitialParameters(s.ws) : SternVolmerInitialParameters(s.ws);
  const GaussNewtonState& st = analysis.SolverState();
  SlotBounds bounds{};
  for (std::int32_t k = 1; k <= st.UsedParams(); ++k)
    if (const ModelSlot* slot = FindSlot(analysis.Model(), method, k))
      bounds[static_cast<std::size_t>(k)] = BoundsOf(slot->field);
  const AnalysisStart start =
      ChooseAnalysisStart(analysis, PanelValues(p), estimate.constants, bounds, yield);
  if (start.stopped) return false;
  for (std::int32_t k = 1; k <= st.UsedParams(); ++k) {
    if (st.Fixed[k] == 1) continue;
    const ModelSlot* slot = FindSlot(analysis.Model(), method, k);
    if (!slot) continue;
    s.FieldEdited(slot->field, start.found ? start.texts[static_cast<std::size_t>(k)]
                                           : EstimateText(estimate.constants[k]));
  }
  return true;
}

// `estimator` holds the data for the estimate, `analysis` everything the
// analysis command hands over, in the session's log mode.
template <class Analyzer>
CommandStatus Finish(Session& s, AnalysisMethod method, Analyzer& estimator, Analyzer& analysis,
                     const QuenchingRatios& ratios) {
  const SolverCallback yield = Yield(s);
  const ConstantEstimate estimate = EstimateConstants(estimator, ratios, yield);
  if (estimate.stopped) return Stopped(s);
  if (!estimate.found) {
    s.views.messages.Show(NoEstimateMessage(estimator.Model()));
    return CommandStatus::Failed;
  }
  if (!WriteConstants(s, method, analysis, estimate, yield)) return Stopped(s);
  s.SetStatusLine(EstimateStatusLine(estimator.Model(), method));
  return CommandStatus::Done;
}

CommandStatus FromSternVolmer(Session& s) {
  SternVolmerFit estimator;
  QuenchingRatios ratios;
  if (const CommandStatus read = ReadForSternVolmer(s, estimator, ratios); read != CommandStatus::Done)
    return read;
  SternVolmerFit analysis;
  analysis.setLogMode(s.ws.settings.LogMode);
  if (!GetParameterforSternVolmer(s.ws, analysis, s.views.messages)) return CommandStatus::Refused;
  if (const CommandStatus handed = HandOverSternVolmerData(s, analysis); handed != CommandStatus::Done)
    return handed;
  return Finish(s, AnalysisMethod::SternVolmer, estimator, analysis, ratios);
}

CommandStatus FromDecay(Session& s) {
  if (RefusedUnlessNormalized(s)) return CommandStatus::Refused;
  DecayCurveFit estimator(s.ws);
  if (!ReadForDecay(s, estimator)) return CommandStatus::Refused;
  DecayCurveFit analysis(s.ws);
  analysis.setLogMode(s.ws.settings.LogMode);
  if (!GetParameterforDecayCurve(s.ws, analysis, s.views.messages)) return CommandStatus::Refused;
  HandOverDecayControls(s.ws, analysis);
  return Finish(s, AnalysisMethod::Decay, estimator, analysis, LifetimeRatios(s.ws));
}

}  // namespace

bool ReadForDecay(Session& s, DecayCurveFit& fit) {
  fit.setLogMode(kLogModeLogs);
  if (!GetParameterforDecayCurve(s.ws, fit, s.views.messages)) return false;
  HandOverDecayControls(s.ws, fit);
  return true;
}

CommandStatus ReadForSternVolmer(Session& s, SternVolmerFit& fit, QuenchingRatios& ratios) {
  fit.setLogMode(kLogModeLogs);
  if (!ReadSternVolmerData(s.ws, s.views.messages)) {
    s.views.messages.Show(kIntensityDataMessage);
    return CommandStatus::Refused;
  }
  if (!GetParameterforSternVolmer(s.ws, fit, s.views.messages)) return CommandStatus::Refused;
  if (const CommandStatus handed = HandOverSternVolmerData(s, fit); handed != CommandStatus::Done)
    return handed;
  ratios = {};
  ratios.tau0 = fit.TauZero();
  for (int c = 1; c <= s.ws.DataCount; ++c) {
    ratios.x.push_back(s.ws.DataColumns[static_cast<std::size_t>(c)].Qtotal);
    ratios.y.push_back(s.ws.DataColumns[static_cast<std::size_t>(c)].PhiRatio);
  }
  return CommandStatus::Done;
}

std::string EstimateText(double value) { return SignificantText(value, kEstimateDigits); }

AnalysisMethod EstimateMethod(const Worksheet& ws) {
  return ws.Normalized && HasDecayForm(ws.Model) ? AnalysisMethod::Decay : AnalysisMethod::SternVolmer;
}

std::string EstimateStatusLine(int model, AnalysisMethod method) {
  return "Initial values estimated for model " + std::to_string(model) + " from the " +
         (method == AnalysisMethod::Decay ? "decay curves." : "Stern-Volmer data.");
}

CommandStatus RunEstimateInitialParameters(Session& s, AnalysisMethod method) {
  s.ClearEstimateStop();
  return method == AnalysisMethod::Decay ? FromDecay(s) : FromSternVolmer(s);
}

}  // namespace morlan
