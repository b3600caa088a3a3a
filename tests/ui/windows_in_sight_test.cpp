// The analyzer windows during and after a fit: STOP only while it runs,
// above the main window meanwhile, a progress bar that starts empty and
// ends full, a report box that shows the whole report, and a size that
// stays from one run to the next.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <filesystem>

#include "app_fixture.h"
#include "ui/analyzer_window.h"
#include "ui/graph_window.h"
#include "ui/table_window.h"
#include "workflows/result_table.h"

namespace morlan {
namespace {

using test::DesktopFixture;
using test::TypeDynamicQuenching;

TEST(WindowsInSight, StopOnlyDuringAFitWithTheWindowAboveTheMainWindow) {
  for (const char* analysis : {"Decay Curve Analysis", "Stern-Volmer Analysis"}) {
    SCOPED_TRACE(analysis);
    DesktopFixture f;
    TypeDynamicQuenching(f.ws(), 5e9);
    f.Menu("Normalization");
    f.Menu(analysis);  // a first run shows the window
    AnalyzerWindow& w = std::string(analysis) == "Decay Curve Analysis" ? f.app->decayAnalyzer()
                                                                        : f.app->sternVolmerAnalyzer();
    ASSERT_TRUE(w.isVisible());
    EXPECT_FALSE(w.cmdSTOP()->isEnabled());
    EXPECT_EQ(w.progressBar()->value(), w.progressBar()->maximum());
    EXPECT_EQ(w.windowHandle()->transientParent(), nullptr);

    f.ws().panel.SetText(PanelField::Iteration, "2147483647");
    f.ws().panel.SetText(PanelField::Tolerance, "0");
    bool seen = false;
    QTimer::singleShot(0, [&] {
      seen = true;
      EXPECT_TRUE(w.cmdSTOP()->isEnabled());
      EXPECT_EQ(w.windowHandle()->transientParent(), f.main().windowHandle());
      EXPECT_LT(w.progressBar()->value(), w.progressBar()->maximum());  // started anew
      w.cmdSTOP()->click();
    });
    f.Menu(analysis);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(w.cmdSTOP()->isEnabled());
    QApplication::processEvents();  // no value left waiting puts it back
    EXPECT_EQ(w.progressBar()->value(), w.progressBar()->maximum());
    EXPECT_EQ(w.windowHandle()->transientParent(), nullptr);
  }
}

TEST(WindowsInSight, TheReportBoxShowsTheWholeReportAndTheWindowKeepsItsSize) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  f.ws().panel.SetText(PanelField::Iteration, "3");  // "not satisfied" adds its lines
  f.Menu("Decay Curve Analysis");
  AnalyzerWindow& w = f.app->decayAnalyzer();
  QApplication::processEvents();
  ASSERT_GT(w.txtResults()->document()->blockCount(), 5);
  EXPECT_EQ(w.txtResults()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(w.txtResults()->horizontalScrollBar()->maximum(), 0);

  w.resize(w.width() + 40, w.height() + 30);
  const QSize chosen = w.size();
  f.app->decayAnalyzer().cmdOK()->click();
  f.Menu("Decay Curve Analysis");
  // Not put back to the size the analysis asks for; its contents may add to it.
  EXPECT_GE(w.width(), chosen.width());
  EXPECT_GE(w.height(), chosen.height());
}

TEST(WindowsInSight, ResultColumnsShowTheirLongestTextUnlessTheUserSizedThem) {
  DesktopFixture f;
  GridView* table = f.main().resultTable();
  QHeaderView* header = table->horizontalHeader();
  const QString longest = QStringLiteral("1.903e+10 and more");
  f.ws().SetResultCellText(2, 3, longest.toStdString());
  EXPECT_GT(header->sectionSize(2), table->fontMetrics().horizontalAdvance(longest));
  f.ws().ResultGrid.SetRedraw(false);  // a redraw keeps it
  f.ws().ResultGrid.SetRedraw(true);
  EXPECT_GT(header->sectionSize(2), table->fontMetrics().horizontalAdvance(longest));

  header->resizeSection(4, 30);  // as a drag on the header does
  f.ws().SetResultCellText(1, 5, longest.toStdString());
  RedrawResult(f.ws());
  EXPECT_EQ(header->sectionSize(4), 30);
}

TEST(WindowsInSight, OpeningAnotherDocumentHidesThePlotsAndTablesOfTheLast) {
  const std::string path = (std::filesystem::temp_directory_path() / "in_sight_other.mrl").string();
  DesktopFixture f;
  f.files.answers = {path};
  f.Menu("Save as");
  TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  ASSERT_TRUE(f.app->graph1().isVisible());
  ASSERT_TRUE(f.app->table1().isVisible());
  f.question.answers = {SaveAnswer::Discard};
  f.app->OpenDocument(path);
  for (QWidget* w : std::initializer_list<QWidget*>{&f.app->graph1(), &f.app->graph2(), &f.app->table1(),
                                                    &f.app->table2()})
    EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
  std::filesystem::remove(path);
}

// Run as it is and, from CTest, once more with QT_SCALE_FACTOR=2: on the
// 1920 x 1200 screen of the tests, every window a whole session shows lies
// inside the available area, title bar and buttons included.
TEST(WindowsInSight, EveryWindowOfASessionIsOnTheScreen) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  f.Menu("Decay Curve Analysis");
  f.Menu("Stern-Volmer Analysis");
  f.Menu("Set Parameters");
  f.Menu("About Morlan");
  const auto expectAllInside = [](const char* when) {
    SCOPED_TRACE(when);
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      ++shown;
      const QRect area = w->screen()->availableGeometry();
      EXPECT_TRUE(area.contains(w->frameGeometry()))
          << w->windowTitle().toStdString() << " at " << w->frameGeometry().x() << ","
          << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
          << w->frameGeometry().height();
    }
    return shown;
  };
  QApplication::processEvents();
  const int shown = expectAllInside("at once");
  // And still there after every correction that waits for a window
  // manager's frame has run (they are due within a fifth of a second):
  // none of them moves a window off the screen.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  expectAllInside("settled");
  EXPECT_GE(shown, 8);  // main, two analyzers, settings, about, two plots, two tables
  // Where the screen has room, the table windows stand apart from the plots.
  if (qApp->devicePixelRatio() == 1) {
    EXPECT_FALSE(f.app->table1().frameGeometry().intersects(f.app->graph1().frameGeometry()));
  }
}

TEST(WindowsInSight, TablesOpenBesideTheMainWindowAsItHasBecomeTheSecondUnderTheFirst) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  f.Menu("Decay Curve Analysis");
  // A window manager may still correct the place once it has framed the
  // window.
  QElapsedTimer waited;
  waited.start();
  auto placed = [&f] {
    return f.app->table1().frameGeometry().left() > f.app->mainWindow().frameGeometry().right() &&
           !f.app->table1().frameGeometry().intersects(f.app->table2().frameGeometry());
  };
  while (!placed() && waited.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  const QRect main = f.app->mainWindow().frameGeometry();
  const QRect table1 = f.app->table1().frameGeometry();
  const QRect table2 = f.app->table2().frameGeometry();
  ASSERT_TRUE(f.app->table1().isVisible() && f.app->table2().isVisible());
  EXPECT_GT(table1.left(), main.right());
  EXPECT_FALSE(table1.intersects(table2)) << table1.bottom() << " " << table2.top();
  EXPECT_TRUE(f.app->table1().screen()->availableGeometry().contains(table1));
}

TEST(WindowsInSight, ARefusalBringsItsCellIntoSight) {
  DesktopFixture f;
  for (int col = 1; col <= 18; ++col) {
    f.ws().SetCellText(1, col, col == 1 ? "0" : "0.01");
    f.ws().SetCellText(2, col, "1");
    f.ws().SetCellText(3, col, "1");
    f.ws().SetCellText(4, col, "5");
  }
  f.ws().SetCellText(4, 17, "");
  f.ws().SelectCell(1, 1);
  f.Menu("Normalization");
  EXPECT_EQ(f.messages.messages.back(), "Please input value(s) in blank cell(s).");
  GridView* sheet = f.main().sheet();
  EXPECT_EQ(sheet->currentIndex(), sheet->gridModel()->IndexOfCell(4, 17));
  const QRect cell = sheet->visualRect(sheet->gridModel()->IndexOfCell(4, 17));
  EXPECT_TRUE(sheet->viewport()->rect().contains(cell)) << cell.x() << " of " << sheet->viewport()->width();
}

TEST(WindowsInSight, TheStatusLineNamesANegativeAmplitudeAfterNormalization) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  EXPECT_EQ(f.session().StatusLine(), "");
  f.ws().SetCellText(2, 3, "2");
  f.ws().SetCellText(5, 3, "-0.5");
  f.ws().SetCellText(6, 3, "1");
  f.Menu("Normalization");
  EXPECT_TRUE(f.main().statusBar()->isVisible());
  EXPECT_EQ(f.main().statusBar()->currentMessage(), QStringLiteral("Column 3 has a negative amplitude."));
}

TEST(WindowsInSight, ATableWindowsRowLabelsShowInFull) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  f.Menu("Stern-Volmer Analysis");
  GridView* table = f.app->table2().grid();
  ASSERT_NE(table, nullptr);
  int widest = 0;
  for (int r = 1; r < table->gridModel()->grid().Rows(); ++r)
    widest = std::max(widest, table->verticalHeader()->fontMetrics().horizontalAdvance(
                                  QString::fromStdString(table->gridModel()->grid().TextAt(r, 0))));
  EXPECT_GT(widest, 0);
  EXPECT_GE(table->verticalHeader()->width(), widest);
}

}  // namespace
}  // namespace morlan
