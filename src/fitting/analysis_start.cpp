#include "fitting/analysis_start.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/elementary.h"
#include "core/number_text.h"
#include "fitting/gauss_newton.h"
#include "fitting/gaussian_elimination.h"

namespace morlan {
namespace {

// The iteration from which the difference step no longer shrinks.
inline constexpr double kFinestIteration = 4;
// The longest lead onto a settling point: its last step is the first at
// the finest difference step, which leaves the point where it is.
inline constexpr int kLongestLead = static_cast<int>(kFinestIteration) + 1;
inline constexpr int kSolveIterations = 40;
// Tries of a damped step before a solve gives up.
inline constexpr int kDampedTries = 30;
inline constexpr double kFirstDamping = 1e-4;
// Relative distances: a settling point found, a start that leads near one.
inline constexpr double kSettled = 1e-4;
inline constexpr double kNear = 1e-3;
// The run far past the tolerance: its tolerance and iteration limit.
inline constexpr double kSettledTolerance = 1e-15;
inline constexpr double kSettleIterations = 300;
// The most iterations a start is tried with: an analysis that goes on
// longer from a start near the minimum tells nothing more, and the panel's
// limit (which may be 1e15) must not make the estimate endless.
inline constexpr double kTrialIterations = 300;
// A settling point is looked for where the sum is at most this factor of
// the lowest.
inline constexpr double kNearSum = 1.1;
// A run that ends more than this relative distance above the lowest sum
// has not settled at the minimum.
inline constexpr double kAboveLowest = 1e-6;
// Values per free slot of the starts spread over the bounds.
inline constexpr std::size_t kSpreadPoints = 3;
// Relative difference of the difference Jacobians of the maps solved.
inline constexpr double kJacobianStep = 1e-7;
// Candidates whose runs end within this relative distance of the lowest
// count as equal; then the shorter texts win.
inline constexpr double kSameSum = 1e-9;
inline constexpr int kShortDigits = 8;
inline constexpr int kFullDigits = 17;

template <class Analyzer>
struct AnalyzerPoints {
  const Analyzer& analyzer;
  std::size_t Count() const { return analyzer.FittedPointCount(); }
  void Residuals(const ParamVector& slots, std::size_t begin, std::size_t end, double* out) const {
    analyzer.FittedResiduals(slots, begin, end, out);
  }
  ParamResiduals Function() const {
    return [&analyzer = analyzer](const ParamVector& slots, std::size_t begin, std::size_t end, double* out) {
      analyzer.FittedResiduals(slots, begin, end, out);
    };
  }
};

// A start tried: its texts and sum, their length, and where it ends.
struct Tried {
  AnalysisStart start;
  std::size_t length = 0;
  ParamVector end{};
};

template <class Analyzer>
class StartChooser {
 public:
  StartChooser(Analyzer& analysis, const ParamVector& panel, const SlotBounds& bounds,
               const SolverCallback& callback)
      : analysis_(analysis),
        panel_(panel),
        bounds_(bounds),
        base_(analysis.SolverState()),
        points_{analysis},
        callback_(callback) {
    for (std::int32_t k = 1; k <= base_.UsedParams(); ++k)
      if (base_.Fixed[k] != 1) free_.push_back(k);
  }

  AnalysisStart Choose(const ParamVector& minimum) {
    const ParamVector xmin = SlotsOf(minimum);
    for (std::int32_t k = 1; k <= base_.UsedParams(); ++k) scale_[k] = SlotScale(xmin[k], base_.LogMode);
    std::vector<ParamVector> starts{xmin};
    if (!free_.empty())
      for (const ParamVector& settled : SettlingPoints(xmin)) WithLeads(settled, starts);
    Evaluate(starts);
    // Ending above the lowest sum, the analysis does not settle at the
    // minimum from any start tried: starts spread over the bounds.
    if (best_.start.found && !free_.empty() && best_.start.sse > (1 + kAboveLowest) * Sum(xmin))
      Evaluate(SpreadStarts());
    // Where the best run stopped, the analysis may settle lower when run
    // on: one more round from there.
    ParamVector settled{};
    if (best_.start.found && !free_.empty() && RunsFarTo(best_.end, settled) &&
        Sum(settled) < best_.start.sse) {
      starts.clear();
      WithLeads(settled, starts);
      Evaluate(starts);
    }
    AnalysisStart best;
    if (stopped_)
      best.stopped = true;
    else
      best = best_.start;
    analysis_.setInitialParameter(base_.ParamCount, panel_[1], panel_[2], panel_[3]);
    return best;
  }

 private:
  // The slots the analyzer makes of the constants `values` for its free
  // slots (the fixed ones as the panel has them).
  ParamVector SlotsOf(const ParamVector& values) {
    ParamVector v = panel_;
    for (const std::int32_t k : free_) v[k] = values[k];
    analysis_.setInitialParameter(base_.ParamCount, v[1], v[2], v[3]);
    return analysis_.SolverState().Param;
  }

  double ConstantOf(double slot) const { return ConstantOfSlot(slot, base_.LogMode); }

  // The iteration on a copy of the analysis's state from `slots`, its
  // first iteration numbered `first`, up to the limit `limit`.
  GaussNewtonState Run(const ParamVector& slots, double first, double limit) {
    return Run(slots, first, limit, base_.Tolerance);
  }
  // Once stopped, every run is none: it ends where it starts.
  GaussNewtonState Run(const ParamVector& slots, double first, double limit, double tolerance) {
    GaussNewtonState st = base_;
    st.Param = slots;
    if (stopped_) return st;
    st.Tolerance = tolerance;
    st.IterationLimit = limit;
    SolverOptions options = StateOptions(st);
    options.firstIteration = first;
    SolverCallback callback;
    if (callback_)
      callback = [this](const SolverProgress& p) {
        const SolverCommand command = callback_(p);
        if (command != SolverCommand::kContinue) stopped_ = true;
        return command;
      };
    const SolverSummary summary = RunGaussNewton(
        StateProblem(st, points_.Count(), points_.Function(), points_.analyzer.FittedPointCost()), options,
        callback);
    failed_ = failed_ || SolverFailed(summary.outcome);
    ApplySummary(st, summary);
    return st;
  }

  // How far the step at the finest difference step moves the slots.
  ParamVector Moved(const ParamVector& y) {
    ParamVector d = Run(y, kFinestIteration, kFinestIteration).Param;
    for (const std::int32_t k : free_) d[k] -= y[k];
    return d;
  }

  double Sum(const ParamVector& slots) const {
    std::vector<double> r(points_.Count());
    points_.Residuals(slots, 0, r.size(), r.data());
    double S = 0;
    for (const double v : r) S += v * v;
    return S;
  }

  double Distance(const ParamVector& a, const ParamVector& b) const {
    double d = 0;
    for (const std::int32_t k : free_) d += Pow((a[k] - b[k]) / scale_[k], 2.0);
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : std::sqrt(d);
  }

  // Where the analysis settles near xmin: where its step at the finest
  // difference step leads back to the same point (found by Newton's
  // method, so also where that step leads away from it), and where the
  // analysis run far past its tolerance from xmin ends (unless on its
  // iteration limit).
  std::vector<ParamVector> SettlingPoints(const ParamVector& xmin) {
    std::vector<ParamVector> points;
    ParamVector fixedPoint = xmin;
    const double lowest = Sum(xmin);
    const double dfix = Solve([&](const ParamVector& y) { return Moved(y); }, ParamVector{}, fixedPoint,
                              [&](const ParamVector& y) { return Sum(y) <= kNearSum * lowest; });
    if (dfix < kSettled) points.push_back(fixedPoint);
    ParamVector end{};
    if (RunsFarTo(xmin, end) && Distance(end, fixedPoint) > kSettled) points.push_back(end);
    return points;
  }

  // The analysis from `from` run far past its tolerance: true, with where
  // it ends, unless it ends on its iteration limit or with a message.
  bool RunsFarTo(const ParamVector& from, ParamVector& end) {
    failed_ = false;
    const GaussNewtonState st = Run(from, 0, kSettleIterations, kSettledTolerance);
    end = st.Param;
    return st.Status != kStatusLimitExceeded && !failed_;
  }

  // `settled` and the starts whose first steps lead onto it.
  void WithLeads(const ParamVector& settled, std::vector<ParamVector>& starts) {
    starts.push_back(settled);
    for (int steps = 1; steps <= kLongestLead; ++steps) {
      ParamVector lead = settled;
      // Its steps only, without the convergence test, whose stops would
      // make the map flat; kept even where the solve stops short: the
      // run from it decides.
      const auto path = [&](const ParamVector& y) { return Run(y, 0, steps - 1, 0).Param; };
      if (Solve(path, settled, lead) < kNear) starts.push_back(lead);
    }
  }

  // Every combination of kSpreadPoints values per free slot, evenly
  // spread over the logarithm of its bounds.
  std::vector<ParamVector> SpreadStarts() {
    std::vector<ParamVector> starts;
    const auto n = free_.size();
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < n; ++i) combinations *= kSpreadPoints;
    for (std::size_t c = 0; c < combinations; ++c) {
      ParamVector values = panel_;
      std::size_t rest = c;
      for (const std::int32_t k : free_) {
        const SearchBounds& b = bounds_[static_cast<std::size_t>(k)];
        const double fraction = (static_cast<double>(rest % kSpreadPoints) + 0.5) / kSpreadPoints;
        rest /= kSpreadPoints;
        values[k] = b.low * Pow(b.high / b.low, fraction);
      }
      starts.push_back(SlotsOf(values));
    }
    return starts;
  }

  // The analysis from the texts of every start, keeping the lowest.
  void Evaluate(const std::vector<ParamVector>& starts) {
    for (const ParamVector& start : starts) {
      for (const int digits : {kShortDigits, kFullDigits}) {
        Tried tried;
        if (!Try(start, digits, tried)) continue;
        const AnalysisStart& best = best_.start;
        const bool lower = !best.found || tried.start.sse < best.sse * (1 - kSameSum);
        const bool asLowAndShorter =
            best.found && tried.start.sse <= best.sse * (1 + kSameSum) && tried.length < best_.length;
        if (lower || asLowAndShorter) best_ = tried;
      }
    }
  }

  // Newton's method on map(y) = target over the free slots, from y, damped
  // as Levenberg and Marquardt do where the full step does not bring it
  // nearer (in the slots scaled by xmin); `keep` may refuse a point.
  // Returns the relative distance it got to.
  template <class Map, class Keep>
  double Solve(Map map, const ParamVector& target, ParamVector& y, Keep keep) {
    const auto n = static_cast<std::int32_t>(free_.size());
    const auto slot = [&](std::int32_t i) { return free_[static_cast<std::size_t>(i)]; };
    ParamVector F = map(y);
    double r = Distance(F, target);
    double mu = 0;
    for (int it = 0; it < kSolveIterations && r > 1e-14; ++it) {
      // A(i, j): d(F_k - target_k) / d y_l in scaled units.
      std::array<std::array<double, kMaxParams>, kMaxParams> A{};
      for (std::int32_t j = 0; j < n; ++j) {
        ParamVector z = y;
        const double h = kJacobianStep * std::max(std::fabs(y[slot(j)]), scale_[slot(j)]);
        z[slot(j)] += h;
        const ParamVector Fz = map(z);
        for (std::int32_t i = 0; i < n; ++i)
          A[i][j] = (Fz[slot(i)] - F[slot(i)]) / scale_[slot(i)] / (h / scale_[slot(j)]);
      }
      bool moved = false;
      for (int attempt = 0; attempt < kDampedTries && !moved; ++attempt) {
        NormalMatrix M{};
        NormalVector b{};
        for (std::int32_t j = 0; j < n; ++j) {
          for (std::int32_t l = 0; l < n; ++l)
            for (std::int32_t i = 0; i < n; ++i) M[j + 1][l + 1] += A[i][j] * A[i][l];
          for (std::int32_t i = 0; i < n; ++i)
            b[j + 1] += A[i][j] * (target[slot(i)] - F[slot(i)]) / scale_[slot(i)];
        }
        for (std::int32_t j = 1; j <= n; ++j) M[j][j] *= 1 + mu;
        const bool solved = GaussianElimination(M, b, n) == 0;
        ParamVector z = y;
        for (std::int32_t j = 0; j < n; ++j) z[slot(j)] += b[j + 1] * scale_[slot(j)];
        const ParamVector Fz = solved ? map(z) : F;
        const double rz = solved ? Distance(Fz, target) : r;
        if (rz < r && keep(z)) {
          y = z;
          F = Fz;
          r = rz;
          moved = true;
          mu /= 4;
        } else {
          mu = std::max(4 * mu, kFirstDamping);
        }
      }
      if (!moved) break;
    }
    return r;
  }
  template <class Map>
  double Solve(Map map, const ParamVector& target, ParamVector& y) {
    return Solve(map, target, y, [](const ParamVector&) { return true; });
  }

  // The analysis from the texts of `start`: at `digits` significant
  // digits, or (kFullDigits) the shortest texts that read back as it.
  bool Try(const ParamVector& start, int digits, Tried& out) {
    ParamVector values = panel_;
    out = {};
    for (const std::int32_t k : free_) {
      const double c = ConstantOf(start[k]);
      if (!(c > 0) || !std::isfinite(c)) return false;
      std::string& text = out.start.texts[static_cast<std::size_t>(k)];
      text = digits == kShortDigits ? SignificantText(c, digits) : RoundTripText(c, kShortDigits);
      out.length += text.size();
      values[k] = LeadingNumber(text);
    }
    failed_ = false;
    out.end = Run(SlotsOf(values), 0, std::min(base_.IterationLimit, kTrialIterations)).Param;
    out.start.sse = Sum(out.end);
    // A run that needs a message (a value it cannot compute, a failed
    // solve) is no start to hand the user.
    out.start.found = !failed_ && !stopped_ && std::isfinite(out.start.sse);
    return out.start.found;
  }

  Analyzer& analysis_;
  const ParamVector panel_;
  const SlotBounds bounds_;
  const GaussNewtonState base_;
  const AnalyzerPoints<Analyzer> points_;
  std::vector<std::int32_t> free_;
  ParamVector scale_{};
  bool failed_ = false;  // a run since it was last cleared failed
  const SolverCallback& callback_;
  bool stopped_ = false;  // the callback said to stop
  Tried best_;
};

template <class Analyzer>
AnalysisStart Choose(Analyzer& analysis, const ParamVector& panel, const ParamVector& minimum,
                     const SlotBounds& bounds, const SolverCallback& callback) {
  return StartChooser<Analyzer>(analysis, panel, bounds, callback).Choose(minimum);
}

}  // namespace

std::string SignificantText(double value, int digits) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits).ptr;
  return std::string(buf, end);
}

AnalysisStart ChooseAnalysisStart(SternVolmerFit& analysis, const ParamVector& panel,
                                  const ParamVector& minimum, const SlotBounds& bounds,
                                  const SolverCallback& callback) {
  return Choose(analysis, panel, minimum, bounds, callback);
}

AnalysisStart ChooseAnalysisStart(DecayCurveFit& analysis, const ParamVector& panel,
                                  const ParamVector& minimum, const SlotBounds& bounds,
                                  const SolverCallback& callback) {
  return Choose(analysis, panel, minimum, bounds, callback);
}

std::string RoundTripText(double value, int minDigits) {
  for (int digits = minDigits; digits < kFullDigits; ++digits) {
    std::string text = SignificantText(value, digits);
    if (LeadingNumber(text) == value) return text;
  }
  return SignificantText(value, kFullDigits);
}

}  // namespace morlan
