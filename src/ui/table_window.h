// The table window: the one-line text box Text1 above a grid
// (MSHFlexGrid1) that shows a SpreadSheet's TextGrid, and the menu "EDIT"
// with "Copy" (the whole table to the clipboard as text), "Save as text..."
// (the same cells to a text file) and "Export CSV..." (the same cells as
// CSV, numbers in full precision). The window owns its
// window operations; the SpreadSheet built on them afterwards (by the
// session) is handed in with SetSpreadSheet, together with the file dialog
// and message box the save command asks and reports through.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "core/platform.h"
#include "ui/widget_window_ops.h"

class QAction;
class QLineEdit;
class QMenuBar;

namespace morlan {

class GridModel;
class GridView;
class SpreadSheet;

class TableWindow : public QWidget {
  Q_OBJECT

 public:
  // Created hidden and empty; the menu commands do nothing until a
  // SpreadSheet is attached.
  explicit TableWindow(QWidget* parent = nullptr);
  ~TableWindow() override;

  WindowOps& Window() { return ops_; }

  // Shows `sheet`'s grid and routes the menu to it; null detaches. The
  // sheet, the dialog and the message box must outlive the window or be
  // detached first.
  void SetSpreadSheet(SpreadSheet* sheet, FileDialog* files, MessageBox* messages);

  QLineEdit* text1() const { return text1_; }
  GridView* grid() const { return view_; }  // null until a sheet is attached
  QMenuBar* menuBar() const { return menu_; }
  QAction* copyAction() const { return copy_; }  // Copy_Acc
  QAction* saveAction() const { return save_; }
  QAction* exportCsvAction() const { return exportCsv_; }
  // Where "Export CSV..." asks (null: the dialog of SetSpreadSheet); it
  // must outlive the window.
  void SetExportDialog(FileDialog* files) { exportFiles_ = files; }
  // Where the window's outer top-left goes when it is first shown (the
  // windows around it have their final size only then), kept on the screen;
  // empty: where it is.
  void SetFirstPlace(std::function<QPoint()> place) { firstPlace_ = std::move(place); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void LayOut();
  // Until the user sizes the window: large enough for all columns and about
  // 12 rows of the table, as far as the screen allows.
  void FitTable();

  WidgetWindowOps ops_;
  SpreadSheet* sheet_ = nullptr;
  FileDialog* files_ = nullptr;
  MessageBox* messages_ = nullptr;
  QMenuBar* menu_ = nullptr;
  QAction* copy_ = nullptr;
  QAction* save_ = nullptr;
  QAction* exportCsv_ = nullptr;
  FileDialog* exportFiles_ = nullptr;
  QLineEdit* text1_ = nullptr;
  std::unique_ptr<GridModel> model_;
  GridView* view_ = nullptr;
  bool filled_ = false;
  bool userSized_ = false;
  std::function<QPoint()> firstPlace_;
};

}  // namespace morlan
