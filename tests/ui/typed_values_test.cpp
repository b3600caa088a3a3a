// What is typed is never lost or put into the wrong cell: Tab stores like
// Enter, the edit box follows the current cell's text after every command
// that changes the sheet, keys that change nothing keep the normalized
// curves, and another document leaves no report of the last one behind.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <functional>

#include "app_fixture.h"
#include "ui/analyzer_window.h"
#include "ui/graph_window.h"

namespace morlan {
namespace {

using test::DesktopFixture;
using test::Key;

const std::string kExample = std::string(MORLAN_EXAMPLES_DIR) + "/dynamic-5ns.mrl";

// Types `text` on the sheet at its current cell, as a user would, and
// leaves it in the edit box.
void Type(DesktopFixture& f, const QString& text) {
  f.main().sheet()->setFocus();
  Key(f.main().sheet(), 0, text.left(1));
  for (const QChar c : text.mid(1)) Key(f.main().txtEdit(), 0, QString(c));
}

TEST(TypedValues, TabAndShiftTabStoreTheValueThenMoveAlongTheRow) {
  DesktopFixture f;
  MainWindow& w = f.main();
  test::Click(w.sheet(), 2, 3);
  Type(f, QStringLiteral("0.5"));
  Key(w.txtEdit(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 3), "0.5");
  EXPECT_EQ(f.ws().Sheet.Row(), 2);
  EXPECT_EQ(f.ws().Sheet.Col(), 4);
  EXPECT_EQ(QApplication::focusWidget(), w.sheet());

  Type(f, QStringLiteral("7"));
  Key(w.txtEdit(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 4), "7");
  EXPECT_EQ(f.ws().Sheet.Col(), 3);
  EXPECT_EQ(w.txtEdit()->text(), QStringLiteral("0.5"));

  // The last column keeps the current cell, as Enter does on the last row.
  test::Click(w.sheet(), 2, f.ws().Sheet.Cols() - 1);
  Type(f, QStringLiteral("9"));
  Key(w.txtEdit(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(f.ws().Sheet.TextAt(2, f.ws().Sheet.Cols() - 1), "9");
  EXPECT_EQ(f.ws().Sheet.Col(), f.ws().Sheet.Cols() - 1);
}

// The edit box showed 0.5 from cell (3, 1); after each command it shows
// what that cell holds now, so Enter writes back the cell's own text.
TEST(TypedValues, TheEditBoxFollowsTheCurrentCellAfterEveryCommandThatChangesTheSheet) {
  struct Case {
    const char* name;
    std::function<void(DesktopFixture&)> command;
  };
  const Case cases[] = {
      {"New", [](DesktopFixture& f) { f.Menu("New"); }},
      {"Open", [](DesktopFixture& f) { f.app->OpenDocument(kExample); }},
      {"Paste",
       [](DesktopFixture& f) {
         test::Click(f.main().sheet(), 3, 1);
         QGuiApplication::clipboard()->setText(QStringLiteral("0.25\r\n"));
         f.Menu("Paste");
       }},
      {"Undo", [](DesktopFixture& f) { f.Menu("Undo"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    f.question.answers = {SaveAnswer::Discard};
    MainWindow& w = f.main();
    test::Click(w.sheet(), 3, 1);
    Type(f, QStringLiteral("0.5"));
    Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
    test::Click(w.sheet(), 3, 1);
    ASSERT_EQ(w.txtEdit()->text(), QStringLiteral("0.5"));
    c.command(f);
    f.ws().SelectCell(3, 1);
    const std::string now = f.ws().Sheet.TextAt(3, 1);
    EXPECT_NE(now, "0.5");
    EXPECT_EQ(w.txtEdit()->text(), QString::fromStdString(now));
    Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(f.ws().Sheet.TextAt(3, 1), now);
  }
}

TEST(TypedValues, OnlyAChangedCellClearsNormalized) {
  DesktopFixture f;
  MainWindow& w = f.main();
  test::TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  ASSERT_TRUE(f.ws().Normalized);
  test::Click(w.sheet(), 4, 2);
  w.txtEdit()->setFocus();
  for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Home, Qt::Key_Escape}) Key(w.txtEdit(), key);
  Key(w.txtEdit(), Qt::Key_D, QStringLiteral("\x04"), Qt::ControlModifier);
  Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));  // the text as it stood
  EXPECT_TRUE(f.ws().Normalized);
  EXPECT_TRUE(f.messages.messages.empty());

  test::Click(w.sheet(), 4, 2);
  Type(f, QStringLiteral("3.5"));
  Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_FALSE(f.ws().Normalized);
}

TEST(TypedValues, NewAndOpenClearTheAnalyzerWindows) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "Open" : "New");
    DesktopFixture f;
    f.question.answers = {SaveAnswer::Discard};
    test::TypeDynamicQuenching(f.ws(), 5e9);
    f.Menu("Stern-Volmer Analysis");
    AnalyzerWindow& sv = f.app->sternVolmerAnalyzer();
    ASSERT_FALSE(sv.txtResults()->toPlainText().isEmpty());
    ASSERT_FALSE(sv.statisticsPanel()->isHidden());
    if (open)
      f.app->OpenDocument(kExample);
    else
      f.Menu("New");
    EXPECT_TRUE(sv.txtResults()->toPlainText().isEmpty());
    EXPECT_TRUE(sv.statisticsPanel()->isHidden());
    EXPECT_TRUE(f.app->graph2().isHidden());
    // A refused analysis now shows its message over an empty window.
    if (!open) {
      f.Menu("Stern-Volmer Analysis");
      EXPECT_FALSE(f.messages.messages.empty());
      EXPECT_TRUE(sv.txtResults()->toPlainText().isEmpty());
      EXPECT_TRUE(sv.statisticsPanel()->isHidden());
    }
  }
}

// "0,02" stays read as 0, but the cell says so in red with its reading,
// and the status bar names it; a field the same.
TEST(TypedValues, ANumberNotReadAsTypedIsMarkedAndNamed) {
  DesktopFixture f;
  MainWindow& w = f.main();
  test::Click(w.sheet(), 3, 2);
  Type(f, QStringLiteral("0,02"));
  Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(f.ws().Sheet.TextAt(3, 2), "0,02");
  const QModelIndex cell = w.sheet()->gridModel()->IndexOfCell(3, 2);
  EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("read as 0"));
  EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  const QModelIndex plain = w.sheet()->gridModel()->IndexOfCell(3, 1);
  EXPECT_FALSE(plain.data(Qt::ForegroundRole).isValid());
  ASSERT_NE(w.statusBar(), nullptr);
  EXPECT_EQ(w.statusBar()->currentMessage(),
            QStringLiteral("Column 2, A1: Use a decimal point: 0,02 is read as 0."));

  QLineEdit* iteration = w.field(PanelField::Iteration);
  iteration->setFocus();
  iteration->selectAll();
  for (const QChar c : QStringLiteral("abc")) Key(iteration, 0, QString(c));
  EXPECT_EQ(f.ws().panel.Text(PanelField::Iteration), "abc");
  EXPECT_EQ(iteration->toolTip(), QStringLiteral("read as 0"));
  EXPECT_TRUE(iteration->styleSheet().contains(QStringLiteral("red")));
  EXPECT_TRUE(w.statusBar()->currentMessage().contains(QStringLiteral("1 more number is not read as typed")));

  // Mended, both lose their marks.
  f.ws().SetCellText(3, 2, "0.02");
  f.ws().panel.SetText(PanelField::Iteration, "100");
  EXPECT_FALSE(cell.data(Qt::ForegroundRole).isValid());
  EXPECT_TRUE(iteration->toolTip().isEmpty());
  EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

}  // namespace
}  // namespace morlan
