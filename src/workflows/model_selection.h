// Model selection and the other choices of the parameter panel.
#pragma once

#include "core/worksheet.h"

namespace morlan {

// The model-selection action: for m in 1..13 records Model, relabels
// lblkq1 and switches txtkq1, txtkq2, txtK and txtF on or off for that
// model. Field texts, results and Normalized stay. Nothing for other m.
void SelectModel(Worksheet& ws, int m);

// What a document or Restore does: the action, and the option marked as
// selected (only for a model that has an option).
void SelectModelAndOption(Worksheet& ws, int m);

// Check1 "Fix kq2 value (Stern-Volmer Only)" and Check2 "Fix F value"
// clicked: the box's new value (0 or 1) becomes FixKq2 or FixF.
void Check1_Click(Worksheet& ws, int value);
void Check2_Click(Worksheet& ws, int value);

// "All" (index 0) gives FitRegionMode 1, "≧" (index 1) gives 2.
void opnFitRegion_Click(Worksheet& ws, int index);

}  // namespace morlan
