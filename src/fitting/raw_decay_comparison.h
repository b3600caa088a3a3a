// A comparison of the quenching mechanisms on the raw decay histograms of a
// concentration series: every model with a decay law fitted globally
// (FitGlobalDecays, every constant free), ranked by AICc on the deviance
// with Akaike weights, and the likelihood-ratio test of every nested pair
// of decay laws.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "fitting/global_decay_fit.h"
#include "fitting/model_comparison.h"

namespace morlan {

struct RawComparedModel {
  int model = 0;
  bool fitted = false;  // false: refused, or not evaluable near its start
  GlobalDecayResult fit;
  std::optional<double> deltaAicc;
  std::optional<double> weight;
  bool undetermined = false;  // a constant the data do not determine (see RawFitUndetermined)
  bool indistinct = false;    // ΔAICc <= 2, with another model also within 2
};

struct LikelihoodRatioTest {
  int smaller = 0, larger = 0;
  std::optional<double> statistic;  // D_s - D_l, 0 when the larger's deviance is above
  std::size_t df = 0;               // P_l - P_s
  std::optional<double> p;          // upper tail of χ²(df)
};

struct RawDecayComparison {
  std::vector<RawComparedModel> models;  // ranked
  std::vector<LikelihoodRatioTest> nested;
  bool stopped = false;  // the user stopped it: only the models fitted before are compared
};

// A constant without a standard error, one whose error exceeds it, or one
// at a bound of the fit.
bool RawFitUndetermined(const GlobalDecayResult& fit);

// The test of a smaller model (deviance Ds, Ps free slots) against a
// larger one (Dl, Pl): D_s - D_l against χ² with P_l - P_s degrees of
// freedom. When the smaller model holds a constant of the larger at a
// bound of its range (0 for a rate constant) the χ² tail is conservative.
LikelihoodRatioTest DevianceRatioTest(int smaller, int larger, double Ds, std::size_t Ps, double Dl,
                                      std::size_t Pl);

// ΔAICc against the lowest, the Akaike weights, the ranking (undetermined
// models after the determined ones, models without a fit last) and the
// tests of the nested pairs both of whose models were fitted.
void RankRawModels(RawDecayComparison& comparison);

// The models of a raw comparison: `candidates` (every model with a decay
// law when empty) less those without one and the two-site models when the
// probe has three exponentials.
std::vector<int> RawCandidates(const std::vector<int>& candidates, int exponentials);

// Fits each candidate to the series of `input` (its model, constants and
// holds are ignored: every constant is free and starts from the fit's own
// grid) and ranks them. `step` is called before each model and once at the
// end; false stops before the next model, as does a fit stopped by
// input.progress.
RawDecayComparison CompareRawDecays(const GlobalDecayInput& input, const std::vector<int>& candidates = {},
                                    const ComparisonStep& step = {});

}  // namespace morlan
