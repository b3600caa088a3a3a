#include "fitting/model_comparison.h"

#include <algorithm>
#include <array>
#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <string>
#include <type_traits>

#include "core/elementary.h"
#include "fitting/analyzer_statistics.h"

namespace morlan {
namespace {

// Found by holding each constant of each model at 0 and checked on the
// relations and the decay intensities (model_comparison_test.cpp). Limits
// (a rate constant towards infinity, K towards 0 where a formula divides
// by it) are left out: the held value must be one the larger model takes.
constexpr std::array<NestedPair, 8> kNestedPairs = {{
    {4, 2, 3, 0, true},    // one-step quenching without dynamic quenching of the free probe
    {5, 3, 2, 0, false},   // static quenching alone
    {8, 6, 3, 0, true},    // multi-step without the free probe's dynamic quenching
    {9, 7, 2, 0, false},   // the sphere of action alone
    {11, 10, 3, 0, true},  //
    {13, 12, 3, 0, true},  // the second site unquenched
    {1, 13, 1, 0, false},  // F = 0: one site
    {1, 7, 1, 0, true},    // K = 0: no sphere of action
}};

// Models within this ΔAICc of the lowest cannot be told apart by the data.
constexpr double kIndistinct = 2;

bool Indeterminate(const ParameterStatistics& ps) {
  return !ps.standardError || *ps.standardError > std::fabs(ps.value);
}

// Each slot's starting value while its model is searched: any positive
// number (the search does not start from it), so that a log-mode slot
// takes it.
constexpr double kPlaceholder = 1;

template <class Analyzer>
ComparedModel FitOne(Analyzer& analyzer, int model, AnalysisMethod method, const QuenchingRatios& ratios) {
  ComparedModel m;
  m.model = model;
  const std::int32_t count = ConstantCount(model, method);
  analyzer.setLogMode(kLogModeLogs);
  analyzer.setModel(model);
  analyzer.setInitialParameter(count, kPlaceholder, kPlaceholder, kPlaceholder);
  analyzer.setFixation(0, 0, 0);
  analyzer.setAboveZero(1, 1, 1);
  const ConstantEstimate e = EstimateConstants(analyzer, ratios);
  if (!e.found) return m;
  analyzer.setInitialParameter(count, e.constants[1], e.constants[2], e.constants[3]);
  analyzer.setStatus(e.status);
  analyzer.setExenum(0);
  m.fitted = true;
  m.verdict = analyzer.getError();
  // The decay analyzer's R2 is that of its last report.
  if constexpr (std::is_base_of_v<DecayCurveFit, Analyzer>) analyzer.getResults();
  const double r2 = analyzer.getR2();
  if (std::isfinite(r2)) m.r2 = r2;
  m.statistics = AnalyzerFitStatistics(analyzer);
  m.constants = FreeModelConstants(analyzer);
  return m;
}

template <class Analyzer>
ModelComparison CompareAll(Analyzer& analyzer, AnalysisMethod method, const QuenchingRatios& ratios,
                           const ComparisonStep& step, const std::vector<int>& candidates) {
  ModelComparison c;
  c.analysis = method;
  c.candidates = ComparableModels(method, candidates);
  const int total = static_cast<int>(c.candidates.size());
  int done = 0;
  for (const int model : c.candidates) {
    if (step && !step(done, total)) {
      c.stopped = true;
      break;
    }
    c.models.push_back(FitOne(analyzer, model, method, ratios));
    ++done;
  }
  if (step) step(done, total);
  RankModels(c);
  return c;
}

}  // namespace

ModelComparison CompareModels(SternVolmerFit& analyzer, const QuenchingRatios& ratios,
                              const ComparisonStep& step, const std::vector<int>& candidates) {
  return CompareAll(analyzer, AnalysisMethod::SternVolmer, ratios, step, candidates);
}

ModelComparison CompareModels(DecayCurveFit& analyzer, const QuenchingRatios& ratios,
                              const ComparisonStep& step, const std::vector<int>& candidates) {
  return CompareAll(analyzer, AnalysisMethod::Decay, ratios, step, candidates);
}

std::vector<int> ComparableModels(AnalysisMethod method, const std::vector<int>& candidates) {
  std::vector<int> models;
  for (int model = 1; model <= kModelCount; ++model)
    if (ConstantCount(model, method) > 0 &&
        (candidates.empty() || std::find(candidates.begin(), candidates.end(), model) != candidates.end()))
      models.push_back(model);
  return models;
}

std::span<const NestedPair> NestedPairs() { return kNestedPairs; }

bool Undetermined(const FitStatistics& statistics) {
  for (const ParameterStatistics& ps : statistics.parameters)
    if (Indeterminate(ps)) return true;
  for (const std::string& w : statistics.warnings)
    if (w.find("range limit") != std::string::npos) return true;
  return false;
}

NestedTest ExtraSumOfSquaresTest(int smaller, int larger, double Ss, std::size_t Ps, double Sl,
                                 std::size_t Pl, std::size_t N) {
  NestedTest t{smaller, larger, std::nullopt, std::nullopt};
  if (Pl <= Ps || N <= Pl || !(Sl > 0) || !std::isfinite(Ss) || !std::isfinite(Sl)) return t;
  const double d1 = static_cast<double>(Pl - Ps), d2 = static_cast<double>(N - Pl);
  // A smaller model whose sum lies below the larger's (the larger one's
  // search ended above its own special case) gains nothing from the
  // larger: F = 0.
  const double F = std::max(0.0, ((Ss - Sl) / d1) / (Sl / d2));
  t.F = F;
  t.p = boost::math::cdf(boost::math::complement(boost::math::fisher_f_distribution<double>(d1, d2), F));
  return t;
}

void RankModels(ModelComparison& c) {
  std::optional<double> best;
  for (const ComparedModel& m : c.models)
    if (m.fitted && m.statistics.aicc && (!best || *m.statistics.aicc < *best)) best = *m.statistics.aicc;
  double sum = 0;
  for (ComparedModel& m : c.models) {
    m.deltaAicc.reset();
    m.weight.reset();
    m.undetermined = m.fitted && Undetermined(m.statistics);
    if (!m.fitted || !m.statistics.aicc || !best) continue;
    m.deltaAicc = *m.statistics.aicc - *best;
    sum += Exp(-*m.deltaAicc / 2);
  }
  for (ComparedModel& m : c.models)
    if (m.deltaAicc) m.weight = Exp(-*m.deltaAicc / 2) / sum;

  const auto rank = [](const ComparedModel& m) { return !m.deltaAicc ? 2 : m.undetermined ? 1 : 0; };
  std::stable_sort(c.models.begin(), c.models.end(), [&](const ComparedModel& a, const ComparedModel& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (a.deltaAicc && b.deltaAicc && *a.deltaAicc != *b.deltaAicc) return *a.deltaAicc < *b.deltaAicc;
    return a.model < b.model;
  });
  int close = 0;
  for (const ComparedModel& m : c.models) close += m.deltaAicc && *m.deltaAicc <= kIndistinct ? 1 : 0;
  for (ComparedModel& m : c.models) m.indistinct = close > 1 && m.deltaAicc && *m.deltaAicc <= kIndistinct;

  c.nested.clear();
  const auto find = [&](int model) -> const ComparedModel* {
    for (const ComparedModel& m : c.models)
      if (m.model == model && m.fitted) return &m;
    return nullptr;
  };
  for (const NestedPair& pair : NestedPairs()) {
    if (c.analysis == AnalysisMethod::Decay && !pair.decay) continue;
    const ComparedModel* s = find(pair.smaller);
    const ComparedModel* l = find(pair.larger);
    if (!s || !l) continue;
    c.nested.push_back(ExtraSumOfSquaresTest(pair.smaller, pair.larger, s->statistics.sse, s->statistics.p,
                                             l->statistics.sse, l->statistics.p, l->statistics.n));
  }
}

}  // namespace morlan
