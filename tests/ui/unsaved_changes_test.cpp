// The main window and unsaved work: the "*" in the caption, the question
// before New, Open, Quit and closing, "Save" beside "Save as", the recent
// documents kept from one run to the next, and a dropped document.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "app_fixture.h"
#include "core/version.h"
#include "workflows/document_commands.h"
#include "workflows/document_keeper.h"

namespace morlan {
namespace {

using test::DesktopFixture;

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Click on the cell, type the text and press Enter, as a user would.
void TypeIntoCell(DesktopFixture& f, int row, int col, const QString& text) {
  test::Click(f.main().sheet(), row, col);
  f.main().sheet()->setFocus();
  test::Key(f.main().sheet(), 0, text.left(1));
  for (const QChar c : text.mid(1)) test::Key(f.main().txtEdit(), 0, QString(c));
  test::Key(f.main().txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_EQ(f.ws().Sheet.TextAt(row, col), text.toStdString());
}

TEST(UnsavedChanges, TheCaptionShowsThemWithAStar) {
  DesktopFixture f;
  const QString caption = f.main().windowTitle();
  TypeIntoCell(f, 1, 1, QStringLiteral("0.5"));
  EXPECT_EQ(f.main().windowTitle(), QStringLiteral("*") + caption);
  f.files.answers = {TempPath("unsaved_caption.mrl")};
  f.Menu("Save");
  EXPECT_EQ(f.main().windowTitle(), QString::fromStdString(f.ws().panel.WindowCaption()));
  EXPECT_FALSE(f.main().windowTitle().startsWith(QStringLiteral("*")));
  std::filesystem::remove(TempPath("unsaved_caption.mrl"));
}

// The caption names the program and the one document open now: never
// the documents opened before it, nothing after New.
TEST(UnsavedChanges, TheCaptionNamesTheCurrentDocumentOnly) {
  DesktopFixture f;
  const QString program = QString::fromUtf8(kCaption);
  const std::string first = std::string(MORLAN_EXAMPLES_DIR) + "/dynamic-5ns.mrl";
  const std::string second = std::string(MORLAN_EXAMPLES_DIR) + "/two-site.mrl";
  const auto named = [&](const std::string& path) {
    return QString::fromStdString(CaptionWithPath(kCaption, path));
  };
  EXPECT_EQ(f.main().windowTitle(), program);
  f.app->OpenDocument(first);
  f.app->OpenDocument(second);
  EXPECT_EQ(f.main().windowTitle(), named(second));
  TypeIntoCell(f, 1, 1, QStringLiteral("0.5"));
  EXPECT_EQ(f.main().windowTitle(), QStringLiteral("*") + named(second));
  const std::string saved = TempPath("caption_saved_as.mrl");
  f.files.answers = {saved};
  f.Menu("Save as");
  EXPECT_EQ(f.main().windowTitle(), named(saved));
  f.Menu("New");
  EXPECT_EQ(f.main().windowTitle(), program);
  std::filesystem::remove(saved);
}

TEST(UnsavedChanges, NewOpenQuitAndClosingAskAndCancelKeepsEverything) {
  for (const char* command : {"New", "Open", "Quit", "close"}) {
    SCOPED_TRACE(command);
    DesktopFixture f;
    bool ended = false;
    QObject::connect(f.app.get(), &AppWindows::ended, [&] { ended = true; });
    TypeIntoCell(f, 1, 1, QStringLiteral("0.5"));
    f.question.answers = {SaveAnswer::Cancel};
    if (std::string(command) == "close")
      f.main().close();
    else
      f.Menu(command);
    EXPECT_EQ(f.question.asked, std::vector<std::string>{kSaveChangesQuestion});
    EXPECT_TRUE(f.files.filters.empty());  // Open asked for no file
    EXPECT_FALSE(ended);
    EXPECT_TRUE(f.main().isVisible());
    EXPECT_EQ(f.ws().Sheet.TextAt(1, 1), "0.5");

    // Discard goes ahead.
    f.question.answers = {SaveAnswer::Discard};
    if (std::string(command) == "close")
      f.main().close();
    else
      f.Menu(command);
    EXPECT_EQ(f.question.asked.size(), 2u);
    if (std::string(command) == "New") {
      EXPECT_EQ(f.ws().Sheet.TextAt(1, 1), "");
    }
    if (std::string(command) == "Open") {
      EXPECT_EQ(f.files.filters.size(), 1u);
    }
    if (std::string(command) == "Quit" || std::string(command) == "close") {
      EXPECT_TRUE(ended);
      EXPECT_FALSE(f.main().isVisible());
    }
  }
}

TEST(UnsavedChanges, SaveOnCtrlSWritesTheOpenDocumentWithoutAskingAndSaveAsIsCtrlShiftS) {
  const std::string path = TempPath("unsaved_save.mrl");
  DesktopFixture f;
  f.files.answers = {path};
  f.Menu("Save as");
  EXPECT_EQ(f.main().menuItem(QStringLiteral("Save"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
  EXPECT_EQ(f.main().menuItem(QStringLiteral("Save as"))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+Shift+S")));
  TypeIntoCell(f, 2, 2, QStringLiteral("3"));
  f.Menu("Save");
  EXPECT_EQ(f.files.filters.size(), 1u);
  DesktopFixture reader;
  reader.app->OpenDocument(path);
  EXPECT_EQ(reader.ws().Sheet.TextAt(2, 2), "3");
  std::filesystem::remove(path);
}

TEST(UnsavedChanges, RecentDocumentsAreKeptForTheNextRunAndOpenFromTheMenu) {
  const std::string a = TempPath("unsaved_recent_a.mrl"), b = TempPath("unsaved_recent_b.mrl");
  DesktopFixture f;
  TypeIntoCell(f, 1, 1, QStringLiteral("1"));
  f.files.answers = {a};
  f.Menu("Save as");
  TypeIntoCell(f, 1, 1, QStringLiteral("2"));
  f.files.answers = {b};
  f.Menu("Save as");

  f.Start();  // the next run, on the same settings
  QApplication::processEvents();
  QMenu* recent = f.main().recentMenu();
  ASSERT_EQ(recent->actions().size(), 2);
  EXPECT_EQ(recent->actions().at(0)->text().toStdString(), b);
  EXPECT_EQ(recent->actions().at(1)->text().toStdString(), a);
  recent->actions().at(1)->trigger();
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 1), "1");
  QApplication::processEvents();
  EXPECT_EQ(f.main().recentMenu()->actions().at(0)->text().toStdString(), a);
  std::filesystem::remove(a);
  std::filesystem::remove(b);
}

TEST(UnsavedChanges, ADroppedDocumentOpensAfterTheQuestion) {
  const std::string path = TempPath("unsaved_drop.mrl");
  {
    DesktopFixture writer;
    TypeIntoCell(writer, 1, 1, QStringLiteral("8"));
    writer.files.answers = {path};
    writer.Menu("Save as");
  }
  DesktopFixture f;
  TypeIntoCell(f, 1, 1, QStringLiteral("1"));
  f.question.answers = {SaveAnswer::Discard};
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f.main(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f.main(), &drop);
  EXPECT_EQ(f.question.asked.size(), 1u);
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 1), "8");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace morlan
