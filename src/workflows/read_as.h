// Numbers that are not read as typed. The leading-number rule reads every
// text of the sheet and the panel; where it reads a text as something
// other than what stands there ("0,02" as 0, "abc" as 0, "1.5" in an
// integer place as 2), the reading stays, and these notes say so: on the
// cell or field itself and, naming the place, in the status bar.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/worksheet.h"

namespace morlan {

// How `text` is read when that is not what it says: the value, and
// whether the text is a number written with a decimal comma. Nothing for
// an empty text and for one complete number (whole where `integer`).
struct ReadAs {
  double value = 0;           // what the leading-number rule gives (rounded where `integer`)
  bool decimalComma = false;  // "0,02": a number but for its comma
};
std::optional<ReadAs> NotReadAsTyped(std::string_view text, bool integer);

// The mark's tooltip: "read as 0".
std::string ReadAsToolTip(const ReadAs& read);
// The message about `text`: "Use a decimal point: 0,02 is read as 0." for a
// decimal comma, otherwise "\"abc\" is read as 0.".
std::string ReadAsMessage(std::string_view text, const ReadAs& read);

// The sheet's cells that are read as numbers are rows 1..9 of the data
// columns; Component (row 2) is a whole number.
std::optional<ReadAs> CellReadAs(const Worksheet& ws, int row, int col);
// Every panel field but the edit box is read as a number; Iteration is a
// whole number.
std::optional<ReadAs> FieldReadAs(const Worksheet& ws, PanelField field);

// The status bar's note: the first cell (column by column, top down),
// else the first field, not read as typed, named with its message, and
// how many more there are; empty when every number reads as typed.
// "Column 2, A1: Use a decimal point: 0,02 is read as 0."
std::string ReadAsStatusLine(const Worksheet& ws);

}  // namespace morlan
