// One exponential component as a photon-counting histogram records it: the
// excitation profile (a sampled instrument response) convolved with
// e^(-t/τ) and averaged over each channel.
//
// Within channel i the excitation is taken as a straight line through its
// channel's mean e_i with the slope σ_i = (e_(i+1) - e_(i-1)) / 2 of its
// neighbours (per channel width): a steep rise puts its weight late in a
// channel, and a constant would let the decay start half a channel early.
// With x = Δ/τ and q = e^(-x), the mass of channel i, seen from the end of
// its channel, is M_i = g e_i + κ σ_i (g = (1 - q)/x, κ = ∫₀¹ (t - ½)
// e^(-x(1-t)) dt); it gives channel i + m (m >= 1) g q^(m-1) M_i, and its
// own channel α e_i + λ σ_i (α = (1 - g)/x, λ = -κ/x). For a constant
// excitation that is α, β = g², β q, ... (the decay averaged over the
// channel: a unit excitation gives τ/Δ in all). The sum over the
// excitation's channels is a first-order recursion, O(channels) per
// component instead of a full convolution.
//
// Every derivative here is with respect to ln τ, the slot a fit steps.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace morlan {

// The per-channel response of a unit excitation and its ln τ derivatives.
struct ChannelKernel {
  double x = 0;       // Δ/τ
  double q = 0;       // e^(-x), the decay over one channel
  double alpha = 0;   // response in the excitation's own channel
  double beta = 0;    // response one channel later; q times more each further channel
  double g = 0;       // (1 - q)/x: a constant excitation's mass seen from its channel's end
  double kappa = 0;   // the same for a unit slope
  double lambda = 0;  // a unit slope's response in its own channel
  double dq = 0;      // dq / d ln τ = x q
  double dAlpha = 0;  // dα / d ln τ, and so on
  double dBeta = 0;
  double dG = 0;
  double dKappa = 0;
  double dLambda = 0;
};

// The kernel of lifetime `tau` on channels of width `channelWidth` (same
// unit, both > 0). Accurate to a few ulps for every ratio, including
// τ ≫ Δ, where the plain formulas cancel.
ChannelKernel MakeChannelKernel(double channelWidth, double tau);

// (1 - e^(-x)) / x for x >= 0, without the cancellation of the plain
// formula at small x (1 at x = 0).
double OneMinusExpOverX(double x);

// σ_i = (e_(i+1) - e_(i-1)) / 2 for i < n, 0 outside the histogram: the
// slopes the convolutions below take with the excitation (computed once
// for all components).
void NeighbourSlopes(const double* excitation, std::size_t n, double* slopes);

// Single-pulse form: out[k] = Σ_{i <= k} (the response of channel i's
// excitation and slope) for k < n, one excitation at the start of the
// window. dOut (may be null) receives d out[k] / d ln τ.
void ConvolveSinglePulse(const double* excitation, const double* slopes, std::size_t n,
                         const ChannelKernel& kernel, double* out, double* dOut);

// Periodic form: adds to out[k] the tails of all earlier pulses, `period`
// apart (unit of the channel width; at least n channel widths, so that
// every earlier pulse has ended its excitation before the window starts):
//   Σ_{p >= 1} Σ_i g M_i e^(-(pT + (k - i - 1)Δ)/τ).
// Added to the single-pulse form, this is the histogram of a steady pulse
// train. dOut (may be null) receives the ln τ derivative added likewise.
void AddEarlierPulses(const double* excitation, const double* slopes, std::size_t n,
                      const ChannelKernel& kernel, double channelWidth, double period, double* out,
                      double* dOut);

// Adds to out[k] (k < n) Σ_t weights[t] · C_t[k] over the terms in order,
// C_t the single-pulse form of kernels[t] plus, with a period, its
// earlier pulses: bit for bit what ConvolveSinglePulse, AddEarlierPulses
// and out[k] += weights[t] · C_t[k] give one term after another. The
// terms' recursions run side by side, so that each does not wait for the
// last (a decay law of many exponentials).
void AddWeightedConvolutions(const double* excitation, const double* slopes, std::size_t n,
                             std::span<const ChannelKernel> kernels, std::span<const double> weights,
                             double channelWidth, std::optional<double> period, double* out);

}  // namespace morlan
