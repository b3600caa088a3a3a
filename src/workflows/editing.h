// Editing the data sheet: the edit box above it, the Delete key and the
// Edit menu's Cut, Copy and Paste.
//
// The sheet is edited through the edit box (panel field Edit), not in
// place. The selection is the sheet's current cell (the anchor) and its
// selection end (the far corner); block operations act on the rectangle
// the two span, whichever way it was selected, walking its rows and
// columns in ascending order. They leave anchor and far corner as they
// were.
//
// The view keeps panel field Edit equal to what the edit box shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/worksheet.h"

namespace morlan {

// The most text a cell takes when typed or pasted, as the document reads
// no longer line; more is refused with kCellTooLongMessage.
inline constexpr std::size_t kMaxCellBytes = std::size_t{1} << 20;  // 1 MiB
inline constexpr char kCellTooLongMessage[] = "A cell holds at most 1 MiB of text.";

// Keys on the sheet that the logic reacts to; the grid has already moved
// its current cell for an arrow key.
enum class SheetKey { Left, Up, Right, Down, Delete, Other };

// Keys in the edit box; BackTab is Shift+Tab.
enum class EditKey { Enter, Tab, BackTab, Escape, Other };

// What should have the keyboard focus after a key in the edit box.
enum class EditFocus { EditBox, Sheet };

// From now on, whenever the sheet's current cell moves to another cell, by
// a key, a click or a command, and whenever a command changes the current
// cell's text or the whole sheet (Open, New, Normalization, undo, paste),
// the edit box shows the current cell's text, so that Enter never writes
// one cell's or one document's text into another. The listener lives as
// long as the worksheet.
void KeepEditBoxOnCurrentCell(Worksheet& ws);

// Click on a sheet cell (already current): the edit box shows its text.
void MSHFlexGrid1_Click(Worksheet& ws);

// Arrow keys: the edit box shows the new current cell's text. Delete:
// every cell of the selected block becomes empty (redrawing off meanwhile);
// Normalized and the edit box stay.
void MSHFlexGrid1_KeyDown(Worksheet& ws, SheetKey key);

// A key typed on the sheet, as the UTF-8 text it produces. When its first
// character is above the blank and not a control character, and the
// current cell is not in row 0 or column 0, the edit box's text becomes
// that text and true is returned: the view then focuses the edit box with
// the caret at the end. Otherwise nothing happens.
bool MSHFlexGrid1_KeyPress(Worksheet& ws, std::string_view typed);

// Text typed or pasted into a parameter field or the edit box: the field
// takes it as OneLineText.
void FieldEdited(Worksheet& ws, PanelField field, std::string text);

// A key in the edit box. Normalized becomes false only when a cell's text
// changes.
// Enter: the current cell (unless in row 0 or column 0) takes the edit
// box's text (as OneLineText), the current row moves down one unless it is
// the last row, and the sheet gets the focus.
// Tab and BackTab: the cell takes the text as for Enter, then the current
// column moves right (left) one unless it is the last (first) data column,
// and the sheet gets the focus.
// A text longer than kMaxCellBytes is refused with kCellTooLongMessage:
// the cell, the current cell and the edit box stay, and so does the focus.
// Escape: the edit box goes back to the current cell's text (unless in row
// 0 or column 0) and the sheet gets the focus.
EditFocus txtEdit_KeyDown(Worksheet& ws, EditKey key, MessageBox& messages);

// The text of a block of cells as spreadsheet programs exchange it: cells
// of a row joined by tabs, every row (the last included) ended by CR LF.
// Empty when the block is empty.
std::string BlockText(const TextGrid& grid, int row1, int col1, int row2, int col2);

// "Copy": the clipboard is emptied and gets the selected block's text.
// "Cut": the same, then every cell of the block is emptied.
void mnuCopy_Click(Worksheet& ws, Clipboard& clipboard);
void mnuCut_Click(Worksheet& ws, Clipboard& clipboard);

// "Paste": the clipboard's text goes into the sheet from the selected
// block's top left cell (r0, c0), the current cell unless the block was
// selected upwards or leftwards: line by line into rows r0, r0 + 1, ... and, within a line, the
// tab-separated fields into columns c0, c0 + 1, ...; fields beyond the last
// column and lines beyond the last row are dropped. Lines end at CR LF, LF
// or CR; the last line may have none. An empty line writes nothing but
// takes its row. Then (r0, c0) is current again and Normalized is false. An
// empty clipboard changes nothing, and neither does a text with a field
// longer than kMaxCellBytes, which is refused with kCellTooLongMessage.
void mnuPaste_Click(Worksheet& ws, Clipboard& clipboard, MessageBox& messages);

}  // namespace morlan
