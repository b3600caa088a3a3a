/*
 * Computes the expected counts per channel for a set of slots, and on request their derivatives.
 * Each call shifts the prepared excitation, takes its slopes, and convolves it with one kernel per
 * exponential, adding the tails of earlier pulses when a period is set. Evaluate combines these
 * into the full curve, while LinearColumns returns the separate curves at unit amplitude. The
 * const methods share the object's work arrays, so calls to Evaluate or LinearColumns on one
 * object must not overlap.
 */
#include "fitting/reconvolution_model.h"

#include <algorithm>

#include "core/elementary.h"
#include "fitting/exponential_convolution.h"
#include "fitting/irf_profile.h"

namespace morlan {

// The other members take their sizes from excitation_, so it has to be declared before them in the
// class: members are initialised in declaration order, whatever the order written here. The work
// arrays span the whole response even when fewer channels are handed out.
ReconvolutionModel::ReconvolutionModel(std::vector<double> excitation, double channelWidthNs,
                                       std::optional<double> periodNs, ReconvolutionSlots slots,
                                       std::size_t channels)
    : excitation_(PrepareShift(excitation)),
      width_(channelWidthNs),
      period_(periodNs),
      slots_(slots),
      channels_(std::min(channels, excitation_.Channels())),
      shifted_(excitation_.Channels()),
      slopes_(excitation_.Channels()),
      dSlopes_(excitation_.Channels()),
      dShifted_(excitation_.Channels()),
      component_(excitation_.Channels()),
      dComponent_(excitation_.Channels()),
      dShiftComponent_(excitation_.Channels()) {}

// Writes to a vector of its own rather than to the shared work arrays.
std::vector<double> ReconvolutionModel::ShiftedExcitation(double shift) const {
  std::vector<double> out(excitation_.Channels());
  ShiftExcitation(excitation_, shift, out.data(), nullptr);
  return out;
}

// Reads just the shift and lifetime slots of x. The result has one column per exponential, then
// the shifted response as the last; the constant background gets no column.
void ReconvolutionModel::LinearColumns(const std::vector<double>& x,
                                       std::vector<std::vector<double>>& columns) const {
  const std::size_t n = excitation_.Channels();
  columns.resize(static_cast<std::size_t>(slots_.exponentials) + 1);
  ShiftExcitation(excitation_, x[slots_.Shift()], shifted_.data(), nullptr);
  NeighbourSlopes(shifted_.data(), n, slopes_.data());
  for (int j = 0; j < slots_.exponentials; ++j) {
    const ChannelKernel kernel = MakeChannelKernel(width_, Exp(x[slots_.LnTau(j)]));
    ConvolveSinglePulse(shifted_.data(), slopes_.data(), n, kernel, component_.data(), nullptr);
    if (period_)
      AddEarlierPulses(shifted_.data(), slopes_.data(), n, kernel, width_, *period_, component_.data(),
                       nullptr);
    columns[static_cast<std::size_t>(j)].assign(component_.begin(),
                                                component_.begin() + static_cast<long>(channels_));
  }
  columns.back().assign(shifted_.begin(), shifted_.begin() + static_cast<long>(channels_));
}

void ReconvolutionModel::Evaluate(const std::vector<double>& x, std::vector<double>& m,
                                  std::vector<double>* jacobian) const {
  // The whole response is convolved (an earlier pulse's tail draws on all
  // of it); only the first channels_ are handed out.
  const std::size_t n = excitation_.Channels();
  const std::size_t P = slots_.Count();
  const std::size_t count = channels_;
  m.assign(count, x[slots_.Background()]);
  // The zeros are needed, not just tidy: the shift column is built up with += over the components
  // and the scatter term.
  if (jacobian != nullptr) jacobian->assign(count * P, 0.0);
  const double shift = x[slots_.Shift()];
  ShiftExcitation(excitation_, shift, shifted_.data(), jacobian != nullptr ? dShifted_.data() : nullptr);
  NeighbourSlopes(shifted_.data(), n, slopes_.data());
  if (jacobian != nullptr) NeighbourSlopes(dShifted_.data(), n, dSlopes_.data());

  for (int j = 0; j < slots_.exponentials; ++j) {
    const double tau = Exp(x[slots_.LnTau(j)]);
    const double a = x[slots_.Amplitude(j)];
    const ChannelKernel kernel = MakeChannelKernel(width_, tau);
    // A null pointer here skips the lifetime derivative, which saves work when only the curve is
    // wanted.
    double* d = jacobian != nullptr ? dComponent_.data() : nullptr;
    ConvolveSinglePulse(shifted_.data(), slopes_.data(), n, kernel, component_.data(), d);
    if (period_)
      AddEarlierPulses(shifted_.data(), slopes_.data(), n, kernel, width_, *period_, component_.data(), d);
    for (std::size_t k = 0; k < count; ++k) m[k] += a * component_[k];
    if (jacobian == nullptr) continue;
    // The shift enters through the shifted response, linearly.
    ConvolveSinglePulse(dShifted_.data(), dSlopes_.data(), n, kernel, dShiftComponent_.data(), nullptr);
    if (period_)
      AddEarlierPulses(dShifted_.data(), dSlopes_.data(), n, kernel, width_, *period_,
                       dShiftComponent_.data(), nullptr);
    double* J = jacobian->data();
    for (std::size_t k = 0; k < count; ++k) {
      // Lifetime and amplitude columns belong to a single component and are assigned; the shift
      // moves every component, so its column is summed. dComponent_ is taken with respect to ln τ,
      // matching the slot, so no further factor of τ appears.
      J[k * P + slots_.LnTau(j)] = a * dComponent_[k];
      J[k * P + slots_.Amplitude(j)] = component_[k];
      J[k * P + slots_.Shift()] += a * dShiftComponent_[k];
    }
  }
  // Scatter follows the shifted response without any decay, so shifted_ from the start of the call
  // is reused and must not be overwritten in between.
  if (slots_.scatter) {
    const double c = x[slots_.Scatter()];
    for (std::size_t k = 0; k < count; ++k) m[k] += c * shifted_[k];
  }
  if (jacobian == nullptr) return;
  double* J = jacobian->data();
  for (std::size_t k = 0; k < count; ++k) {
    J[k * P + slots_.Background()] = 1;
    if (slots_.scatter) {
      J[k * P + slots_.Scatter()] = shifted_[k];
      // The scatter term c · shifted also moves with the shift, so it adds its part to what the
      // exponentials have already summed.
      J[k * P + slots_.Shift()] += x[slots_.Scatter()] * dShifted_[k];
    }
  }
}

}  // namespace morlan
