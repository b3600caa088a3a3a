/*
 * Checks that M, mM and µM turn into text and back, and that the factor counts how many of the
 * unit make one molar, as in 1 M = 1e3 mM.
 */
#include "core/concentration_unit.h"

#include <gtest/gtest.h>

namespace morlan {
namespace {

TEST(ConcentrationUnit, ReadsBackItsTextAndScalesFromMolar) {
  struct Row {
    ConcentrationUnit unit;
    const char* text;
    double factor;
  };
  for (const Row r : {Row{ConcentrationUnit::M, "M", 1}, Row{ConcentrationUnit::mM, "mM", 1e3},
                      Row{ConcentrationUnit::uM, "µM", 1e6}}) {
    EXPECT_EQ(ConcentrationUnitText(r.unit), r.text);
    EXPECT_EQ(ConcentrationUnitFromText(r.text), r.unit);
    EXPECT_EQ(ConcentrationFactor(r.unit), r.factor);
  }
  EXPECT_EQ(ConcentrationUnitFromText("uM"), ConcentrationUnit::uM);
  // Case matters: "mM" is a unit, "mm" is not.
  EXPECT_EQ(ConcentrationUnitFromText("mm"), std::nullopt);
  EXPECT_EQ(ConcentrationUnitFromText(""), std::nullopt);
}

}  // namespace
}  // namespace morlan
