// The reconvolution model on the channels of one histogram, as a fit
// evaluates it: m_k = b + Σ_j a_j (IRF_s ⊗ E_j)_k + c IRF_s,k and its
// derivatives with respect to every slot, analytically, in O(channels)
// per component.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "fitting/irf_profile.h"

namespace morlan {

// The slots of a fit, in this order: ln τ_1..ln τ_K, a_1..a_K, b, s, and c
// when the scatter term is fitted.
struct ReconvolutionSlots {
  int exponentials = 1;
  bool scatter = false;
  std::size_t LnTau(int j) const { return static_cast<std::size_t>(j); }
  std::size_t Amplitude(int j) const { return static_cast<std::size_t>(exponentials + j); }
  std::size_t Background() const { return static_cast<std::size_t>(2 * exponentials); }
  std::size_t Shift() const { return Background() + 1; }
  std::size_t Scatter() const { return Shift() + 1; }
  std::size_t Count() const { return Shift() + (scatter ? 2 : 1); }
};

class ReconvolutionModel {
 public:
  // `excitation`: the response less its baseline, scaled to sum 1 (see
  // NormalisedExcitation). `periodNs` present: the periodic form (at
  // least the histogram's window). The model is evaluated on channels
  // 0..channels - 1, where `channels` <= excitation.size().
  ReconvolutionModel(std::vector<double> excitation, double channelWidthNs, std::optional<double> periodNs,
                     ReconvolutionSlots slots, std::size_t channels);

  const ReconvolutionSlots& Slots() const { return slots_; }
  std::size_t Channels() const { return channels_; }

  // m[k] for k < Channels() at `x` (Slots().Count() values). With
  // `jacobian` (may be null), also jacobian[k * Count() + slot] = dm_k/dslot.
  void Evaluate(const std::vector<double>& x, std::vector<double>& m, std::vector<double>* jacobian) const;

  // The shifted excitation alone, at `shift` channels: for plots of the response.
  std::vector<double> ShiftedExcitation(double shift) const;

  // The columns of the slots that enter linearly, at the lifetimes and
  // shift of `x`: columns[j] = (IRF_s ⊗ E_j)_k for each exponential, then
  // the shifted excitation (the scatter term's column); Channels() values
  // each. For starting values: the amplitudes follow by linear least squares.
  void LinearColumns(const std::vector<double>& x, std::vector<std::vector<double>>& columns) const;

 private:
  ShiftableExcitation excitation_;
  double width_;
  std::optional<double> period_;
  ReconvolutionSlots slots_;
  std::size_t channels_;
  // Work arrays, sized once: evaluation is called every iteration.
  mutable std::vector<double> shifted_, slopes_, dSlopes_, dShifted_, component_, dComponent_,
      dShiftComponent_;
};

}  // namespace morlan
