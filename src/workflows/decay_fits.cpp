#include "workflows/decay_fits.h"

namespace morlan {

DecayFitRecord DecayFitRecordOf(const ReconvolutionResult& r, double concentration,
                                const std::string& curve) {
  DecayFitRecord f;
  f.concentration = concentration;
  f.curve = curve;
  f.exponentials = r.exponentials;
  f.lifetimesNs = r.lifetimesNs;
  f.amplitudes = r.amplitudes;
  f.fractions = r.fractions;
  f.shiftNs = r.shiftNs;
  f.background = r.background;
  f.stderrs.lifetimesNs = r.stderrs.lifetimesNs;
  f.stderrs.amplitudes = r.stderrs.amplitudes;
  f.stderrs.shiftNs = r.stderrs.shiftNs;
  f.stderrs.background = r.stderrs.background;
  f.deviance = r.deviance;
  f.n = r.n;
  f.p = r.p;
  f.devianceDof = r.devianceDof;
  f.pearsonChi2r = r.pearsonChi2r;
  f.runsP = r.runsP;
  f.durbinWatson = r.durbinWatson;
  f.counts = r.counts;
  f.repetitionRateMHz = r.repetitionRateMHz;
  f.estimator = r.estimator;
  if (r.outcome != ReconvolutionOutcome::Converged)
    f.warnings.push_back("the fit ended without converging (" +
                         std::string(ReconvolutionOutcomeText(r.outcome)) + ")");
  f.warnings.insert(f.warnings.end(), r.warnings.begin(), r.warnings.end());
  return f;
}

ReconvolutionInput DecayFitInput(const RawDecays& raw, std::size_t i) {
  ReconvolutionInput in;
  in.decay = raw.decays[i].curve.counts;
  if (const DecayCurve* irf = IrfFor(raw, i)) in.irf = irf->counts;
  in.channelWidthNs = ChannelWidthFor(raw, i).value_or(0);
  in.exponentials = raw.exponentials;
  in.repetitionRateMHz = RepetitionRateFor(raw, i);
  in.estimator = raw.estimator;
  if (raw.fitRangeNs)
    in.range =
        ChannelsWithin(raw.fitRangeNs->first, raw.fitRangeNs->second, in.channelWidthNs, in.decay.size());
  return in;
}

namespace {

// Fits decay i into raw.fits[i] and raw.lastFits[i]; the message of a
// refusal or failure.
std::optional<std::string> FitOne(RawDecays& raw, std::size_t i,
                                  const std::function<bool(std::size_t i, int iteration)>& progress) {
  raw.fits.resize(raw.decays.size());
  raw.lastFits.resize(raw.decays.size());
  raw.fits[i].reset();
  raw.lastFits[i].reset();
  const RawDecay& d = raw.decays[i];
  ReconvolutionInput in = DecayFitInput(raw, i);
  if (raw.fitRangeNs && !in.range) return d.curve.name + ": no channel lies in the fit range";
  if (progress) in.progress = [&progress, i](int iteration, double) { return progress(i, iteration); };
  ReconvolutionResult r = FitReconvolution(in);
  if (r.outcome == ReconvolutionOutcome::Refused || r.outcome == ReconvolutionOutcome::Failed)
    return d.curve.name + ": " + (r.error.empty() ? std::string("the fit failed") : r.error);
  raw.fits[i] = DecayFitRecordOf(r, d.concentration, d.curve.name);
  raw.lastFits[i] = std::move(r);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> FitRawDecays(RawDecays& raw, int sheetColumns,
                                      const std::function<bool(std::size_t i, int iteration)>& progress) {
  if (const auto problem = DecaysProblem(raw, sheetColumns)) return {*problem};
  std::vector<std::string> messages;
  raw.fits.assign(raw.decays.size(), std::nullopt);
  raw.lastFits.assign(raw.decays.size(), std::nullopt);
  for (std::size_t i = 0; i < raw.decays.size(); ++i)
    if (const auto message = FitOne(raw, i, progress)) messages.push_back(*message);
  return messages;
}

std::optional<std::string> FitRawDecay(RawDecays& raw, std::size_t i, int sheetColumns,
                                       const std::function<bool(std::size_t i, int iteration)>& progress) {
  if (const auto problem = DecaysProblem(raw, sheetColumns)) return problem;
  if (i >= raw.decays.size()) return std::nullopt;
  return FitOne(raw, i, progress);
}

}  // namespace morlan
