// The measured decays of the session: TCSPC histograms with the quencher
// concentration of each, the instrument response, the settings of their
// reconvolution fits and the results, and "Write to sheet", which puts the
// fitted components into the data sheet for the sheet's own commands.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/worksheet.h"
#include "decays/decay_curve.h"
#include "fitting/reconvolution.h"

namespace morlan {

inline constexpr char kNoDecayFitsMessage[] = "There are no decay fits to write.";

// One curve's fit as it is reported, kept and written to the sheet.
struct DecayFitRecord {
  double concentration = 0;  // M
  std::string curve;         // FILE:CURVE
  int exponentials = 0;
  std::vector<double> lifetimesNs;  // longest first
  std::vector<double> amplitudes;   // pre-exponential, summing to 1
  std::vector<double> fractions;    // intensity a τ / Σ a τ
  double shiftNs = 0;
  double background = 0;  // counts per channel
  struct Errors {
    std::vector<std::optional<double>> lifetimesNs, amplitudes;
    std::optional<double> shiftNs, background;
  } stderrs;  // absent where the information is singular
  double deviance = 0;
  std::size_t n = 0;  // channels fitted
  std::size_t p = 0;  // free slots
  std::optional<double> devianceDof;
  std::optional<double> pearsonChi2r;
  std::optional<double> runsP;
  std::optional<double> durbinWatson;
  double counts = 0;                        // Σ y over the fitted channels
  std::optional<double> repetitionRateMHz;  // in use; absent: single-pulse form
  DecayEstimator estimator = DecayEstimator::Poisson;
  std::vector<std::string> warnings;
};

struct RawDecay {
  double concentration = 0;  // M
  DecayCurve curve;
};

struct RawDecays {
  std::vector<RawDecay> decays;  // in the order given
  // None, one for every decay, or one per decay in the same order.
  std::vector<DecayCurve> irfs;
  std::optional<double> channelWidthNs;     // given; else each file's own
  std::optional<double> repetitionRateMHz;  // given; else each file's own
  int exponentials = 1;
  std::optional<std::pair<double, double>> fitRangeNs;  // from, to
  DecayEstimator estimator = DecayEstimator::Poisson;
  // One per decay once fitted; a curve whose fit was refused has none.
  std::vector<std::optional<DecayFitRecord>> fits;
  // The same fits in full (fitted curve, weighted residuals) for the plots
  // of this session; a project file does not keep them.
  std::vector<std::optional<ReconvolutionResult>> lastFits;

  bool Empty() const { return decays.empty() && irfs.empty(); }
};

// The response that goes with decay i: the only one, or the i-th; null
// when there is none for it.
const DecayCurve* IrfFor(const RawDecays& raw, std::size_t i);

// The channel width decay i is fitted with: the given one, else its file's,
// else its response's; absent when none is known.
std::optional<double> ChannelWidthFor(const RawDecays& raw, std::size_t i);

// The repetition rate in MHz decay i is fitted with: the given one, else its
// file's; absent (the single-pulse form) when neither is known.
std::optional<double> RepetitionRateFor(const RawDecays& raw, std::size_t i);

// What is wrong with the decays before a fit, in words for a message (the
// number of responses, a curve without a channel width, more curves than the
// sheet has columns); nothing when they can be fitted.
std::optional<std::string> DecaysProblem(const RawDecays& raw, int sheetColumns);

// Decay i's concentration, in its fit too.
void SetDecayConcentration(RawDecays& raw, std::size_t i, double concentration);

// Reads the file at `path` (ReadDecayFile) and adds every curve of it as a
// decay at concentration 0 (with the first response when each decay has
// its own), or (asIrf) its first curve as the response for all decays, or
// (forDecay) for that decay alone, the others keeping theirs. Returns the
// reader's refusal, changing nothing then.
std::optional<std::string> AddDecayFile(RawDecays& raw, const std::string& path, bool asIrf,
                                        std::optional<std::size_t> forDecay = std::nullopt);

// "Write to sheet": the fitted curves in the order of their concentration
// (curves of equal concentration in the order given), each into the next
// sheet column from 1: row 1 Qtotal (M), row 2 Component, rows 3.. A_j and
// τ_j (ns) with the rows of components beyond Component emptied; row 9 (Φ)
// and row 10 are left as typed. Data columns after the last one written lose
// rows 1..8, so that the sheet's commands read exactly these curves.
// Normalized becomes false. Returns the number of columns written; 0 (and
// nothing changed) when no curve has a fit or they would not fit the sheet.
int WriteDecayFitsToSheet(Worksheet& ws, const RawDecays& raw);

// The shortest decimal text that reads back as `x` ("4.25", "1e-05").
std::string ShortestText(double x);

}  // namespace morlan
