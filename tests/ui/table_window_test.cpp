// The table window on the offscreen platform, with the SpreadSheet that
// fills it as the session builds one.

// The shared fixture first: it brings the session's headers before Qt's.
#include "ui/table_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app_fixture.h"
#include "graph_window_placement.h"
#include "plotting/spreadsheet.h"
#include "support/recording_platform.h"
#include "ui/export_commands.h"
#include "ui/grid_model.h"
#include "ui/qt_platform.h"

namespace morlan {
namespace {

using morlan::test::EnsureApp;

// A table window with its SpreadSheet on the system clipboard. The sheet
// is declared before the window's detach in the destructor runs.
struct Table {
  Table() { window.SetSpreadSheet(&sheet, &files, &messages); }
  ~Table() { window.SetSpreadSheet(nullptr, nullptr, nullptr); }

  // Fills the table as the table builders do: repainting off, each cell by
  // Locate and Value, repainting on.
  void Fill(int rows, int cols) {
    sheet.Cols(cols);
    sheet.Rows(rows);
    sheet.ClearSheet();
    sheet.Grid().SetRedraw(false);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        if (r == 0 && c == 0) continue;
        sheet.Locate(c, r);
        sheet.Value(std::to_string(r) + "." + std::to_string(c));
      }
    sheet.Grid().SetRedraw(true);
  }

  TableWindow window;
  QtClipboard clipboard;
  ScriptedFileDialog files;
  RecordingMessageBox messages;
  SpreadSheet sheet{window.Window(), clipboard};
};

TEST(TableWindow, HasTheEditMenuWithCopySaveAsTextAndExportCsv) {
  EnsureApp();
  Table t;
  const QList<QAction*> menus = t.window.menuBar()->actions();
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(test::Shown(menus[0]->text()), QStringLiteral("EDIT"));
  const QList<QAction*> items = menus[0]->menu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], t.window.copyAction());
  EXPECT_EQ(test::Shown(items[0]->text()), QStringLiteral("Copy"));
  EXPECT_EQ(items[1], t.window.saveAction());
  EXPECT_EQ(test::Shown(items[1]->text()), QStringLiteral("Save as text..."));
  EXPECT_EQ(items[2], t.window.exportCsvAction());
  EXPECT_EQ(test::Shown(items[2]->text()), QStringLiteral("Export CSV..."));
  EXPECT_EQ(t.window.windowTitle(), QStringLiteral("SpreadSheet1"));
}

TEST(TableWindow, CopyPutsTheTableOnTheClipboardWithBareCarriageReturns) {
  EnsureApp();
  Table t;
  t.sheet.Cols(3);
  t.sheet.Rows(3);
  const char* cells[3][3] = {{"", "0", "0.01"}, {"1.5", "a", "b"}, {"3", "c", ""}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      t.sheet.Locate(c, r);
      t.sheet.Value(cells[r][c]);
    }
  QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
  t.window.copyAction()->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\t0\t0.01\r1.5\ta\tb\r3\tc\r"));
}

TEST(TableWindow, GridShowsTheSheetsCellsWithRowAndColumnZeroAsHeaders) {
  EnsureApp();
  Table t;
  t.Fill(4, 3);
  GridView* view = t.window.grid();
  ASSERT_NE(view, nullptr);
  QAbstractItemModel* model = view->model();
  ASSERT_EQ(model->rowCount(), 3);
  ASSERT_EQ(model->columnCount(), 2);
  EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("1.1"));
  EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("0.2"));
  EXPECT_EQ(model->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("3.0"));

  // A later write shows at once.
  t.sheet.Locate(2, 3);
  t.sheet.Value("new");
  EXPECT_EQ(model->data(model->index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("new"));
}

TEST(TableWindow, AFilledTableOpensAtItsFirstCell) {
  EnsureApp();
  Table t;
  t.window.show();
  t.Fill(51, 10);
  GridView* view = t.window.grid();
  EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
  EXPECT_EQ(view->horizontalScrollBar()->value(), view->horizontalScrollBar()->minimum());
  ASSERT_GT(view->verticalScrollBar()->maximum(), 0);  // the table is larger than the window
}

TEST(TableWindow, SaveAsTextWritesTheTableToTheChosenFile) {
  EnsureApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Table t;
  t.Fill(3, 3);
  const QString path = dir.filePath(QStringLiteral("table.txt"));
  t.files.answers.push_back(path.toStdString());
  t.window.saveAction()->trigger();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("\t0.1\t0.2\n1.0\t1.1\t1.2\n2.0\t2.1\t2.2\n"));
  EXPECT_TRUE(t.messages.messages.empty());
}

TEST(TableWindow, ControlsStayInsideTheWindowAtAnySize) {
  EnsureApp();
  Table t;
  t.window.show();
  for (QSize size : {t.window.size(), QSize(700, 500), QSize(50, 50)}) {
    t.window.resize(size);
    const QRect inside = t.window.rect();
    const QRect text1 = t.window.text1()->geometry();
    const QRect grid = t.window.grid()->geometry();
    EXPECT_TRUE(inside.contains(text1));
    EXPECT_TRUE(inside.contains(grid));
    EXPECT_FALSE(text1.intersects(grid));
    EXPECT_FALSE(t.window.menuBar()->geometry().intersects(text1));
  }
}

TEST(TableWindow, ReadingTheSizeAndSettingItAgainKeepsTheWindow) {
  EnsureApp();
  Table t;
  t.sheet.SetSize(0, 0, 4000, 2000);
  test::ExpectPlacingWithItsOwnSizeKeepsIt(t.sheet, t.window);
}

TEST(TableWindow, ExportCsvWritesTheTableAsCsv) {
  EnsureApp();
  QTemporaryDir dir;
  Table t;
  t.Fill(3, 2);
  const std::string path = dir.filePath(QStringLiteral("table")).toStdString();
  t.files.answers = {path};
  t.window.exportCsvAction()->trigger();
  QFile file(QString::fromStdString(path + ".csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray(",0.1\r\n1.0,1.1\r\n2.0,2.1\r\n"));
  EXPECT_EQ(t.files.filters.back(), kCsvFilter);
  t.files.answers = {dir.filePath(QStringLiteral("no/folder/t.csv")).toStdString()};
  t.window.exportCsvAction()->trigger();
  ASSERT_EQ(t.messages.messages.size(), 1u);
  const std::string start =
      "Could not write the table to " + dir.filePath(QStringLiteral("no/folder/t.csv")).toStdString() + ": ";
  EXPECT_EQ(t.messages.messages[0].rfind(start, 0), 0u) << t.messages.messages[0];
}

}  // namespace
}  // namespace morlan
