// The unit quencher concentrations are shown in. The sheet, the records
// and the documents hold them in M whatever is chosen; only axis titles,
// legends and the figure and CSV exports follow the choice.
#pragma once

#include <optional>
#include <string>

namespace morlan {

enum class ConcentrationUnit { M, mM, uM };

// "M", "mM", "µM".
std::string ConcentrationUnitText(ConcentrationUnit unit);
// The inverse of ConcentrationUnitText ("uM" is read as µM too); nothing
// for any other text.
std::optional<ConcentrationUnit> ConcentrationUnitFromText(const std::string& text);
// Values in the unit per value in M: 1, 1e3, 1e6.
double ConcentrationFactor(ConcentrationUnit unit);

}  // namespace morlan
