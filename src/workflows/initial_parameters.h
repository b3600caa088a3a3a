// What the analysis commands hand an analyzer from the parameter panel:
// the initial constants of the model's parameter slots, their fixed flags
// and their positivity flags.
#pragma once

#include <cstdint>
#include <optional>

#include "core/worksheet.h"
#include "fitting/analyzer_base.h"

namespace morlan {

struct InitialParameters {
  std::int32_t count = 0;               // parameter slots in use
  double p1 = 0, p2 = 0, p3 = 0;        // initial constants; 0 for a slot the model does not use
  std::int32_t f1 = 0, f2 = 0, f3 = 0;  // 1: the slot is held fixed

  bool operator==(const InitialParameters&) const = default;
};

// The decay-curve layout by ws.Model from ws.input, FixKq2 and FixF:
//   1: kq2 (fixed by FixKq2);  2, 6, 10: K, kq1, kq2;  3, 7: K, kq2 (kq2
//   fixed by FixKq2);  4, 8, 11: K, kq1;  12: F (FixF), kq1, kq2 (FixKq2);
//   13: F (FixF), kq1.
// Nothing for models 5 and 9, which have no decay-curve form, or for a
// number outside 1..13.
std::optional<InitialParameters> DecayInitialParameters(const Worksheet& ws);

// The Stern-Volmer layout by ws.Model:
//   1: kq2 (FixKq2);  2, 6, 10: K, kq1, kq2 (FixKq2);  3, 7: K, kq2
//   (FixKq2);  4, 8, 11: K, kq1;  5, 9: K;  12: F (FixF), kq1, kq2
//   (FixKq2);  13: F (FixF), kq1.
// Nothing for a number outside 1..13.
std::optional<InitialParameters> SternVolmerInitialParameters(const Worksheet& ws);

// setInitialParameter, setFixation and setAboveZero(1, 1, 1), in this
// order. The analyzer's log mode must be set before.
void HandOver(AnalyzerBase& analyzer, const InitialParameters& p);

}  // namespace morlan
