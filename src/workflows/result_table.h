// The result table: the view of the results store in the main window.
#pragma once

#include <string>

#include "core/worksheet.h"

namespace morlan {

// The method of a row fitted to the raw decays of every concentration at
// once ("Global Analysis of Raw Decays"): its constants are the decay
// law's, so it shows them by the decay mask. A .mrl document keeps only
// the other rows; the project file (.mrlz) keeps these too.
inline constexpr char kRawMethod[] = "Raw";
// Whether a .mrl document keeps the row: every row but the "Raw" ones.
bool KeptInDocument(const ResultRecord& rec);
// The rows in use (1..ResultRowEnd-1) a .mrl document leaves out.
int RowsLeftOutOfDocument(const Worksheet& ws);

// Rebuilds every result cell from Results, ResultRowEnd and AssessmentMode:
// rows 1..ResultRowEnd-1 show method, model, the constants their method's
// mask names ("#.###e+##"), R2 ("#.#####") or Se ("####0.###"), the verdict
// and r ("##.##"). Also rewrites the column-6 heading. A "Raw" row takes
// the decay mask; a row whose method is none of "Decay", "SV" and "Raw"
// uses the mask of the row before it; a model outside 0..13 has mask 0.
// The cursor mark is not drawn.
void RedrawResult(Worksheet& ws);

// Rows 1..ResultRowEnd-1 of the results store as CSV (core/csv_text.h)
// under a header row: the table's columns with both R2 and Se, every
// number in full precision, a constant only where the table shows it.
std::string ResultTableCsv(const Worksheet& ws);

// Writes ">" into column 0 of row ResultCursor.
void MarkResultCursor(Worksheet& ws);

// Interaction radius in nm: (s^3 + 3 K / 7.567461992)^(1/3), 0 when the sum
// is not positive. 7.567461992 is 4 pi N_A in units of 1e24 per mole, so r
// is the radius of the sphere of radius s enlarged by the volume K / N_A.
double CalcRadius(double K, double s);

}  // namespace morlan
