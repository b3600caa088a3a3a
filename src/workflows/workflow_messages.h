// The message texts of the analysis commands and their sheet and panel
// readers.
#pragma once

#include <string>
#include <string_view>

namespace morlan {

inline constexpr char kBlankCellsMessage[] = "Please input value(s) in blank cell(s).";
inline constexpr char kNormalizeFirstMessage[] = "Please Normalize the data.";
inline constexpr char kTwoSiteThreeComponentMessage[] =
    "We cannot analyze 3 component data with 2-site model.";
inline constexpr char kZeroConcentrationFirstMessage[] =
    "Please input the 0moldm-3 data in the left of column.";
inline constexpr char kIntensityDataMessage[] = "You must input intensity data.";
inline constexpr char kProbeConcentrationMessage[] = "Please Input Cp value above zero.";

// A second fit asked for while one runs (the fit lets commands in).
inline constexpr char kFitRunningMessage[] = "An analysis is running. Please wait until it ends.";
// A fitting-region threshold that would give the decay plot no height.
inline constexpr char kFitRegionMessage[] = "Please input the Fitting Region value above 0 and below 1.";
// A number that overflowed or has no value somewhere in a command.
inline constexpr char kArithmeticMessage[] =
    "An arithmetic error occurred in the calculation.\r\n"
    "Please check the data and the initial parameters.";

// A parameter field, named by its document key, whose text reads as an
// infinite number: "The value of K is not a finite number.".
std::string NonFiniteFieldMessage(std::string_view key);

// A decay-curve command for a model without a decay-curve form (5, 9).
std::string NoDecayFormMessage(int model);

// A Component cell that is not 1, 2 or 3, in sheet column `column`.
std::string ComponentRangeMessage(int column);
// Amplitudes of sheet column `column` whose sum is 0.
std::string ZeroAmplitudeSumMessage(int column);

}  // namespace morlan
