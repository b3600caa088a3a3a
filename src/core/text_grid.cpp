#include "core/text_grid.h"

#include <algorithm>

namespace morlan {
namespace {
const std::string kEmpty;
constexpr int kDefaultWidth = 960;
}  // namespace

TextGrid::TextGrid(int rows, int cols)
    : rows_(std::max(rows, 0)),
      cols_(std::max(cols, 0)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_)),
      widths_(static_cast<std::size_t>(cols_), kDefaultWidth) {}

void TextGrid::SetRows(int rows) {
  rows = std::max(rows, 0);
  if (rows == rows_) return;
  cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols_));
  rows_ = rows;
  Notify({GridChange::Kind::Reset, 0, 0});
}

void TextGrid::SetCols(int cols) {
  cols = std::max(cols, 0);
  if (cols == cols_) return;
  std::vector<std::string> next(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols));
  const int keep = std::min(cols, cols_);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < keep; ++c)
      next[static_cast<std::size_t>(r * cols + c)] =
          std::move(cells_[static_cast<std::size_t>(r * cols_ + c)]);
  cells_ = std::move(next);
  widths_.resize(static_cast<std::size_t>(cols), kDefaultWidth);
  cols_ = cols;
  Notify({GridChange::Kind::Reset, 0, 0});
}

void TextGrid::SetRow(int row) {
  row_ = row;
  rowSel_ = row;
  Notify({GridChange::Kind::Current, row_, col_});
}

void TextGrid::SetCol(int col) {
  col_ = col;
  colSel_ = col;
  Notify({GridChange::Kind::Current, row_, col_});
}

void TextGrid::SetSelectionEnd(int row, int col) {
  rowSel_ = row;
  colSel_ = col;
  Notify({GridChange::Kind::Current, row_, col_});
}

bool TextGrid::Contains(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

const std::string& TextGrid::TextAt(int row, int col) const {
  if (!Contains(row, col)) return kEmpty;
  return cells_[static_cast<std::size_t>(row * cols_ + col)];
}

void TextGrid::SetTextAt(int row, int col, std::string text) {
  if (!Contains(row, col)) return;
  std::string& cell = cells_[static_cast<std::size_t>(row * cols_ + col)];
  if (cell == text) return;
  cell = std::move(text);
  Notify({GridChange::Kind::Cell, row, col});
}

int TextGrid::ColWidth(int col) const {
  if (col < 0 || col >= cols_) return 0;
  return widths_[static_cast<std::size_t>(col)];
}

void TextGrid::SetColWidth(int col, int twips) {
  if (col < 0 || col >= cols_) return;
  widths_[static_cast<std::size_t>(col)] = twips;
  Notify({GridChange::Kind::Reset, 0, 0});
}

void TextGrid::SetRedraw(bool on) {
  redraw_ = on;
  if (on && pending_) {
    pending_ = false;
    Notify({GridChange::Kind::Reset, 0, 0});
  }
}

int TextGrid::AddListener(Listener listener) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void TextGrid::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void TextGrid::Notify(GridChange change) {
  if (!redraw_) {
    pending_ = true;
    return;
  }
  // Copy: a listener may remove itself while being called.
  const auto listeners = listeners_;
  for (const auto& entry : listeners) entry.second(change);
}

}  // namespace morlan
