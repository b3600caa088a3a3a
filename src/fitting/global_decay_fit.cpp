#include "fitting/global_decay_fit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include "core/elementary.h"
#include "core/model_catalogue.h"
#include "fitting/decay_models.h"
#include "fitting/deviance_residual.h"
#include "fitting/exponential_convolution.h"
#include "fitting/irf_profile.h"
#include "fitting/positive_definite.h"
#include "fitting/solver.h"

namespace morlan {
namespace {

constexpr double kTolerance = 1e-10;
// Deviance per degree of freedom above which the model is said not to
// describe the decays.
constexpr double kPoorFit = 1.3;
constexpr double kNsPerSecond = 1e9;

// Where each slot of the fit is: ln τ_j, ln a_j (j >= 2; a_1 = 1), the
// logarithms of the model's constants, then per curve ln scale,
// background and shift (channels).
struct GlobalSlots {
  int exponentials = 1;
  int constants = 0;
  std::size_t curves = 0;
  std::size_t LnTau(int j) const { return static_cast<std::size_t>(j); }
  std::size_t LnAmplitude(int j) const { return static_cast<std::size_t>(exponentials + j - 1); }  // j >= 1
  std::size_t LnConstant(int k) const { return static_cast<std::size_t>(2 * exponentials - 1 + k - 1); }
  std::size_t Curve(std::size_t c) const {
    return static_cast<std::size_t>(2 * exponentials - 1 + constants) + 3 * c;
  }
  std::size_t LnScale(std::size_t c) const { return Curve(c); }
  std::size_t Background(std::size_t c) const { return Curve(c) + 1; }
  std::size_t Shift(std::size_t c) const { return Curve(c) + 2; }
  std::size_t Count() const { return Curve(curves); }
};

// A few values of one curve kept by the slots they were computed from
// (compared bit for bit), the one used longest ago given up first.
template <class Value>
class SlotKeyedCache {
 public:
  explicit SlotKeyedCache(std::size_t capacity) : capacity_(capacity) {}

  // The value kept for `key`, or null.
  Value* Find(std::span<const double> key) {
    for (Entry& e : entries_)
      if (std::equal(key.begin(), key.end(), e.key.begin(), e.key.end(), [](double a, double b) {
            return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
          })) {
        e.used = ++clock_;
        return &e.value;
      }
    return nullptr;
  }
  // A place for the value of `key`, to be filled by the caller.
  Value& Insert(std::span<const double> key) {
    Entry* e = nullptr;
    if (entries_.size() < capacity_)
      e = &entries_.emplace_back();
    else
      e = &*std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
    e->key.assign(key.begin(), key.end());
    e->used = ++clock_;
    return e->value;
  }

 private:
  struct Entry {
    std::vector<double> key;
    Value value;
    std::uint64_t used = 0;
  };
  std::size_t capacity_;
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

// The series as the fit evaluates it: per curve its excitation prepared
// for shifts, and the model's law convolved.
class SeriesModel {
 public:
  SeriesModel(const GlobalDecayInput& in, std::vector<ShiftableExcitation> excitations, GlobalSlots slots,
              std::size_t channels)
      : in_(in), excitations_(std::move(excitations)), slots_(slots), channels_(channels) {
    if (in.repetitionRateMHz) period_ = 1e3 / *in.repetitionRateMHz;
  }

  const GlobalSlots& Slots() const { return slots_; }
  std::size_t Channels() const { return channels_; }

  // The law of curve c at the shared slots of x, convolved with its
  // response shifted by `shift` channels, unscaled and without background.
  void Law(const std::vector<double>& x, std::size_t c, double shift, std::vector<double>& out) const {
    DataColumn reference;
    reference.Component = slots_.exponentials;
    double sum = 1;
    for (int j = 1; j < slots_.exponentials; ++j) sum += Exp(x[slots_.LnAmplitude(j)]);
    for (int j = 0; j < slots_.exponentials; ++j) {
      const double a = j == 0 ? 1.0 : Exp(x[slots_.LnAmplitude(j)]);
      reference.A[static_cast<std::size_t>(j + 1)] = a / sum;
      reference.Rate[static_cast<std::size_t>(j + 1)] = kNsPerSecond / Exp(x[slots_.LnTau(j)]);
    }
    ParamVector p{};
    for (int k = 1; k <= slots_.constants; ++k) p[static_cast<std::size_t>(k)] = Exp(x[slots_.LnConstant(k)]);
    const std::vector<DecayTerm> terms =
        DecayTerms(in_.model, p, in_.probeConcentration, reference, in_.curves[c].concentration);
    const std::size_t n = channels_;
    shifted_.resize(excitations_[c].Channels());
    ShiftExcitation(excitations_[c], shift, shifted_.data(), nullptr);
    slopes_.resize(n);
    NeighbourSlopes(shifted_.data(), n, slopes_.data());
    out.assign(n, 0.0);
    kernels_.clear();
    weights_.clear();
    for (const DecayTerm& term : terms) {
      const double tau = kNsPerSecond / term.rate;
      if (!(tau > 0) || !std::isfinite(tau) || !std::isfinite(term.weight)) {
        std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
        return;
      }
      kernels_.push_back(MakeChannelKernel(in_.channelWidthNs, tau));
      weights_.push_back(term.weight);
    }
    AddWeightedConvolutions(shifted_.data(), slopes_.data(), n, kernels_, weights_, in_.channelWidthNs,
                            period_, out.data());
  }

  // Law(x, c, shift) as computed before for the same shared slots and
  // shift, or computed now. A difference step in a curve's own scale,
  // background or shift leaves the other curves' laws (and, but for the
  // shift, its own) as they were: the Jacobian then convolves once per
  // shared slot and shift, not once per slot and curve.
  const std::vector<double>& CurveLaw(const std::vector<double>& x, std::size_t c, double shift) const {
    key_.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(slots_.Curve(0)));
    key_.push_back(shift);
    if (const std::vector<double>* law = laws_[c].Find(key_)) return *law;
    std::vector<double>& law = laws_[c].Insert(key_);
    Law(x, c, shift, law);
    return law;
  }

  // m_c,k for every curve, one after the other (Channels() each).
  void Evaluate(const std::vector<double>& x, std::vector<double>& m) const {
    m.resize(channels_ * in_.curves.size());
    for (std::size_t c = 0; c < in_.curves.size(); ++c) {
      const std::vector<double>& law = CurveLaw(x, c, x[slots_.Shift(c)]);
      const double scale = Exp(x[slots_.LnScale(c)]), b = x[slots_.Background(c)];
      for (std::size_t k = 0; k < channels_; ++k) m[c * channels_ + k] = b + scale * law[k];
    }
  }

 private:
  const GlobalDecayInput& in_;
  std::vector<ShiftableExcitation> excitations_;
  GlobalSlots slots_;
  std::size_t channels_;
  std::optional<double> period_;
  mutable std::vector<double> shifted_, slopes_, weights_, key_;
  mutable std::vector<ChannelKernel> kernels_;
  // Per curve; the Jacobian's point stays among its shared slots' steps.
  mutable std::vector<SlotKeyedCache<std::vector<double>>> laws_ =
      std::vector<SlotKeyedCache<std::vector<double>>>(
          in_.curves.size(), SlotKeyedCache<std::vector<double>>(slots_.Curve(0) + 2));
};

// The residuals of every fitted channel of every curve, computed once for
// each slot vector asked for; a curve whose own slots and the shared ones
// are as before keeps its residuals.
class SeriesResiduals {
 public:
  SeriesResiduals(const SeriesModel& model, const GlobalDecayInput& in, ChannelRange range)
      : model_(model),
        in_(in),
        range_(range),
        curves_(in.curves.size(), SlotKeyedCache<std::vector<double>>(model.Slots().Curve(0) + 2)) {}
  std::size_t PerCurve() const { return range_.last - range_.first + 1; }

  void operator()(std::span<const double> slots, std::size_t begin, std::size_t end, double* out) {
    std::shared_ptr<const std::vector<double>> r;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!r_ || !std::equal(slots.begin(), slots.end(), slots_.begin(), slots_.end())) {
        slots_.assign(slots.begin(), slots.end());
        auto fresh = std::make_shared<std::vector<double>>(PerCurve() * in_.curves.size());
        for (std::size_t c = 0; c < in_.curves.size(); ++c) Curve(c, fresh->data() + c * PerCurve());
        r_ = std::move(fresh);
      }
      r = r_;
    }
    std::copy(r->begin() + static_cast<std::ptrdiff_t>(begin), r->begin() + static_cast<std::ptrdiff_t>(end),
              out);
  }

 private:
  // The residuals of curve c at slots_ into out[0..PerCurve()).
  void Curve(std::size_t c, double* out) {
    const GlobalSlots& s = model_.Slots();
    key_.assign(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(s.Curve(0)));
    key_.insert(key_.end(), {slots_[s.LnScale(c)], slots_[s.Background(c)], slots_[s.Shift(c)]});
    std::vector<double>* kept = curves_[c].Find(key_);
    if (kept == nullptr) {
      kept = &curves_[c].Insert(key_);
      const std::vector<double>& law = model_.CurveLaw(slots_, c, slots_[s.Shift(c)]);
      const double scale = Exp(slots_[s.LnScale(c)]), b = slots_[s.Background(c)];
      const std::vector<double>& y = in_.curves[c].decay;
      // The logarithms of y/m of the curve in vectors (bit for bit Log).
      m_.resize(PerCurve());
      logs_.resize(PerCurve());
      for (std::size_t k = range_.first; k <= range_.last; ++k) {
        const double m = b + scale * law[k];
        m_[k - range_.first] = m;
        logs_[k - range_.first] = y[k] > 0 && m > 0 ? y[k] / m : 1.0;
      }
      LogArray(logs_.data(), logs_.data(), logs_.size());
      kept->resize(PerCurve());
      for (std::size_t k = range_.first; k <= range_.last; ++k) {
        const std::size_t i = k - range_.first;
        (*kept)[i] = DevianceResidual(y[k], m_[i], logs_[i]);
      }
    }
    std::copy(kept->begin(), kept->end(), out);
  }

  const SeriesModel& model_;
  const GlobalDecayInput& in_;
  ChannelRange range_;
  std::vector<SlotKeyedCache<std::vector<double>>> curves_;
  std::mutex mutex_;
  std::vector<double> slots_, key_, m_, logs_;
  std::shared_ptr<const std::vector<double>> r_;
};

std::string NotDeterminedWarning(int k) {
  char text[120];
  std::snprintf(text, sizeof text,
                "Constant %d is not determined by the data (its standard error exceeds it).", k);
  return text;
}

std::string PoorFitWarning(double devianceDof) {
  char text[120];
  std::snprintf(text, sizeof text,
                "Deviance/dof is %.3g, above %.3g: the model does not describe the decays.", devianceDof,
                kPoorFit);
  return text;
}

// The coarse values each kind of constant is tried at when no start is given.
std::vector<double> CoarseValues(ModelConstant constant) {
  switch (constant) {
    case ModelConstant::K:
      return {0.3, 3, 30, 300};
    case ModelConstant::F:
      return {0.1, 0.5, 2, 10};
    case ModelConstant::kq1:
      return {1e7, 1e8, 1e9, 1e10};
    default:
      return {3e8, 1e9, 3e9, 1e10};
  }
}

// Model 12 is one law under two labellings of its sites: F -> 1/F with
// kq21 <-> kq22 (and, with two components, their lifetimes exchanged).
// The one reported: with one component, site 1 the more strongly
// quenched; with two, site j the component j in the reconvolution's order
// (longest lifetime first), as the data sheet has them. The labelling
// stays as it is where the exchange would change a held constant or leave
// the bounds.
void LabelTwoSites(std::vector<double>& x, const GlobalSlots& slots, const std::vector<FitSlot>& params) {
  const std::size_t F = slots.LnConstant(1), a = slots.LnConstant(2), b = slots.LnConstant(3);
  const bool two = slots.exponentials == 2;
  if (!(two ? x[slots.LnTau(0)] < x[slots.LnTau(1)] : x[a] < x[b])) return;
  std::vector<double> y = x;
  y[F] = x[F] == 0 ? x[F] : -x[F];
  std::swap(y[a], y[b]);
  if (two) std::swap(y[slots.LnTau(0)], y[slots.LnTau(1)]);
  for (std::size_t i = 0; i < y.size(); ++i)
    if ((params[i].fixed && y[i] != x[i]) || y[i] < params[i].low || y[i] > params[i].high) return;
  x = std::move(y);
}

// Iterations a fit from another start runs before the lowest of them goes
// on, and by how much (relative) it must be below the first optimum to go
// on: one that reached the same optimum leaves the fit as it was.
constexpr int kTrialIterations = 15;
constexpr double kBetterOptimum = 1e-6;

bool IsStop(SolverOutcome outcome) {
  return outcome == SolverOutcome::kStopped || outcome == SolverOutcome::kTimeLimit;
}

// A run that ended at a point of the model: converged or at its limit.
bool Ended(SolverOutcome outcome) {
  return outcome == SolverOutcome::kConverged || outcome == SolverOutcome::kIterationLimit;
}

// Whether the run ended where the model does not describe the decays: its
// deviance per degree of freedom above kPoorFit.
bool DoesNotDescribe(const SolverSummary& summary, const FitProblem& problem) {
  const std::size_t free = problem.FreeSlots().size();
  return Ended(summary.outcome) && problem.points > free &&
         summary.sum / static_cast<double>(problem.points - free) > kPoorFit;
}

// Why `in` cannot be fitted, in the order the checks are made; empty when
// it can. Without an entry the model's own checks are left out.
std::string Refusal(const GlobalDecayInput& in, const ModelEntry* entry) {
  if (entry != nullptr && !entry->decayForm) return "The model has no decay law.";
  if (in.curves.size() < 2) return "A global fit needs the decays of at least two concentrations.";
  if (!(in.channelWidthNs > 0)) return "The channel width must be above 0.";
  const bool twoSite = entry != nullptr && IsTwoSite(in.model);
  if (in.exponentials < 1 || in.exponentials > 3 || (twoSite && in.exponentials > 2))
    return twoSite ? "The two-site models take one or two exponentials."
                   : "The number of exponentials must be 1, 2 or 3.";
  const std::size_t channels = in.curves.front().decay.size();
  bool zero = false;
  for (const GlobalDecayCurve& curve : in.curves) {
    if (curve.decay.size() != channels || curve.irf.size() != channels)
      return "Every decay and response of a global fit must have the same channels.";
    zero = zero || curve.concentration == 0;
    if (!(curve.concentration >= 0)) return "A concentration must be 0 or above.";
  }
  if (!zero) return "A global fit needs the decay at concentration 0.";
  const ChannelRange range = in.range.value_or(ChannelRange{0, channels - 1});
  if (range.last >= channels || range.first > range.last) return "The fit range lies outside the histograms.";
  return {};
}

// The curve whose law the unquenched components come from: the first at
// concentration 0.
std::size_t ZeroCurve(const GlobalDecayInput& in) {
  std::size_t c = 0;
  while (c < in.curves.size() && in.curves[c].concentration != 0) ++c;
  return c;
}

}  // namespace

GlobalDecayStart StartGlobalDecays(const GlobalDecayInput& in) {
  GlobalDecayStart start;
  start.error = Refusal(in, nullptr);
  if (!start.error.empty()) return start;
  const std::size_t zero = ZeroCurve(in);
  const ChannelRange range = in.range.value_or(ChannelRange{0, in.curves.front().decay.size() - 1});
  // Per-curve reconvolution fits give the starting lifetimes, shifts and
  // backgrounds; the Q = 0 curve leads the shared components.
  for (std::size_t c = 0; c < in.curves.size(); ++c) {
    ReconvolutionInput one;
    one.decay = in.curves[c].decay;
    one.irf = in.curves[c].irf;
    one.channelWidthNs = in.channelWidthNs;
    one.exponentials = c == zero ? in.exponentials : 1;
    one.repetitionRateMHz = in.repetitionRateMHz;
    one.range = range;
    start.curves.push_back(FitReconvolution(one));
    if (start.curves.back().outcome == ReconvolutionOutcome::Refused) {
      start.error = start.curves.back().error;
      return start;
    }
    if (!NormalisedExcitation(in.curves[c].irf, start.curves.back().irfBaseline)) {
      start.error = "An instrument response has no counts above its baseline.";
      return start;
    }
  }
  return start;
}

GlobalDecayResult FitGlobalDecays(const GlobalDecayInput& in) {
  const ModelEntry* entry = FindModel(in.model);
  if (entry == nullptr || !Refusal(in, entry).empty()) return FitGlobalDecays(in, GlobalDecayStart{});
  return FitGlobalDecays(in, StartGlobalDecays(in));
}

GlobalDecayResult FitGlobalDecays(const GlobalDecayInput& in, const GlobalDecayStart& start) {
  GlobalDecayResult res;
  res.model = in.model;
  const ModelEntry* entry = FindModel(in.model);
  res.error = entry == nullptr ? "The model has no decay law." : Refusal(in, entry);
  if (res.error.empty()) res.error = start.error;
  if (res.error.empty() && start.curves.size() != in.curves.size())
    res.error = "The start belongs to another series.";
  if (!res.error.empty()) return res;
  const std::size_t channels = in.curves.front().decay.size();
  const std::size_t zero = ZeroCurve(in);
  const ChannelRange range = in.range.value_or(ChannelRange{0, channels - 1});
  const std::vector<ReconvolutionResult>& single = start.curves;
  std::vector<ShiftableExcitation> excitations;
  for (std::size_t c = 0; c < in.curves.size(); ++c) {
    const auto excitation = NormalisedExcitation(in.curves[c].irf, single[c].irfBaseline);
    if (!excitation) {
      res.error = "An instrument response has no counts above its baseline.";
      return res;
    }
    excitations.push_back(PrepareShift(*excitation));
  }

  GlobalSlots slots{in.exponentials, entry->constantCount, in.curves.size()};
  res.constantCount = slots.constants;
  const SeriesModel model(in, std::move(excitations), slots, range.last + 1);
  SeriesResiduals residuals(model, in, range);
  const std::size_t per = residuals.PerCurve();

  FitProblem problem;
  problem.points = per * in.curves.size();
  problem.logMode = kLogModeValues;  // every positive slot is a logarithm already
  problem.pointCost = 1;
  problem.params.resize(slots.Count());
  const ReconvolutionResult& lead = single[zero];
  const double windowNs = in.channelWidthNs * static_cast<double>(channels);
  for (int j = 0; j < slots.exponentials; ++j) {
    FitSlot& s = problem.params[slots.LnTau(j)];
    s.start = Log(lead.lifetimesNs[static_cast<std::size_t>(j)]);
    s.low = Log(in.channelWidthNs / 10);
    s.high = Log(100 * windowNs);
  }
  for (int j = 1; j < slots.exponentials; ++j) {
    const double a =
        std::max(lead.amplitudes[static_cast<std::size_t>(j)], 1e-6) / std::max(lead.amplitudes[0], 1e-6);
    FitSlot& s = problem.params[slots.LnAmplitude(j)];
    s.start = Log(a);
    s.low = Log(1e-8);
    s.high = Log(1e8);
    // The two sites' weights take the place of the amplitudes in their law.
    s.fixed = IsTwoSite(in.model);
  }
  for (std::size_t c = 0; c < in.curves.size(); ++c) {
    problem.params[slots.Background(c)].start = std::max(single[c].background, 0.0);
    problem.params[slots.Background(c)].low = 0;
    problem.params[slots.Shift(c)].start = single[c].shiftChannels;
    problem.params[slots.Shift(c)].low = -static_cast<double>(channels) / 2;
    problem.params[slots.Shift(c)].high = static_cast<double>(channels) / 2;
    problem.params[slots.LnScale(c)].start = 0;  // set with the constants below
  }
  // Each curve's scale at given shared slots: the counts above its
  // background over the law's.
  const auto setScales = [&](std::vector<double>& x) {
    for (std::size_t c = 0; c < in.curves.size(); ++c) {
      const std::vector<double>& law = model.CurveLaw(x, c, x[slots.Shift(c)]);
      double counts = 0, predicted = 0;
      for (std::size_t k = range.first; k <= range.last; ++k) {
        counts += in.curves[c].decay[k] - x[slots.Background(c)];
        predicted += law[k];
      }
      x[slots.LnScale(c)] = counts > 0 && predicted > 0 ? Log(counts / predicted) : 0;
    }
  };
  // The constants start from the best point on the deviance of a coarse
  // grid, with the given start among its values; a held one stays at its
  // given value.
  std::vector<std::vector<double>> grids(static_cast<std::size_t>(slots.constants));
  for (int k = 1; k <= slots.constants; ++k) {
    const double given = in.constants[static_cast<std::size_t>(k)];
    auto& grid = grids[static_cast<std::size_t>(k - 1)];
    if (in.held[static_cast<std::size_t>(k)]) {
      if (!(given > 0) || !std::isfinite(given)) {
        res.error = "A held constant must be a number above 0.";
        return res;
      }
      grid = {given};
      continue;
    }
    grid = CoarseValues(entry->constants[static_cast<std::size_t>(k - 1)].result);
    if (given > 0 && std::isfinite(given)) grid.push_back(given);
  }
  std::vector<double> best = problem.Starts();
  double bestSum = std::numeric_limits<double>::infinity();
  // The best point at each value of the first free constant: where the
  // fit starts again when the best point's optimum does not describe the
  // decays.
  std::size_t first = 0;
  while (first < grids.size() && in.held[first + 1]) ++first;
  std::vector<std::pair<double, std::vector<double>>> basins(
      first < grids.size() ? grids[first].size() : 0,
      {std::numeric_limits<double>::infinity(), std::vector<double>{}});
  std::vector<std::size_t> at(grids.size(), 0);
  std::vector<double> r(problem.points);
  for (;;) {
    std::vector<double> x = problem.Starts();
    for (int k = 1; k <= slots.constants; ++k)
      x[slots.LnConstant(k)] =
          Log(grids[static_cast<std::size_t>(k - 1)][at[static_cast<std::size_t>(k - 1)]]);
    setScales(x);
    residuals(x, 0, problem.points, r.data());
    double sum = 0;
    for (const double v : r) sum += v * v;
    if (sum < bestSum) {
      bestSum = sum;
      best = x;
    }
    if (first < grids.size() && sum < basins[at[first]].first) basins[at[first]] = {sum, x};
    std::size_t d = 0;
    while (d < at.size() && ++at[d] == grids[d].size()) at[d++] = 0;
    if (d == at.size()) break;
  }
  for (std::size_t i = 0; i < best.size(); ++i) problem.params[i].start = best[i];
  for (int k = 1; k <= slots.constants; ++k) {
    FitSlot& s = problem.params[slots.LnConstant(k)];
    s.fixed = in.held[static_cast<std::size_t>(k)];
    s.low = Log(1e-8);
    s.high = Log(1e15);
  }
  for (FitSlot& s : problem.params) s.start = std::clamp(s.start, s.low, s.high);

  problem.residuals = [&residuals](std::span<const double> x, std::size_t begin, std::size_t end,
                                   double* out) { residuals(x, begin, end, out); };
  SolverOptions options;
  options.method = SolverMethod::kLevenbergMarquardt;
  options.plainDamping = true;
  options.iterationLimit = in.iterationLimit;
  options.tolerance = kTolerance;
  SolverSummary summary = RunSolver(problem, options, ReconvolutionCallback(in.progress));
  if (DoesNotDescribe(summary, problem)) {
    // A model that does not describe the decays has optima of its own far
    // from the best grid point (another K or F). Each other value's best
    // point runs a few iterations; the lowest, if below this optimum, runs
    // on. A model that describes them keeps its fit as it was.
    const double kept = summary.sum;
    double iterations = summary.iterations;
    std::optional<SolverSummary> lowest;
    for (std::size_t b = 0; b < basins.size(); ++b) {
      // (The panel's value may repeat one of the grid's.)
      const auto same = [&](const std::pair<double, std::vector<double>>& o) {
        return o.second == basins[b].second;
      };
      if (basins[b].second.empty() || basins[b].second == best ||
          std::any_of(basins.begin(), basins.begin() + static_cast<std::ptrdiff_t>(b), same))
        continue;
      FitProblem trial = problem;
      for (std::size_t i = 0; i < trial.params.size(); ++i)
        trial.params[i].start = std::clamp(basins[b].second[i], trial.params[i].low, trial.params[i].high);
      SolverOptions brief = options;
      brief.iterationLimit = std::min(options.iterationLimit, static_cast<double>(kTrialIterations));
      SolverSummary t = RunSolver(trial, brief, ReconvolutionCallback(in.progress));
      iterations += t.iterations;
      if (IsStop(t.outcome)) {
        lowest = std::move(t);
        break;
      }
      if (Ended(t.outcome) && t.sum < kept - kBetterOptimum * kept && (!lowest || t.sum < lowest->sum))
        lowest = std::move(t);
    }
    if (lowest && IsStop(lowest->outcome)) {
      summary = std::move(*lowest);
    } else if (lowest) {
      FitProblem on = problem;
      for (std::size_t i = 0; i < on.params.size(); ++i) on.params[i].start = lowest->values[i];
      summary = RunSolver(on, options, ReconvolutionCallback(in.progress));
      iterations += summary.iterations;
    }
    summary.iterations = iterations;
  }
  res.iterations = static_cast<int>(summary.iterations);
  res.outcome = ReconvolutionOutcomeOf(summary.outcome);
  if (res.outcome == ReconvolutionOutcome::IterationLimit)
    res.warnings.push_back("The fit reached its iteration limit.");
  else if (res.outcome == ReconvolutionOutcome::Failed)
    res.warnings.push_back("The model could not be evaluated near its starting values.");
  std::vector<double> x = summary.values;
  if (in.model == 12) LabelTwoSites(x, slots, problem.params);

  // Statistics at the optimum: the Fisher information of the free slots
  // from central differences of the model.
  std::vector<double> m;
  model.Evaluate(x, m);
  const std::size_t stride = model.Channels();
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < problem.params.size(); ++i)
    if (!problem.params[i].fixed) free.push_back(i);
  const std::size_t P = free.size();
  std::vector<std::vector<double>> dm(P);
  for (std::size_t a = 0; a < P; ++a) {
    const std::size_t i = free[a];
    const double h = 1e-5 * std::max(1.0, std::fabs(x[i]));
    std::vector<double> up = x, down = x, mu, md;
    up[i] += h;
    down[i] -= h;
    model.Evaluate(up, mu);
    model.Evaluate(down, md);
    dm[a].resize(m.size());
    for (std::size_t k = 0; k < m.size(); ++k) dm[a][k] = (mu[k] - md[k]) / (up[i] - down[i]);
  }
  std::vector<double> fisher(P * P, 0.0);
  res.curves.resize(in.curves.size());
  for (std::size_t c = 0; c < in.curves.size(); ++c) {
    GlobalDecayCurveFit& fit = res.curves[c];
    fit.concentration = in.curves[c].concentration;
    fit.scale = Exp(x[slots.LnScale(c)]);
    fit.background = x[slots.Background(c)];
    fit.shiftNs = x[slots.Shift(c)] * in.channelWidthNs;
    fit.n = per;
    for (std::size_t k = range.first; k <= range.last; ++k) {
      const std::size_t point = c * stride + k;
      const double mk = m[point], y = in.curves[c].decay[k];
      fit.fitted.push_back(mk);
      fit.weightedResiduals.push_back(mk > 0 ? (y - mk) / std::sqrt(mk) : 0.0);
      if (mk > kNegligibleModel) fit.deviance += y > 0 ? 2 * (mk - y + y * Log(y / mk)) : 2 * mk;
      if (!(mk > kNegligibleModel)) continue;
      for (std::size_t a = 0; a < P; ++a)
        for (std::size_t b = 0; b < P; ++b) fisher[a * P + b] += dm[a][point] * dm[b][point] / mk;
    }
    if (per > 3) fit.devianceDof = fit.deviance / static_cast<double>(per - 3);
    res.deviance += fit.deviance;
  }
  res.range = range;
  res.n = problem.points;
  res.p = P;
  if (res.n > P + 1) {
    res.devianceDof = res.deviance / static_cast<double>(res.n - P);
    const auto p = static_cast<double>(P), n = static_cast<double>(res.n);
    res.aicc = res.deviance + 2 * p + 2 * p * (p + 1) / (n - p - 1);
  }
  std::vector<double> cov;
  const bool haveCov = InvertSymmetricPositive(fisher, P, cov);
  const auto sdOf = [&](std::size_t slot) -> std::optional<double> {
    if (!haveCov) return std::nullopt;
    const auto where = std::find(free.begin(), free.end(), slot);
    if (where == free.end()) return std::nullopt;
    const auto a = static_cast<std::size_t>(where - free.begin());
    const double v = cov[a * P + a];
    if (!(v >= 0) || !std::isfinite(v)) return std::nullopt;
    return std::sqrt(v);
  };

  for (int j = 0; j < slots.exponentials; ++j) {
    const double tau = Exp(x[slots.LnTau(j)]);
    res.lifetimesNs.push_back(tau);
    const auto sd = sdOf(slots.LnTau(j));
    res.stderrLifetimesNs.push_back(sd ? std::optional<double>(tau * *sd) : std::nullopt);
  }
  if (IsTwoSite(in.model) && slots.exponentials == 2) {
    // The sites' weights 1/(F + 1) and the rest, as the law has them.
    const double F = in.held[1] ? in.constants[1] : Exp(x[slots.LnConstant(1)]);
    const double w1 = 1 / (F + 1);
    res.fractions = {w1, 1 - w1};
  } else {
    double sumA = 1;
    for (int j = 1; j < slots.exponentials; ++j) sumA += Exp(x[slots.LnAmplitude(j)]);
    for (int j = 0; j < slots.exponentials; ++j)
      res.fractions.push_back((j == 0 ? 1.0 : Exp(x[slots.LnAmplitude(j)])) / sumA);
  }

  bool atLimit = false;
  for (int k = 1; k <= slots.constants; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const std::size_t slot = slots.LnConstant(k);
    // A held constant is reported as given, not through its logarithm.
    const double value = in.held[u] ? in.constants[u] : Exp(x[slot]);
    res.constants[u] = value;
    if (const auto sd = sdOf(slot)) {
      // The interval of the logarithm, so that it stays positive.
      res.stderrs[u] = value * *sd;
      res.ci95Low[u] = value * Exp(-1.959963984540054 * *sd);
      res.ci95High[u] = value * Exp(1.959963984540054 * *sd);
    }
    const FitSlot& s = problem.params[slot];
    if (!s.fixed && (x[slot] <= s.low + 1e-6 || x[slot] >= s.high - 1e-6)) atLimit = true;
  }
  if (haveCov) {
    for (int k = 1; k <= slots.constants; ++k)
      for (int l = 1; l <= slots.constants; ++l) {
        const auto a = std::find(free.begin(), free.end(), slots.LnConstant(k));
        const auto b = std::find(free.begin(), free.end(), slots.LnConstant(l));
        if (a == free.end() || b == free.end()) continue;
        const auto i = static_cast<std::size_t>(a - free.begin()),
                   j = static_cast<std::size_t>(b - free.begin());
        res.correlation[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] =
            cov[i * P + j] / std::sqrt(cov[i * P + i] * cov[j * P + j]);
      }
  } else {
    res.warnings.push_back("The Fisher information is singular: the data do not determine every slot.");
  }
  if (atLimit) res.warnings.push_back("A constant stopped at a bound of the fit.");
  for (int k = 1; k <= slots.constants; ++k) {
    const auto u = static_cast<std::size_t>(k);
    if (res.stderrs[u] && *res.stderrs[u] > res.constants[u]) res.warnings.push_back(NotDeterminedWarning(k));
  }
  if (res.devianceDof > kPoorFit) res.warnings.push_back(PoorFitWarning(res.devianceDof));
  return res;
}

}  // namespace morlan
