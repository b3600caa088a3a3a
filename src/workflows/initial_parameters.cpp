#include "workflows/initial_parameters.h"

namespace morlan {

std::optional<InitialParameters> DecayInitialParameters(const Worksheet& ws) {
  const InputValues& in = ws.input;
  switch (ws.Model) {
    case 1:
      return InitialParameters{1, in.InputKq2, 0, 0, ws.FixKq2, 0, 0};
    case 2:
    case 6:
    case 10:
      return InitialParameters{3, in.InputK, in.InputKq1, in.InputKq2, 0, 0, 0};
    case 3:
    case 7:
      return InitialParameters{2, in.InputK, in.InputKq2, 0, 0, ws.FixKq2, 0};
    case 4:
    case 8:
    case 11:
      return InitialParameters{2, in.InputK, in.InputKq1, 0, 0, 0, 0};
    case 12:
      return InitialParameters{3, in.InputF, in.InputKq1, in.InputKq2, ws.FixF, 0, ws.FixKq2};
    case 13:
      return InitialParameters{2, in.InputF, in.InputKq1, 0, ws.FixF, 0, 0};
    default:
      return std::nullopt;
  }
}

std::optional<InitialParameters> SternVolmerInitialParameters(const Worksheet& ws) {
  // The decay layout, with K alone for models 5 and 9, and kq2 held by
  // FixKq2 in the three-constant models too.
  switch (ws.Model) {
    case 5:
    case 9:
      return InitialParameters{1, ws.input.InputK, 0, 0, 0, 0, 0};
    case 2:
    case 6:
    case 10: {
      InitialParameters p = *DecayInitialParameters(ws);
      p.f3 = ws.FixKq2;
      return p;
    }
    default:
      return DecayInitialParameters(ws);
  }
}

void HandOver(AnalyzerBase& analyzer, const InitialParameters& p) {
  analyzer.setInitialParameter(p.count, p.p1, p.p2, p.p3);
  analyzer.setFixation(p.f1, p.f2, p.f3);
  analyzer.setAboveZero(1, 1, 1);
}

}  // namespace morlan
