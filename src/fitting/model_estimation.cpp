#include "fitting/model_estimation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "core/elementary.h"
#include "core/model_catalogue.h"
#include "fitting/gauss_newton.h"
#include "fitting/gaussian_elimination.h"
#include "fitting/jacobian.h"
#include "fitting/levenberg_marquardt.h"
#include "fitting/parallel_passes.h"

namespace morlan {
namespace {

// The coarse search evaluates at most this many points of a fit (every
// k-th of a longer one): the decay curves of twenty columns hold
// thousands, and the search only has to land in the right basin.
constexpr std::size_t kSearchPoints = 300;
// Grid points per free constant, by the number of free constants.
constexpr std::array<int, kMaxParams + 1> kGridPoints = {0, 61, 25, 13};
// Starts refined by the iteration, and how far apart (in the natural
// logarithm of some constant) two of them must lie to count as different.
constexpr std::size_t kStarts = 12;
// A fit of few points (the Stern-Volmer data) descends from more starts:
// each costs little there, and on ten noisy points the valleys of a
// three-constant model are many and narrow.
constexpr std::size_t kSmallStarts = 40;
// The best few of the data's own seeds descend whatever the grid holds.
constexpr std::size_t kSeedStarts = 3;
constexpr double kDistinctStarts = 2.5;
// The refinement runs far past the analyses' tolerance so that an
// analysis started from its result has nothing left to gain.
constexpr double kRefineTolerance = 1e-11;
constexpr double kPolishIterations = 30;
// The descent goes on while a step lowers the sum by more than this
// fraction: along a flat valley (a constant that acts on the data only
// slightly) the steps gain little each and many are needed.
constexpr double kSettled = 1e-15;
// Every start descends this many steps; the kFinalists best of them then
// go on to kDescentIterations.
constexpr int kScoutIterations = 20;
constexpr std::size_t kFinalists = 3;
constexpr int kDescentIterations = 200;
// The coarse search takes its points in runs of this many neighbours, all
// runs in one call of the model, which shares what the columns share.
constexpr std::size_t kSearchRun = 10;
// Coarse sums handed to a thread at a time.
constexpr std::size_t kSumsPerTask = 16;
constexpr double kLogStep = 1e-7;
constexpr double kMaxDamping = 1e10;
// The descent may leave the search's bounds by this factor, no further: a
// constant the data do not bound (K of a complex whose probe is all bound,
// say) would otherwise run off towards what a double cannot hold.
constexpr double kBeyondBounds = 1e3;
// Below the bounds it may go much further: a constant whose best value is
// 0 (the model then one of its special cases: the sphere of action of
// model 7 vanishing leaves model 1) lowers the sum, by a little, all the
// way down, and nothing in the models overflows there.
constexpr double kBelowBounds = 1e12;
// The longest step of the descent in a natural logarithm (a factor e^2).
constexpr double kMaxLogStep = 2;
// A constant this near a limit (in the natural logarithm, a factor 1800:
// beyond the grid's last point, which lies a factor 1000 inside) is also
// tried on it, from each end of a descent whose sum lies within kNearBest
// of the lowest.
constexpr double kNearLimit = 7.5;
constexpr double kNearBest = 1e-2;
// A fixed slot whose value a logarithm cannot hold (0 or below) stands in
// the search as this logarithm, whose exponential is 0 to the models.
constexpr double kLogOfZero = -745;

template <class Analyzer>
constexpr AnalysisMethod Method() {
  return std::is_base_of_v<DecayCurveFit, Analyzer> ? AnalysisMethod::Decay : AnalysisMethod::SternVolmer;
}

// The analyzer's fitted points with its free constants given as natural
// logarithms, whatever its log mode; fixed slots as the analyzer holds
// them.
template <class Analyzer>
struct LogView {
  const Analyzer& analyzer;
  ParamVector held;  // the analyzer's slots
  std::vector<std::int32_t> free;
  std::int32_t logMode;
  std::size_t FittedPointCount() const { return analyzer.FittedPointCount(); }
  double FittedPointCost() const { return analyzer.FittedPointCost(); }
  ParamVector Slots(const ParamVector& logs) const {
    ParamVector slots = held;
    for (const std::int32_t k : free) slots[k] = SlotOfLogarithm(logs[k], logMode);
    return slots;
  }
  void FittedResiduals(const ParamVector& logs, std::size_t begin, std::size_t end, double* out) const {
    analyzer.FittedResiduals(Slots(logs), begin, end, out);
  }
  // Each of `ranges` in turn, one after the other into out.
  void FittedResiduals(const ParamVector& logs, std::span<const PointRange> ranges, double* out) const {
    if constexpr (std::is_base_of_v<DecayCurveFit, Analyzer>) {
      analyzer.FittedResiduals(Slots(logs), ranges, out);
    } else {
      for (const auto& [begin, end] : ranges) {
        analyzer.FittedResiduals(Slots(logs), begin, end, out);
        out += end - begin;
      }
    }
  }
};

// A view's residuals at one set of logarithms after another, on one
// thread. The decay curves keep the decays consecutive sets share (a
// difference step, the next point of the coarse grid, moves one constant):
// the bits are those of the view's own residuals.
template <class Analyzer>
class KeptView {
 public:
  explicit KeptView(const LogView<Analyzer>& view) : view_(view), columns_{{0, view.FittedPointCount()}} {}
  // Pieces of the points a sum can be taken over in turn.
  std::span<const PointRange> Pieces() const { return columns_; }
  void Residuals(const ParamVector& logs, std::size_t begin, std::size_t end, double* out) {
    view_.FittedResiduals(logs, begin, end, out);
  }

 private:
  const LogView<Analyzer>& view_;
  std::vector<PointRange> columns_;
};

template <>
class KeptView<DecayCurveFit> {
 public:
  explicit KeptView(const LogView<DecayCurveFit>& view) : view_(view), kept_(view.analyzer) {}
  // The fitted columns.
  std::span<const PointRange> Pieces() const { return kept_.Columns(); }
  void Residuals(const ParamVector& logs, std::size_t begin, std::size_t end, double* out) {
    kept_.Residuals(view_.Slots(logs), begin, end, out);
  }

 private:
  const LogView<DecayCurveFit>& view_;
  DecayCurveFit::KeptResiduals kept_;
};

// The analyzer's fitted points seen from `base`: iteration slot m + 1
// holds 1 + the change of the logarithm of the constant in slot free[m].
template <class Analyzer>
struct CentredPoints {
  const Analyzer& analyzer;
  ParamVector base;
  const std::vector<std::int32_t>& free;
  std::size_t Count() const { return analyzer.FittedPointCount(); }
  ParamVector Slots(const ParamVector& centred) const {
    ParamVector slots = base;
    for (std::size_t m = 0; m < free.size(); ++m) slots[free[m]] = base[free[m]] + centred[m + 1] - 1;
    return slots;
  }
  void Residuals(const ParamVector& centred, std::size_t begin, std::size_t end, double* out) const {
    analyzer.FittedResiduals(Slots(centred), begin, end, out);
  }
};

template <class Analyzer>
double SumAt(const Analyzer& analyzer, const ParamVector& slots) {
  const std::size_t n = analyzer.FittedPointCount();
  std::vector<double> r(n);
  analyzer.FittedResiduals(slots, 0, n, r.data());
  return SumOfSquares(r);
}

// The points of the coarse search among n: runs of kSearchRun neighbours,
// one every stride-th point; all of them when there are few.
std::vector<PointRange> CoarseRanges(std::size_t n) {
  if (n <= kSearchPoints) return {{0, n}};
  const std::size_t stride = kSearchRun * ((n + kSearchPoints - 1) / kSearchPoints);
  std::vector<PointRange> ranges;
  for (std::size_t i = 0; i < n; i += stride) ranges.emplace_back(i, std::min(n, i + kSearchRun));
  return ranges;
}

// The residual sum over those points, in their order (r: scratch).
template <class Kept>
double CoarseSumAt(Kept& kept, std::span<const PointRange> ranges, std::vector<double>& r,
                   const ParamVector& slots) {
  double* out = r.data();
  for (const auto& [begin, end] : ranges) {
    kept.Residuals(slots, begin, end, out);
    out += end - begin;
  }
  return SumOfSquares(r);
}

// Ratios of I0/I - 1 over x that the data show directly: the initial
// slope, the linear term of a quadratic through the origin, the two roots
// of z² - a z + b = 0 from that quadratic (a static and a dynamic
// constant whose product is its curvature), and the slope of ln(I0/I).
std::vector<double> SternVolmerSlopes(const QuenchingRatios& r) {
  std::vector<double> slopes;
  double sxx = 0, sx3 = 0, sx4 = 0, sxy = 0, sx2y = 0;
  double firstX = 0, firstSlope = 0, lastX = 0, lastLog = 0;
  for (std::size_t i = 0; i < r.x.size() && i < r.y.size(); ++i) {
    const double x = r.x[i], y = r.y[i] - 1;
    if (!(x > 0) || !std::isfinite(y)) continue;
    if (firstX == 0 || x < firstX) {
      firstX = x;
      firstSlope = y / x;
    }
    if (x > lastX && r.y[i] > 0) {
      lastX = x;
      lastLog = Log(r.y[i]) / x;
    }
    sxx += x * x;
    sx3 += x * x * x;
    sx4 += x * x * x * x;
    sxy += x * y;
    sx2y += x * x * y;
  }
  slopes.push_back(firstSlope);
  slopes.push_back(lastLog);
  const double det = sxx * sx4 - sx3 * sx3;
  if (det != 0 && std::isfinite(det)) {
    const double a = (sxy * sx4 - sx3 * sx2y) / det;
    const double b = (sxx * sx2y - sx3 * sxy) / det;
    slopes.push_back(a);
    const double disc = a * a - 4 * b;
    if (disc >= 0) {
      slopes.push_back((a + std::sqrt(disc)) / 2);
      slopes.push_back((a - std::sqrt(disc)) / 2);
    }
  }
  std::vector<double> usable;
  for (const double s : slopes)
    if (std::isfinite(s) && s > 0) usable.push_back(s);
  return usable;
}

// Seeds of one slot from those slopes, by what the slot holds.
std::vector<double> SeedsOf(const ModelSlot& slot, bool twoSite, const std::vector<double>& slopes,
                            double tau0) {
  std::vector<double> seeds;
  const bool lifetime = tau0 > 0 && std::isfinite(tau0);
  switch (slot.field) {
    case PanelField::K:
      seeds = slopes;
      break;
    case PanelField::F:
      seeds = {0.3, 1, 3};
      break;
    case PanelField::kq1:
      if (!lifetime) break;
      if (twoSite) {
        for (const double s : slopes) seeds.insert(seeds.end(), {3 * s / tau0, s / tau0});
      } else {
        seeds = {0.1 / tau0, 1 / tau0, 10 / tau0};
      }
      break;
    default:  // kq2: a bimolecular constant
      if (!lifetime) break;
      for (const double s : slopes) seeds.push_back(twoSite ? s / (3 * tau0) : s / tau0);
      break;
  }
  return seeds;
}

// The last iteration of a descent that found no damping whose step lowers
// the sum: its normal equations and the damping factors (their bits) whose
// steps it refused. Another descent from the same slots computes the same
// equations and steps and refuses the same.
struct RefusedSteps {
  NormalEquations equations;
  std::vector<std::uint64_t> dampings;
};

struct Candidate {
  Candidate() = default;
  Candidate(double sum, const ParamVector& at, std::int32_t how = kStatusNormal)
      : S(sum), slots(at), status(how) {}
  double S = 0;
  ParamVector slots{};
  // As the analyzers' Status: 2 when the finishing iteration that gave
  // these slots stopped on its limit.
  std::int32_t status = kStatusNormal;
  // Where a descent ended at these slots finding no lower step (and held
  // no constant).
  std::shared_ptr<const RefusedSteps> refused;
};

template <class Analyzer>
class Search {
 public:
  Search(Analyzer& analyzer, const QuenchingRatios& ratios, const SolverCallback& callback)
      : analyzer_(analyzer), saved_(analyzer.SolverState()), ratios_(ratios), callback_(callback) {
    work_ = saved_;
    work_.LogMode = kLogModeLogs;
    for (std::int32_t k = 1; k <= saved_.UsedParams(); ++k) {
      work_.AboveZero[k] = 0;
      if (saved_.Fixed[k] == 1) {
        const double v = ConstantOfSlot(saved_.Param[k], saved_.LogMode);
        work_.Param[k] = v > 0 ? LogSlot(v) : kLogOfZero;
      } else {
        free_.push_back(k);
        const SearchBounds b = BoundsOf(SlotOf(k).field);
        limits_.emplace_back(LogSlot(b.low / kBelowBounds), LogSlot(b.high * kBeyondBounds));
      }
    }
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  ConstantEstimate Run() {
    view_.emplace(LogView<Analyzer>{analyzer_, saved_.Param, free_, saved_.LogMode});
    coarse_ = CoarseRanges(view_->FittedPointCount());
    coarsePoints_ = 0;
    for (const auto& [begin, end] : coarse_) coarsePoints_ += end - begin;
    ConstantEstimate result;
    const std::int32_t n = saved_.UsedParams();
    if (n == 0) return result;
    std::vector<Candidate> best;
    // Stopped by the callback: nothing found.
    const auto stopped = [&result] {
      result.stopped = true;
      return result;
    };
    if (free_.empty()) {
      ConsiderAll(best, {work_.Param});
    } else {
      ConsiderAll(best, GridPoints());
      if (Stopped()) return stopped();
      // The seeds start as well even when the coarse grid holds lower
      // points elsewhere: a narrow valley between grid points is often
      // where the data's own slopes lead.
      std::vector<Candidate> seeded;
      ConsiderAll(seeded, SeedPoints());
      if (seeded.size() > kSeedStarts) seeded.resize(kSeedStarts);
      best.insert(best.end(), seeded.begin(), seeded.end());
    }
    if (Stopped()) return stopped();
    Candidate winner{std::numeric_limits<double>::infinity(), work_.Param};
    // A small problem descends from every start to the end; a large one
    // scouts first.
    const bool small = Small();
    std::vector<Candidate> scouted = DescendAll(best, small ? kDescentIterations : kScoutIterations);
    if (Stopped()) return stopped();
    std::sort(scouted.begin(), scouted.end(),
              [](const Candidate& x, const Candidate& y) { return x.S < y.S; });
    if (!small && scouted.size() > kFinalists) scouted.resize(kFinalists);
    // Starts that scouted to the same point descend once.
    std::vector<Candidate> finalists;
    for (const Candidate& c : scouted)
      if (std::none_of(finalists.begin(), finalists.end(),
                       [&](const Candidate& f) { return f.S == c.S && f.slots == c.slots; }))
        finalists.push_back(c);
    const std::vector<Candidate> ends = DescendAll(finalists, kDescentIterations);
    if (Stopped()) return stopped();
    for (const Candidate& descended : ends)
      if (descended.S < winner.S) winner = descended;
    if (!std::isfinite(winner.S)) return result;
    winner = Polish(winner);
    if (Stopped()) return stopped();
    // Two branches of a model can end close together, each with a constant
    // running towards a different limit (static against dynamic quenching
    // in model 3): each end near the best goes to its limits.
    const double nearBest = winner.S * (1 + kNearBest);
    for (const Candidate& c : ends) {
      if (!(c.S <= nearBest)) continue;
      const Candidate tried = TryTheLimits(c);
      if (Stopped()) return stopped();
      if (tried.S < winner.S) winner = tried;
    }
    result.found = true;
    result.sse = winner.S;
    result.status = winner.status;
    for (std::int32_t k = 1; k <= n; ++k)
      result.constants[k] = saved_.Fixed[k] == 1 ? ConstantOfSlot(saved_.Param[k], saved_.LogMode)
                                                 : ConstantOfSlot(winner.slots[k], kLogModeLogs);
    return result;
  }

 private:
  // The search's slot of a constant: its logarithm (log mode 1).
  static double LogSlot(double constant) { return SlotOfConstant(constant, kLogModeLogs); }

  // Asks the callback, on the calling thread between the search's stages
  // (each of bounded length), whether to go on; once told to stop, stays
  // stopped.
  bool Stopped() {
    if (stopped_ || !callback_) return stopped_;
    SolverProgress progress;
    progress.kind = SolverProgress::Kind::kPass;
    progress.iteration = ++stages_;
    stopped_ = callback_(progress) != SolverCommand::kContinue;
    return stopped_;
  }

  // The solver's callback for the iterations the search runs: the same
  // question once per iteration.
  SolverCallback IterationCallback() {
    if (!callback_) return {};
    return [this](const SolverProgress& p) {
      const SolverCommand command = callback_(p);
      if (command != SolverCommand::kContinue) stopped_ = true;
      return command;
    };
  }

  // Few enough points that the coarse search takes them all.
  bool Small() const { return view_->FittedPointCount() <= kSearchPoints; }

  // Large problems share their tasks (the sums of the search, the
  // descents) out over the cores; each task is computed alone, so the
  // bits do not depend on the threads. Small ones cost less than a thread.
  // `range` takes tasks [begin, end).
  template <class Range>
  void EachRange(std::size_t count, std::size_t grain, Range&& range) const {
    if (!Small())
      EvaluateTasks(count, grain, range);
    else
      range(0, count);
  }
  template <class Task>
  void EachTask(std::size_t count, std::size_t grain, Task&& task) const {
    EachRange(count, grain, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) task(i);
    });
  }

  // The coarse sums at every point of `points`, then Consider of each in
  // their order.
  // Neighbours on the grid differ in one constant: each run of tasks keeps
  // the decays they share.
  // A small problem, whose sums are taken one after the other, ends a sum
  // once it reaches the one Consider would have to beat: Consider of the
  // part does what it would do with the whole (a sum of squares only
  // grows).
  void ConsiderAll(std::vector<Candidate>& best, const std::vector<ParamVector>& points) {
    if (Small()) {
      KeptView<Analyzer> kept(*view_);
      std::vector<double> r(coarsePoints_);
      for (const ParamVector& slots : points)
        Consider(best, slots, SumBelow(kept, slots, r, ToBeat(best, slots)));
      return;
    }
    std::vector<double> sums(points.size());
    EachRange(points.size(), kSumsPerTask, [&](std::size_t begin, std::size_t end) {
      KeptView<Analyzer> kept(*view_);
      std::vector<double> r(coarsePoints_);
      for (std::size_t i = begin; i < end; ++i) sums[i] = CoarseSumAt(kept, coarse_, r, points[i]);
    });
    for (std::size_t i = 0; i < points.size(); ++i) Consider(best, points[i], sums[i]);
  }

  // The sum below which Consider keeps `slots` in `best` (infinity: any).
  double ToBeat(const std::vector<Candidate>& best, const ParamVector& slots) const {
    const std::size_t starts = Small() ? kSmallStarts : kStarts;
    for (const Candidate& c : best)
      if (Near(c.slots, slots)) return c.S;
    return best.size() == starts ? best.back().S : std::numeric_limits<double>::infinity();
  }

  bool Near(const ParamVector& a, const ParamVector& b) const {
    bool near = true;
    for (const std::int32_t k : free_) near = near && std::fabs(a[k] - b[k]) < kDistinctStarts;
    return near;
  }

  std::vector<Candidate> DescendAll(const std::vector<Candidate>& starts, int iterations) {
    std::vector<Candidate> descended(starts.size());
    EachRange(starts.size(), 1, [&](std::size_t begin, std::size_t end) {
      KeptView<Analyzer> kept(*view_);
      for (std::size_t i = begin; i < end; ++i)
        descended[i] = Descend(kept, starts[i].slots, iterations, {}, &starts[i]);
    });
    return descended;
  }

  // Keeps the lowest sums (kStarts, or kSmallStarts for a small fit) among
  // candidates that lie apart.
  void Consider(std::vector<Candidate>& best, const ParamVector& slots, double S) {
    const std::size_t starts = Small() ? kSmallStarts : kStarts;
    if (!std::isfinite(S)) return;
    for (Candidate& c : best) {
      if (Near(c.slots, slots)) {
        if (S < c.S) c = {S, slots};
        std::sort(best.begin(), best.end(), [](const Candidate& a, const Candidate& b) { return a.S < b.S; });
        return;
      }
    }
    if (best.size() == starts && S >= best.back().S) return;
    best.push_back({S, slots});
    std::sort(best.begin(), best.end(), [](const Candidate& a, const Candidate& b) { return a.S < b.S; });
    if (best.size() > starts) best.pop_back();
  }

  // Slot k exists for every k up to ParamCount of a model the analyzer
  // has; a number outside 1..13 searches as K.
  ModelSlot SlotOf(std::int32_t k) const {
    const ModelSlot* slot = FindSlot(analyzer_.Model(), Method<Analyzer>(), k);
    return slot ? *slot : catalogue_slots::kK;
  }

  // Every combination of one logarithm per free slot (the first slot's
  // changing fastest), the fixed slots as the search holds them; none when
  // a slot has no value.
  std::vector<ParamVector> Combinations(const std::vector<std::vector<double>>& logs) const {
    std::vector<ParamVector> points;
    for (const std::vector<double>& l : logs)
      if (l.empty()) return points;
    std::vector<std::size_t> index(free_.size(), 0);
    for (;;) {
      ParamVector slots = work_.Param;
      for (std::size_t j = 0; j < free_.size(); ++j) slots[free_[j]] = logs[j][index[j]];
      points.push_back(slots);
      std::size_t j = 0;
      while (j < index.size() && ++index[j] == logs[j].size()) index[j++] = 0;
      if (j == index.size()) break;
    }
    return points;
  }

  std::vector<ParamVector> GridPoints() const {
    const int points = kGridPoints[free_.size()];
    std::vector<std::vector<double>> logs;
    for (const std::int32_t k : free_) {
      const SearchBounds b = BoundsOf(SlotOf(k).field);
      const double low = LogSlot(b.low), step = (LogSlot(b.high) - LogSlot(b.low)) / (points - 1);
      logs.emplace_back();
      for (int i = 0; i < points; ++i) logs.back().push_back(low + step * i);
    }
    return Combinations(logs);
  }

  std::vector<ParamVector> SeedPoints() const {
    const std::vector<double> slopes = SternVolmerSlopes(ratios_);
    std::vector<std::vector<double>> logs;
    for (const std::int32_t k : free_) {
      logs.emplace_back();
      for (const double seed : SeedsOf(SlotOf(k), IsTwoSite(analyzer_.Model()), slopes, ratios_.tau0))
        logs.back().push_back(LogSlot(seed));
    }
    return Combinations(logs);
  }

  // The residuals of every point at `slots` into out. A descent runs on
  // one thread: shared out, each range of a pass would compute again the
  // decays the columns share (the Poisson terms of models 10 and 11).
  void Pass(KeptView<Analyzer>& kept, const ParamVector& slots, double* out) const {
    kept.Residuals(slots, 0, view_->FittedPointCount(), out);
  }

  // Σ r² at `slots`, the residuals into r, taken piece by piece and ended
  // early once the sum reaches `bound` (or is no number): a sum of squares
  // only grows from there, so a step measured against `bound` is refused
  // either way. Below `bound` it is SumOfSquares(r), bit for bit.
  double SumBelow(KeptView<Analyzer>& kept, const ParamVector& slots, std::vector<double>& r,
                  double bound) const {
    double S = 0;
    for (const auto& [begin, end] : kept.Pieces()) {
      kept.Residuals(slots, begin, end, r.data() + begin);
      for (std::size_t i = begin; i < end; ++i) S += r[i] * r[i];
      if (!(S < bound)) break;
    }
    return S;
  }

  // The free constants' logarithms as a fit problem (slot j: free_[j]),
  // for the Jacobian of a descent, evaluated in one call as Pass.
  FitProblem LogProblem(KeptView<Analyzer>& kept) const {
    FitProblem problem;
    problem.points = view_->FittedPointCount();
    problem.pointCost = view_->FittedPointCost();
    problem.params.resize(free_.size());
    problem.residuals = [this, &kept](std::span<const double> logs, std::size_t begin, std::size_t end,
                                      double* out) {
      ParamVector slots = work_.Param;
      for (std::size_t j = 0; j < free_.size(); ++j) slots[free_[j]] = logs[j];
      kept.Residuals(slots, begin, end, out);
    };
    return problem;
  }

  // Levenberg-Marquardt steps on the free constants' logarithms: the
  // damping keeps a step from a coarse start from overshooting into a
  // region where the model cannot be evaluated, which the undamped
  // iteration would take in full.
  // `hold` marks iteration slots (1..) that keep their start values.
  // `ended`: the candidate the start comes from; where an earlier descent
  // ended there refusing every step, its last iteration is not computed
  // again.
  using Held = std::vector<bool>;
  Candidate Descend(KeptView<Analyzer>& kept, const ParamVector& start, int iterations, const Held& hold = {},
                    const Candidate* ended = nullptr) const {
    const std::size_t n = view_->FittedPointCount();
    const std::int32_t p = static_cast<std::int32_t>(free_.size());
    const FitProblem problem = LogProblem(kept);
    std::vector<std::size_t> columns(free_.size());
    for (std::size_t j = 0; j < columns.size(); ++j) columns[j] = j;
    const std::vector<double> steps(free_.size(), kLogStep);
    std::vector<SlotRange> ranges;
    for (const auto& [low, high] : limits_) ranges.push_back({low, high});
    // r: the residuals at best.slots; tried: those at the last trial step.
    std::vector<double> r(n), tried(n);
    const RefusedSteps* known = ended != nullptr && ended->refused && hold.empty() && ended->slots == start
                                    ? ended->refused.get()
                                    : nullptr;
    Candidate best{0, start};
    if (known != nullptr) {
      best.S = ended->S;
    } else {
      Pass(kept, start, r.data());
      best.S = SumOfSquares(r);
    }
    if (!std::isfinite(best.S)) return best;
    double lambda = 1e-3;
    std::vector<double> at(free_.size());
    NormalEquations e;
    std::vector<std::uint64_t> refused;
    for (int iteration = 0; iteration < iterations; ++iteration) {
      for (std::size_t j = 0; j < free_.size(); ++j) at[j] = best.slots[free_[j]];
      const RefusedSteps* again = iteration == 0 ? known : nullptr;
      e = again != nullptr ? again->equations
                           : NormalEquationsOf(SlotJacobian(problem, at, columns, steps, Difference::kForward,
                                                            r, FitProblem::Sharing::kOneCall),
                                               r);
      refused.clear();
      bool improved = false, taken = false;
      while (lambda < kMaxDamping) {
        SlotVector dx;
        if (!DampedStep(e.A, e.g, lambda, at, ranges, hold, dx)) {
          lambda *= 10;
          continue;
        }
        const auto damping = std::bit_cast<std::uint64_t>(lambda);
        if (again != nullptr &&
            std::find(again->dampings.begin(), again->dampings.end(), damping) != again->dampings.end()) {
          refused.push_back(damping);
          lambda *= 10;
          continue;
        }
        // A step of more than kMaxLogStep in some logarithm, or one that
        // leaves the limits, is shortened as a whole: clamping one
        // component alone would change the step's direction.
        double scale = 1;
        for (std::int32_t k = 1; k <= p; ++k) {
          const std::size_t j = static_cast<std::size_t>(k - 1);
          const double from = best.slots[free_[j]];
          if (std::fabs(dx[k]) > kMaxLogStep) scale = std::min(scale, kMaxLogStep / std::fabs(dx[k]));
          if (from + dx[k] > limits_[j].second) scale = std::min(scale, (limits_[j].second - from) / dx[k]);
          if (from + dx[k] < limits_[j].first) scale = std::min(scale, (limits_[j].first - from) / dx[k]);
        }
        ParamVector trial = best.slots;
        for (std::int32_t k = 1; k <= p; ++k) {
          // A step shortened to meet a limit ends on it, not a rounding short.
          const std::size_t j = static_cast<std::size_t>(k - 1);
          trial[free_[j]] = std::clamp(trial[free_[j]] + scale * dx[k], limits_[j].first, limits_[j].second);
        }
        // A step too short to move any slot gives the sum it started from.
        const double S = trial == best.slots ? best.S : SumBelow(kept, trial, tried, best.S);
        if (std::isfinite(S) && S < best.S) {
          const bool settled = best.S - S <= kSettled * best.S;
          best = {S, trial};
          std::swap(r, tried);
          lambda = std::max(lambda / 10, 1e-12);
          improved = !settled;
          taken = true;
          break;
        }
        refused.push_back(damping);
        lambda *= 10;
      }
      if (!improved) {
        if (!taken && hold.empty())
          best.refused = std::make_shared<const RefusedSteps>(RefusedSteps{e, refused});
        break;
      }
    }
    return best;
  }

  // A constant that acts on the data less and less towards a limit (K of
  // a complex that hardly forms, a rate constant far beyond the others)
  // has its lowest sum there, but the descent creeps towards it. Each
  // constant near a limit is tried on it, held there while the others
  // descend.
  Candidate TryTheLimits(const Candidate& from) {
    Candidate best = from;
    for (std::size_t j = 0; j < free_.size(); ++j) {
      const double at = from.slots[free_[j]];
      for (const double limit : {limits_[j].first, limits_[j].second}) {
        if (std::fabs(at - limit) > kNearLimit) continue;
        ParamVector start = from.slots;
        start[free_[j]] = limit;
        Held hold(free_.size() + 1, false);
        hold[j + 1] = true;
        // Kept for this descent alone: Polish lets events run.
        KeptView<Analyzer> kept(*view_);
        const Candidate held = Descend(kept, start, kDescentIterations, hold);
        const Candidate polished = Polish(held);
        const Candidate& tried = polished.S < held.S ? polished : held;
        if (tried.S < best.S) best = tried;
      }
    }
    return best;
  }

  // The shared iteration from where the descent ended, on the free
  // constants' logarithms measured from there, plus 1: its difference
  // steps, a fraction of the slot value, are then 1/8 to 1/128 in the
  // logarithm, where steps of a fraction of ln(constant) itself would
  // span a factor of ten and more. Kept only where it lowers the sum
  // within the descent's limits; the iteration's status goes with the
  // result, also where the slots stay those of `from`.
  Candidate Polish(const Candidate& from) {
    GaussNewtonState st;
    st.ParamCount = static_cast<std::int32_t>(free_.size());
    for (std::int32_t m = 1; m <= st.ParamCount; ++m) st.Param[m] = 1;
    st.LogMode = 0;
    st.Tolerance = kRefineTolerance;
    st.IterationLimit = kPolishIterations;
    const CentredPoints<LogView<Analyzer>> points{*view_, from.slots, free_};
    ApplySummary(st, RunGaussNewton(StateProblem(
                                        st, points.Count(),
                                        [&points](const ParamVector& p, std::size_t begin, std::size_t end,
                                                  double* out) { points.Residuals(p, begin, end, out); },
                                        view_->FittedPointCost()),
                                    StateOptions(st), IterationCallback()));
    const ParamVector slots = points.Slots(st.Param);
    for (std::size_t j = 0; j < free_.size(); ++j)
      if (!(slots[free_[j]] >= limits_[j].first && slots[free_[j]] <= limits_[j].second)) return from;
    const double S = SumAt(*view_, slots);
    const std::int32_t status = st.Status == kStatusLimitExceeded ? kStatusLimitExceeded : kStatusNormal;
    return std::isfinite(S) && S < from.S ? Candidate{S, slots, status}
                                          : Candidate{from.S, from.slots, status};
  }

  Analyzer& analyzer_;
  const GaussNewtonState saved_;
  GaussNewtonState work_;
  std::optional<LogView<Analyzer>> view_;
  const QuenchingRatios& ratios_;
  std::vector<std::int32_t> free_;
  std::vector<std::pair<double, double>> limits_;
  std::vector<PointRange> coarse_;  // the points of the coarse sums
  std::size_t coarsePoints_ = 0;
  const SolverCallback& callback_;
  bool stopped_ = false;
  double stages_ = 0;
};

template <class Analyzer>
double CurrentSum(const Analyzer& analyzer) {
  return SumAt(analyzer, analyzer.SolverState().Param);
}

}  // namespace

QuenchingRatios LifetimeRatios(const Worksheet& ws) {
  QuenchingRatios r;
  const int columns = std::min(ws.DataCount, kMaxDataColumns);
  const auto mean = [](const DataColumn& c) {
    double weighted = 0, sum = 0;
    for (int k = 1; k <= std::min(c.Component, 3); ++k) {
      weighted += c.A[static_cast<std::size_t>(k)] * c.Tau[static_cast<std::size_t>(k)];
      sum += c.A[static_cast<std::size_t>(k)];
    }
    return weighted / sum;
  };
  if (columns < 1) return r;
  r.tau0 = mean(ws.DataColumns[1]);
  for (int c = 1; c <= columns; ++c) {
    const DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    r.x.push_back(col.Qtotal);
    r.y.push_back(r.tau0 / mean(col));
  }
  return r;
}

SearchBounds BoundsOf(PanelField field) {
  switch (field) {
    case PanelField::K:
      return {1e-2, 1e6};
    case PanelField::F:
      return {1e-3, 1e3};
    default:
      return {1e3, 1e12};
  }
}

ConstantEstimate EstimateConstants(SternVolmerFit& analyzer, const QuenchingRatios& ratios,
                                   const SolverCallback& callback) {
  QuenchingRatios withLifetime = ratios;
  if (!(withLifetime.tau0 > 0)) withLifetime.tau0 = analyzer.TauZero();
  return Search<SternVolmerFit>(analyzer, withLifetime, callback).Run();
}

ConstantEstimate EstimateConstants(DecayCurveFit& analyzer, const QuenchingRatios& ratios,
                                   const SolverCallback& callback) {
  return Search<DecayCurveFit>(analyzer, ratios, callback).Run();
}

double ResidualSum(const SternVolmerFit& analyzer) { return CurrentSum(analyzer); }
double ResidualSum(const DecayCurveFit& analyzer) { return CurrentSum(analyzer); }

}  // namespace morlan
