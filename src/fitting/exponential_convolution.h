// One exponential component as a photon-counting histogram records it: the
// excitation profile (a sampled instrument response, taken as constant
// within each channel) convolved with e^(-t/τ) and averaged over each
// channel.
//
// Channel k covers [kΔ, (k+1)Δ). A unit excitation spread evenly over
// channel i gives in channel i + m, with x = Δ/τ and q = e^(-x),
//   m = 0:  α = (x - (1 - q)) / x²
//   m ≥ 1:  β q^(m-1),  β = ((1 - q) / x)²
// (the decay averaged over the channel, so a unit excitation gives τ/Δ in
// all). The sum over the excitation's channels is then a first-order
// recursion, O(channels) per component instead of a full convolution.
//
// Every derivative here is with respect to ln τ, the slot a fit steps.
#pragma once

#include <cstddef>

namespace morlan {

// The per-channel response of a unit excitation and its ln τ derivatives.
struct ChannelKernel {
  double x = 0;          // Δ/τ
  double q = 0;          // e^(-x), the decay over one channel
  double alpha = 0;      // response in the excitation's own channel
  double beta = 0;       // response one channel later; q times more each further channel
  double dq = 0;         // dq / d ln τ = x q
  double dAlpha = 0;     // dα / d ln τ
  double dBeta = 0;      // dβ / d ln τ
};

// The kernel of lifetime `tau` on channels of width `channelWidth` (same
// unit, both > 0). Accurate to a few ulps for every ratio, including
// τ ≫ Δ, where the plain formulas cancel.
ChannelKernel MakeChannelKernel(double channelWidth, double tau);

// (1 - e^(-x)) / x for x >= 0, without the cancellation of the plain
// formula at small x (1 at x = 0).
double OneMinusExpOverX(double x);

// Single-pulse form: out[k] = Σ_{i <= k} excitation[i] K(k - i) for
// k < n, one excitation at the start of the window. dOut (may be null)
// receives d out[k] / d ln τ.
void ConvolveSinglePulse(const double* excitation, std::size_t n, const ChannelKernel& kernel, double* out,
                         double* dOut);

// Periodic form: adds to out[k] the tails of all earlier pulses, `period`
// apart (unit of the channel width; at least n channel widths, so that
// every earlier pulse has ended its excitation before the window starts):
//   Σ_{p >= 1} Σ_i excitation[i] (β/q) e^(-(pT + (k - i)Δ)/τ).
// Added to the single-pulse form, this is the histogram of a steady pulse
// train. dOut (may be null) receives the ln τ derivative added likewise.
void AddEarlierPulses(const double* excitation, std::size_t n, const ChannelKernel& kernel, double channelWidth,
                      double period, double* out, double* dOut);

}  // namespace morlan
