// TextGrid: a rectangle of text cells with a current cell, a selection
// end, column widths and a redraw switch. It is the model behind every
// grid the program shows (data sheet, result table, table windows); a
// view subscribes to learn of changes.
//
// Addressing follows the grid controls the program was written for: the
// logic sets the current row, then the current column, then reads or
// writes the text of the current cell. Setting the current row or column
// collapses the selection to the current cell. A current cell outside the
// grid reads as empty text and ignores writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace morlan {

struct GridChange {
  enum class Kind {
    Cell,     // one cell's text changed: row, col
    Current,  // current cell or selection moved
    Reset,    // shape, widths or many cells changed: redraw everything
    Show,     // bring the current cell into sight (a message points at it)
  };
  Kind kind = Kind::Reset;
  int row = 0;
  int col = 0;
};

class TextGrid {
 public:
  using Listener = std::function<void(const GridChange&)>;

  TextGrid(int rows, int cols);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Cells inside the new extent keep their texts.
  void SetRows(int rows);
  void SetCols(int cols);

  int Row() const { return row_; }
  int Col() const { return col_; }
  void SetRow(int row);
  void SetCol(int col);
  int RowSel() const { return rowSel_; }
  int ColSel() const { return colSel_; }
  // Far corner of the selection; the anchor is the current cell.
  void SetSelectionEnd(int row, int col);

  // Text of the current cell.
  const std::string& Text() const { return TextAt(row_, col_); }
  void SetText(std::string text) { SetTextAt(row_, col_, std::move(text)); }

  // Direct access without moving the current cell (for views and tests).
  bool Contains(int row, int col) const;
  const std::string& TextAt(int row, int col) const;
  void SetTextAt(int row, int col, std::string text);

  // Column widths in twips; 0 for a column outside the grid.
  int ColWidth(int col) const;
  void SetColWidth(int col, int twips);

  // Asks the views to scroll the current cell into sight.
  void ShowCurrent() { Notify({GridChange::Kind::Show, row_, col_}); }

  // While redraw is off no change is announced; switching it on announces
  // one Reset.
  bool Redraw() const { return redraw_; }
  void SetRedraw(bool on);

  // Returns an id for RemoveListener.
  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  void Notify(GridChange change);

  int rows_;
  int cols_;
  std::vector<std::string> cells_;  // row-major, rows_ x cols_
  std::vector<int> widths_;
  int row_ = 0, col_ = 0, rowSel_ = 0, colSel_ = 0;
  bool redraw_ = true;
  bool pending_ = false;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

}  // namespace morlan
