// The thirteen quenching models as the rest of the program knows them: the
// constants of each model slot by slot, the panel field each starts from,
// the result constant it is stored as, its unit and report labels, which
// check box holds it fixed; whether the model has a decay-curve form, a
// radius and two sites. The masks, the panel states, the initial
// parameters, the report tables and Restore's targets are all read from
// this one table; a fourteenth model is one more row of kModels.
//
// The formulas themselves live with the analyzers (fitting/); this table
// only says what goes in and what comes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/worksheet.h"

namespace morlan {

// A constant as the results know it: the analyzers' getters and the result
// columns "K or F" (K and F), kq1, kq2 and kq22.
enum class ModelConstant : std::uint8_t { K, F, kq1, kq2, kq22 };

// "K", "F", "kq1", "kq2", "kq22".
constexpr const char* ConstantName(ModelConstant c) {
  switch (c) {
    case ModelConstant::K:
      return "K";
    case ModelConstant::F:
      return "F";
    case ModelConstant::kq1:
      return "kq1";
    case ModelConstant::kq2:
      return "kq2";
    case ModelConstant::kq22:
      break;
  }
  return "kq22";
}

// The result-table column of a constant: 2 "K or F", 3 kq1, 4 kq2, 5 kq22.
constexpr int ResultColumn(ModelConstant c) {
  switch (c) {
    case ModelConstant::K:
    case ModelConstant::F:
      return 2;
    case ModelConstant::kq1:
      return 3;
    case ModelConstant::kq2:
      return 4;
    case ModelConstant::kq22:
      break;
  }
  return 5;
}

// The mask bit of a constant: one bit per result column.
constexpr int MaskBit(ModelConstant c) { return 1 << (ResultColumn(c) - 2); }
static_assert(MaskBit(ModelConstant::F) == kMaskKorF && MaskBit(ModelConstant::kq1) == kMaskKq1 &&
              MaskBit(ModelConstant::kq2) == kMaskKq2 && MaskBit(ModelConstant::kq22) == kMaskKq22);

enum class AnalysisMethod : std::uint8_t { Decay, SternVolmer };

// The check box that holds a slot fixed when it is ticked.
enum class SlotHold : std::uint8_t { None, FixKq2, FixF };

enum class ModelGroup : std::uint8_t { Dynamic, OneStep, MultiStep, TwoSite };

// The caption the main window shows over the group's options.
constexpr const char* GroupCaption(ModelGroup g) {
  switch (g) {
    case ModelGroup::Dynamic:
      return "Dynamic Quenching";
    case ModelGroup::OneStep:
      return "1-step Quenching";
    case ModelGroup::MultiStep:
      return "Multi-step Quenching";
    case ModelGroup::TwoSite:
      break;
  }
  return "Dynamic Quenching(2 site)";
}

// One parameter slot of a model.
struct ModelSlot {
  PanelField field;              // where the initial value is typed: K, F, kq1 or kq2
  ModelConstant result;          // what the fitted value is stored as (getter, result column)
  const char* unit;              // of the constant: "M-1", "s-1", "M-1s-1", "" for F
  const char* decayLabel;        // report line label, decay-curve analyzer
  const char* sternVolmerLabel;  // report line label, Stern-Volmer analyzer
  SlotHold decayHold;            // check box that fixes it in a decay-curve fit
  SlotHold sternVolmerHold;      // and in a Stern-Volmer fit
};

struct ModelEntry {
  int number;                          // 1..13, the option "Model n"
  ModelGroup group;                    //
  bool decayForm;                      // false: a Stern-Volmer relation only, no decay curve
  bool radius;                         // K is the volume of a sphere of action: the row shows r
  int constantCount;                   // slots 1..constantCount in use
  std::array<ModelSlot, 3> constants;  // slot k at index k - 1 (not "slots": a Qt macro)
};

namespace catalogue_slots {

using P = PanelField;
using C = ModelConstant;
using H = SlotHold;

inline constexpr ModelSlot kK{P::K, C::K, "M-1", "K :", "K :", H::None, H::None};
inline constexpr ModelSlot kKq1{P::kq1, C::kq1, "s-1", "kq1 :", "kq1 :", H::None, H::None};
inline constexpr ModelSlot kKq2{P::kq2, C::kq2, "M-1s-1", "kq2 :", "kq2 :", H::FixKq2, H::FixKq2};
// "Fix kq2 value (Stern-Volmer Only)" keeps its word in the three-constant
// models: their decay-curve fit always frees kq2.
inline constexpr ModelSlot kKq2FreeInDecay{P::kq2, C::kq2, "M-1s-1", "kq2 :", "kq2 :", H::None, H::FixKq2};
inline constexpr ModelSlot kF{P::F, C::F, "", "F :", "F :", H::FixF, H::FixF};
// The two-site models type their bimolecular constants into the kq1 and
// kq2 fields and store them as kq2 and kq22; each carries the name of its
// result column everywhere (both reports, the statistics, the panel's
// labels), so one constant never goes by two names.
inline constexpr ModelSlot kSite1{P::kq1, C::kq2, "M-1s-1", "kq2 :", "kq2 :", H::None, H::None};
inline constexpr ModelSlot kSite2{P::kq2, C::kq22, "M-1s-1", "kq22 :", "kq22 :", H::FixKq2, H::FixKq2};

}  // namespace catalogue_slots

// Index = model number - 1.
inline constexpr std::array<ModelEntry, kModelCount> kModels = [] {
  using namespace catalogue_slots;
  using G = ModelGroup;
  return std::array<ModelEntry, kModelCount>{{
      {1, G::Dynamic, true, false, 1, {kKq2}},
      {2, G::OneStep, true, false, 3, {kK, kKq1, kKq2FreeInDecay}},
      {3, G::OneStep, true, false, 2, {kK, kKq2}},
      {4, G::OneStep, true, false, 2, {kK, kKq1}},
      {5, G::OneStep, false, false, 1, {kK}},
      {6, G::MultiStep, true, true, 3, {kK, kKq1, kKq2FreeInDecay}},
      {7, G::MultiStep, true, true, 2, {kK, kKq2}},
      {8, G::MultiStep, true, true, 2, {kK, kKq1}},
      {9, G::MultiStep, false, true, 1, {kK}},
      {10, G::MultiStep, true, true, 3, {kK, kKq1, kKq2FreeInDecay}},
      {11, G::MultiStep, true, true, 2, {kK, kKq1}},
      {12, G::TwoSite, true, false, 3, {kF, kSite1, kSite2}},
      {13, G::TwoSite, true, false, 2, {kF, kSite1}},
  }};
}();

// The row of `model`, or nullptr outside 1..13.
constexpr const ModelEntry* FindModel(int model) {
  if (model < 1 || model > kModelCount) return nullptr;
  return &kModels[static_cast<std::size_t>(model - 1)];
}

constexpr bool IsTwoSite(int model) {
  const ModelEntry* e = FindModel(model);
  return e != nullptr && e->group == ModelGroup::TwoSite;
}

constexpr bool HasDecayForm(int model) {
  const ModelEntry* e = FindModel(model);
  return e != nullptr && e->decayForm;
}

// The slots `method` fits: all of them, none in a decay-curve fit of a
// model without a decay form, none for a number outside 1..13.
constexpr int ConstantCount(int model, AnalysisMethod method) {
  const ModelEntry* e = FindModel(model);
  if (e == nullptr || (method == AnalysisMethod::Decay && !e->decayForm)) return 0;
  return e->constantCount;
}

// Slot k (1..ConstantCount) of `model` under `method`, or nullptr.
// ConstantName(slot->result) names it as the result columns do.
constexpr const ModelSlot* FindSlot(int model, AnalysisMethod method, int k) {
  if (k < 1 || k > ConstantCount(model, method)) return nullptr;
  return &FindModel(model)->constants[static_cast<std::size_t>(k - 1)];
}

// The same slot where the caller knows it exists (1 <= k <= ConstantCount);
// an empty slot (no labels, unit "") otherwise. A reference, so callers
// need no pointer check the optimizer cannot see through.
inline constexpr ModelSlot kNoSlot{PanelField::K,  ModelConstant::K, "", "", "",
                                   SlotHold::None, SlotHold::None};
constexpr const ModelSlot& SlotOf(int model, AnalysisMethod method, int k) {
  if (k < 1 || k > ConstantCount(model, method)) return kNoSlot;
  return kModels[static_cast<std::size_t>(model - 1)].constants[static_cast<std::size_t>(k - 1)];
}

constexpr const char* SlotLabel(const ModelSlot& slot, AnalysisMethod method) {
  return method == AnalysisMethod::Decay ? slot.decayLabel : slot.sternVolmerLabel;
}

constexpr SlotHold Hold(const ModelSlot& slot, AnalysisMethod method) {
  return method == AnalysisMethod::Decay ? slot.decayHold : slot.sternVolmerHold;
}

// The result quantities of `model` under `method`: the bits of its
// constants, and kMaskR for a model with a radius; 0 when `method` cannot
// analyse it.
constexpr std::int16_t ModelMask(int model, AnalysisMethod method) {
  const int count = ConstantCount(model, method);
  if (count == 0) return 0;
  int mask = kModels[static_cast<std::size_t>(model - 1)].radius ? kMaskR : 0;
  for (int k = 1; k <= count; ++k) mask |= MaskBit(SlotOf(model, method, k).result);
  return static_cast<std::int16_t>(mask);
}

// The mask table by model number 0..13 (0 holds 0).
constexpr std::array<std::int16_t, kModelCount + 1> ModelMasks(AnalysisMethod method) {
  std::array<std::int16_t, kModelCount + 1> masks{};
  for (int m = 1; m <= kModelCount; ++m) masks[static_cast<std::size_t>(m)] = ModelMask(m, method);
  return masks;
}

// Whether the panel field `field` takes an initial value in `model`.
constexpr bool UsesField(int model, PanelField field) {
  for (int k = 1; k <= ConstantCount(model, AnalysisMethod::SternVolmer); ++k)
    if (FindSlot(model, AnalysisMethod::SternVolmer, k)->field == field) return true;
  return false;
}

// The caption of lblkq1: the two-site models type a bimolecular constant
// into kq1, the first site's, stored and named as kq2.
constexpr const char* Kq1Caption(int model) { return IsTwoSite(model) ? "kq2/M-1s-1" : "kq1/s-1"; }
// The caption of the kq2 field's label: the second site's constant is kq22.
constexpr const char* Kq2Caption(int model) { return IsTwoSite(model) ? "kq22/M-1s-1" : "kq2/M-1s-1"; }

}  // namespace morlan
