#include "workflows/initial_parameters.h"

#include "core/model_catalogue.h"

namespace morlan {
namespace {

double InputValue(const InputValues& in, PanelField field) {
  switch (field) {
    case PanelField::K:
      return in.InputK;
    case PanelField::F:
      return in.InputF;
    case PanelField::kq1:
      return in.InputKq1;
    case PanelField::kq2:
      return in.InputKq2;
    default:
      return 0;
  }
}

std::int32_t HoldValue(const Worksheet& ws, SlotHold hold) {
  switch (hold) {
    case SlotHold::FixKq2:
      return ws.FixKq2;
    case SlotHold::FixF:
      return ws.FixF;
    case SlotHold::None:
      break;
  }
  return 0;
}

std::optional<InitialParameters> InitialParametersFor(const Worksheet& ws, AnalysisMethod method) {
  const int count = ConstantCount(ws.Model, method);
  if (count == 0) return std::nullopt;
  InitialParameters p;
  p.count = count;
  double* values[] = {&p.p1, &p.p2, &p.p3};
  std::int32_t* fixed[] = {&p.f1, &p.f2, &p.f3};
  for (int k = 1; k <= count; ++k) {
    const ModelSlot& slot = SlotOf(ws.Model, method, k);
    *values[k - 1] = InputValue(ws.input, slot.field);
    *fixed[k - 1] = HoldValue(ws, Hold(slot, method));
  }
  return p;
}

}  // namespace

std::optional<InitialParameters> DecayInitialParameters(const Worksheet& ws) {
  return InitialParametersFor(ws, AnalysisMethod::Decay);
}

std::optional<InitialParameters> SternVolmerInitialParameters(const Worksheet& ws) {
  return InitialParametersFor(ws, AnalysisMethod::SternVolmer);
}

void HandOver(AnalyzerBase& analyzer, const InitialParameters& p) {
  analyzer.setInitialParameter(p.count, p.p1, p.p2, p.p3);
  analyzer.setFixation(p.f1, p.f2, p.f3);
  analyzer.setAboveZero(1, 1, 1);
}

SolverMethod SolverMethodOf(const Settings& settings) {
  return settings.FittingMethod == 1 ? SolverMethod::kLevenbergMarquardt : SolverMethod::kGaussNewton;
}

}  // namespace morlan
