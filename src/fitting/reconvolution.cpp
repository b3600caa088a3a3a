/*
 * Fits a sum of one to three exponential decays, convolved with a measured instrument response, to
 * a photon-counting histogram. FitReconvolution checks the input, prepares the response, builds
 * the model and its starting slots, and hands the solver a residual callback. That callback caches
 * the model curve for the latest slot values under a mutex, so several threads can share one
 * evaluation. After the run, the model is evaluated once more with its Jacobian, and the
 * goodness-of-fit numbers, covariance, standard errors and warnings are derived from that. Refused
 * input leaves early with `error` set, while a failed or stopped run still goes through the
 * statistics.
 */
#include "fitting/reconvolution.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>

#include "core/elementary.h"
#include "fitting/deviance_residual.h"
#include "fitting/fit_problem.h"
#include "fitting/fit_uncertainty.h"
#include "fitting/irf_profile.h"
#include "fitting/positive_definite.h"
#include "fitting/reconvolution_model.h"
#include "fitting/reconvolution_start.h"
#include "fitting/solver.h"

namespace morlan {
namespace {

constexpr double kTolerance = 1e-10;
// The value is also written out as "1.3" in the warning text of FitReconvolution, so both have to
// change together. The same holds for kFewCounts and the "10^4" in its message.
constexpr double kChi2Warning = 1.3;
constexpr double kCorrelationWarning = 0.95;
constexpr double kFewCounts = 1e4;

// Text beyond 255 characters is cut off, since vsnprintf never writes past the buffer and still
// ends it with a null. Callers convert sizes to double and print them with %.0f, so every number
// passed has the one type the pattern expects.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* pattern, ...) {
  char text[256];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// The residual of one channel for `estimator` and its derivative with
// respect to the model value; false where it cannot be computed.
bool ChannelResidual(DecayEstimator estimator, double y, double m, double& r, double& drdm) {
  switch (estimator) {
    case DecayEstimator::Poisson: {
      // The deviance residual, sign(m - y) sqrt(2 (m - y + y ln(y/m))).
      if (y <= 0) {
        if (m <= kNegligibleModel) {  // no counts where none are expected
          r = drdm = 0;
          return true;
        }
        r = std::sqrt(2 * m);
        drdm = 1 / r;
        return true;
      }
      if (!(m > 0)) return false;
      const double D = std::max(2 * (m - y + y * Log(y / m)), 0.0);
      r = m >= y ? std::sqrt(D) : -std::sqrt(D);
      drdm = std::fabs(m - y) < 1e-6 * m ? 1 / std::sqrt(m) : (m - y) / (m * r);
      return true;
    }
    case DecayEstimator::Pearson: {
      // Negated so that a NaN model value lands here too. Zero expected and zero counted is a
      // perfect match with residual 0; anything else has no usable variance and reports false.
      if (!(m > 0)) {
        r = drdm = 0;
        return y <= 0 && m == 0;
      }
      const double s = std::sqrt(m);
      r = (m - y) / s;
      drdm = (m + y) / (2 * m * s);
      return true;
    }
    case DecayEstimator::Neyman: {
      // The variance is the count itself, but at least 1, so an empty channel does not divide by
      // zero. With y = 0 and m = 3 the residual is 3; with y = 9 and m = 12 it is (12 - 9) / 3 =
      // 1.
      const double s = std::sqrt(std::max(y, 1.0));
      r = (m - y) / s;
      drdm = 1 / s;
      return true;
    }
  }
  return false;
}

// Returns the first reason the input cannot be fitted, or nothing when it can. The order matters:
// the lengths are compared before the loop reads both arrays by one index, and the decay is known
// to be non-empty before the range is checked against its size.
std::optional<std::string> Refusal(const ReconvolutionInput& in) {
  if (in.decay.empty()) return "The decay has no channels.";
  if (in.irf.size() != in.decay.size())
    return Format("The instrument response has %.0f channels, the decay %.0f.",
                  static_cast<double>(in.irf.size()), static_cast<double>(in.decay.size()));
  // Written as !(x > 0) rather than x <= 0 because a NaN fails every comparison and would slip
  // through the second form. The other checks of this kind rely on the same thing.
  if (!(in.channelWidthNs > 0) || !std::isfinite(in.channelWidthNs))
    return "The channel width must be above 0.";
  if (in.exponentials < 1 || in.exponentials > 3) return "The number of exponentials must be 1, 2 or 3.";
  for (std::size_t k = 0; k < in.decay.size(); ++k) {
    if (!std::isfinite(in.decay[k]) || !std::isfinite(in.irf[k]))
      return Format("Channel %.0f holds a count that is not a finite number.", static_cast<double>(k));
  }
  if (in.range && (in.range->first > in.range->last || in.range->last >= in.decay.size()))
    return "The fit range lies outside the histogram.";
  if (in.repetitionRateMHz) {
    if (!(*in.repetitionRateMHz > 0) || !std::isfinite(*in.repetitionRateMHz))
      return "The repetition rate must be above 0.";
    // 1000 over a rate in MHz is a period in ns, so 80 MHz gives 12.5 ns.
    const double period = 1e3 / *in.repetitionRateMHz;
    const double window = in.channelWidthNs * static_cast<double>(in.decay.size());
    // The relative slack of 1e-9 accepts a period equal to the window when rounding makes it come
    // out a hair shorter.
    if (period < window * (1 - 1e-9))
      return Format("The repetition period (%g ns) is shorter than the histogram's window (%g ns).", period,
                    window);
  }
  if (!in.start.lifetimesNs.empty()) {
    if (in.start.lifetimesNs.size() != static_cast<std::size_t>(in.exponentials))
      return "Give one starting lifetime per exponential, or none.";
    for (double t : in.start.lifetimesNs)
      if (!(t > 0) || !std::isfinite(t)) return "Starting lifetimes must be above 0.";
  }
  return std::nullopt;
}

// The residuals of the fitted channels as the solver asks for them: a
// range of channels at a time, from several threads at once. The model is
// a recursion over all channels, so it is evaluated once per set of slots
// (by whichever range asks first); each range then takes its residuals
// from it on its own thread.
class ChannelResiduals {
 public:
  // Keeps references to the model and the decay, not copies, so both must outlive this object.
  ChannelResiduals(const ReconvolutionModel& model, const std::vector<double>& decay, ChannelRange range,
                   DecayEstimator estimator)
      : model_(model), decay_(decay), range_(range), estimator_(estimator) {}

  void operator()(std::span<const double> slots, std::size_t begin, std::size_t end, double* out) {
    std::shared_ptr<const std::vector<double>> m;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The cached curve is reused only when every slot value is exactly equal to those it was
      // computed from. The first call has no curve yet and always evaluates.
      if (!m_ || !std::equal(slots.begin(), slots.end(), slots_.begin(), slots_.end())) {
        slots_.assign(slots.begin(), slots.end());
        // A new vector is made for each set of slots instead of overwriting the old one, because
        // another thread may still be reading the old curve through its own shared pointer. The
        // evaluation stays inside the lock because the model writes to work arrays of its own.
        auto fresh = std::make_shared<std::vector<double>>();
        model_.Evaluate(slots_, *fresh, nullptr);
        m_ = std::move(fresh);
      }
      m = m_;
    }
    // The solver counts points from 0 at the start of the fit range, while the model and the decay
    // count from channel 0. With range.first = 100, point 5 is channel 105.
    const double* model = m->data() + range_.first;
    const double* y = decay_.data() + range_.first;
    if (estimator_ != DecayEstimator::Poisson) {
      for (std::size_t i = begin; i < end; ++i) {
        double drdm = 0;
        // A residual that cannot be computed is passed on as NaN, so it cannot be mistaken for a
        // good match. The derivative is not needed here and is dropped.
        if (!ChannelResidual(estimator_, y[i], model[i], out[i - begin], drdm))
          out[i - begin] = std::numeric_limits<double>::quiet_NaN();
      }
      return;
    }
    // The deviance residuals, with the logarithms of a whole range at once.
    std::vector<double> logs(end - begin);
    // Where the count or the model is not positive the ratio is replaced by 1, whose logarithm is
    // 0, so the batch never meets a zero or negative argument. For y = 8 and m = 4 the entry
    // becomes ln 2.
    for (std::size_t i = begin; i < end; ++i)
      logs[i - begin] = y[i] > 0 && model[i] > 0 ? y[i] / model[i] : 1.0;
    LogArray(logs.data(), logs.data(), logs.size());
    for (std::size_t i = begin; i < end; ++i) {
      out[i - begin] = DevianceResidual(y[i], model[i], logs[i - begin]);
    }
  }

 private:
  const ReconvolutionModel& model_;
  const std::vector<double>& decay_;
  ChannelRange range_;
  DecayEstimator estimator_;
  std::mutex mutex_;
  std::vector<double> slots_;
  std::shared_ptr<const std::vector<double>> m_;
};

}  // namespace

std::string_view DecayEstimatorText(DecayEstimator estimator) {
  switch (estimator) {
    case DecayEstimator::Poisson:
      return "poisson";
    case DecayEstimator::Pearson:
      return "pearson";
    case DecayEstimator::Neyman:
      return "neyman";
  }
  return "";
}

// Compares against DecayEstimatorText, so the two directions cannot drift apart. The match is
// exact, including case. A new estimator must be added to this list as well, or its text will not
// be recognised.
std::optional<DecayEstimator> DecayEstimatorFromText(std::string_view text) {
  for (DecayEstimator e : {DecayEstimator::Poisson, DecayEstimator::Pearson, DecayEstimator::Neyman})
    if (DecayEstimatorText(e) == text) return e;
  return std::nullopt;
}

std::string_view ReconvolutionOutcomeText(ReconvolutionOutcome outcome) {
  switch (outcome) {
    case ReconvolutionOutcome::Converged:
      return "converged";
    case ReconvolutionOutcome::IterationLimit:
      return "iteration limit";
    case ReconvolutionOutcome::Stopped:
      return "stopped";
    case ReconvolutionOutcome::Failed:
      return "failed";
    case ReconvolutionOutcome::Refused:
      return "refused";
  }
  return "";
}

ReconvolutionOutcome ReconvolutionOutcomeOf(SolverOutcome outcome) {
  switch (outcome) {
    case SolverOutcome::kConverged:
      return ReconvolutionOutcome::Converged;
    case SolverOutcome::kIterationLimit:
      return ReconvolutionOutcome::IterationLimit;
    case SolverOutcome::kStopped:
    case SolverOutcome::kTimeLimit:
      return ReconvolutionOutcome::Stopped;
    default:
      return ReconvolutionOutcome::Failed;
  }
}

SolverCallback ReconvolutionCallback(const ReconvolutionProgress& progress) {
  if (!progress) return {};
  // The callback holds its own copy of `progress`, so it stays valid after the argument is gone.
  // Reports other than completed iterations are let through without calling it.
  return [progress](const SolverProgress& p) {
    if (p.kind != SolverProgress::Kind::kIteration) return SolverCommand::kContinue;
    return progress(static_cast<int>(p.iteration), p.sum) ? SolverCommand::kContinue : SolverCommand::kStop;
  };
}

std::optional<ChannelRange> ChannelsWithin(double fromNs, double toNs, double channelWidthNs,
                                           std::size_t channels) {
  if (!(channelWidthNs > 0) || channels == 0 || !(fromNs <= toNs)) return std::nullopt;
  // Channel k's centre is (k + 1/2) Δ.
  const double first = std::max(0.0, std::ceil(fromNs / channelWidthNs - 0.5));
  // With channels 0.5 ns wide and limits of 1 and 2 ns, first = ceil(2 - 0.5) = 2 and last =
  // floor(4 - 0.5) = 3, whose centres are 1.25 and 1.75 ns.
  const double last = std::min(static_cast<double>(channels - 1), std::floor(toNs / channelWidthNs - 0.5));
  // An interval that falls between two centres ends up with first above last: 0.6 to 0.9 ns at 1
  // ns per channel gives 1 and 0. The test is made on doubles because `last` can be negative,
  // which must not reach the conversion to an unsigned type.
  if (!(first <= last)) return std::nullopt;
  return ChannelRange{static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

// The result starts out as Refused by default, so the early returns only have to set `error`. The
// outcome changes once the solver has run.
ReconvolutionResult FitReconvolution(const ReconvolutionInput& in) {
  ReconvolutionResult res;
  res.exponentials = in.exponentials;
  res.estimator = in.estimator;
  if (auto why = Refusal(in)) {
    res.error = *why;
    return res;
  }
  const std::size_t channels = in.decay.size();
  const double width = in.channelWidthNs;
  res.range = in.range.value_or(ChannelRange{0, channels - 1});
  const ChannelRange range = res.range;
  const ReconvolutionSlots slots{in.exponentials, in.scatter};
  const std::size_t P = slots.Count();
  const std::size_t N = range.last - range.first + 1;
  // Requires at least one more channel than slots, which keeps the degrees of freedom N - P at 1
  // or more for the reduced statistics below.
  if (N < P + 1) {
    res.error = Format("The fit range holds %.0f channels; the fit needs at least %.0f.",
                       static_cast<double>(N), static_cast<double>(P + 1));
    return res;
  }
  res.irfBaseline = in.irfBaseline.value_or(EstimateIrfBaseline(in.irf));
  auto excitation = NormalisedExcitation(in.irf, res.irfBaseline);
  if (!excitation) {
    res.error = "The instrument response has no counts above its baseline.";
    return res;
  }
  res.repetitionRateMHz = in.repetitionRateMHz;
  std::optional<double> period;
  if (in.repetitionRateMHz) period = 1e3 / *in.repetitionRateMHz;
  const IrfPeak peak = FindIrfPeak(in.irf);
  // The model hands out channels 0 to range.last. Those before range.first are included so that
  // its output can be indexed by histogram channel.
  const ReconvolutionModel model(*excitation, width, period, slots, range.last + 1);

  const std::vector<double> x0 =
      ReconvolutionStartingSlots(model, in.decay, range, width, peak.peak, peak.fwhm, *excitation, in.start);

  FitProblem problem;
  problem.points = N;
  problem.logMode = kLogModeValues;  // the lifetimes' slots are their logarithms already
  problem.params.resize(P);
  for (std::size_t k = 0; k < P; ++k) problem.params[k].start = x0[k];
  const double windowNs = width * static_cast<double>(channels);
  for (int j = 0; j < slots.exponentials; ++j) {
    // Lifetimes are fitted as logarithms, which keeps them positive, so the bounds are logarithms
    // too. For 1000 channels of 0.01 ns they allow 0.001 ns to 1000 ns. The amplitudes are given
    // no bounds here.
    problem.params[slots.LnTau(j)].low = Log(width / 10);
    problem.params[slots.LnTau(j)].high = Log(100 * windowNs);
  }
  problem.params[slots.Background()].low = 0;
  // The response may move by up to half the histogram either way, for example 512 channels out of
  // 1024.
  problem.params[slots.Shift()].low = -static_cast<double>(channels) / 2;
  problem.params[slots.Shift()].high = static_cast<double>(channels) / 2;
  if (slots.scatter) problem.params[slots.Scatter()].low = 0;
  // Starting values can come from the user and may lie outside the bounds just set, so they are
  // pulled back to the nearest one.
  for (FitSlot& slot : problem.params) slot.start = std::clamp(slot.start, slot.low, slot.high);
  ChannelResiduals residuals(model, in.decay, range, in.estimator);
  // The model is one recursion over the channels, evaluated once per pass
  // whoever asks: only the ranges' logarithms could share out, too little
  // to pay for a team.
  problem.pointCost = 1;
  // Captured by reference because a ChannelResiduals holds a mutex and cannot be copied, while
  // std::function needs a copyable target. `residuals` therefore has to stay alive until RunSolver
  // returns.
  problem.residuals = [&residuals](std::span<const double> at, std::size_t begin, std::size_t end,
                                   double* out) { residuals(at, begin, end, out); };
  SolverOptions options;
  options.method = SolverMethod::kLevenbergMarquardt;
  options.plainDamping = true;
  options.iterationLimit = in.iterationLimit;
  options.tolerance = kTolerance;
  const SolverSummary summary = RunSolver(problem, options, ReconvolutionCallback(in.progress));
  res.iterations = static_cast<int>(summary.iterations);
  res.outcome = ReconvolutionOutcomeOf(summary.outcome);
  if (res.outcome == ReconvolutionOutcome::Failed)
    res.warnings.push_back("The model could not be evaluated near its starting values.");
  const std::vector<double>& x = summary.values;
  // True when a slot ended within 1e-9 of either limit. For a lifetime slot, which is a logarithm,
  // that is a relative distance of about 1e-9.
  const auto atBound = [&](std::size_t k) {
    const FitSlot& slot = problem.params[k];
    return x[k] <= slot.low + 1e-9 || x[k] >= slot.high - 1e-9;
  };
  res.objective = summary.sum;

  // Statistics at the optimum.
  std::vector<double> m, Jm;
  // The solver was given residuals alone, so the Jacobian is computed here, at the final slots. It
  // is stored by row, P entries per channel, counted from channel 0 like m.
  model.Evaluate(x, m, &Jm);
  res.n = N;
  res.p = P;
  const long dof = static_cast<long>(N) - static_cast<long>(P);
  std::vector<double> fisher(P * P, 0.0);
  double deviance = 0, pearson = 0;
  res.fitted.resize(N);
  res.weightedResiduals.resize(N);
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t k = range.first + i;
    const double y = in.decay[k], mk = m[k];
    res.counts += y;
    res.fitted[i] = mk;
    if (mk > kNegligibleModel) {
      deviance += y > 0 ? 2 * (mk - y + y * Log(y / mk)) : 2 * mk;
      pearson += (y - mk) * (y - mk) / mk;
    }
    // The residuals and the information matrix use the variance that belongs to the estimator: the
    // observed count, at least 1, for Neyman, and the model value for the other two. The deviance
    // and Pearson sums above use the model value whatever the estimator.
    const double variance = in.estimator == DecayEstimator::Neyman ? std::max(y, 1.0) : mk;
    // The sign is data minus model, the opposite of the residuals the solver minimises, so a
    // positive value means more counts than the fit predicts.
    res.weightedResiduals[i] = variance > kNegligibleModel ? (y - mk) / std::sqrt(variance) : 0;
    // A channel with almost no expected variance would divide by a number near zero, so it adds
    // nothing to the information matrix.
    if (variance <= kNegligibleModel) continue;
    const double* row = &Jm[k * P];
    // Sums JᵀJ weighted by 1/variance, which for Poisson counts is the Fisher information. Its
    // inverse serves as the covariance of the slots.
    for (std::size_t a = 0; a < P; ++a)
      for (std::size_t b = 0; b < P; ++b) fisher[a * P + b] += row[a] * row[b] / variance;
  }
  res.deviance = deviance;
  if (dof > 0) {
    res.devianceDof = deviance / static_cast<double>(dof);
    res.pearsonChi2r = pearson / static_cast<double>(dof);
  }
  const RunsTest runs = SignRunsTest(res.weightedResiduals);
  res.runs = runs.runs;
  res.runsP = runs.p;
  double e2 = 0, lag = 0, diff = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const double e = res.weightedResiduals[i];
    e2 += e * e;
    // The first channel has no predecessor, so both sums have N - 1 terms against N in e2.
    // Residuals 1, -1, 1, -1 give e2 = 4, lag = -3 and diff = 12, hence an autocorrelation of
    // -0.75 and a Durbin-Watson value of 3; uncorrelated residuals give values near 0 and 2.
    if (i > 0) {
      const double prev = res.weightedResiduals[i - 1];
      lag += e * prev;
      diff += (e - prev) * (e - prev);
    }
  }
  if (e2 > 0) {
    res.lag1Autocorrelation = lag / e2;
    res.durbinWatson = diff / e2;
  }
  std::vector<double> cov;
  // `cov` may be read only when this is true. Everything below that goes through C or
  // gradientError is guarded by haveCov.
  const bool haveCov = InvertSymmetricPositive(fisher, P, cov);

  // Components, longest lifetime first.
  const int K = slots.exponentials;
  std::vector<int> order(static_cast<std::size_t>(K));
  std::iota(order.begin(), order.end(), 0);
  // order[j] is the fitted index of the component reported at place j. Fitted lifetimes of 0.5 and
  // 3 ns give order {1, 0}. Comparing logarithms ranks the lifetimes the same way, and the stable
  // sort keeps equal ones in fitted order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return x[slots.LnTau(a)] > x[slots.LnTau(b)]; });
  std::vector<double> tau(static_cast<std::size_t>(K)), a(static_cast<std::size_t>(K));
  double sumA = 0, sumAT = 0;
  for (int j = 0; j < K; ++j) {
    const auto u = static_cast<std::size_t>(j);
    tau[u] = Exp(x[slots.LnTau(order[u])]);
    a[u] = x[slots.Amplitude(order[u])];
    sumA += a[u];
    sumAT += a[u] * tau[u];
  }
  res.lifetimesNs = tau;
  res.rawAmplitudes = a;
  // Amplitudes 1 and 3 with lifetimes 4 and 1 ns give sumA = 4 and sumAT = 7, so the amplitude
  // shares are 0.25 and 0.75 but the intensity fractions are 4/7 and 3/7.
  for (int j = 0; j < K; ++j) {
    const auto u = static_cast<std::size_t>(j);
    res.amplitudes.push_back(a[u] / sumA);
    res.fractions.push_back(a[u] * tau[u] / sumAT);
  }
  res.shiftChannels = x[slots.Shift()];
  res.shiftNs = res.shiftChannels * width;
  res.background = x[slots.Background()];
  res.scatter = slots.scatter ? x[slots.Scatter()] : 0;

  // Slot names and the standard errors, by the delta method where a
  // reported number is a function of several slots.
  std::vector<std::size_t> slotOf;  // reported slot i -> fitted slot
  // slotOf must be filled in step with slotNames, since the correlation matrix is labelled by one
  // and read through the other. Lifetimes come first, which the correlation warning further down
  // relies on.
  for (int j = 0; j < K; ++j) {
    res.slotNames.push_back("tau" + std::to_string(j + 1));
    slotOf.push_back(slots.LnTau(order[static_cast<std::size_t>(j)]));
  }
  for (int j = 0; j < K; ++j) {
    res.slotNames.push_back("a" + std::to_string(j + 1));
    slotOf.push_back(slots.Amplitude(order[static_cast<std::size_t>(j)]));
  }
  res.slotNames.push_back("background");
  slotOf.push_back(slots.Background());
  res.slotNames.push_back("shift");
  slotOf.push_back(slots.Shift());
  if (slots.scatter) {
    res.slotNames.push_back("scatter");
    slotOf.push_back(slots.Scatter());
  }
  const auto C = [&](std::size_t i, std::size_t j) { return cov[i * P + j]; };
  // Standard error of a function with gradient g, as sqrt(gᵀ C g). A variance that rounding has
  // made negative, or one that is not finite, is reported as absent.
  const auto gradientError = [&](const std::vector<double>& g) -> std::optional<double> {
    double v = 0;
    for (std::size_t i = 0; i < P; ++i)
      for (std::size_t j = 0; j < P; ++j) v += g[i] * C(i, j) * g[j];
    if (!(v >= 0) || !std::isfinite(v)) return std::nullopt;
    return std::sqrt(v);
  };
  res.correlation.assign(P, std::vector<std::optional<double>>(P));
  for (int j = 0; j < K; ++j) {
    const auto u = static_cast<std::size_t>(j);
    // Empty entries are still added so that each error list keeps one element per component,
    // aligned with the lifetimes.
    if (!haveCov) {
      res.stderrs.lifetimesNs.emplace_back();
      res.stderrs.amplitudes.emplace_back();
      res.stderrs.fractions.emplace_back();
      continue;
    }
    const std::size_t lt = slots.LnTau(order[u]);
    // The fitted slot is ln τ, and dτ = τ d(ln τ), so an error of 0.01 in the logarithm of a 4 ns
    // lifetime is 0.04 ns.
    res.stderrs.lifetimesNs.push_back(tau[u] * std::sqrt(C(lt, lt)));
    // a_j / Σa and a_j τ_j / Σ aτ as functions of the a's and ln τ's.
    std::vector<double> gA(P, 0.0), gF(P, 0.0);
    for (int l = 0; l < K; ++l) {
      const auto v = static_cast<std::size_t>(l);
      const std::size_t al = slots.Amplitude(order[v]), tl = slots.LnTau(order[v]);
      const double delta = l == j ? 1.0 : 0.0;
      // The quotient rule, where the component's own term gets the extra 1. For amplitudes 1 and 3
      // the share of the first has derivatives (1 - 0.25) / 4 = 0.1875 and -0.25 / 4 = -0.0625. A
      // single exponential has a fixed share of 1, so its gradient is zero.
      gA[al] = (delta - res.amplitudes[u]) / sumA;
      gF[al] = (delta - res.fractions[u]) * tau[v] / sumAT;
      // A change in ln τ changes a τ by a τ itself, hence the extra factor a[v] compared with the
      // line above.
      gF[tl] = (delta - res.fractions[u]) * a[v] * tau[v] / sumAT;
    }
    res.stderrs.amplitudes.push_back(gradientError(gA));
    res.stderrs.fractions.push_back(gradientError(gF));
  }
  if (haveCov) {
    res.stderrs.shiftNs = width * std::sqrt(C(slots.Shift(), slots.Shift()));
    res.stderrs.background = std::sqrt(C(slots.Background(), slots.Background()));
    if (slots.scatter) res.stderrs.scatter = std::sqrt(C(slots.Scatter(), slots.Scatter()));
    // Rows and columns follow the reported order, while C is indexed by fitted slot, so both
    // indices go through slotOf.
    for (std::size_t i = 0; i < P; ++i)
      for (std::size_t j = 0; j < P; ++j)
        res.correlation[i][j] =
            C(slotOf[i], slotOf[j]) / std::sqrt(C(slotOf[i], slotOf[i]) * C(slotOf[j], slotOf[j]));
  }

  // Warnings, most serious first.
  if (res.outcome == ReconvolutionOutcome::IterationLimit)
    res.warnings.push_back("The fit stopped at its iteration limit before it converged.");
  if (!haveCov)
    res.warnings.push_back("The standard errors cannot be computed: the information matrix is singular.");
  for (int j = 0; j < K; ++j) {
    const std::size_t lt = slots.LnTau(order[static_cast<std::size_t>(j)]);
    if (atBound(lt))
      res.warnings.push_back(
          Format("Lifetime tau%.0f ended at a bound of the fit (%g ns).", j + 1.0, tau[j]));
  }
  if (res.pearsonChi2r && *res.pearsonChi2r > kChi2Warning)
    res.warnings.push_back(Format(
        "Pearson chi2/dof is %.3g, above 1.3: the model may not describe the decay.", *res.pearsonChi2r));
  // Counts only the fitted channels, unlike windowNs, which spans the whole histogram and sets the
  // upper lifetime bound.
  const double fitWindowNs = width * static_cast<double>(N);
  for (int j = 0; j < K; ++j) {
    const auto u = static_cast<std::size_t>(j);
    if (tau[u] < width)
      res.warnings.push_back(Format("Lifetime tau%.0f (%g ns) is shorter than the channel width (%g ns).",
                                    j + 1.0, tau[u], width));
    if (tau[u] > fitWindowNs)
      res.warnings.push_back(Format("Lifetime tau%.0f (%g ns) is longer than the fit window (%g ns).",
                                    j + 1.0, tau[u], fitWindowNs));
  }
  // i and j can index the correlation matrix directly because its first K rows are the lifetimes
  // in reported order. Each pair is visited once.
  for (int i = 0; i < K && haveCov; ++i)
    for (int j = i + 1; j < K; ++j) {
      const auto& r = res.correlation[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      if (r && std::fabs(*r) > kCorrelationWarning)
        res.warnings.push_back(
            Format("Lifetimes tau%.0f and tau%.0f are correlated (r = %.3f).", i + 1.0, j + 1.0, *r));
    }
  if (res.counts < kFewCounts)
    res.warnings.push_back(Format(
        "Only %.0f counts in the fit range (fewer than 10^4): the lifetimes are uncertain.", res.counts));
  return res;
}

}  // namespace morlan
