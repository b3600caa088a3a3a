// SpreadSheet: the table window. A grid of texts (the TextGrid the Qt
// table window shows) and the window's own store of every text written
// through Value, 501 rows x 101 columns; the copy command and the save
// command read the store, not the grid.
//
// Rows and columns count from 0; the table builders use row 0 and column 0
// as headers. Writes go to the current cell set by Locate, Row and col;
// a write outside the store or outside the grid's row and column counts is
// ignored. The grid never grows beyond the store.
//
// Window geometry is in twips; heights exclude the kStripHeight strip, as
// with the plot window, so getSize followed by SetSize keeps the size.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/text_grid.h"
#include "plotting/window_geometry.h"

namespace morlan {

class SpreadSheet {
 public:
  static constexpr int kStoreRows = 501;
  static constexpr int kStoreCols = 101;
  static constexpr char kSaveFilter[] = "Text Files (*.txt;*.tsv) |*.txt;*.tsv";

  // Window creation: ClearSheet, outer size 4000 x 2000, caption
  // "SpreadSheet1". The grid starts with 2 rows and 2 columns. Both
  // references must outlive the SpreadSheet.
  SpreadSheet(WindowOps& window, Clipboard& clipboard);

  // Empties the whole store and every grid cell (with the grid's repainting
  // off meanwhile); the current cell ends at the grid's last cell.
  void ClearSheet();

  void SetPosition(std::int16_t top, std::int16_t left);
  // Outer rectangle (left, top, width, height + kStripHeight, saturated at
  // 32767), then shown.
  void SetSize(std::int16_t top, std::int16_t left, std::int16_t width, std::int16_t height);
  void SetTitle(const std::string& text);

  // Makes (column, row) the grid's and the window's current cell.
  void Locate(std::int32_t column, std::int32_t row);
  // Writes `text` into the current cell of the grid and of the store.
  void Value(const std::string& text);
  // Row and column counts of the grid, clamped to 0 .. the store's size.
  void Rows(std::int32_t n);
  void Cols(std::int32_t n);
  void Row(std::int32_t r);
  void col(std::int32_t c);

  void getPosition(std::int16_t& top, std::int16_t& left) const;
  void getSize(std::int16_t& width, std::int16_t& height) const;

  // The table as the copy command takes it: cells joined by TAB, each row
  // ended by a bare CR. Row 0 is always taken; a row ends at its first
  // empty cell after column 0; the table ends at the first row after row 0
  // whose column 0 is empty. An empty table gives a single CR.
  std::string CopyText() const;
  // "Copy": clears the clipboard and puts CopyText on it.
  void Copy_Acc_Click();

  // Writes the cells CopyText takes as a tab-separated text file, rows
  // ended by LF, through ReplaceFileContents. False when the file could
  // not be written, with the reason in `failure` when given.
  bool WriteTsv(const std::string& path, std::string* failure = nullptr) const;
  // The save-as-text command: asks for a path (kSaveFilter; ".txt" is
  // appended when the name ends neither in ".txt" nor in ".tsv"), writes
  // it with WriteTsv and shows "Could not write the table to <path>:
  // <reason>." when that fails. True when the table was saved; false when cancelled or
  // failed.
  bool SaveCSV(FileDialog& dialog, MessageBox& messages);

  // The number behind the current cell's text, at full precision, for the
  // CSV text; a later Value into the cell drops it.
  void SetExact(double value);
  // The CSV header's text of a column (ClearSheet empties them all).
  void SetCsvHeading(int column, const std::string& text);
  // Columns the CSV text adds after the table's own, each a heading and
  // one number per row from row 1 on (a missing number is an empty field);
  // the copy command and the table do not show them. ClearSheet drops them.
  void SetCsvExtraColumns(std::vector<std::string> headings, std::vector<std::vector<double>> rows);
  // The number SetExact gave cell (row, column), if any.
  std::optional<double> ExactAt(int row, int column) const;
  // The cells CopyText takes as CSV (core/csv_text.h): the headings as the
  // first record in place of row 0 when any were set, numbers given by
  // SetExact in full precision, every record as wide as the widest.
  std::string CsvText() const;

  // The store's text of (row, column); empty outside the store.
  const std::string& StoredText(int row, int column) const;
  int CurrentRow() const { return row_; }
  int CurrentColumn() const { return column_; }

  TextGrid& Grid() { return grid_; }
  const TextGrid& Grid() const { return grid_; }
  WindowOps& Window() { return window_; }

 private:
  static bool InStore(int row, int column);

  WindowOps& window_;
  Clipboard& clipboard_;
  TextGrid grid_{2, 2};
  std::vector<std::string> store_;  // row-major, kStoreRows x kStoreCols
  std::map<int, double> exact_;     // by row * kStoreCols + column
  std::vector<std::string> headings_;
  std::vector<std::string> extraHeadings_;
  std::vector<std::vector<double>> extraRows_;
  std::int32_t column_ = 0;
  std::int32_t row_ = 0;
};

}  // namespace morlan
