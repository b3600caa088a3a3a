#include "ui/grid_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>

#include "core/number_text.h"
#include "ui/widget_window_ops.h"

namespace morlan {
namespace {

QString CellText(const TextGrid& grid, int row, int col) {
  return QString::fromStdString(grid.TextAt(row, col));
}

// Numbers to the right, other text to the left, as spreadsheets show them.
QVariant Alignment(const std::string& text) {
  const Qt::Alignment horizontal = IsCompleteNumber(text) ? Qt::AlignRight : Qt::AlignLeft;
  return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

}  // namespace

GridModel::GridModel(TextGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), shownRows_(grid.Rows()), shownCols_(grid.Cols()) {
  listener_ = grid_.AddListener([this](const GridChange& change) { OnChange(change); });
}

GridModel::~GridModel() { grid_.RemoveListener(listener_); }

int GridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(shownRows_ - 1, 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(shownCols_ - 1, 0);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = GridRow(index), col = GridCol(index);
  switch (role) {
    case Qt::DisplayRole:
      return CellText(grid_, row, col);
    case Qt::TextAlignmentRole:
      return Alignment(grid_.TextAt(row, col));
    case Qt::ToolTipRole: {
      const std::string tip = toolTips_ ? toolTips_(row, col) : std::string();
      return tip.empty() ? QVariant() : QVariant(QString::fromStdString(tip));
    }
    case Qt::ForegroundRole:
      if (warnings_ && toolTips_ && !toolTips_(row, col).empty()) return QVariant(QColor(Qt::red));
      return {};
    case Qt::DecorationRole:
      if (marks_ && marks_(row, col))
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      return {};
    default:
      return {};
  }
}

void GridModel::RefreshNotes() {
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::ToolTipRole, Qt::DecorationRole});
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const int row = orientation == Qt::Horizontal ? 0 : section + 1;
  const int col = orientation == Qt::Horizontal ? section + 1 : 0;
  switch (role) {
    case Qt::DisplayRole:
      return CellText(grid_, row, col);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QModelIndex GridModel::IndexOfCell(int row, int col) const {
  if (row < 1 || col < 1 || row >= shownRows_ || col >= shownCols_) return {};
  return index(row - 1, col - 1);
}

void GridModel::OnChange(const GridChange& change) {
  switch (change.kind) {
    case GridChange::Kind::Cell:
      if (change.row == 0 && change.col == 0) {
        emit cornerChanged();
      } else if (change.row == 0) {
        emit headerDataChanged(Qt::Horizontal, change.col - 1, change.col - 1);
      } else if (change.col == 0) {
        emit headerDataChanged(Qt::Vertical, change.row - 1, change.row - 1);
      } else {
        const QModelIndex cell = IndexOfCell(change.row, change.col);
        if (cell.isValid()) emit dataChanged(cell, cell);
      }
      break;
    case GridChange::Kind::Current:
      emit currentMoved();
      break;
    case GridChange::Kind::Show:
      emit showCurrent();
      break;
    case GridChange::Kind::Reset:
      if (shownRows_ != grid_.Rows() || shownCols_ != grid_.Cols()) {
        beginResetModel();
        shownRows_ = grid_.Rows();
        shownCols_ = grid_.Cols();
        endResetModel();
      } else if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
      }
      emit cornerChanged();
      emit gridReset();
      emit currentMoved();
      break;
  }
}

GridView::GridView(GridModel* model, QWidget* parent) : QTableView(parent), model_(model) {
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setCornerButtonEnabled(false);
  // Tab leaves the grid for the next control; the arrows move in it.
  setTabKeyNavigation(false);
  setWordWrap(false);
  setAttribute(Qt::WA_InputMethodEnabled);
  horizontalHeader()->setSectionsClickable(false);
  verticalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
  verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
  if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);

  connect(model_, &GridModel::currentMoved, this, &GridView::ShowGridSelection);
  connect(model_, &GridModel::gridReset, this, &GridView::ApplyColumnWidths);
  connect(model_, &GridModel::showCurrent, this, [this] {
    const TextGrid& grid = model_->grid();
    const QModelIndex cell = model_->IndexOfCell(grid.Row(), grid.Col());
    if (cell.isValid()) scrollTo(cell);
  });
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            if (from == to && from.isValid()) FitColumn(from.column() + 1);
          });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
    if (sizing_ || section < 0) return;
    if (static_cast<std::size_t>(section) >= userSized_.size())
      userSized_.resize(static_cast<std::size_t>(section) + 1);
    userSized_[static_cast<std::size_t>(section)] = true;
  });
  connect(model_, &GridModel::cornerChanged, this, [this] {
    if (auto* corner = findChild<QAbstractButton*>()) corner->update();
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &GridView::TakeViewSelection);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridView::TakeViewSelection);
  ApplyColumnWidths();
  ShowGridSelection();
}

void GridView::ApplyColumnWidths() {
  const TextGrid& grid = model_->grid();
  // The fixed column is at least as wide as its longest text.
  int rowLabels = TwipsToPixels(grid.ColWidth(0), this);
  for (int r = 1; r < grid.Rows(); ++r)
    rowLabels =
        std::max(rowLabels, verticalHeader()->fontMetrics().horizontalAdvance(CellText(grid, r, 0)) + 8);
  verticalHeader()->setFixedWidth(std::max(rowLabels, 1));
  // A column is at least as wide as its heading needs.
  QHeaderView* header = horizontalHeader();
  const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
  sizing_ = true;
  for (int c = 1; c < grid.Cols(); ++c) {
    if (static_cast<std::size_t>(c - 1) < userSized_.size() && userSized_[static_cast<std::size_t>(c - 1)])
      continue;
    const int heading = header->fontMetrics().horizontalAdvance(CellText(grid, 0, c)) + margins;
    int widest = std::max(TwipsToPixels(grid.ColWidth(c), this), heading);
    for (int r = 1; r < grid.Rows(); ++r) widest = std::max(widest, TextWidth(CellText(grid, r, c)));
    header->resizeSection(c - 1, widest);
  }
  sizing_ = false;
}

int GridView::TextWidth(const QString& text) const {
  if (text.isEmpty()) return 0;
  return fontMetrics().horizontalAdvance(text) +
         2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 6;
}

void GridView::FitColumn(int c) {
  const std::size_t section = static_cast<std::size_t>(c - 1);
  if (c < 1 || (section < userSized_.size() && userSized_[section])) return;
  const TextGrid& grid = model_->grid();
  int widest = 0;
  for (int r = 1; r < grid.Rows(); ++r) widest = std::max(widest, TextWidth(CellText(grid, r, c)));
  if (widest <= horizontalHeader()->sectionSize(c - 1)) return;
  sizing_ = true;
  horizontalHeader()->resizeSection(c - 1, widest);
  sizing_ = false;
}

void GridView::ShowGridSelection() {
  if (syncing_) return;
  syncing_ = true;
  // The logic moves the current cell to every cell it reads or writes; the
  // view follows without scrolling, as a grid does when its program moves
  // the current cell.
  const bool autoScroll = hasAutoScroll();
  setAutoScroll(false);
  const TextGrid& grid = model_->grid();
  const QModelIndex anchor = model_->IndexOfCell(grid.Row(), grid.Col());
  const QModelIndex end = model_->IndexOfCell(grid.RowSel(), grid.ColSel());
  if (anchor.isValid() && end.isValid()) {
    selectionModel()->setCurrentIndex(end, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(anchor, end), QItemSelectionModel::ClearAndSelect);
  } else if (anchor.isValid()) {
    selectionModel()->setCurrentIndex(anchor, QItemSelectionModel::ClearAndSelect);
  } else {
    // A current cell in the fixed row or column has no item to show.
    selectionModel()->clear();
  }
  setAutoScroll(autoScroll);
  syncing_ = false;
}

void GridView::TakeViewSelection() {
  if (syncing_) return;
  const QModelIndex current = selectionModel()->currentIndex();
  if (!current.isValid()) return;
  // The anchor is the corner of the selected block opposite the current
  // index; a single cell is its own anchor.
  int anchorRow = current.row(), anchorCol = current.column();
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    if (!range.contains(current)) continue;
    anchorRow = current.row() == range.top() ? range.bottom() : range.top();
    anchorCol = current.column() == range.left() ? range.right() : range.left();
    break;
  }
  syncing_ = true;
  TextGrid& grid = model_->grid();
  grid.SetRow(anchorRow + 1);
  grid.SetCol(anchorCol + 1);
  grid.SetSelectionEnd(GridModel::GridRow(current), GridModel::GridCol(current));
  syncing_ = false;
}

void GridView::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!command && !text.isEmpty() && text.at(0).isPrint()) {
    emit keyPressed(text);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
  emit keyDown(event->key(), event->modifiers());
}

void GridView::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) emit keyPressed(event->commitString());
  event->accept();
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  if (indexAt(event->position().toPoint()).isValid()) emit cellClicked();
}

void GridView::keyboardSearch(const QString&) {}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
  auto* corner = qobject_cast<QAbstractButton*>(watched);
  if (corner && event->type() == QEvent::Paint) {
    QPainter painter(corner);
    QStyleOptionHeader option;
    option.initFrom(corner);
    // The corner is a fixed cell like the others, not a switched-off button.
    option.state |= QStyle::State_Enabled;
    option.palette.setCurrentColorGroup(QPalette::Active);
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.text = CellText(model_->grid(), 0, 0);
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

}  // namespace morlan
