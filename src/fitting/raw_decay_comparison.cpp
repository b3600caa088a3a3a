/*
 * Fits the candidate decay models one after another to the same input, then turns their AICc and
 * deviances into a ranking and pairwise tests. The ranking needs the whole list at once, because
 * differences, weights and flags are relative to the models in it. It resets what it derives, so
 * it can run again on a changed list. A stop only shortens the list that is ranked.
 */
#include "fitting/raw_decay_comparison.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <string>

#include "core/elementary.h"
#include "core/model_catalogue.h"

namespace morlan {
namespace {

// Models within this ΔAICc of the lowest cannot be told apart by the data.
constexpr double kIndistinct = 2;

// A fit that ran into its iteration limit is compared like a converged one; any other outcome
// leaves the model without a ΔAICc.
bool Usable(const GlobalDecayResult& fit) {
  return fit.outcome == ReconvolutionOutcome::Converged ||
         fit.outcome == ReconvolutionOutcome::IterationLimit;
}

}  // namespace

bool RawFitUndetermined(const GlobalDecayResult& fit) {
  for (int k = 1; k <= fit.constantCount; ++k) {
    const auto u = static_cast<std::size_t>(k);
    if (!fit.stderrs[u] || *fit.stderrs[u] > fit.constants[u]) return true;
  }
  // A bound is recognised by the wording of the fit's warning, so that text and this search must
  // change together.
  for (const std::string& w : fit.warnings)
    if (w.find("at a bound") != std::string::npos) return true;
  return false;
}

LikelihoodRatioTest DevianceRatioTest(int smaller, int larger, double Ds, std::size_t Ps, double Dl,
                                      std::size_t Pl) {
  LikelihoodRatioTest t;
  t.smaller = smaller;
  t.larger = larger;
  // Checked before the subtraction, which is unsigned and would wrap for Pl < Ps. The early return
  // leaves df at 0 and both optionals empty.
  if (Pl <= Ps || !std::isfinite(Ds) || !std::isfinite(Dl)) return t;
  t.df = Pl - Ps;
  // A larger model whose optimum lies above its own special case (its
  // constant can only approach the held value) gains nothing: 0.
  t.statistic = std::max(0.0, Ds - Dl);
  // The complement computes the upper tail directly, so a very small p is not lost to rounding as
  // in 1 - cdf. A statistic of 0 gives p = 1.
  t.p = boost::math::cdf(boost::math::complement(
      boost::math::chi_squared_distribution<double>(static_cast<double>(t.df)), *t.statistic));
  return t;
}

void RankRawModels(RawDecayComparison& c) {
  // Undetermined models count here too, so one of them can hold ΔAICc 0 and still be ranked below
  // a determined model.
  std::optional<double> best;
  for (const RawComparedModel& m : c.models)
    if (m.fitted && (!best || m.fit.aicc < *best)) best = m.fit.aicc;
  double sum = 0;
  for (RawComparedModel& m : c.models) {
    m.deltaAicc.reset();
    m.weight.reset();
    m.undetermined = m.fitted && RawFitUndetermined(m.fit);
    if (!m.fitted || !best) continue;
    m.deltaAicc = m.fit.aicc - *best;
    // The lowest model adds Exp(0) = 1. Differences of 0 and 2 sum to about 1.368, giving weights
    // of about 0.73 and 0.27.
    sum += Exp(-*m.deltaAicc / 2);
  }
  for (RawComparedModel& m : c.models)
    if (m.deltaAicc) m.weight = Exp(-*m.deltaAicc / 2) / sum;

  const auto rank = [](const RawComparedModel& m) { return !m.deltaAicc ? 2 : m.undetermined ? 1 : 0; };
  // The model number breaks ties, so the order does not depend on the order of the fits.
  std::stable_sort(c.models.begin(), c.models.end(),
                   [&](const RawComparedModel& a, const RawComparedModel& b) {
                     if (rank(a) != rank(b)) return rank(a) < rank(b);
                     if (a.deltaAicc && b.deltaAicc && *a.deltaAicc != *b.deltaAicc)
                       return *a.deltaAicc < *b.deltaAicc;
                     return a.model < b.model;
                   });
  int close = 0;
  // The lowest model is always within the limit of itself, so a flag needs a count above one.
  for (const RawComparedModel& m : c.models) close += m.deltaAicc && *m.deltaAicc <= kIndistinct ? 1 : 0;
  for (RawComparedModel& m : c.models) m.indistinct = close > 1 && m.deltaAicc && *m.deltaAicc <= kIndistinct;

  c.nested.clear();
  // The pointers stay valid because the loop below adds to c.nested only, never to c.models.
  const auto find = [&](int model) -> const RawComparedModel* {
    for (const RawComparedModel& m : c.models)
      if (m.model == model && m.fitted) return &m;
    return nullptr;
  };
  for (const NestedPair& pair : NestedPairs()) {
    if (!pair.decay) continue;
    const RawComparedModel* s = find(pair.smaller);
    const RawComparedModel* l = find(pair.larger);
    if (!s || !l) continue;
    c.nested.push_back(
        DevianceRatioTest(pair.smaller, pair.larger, s->fit.deviance, s->fit.p, l->fit.deviance, l->fit.p));
  }
}

std::vector<int> RawCandidates(const std::vector<int>& candidates, int exponentials) {
  std::vector<int> out;
  // Walking the catalogue rather than the candidates gives ascending order and drops duplicates
  // and unknown numbers.
  for (int model = 1; model <= kModelCount; ++model) {
    if (!candidates.empty() && std::find(candidates.begin(), candidates.end(), model) == candidates.end())
      continue;
    if (!HasDecayForm(model) || (IsTwoSite(model) && exponentials > 2)) continue;
    out.push_back(model);
  }
  return out;
}

RawDecayComparison CompareRawDecays(const GlobalDecayInput& input, const std::vector<int>& candidates,
                                    const ComparisonStep& step) {
  RawDecayComparison c;
  const std::vector<int> models = RawCandidates(candidates, input.exponentials);
  const int total = static_cast<int>(models.size());
  int done = 0;
  GlobalDecayInput in = input;
  in.constants = {};
  in.held = {};
  // The per-curve start fits are the same for every model.
  std::optional<GlobalDecayStart> start;
  for (const int model : models) {
    if (step && !step(done, total)) {
      c.stopped = true;
      break;
    }
    // Computed after the first step call, so a stop before the first model costs no fits. It is
    // reused for every model.
    if (!start) start = StartGlobalDecays(in);
    in.model = model;
    RawComparedModel m;
    m.model = model;
    m.fit = FitGlobalDecays(in, *start);
    // The interrupted fit is discarded, and the models finished before it are still ranked.
    if (m.fit.outcome == ReconvolutionOutcome::Stopped) {
      c.stopped = true;
      break;
    }
    m.fitted = Usable(m.fit);
    c.models.push_back(std::move(m));
    ++done;
  }
  // Also reached after a stop, with done below total; the answer is ignored here.
  if (step) step(done, total);
  RankRawModels(c);
  return c;
}

}  // namespace morlan
