// Fitting the session's raw decays: each curve by reconvolution with its
// response and the settings of RawDecays, the results kept as records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fitting/reconvolution.h"
#include "workflows/raw_decays.h"

namespace morlan {

// The record of one fit of the curve `curve` at `concentration`; a fit that
// did not converge carries that as its first warning.
DecayFitRecord DecayFitRecordOf(const ReconvolutionResult& result, double concentration,
                                const std::string& curve);

// What FitReconvolution gets for decay i: its counts and response, its
// channel width and repetition rate (ChannelWidthFor, RepetitionRateFor),
// the number of exponentials, the estimator and the fit range (ns from the
// start of the first channel; all channels when none is given).
ReconvolutionInput DecayFitInput(const RawDecays& raw, std::size_t i);

// Fits every decay and replaces raw.fits (one per decay). Returns the
// messages: DecaysProblem alone when the decays cannot be fitted (nothing
// is fitted then), else one "<curve>: <why>" per curve whose fit was
// refused or failed (that curve keeps no fit). `progress` is called after
// each iteration of curve i; false stops that fit.
std::vector<std::string> FitRawDecays(RawDecays& raw, int sheetColumns,
                                      const std::function<bool(std::size_t i, int iteration)>& progress = {});

// Fits decay i alone (the others keep their fits); the message when its fit
// was refused or failed, or the decays cannot be fitted at all.
std::optional<std::string> FitRawDecay(
    RawDecays& raw, std::size_t i, int sheetColumns,
    const std::function<bool(std::size_t i, int iteration)>& progress = {});

}  // namespace morlan
