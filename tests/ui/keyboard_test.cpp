// The keyboard: F2 and a double-click edit the current cell, the access
// keys, Enter on OK, Escape on the windows, the sheet's focus at start-up
// and after an analyzer, the panel's Tab order and Tab out of a grid, and
// the shortcuts listed in the help.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <map>

#include "app_fixture.h"
#include "ui/about_window.h"
#include "ui/analyzer_window.h"
#include "ui/comparison_window.h"
#include "ui/decays_window.h"
#include "ui/global_fit_window.h"
#include "ui/graph_window.h"
#include "ui/help_window.h"
#include "ui/settings_dialog.h"
#include "ui/table_window.h"

namespace morlan {
namespace {

using test::DesktopFixture;
using test::Key;

TEST(Keyboard, F2AndADoubleClickEditTheCurrentCellWithTheCaretAtItsEnd) {
  for (const bool doubleClick : {false, true}) {
    SCOPED_TRACE(doubleClick);
    DesktopFixture f;
    MainWindow& w = f.main();
    f.ws().SetCellText(2, 3, "0.25");
    test::Click(w.sheet(), 2, 3);
    w.sheet()->setFocus();
    if (doubleClick) {
      const QPoint at = test::CellCentre(w.sheet(), 2, 3);
      test::SendMouse(w.sheet()->viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    } else {
      Key(w.sheet(), Qt::Key_F2);
    }
    EXPECT_EQ(QApplication::focusWidget(), w.txtEdit());
    EXPECT_EQ(w.txtEdit()->text(), QStringLiteral("0.25"));
    EXPECT_EQ(w.txtEdit()->cursorPosition(), 4);
    Key(w.txtEdit(), 0, QStringLiteral("1"));
    Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(f.ws().Sheet.TextAt(2, 3), "0.251");
  }
}

TEST(Keyboard, MenusHaveAltAccessKeys) {
  DesktopFixture f;
  QStringList titles;
  for (QAction* menu : f.main().menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Calc"),
                                 QStringLiteral("&Settings"), QStringLiteral("&Help")}));
}

TEST(Keyboard, EnterPressesOkAndEscapeClosesTheAboutWindow) {
  DesktopFixture f;
  test::TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  f.Menu("Decay Curve Analysis");
  AnalyzerWindow& analyzer = f.app->decayAnalyzer();
  ASSERT_TRUE(analyzer.isVisible());
  Key(&analyzer, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_FALSE(analyzer.isVisible());

  f.Menu("Set Parameters");
  ASSERT_TRUE(f.app->settingsDialog().isVisible());
  Key(&f.app->settingsDialog(), Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_FALSE(f.app->settingsDialog().isVisible());

  f.Menu("About Morlan");
  auto abouts = f.main().findChildren<AboutWindow*>();
  ASSERT_EQ(abouts.size(), 1);
  ASSERT_TRUE(abouts.front()->isVisible());
  Key(abouts.front(), Qt::Key_Escape);
  EXPECT_FALSE(abouts.front()->isVisible());
}

TEST(Keyboard, TabFollowsThePanelsVisualOrder) {
  DesktopFixture f;
  MainWindow& w = f.main();
  std::vector<QWidget*> expected{w.opnFitRegion(0), w.opnFitRegion(1), w.field(PanelField::FitRegion)};
  for (PanelField p : {PanelField::kq1, PanelField::kq2, PanelField::K, PanelField::F, PanelField::ConcProbe,
                       PanelField::S, PanelField::Iteration, PanelField::Tolerance})
    expected.push_back(w.field(p));
  expected.push_back(w.Check1());
  expected.push_back(w.Check2());
  // Where each stands in the focus chain that starts at the edit box.
  std::map<QWidget*, int> position;
  QWidget* at = w.txtEdit();
  for (int i = 0; i < 400 && !position.count(at); ++i, at = at->nextInFocusChain()) position[at] = i;
  int last = position.at(w.opnModel(1));
  for (QWidget* next : expected) {
    ASSERT_TRUE(position.count(next)) << next->objectName().toStdString();
    EXPECT_GT(position[next], last) << next->objectName().toStdString();
    last = position[next];
  }
}

// The letters after "&" among `texts`: each must have one, none twice.
void ExpectUniqueAccessKeys(const QStringList& texts, const std::string& where) {
  std::map<QChar, QString> taken;
  for (const QString& text : texts) {
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    ASSERT_TRUE(at >= 0 && at + 1 < text.size()) << where << ": " << text.toStdString();
    const QChar key = text.at(at + 1).toLower();
    EXPECT_FALSE(taken.count(key)) << where << ": " << text.toStdString() << " and "
                                   << taken[key].toStdString();
    taken[key] = text;
  }
}

QStringList ButtonTexts(const QWidget& window) {
  QStringList texts;
  for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
    if (!qobject_cast<const QRadioButton*>(b) && !b->text().isEmpty()) texts << b->text();
  return texts;
}

TEST(Keyboard, EveryMenuItemAndButtonHasAnAccessKeyOfItsOwn) {
  DesktopFixture f;
  QStringList bar;
  for (QAction* menu : f.main().menuBar()->actions()) {
    bar << menu->text();
    QStringList items;
    for (QAction* item : menu->menu()->actions())
      if (!item->isSeparator()) items << item->text();
    ExpectUniqueAccessKeys(items, menu->text().toStdString());
  }
  // The menu titles and the window's buttons and fix boxes share Alt.
  ExpectUniqueAccessKeys(bar + ButtonTexts(*f.main().innerArea()), "main window");
  for (QWidget* w : std::initializer_list<QWidget*>{&f.app->decayAnalyzer(), &f.app->sternVolmerAnalyzer(),
                                                    &f.app->settingsDialog(), &f.app->graph1()})
    ExpectUniqueAccessKeys(ButtonTexts(*w), w->windowTitle().toStdString());
  // The comparison and decays windows' push buttons (the comparison's
  // thirteen model boxes are numbers).
  for (QWidget* w : std::initializer_list<QWidget*>{&f.app->comparisonWindow(), &f.app->decaysWindow(),
                                                    &f.app->globalFitWindow()}) {
    QStringList pushButtons;
    for (const QPushButton* b : w->findChildren<QPushButton*>()) pushButtons << b->text();
    ExpectUniqueAccessKeys(pushButtons, w->windowTitle().toStdString());
  }
  // The settings' options have keys of their own beside OK's.
  QStringList settings;
  for (const QAbstractButton* b : f.app->settingsDialog().findChildren<QAbstractButton*>())
    settings << b->text();
  ExpectUniqueAccessKeys(settings, "settings");
  QStringList table;
  for (QAction* menu : f.app->table1().findChild<QMenuBar*>()->actions()) {
    table << menu->text();
    for (QAction* item : menu->menu()->actions()) table << item->text();
  }
  ExpectUniqueAccessKeys(table, "table window");
}

TEST(Keyboard, TheSheetHasTheFocusAtStartUpAndAfterAnAnalyzerCloses) {
  for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    DesktopFixture f;
    MainWindow& w = f.main();
    EXPECT_EQ(QApplication::focusWidget(), w.sheet());
    test::TypeDynamicQuenching(f.ws(), 5e9);
    f.Menu("Stern-Volmer Analysis");
    AnalyzerWindow& sv = f.app->sternVolmerAnalyzer();
    ASSERT_TRUE(sv.isVisible());
    sv.activateWindow();
    sv.cmdOK()->setFocus();
    Key(sv.cmdOK(), key);
    EXPECT_FALSE(sv.isVisible());
    QApplication::processEvents();  // the main window's activation
    ASSERT_EQ(QApplication::focusWidget(), w.sheet());
    // Typing goes to the sheet at once: an edit of its current cell.
    test::Click(w.sheet(), 2, 2);
    Key(QApplication::focusWidget(), Qt::Key_5, QStringLiteral("5"));
    Key(QApplication::focusWidget(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(f.ws().Sheet.TextAt(2, 2), "5");
  }
}

TEST(Keyboard, EscapeClosesTheWindowsThatWaitForNoAnswer) {
  DesktopFixture f;
  f.Menu("Help");
  f.Menu("Set Parameters");
  test::TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Calc Stern-Volmer with Input param.");
  for (QWidget* w : std::initializer_list<QWidget*>{&f.app->helpWindow(), &f.app->settingsDialog(),
                                                    &f.app->graph2(), &f.app->table2()}) {
    ASSERT_TRUE(w->isVisible()) << w->windowTitle().toStdString();
    Key(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
  }
  // The comparison window once its comparison has ended.
  f.Menu("Compare Models");
  QWidget& comparison = f.app->comparisonWindow();
  ASSERT_TRUE(comparison.isVisible());
  Key(&comparison, Qt::Key_Escape);
  EXPECT_FALSE(comparison.isVisible());
}

TEST(Keyboard, TabLeavesAGridForTheNextControl) {
  DesktopFixture f;
  MainWindow& w = f.main();
  w.sheet()->setFocus();
  Key(w.sheet(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(QApplication::focusWidget(), w.opnModel(1));
  w.resultTable()->setFocus();
  Key(w.resultTable(), Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(QApplication::focusWidget(), w.button(QStringLiteral("Restore")));
}

TEST(Keyboard, TheHelpListsEveryMenuShortcut) {
  QFile guide(QStringLiteral(":/help/guide.html"));
  DesktopFixture f;
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(guide.readAll());
  const qsizetype table = html.indexOf(QStringLiteral("name=\"keyboard\""));
  ASSERT_GE(table, 0);
  for (QAction* menu : f.main().menuBar()->actions())
    for (QAction* item : menu->menu()->actions())
      for (const QKeySequence& keys : item->shortcuts()) {
        const QString row = QStringLiteral("<td>") + keys.toString(QKeySequence::PortableText);
        EXPECT_GE(html.indexOf(row, table), 0) << item->text().toStdString();
      }
}

}  // namespace
}  // namespace morlan
