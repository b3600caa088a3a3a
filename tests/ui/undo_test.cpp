// Undo and Redo on the main window: from the Edit menu and the keys, for
// typing on the sheet, a panel field typed key by key, and the result
// table's buttons; a document opened starts without steps.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>
#include <filesystem>

#include "app_fixture.h"
#include "workflows/document_keeper.h"

namespace morlan {
namespace {

using test::DesktopFixture;
using test::Key;

void TypeOnSheet(DesktopFixture& f, int row, int col, const QString& text) {
  test::Click(f.main().sheet(), row, col);
  f.main().sheet()->setFocus();
  Key(f.main().sheet(), 0, text.left(1));
  for (const QChar c : text.mid(1)) Key(f.main().txtEdit(), 0, QString(c));
  Key(f.main().txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
}

TEST(Undo, TheKeysUndoAndRedoTypingOnTheSheet) {
  DesktopFixture f;
  MainWindow& w = f.main();
  EXPECT_FALSE(w.menuItem(QStringLiteral("Undo"))->isEnabled());
  TypeOnSheet(f, 2, 3, QStringLiteral("12"));
  TypeOnSheet(f, 3, 3, QStringLiteral("34"));
  EXPECT_TRUE(w.menuItem(QStringLiteral("Undo"))->isEnabled());
  const QList<QKeySequence> redoKeys = w.menuItem(QStringLiteral("Redo"))->shortcuts();
  EXPECT_TRUE(redoKeys.contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
  EXPECT_TRUE(redoKeys.contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
  EXPECT_EQ(w.menuItem(QStringLiteral("Undo"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));

  f.Menu("Undo");
  EXPECT_EQ(f.ws().Sheet.TextAt(3, 3), "");
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 3), "12");
  EXPECT_EQ(f.ws().Sheet.Row(), 3);  // back on the cell that was typed into
  f.Menu("Undo");
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 3), "");
  EXPECT_FALSE(f.app->keeper().Modified());
  EXPECT_FALSE(w.windowTitle().startsWith(QLatin1Char('*')));
  f.Menu("Redo");
  f.Menu("Redo");
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 3), "12");
  EXPECT_EQ(f.ws().Sheet.TextAt(3, 3), "34");
  EXPECT_EQ(w.sheet()->gridModel()->IndexOfCell(3, 3).data().toString(), QStringLiteral("34"));
}

TEST(Undo, AFieldTypedKeyByKeyIsOneStepAndTheButtonsAreStepsToo) {
  DesktopFixture f;
  MainWindow& w = f.main();
  QLineEdit* K = w.field(PanelField::K);
  const QString before = K->text();
  K->setFocus();
  K->end(false);
  for (const char* c : {"1", "2", "3"}) Key(K, 0, QString::fromUtf8(c));
  ASSERT_EQ(K->text(), before + QStringLiteral("123"));
  TypeOnSheet(f, 1, 1, QStringLiteral("5"));
  f.ws().ResultGrid.SetRow(3);
  w.button(QStringLiteral("Set Cursor"))->click();
  EXPECT_EQ(f.ws().ResultCursor, 3);
  EXPECT_EQ(w.undoStack()->count(), 3);
  w.undoStack()->undo();
  EXPECT_EQ(f.ws().ResultCursor, 1);
  EXPECT_EQ(f.ws().ResultGrid.TextAt(3, 0), "");  // the marker gone with it
  w.undoStack()->undo();
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 1), "");
  EXPECT_EQ(K->text(), before + QStringLiteral("123"));
  w.undoStack()->undo();
  EXPECT_EQ(K->text(), before);
  EXPECT_EQ(f.ws().panel.Text(PanelField::K), before.toStdString());
}

TEST(Undo, AnOpenedDocumentStartsWithoutSteps) {
  const std::string path = (std::filesystem::temp_directory_path() / "undo_open.mrl").string();
  DesktopFixture f;
  TypeOnSheet(f, 1, 1, QStringLiteral("5"));
  f.files.answers = {path};
  f.Menu("Save as");
  EXPECT_EQ(f.main().undoStack()->count(), 1);  // saving is no step, and keeps them
  f.files.answers = {path};
  f.Menu("Open");
  EXPECT_EQ(f.main().undoStack()->count(), 0);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace morlan
