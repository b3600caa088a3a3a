#include "fitting/exponential_convolution.h"

#include <array>

#include "core/elementary.h"

namespace morlan {
namespace {

// Below this x the kernel's closed forms lose digits to cancellation and
// their Taylor series take over; above it they lose at most a few ulps.
constexpr double kSeriesLimit = 0.5;
constexpr int kSeriesTerms = 30;  // 0.5^30 / 30! is far below an ulp

// Σ_{n>=0} c_n (-x)^n / (n + shift)! and, in `weighted`, the same sum
// with each term times -n (the ln τ derivative, as d/d ln τ = -x d/dx).
double FactorialSeries(double x, int shift, double& weighted) {
  double term = 1;
  for (int j = 2; j <= shift; ++j) term /= j;  // 1 / shift!
  double sum = term;
  weighted = 0;
  for (int n = 1; n <= kSeriesTerms; ++n) {
    term = term * (-x) / (n + shift);
    sum += term;
    weighted -= n * term;
  }
  return sum;
}

// What the tails of the earlier pulses take from the kernel: with
// y = T/τ, γ = g/(1 - e^-y) and its ln τ derivative, and the weight
// e^-(y - n x) of the window's last channel.
struct EarlierPulseFactors {
  double y = 0;
  double oneMinusR = 0;  // 1 - e^-y
  double r = 0;          // e^-y
  double gamma = 0;
  double w = 0;
};

EarlierPulseFactors EarlierFactors(const ChannelKernel& kernel, double channelWidth, double period,
                                   std::size_t n) {
  EarlierPulseFactors f;
  f.y = period / channelWidth * kernel.x;
  f.oneMinusR = f.y * OneMinusExpOverX(f.y);
  f.r = Exp(-f.y);
  f.gamma = kernel.g / f.oneMinusR;
  f.w = Exp(-(f.y - static_cast<double>(n) * kernel.x));
  return f;
}

// AddWeightedConvolutions for W terms at once.
template <std::size_t W>
void AddWeightedBatch(const double* excitation, const double* slopes, std::size_t n,
                      const ChannelKernel* kernel, const double* weight, const EarlierPulseFactors* earlier,
                      double* out) {
  std::array<double, W> H{}, S{}, u{};
  if (earlier != nullptr) {
    std::array<double, W> w{};
    for (std::size_t t = 0; t < W; ++t) w[t] = earlier[t].w;
    for (std::size_t i = n; i-- > 0;) {
      const double e = excitation[i], sigma = slopes[i];
      for (std::size_t t = 0; t < W; ++t) {
        const double M = kernel[t].g * e + kernel[t].kappa * sigma;
        H[t] += M * w[t];
        w[t] *= kernel[t].q;
      }
    }
  }
  u.fill(1);
  for (std::size_t k = 0; k < n; ++k) {
    const double e = excitation[k], sigma = slopes[k];
    double o = out[k];
    for (std::size_t t = 0; t < W; ++t) {
      double c = kernel[t].alpha * e + kernel[t].lambda * sigma + kernel[t].g * S[t];
      S[t] = kernel[t].q * S[t] + kernel[t].g * e + kernel[t].kappa * sigma;
      if (earlier != nullptr) {
        c += earlier[t].gamma * u[t] * H[t];
        u[t] *= kernel[t].q;
      }
      o += weight[t] * c;
    }
    out[k] = o;
  }
}

}  // namespace

double OneMinusExpOverX(double x) {
  if (x < kSeriesLimit) {
    double unused = 0;
    return FactorialSeries(x, 1, unused);
  }
  return (1 - Exp(-x)) / x;
}

ChannelKernel MakeChannelKernel(double channelWidth, double tau) {
  ChannelKernel k;
  k.x = channelWidth / tau;
  k.q = Exp(-k.x);
  k.dq = k.x * k.q;
  const double x = k.x;
  if (x < kSeriesLimit) {
    k.g = FactorialSeries(x, 1, k.dG);
    k.alpha = FactorialSeries(x, 2, k.dAlpha);
    // κ = Σ_{j>=1} -j (-x)^j / (2 j! (j+1)(j+2)); λ = -κ/x.
    double term = 1;  // (-x)^j / j!
    for (int j = 1; j <= kSeriesTerms; ++j) {
      term = term * (-x) / j;
      const double c = -j * term / (2.0 * (j + 1) * (j + 2));
      k.kappa += c;
      k.dKappa -= j * c;
      k.lambda -= c / x;
      k.dLambda -= (j - 1) * (-c / x);
    }
  } else {
    k.g = (1 - k.q) / x;
    k.dG = k.g - k.q;
    k.alpha = (1 - k.g) / x;
    k.dAlpha = (1 + k.q - 2 * k.g) / x;
    // μ_n = ∫₀¹ s^n e^(-xs) ds, dμ_n/d ln τ = x μ_(n+1); κ = μ₀/2 - μ₁.
    const double mu1 = (k.g - k.q) / x, mu2 = (2 * mu1 - k.q) / x;
    k.kappa = k.g / 2 - mu1;
    k.dKappa = x * mu1 / 2 - x * mu2;
    k.lambda = -k.kappa / x;
    k.dLambda = -(k.dKappa + k.kappa) / x;
  }
  k.beta = k.g * k.g;
  k.dBeta = 2 * k.g * k.dG;
  return k;
}

void NeighbourSlopes(const double* excitation, std::size_t n, double* slopes) {
  for (std::size_t i = 0; i < n; ++i) {
    const double after = i + 1 < n ? excitation[i + 1] : 0.0, before = i > 0 ? excitation[i - 1] : 0.0;
    slopes[i] = (after - before) / 2;
  }
}

void ConvolveSinglePulse(const double* excitation, const double* slopes, std::size_t n,
                         const ChannelKernel& kernel, double* out, double* dOut) {
  // S_k = Σ_{i<k} M_i q^(k-1-i) and its derivative D_k.
  double S = 0, D = 0;
  if (dOut == nullptr) {
    for (std::size_t k = 0; k < n; ++k) {
      const double e = excitation[k], sigma = slopes[k];
      out[k] = kernel.alpha * e + kernel.lambda * sigma + kernel.g * S;
      S = kernel.q * S + kernel.g * e + kernel.kappa * sigma;
    }
    return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const double e = excitation[k], sigma = slopes[k];
    out[k] = kernel.alpha * e + kernel.lambda * sigma + kernel.g * S;
    dOut[k] = kernel.dAlpha * e + kernel.dLambda * sigma + kernel.dG * S + kernel.g * D;
    D = kernel.q * D + kernel.dq * S + kernel.dG * e + kernel.dKappa * sigma;
    S = kernel.q * S + kernel.g * e + kernel.kappa * sigma;
  }
}

void AddEarlierPulses(const double* excitation, const double* slopes, std::size_t n,
                      const ChannelKernel& kernel, double channelWidth, double period, double* out,
                      double* dOut) {
  if (n == 0) return;
  // With y = T/τ the sum is g/(1 - e^-y) q^k H, H = Σ_i M_i e^-(y - (i+1)x):
  // every exponent is >= 0 since the period spans the window, so nothing
  // overflows however short τ is.
  const double x = kernel.x;
  const EarlierPulseFactors f = EarlierFactors(kernel, channelWidth, period, n);
  const double y = f.y, oneMinusR = f.oneMinusR;
  const double gamma = f.gamma;
  const double dGamma = kernel.dG / oneMinusR + kernel.g * y * f.r / (oneMinusR * oneMinusR);
  double H = 0, dH = 0;
  double w = f.w;
  for (std::size_t i = n; i-- > 0;) {
    const double e = excitation[i], sigma = slopes[i];
    const double M = kernel.g * e + kernel.kappa * sigma;
    H += M * w;
    if (dOut != nullptr) {
      const double exponent = y - static_cast<double>(i + 1) * x;
      dH += (kernel.dG * e + kernel.dKappa * sigma) * w + M * w * exponent;
    }
    w *= kernel.q;
  }
  double u = 1;  // q^k
  for (std::size_t k = 0; k < n; ++k) {
    out[k] += gamma * u * H;
    if (dOut != nullptr)
      dOut[k] += dGamma * u * H + gamma * (static_cast<double>(k) * x * u) * H + gamma * u * dH;
    u *= kernel.q;
  }
}

void AddWeightedConvolutions(const double* excitation, const double* slopes, std::size_t n,
                             std::span<const ChannelKernel> kernels, std::span<const double> weights,
                             double channelWidth, std::optional<double> period, double* out) {
  // Eight recursions side by side keep the core's multipliers busy; the
  // rest go by fours, twos and ones.
  constexpr std::size_t kBatch = 8;
  std::array<EarlierPulseFactors, kBatch> earlier{};
  for (std::size_t t = 0; t < kernels.size();) {
    std::size_t batch = kBatch;
    while (batch > kernels.size() - t) batch /= 2;
    if (period)
      for (std::size_t b = 0; b < batch; ++b)
        earlier[b] = EarlierFactors(kernels[t + b], channelWidth, *period, n);
    const EarlierPulseFactors* e = period ? earlier.data() : nullptr;
    const ChannelKernel* k = &kernels[t];
    const double* w = &weights[t];
    switch (batch) {
      case 8:
        AddWeightedBatch<8>(excitation, slopes, n, k, w, e, out);
        break;
      case 4:
        AddWeightedBatch<4>(excitation, slopes, n, k, w, e, out);
        break;
      case 2:
        AddWeightedBatch<2>(excitation, slopes, n, k, w, e, out);
        break;
      default:
        AddWeightedBatch<1>(excitation, slopes, n, k, w, e, out);
    }
    t += batch;
  }
}

}  // namespace morlan
