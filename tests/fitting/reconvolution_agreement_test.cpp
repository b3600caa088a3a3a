// The reconvolution fit against an independent one written with SciPy
// (tools/reconvolution_reference.py), on the histograms that tool made.
#include <gtest/gtest.h>

#include <cmath>

#include "fitting/reconvolution.h"
#include "reconvolution_reference.h"

namespace morlan {
namespace {

// Refits each reference case with FitReconvolution and holds the result to the values stored
// beside its histograms, from the lifetimes and their standard errors to the deviance. A case
// carries both the fit's input and its expected output, so a single loop serves them all. A case
// that does not converge ends the test at once, before its lifetimes are indexed.
constexpr double kLifetimeTol = 1e-4;   // relative
constexpr double kAmplitudeTol = 1e-4;  // absolute, amplitudes summing to 1
constexpr double kErrorTol = 1e-3;      // relative: SciPy's errors come from differences
constexpr double kDevianceTol = 1e-7;   // relative

TEST(ReconvolutionAgreement, LifetimesAmplitudesAndErrorsAgreeWithSciPy) {
  for (const reconvolution_reference::Case& c : reconvolution_reference::kCases) {
    ReconvolutionInput in;
    in.decay = c.decay;
    in.irf = c.irf;
    in.channelWidthNs = c.channelWidthNs;
    in.exponentials = c.exponentials;
    // A rate of zero or less means the case has none, so the input's own rate is left untouched.
    if (c.repetitionRateMHz > 0) in.repetitionRateMHz = c.repetitionRateMHz;
    in.estimator = *DecayEstimatorFromText(c.estimator);
    in.scatter = c.scatter;
    in.range = ChannelRange{static_cast<std::size_t>(c.first), static_cast<std::size_t>(c.last)};
    const ReconvolutionResult r = FitReconvolution(in);
    ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged) << c.name << ": " << r.error;
    // Scaling by 1 + value makes the bound absolute near zero, where a relative one would demand
    // equality, and relative for large values.
    EXPECT_NEAR(r.irfBaseline, c.irfBaseline, 1e-9 * (1 + c.irfBaseline)) << c.name;
    // Components are matched by index, so the reference has to list them in the order the fit
    // returns them.
    for (std::size_t j = 0; j < c.lifetimesNs.size(); ++j) {
      EXPECT_NEAR(r.lifetimesNs[j], c.lifetimesNs[j], kLifetimeTol * c.lifetimesNs[j])
          << c.name << " tau" << j + 1;
      EXPECT_NEAR(r.amplitudes[j], c.amplitudes[j], kAmplitudeTol) << c.name << " a" << j + 1;
      ASSERT_TRUE(r.stderrs.lifetimesNs[j]) << c.name;
      EXPECT_NEAR(*r.stderrs.lifetimesNs[j], c.lifetimeErrors[j], kErrorTol * c.lifetimeErrors[j])
          << c.name << " tau" << j + 1;
    }
    EXPECT_NEAR(r.shiftNs, c.shiftNs, 1e-4 * c.channelWidthNs) << c.name;
    EXPECT_NEAR(r.background, c.background, 1e-4 * (1 + c.background)) << c.name;
    EXPECT_NEAR(r.scatter, c.scatterCounts, 1e-4 * (1 + c.scatterCounts)) << c.name;
    EXPECT_EQ(r.n, static_cast<std::size_t>(c.last - c.first + 1)) << c.name;
    EXPECT_NEAR(r.deviance, c.deviance, kDevianceTol * c.deviance) << c.name;
  }
}

}  // namespace
}  // namespace morlan
