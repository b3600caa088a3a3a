// The reconvolution fit's pieces against direct sums, and the fit on exact
// (noise-free) simulated histograms, which it must recover.
#include "fitting/reconvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "fitting/exponential_convolution.h"
#include "fitting/irf_profile.h"
#include "fitting/parallel_passes.h"
#include "fitting/reconvolution_model.h"
#include "support/decay_simulator.h"

namespace morlan {
namespace {

// Checks the fit from the bottom up: the channel kernel against numerical integration, the
// convolutions built on it against plain sums, then the shift, baseline and Jacobian, and last
// whole fits of simulated histograms. Derivatives are compared with central differences of the
// function they belong to. The fit tests share one path: a DecaySimulation goes through InputOf to
// become a ReconvolutionInput, FitReconvolution turns that into a result, and the result is
// compared with the simulation's own settings or searched for warnings.
constexpr double kRelTol = 1e-12;

// The histograms of `sim` as a fit's input, with its repetition rate, for
// `exponentials` components (as many as `sim` has when 0).
ReconvolutionInput InputOf(const test::DecaySimulation& sim, int exponentials = 0) {
  const auto h = test::SimulateDecay(sim);
  ReconvolutionInput in;
  in.decay = h.decay;
  in.irf = h.irf;
  in.channelWidthNs = sim.channelWidthNs;
  // Asking for another number than the simulation has gives a deliberately wrong model, as in the
  // test that fits one exponential to two.
  in.exponentials = exponentials > 0 ? exponentials : static_cast<int>(sim.lifetimesNs.size());
  in.repetitionRateMHz = sim.repetitionRateMHz;
  return in;
}

// Matches a fragment of the message, so rewording a warning in the fit can break a test that looks
// for the old words.
bool Warns(const ReconvolutionResult& r, const std::string& words) {
  for (const std::string& w : r.warnings)
    if (w.find(words) != std::string::npos) return true;
  return false;
}

// The channel-averaged response of a unit excitation over channel 0 with
// density 1 + slope (u/Δ - 1/2), in channel m, by numerical double
// integration (midpoint rule).
double DirectKernel(double width, double tau, int m, double slope = 0) {
  // Fine enough for the 1e-6 relative and 1e-7 absolute bounds of the kernel test; fewer steps
  // would let the midpoint rule's own error fail it.
  constexpr int kSteps = 20000;
  double sum = 0;
  for (int i = 0; i < kSteps; ++i) {
    // Midpoints of the steps, so u stays strictly inside channel 0 and the density averages to 1
    // whatever the slope.
    const double u = (i + 0.5) * width / kSteps;
    const double density = 1 + slope * ((i + 0.5) / kSteps - 0.5);
    // ∫ over channel m of e^-(t-u)/τ for t >= u, divided by the width.
    const double lo = std::max(m * width, u), hi = (m + 1) * width;
    if (hi > lo) sum += density * tau * (std::exp(-(lo - u) / tau) - std::exp(-(hi - u) / tau)) / width;
  }
  return sum / kSteps;
}

TEST(ChannelKernel, MatchesTheDoubleIntegralOfTheDecayOverTwoChannels) {
  // The width is 0.1, so width / tau runs from 10 down to 0.00025 and meets both the closed form
  // and the series. At tau = 0.2 the ratio is 0.5, which gives alpha of about 0.426 and beta of
  // about 0.619.
  for (double tau : {0.01, 0.2, 1.0, 7.5, 400.0}) {
    const ChannelKernel k = MakeChannelKernel(0.1, tau);
    EXPECT_NEAR(k.alpha, DirectKernel(0.1, tau, 0), 1e-6 * (k.alpha + 1e-300)) << tau;
    EXPECT_NEAR(k.beta, DirectKernel(0.1, tau, 1), 1e-6 * k.beta + 1e-300) << tau;
    // Past the neighbouring channel the response falls by q per channel, so channel 2 is beta q
    // and no further kernel value is needed.
    EXPECT_NEAR(k.beta * k.q, DirectKernel(0.1, tau, 2), 1e-6 * k.beta * k.q + 1e-300) << tau;
    // A unit slope adds λ in its own channel and g κ q^(m-1) later.
    EXPECT_NEAR(k.lambda, DirectKernel(0.1, tau, 0, 1) - DirectKernel(0.1, tau, 0), 1e-7) << tau;
    EXPECT_NEAR(k.g * k.kappa * k.q, DirectKernel(0.1, tau, 2, 1) - DirectKernel(0.1, tau, 2), 1e-7) << tau;
  }
}

TEST(ChannelKernel, IsContinuousWhereItsSeriesHandsOverToTheClosedForm) {
  // The largest double below 0.5 and 0.5 itself, with tau 1, fall on the two sides of the switch.
  // The true values differ by far less than 1e-14 between them, so a larger gap can only be a jump
  // between the two formulas.
  const ChannelKernel below = MakeChannelKernel(std::nextafter(0.5, 0.0), 1.0),
                      above = MakeChannelKernel(0.5, 1.0);
  EXPECT_NEAR(below.alpha, above.alpha, 1e-14);
  EXPECT_NEAR(below.beta, above.beta, 1e-14);
  EXPECT_NEAR(below.dAlpha, above.dAlpha, 1e-14);
  EXPECT_NEAR(below.dBeta, above.dBeta, 1e-14);
  EXPECT_NEAR(below.kappa, above.kappa, 1e-14);
  EXPECT_NEAR(below.lambda, above.lambda, 1e-14);
  EXPECT_NEAR(below.dKappa, above.dKappa, 1e-14);
  EXPECT_NEAR(below.dLambda, above.dLambda, 1e-14);
  EXPECT_DOUBLE_EQ(OneMinusExpOverX(0), 1.0);
  // (1 - e^-x) / x is 1 - x/2 + x²/6, and the last term is below 2e-19 here. Doubles just under 1
  // lie about 1.1e-16 apart, so the 1e-18 bound in effect asks for the same double; computing 1 -
  // exp(-x) directly would lose most digits.
  EXPECT_NEAR(OneMinusExpOverX(1e-9), 1 - 0.5e-9, 1e-18);
}

TEST(ChannelKernel, DerivativesMatchCentralDifferencesInLnTau) {
  for (double tau : {0.05, 0.3, 2.0, 50.0}) {
    // A step in ln tau multiplies tau by e^h. Halving the span's difference leaves an error of
    // order h², and rounding adds about 1e-10, both well under the 1e-7 bound.
    const double h = 1e-6;
    const ChannelKernel k = MakeChannelKernel(0.1, tau);
    const ChannelKernel up = MakeChannelKernel(0.1, tau * std::exp(h)),
                        down = MakeChannelKernel(0.1, tau * std::exp(-h));
    EXPECT_NEAR(k.dAlpha, (up.alpha - down.alpha) / (2 * h), 1e-7) << tau;
    EXPECT_NEAR(k.dBeta, (up.beta - down.beta) / (2 * h), 1e-7) << tau;
    EXPECT_NEAR(k.dq, (up.q - down.q) / (2 * h), 1e-7) << tau;
    EXPECT_NEAR(k.dKappa, (up.kappa - down.kappa) / (2 * h), 1e-7) << tau;
    EXPECT_NEAR(k.dLambda, (up.lambda - down.lambda) / (2 * h), 1e-7) << tau;
  }
}

// An unnormalised Gaussian centred between channels, at 12.3 with a sigma of 2.1, so no symmetry
// about a channel can hide an index that is off by one. It is already down to about 4e-8 at
// channel 0.
std::vector<double> TestExcitation(std::size_t n) {
  std::vector<double> e(n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    e[i] = std::exp(-0.5 * std::pow((static_cast<double>(i) - 12.3) / 2.1, 2));
  return e;
}

TEST(ExponentialConvolution, SinglePulseEqualsTheDirectSum) {
  const std::size_t n = 200;
  const auto e = TestExcitation(n);
  std::vector<double> sl(n);
  // The slopes depend on the excitation alone, so they are worked out once and serve every
  // lifetime.
  NeighbourSlopes(e.data(), n, sl.data());
  for (double tau : {0.03, 1.0, 30.0}) {
    const ChannelKernel k = MakeChannelKernel(0.1, tau);
    std::vector<double> out(n), d(n);
    ConvolveSinglePulse(e.data(), sl.data(), n, k, out.data(), d.data());
    // The first channel, which has no earlier one to draw on, one near the peak, one in the tail,
    // and the last, whose right neighbour does not exist.
    for (std::size_t c : {std::size_t{0}, std::size_t{12}, std::size_t{40}, std::size_t{199}}) {
      double direct = 0;
      for (std::size_t i = 0; i <= c; ++i) {
        // Half the difference of the two neighbours, with channels outside the array taken as 0.
        // At i = 0 it is therefore e[1] / 2.
        const double sigma = ((i + 1 < n ? e[i + 1] : 0) - (i > 0 ? e[i - 1] : 0)) / 2;
        // The excitation's own channel takes alpha and lambda. A channel m later takes g (g e +
        // kappa sigma) q^(m-1), so for c = 12 the term i = 10 carries q once.
        direct += i == c ? k.alpha * e[i] + k.lambda * sigma
                         : k.g * (k.g * e[i] + k.kappa * sigma) * std::pow(k.q, double(c - i - 1));
      }
      // The 1e-300 keeps the bound above zero should the direct sum itself be zero.
      EXPECT_NEAR(out[c], direct, kRelTol * std::fabs(direct) + 1e-300) << tau << " " << c;
    }
    // The ln τ derivative against central differences.
    const double h = 1e-6;
    // Only the values are wanted at the shifted lifetimes, so the derivative output is passed as
    // null.
    std::vector<double> up(n), down(n);
    ConvolveSinglePulse(e.data(), sl.data(), n, MakeChannelKernel(0.1, tau * std::exp(h)), up.data(),
                        nullptr);
    ConvolveSinglePulse(e.data(), sl.data(), n, MakeChannelKernel(0.1, tau * std::exp(-h)), down.data(),
                        nullptr);
    for (std::size_t c = 0; c < n; c += 17)
      EXPECT_NEAR(d[c], (up[c] - down[c]) / (2 * h), 1e-6 * (std::fabs(d[c]) + 1e-3)) << tau << " " << c;
  }
}

TEST(ExponentialConvolution, EarlierPulsesEqualTheSumOfTheirTails) {
  const std::size_t n = 150;
  // The period is longer than the window, so pulse p lies at least p * 200 - 149 channels before
  // any channel here and the decaying-tail formula holds for all of them; alpha and lambda are not
  // needed.
  const double width = 0.1, period = 20.0;  // 200 channels apart: the window is 150
  const auto e = TestExcitation(n);
  std::vector<double> sl(n);
  NeighbourSlopes(e.data(), n, sl.data());
  for (double tau : {0.5, 5.0, 40.0}) {
    const ChannelKernel k = MakeChannelKernel(width, tau);
    // Zeroed because the earlier pulses are added to what the arrays hold; here that leaves their
    // tails alone to be compared.
    std::vector<double> out(n, 0.0), d(n, 0.0);
    AddEarlierPulses(e.data(), sl.data(), n, k, width, period, out.data(), d.data());
    for (std::size_t c : {std::size_t{0}, std::size_t{70}, std::size_t{149}}) {
      // The tails of pulses 1..2000 periods back, channel by channel.
      double direct = 0;
      // The slowest case, tau = 40, loses e^-0.5 per period, so 2000 periods leave about e^-1000
      // and the cut-off sum is complete in double precision.
      for (int p = 1; p <= 2000; ++p)
        for (std::size_t i = 0; i < n; ++i) {
          // For p = 1, c = 0 and i = 10 the lag is 200 - 10 = 190 channels, and the factor below
          // is q^189.
          const double lagChannels = p * period / width + double(c) - double(i);
          const double sigma = ((i + 1 < n ? e[i + 1] : 0) - (i > 0 ? e[i - 1] : 0)) / 2;
          direct += k.g * (k.g * e[i] + k.kappa * sigma) * std::exp(-(lagChannels - 1) * width / tau);
        }
      EXPECT_NEAR(out[c], direct, 1e-10 * direct) << tau << " " << c;
    }
    const double h = 1e-6;
    std::vector<double> up(n, 0.0), down(n, 0.0);
    AddEarlierPulses(e.data(), sl.data(), n, MakeChannelKernel(width, tau * std::exp(h)), width, period,
                     up.data(), nullptr);
    AddEarlierPulses(e.data(), sl.data(), n, MakeChannelKernel(width, tau * std::exp(-h)), width, period,
                     down.data(), nullptr);
    for (std::size_t c = 0; c < n; c += 13)
      EXPECT_NEAR(d[c], (up[c] - down[c]) / (2 * h), 1e-6 * (std::fabs(d[c]) + 1e-6)) << tau << " " << c;
  }
}

// The terms side by side give the bits of the terms one after another:
// every batch width and its remainders, single-pulse and periodic.
TEST(ExponentialConvolution, WeightedTermsSideBySideGiveTheBitsOfOneAfterAnother) {
  const std::size_t n = 150;
  const double width = 0.1, period = 20.0;
  const auto e = TestExcitation(n);
  std::vector<double> sl(n);
  NeighbourSlopes(e.data(), n, sl.data());
  for (const std::size_t terms : {1, 2, 3, 7, 8, 15, 16, 23}) {
    std::vector<ChannelKernel> kernels;
    std::vector<double> weights;
    for (std::size_t t = 0; t < terms; ++t) {
      // Lifetimes from 0.02 up to 15.42 with 23 terms, each with its own weight, so two terms
      // swapped or a lane read twice changes the sum.
      kernels.push_back(MakeChannelKernel(width, 0.02 + 0.7 * static_cast<double>(t)));
      weights.push_back(1.0 / static_cast<double>(t + 3));
    }
    for (const std::optional<double> T : {std::optional<double>{}, std::optional<double>{period}}) {
      // Both outputs start at 0.5 rather than 0, which also checks that the weighted terms are
      // added to what is there and do not replace it.
      std::vector<double> expected(n, 0.5), component(n), got(n, 0.5);
      for (std::size_t t = 0; t < terms; ++t) {
        // The component is reused without clearing, so this call has to overwrite it before the
        // earlier pulses are added.
        ConvolveSinglePulse(e.data(), sl.data(), n, kernels[t], component.data(), nullptr);
        if (T) AddEarlierPulses(e.data(), sl.data(), n, kernels[t], width, *T, component.data(), nullptr);
        // The order fixes the bits: single pulse plus tails first, then the weight, then the terms
        // in turn. Floating-point addition is not associative, so a batch that sums its terms
        // among themselves first would differ in the last place.
        for (std::size_t k = 0; k < n; ++k) expected[k] += weights[t] * component[k];
      }
      AddWeightedConvolutions(e.data(), sl.data(), n, kernels, weights, width, T, got.data());
      // Exact comparison on purpose, and ASSERT, so that the first differing channel ends the
      // test.
      for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(got[k], expected[k]) << terms << " terms, channel " << k << (T ? ", periodic" : "");
    }
  }
}

TEST(IrfProfile, ShiftByWholeChannelsMovesTheChannelsExactly) {
  const auto e = TestExcitation(60);
  const ShiftableExcitation s = PrepareShift(e);
  std::vector<double> out(60);
  ShiftExcitation(s, 3, out.data(), nullptr);
  // A shift of +3 moves the excitation to later channels: channel 3 receives e[0], and channels 0
  // to 2 have no source and must be 0.
  for (std::size_t k = 0; k < 60; ++k) EXPECT_NEAR(out[k], k >= 3 ? e[k - 3] : 0.0, 1e-15) << k;
  ShiftExcitation(s, -2, out.data(), nullptr);
  // The last two channels are left out, as their sources would lie beyond the end of the
  // excitation.
  for (std::size_t k = 0; k + 2 < 60; ++k) EXPECT_NEAR(out[k], e[k + 2], 1e-15) << k;
  // A fraction of a channel keeps the sum and, on a sharp edge, every channel >= 0.
  std::vector<double> edge(20, 0.0);
  // Ten channels of 1000 with five empty ones on either side, so half a channel of shift pushes
  // nothing off an end and the sum stays 10000. An interpolation that overshoots at a step would
  // go negative beside the edges.
  for (std::size_t k = 5; k < 15; ++k) edge[k] = 1000;
  ShiftExcitation(PrepareShift(edge), 0.5, out.data(), nullptr);
  double sum = 0;
  for (std::size_t k = 0; k < 20; ++k) {
    EXPECT_GE(out[k], 0) << k;
    sum += out[k];
  }
  EXPECT_NEAR(sum, 10000, 1e-9);
}

TEST(IrfProfile, ShiftDerivativeMatchesCentralDifferencesAndIsContinuousAcrossChannels) {
  const ShiftableExcitation e = PrepareShift(TestExcitation(60));
  std::vector<double> out(60), d(60), up(60), down(60);
  // At 0.0 and 1.0 the two probes lie on different sides of a whole-channel shift, so a derivative
  // that jumps there would disagree with the difference. 0.999999 comes close to the boundary
  // without crossing it.
  for (double s : {-1.3, 0.0, 0.25, 0.999999, 1.0, 2.6}) {
    ShiftExcitation(e, s, out.data(), d.data());
    ShiftExcitation(e, s + 1e-7, up.data(), nullptr);
    ShiftExcitation(e, s - 1e-7, down.data(), nullptr);
    for (std::size_t k = 5; k < 30; ++k) EXPECT_NEAR(d[k], (up[k] - down[k]) / 2e-7, 1e-5) << s << " " << k;
  }
}

TEST(IrfProfile, BaselineComesFromBeforeTheRiseOrElseFromTheTail) {
  std::vector<double> late(100, 4.0), early(100, 2.0);
  // The peak is at channel 53 and the rise begins at 50 with about 11 extra counts, so the
  // channels before it hold exactly 4.
  for (int i = 0; i < 7; ++i)
    late[static_cast<std::size_t>(50 + i)] += 1000 * std::exp(-0.5 * (i - 3) * (i - 3));
  EXPECT_DOUBLE_EQ(EstimateIrfBaseline(late), 4.0);
  // A response peaking at channel 5: too few channels before it, so the tail.
  for (int i = 0; i < 7; ++i)
    early[static_cast<std::size_t>(2 + i)] += 1000 * std::exp(-0.5 * (i - 3) * (i - 3));
  // Channel 3 lies on the rising side, so a baseline taken from everything before the peak would
  // come out far above 2.
  early[3] += 500;  // a channel before the rise must not count
  EXPECT_DOUBLE_EQ(EstimateIrfBaseline(early), 2.0);
}

TEST(ReconvolutionModel, JacobianMatchesCentralDifferences) {
  const std::size_t n = 120;
  for (bool periodic : {false, true}) {
    const ReconvolutionSlots slots{2, true};
    // With the baseline given as 0 the excitation is used without any subtraction. The period of
    // 15 ns exceeds the 12 ns window of 120 channels.
    const ReconvolutionModel model(*NormalisedExcitation(TestExcitation(n), 0), 0.1,
                                   periodic ? std::optional<double>(15.0) : std::nullopt, slots, n);
    // Seven values for seven slots, the logarithms of the two lifetimes first. Their sizes differ
    // widely, which is why the step below is scaled to each.
    const std::vector<double> x{std::log(2.0), std::log(0.4), 500, 300, 3, 1.7, 80};
    std::vector<double> m, J, up, down;
    model.Evaluate(x, m, &J);
    for (std::size_t s = 0; s < slots.Count(); ++s) {
      // Fresh copies for each slot, so only one value is moved at a time.
      auto xu = x, xd = x;
      // Relative for large values and absolute for small ones: 500 is moved by 5e-4, ln 0.4 by
      // 1e-6. A fixed 1e-6 on 500 would lose digits in the difference.
      const double h = 1e-6 * std::max(1.0, std::fabs(x[s]));
      xu[s] += h;
      xd[s] -= h;
      model.Evaluate(xu, up, nullptr);
      model.Evaluate(xd, down, nullptr);
      // J is stored channel by channel, so slot s of channel k is at k times the slot count plus
      // s.
      for (std::size_t k = 0; k < n; k += 7)
        EXPECT_NEAR(J[k * slots.Count() + s], (up[k] - down[k]) / (2 * h),
                    1e-5 * (std::fabs(J[k * slots.Count() + s]) + 1))
            << "slot " << s << " channel " << k << " periodic " << periodic;
    }
  }
}

// Exact simulated histograms (the expected counts, no draw): the fit must
// come back to the truth, up to what the simulator's finer grid differs by.
struct ExactCase {
  std::string name;
  test::DecaySimulation sim;
  // Whether the fit gets a scatter term as well.
  bool scatter = false;
  double tolerance;          // relative, on the lifetimes
  double background = 0.05;  // absolute, counts per channel
  // Upper bound on the deviance per degree of freedom. Counting noise would bring it to about 1,
  // so values this small show that only the grid mismatch is left.
  double devianceDof = 0.01;
};

std::vector<ExactCase> ExactCases() {
  std::vector<ExactCase> cases;
  test::DecaySimulation one;
  one.channels = 512;
  cases.push_back({"one exponential, single pulse", one, false, 2e-3});
  // Later cases are copies of the first, so its channel count and the simulator's defaults carry
  // over unless they are set again.
  test::DecaySimulation two = one;
  two.lifetimesNs = {4.0, 1.0};
  two.amplitudes = {0.3, 0.7};
  two.background = 5;
  two.shiftNs = 0.037;
  two.repetitionRateMHz = 20;  // 50 ns apart, the window is 25.6 ns
  cases.push_back({"two exponentials, periodic, background and shift", two, false, 3e-3});
  test::DecaySimulation three = one;
  three.channels = 1024;
  three.lifetimesNs = {8.0, 2.5, 0.8};
  three.amplitudes = {0.2, 0.3, 0.5};
  three.decayCounts = 1e8;
  three.background = 2;
  // The looser last bound goes with the 1e8 counts: a relative mismatch d in a channel of m counts
  // adds about m d² to the deviance, so the same mismatch weighs more as the counts grow.
  cases.push_back({"three exponentials", three, false, 5e-3, 0.3, 0.2});
  test::DecaySimulation scattered = one;
  scattered.scatterFraction = 0.05;
  scattered.irfBackground = 3;
  cases.push_back({"scatter and a response with a baseline", scattered, true, 3e-3});
  test::DecaySimulation tails = one;
  tails.channels = 400;          // a 20 ns window
  tails.lifetimesNs = {10.0};    // 8 % of each pulse is left when the next comes
  tails.repetitionRateMHz = 40;  // 25 ns apart
  tails.background = 1;
  // The background is hardly told from the tails here (its error is ~9).
  cases.push_back({"a lifetime near the period, where earlier pulses add in", tails, false, 2e-3, 0.5});
  return cases;
}

TEST(Reconvolution, TakesTheTailsOfEarlierPulsesOnlyWithARepetitionRate) {
  test::DecaySimulation sim;
  sim.channels = 400;
  sim.lifetimesNs = {10.0};
  // At 25 ns between pulses, e^-2.5 = 0.082 of a pulse is left after one period and e^-5 = 0.007
  // after two, about 0.089 over all earlier pulses.
  sim.repetitionRateMHz = 40;
  sim.background = 1;
  sim.poisson = false;
  ReconvolutionInput in = InputOf(sim);
  // InputOf has copied the simulation's rate, so it must be cleared to get the single-pulse model
  // on the same histograms.
  in.repetitionRateMHz.reset();
  const ReconvolutionResult single = FitReconvolution(in);
  EXPECT_FALSE(single.repetitionRateMHz);
  in.repetitionRateMHz = 40;
  const ReconvolutionResult periodic = FitReconvolution(in);
  EXPECT_EQ(periodic.repetitionRateMHz, 40.0);
  EXPECT_NEAR(periodic.lifetimesNs[0], 10.0, 0.02);
  // Without the rate the earlier pulses' tails are taken for background
  // and a faster decay.
  EXPECT_LT(single.lifetimesNs[0], 9.0);
  EXPECT_GT(single.background, 10 * sim.background);
  EXPECT_GT(single.deviance, 100 * periodic.deviance);
}

TEST(Reconvolution, RecoversTheTruthOfExactHistograms) {
  for (const ExactCase& c : ExactCases()) {
    test::DecaySimulation sim = c.sim;
    sim.poisson = false;
    ReconvolutionInput in = InputOf(sim);
    in.scatter = c.scatter;
    // A known response baseline is handed over instead of being estimated, so an error in the
    // estimate cannot shift the recovered values.
    if (sim.irfBackground > 0) in.irfBaseline = sim.irfBackground;
    const ReconvolutionResult r = FitReconvolution(in);
    ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged) << c.name << ": " << r.error;
    double sumA = 0;
    for (double a : sim.amplitudes) sumA += a;
    // Compared by index: the cases list their lifetimes longest first, and the fit has to return
    // them in that order.
    for (std::size_t j = 0; j < sim.lifetimesNs.size(); ++j) {
      EXPECT_NEAR(r.lifetimesNs[j], sim.lifetimesNs[j], c.tolerance * sim.lifetimesNs[j])
          << c.name << " tau" << j;
      // The fit's amplitudes sum to 1, so the true ones are divided by their sum. The bound is
      // absolute, 0.02 for a tolerance of 2e-3.
      EXPECT_NEAR(r.amplitudes[j], sim.amplitudes[j] / sumA, 10 * c.tolerance) << c.name << " a" << j;
    }
    EXPECT_NEAR(r.shiftNs, sim.shiftNs, 0.005) << c.name;
    EXPECT_NEAR(r.background, sim.background, c.background) << c.name;
    EXPECT_EQ(r.repetitionRateMHz, sim.repetitionRateMHz) << c.name;
    EXPECT_LT(*r.devianceDof, c.devianceDof) << c.name;
  }
}

ReconvolutionInput SmallInput() {
  test::DecaySimulation sim;
  sim.channels = 256;
  sim.lifetimesNs = {2.0};
  sim.decayCounts = 1e5;
  sim.background = 1;
  return InputOf(sim);
}

TEST(Reconvolution, RefusesWhatCannotBeFittedAndSaysWhy) {
  struct Row {
    std::string name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    void (*spoil)(ReconvolutionInput&);
    std::string words;  // part of the message
  };
  // Each row breaks one condition of an otherwise valid input of 256 channels, a 12.8 ns window.
  // The 80 MHz row has a period of 12.5 ns, just short of that window.
  const std::vector<Row> rows = {
      {"lengths differ", [](ReconvolutionInput& in) { in.irf.pop_back(); }, "channels"},
      {"no width", [](ReconvolutionInput& in) { in.channelWidthNs = 0; }, "channel width"},
      {"four exponentials", [](ReconvolutionInput& in) { in.exponentials = 4; }, "exponentials"},
      {"range beyond the end",
       [](ReconvolutionInput& in) {
         // The last channel is inclusive, so 256 is one past the end of channels 0 to 255.
         in.range = ChannelRange{10, 256};
       },
       "range"},
      {"range too short",
       [](ReconvolutionInput& in) {
         // Channels 10 to 13 are inside the histogram but only four in number.
         in.range = ChannelRange{10, 13};
       },
       "at least"},
      {"flat response", [](ReconvolutionInput& in) { in.irf.assign(in.irf.size(), 3.0); }, "baseline"},
      {"period shorter than the window", [](ReconvolutionInput& in) { in.repetitionRateMHz = 80; }, "period"},
      {"non-finite count", [](ReconvolutionInput& in) { in.decay[7] = NAN; }, "Channel 7"},
      {"starts not one per exponential",
       [](ReconvolutionInput& in) {
         in.start.lifetimesNs = {1, 2};
       },
       "one starting lifetime"},
  };
  for (const Row& row : rows) {
    // A fresh input for each row, so one fault cannot mask the next.
    ReconvolutionInput in = SmallInput();
    row.spoil(in);
    const ReconvolutionResult r = FitReconvolution(in);
    EXPECT_EQ(r.outcome, ReconvolutionOutcome::Refused) << row.name;
    EXPECT_NE(r.error.find(row.words), std::string::npos) << row.name << ": " << r.error;
    // A refusal comes back as a result with a message and no lifetimes, so callers must look at
    // the outcome before indexing them.
    EXPECT_TRUE(r.lifetimesNs.empty()) << row.name;
  }
}

TEST(Reconvolution, FitsOnlyTheChannelsOfItsRangeAndReportsThem) {
  ReconvolutionInput in = SmallInput();
  const auto range = ChannelsWithin(1.0, 10.0, in.channelWidthNs, in.decay.size());
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, 20u);  // the first centre at or after 1 ns: 20.5 channel widths
  // The centre of channel 199 is 9.975 ns and that of channel 200 is 10.025 ns, past the limit.
  // Both ends count, which makes 180 channels.
  EXPECT_EQ(range->last, 199u);
  in.range = range;
  // Ten times the counts of the whole decay in one channel, so any use of it would pull the fit
  // far off.
  in.decay[5] = 1e6;  // outside the range: must not matter
  const ReconvolutionResult r = FitReconvolution(in);
  ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged);
  EXPECT_EQ(r.n, 180u);
  // The fitted curve covers the range only, so its indices are not those of the full histogram.
  EXPECT_EQ(r.fitted.size(), 180u);
  EXPECT_NEAR(r.lifetimesNs[0], 2.0, 0.05);
  // The histogram ends at 12.8 ns, so no channel centre falls in this interval and there is no
  // range to return.
  EXPECT_FALSE(ChannelsWithin(20.0, 30.0, in.channelWidthNs, in.decay.size()));
}

TEST(Reconvolution, WarnsOfFewCountsAndOfALifetimeBeyondTheWindow) {
  test::DecaySimulation sim;
  sim.channels = 256;  // a 12.8 ns window
  sim.lifetimesNs = {40.0};
  sim.decayCounts = 3000;
  sim.background = 0.5;
  const ReconvolutionResult r = FitReconvolution(InputOf(sim));
  EXPECT_TRUE(Warns(r, "fewer than 10^4")) << testing::PrintToString(r.warnings);
  EXPECT_TRUE(Warns(r, "longer than the fit window")) << testing::PrintToString(r.warnings);
  EXPECT_FALSE(Warns(r, "shorter than the channel width"));
}

TEST(DecayEstimator, TextRoundTrips) {
  for (DecayEstimator e : {DecayEstimator::Poisson, DecayEstimator::Pearson, DecayEstimator::Neyman})
    EXPECT_EQ(DecayEstimatorFromText(DecayEstimatorText(e)), e);
  EXPECT_EQ(DecayEstimatorText(DecayEstimator::Neyman), "neyman");
  // The capitalised name is not accepted, so callers have to pass the text exactly as
  // DecayEstimatorText gives it.
  EXPECT_FALSE(DecayEstimatorFromText("Poisson"));
  EXPECT_FALSE(DecayEstimatorFromText(""));
}

TEST(Reconvolution, WarnsOfAModelThatMissesAndOfLifetimesItCannotTellApart) {
  test::DecaySimulation two;
  two.channels = 512;
  two.lifetimesNs = {5.0, 1.0};
  two.amplitudes = {0.5, 0.5};
  two.background = 2;
  // One exponential for two: the residuals say so.
  const ReconvolutionResult one = FitReconvolution(InputOf(two, 1));
  EXPECT_GT(*one.pearsonChi2r, 1.3);
  EXPECT_TRUE(Warns(one, "above 1.3")) << testing::PrintToString(one.warnings);
  EXPECT_LT(*one.runsP, 1e-3);
  // Misfit leaves neighbouring residuals with the same sign, which makes few, long runs and pulls
  // this statistic below the 2 of independent residuals.
  EXPECT_LT(*one.durbinWatson, 1.5);
  // Two for two: no such warning, residuals without pattern.
  const ReconvolutionResult right = FitReconvolution(InputOf(two, 2));
  EXPECT_FALSE(Warns(right, "above 1.3")) << testing::PrintToString(right.warnings);
  // Durbin-Watson is about 2 (1 - r), with r the lag-1 autocorrelation, so 2 ± 0.3 here and 0 ±
  // 0.15 below ask for about the same thing.
  EXPECT_NEAR(*right.durbinWatson, 2, 0.3);
  EXPECT_NEAR(*right.lag1Autocorrelation, 0, 0.15);
  // Lifetimes 10 % apart at 10^4 counts cannot be told apart.
  test::DecaySimulation close = two;
  close.lifetimesNs = {2.2, 2.0};
  close.decayCounts = 1e4;
  close.background = 0.5;
  const ReconvolutionResult blurred = FitReconvolution(InputOf(close, 2));
  EXPECT_TRUE(Warns(blurred, "are correlated")) << testing::PrintToString(blurred.warnings);
  // A decay far faster than a channel: the lifetime runs to its bound.
  test::DecaySimulation flash = two;
  // A hundredth of the 0.05 ns channel: practically the whole decay stays in the channel of its
  // excitation, and the histogram hardly changes with the lifetime any more.
  flash.lifetimesNs = {0.0005};
  flash.amplitudes = {1};
  const ReconvolutionResult fast = FitReconvolution(InputOf(flash, 1));
  EXPECT_TRUE(Warns(fast, "ended at a bound")) << testing::PrintToString(fast.warnings);
  EXPECT_TRUE(Warns(fast, "shorter than the channel width")) << testing::PrintToString(fast.warnings);
}

TEST(Reconvolution, StopsWhenTheProgressCallbackSaysSoAndReportsEachIteration) {
  test::DecaySimulation sim;
  sim.channels = 256;
  sim.lifetimesNs = {2.0};
  sim.decayCounts = 1e5;
  sim.background = 1;
  ReconvolutionInput in = InputOf(sim, 1);
  std::vector<int> seen;
  in.progress = [&](int iteration, double objective) {
    EXPECT_TRUE(std::isfinite(objective));
    seen.push_back(iteration);
    // Returning false asks for a stop; the single entry in seen shows that the callback is not
    // called again afterwards.
    return false;
  };
  const ReconvolutionResult r = FitReconvolution(in);
  EXPECT_EQ(r.outcome, ReconvolutionOutcome::Stopped);
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(r.iterations, 1);
  EXPECT_EQ(ReconvolutionOutcomeText(r.outcome), "stopped");
}

TEST(Reconvolution, GivesTheSameBitsOnAnyNumberOfThreads) {
  test::DecaySimulation sim;
  sim.channels = 512;
  sim.lifetimesNs = {4.0, 1.0};
  sim.amplitudes = {0.5, 0.5};
  sim.background = 2;
  sim.repetitionRateMHz = 20;
  const ReconvolutionInput in = InputOf(sim, 2);
  SetPassThreads(1);
  const ReconvolutionResult one = FitReconvolution(in);
  SetPassThreads(4);
  const ReconvolutionResult four = FitReconvolution(in);
  // Set back before the ASSERT, which returns on failure and would otherwise leave four threads in
  // force for later tests.
  SetPassThreads(0);
  ASSERT_EQ(one.outcome, ReconvolutionOutcome::Converged);
  // Compared for equality, not closeness: partial sums must be combined in an order that does not
  // depend on the thread count, since a difference in the last bit can grow over the iterations.
  EXPECT_EQ(one.lifetimesNs, four.lifetimesNs);
  EXPECT_EQ(one.rawAmplitudes, four.rawAmplitudes);
  EXPECT_EQ(one.shiftChannels, four.shiftChannels);
  EXPECT_EQ(one.deviance, four.deviance);
  EXPECT_EQ(one.iterations, four.iterations);
}

}  // namespace
}  // namespace morlan
