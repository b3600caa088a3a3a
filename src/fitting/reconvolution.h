// The reconvolution fit of one photon-counting decay histogram:
//
//   m_k = b + Σ_j a_j (IRF_s ⊗ E_j)_k + c IRF_s,k
//
// with 1 to 3 exponentials E_j of lifetime τ_j (averaged over each
// channel), a constant background b per channel, the instrument response
// (less its own baseline, scaled to sum 1) delayed by s channels, and an
// optional scatter term c. With a repetition rate the tails of all earlier
// pulses add in (the periodic form); without one the histogram is taken as
// the response to a single pulse. No rate is ever assumed.
//
// The estimator is Poisson maximum likelihood by default; Pearson's χ²
// (variance m_k) and Neyman's (variance max(y_k, 1)) are options, the
// latter only to compare with programs that weight that way. Starting
// values come from the data unless given.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fitting/solver.h"

namespace morlan {

enum class DecayEstimator { Poisson, Pearson, Neyman };
// "poisson", "pearson", "neyman"; nothing for another text.
std::string_view DecayEstimatorText(DecayEstimator estimator);
std::optional<DecayEstimator> DecayEstimatorFromText(std::string_view text);

// Channels [first, last] of the histogram, both included.
struct ChannelRange {
  std::size_t first = 0;
  std::size_t last = 0;
};
// The channels whose centres lie in [fromNs, toNs] (time 0 at the start of
// channel 0); nothing when none does.
std::optional<ChannelRange> ChannelsWithin(double fromNs, double toNs, double channelWidthNs,
                                           std::size_t channels);

// Starting values the user gives; each absent one comes from the data.
struct ReconvolutionStart {
  std::vector<double> lifetimesNs;      // empty, or one per exponential
  std::optional<double> shiftChannels;  // delay of the response
  std::optional<double> background;     // counts per channel
};

// Progress after each iteration: its number and the objective (deviance
// or χ²). Returning false stops the fit after that iteration.
using ReconvolutionProgress = std::function<bool(int iteration, double objective)>;

struct ReconvolutionInput {
  std::vector<double> decay;  // counts per channel (need not be whole numbers)
  std::vector<double> irf;    // the instrument response on the same channels
  double channelWidthNs = 0;
  int exponentials = 1;                     // 1..3
  std::optional<double> repetitionRateMHz;  // the periodic form when given
  std::optional<double> irfBaseline;        // counts per channel; estimated when absent
  bool scatter = false;                     // fit the scatter term c
  DecayEstimator estimator = DecayEstimator::Poisson;
  std::optional<ChannelRange> range;  // all channels when absent
  ReconvolutionStart start;
  int iterationLimit = 200;
  ReconvolutionProgress progress;  // may be empty
};

enum class ReconvolutionOutcome {
  Converged,       // the objective and the step stopped changing
  IterationLimit,  // iterationLimit iterations without converging
  Stopped,         // the progress callback asked to stop
  Failed,          // the model could not be evaluated near the start
  Refused,         // the input cannot be fitted (see `error`)
};
// "converged", "iteration limit", "stopped", "failed", "refused".
std::string_view ReconvolutionOutcomeText(ReconvolutionOutcome outcome);

// How a photon-counting fit ended, from how its solver run ended: a stop
// or time limit is Stopped, every fault Failed.
ReconvolutionOutcome ReconvolutionOutcomeOf(SolverOutcome outcome);

// The solver's callback that hands each completed iteration to `progress`
// and stops the run when it says so; empty for an empty `progress`.
SolverCallback ReconvolutionCallback(const ReconvolutionProgress& progress);

struct ReconvolutionResult {
  ReconvolutionOutcome outcome = ReconvolutionOutcome::Refused;
  std::string error;  // why the input was refused; empty otherwise
  int iterations = 0;

  int exponentials = 0;
  DecayEstimator estimator = DecayEstimator::Poisson;
  std::optional<double> repetitionRateMHz;  // the rate in use; absent: single-pulse form
  double irfBaseline = 0;                   // subtracted from the response (counts per channel)
  ChannelRange range;                       // the channels fitted

  // Per component, longest lifetime first.
  std::vector<double> lifetimesNs;
  std::vector<double> amplitudes;     // pre-exponential a_j / Σ a
  std::vector<double> fractions;      // intensity a_j τ_j / Σ a τ
  std::vector<double> rawAmplitudes;  // a_j: counts per channel at the excitation's peak rate
  double shiftChannels = 0;           // delay of the response (positive: later)
  double shiftNs = 0;
  double background = 0;  // b, counts per channel
  double scatter = 0;     // c, counts (0 when not fitted)

  // Standard errors from the Fisher information at the optimum (the
  // weighted Jacobian's JᵀJ for Neyman); absent where it is singular.
  struct Errors {
    std::vector<std::optional<double>> lifetimesNs, amplitudes, fractions;
    std::optional<double> shiftNs, background, scatter;
  } stderrs;
  // Correlations of the fitted slots, in the order of `slotNames`
  // ("tau1".., "a1".., "background", "shift", "scatter"); absent where the
  // information is singular.
  std::vector<std::string> slotNames;
  std::vector<std::vector<std::optional<double>>> correlation;

  std::size_t n = 0;                          // channels fitted
  std::size_t p = 0;                          // free slots
  double counts = 0;                          // Σ y over the fitted channels
  double deviance = 0;                        // 2 Σ (m - y + y ln(y/m))
  std::optional<double> devianceDof;          // deviance / (n - p)
  std::optional<double> pearsonChi2r;         // Σ (y - m)² / m / (n - p)
  std::optional<double> objective;            // what the estimator minimised, at the end
  std::size_t runs = 0;                       // runs of sign among the weighted residuals
  std::optional<double> runsP;                // two-sided p-value of that many runs
  std::optional<double> lag1Autocorrelation;  // Σ e_k e_k-1 / Σ e_k²
  std::optional<double> durbinWatson;         // Σ (e_k - e_k-1)² / Σ e_k²

  // For plots, over the fitted channels (range.first + index).
  std::vector<double> fitted;             // m_k
  std::vector<double> weightedResiduals;  // (y - m)/σ, σ² = m (max(y, 1) for Neyman)

  std::vector<std::string> warnings;  // short sentences, most serious first
};

// Fits `input`. Refuses (outcome Refused, `error` set, nothing fitted):
// histograms of different lengths or with fewer channels than slots plus
// one in the range, a channel width not above 0, exponentials outside
// 1..3, a range outside the histogram, a response with nothing above its
// baseline, a repetition period shorter than the histogram's window,
// non-finite counts, or starting lifetimes not one per exponential.
ReconvolutionResult FitReconvolution(const ReconvolutionInput& input);

}  // namespace morlan
