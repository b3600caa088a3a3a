// The Qt view of a TextGrid, for every grid of the program.
//
// GridModel shows the grid's cells from row 1 and column 1 on as model
// items; row 0 is the horizontal header and column 0 the vertical header,
// so the fixed row and column stay in view while the cells scroll and the
// user cannot select them. Every text, the current cell, the selection and
// the column widths stay in the TextGrid; the model only shows them.
//
// GridView is a QTableView over a GridModel that keeps the grid's current
// cell and selection and the view's in step both ways: a click, a drag or a
// navigation key moves the grid's (the anchor is the grid's current cell,
// the cell under the mouse or the keyboard focus its selection end); the
// logic moving the grid's current cell moves the view's. Column widths
// (twips) become pixels through the screen's twips per pixel, column 0's
// being the width of the vertical header. The cell (0, 0) is drawn in the
// corner above the vertical header.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "core/text_grid.h"

namespace morlan {

class GridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit GridModel(TextGrid& grid, QObject* parent = nullptr);
  ~GridModel() override;

  TextGrid& grid() const { return grid_; }

  // The tooltip of grid cell (row, col); an empty text shows none.
  void SetToolTips(std::function<std::string(int row, int col)> toolTips) { toolTips_ = std::move(toolTips); }
  // Cells whose tooltip is a warning: their text shows in red.
  void SetWarnings(bool on) { warnings_ = on; }
  // Cells that carry a warning mark (the style's warning icon).
  void SetMarks(std::function<bool(int row, int col)> marks) { marks_ = std::move(marks); }
  // The tooltips and marks have changed: the views ask again.
  void RefreshNotes();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The item of grid cell (row, col); invalid for the fixed row or column
  // and for a cell outside the grid.
  QModelIndex IndexOfCell(int row, int col) const;
  static int GridRow(const QModelIndex& index) { return index.row() + 1; }
  static int GridCol(const QModelIndex& index) { return index.column() + 1; }

 signals:
  // The grid's current cell or selection end moved.
  void currentMoved();
  // The logic asks for the current cell to be brought into sight.
  void showCurrent();
  // The grid changed shape or column widths, or many cells at once.
  void gridReset();
  // The text of cell (0, 0) changed.
  void cornerChanged();

 private:
  void OnChange(const GridChange& change);

  TextGrid& grid_;
  std::function<std::string(int, int)> toolTips_;
  std::function<bool(int, int)> marks_;
  bool warnings_ = false;
  int listener_ = 0;
  // The shape the attached views know; changed only inside a model reset.
  int shownRows_ = 0;
  int shownCols_ = 0;
};

class GridView : public QTableView {
  Q_OBJECT

 public:
  explicit GridView(GridModel* model, QWidget* parent = nullptr);

  GridModel* gridModel() const { return model_; }

  // Applies the grid's column widths (twips) to the view, each widened to
  // its longest text; a column the user has sized keeps that width.
  void ApplyColumnWidths();

 signals:
  // A mouse click on a cell, after the grid's current cell became that cell.
  void cellClicked();
  // A key went down on the view, after any navigation it caused moved the
  // grid's current cell.
  void keyDown(int key, Qt::KeyboardModifiers modifiers);
  // A key that produces a character went down: the character, before
  // anything else happens. The view does no search by typed text.
  void keyPressed(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Text committed by an input method (Japanese, for one) arrives as typed.
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyboardSearch(const QString& search) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Grid -> view: current index and selected block from the grid.
  void ShowGridSelection();
  // View -> grid: anchor and selection end from the view.
  void TakeViewSelection();

  // Widens column `c` (a grid column, 1..) to its longest text.
  void FitColumn(int c);
  int TextWidth(const QString& text) const;

  GridModel* model_;
  bool syncing_ = false;
  bool sizing_ = false;          // the view itself sizes a column
  std::vector<bool> userSized_;  // by view column
};

}  // namespace morlan
