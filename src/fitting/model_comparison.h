// A comparison of the quenching models on one data set: each model's fit
// (at the lowest residual sum the search of model_estimation.h finds),
// ranked by AICc with Akaike weights, and the extra-sum-of-squares F test
// of every pair in which one model is a special case of the other.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model_catalogue.h"
#include "fitting/decay_curve_analyzer.h"
#include "fitting/fit_uncertainty.h"
#include "fitting/model_estimation.h"
#include "fitting/stern_volmer_analyzer.h"

namespace morlan {

// Two models where holding constant `heldSlot` of the larger at
// `heldValue` gives the smaller one; the smaller's slots are the larger's
// without the held one, in their order.
struct NestedPair {
  int smaller;
  int larger;
  int heldSlot;
  double heldValue;
  bool decay;  // the decay-curve forms nest the same way
};

// Every such pair that this program's relations have.
std::span<const NestedPair> NestedPairs();

struct ComparedModel {
  int model = 0;
  bool fitted = false;                   // false: the model could not be evaluated on these data
  FitStatistics statistics;              // names, values and standard errors; n, p, sse, aicc, warnings
  std::vector<ModelConstant> constants;  // what each of statistics.parameters is stored as
  std::optional<double> r2;
  std::string verdict;  // "OK", "not satisfied" or "*"
  std::optional<double> deltaAicc;
  std::optional<double> weight;
  bool undetermined = false;  // a constant the data do not determine (see Undetermined)
  bool indistinct = false;  // ΔAICc <= 2, with another model also within 2: the data cannot tell them apart
};

struct NestedTest {
  int smaller = 0, larger = 0;
  std::optional<double> F;  // ((S_s - S_l) / (P_l - P_s)) / (S_l / (N - P_l)), 0 when S_s < S_l
  std::optional<double> p;  // upper tail of F(P_l - P_s, N - P_l)
};

struct ModelComparison {
  AnalysisMethod analysis = AnalysisMethod::SternVolmer;
  std::vector<ComparedModel> models;  // ranked
  std::vector<NestedTest> nested;
  bool stopped = false;         // the user stopped it: only the models fitted before are compared
  std::vector<int> candidates;  // the models asked for that the method can analyse, ascending
  std::string data;             // which data were compared, as the caller names them
};

// Whether the fit leaves a constant the data do not determine: a
// standard error that does not exist or is larger than the constant, or
// a constant at a range limit of the solver.
bool Undetermined(const FitStatistics& statistics);

// ΔAICc (against the lowest AICc of all), Akaike weights
// exp(-Δ/2) / Σ exp(-Δ/2), the ranking and the F tests. Models whose
// constants are undetermined rank after the others, so that such a model
// is never first while another one is determined; models without an AICc
// come last. When two or more models lie within ΔAICc 2, each of them is
// marked as not told apart.
void RankModels(ModelComparison& comparison);

// The extra-sum-of-squares test of a smaller model (residual sum Ss, Ps
// constants) against a larger one (Sl, Pl) on N points.
NestedTest ExtraSumOfSquaresTest(int smaller, int larger, double Ss, std::size_t Ps, double Sl,
                                 std::size_t Pl, std::size_t N);

// Called before each model and once at the end with the models fitted
// and the models to fit; false stops the comparison before the next
// model.
using ComparisonStep = std::function<bool(int done, int total)>;

// Fits every model of `candidates` (all 13 when empty) that the
// analyzer's method can analyse on the data it holds (with its probe
// concentration and τ0), every constant free, each at the lowest
// residual sum that EstimateConstants finds, and ranks them (RankModels).
// The analyzer is left at the last model's constants.
ModelComparison CompareModels(SternVolmerFit& analyzer, const QuenchingRatios& ratios,
                              const ComparisonStep& step = {}, const std::vector<int>& candidates = {});
ModelComparison CompareModels(DecayCurveFit& analyzer, const QuenchingRatios& ratios,
                              const ComparisonStep& step = {}, const std::vector<int>& candidates = {});
// The models of `candidates` (all when empty) that `method` can analyse.
std::vector<int> ComparableModels(AnalysisMethod method, const std::vector<int>& candidates);

}  // namespace morlan
