// Writes the reconvolution benchmark's series (reconvolution_series.h) as
// JSON for tools/reconvolution_reference.py --bench, with the starting
// slots Morlan's own fit begins from, so that SciPy starts where it does,
// and the lifetimes Morlan's fit ends at, to hold SciPy's against.
#include <cstdio>
#include <string>
#include <vector>

#include "fitting/irf_profile.h"
#include "fitting/reconvolution.h"
#include "fitting/reconvolution_model.h"
#include "fitting/reconvolution_start.h"
#include "reconvolution_series.h"

namespace morlan::bench {
namespace {

std::string List(const std::vector<double>& values) {
  std::string s = "[";
  char text[32];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(text, sizeof text, "%.17g", values[i]);
    s += (i > 0 ? ", " : "") + std::string(text);
  }
  return s + "]";
}

int Write() {
  const ReconvolutionSeries series = MakeReconvolutionSeries();
  const test::DecaySimulation sim = SeriesSimulation(0);
  const double baseline = EstimateIrfBaseline(series.irf);
  const std::vector<double> excitation = *NormalisedExcitation(series.irf, baseline);
  const IrfPeak peak = FindIrfPeak(series.irf);
  const ReconvolutionModel model(excitation, sim.channelWidthNs, 1e3 / *sim.repetitionRateMHz,
                                 ReconvolutionSlots{2, false}, series.irf.size());
  const ChannelRange all{0, series.irf.size() - 1};
  std::string s = "{\"channelWidthNs\": " + std::to_string(sim.channelWidthNs) +
                  ", \"repetitionRateMHz\": " + std::to_string(*sim.repetitionRateMHz) +
                  ", \"exponentials\": 2, \"irf\": " + List(series.irf) + ", \"decays\": [";
  std::string starts = "[", fitted = "[";
  for (std::size_t i = 0; i < series.decays.size(); ++i) {
    s += (i > 0 ? ", " : "") + List(series.decays[i]);
    ReconvolutionInput in;
    in.decay = series.decays[i];
    in.irf = series.irf;
    in.channelWidthNs = sim.channelWidthNs;
    in.exponentials = 2;
    in.repetitionRateMHz = sim.repetitionRateMHz;
    fitted += (i > 0 ? ", " : "") + List(FitReconvolution(in).lifetimesNs);
    starts += (i > 0 ? ", " : "") +
              List(ReconvolutionStartingSlots(model, series.decays[i], all, sim.channelWidthNs, peak.peak,
                                              peak.fwhm, excitation, {}));
  }
  s += "], \"starts\": " + starts + "], \"morlan_lifetimes_ns\": " + fitted + "]}\n";
  std::fputs(s.c_str(), stdout);
  return 0;
}

}  // namespace
}  // namespace morlan::bench

int main() { return morlan::bench::Write(); }
