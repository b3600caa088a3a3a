// The five buttons under the result table and MoveData.
//
// The result table's current cell (ws.ResultGrid.Row(), Col()) names the
// row a button acts on. The cursor mark ">" in column 0 of row
// ResultCursor takes the place of that row's method text on screen until
// the next redraw.
#pragma once

#include <cstdint>

#include "core/platform.h"
#include "core/worksheet.h"

namespace morlan {

// "Copy": the clipboard is emptied and gets rows 0 .. ResultCursor - 1 of
// the result table, header included, columns 0..8, as tab-separated text
// with CR LF after every row. Rows from the cursor on are not copied.
void cmdCopy_Click(Worksheet& ws, Clipboard& clipboard);

// "Clear All": every result cell of rows 1..20 empty, the header kept,
// ResultCursor = ResultRowEnd = 1, every record emptied; no mark written.
void cmdClearAll_Click(Worksheet& ws);

// "Del Row": deletes the current row when it is a row in use (1 ..
// ResultRowEnd - 1): the rows below it, table texts and records, move up
// one; when all twenty rows were in use, row 20 becomes empty. ResultRowEnd
// goes down by one, and ResultCursor too when it lay below the deleted row,
// so that it keeps naming the same row; the mark is written at the cursor.
// On the header or on a row not in use nothing happens. The current cell
// is kept.
void cmdDelRow_Click(Worksheet& ws);

// "Set Cursor": for a current row of 1 or more, the mark moves from row
// ResultCursor (emptying its column 0) to the current row, which becomes
// ResultCursor. ResultRowEnd stays.
void cmdSetCursor_Click(Worksheet& ws);

// "Restore": the current row's model (column 1, leading-number rule,
// rounded) is selected as by its option, and for models 1..13 the table
// texts of the model's quantities go into the parameter fields, columns 2
// to 5 in order, each into the panel field of the slot stored in it (the
// two-site models: col 2 -> F, 4 -> kq1, 5 -> kq2). An empty model cell
// does nothing.
void cmdRestore_Click(Worksheet& ws);

// Copies every field of Results(from) into Results(to); nothing unless both
// lie in 0..20.
void MoveData(Worksheet& ws, std::int32_t from, std::int32_t to);

}  // namespace morlan
