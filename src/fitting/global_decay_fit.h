// A quenching model fitted to the raw decay histograms of a whole
// concentration series at once.
//
// Each model with a decay form predicts the decay law I(t, Q) from the
// unquenched probe's components and its constants (DecayTerms, the law the
// decay-curve analysis evaluates). Curve c is fitted as
//
//   m_c,k = b_c + scale_c · Σ_terms w (IRF_c,s ⊗ E(rate))_k
//
// with the unquenched lifetimes and amplitude fractions and the model's
// constants shared by all curves, and a scale, a background and a shift of
// the response per curve; the periodic form when the repetition rate is
// known. The estimator is Poisson maximum likelihood over all histograms
// together; the standard errors come from the Fisher information at the
// optimum. A fit whose optimum does not describe the decays (deviance/dof
// above 1.3) also starts from the best grid point of each other value of
// its first free constant and keeps a lower optimum. Model 12 reports one
// labelling of its two sites: site 1 the more strongly quenched with one
// exponential, the longer-lived with two.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fitting/reconvolution.h"

namespace morlan {

struct GlobalDecayCurve {
  double concentration = 0;  // total quencher, M
  std::vector<double> decay;
  std::vector<double> irf;  // the same channels as the decay
};

struct GlobalDecayInput {
  std::vector<GlobalDecayCurve> curves;  // one of them at concentration 0
  double channelWidthNs = 0;
  std::optional<double> repetitionRateMHz;  // the periodic form when given
  std::optional<ChannelRange> range;        // all channels when absent
  std::int32_t model = 1;                   // 1..13, with a decay form
  double probeConcentration = 0;            // Cp, M
  int exponentials = 1;                     // of the unquenched probe, 1..3
  // Constants as the model reads them (slot 1..3: K or F, kq1, kq2): a
  // held slot keeps its value; a free one starts from the best of a coarse
  // grid and this value (when above 0).
  std::array<double, 4> constants{};
  std::array<bool, 4> held{};
  int iterationLimit = 200;
  ReconvolutionProgress progress;  // may be empty
};

struct GlobalDecayCurveFit {
  double concentration = 0;
  double scale = 0;       // counts of the curve's decay law, as convolved
  double background = 0;  // counts per channel
  double shiftNs = 0;
  double deviance = 0;
  std::size_t n = 0;       // channels fitted
  double devianceDof = 0;  // the curve's deviance over its channels less its own three slots
  // For plots, over the fitted channels (GlobalDecayResult::range.first + index).
  std::vector<double> fitted;             // m_k
  std::vector<double> weightedResiduals;  // (y - m)/√m
};

struct GlobalDecayResult {
  ReconvolutionOutcome outcome = ReconvolutionOutcome::Refused;
  std::string error;   // why the input was refused; empty otherwise
  int iterations = 0;  // of every run: the first, and any from other starts
  std::int32_t model = 0;
  int constantCount = 0;                           // slots 1..constantCount
  std::array<double, 4> constants{};               // slot 1..3 as the model reads them
  std::array<std::optional<double>, 4> stderrs{};  // standard errors; none for a held slot
  std::array<std::optional<double>, 4> ci95Low{};  // 95 % intervals on the log scale: positive
  std::array<std::optional<double>, 4> ci95High{};
  std::array<std::array<double, 4>, 4> correlation{};  // between the free constants (1-based)
  std::vector<double> lifetimesNs;                     // the unquenched components
  std::vector<std::optional<double>> stderrLifetimesNs;
  std::vector<double> fractions;  // their amplitudes, summing to 1
  std::vector<GlobalDecayCurveFit> curves;
  ChannelRange range;  // the channels fitted, the same for every curve
  double deviance = 0;
  std::size_t n = 0;  // channels fitted, all curves
  std::size_t p = 0;  // free slots
  double devianceDof = 0;
  double aicc = 0;  // on the deviance: D + 2p + 2p(p + 1)/(n - p - 1)
  std::vector<std::string> warnings;
};

// What a global fit of any model to one series starts from: each curve's
// own reconvolution fit (the Q = 0 curve with the input's exponentials,
// every other with one), for the starting lifetimes, shifts and
// backgrounds and the responses' baselines. The model, constants and
// holds play no part, so a comparison of the models takes it once.
struct GlobalDecayStart {
  std::string error;  // why the series was refused; empty otherwise
  std::vector<ReconvolutionResult> curves;
};
GlobalDecayStart StartGlobalDecays(const GlobalDecayInput& input);

GlobalDecayResult FitGlobalDecays(const GlobalDecayInput& input);
// The same from the start StartGlobalDecays gave for this series (an input
// that differs at most in its model, constants, holds, iteration limit and
// progress); a start's refusal is the fit's.
GlobalDecayResult FitGlobalDecays(const GlobalDecayInput& input, const GlobalDecayStart& start);

}  // namespace morlan
