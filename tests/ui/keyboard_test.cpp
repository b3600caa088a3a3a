// The keyboard: F2 and a double-click edit the current cell, the menus'
// Alt access keys, Enter on OK, Escape on the about window, and the panel's
// Tab order.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <map>

#include "app_fixture.h"
#include "ui/about_window.h"
#include "ui/analyzer_window.h"
#include "ui/settings_dialog.h"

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

}  // namespace
}  // namespace morlan
