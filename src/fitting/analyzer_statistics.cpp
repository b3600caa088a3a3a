#include "fitting/analyzer_statistics.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/elementary.h"
#include "core/model_catalogue.h"
#include "fitting/parallel_passes.h"
#include "fitting/solver.h"
#include "fitting/solver_state.h"

namespace morlan {
namespace {

// Re-minimisations of the profile run to a far smaller change of the sum
// than the fit's own tolerance: the threshold they are compared with lies
// a factor 1 + F/dof above S, so 1e-10 is exact for this purpose.
constexpr double kProfileTolerance = 1e-10;
constexpr double kProfileIterations = 200;

// The leading fitted points the statistics leave out.
std::size_t LeftOutPoints(const DecayCurveFit&) { return 0; }
std::size_t LeftOutPoints(const SternVolmerFit& a) { return a.ReferencePointCount(); }

template <class Analyzer>
constexpr AnalysisMethod Method() {
  return std::is_base_of_v<DecayCurveFit, Analyzer> ? AnalysisMethod::Decay : AnalysisMethod::SternVolmer;
}

// One analyzer's fit seen as a least-squares problem in the constants'
// own units. The residuals are evaluated at slot vectors of its own, as
// the iteration evaluates its passes; the analyzer's state is only read.
template <class Analyzer>
class AnalyzerProblem {
 public:
  explicit AnalyzerProblem(const Analyzer& analyzer)
      : analyzer_(analyzer), saved_(analyzer.SolverState()), leftOut_(LeftOutPoints(analyzer)) {
    for (std::int32_t k = 1; k <= saved_.UsedParams(); ++k) {
      if (saved_.Fixed[k] == 1) continue;
      slots_.push_back(k);
      // The name as the report writes it: its label without " :".
      const ModelSlot* slot = FindSlot(analyzer.Model(), Method<Analyzer>(), k);
      std::string label;
      if (slot) {
        std::string_view shown = SlotLabel(*slot, Method<Analyzer>());
        if (shown.ends_with(" :")) shown.remove_suffix(2);
        label.assign(shown);
      } else {
        label = "p";
        label += std::to_string(k);
      }
      names_.push_back(label);
      constants_.push_back(slot ? slot->result : ModelConstant::K);
      values_.push_back(ToConstant(saved_.Param[k]));
      positive_.push_back(ConstantStaysPositive(saved_.AboveZero[k] == 1, saved_.LogMode));
    }
  }
  LeastSquaresProblem Problem() const {
    LeastSquaresProblem p;
    p.names = names_;
    p.fit.points = analyzer_.FittedPointCount() - leftOut_;
    p.fit.pointCost = analyzer_.FittedPointCost();
    for (std::size_t j = 0; j < values_.size(); ++j)
      p.fit.params.push_back({values_[j], false, positive_[j]});
    p.fit.residuals = [this](std::span<const double> theta, std::size_t begin, std::size_t end, double* out) {
      analyzer_.FittedResiduals(SlotsAt(theta), begin + leftOut_, end + leftOut_, out);
    };
    return p;
  }

  FitOutcome Outcome(std::optional<double> R2) const {
    FitOutcome o;
    for (const std::int32_t k : slots_)
      o.atRangeLimit.push_back(AtSolverRangeLimit(saved_.Param[k], saved_.LogMode));
    o.iterationLimitReached = saved_.Status == kStatusLimitExceeded;
    o.R2 = R2;
    return o;
  }

  // The residual sum re-minimised over the other free constants with
  // constant j held at v; nothing where v lies beyond what a slot can
  // hold or the iteration fails. The held constant is left out of the
  // iteration altogether: it runs on the problem of the other free slots
  // only. `warm` carries the slots from one call to the next.
  std::optional<double> MinimumWith(std::size_t j, double v, ParamVector& warm) const {
    const std::int32_t held = slots_[j];
    if (!SlotCanHold(v, saved_.AboveZero[held] == 1, saved_.LogMode)) return std::nullopt;
    ParamVector slots = warm;
    slots[static_cast<std::size_t>(held)] = ToSlot(v);

    std::vector<std::size_t> others;  // problem slots of the other free constants
    for (const std::int32_t k : slots_)
      if (k != held) others.push_back(static_cast<std::size_t>(k - 1));
    if (!others.empty()) {
      const std::vector<double> at(slots.begin() + 1, slots.begin() + 1 + saved_.UsedParams());
      SolverOptions options;
      options.tolerance = kProfileTolerance;
      options.iterationLimit = kProfileIterations;
      const SolverSummary summary = RunSolver(PartialProblem(SlotProblem(), others, at), options);
      if (SolverFailed(summary.outcome)) return std::nullopt;
      for (std::size_t m = 0; m < others.size() && m < summary.values.size(); ++m)
        slots[others[m] + 1] = summary.values[m];
    }
    std::vector<double> r;
    ResidualsAt(slots, r);
    const double sum = SumOfSquares(r);
    if (!std::isfinite(sum)) return std::nullopt;
    warm = slots;
    return sum;
  }

  void AddProfiles(FitStatistics& st) const {
    const std::optional<double> threshold = ProfileThreshold(st.sse, st.dof);
    for (std::size_t j = 0; j < slots_.size() && j < st.parameters.size(); ++j) {
      ParameterStatistics& ps = st.parameters[j];
      ProfileInterval interval;
      if (threshold) {
        const double step = ps.standardError && *ps.standardError > 0
                                ? *ps.standardError
                                : (ps.value != 0 ? 0.1 * std::fabs(ps.value) : 0.1);
        for (const double direction : {-1.0, 1.0}) {
          ParamVector warm = saved_.Param;
          const auto minimum = [&](double v) { return MinimumWith(j, v, warm); };
          (direction < 0 ? interval.low : interval.high) =
              ProfileEnd(minimum, ps.value, step, direction, *threshold);
        }
      }
      ps.profile = interval;
    }
  }

  const std::vector<ModelConstant>& Constants() const { return constants_; }

  // The slots with the free constants set to `theta`.
  ParamVector SlotsAt(std::span<const double> theta) const {
    ParamVector slots = saved_.Param;
    for (std::size_t j = 0; j < slots_.size() && j < theta.size(); ++j)
      slots[static_cast<std::size_t>(slots_[j])] = ToSlot(theta[j]);
    return slots;
  }

 private:
  // The analyzer's fit over its slots as it steps them (its log mode,
  // its kept-positive flags) and over every fitted point, as its own
  // iteration runs.
  FitProblem SlotProblem() const {
    return StateProblem(
        saved_, analyzer_.FittedPointCount(),
        [this](const ParamVector& p, std::size_t begin, std::size_t end, double* out) {
          analyzer_.FittedResiduals(p, begin, end, out);
        },
        analyzer_.FittedPointCost());
  }

  double ToConstant(double slot) const { return ConstantOfSlot(slot, saved_.LogMode); }
  double ToSlot(double constant) const { return SlotOfConstant(constant, saved_.LogMode); }

  // The residuals at `slots` but the left-out points, a pass shared out
  // over the cores as the iteration shares its own.
  void ResidualsAt(const ParamVector& slots, std::vector<double>& r) const {
    r.resize(analyzer_.FittedPointCount() - leftOut_);
    auto range = [&](std::size_t begin, std::size_t end) {
      analyzer_.FittedResiduals(slots, begin + leftOut_, end + leftOut_, r.data() + begin);
    };
    EvaluatePass(r.size(), range, {}, analyzer_.FittedPointCost());
  }

  const Analyzer& analyzer_;
  const GaussNewtonState saved_;
  const std::size_t leftOut_;
  std::vector<std::int32_t> slots_;
  std::vector<std::string> names_;
  std::vector<ModelConstant> constants_;
  std::vector<double> values_;
  std::vector<bool> positive_;
};

template <class Analyzer>
FitStatistics StatisticsOf(Analyzer& analyzer, std::optional<double> R2, const StatisticsOptions& options) {
  AnalyzerProblem<Analyzer> problem(analyzer);
  FitStatistics st = ComputeFitStatistics(problem.Problem(), problem.Outcome(R2));
  if (options.profile) problem.AddProfiles(st);
  return st;
}

}  // namespace

FitStatistics AnalyzerFitStatistics(DecayCurveFit& analyzer, const StatisticsOptions& options) {
  FitStatistics st = StatisticsOf(analyzer, analyzer.getR2(), options);
  st.notes.push_back(kDecaySamplesNote);
  return st;
}

FitStatistics AnalyzerFitStatistics(SternVolmerFit& analyzer, const StatisticsOptions& options) {
  return StatisticsOf(analyzer, analyzer.getR2(), options);
}

void AddProfileIntervals(DecayCurveFit& analyzer, FitStatistics& statistics) {
  AnalyzerProblem<DecayCurveFit>(analyzer).AddProfiles(statistics);
}

void AddProfileIntervals(SternVolmerFit& analyzer, FitStatistics& statistics) {
  AnalyzerProblem<SternVolmerFit>(analyzer).AddProfiles(statistics);
}

std::vector<BandPoint> FittedRelationBand(const SternVolmerFit& analyzer, const FitStatistics& statistics,
                                          const std::vector<double>& xs) {
  const AnalyzerProblem<SternVolmerFit> problem(analyzer);
  const auto curve = [&](const std::vector<double>& theta, double x) {
    return analyzer.RelationAt(problem.SlotsAt(theta), x);
  };
  return ConfidenceBand(curve, statistics, xs);
}

std::vector<ModelConstant> FreeModelConstants(DecayCurveFit& analyzer) {
  return AnalyzerProblem<DecayCurveFit>(analyzer).Constants();
}

std::vector<ModelConstant> FreeModelConstants(SternVolmerFit& analyzer) {
  return AnalyzerProblem<SternVolmerFit>(analyzer).Constants();
}

}  // namespace morlan
