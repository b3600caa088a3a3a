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

std::vector<std::string> FitRawDecays(RawDecays& raw, int sheetColumns,
                                      const std::function<bool(std::size_t i, int iteration)>& progress) {
  if (const auto problem = DecaysProblem(raw, sheetColumns)) return {*problem};
  std::vector<std::string> messages;
  raw.fits.assign(raw.decays.size(), std::nullopt);
  for (std::size_t i = 0; i < raw.decays.size(); ++i) {
    const RawDecay& d = raw.decays[i];
    ReconvolutionInput in = DecayFitInput(raw, i);
    if (raw.fitRangeNs && !in.range) {
      messages.push_back(d.curve.name + ": no channel lies in the fit range");
      continue;
    }
    if (progress) in.progress = [&progress, i](int iteration, double) { return progress(i, iteration); };
    const ReconvolutionResult r = FitReconvolution(in);
    if (r.outcome == ReconvolutionOutcome::Refused || r.outcome == ReconvolutionOutcome::Failed) {
      messages.push_back(d.curve.name + ": " + (r.error.empty() ? std::string("the fit failed") : r.error));
      continue;
    }
    raw.fits[i] = DecayFitRecordOf(r, d.concentration, d.curve.name);
  }
  return messages;
}

}  // namespace morlan
