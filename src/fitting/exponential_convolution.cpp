#include "fitting/exponential_convolution.h"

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
  double g = 0, dg = 0;  // g = (1 - q)/x and its ln τ derivative
  if (k.x < kSeriesLimit) {
    g = FactorialSeries(k.x, 1, dg);
    k.alpha = FactorialSeries(k.x, 2, k.dAlpha);
  } else {
    g = (1 - k.q) / k.x;
    dg = g - k.q;
    k.alpha = (1 - g) / k.x;
    k.dAlpha = (1 + k.q - 2 * g) / k.x;
  }
  k.beta = g * g;
  k.dBeta = 2 * g * dg;
  return k;
}

void ConvolveSinglePulse(const double* excitation, std::size_t n, const ChannelKernel& kernel, double* out,
                         double* dOut) {
  // S_k = Σ_{i<k} e_i q^(k-1-i) and its derivative D_k.
  double S = 0, D = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double e = excitation[k];
    out[k] = kernel.alpha * e + kernel.beta * S;
    if (dOut != nullptr) {
      dOut[k] = kernel.dAlpha * e + kernel.dBeta * S + kernel.beta * D;
      D = kernel.q * D + kernel.dq * S;
    }
    S = kernel.q * S + e;
  }
}

void AddEarlierPulses(const double* excitation, std::size_t n, const ChannelKernel& kernel, double channelWidth,
                      double period, double* out, double* dOut) {
  if (n == 0) return;
  // With y = T/τ the sum is β/(1 - e^-y) q^k H, H = Σ_i e_i e^-(y - (i+1)x):
  // every exponent is >= 0 since the period spans the window, so nothing
  // overflows however short τ is.
  const double x = kernel.x;
  const double y = period / channelWidth * x;
  const double oneMinusR = y * OneMinusExpOverX(y);
  const double r = Exp(-y);
  const double gamma = kernel.beta / oneMinusR;
  const double dGamma = kernel.dBeta / oneMinusR + kernel.beta * y * r / (oneMinusR * oneMinusR);
  double H = 0, dH = 0;
  double w = Exp(-(y - static_cast<double>(n) * x));
  for (std::size_t i = n; i-- > 0;) {
    const double exponent = y - static_cast<double>(i + 1) * x;
    H += excitation[i] * w;
    dH += excitation[i] * w * exponent;
    w *= kernel.q;
  }
  double u = 1;  // q^k
  for (std::size_t k = 0; k < n; ++k) {
    out[k] += gamma * u * H;
    if (dOut != nullptr) dOut[k] += dGamma * u * H + gamma * (static_cast<double>(k) * x * u) * H + gamma * u * dH;
    u *= kernel.q;
  }
}

}  // namespace morlan
