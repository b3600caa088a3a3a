// The global decay fit against an independent SciPy fit of the same
// series (tools/global_fit_reference.py): the same optimum, the same errors.
#include <gtest/gtest.h>

#include <cmath>

#include "fitting/global_decay_fit.h"
#include "global_fit_reference.h"

namespace morlan {
namespace {

// Rebuilds each stored case as a fit input, runs the fit and holds its constants, errors, first
// lifetime, deviance and per-curve background and shift to the stored figures. The relative
// tolerances are multiplied by the reference value: 1e-4 on a constant of 5e9 allows 5e5.
constexpr double kConstantTol = 1e-4;  // relative
constexpr double kErrorTol = 1e-3;     // relative: SciPy's errors come from differences
constexpr double kDevianceTol = 1e-7;  // relative

TEST(GlobalFitAgreement, TheConstantsAgreeWithAnIndependentSciPyFit) {
  for (const global_fit_reference::Case& c : global_fit_reference::kCases) {
    // Made anew for each case, so curves do not pile up; no starting constants are taken from the
    // reference.
    GlobalDecayInput in;
    in.channelWidthNs = c.channelWidthNs;
    in.model = c.model;
    in.probeConcentration = c.probeConcentration;
    for (std::size_t i = 0; i < c.concentrations.size(); ++i)
      in.curves.push_back({c.concentrations[i], c.decays[i], c.irfs[i]});
    const GlobalDecayResult r = FitGlobalDecays(in);
    ASSERT_EQ(r.outcome, ReconvolutionOutcome::Converged) << c.name << r.error;
    // A failed ASSERT ends the whole test, later cases included; this one guards the indexing
    // below.
    ASSERT_EQ(static_cast<std::size_t>(r.constantCount), c.constants.size()) << c.name;
    for (std::size_t k = 0; k < c.constants.size(); ++k) {
      // The fit's constants start at slot 1, the reference's at 0.
      EXPECT_NEAR(r.constants[k + 1], c.constants[k], kConstantTol * c.constants[k])
          << c.name << " " << k + 1;
      ASSERT_TRUE(r.stderrs[k + 1].has_value()) << c.name;
      EXPECT_NEAR(*r.stderrs[k + 1], c.errors[k], kErrorTol * c.errors[k]) << c.name << " " << k + 1;
    }
    EXPECT_NEAR(r.lifetimesNs[0], c.lifetimeNs, kConstantTol * c.lifetimeNs) << c.name;
    EXPECT_NEAR(*r.stderrLifetimesNs[0], c.lifetimeError, kErrorTol * c.lifetimeError) << c.name;
    EXPECT_NEAR(r.deviance, c.deviance, kDevianceTol * c.deviance) << c.name;
    for (std::size_t i = 0; i < r.curves.size(); ++i) {
      // The added 1 keeps the tolerance above zero: background 0 allows 1e-4, 99 allows 1e-2.
      EXPECT_NEAR(r.curves[i].background, c.backgrounds[i], 1e-4 * (1 + c.backgrounds[i]))
          << c.name << " " << i;
      // Scaled by the channel width, since a tolerance relative to the shift would vanish at shift
      // 0.
      EXPECT_NEAR(r.curves[i].shiftNs, c.shiftsNs[i], 1e-4 * c.channelWidthNs) << c.name << " " << i;
    }
  }
}

}  // namespace
}  // namespace morlan
