// The sheet readers of the analysis commands: they fill the DataColumn
// records and DataCount from the data sheet, each cell by the
// leading-number rule (integers rounded to the nearest, halves to even).
//
// Data columns run from column 1 to the first column whose row-1 cell is
// empty, and stop after column 20 (or the sheet's last column, when a
// document gave it fewer). Records beyond what a reader reads keep their
// contents; a failed read leaves what was read up to the failure.
#pragma once

#include <vector>

#include "core/platform.h"
#include "core/worksheet.h"

namespace morlan {

inline constexpr int kMaxComponents = 3;

// The last sheet column a reader may visit.
int LastDataColumn(const Worksheet& ws);

// The decay reader. For every data column: Qtotal (row 1), Component
// (row 2), and for each component A (rows 3, 5, 7), Tau (rows 4, 6, 8, ns
// turned into s) and Rate = 1 / Tau. Then FitRegion: 1e-4 with "All"
// selected, else the txtFitRegion text.
//
// False, with reading going on, for a zero amplitude or lifetime (a zero
// lifetime gets no rate); false without data columns; false with the
// message "We cannot analyze 3 component data with 2-site model." for
// models 12 and 13 when column 1 has three components. A Component
// outside 1..3 shows a message naming the column, ends the reading there
// (that column's components are not read) and gives false.
bool ReadDecayData(Worksheet& ws, MessageBox& messages);

// The Stern-Volmer reader. For every data column Qtotal (row 1) and Phi
// (row 9); for column 1 also Component, A, Tau and Rate as the decay
// reader reads them.
//
// False with the message "Please input the 0moldm-3 data in the left of
// column." when column 1's Qtotal is not 0; false with a message naming
// column 1 when its Component is outside 1..3 (its components are then
// not read); false when a Phi is not above 0 (the reading ends there and
// DataCount counts the columns before it); false for a zero amplitude or
// lifetime in column 1 (reading goes on) and without data columns. The
// callers follow every failure with "You must input intensity data.".
bool ReadSternVolmerData(Worksheet& ws, MessageBox& messages);

// The amplitude-weighted mean lifetime (s) of each of the first `count`
// data columns as the sheet gives its components (rows 2 to 8), element
// c - 1 for column c; NaN for a column whose component count lies outside
// 1..3 or whose amplitudes do not sum above 0 or that has a lifetime not
// above 0. Reads the cells without moving the current cell and changes
// no record.
std::vector<double> ColumnMeanLifetimes(const Worksheet& ws, int count);

}  // namespace morlan
