#include "core/concentration_unit.h"

namespace morlan {

std::string ConcentrationUnitText(ConcentrationUnit unit) {
  switch (unit) {
    case ConcentrationUnit::mM:
      return "mM";
    case ConcentrationUnit::uM:
      return "µM";
    case ConcentrationUnit::M:
      break;
  }
  return "M";
}

std::optional<ConcentrationUnit> ConcentrationUnitFromText(const std::string& text) {
  if (text == "M") return ConcentrationUnit::M;
  if (text == "mM") return ConcentrationUnit::mM;
  if (text == "µM" || text == "uM") return ConcentrationUnit::uM;
  return std::nullopt;
}

double ConcentrationFactor(ConcentrationUnit unit) {
  switch (unit) {
    case ConcentrationUnit::mM:
      return 1e3;
    case ConcentrationUnit::uM:
      return 1e6;
    case ConcentrationUnit::M:
      break;
  }
  return 1;
}

}  // namespace morlan
