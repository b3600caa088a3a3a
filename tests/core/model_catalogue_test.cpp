#include "core/model_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace morlan {
namespace {

constexpr AnalysisMethod kMethods[] = {AnalysisMethod::Decay, AnalysisMethod::SternVolmer};

TEST(ModelCatalogue, MasksAreTheResultQuantitiesOfEachModel) {
  // Bits: 1 K or F, 2 kq1, 4 kq2, 8 kq22, 16 r; index 0 is no model.
  const std::array<std::int16_t, kModelCount + 1> decay = {0, 4, 7, 5, 3, 0, 23, 21, 19, 0, 23, 19, 13, 5};
  const std::array<std::int16_t, kModelCount + 1> sternVolmer = {0,  4,  7,  5,  3,  1,  23,
                                                                 21, 19, 17, 23, 19, 13, 5};
  EXPECT_EQ(ModelMasks(AnalysisMethod::Decay), decay);
  EXPECT_EQ(ModelMasks(AnalysisMethod::SternVolmer), sternVolmer);
}

TEST(ModelCatalogue, RowsAreNumberedInOrderAndGroupsAreRuns) {
  std::set<ModelGroup> closed;
  for (int m = 1; m <= kModelCount; ++m) {
    const ModelEntry& e = kModels[static_cast<std::size_t>(m - 1)];
    EXPECT_EQ(e.number, m);
    // The main window lays a group's options out under one caption.
    if (m > 1 && kModels[static_cast<std::size_t>(m - 2)].group != e.group)
      closed.insert(kModels[static_cast<std::size_t>(m - 2)].group);
    EXPECT_FALSE(closed.contains(e.group)) << "model " << m << " reopens a group";
    EXPECT_EQ(IsTwoSite(m), e.group == ModelGroup::TwoSite);
  }
  EXPECT_EQ(FindModel(0), nullptr);
  EXPECT_EQ(FindModel(kModelCount + 1), nullptr);
}

// Each slot has its own panel field and its own result column, its check
// box is the one named for its field, and the mask shows exactly the
// slots' columns plus r where K is a sphere-of-action volume.
TEST(ModelCatalogue, SlotsAgreeWithMasksFieldsAndHolds) {
  for (int m = 1; m <= kModelCount; ++m) {
    const ModelEntry& e = kModels[static_cast<std::size_t>(m - 1)];
    for (const AnalysisMethod method : kMethods) {
      SCOPED_TRACE("model " + std::to_string(m) + (method == AnalysisMethod::Decay ? " decay" : " SV"));
      const int count = ConstantCount(m, method);
      EXPECT_EQ(count, method == AnalysisMethod::Decay && !e.decayForm ? 0 : e.constantCount);
      std::set<PanelField> fields;
      std::set<int> columns;
      int bits = 0;
      bool hasK = false;
      for (int k = 1; k <= count; ++k) {
        const ModelSlot& slot = SlotOf(m, method, k);
        EXPECT_TRUE(fields.insert(slot.field).second) << "slot " << k;
        EXPECT_TRUE(columns.insert(ResultColumn(slot.result)).second) << "slot " << k;
        bits |= MaskBit(slot.result);
        hasK = hasK || slot.result == ModelConstant::K;
        const SlotHold hold = Hold(slot, method);
        if (hold == SlotHold::FixF) {
          EXPECT_EQ(slot.field, PanelField::F);
        }
        if (hold == SlotHold::FixKq2) {
          EXPECT_EQ(slot.field, PanelField::kq2);
        }
        EXPECT_EQ(slot.field == PanelField::F, slot.result == ModelConstant::F);
      }
      EXPECT_EQ(FindSlot(m, method, count + 1), nullptr);
      EXPECT_TRUE(!e.radius || hasK || count == 0) << "r is computed from K";
      const int expected = count == 0 ? 0 : bits | (e.radius ? kMaskR : 0);
      EXPECT_EQ(ModelMask(m, method), expected);
    }
  }
}

// The lblkq1 caption gives the unit of what is typed into kq1, and K, F
// and kq2 carry one unit each wherever they appear.
// A constant goes by one name: the label of the field it is typed into
// reads that name and its unit, and both reports name it alike.
TEST(ModelCatalogue, EachConstantCarriesOneNameInTheReportsAndThePanelLabels) {
  for (int m = 1; m <= kModelCount; ++m) {
    for (int k = 1; k <= ConstantCount(m, AnalysisMethod::SternVolmer); ++k) {
      const ModelSlot& slot = SlotOf(m, AnalysisMethod::SternVolmer, k);
      const std::string unit = slot.unit;
      std::string name = slot.sternVolmerLabel;
      name = name.substr(0, name.size() - 2);  // without " :"
      EXPECT_EQ(std::string(slot.decayLabel), slot.sternVolmerLabel) << m;
      switch (slot.field) {
        case PanelField::kq1:
          EXPECT_EQ(std::string(Kq1Caption(m)), name + "/" + unit) << m;
          break;
        case PanelField::kq2:
          EXPECT_EQ(std::string(Kq2Caption(m)), name + "/" + unit) << m;
          break;
        case PanelField::K:
          EXPECT_EQ(unit, "M-1") << m;
          break;
        case PanelField::F:
          EXPECT_EQ(unit, "") << m;
          break;
        default:
          ADD_FAILURE() << m;
      }
    }
  }
}

}  // namespace
}  // namespace morlan
