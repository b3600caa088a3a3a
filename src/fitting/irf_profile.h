// The measured instrument response as the excitation of a reconvolution:
// its peak, its own baseline, its normalisation and its shift by a
// fraction of a channel.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace morlan {

// Where the response's peak lies and how wide it is, in channels.
struct IrfPeak {
  std::size_t peak = 0;  // channel of the highest count (the first of equal ones)
  double fwhm = 1;       // full width at half the peak height, interpolated; at least 1
};
IrfPeak FindIrfPeak(const std::vector<double>& irf);

// Channels before the rise needed to take the baseline from there.
inline constexpr std::size_t kMinBaselineChannels = 10;

// The response's own baseline (counts per channel): the mean of the
// channels more than 3 FWHM before its peak where at least
// kMinBaselineChannels lie there; else the mean of its tail, the last
// quarter of the channels but none within 10 FWHM after the peak (the
// last channel when that leaves none). 0 for an empty response.
double EstimateIrfBaseline(const std::vector<double>& irf);

// The response less `baseline`, scaled to sum 1: the excitation the
// components are convolved with. Nothing when what is left does not sum
// to a positive number.
std::optional<std::vector<double>> NormalisedExcitation(const std::vector<double>& irf, double baseline);

// The excitation prepared for delays by a fraction of a channel: its
// cumulative sum F at the channel edges 0..n, and there the slopes of the
// monotone cubic (Fritsch-Carlson) through them: the harmonic mean of the
// two channels beside an edge when both have the same sign, else 0 (and 0
// at both ends, outside which F is constant).
struct ShiftableExcitation {
  std::vector<double> cumulative;  // n + 1 values
  std::vector<double> slopes;      // n + 1 values
  std::size_t Channels() const { return cumulative.empty() ? 0 : cumulative.size() - 1; }
};
ShiftableExcitation PrepareShift(const std::vector<double>& excitation);

// The excitation delayed by `shift` channels (positive: later): channel k
// receives F(k + 1 - shift) - F(k - shift) of the monotone cubic, which is
// smooth in the shift, exact at whole channels, and never negative where
// the excitation is not. out and dOut (d out / d shift; may be null) hold
// Channels() values each.
void ShiftExcitation(const ShiftableExcitation& excitation, double shift, double* out, double* dOut);

}  // namespace morlan
