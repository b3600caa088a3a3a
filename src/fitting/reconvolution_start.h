// Starting values of a reconvolution fit, from the data: the background
// from the channels before the rise, the lifetimes from the slopes of the
// tail, the shift from a scan around the delay of the decay's rise after
// the response's, and the amplitudes by linear least squares at those.
// Values the user gives are taken as they are.
#pragma once

#include <cstddef>
#include <vector>

#include "fitting/reconvolution.h"
#include "fitting/reconvolution_model.h"

namespace morlan {

// The lifetime (in channels) of the weighted straight-line fit of
// ln(y_k - background) over channels [first, last], each channel weighted
// by its counts above the background; channels with fewer than 2 + 2
// sqrt(background) counts above it are left out. 0 when fewer than 3
// channels remain or the slope is not negative.
double TailLifetimeChannels(const std::vector<double>& decay, double background, std::size_t first,
                            std::size_t last);

// The starting slots (in ReconvolutionSlots' order) for `model`, fitted to
// `decay` over `range`. irfPeak and irfFwhm locate the response.
std::vector<double> ReconvolutionStartingSlots(const ReconvolutionModel& model,
                                               const std::vector<double>& decay, const ChannelRange& range,
                                               double channelWidthNs, std::size_t irfPeak, double irfFwhm,
                                               const std::vector<double>& excitation,
                                               const ReconvolutionStart& given);

}  // namespace morlan
