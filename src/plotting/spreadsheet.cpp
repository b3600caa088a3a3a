#include "plotting/spreadsheet.h"

#include <algorithm>
#include <cctype>

#include "core/csv_text.h"
#include "core/replace_file.h"
#include "plotting/window_geometry.h"

namespace morlan {
namespace {

const std::string kEmpty;

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

SpreadSheet::SpreadSheet(WindowOps& window, Clipboard& clipboard)
    : window_(window),
      clipboard_(clipboard),
      store_(static_cast<std::size_t>(kStoreRows) * static_cast<std::size_t>(kStoreCols)) {
  ClearSheet();
  WindowRect r = window_.OuterRect();
  r.width = 4000;
  r.height = 2000;
  window_.SetOuterRect(r);
  window_.SetCaption("SpreadSheet1");
}

bool SpreadSheet::InStore(int row, int column) {
  return row >= 0 && row < kStoreRows && column >= 0 && column < kStoreCols;
}

const std::string& SpreadSheet::StoredText(int row, int column) const {
  if (!InStore(row, column)) return kEmpty;
  return store_[static_cast<std::size_t>(row) * kStoreCols + static_cast<std::size_t>(column)];
}

void SpreadSheet::ClearSheet() {
  // The whole store, not only the grid's extent: a larger earlier table must
  // leave nothing behind for the copy command to pick up.
  std::fill(store_.begin(), store_.end(), std::string());
  exact_.clear();
  headings_.clear();
  extraHeadings_.clear();
  extraRows_.clear();
  const bool redraw = grid_.Redraw();
  grid_.SetRedraw(false);
  for (int r = 0; r < grid_.Rows(); ++r)
    for (int c = 0; c < grid_.Cols(); ++c) grid_.SetTextAt(r, c, "");
  if (grid_.Rows() > 0 && grid_.Cols() > 0) Locate(grid_.Cols() - 1, grid_.Rows() - 1);
  grid_.SetRedraw(redraw);
}

void SpreadSheet::SetPosition(std::int16_t top, std::int16_t left) { window_.Move(top, left); }

void SpreadSheet::SetSize(std::int16_t top, std::int16_t left, std::int16_t width, std::int16_t height) {
  PlaceWithStrip(window_, top, left, width, height, kStripHeight);
}

void SpreadSheet::SetTitle(const std::string& text) { window_.SetCaption(text); }

void SpreadSheet::Locate(std::int32_t column, std::int32_t row) {
  Row(row);
  col(column);
}

void SpreadSheet::Value(const std::string& text) {
  if (!InStore(row_, column_) || !grid_.Contains(row_, column_)) return;
  store_[static_cast<std::size_t>(row_) * kStoreCols + static_cast<std::size_t>(column_)] = text;
  exact_.erase(row_ * kStoreCols + column_);
  grid_.SetTextAt(row_, column_, text);
}

void SpreadSheet::SetExact(double value) {
  if (!InStore(row_, column_) || !grid_.Contains(row_, column_)) return;
  exact_[row_ * kStoreCols + column_] = value;
}

void SpreadSheet::SetCsvHeading(int column, const std::string& text) {
  if (column < 0 || column >= kStoreCols) return;
  if (headings_.size() <= static_cast<std::size_t>(column))
    headings_.resize(static_cast<std::size_t>(column) + 1);
  headings_[static_cast<std::size_t>(column)] = text;
}

void SpreadSheet::SetCsvExtraColumns(std::vector<std::string> headings,
                                     std::vector<std::vector<double>> rows) {
  extraHeadings_ = std::move(headings);
  extraRows_ = std::move(rows);
}

std::optional<double> SpreadSheet::ExactAt(int row, int column) const {
  const auto exact = exact_.find(row * kStoreCols + column);
  if (exact == exact_.end()) return std::nullopt;
  return exact->second;
}

std::string SpreadSheet::CsvText() const {
  // The cells the copy command takes, numbers at full precision; the
  // headings replace row 0 when there are any.
  std::vector<std::vector<std::string>> rows;
  int r = 0;
  do {
    std::vector<std::string> row;
    int c = 0;
    do {
      const auto exact = exact_.find(r * kStoreCols + c);
      row.push_back(exact != exact_.end() ? ExactNumberText(exact->second) : StoredText(r, c));
      ++c;
    } while (!StoredText(r, c).empty());
    rows.push_back(std::move(row));
    ++r;
  } while (!StoredText(r, 0).empty());
  if (!headings_.empty()) rows.front() = headings_;
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  std::string out;
  for (std::size_t record = 0; record < rows.size(); ++record) {
    std::vector<std::string>& row = rows[record];
    row.resize(width);
    for (std::size_t j = 0; j < extraHeadings_.size(); ++j) {
      if (record == 0) {
        row.push_back(extraHeadings_[j]);
      } else {
        const bool has = record - 1 < extraRows_.size() && j < extraRows_[record - 1].size();
        row.push_back(has ? ExactNumberText(extraRows_[record - 1][j]) : std::string());
      }
    }
    out += CsvRecord(row);
  }
  return out;
}

void SpreadSheet::Rows(std::int32_t n) { grid_.SetRows(std::clamp(n, 0, kStoreRows)); }

void SpreadSheet::Cols(std::int32_t n) { grid_.SetCols(std::clamp(n, 0, kStoreCols)); }

void SpreadSheet::Row(std::int32_t r) {
  row_ = r;
  grid_.SetRow(r);
}

void SpreadSheet::col(std::int32_t c) {
  column_ = c;
  grid_.SetCol(c);
}

void SpreadSheet::getPosition(std::int16_t& top, std::int16_t& left) const {
  OuterPosition(window_, top, left);
}

void SpreadSheet::getSize(std::int16_t& width, std::int16_t& height) const {
  SizeWithoutStrip(window_, kStripHeight, width, height);
}

namespace {

// The copy rule over the store, every row ended by `rowEnd`.
std::string JoinTable(const SpreadSheet& sheet, char rowEnd) {
  const auto cell = [&sheet](int r, int c) -> const std::string& { return sheet.StoredText(r, c); };
  std::string t;
  int r = 0;
  do {
    int c = 0;
    do {
      t += cell(r, c);
      t += '\t';
      ++c;
    } while (!cell(r, c).empty());
    t.back() = rowEnd;
    ++r;
  } while (!cell(r, 0).empty());
  return t;
}

}  // namespace

std::string SpreadSheet::CopyText() const { return JoinTable(*this, '\r'); }

void SpreadSheet::Copy_Acc_Click() {
  clipboard_.Clear();
  clipboard_.SetText(CopyText());
}

bool SpreadSheet::WriteTsv(const std::string& path, std::string* failure) const {
  const auto wrong = ReplaceFileContents(path, JoinTable(*this, '\n'));
  if (wrong && failure) *failure = *wrong;
  return !wrong;
}

bool SpreadSheet::SaveCSV(FileDialog& dialog, MessageBox& messages) {
  std::optional<std::string> chosen = dialog.AskSave(kSaveFilter);
  if (!chosen) return false;
  std::string path = *chosen;
  if (!EndsWithNoCase(path, ".txt") && !EndsWithNoCase(path, ".tsv")) path += ".txt";
  std::string failure;
  if (WriteTsv(path, &failure)) return true;
  messages.Show("Could not write the table to " + path + ": " + failure + ".");
  return false;
}

}  // namespace morlan
