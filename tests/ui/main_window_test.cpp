// The main window on the offscreen platform: what it shows at start-up,
// its menus, its layout, and editing the sheet through the edit box and
// the system clipboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <string>

#include "app_fixture.h"

namespace morlan {
namespace {

using test::Click;
using test::DesktopFixture;
using test::Drag;
using test::Key;
using test::ShiftClick;

QString Header(GridView* view, Qt::Orientation orientation, int section) {
  return view->model()->headerData(section, orientation, Qt::DisplayRole).toString();
}

QString Shown(GridView* view, int row, int col) {
  return view->gridModel()->IndexOfCell(row, col).data().toString();
}

std::vector<QString> LabelTexts(QWidget* window) {
  std::vector<QString> texts;
  for (QLabel* label : window->findChildren<QLabel*>()) texts.push_back(label->text());
  return texts;
}

bool HasLabel(QWidget* window, const char* text) {
  const auto texts = LabelTexts(window);
  return std::find(texts.begin(), texts.end(), QString::fromUtf8(text)) != texts.end();
}

TEST(MainWindow, StartsWithCaptionSheetLabelsAndResultHeader) {
  DesktopFixture f;
  MainWindow& w = f.main();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Morlan 2002.01.18"));
  EXPECT_TRUE(w.isVisible());

  const char* labels[] = {"Qtotal/ M", "Component", "A1", "τ1/ns", "A2", "τ2/ns", "A3", "τ3/ns", "Φ", ""};
  for (int row = 1; row <= 10; ++row)
    EXPECT_EQ(Header(w.sheet(), Qt::Vertical, row - 1), QString::fromUtf8(labels[row - 1])) << row;
  EXPECT_EQ(w.sheet()->model()->columnCount(), 20);
  EXPECT_EQ(w.sheet()->model()->rowCount(), 10);

  const char* header[] = {"Model", "K or F", "kq1/s", "kq2/M-1s-1", "kq22/M-1s-1", "Se", "Error", "r /nm"};
  for (int col = 1; col <= 8; ++col)
    EXPECT_EQ(Header(w.resultTable(), Qt::Horizontal, col - 1), QString::fromUtf8(header[col - 1])) << col;
  EXPECT_EQ(f.ws().ResultGrid.TextAt(0, 0), "Method");
  EXPECT_EQ(w.resultTable()->model()->rowCount(), 20);
  // The sheet's current cell (1, 1) is the view's.
  EXPECT_EQ(w.sheet()->currentIndex(), w.sheet()->gridModel()->IndexOfCell(1, 1));
}

TEST(MainWindow, StartsWithThePanelsDefaults) {
  DesktopFixture f;
  MainWindow& w = f.main();
  const std::pair<PanelField, const char*> texts[] = {
      {PanelField::kq1, "1e+7"},      {PanelField::kq2, "1e+6"},         {PanelField::K, "50"},
      {PanelField::F, "0.5"},         {PanelField::S, "0.82"},           {PanelField::ConcProbe, "50e-6"},
      {PanelField::Iteration, "100"}, {PanelField::Tolerance, "0.0001"}, {PanelField::FitRegion, "1e-3"},
      {PanelField::Edit, ""}};
  for (const auto& [field, text] : texts) EXPECT_EQ(w.field(field)->text(), QString::fromUtf8(text));

  for (const char* label : {"kq1/s-1", "kq2/M-1s-1", "K", "F", "s /nm", "Probe /M", "Iteration", "Tolerance",
                            "Initial Parameters", "Results", "Dynamic Quenching", "1-step Quenching",
                            "Multi-step Quenching", "Dynamic Quenching(2 site)"})
    EXPECT_TRUE(HasLabel(&w, label)) << label;
  EXPECT_EQ(w.lblkq1()->text(), QStringLiteral("kq1/s-1"));

  std::vector<QString> frames;
  for (QGroupBox* box : w.findChildren<QGroupBox*>()) frames.push_back(box->title());
  EXPECT_EQ(frames, (std::vector<QString>{QStringLiteral("Model"), QStringLiteral("Fitting Region")}));

  for (int m = 1; m <= 13; ++m) {
    ASSERT_NE(w.opnModel(m), nullptr) << m;
    EXPECT_EQ(w.opnModel(m)->text(), QStringLiteral("Model %1").arg(m));
    EXPECT_EQ(w.opnModel(m)->isChecked(), m == 1) << m;
  }
  EXPECT_EQ(w.opnFitRegion(0)->text(), QStringLiteral("All"));
  EXPECT_EQ(w.opnFitRegion(1)->text(), QString::fromUtf8("≧"));
  EXPECT_TRUE(w.opnFitRegion(1)->isChecked());
  EXPECT_EQ(test::Shown(w.Check1()->text()), QStringLiteral("Fix kq2 value (Stern-Volmer Only)"));
  EXPECT_EQ(test::Shown(w.Check2()->text()), QStringLiteral("Fix F value"));
  EXPECT_FALSE(w.Check1()->isChecked());
  EXPECT_FALSE(w.Check2()->isChecked());
  for (const char* caption : {"Restore", "Copy", "Clear All", "Del Row", "Set Cursor"})
    EXPECT_NE(w.button(QString::fromUtf8(caption)), nullptr) << caption;
}

TEST(MainWindow, MenusHoldTheirItemsWithTheirShortcuts) {
  DesktopFixture f;
  struct Item {
    const char* text;
    QKeySequence shortcut;
  };
  const Item items[] = {
      {"New", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"Save as", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {"Quit", {}},
      {"Cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
      {"Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
      {"Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
      {"Normalization", {}},
      {"Decay Curve Analysis", {}},
      {"Calc Decay Curve with input param.", QKeySequence(Qt::CTRL | Qt::Key_D)},
      {"Stern-Volmer Analysis", {}},
      {"Calc Stern-Volmer with Input param.", QKeySequence(Qt::CTRL | Qt::Key_T)},
      {"Estimate Initial Parameters", {}},
      {"Compare Models", {}},
      {"Set Parameters", {}},
      {"Help", {}},
      {"About Morlan", {}},
  };
  for (const Item& item : items) {
    QAction* action = f.main().menuItem(QString::fromUtf8(item.text));
    ASSERT_NE(action, nullptr) << item.text;
    EXPECT_EQ(action->shortcut(), item.shortcut) << item.text;
  }
}

TEST(MainWindow, EstimateFillsTheFieldsAndSaysSoInTheStatusBar) {
  DesktopFixture f;
  MainWindow& w = f.main();
  // Dynamic quenching with kq2 = 5e9 at tau0 = 5 ns.
  const char* const sheet[][3] = {{"0", "0.01", "0.02"}, {"1", "", ""}, {"1", "", ""}, {"5", "", ""}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) f.ws().SetCellText(r + 1, c + 1, sheet[r][c]);
  for (int c = 0; c < 3; ++c) f.ws().SetCellText(9, c + 1, std::to_string(1 / (1 + 5e9 * 5e-9 * 0.01 * c)));
  EXPECT_EQ(w.statusBar()->currentMessage(), QString());
  w.menuItem(QStringLiteral("Estimate Initial Parameters"))->trigger();
  EXPECT_EQ(w.statusBar()->currentMessage(),
            QStringLiteral("Initial values estimated for model 1 from the Stern-Volmer data."));
  EXPECT_EQ(w.field(PanelField::kq2)->cursorPosition(), 0) << "the field shows the start of the constant";
  EXPECT_NEAR(w.field(PanelField::kq2)->text().toDouble() / 5e9, 1, 1e-4)
      << w.field(PanelField::kq2)->text().toStdString();
}

TEST(MainWindow, PickingAModelSwitchesTheFieldsAndTheirCaptions) {
  DesktopFixture f;
  MainWindow& w = f.main();
  struct Case {
    int model;
    const char* caption;
    const char* kq2Caption;
    bool kq1, kq2, K, F;  // enabled
  };
  for (const Case& c : {Case{12, "kq2/M-1s-1", "kq22/M-1s-1", true, true, false, true},
                        Case{5, "kq1/s-1", "kq2/M-1s-1", false, false, true, false},
                        Case{13, "kq2/M-1s-1", "kq22/M-1s-1", true, false, false, true},
                        Case{2, "kq1/s-1", "kq2/M-1s-1", true, true, true, false}}) {
    w.opnModel(c.model)->click();
    EXPECT_EQ(f.ws().Model, c.model);
    EXPECT_EQ(w.lblkq1()->text(), QString::fromUtf8(c.caption)) << c.model;
    EXPECT_EQ(w.lblkq2()->text(), QString::fromUtf8(c.kq2Caption)) << c.model;
    EXPECT_EQ(w.field(PanelField::kq1)->isEnabled(), c.kq1) << c.model;
    EXPECT_EQ(w.field(PanelField::kq2)->isEnabled(), c.kq2) << c.model;
    EXPECT_EQ(w.field(PanelField::K)->isEnabled(), c.K) << c.model;
    EXPECT_EQ(w.field(PanelField::F)->isEnabled(), c.F) << c.model;
  }

  w.opnFitRegion(0)->click();
  EXPECT_EQ(f.ws().FitRegionMode, 1);
  w.Check1()->click();
  EXPECT_EQ(f.ws().FixKq2, 1);
  w.Check2()->click();
  w.Check2()->click();
  EXPECT_EQ(f.ws().FixF, 0);
}

TEST(MainWindow, TypingInAFieldGoesToThePanelAndTheThresholdAsksForNormalization) {
  DesktopFixture f;
  MainWindow& w = f.main();
  QLineEdit* kq2 = w.field(PanelField::kq2);
  kq2->setFocus();
  kq2->end(false);
  Key(kq2, Qt::Key_0, QStringLiteral("0"));
  EXPECT_EQ(f.ws().panel.Text(PanelField::kq2), "1e+60");

  f.ws().Normalized = true;
  Key(w.field(PanelField::FitRegion), Qt::Key_1, QStringLiteral("1"));
  EXPECT_FALSE(f.ws().Normalized);
}

// A block copied from the sheet and pasted into the edit box or a field
// holds TAB and CR LF; what reaches the cell or the field is one line.
TEST(MainWindow, PastingABlockIntoTheEditBoxOrAFieldKeepsOneLine) {
  DesktopFixture f;
  MainWindow& w = f.main();
  QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\r\n"));
  Click(w.sheet(), 3, 2);
  w.txtEdit()->setFocus();
  w.txtEdit()->clear();
  w.txtEdit()->paste();
  Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(f.ws().Sheet.TextAt(3, 2), "1 2  ");

  QLineEdit* k = w.field(PanelField::K);
  k->setFocus();
  k->selectAll();
  k->paste();
  EXPECT_EQ(f.ws().panel.Text(PanelField::K), "1 2  ");
  EXPECT_EQ(k->text(), QStringLiteral("1 2  "));
}

TEST(MainWindow, TypingOnTheSheetStartsAnEditThatEnterCommitsMovingDown) {
  DesktopFixture f;
  MainWindow& w = f.main();
  f.ws().SetCellText(2, 3, "old");
  Click(w.sheet(), 2, 3);
  EXPECT_EQ(f.ws().Sheet.Row(), 2);
  EXPECT_EQ(f.ws().Sheet.Col(), 3);
  EXPECT_EQ(w.txtEdit()->text(), QStringLiteral("old"));

  w.sheet()->setFocus();
  Key(w.sheet(), Qt::Key_7, QStringLiteral("7"));
  EXPECT_EQ(w.txtEdit()->text(), QStringLiteral("7"));
  EXPECT_EQ(w.txtEdit()->cursorPosition(), 1);
  EXPECT_EQ(QApplication::focusWidget(), w.txtEdit());
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 3), "old");  // nothing written yet

  Key(w.txtEdit(), Qt::Key_5, QStringLiteral("5"));
  Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 3), "75");
  EXPECT_EQ(Shown(w.sheet(), 2, 3), QStringLiteral("75"));
  EXPECT_EQ(f.ws().Sheet.Row(), 3);
  EXPECT_EQ(f.ws().Sheet.Col(), 3);
  EXPECT_EQ(w.sheet()->currentIndex(), w.sheet()->gridModel()->IndexOfCell(3, 3));
  EXPECT_EQ(QApplication::focusWidget(), w.sheet());
}

TEST(MainWindow, EscapeAbandonsTheEditAndArrowsRefreshTheEditBox) {
  DesktopFixture f;
  MainWindow& w = f.main();
  f.ws().SetCellText(4, 1, "5");
  f.ws().SetCellText(5, 1, "0.3");
  Click(w.sheet(), 4, 1);
  w.sheet()->setFocus();
  Key(w.sheet(), Qt::Key_9, QStringLiteral("9"));
  Key(w.txtEdit(), Qt::Key_Escape);
  EXPECT_EQ(w.txtEdit()->text(), QStringLiteral("5"));
  EXPECT_EQ(f.ws().Sheet.TextAt(4, 1), "5");
  EXPECT_EQ(QApplication::focusWidget(), w.sheet());

  Key(w.sheet(), Qt::Key_Down);
  EXPECT_EQ(f.ws().Sheet.Row(), 5);
  EXPECT_EQ(w.txtEdit()->text(), QStringLiteral("0.3"));
  // A blank starts no edit.
  Key(w.sheet(), Qt::Key_Space, QStringLiteral(" "));
  EXPECT_EQ(w.txtEdit()->text(), QStringLiteral("0.3"));
  EXPECT_EQ(QApplication::focusWidget(), w.sheet());
}

// Every key that moves the current cell shows the new cell's text in the
// edit box, so that Enter there writes a cell's own text back to it.
TEST(MainWindow, EveryNavigationKeyShowsTheNewCurrentCellInTheEditBox) {
  DesktopFixture f;
  MainWindow& w = f.main();
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 20; ++c) f.ws().Sheet.SetTextAt(r, c, std::to_string(r) + "." + std::to_string(c));
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    int row, col;  // where the key leads from (5, 3)
  };
  const Case cases[] = {
      {"Home", Qt::Key_Home, Qt::NoModifier, 5, 1},
      {"End", Qt::Key_End, Qt::NoModifier, 5, 20},
      {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 1, 1},
      {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 10, 20},
      {"Left", Qt::Key_Left, Qt::NoModifier, 5, 2},
      {"Right", Qt::Key_Right, Qt::NoModifier, 5, 4},
      {"Up", Qt::Key_Up, Qt::NoModifier, 4, 3},
      {"Down", Qt::Key_Down, Qt::NoModifier, 6, 3},
      {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 1, 3},
      {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 10, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(w.sheet(), 5, 3);
    ASSERT_EQ(w.txtEdit()->text(), QStringLiteral("5.3"));
    w.sheet()->setFocus();
    Key(w.sheet(), c.key, {}, c.modifiers);
    EXPECT_EQ(f.ws().Sheet.Row(), c.row);
    EXPECT_EQ(f.ws().Sheet.Col(), c.col);
    EXPECT_EQ(w.txtEdit()->text().toStdString(), std::to_string(c.row) + "." + std::to_string(c.col));

    // Enter in the edit box leaves the cell as it was.
    w.txtEdit()->setFocus();
    Key(w.txtEdit(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(f.ws().Sheet.TextAt(c.row, c.col), std::to_string(c.row) + "." + std::to_string(c.col));
    EXPECT_EQ(f.ws().Sheet.TextAt(5, 3), "5.3");
  }
  // A command that moves the current cell does the same: the Stern-Volmer
  // analysis reads (1, 1) and refuses its concentration.
  Click(w.sheet(), 5, 3);
  f.Menu("Stern-Volmer Analysis");
  EXPECT_EQ(f.ws().Sheet.Row(), 1);
  EXPECT_EQ(f.ws().Sheet.Col(), 1);
  EXPECT_EQ(w.txtEdit()->text(), QStringLiteral("1.1"));
}

// Shift+click from (3, 3) up to (1, 1): the block is the same as when
// dragged downwards.
TEST(MainWindow, ABlockSelectedBackwardsIsCopiedCutAndDeleted) {
  DesktopFixture f;
  MainWindow& w = f.main();
  const auto fill = [&] {
    for (int r = 1; r <= 4; ++r)
      for (int c = 1; c <= 4; ++c) f.ws().Sheet.SetTextAt(r, c, std::to_string(r) + std::to_string(c));
  };
  const auto expectEmptied = [&] {
    for (int r = 1; r <= 4; ++r)
      for (int c = 1; c <= 4; ++c) EXPECT_EQ(f.ws().Sheet.TextAt(r, c).empty(), r <= 3 && c <= 3) << r << c;
  };
  const QString block = QStringLiteral("11\t12\t13\r\n21\t22\t23\r\n31\t32\t33\r\n");
  fill();
  Click(w.sheet(), 3, 3);
  ShiftClick(w.sheet(), 1, 1);
  ASSERT_EQ(f.ws().Sheet.RowSel(), 1);
  ASSERT_EQ(f.ws().Sheet.Row(), 3);
  f.Menu("Copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), block);
  w.sheet()->setFocus();
  Key(w.sheet(), Qt::Key_Delete);
  expectEmptied();

  fill();
  f.Menu("Cut");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), block);
  expectEmptied();
  f.Menu("Paste");
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 1), "11");
  EXPECT_EQ(f.ws().Sheet.TextAt(3, 3), "33");
  EXPECT_EQ(Shown(w.sheet(), 3, 3), QStringLiteral("33"));
}

TEST(MainWindow, TextFromAnInputMethodStartsAnEditToo) {
  DesktopFixture f;
  MainWindow& w = f.main();
  Click(w.sheet(), 1, 1);
  w.sheet()->setFocus();
  QInputMethodEvent event;
  event.setCommitString(QString::fromUtf8("濃度"));
  QApplication::sendEvent(w.sheet(), &event);
  EXPECT_EQ(w.txtEdit()->text(), QString::fromUtf8("濃度"));
  EXPECT_EQ(QApplication::focusWidget(), w.txtEdit());
}

TEST(MainWindow, DraggingSelectsABlockThatDeleteEmpties) {
  DesktopFixture f;
  MainWindow& w = f.main();
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) f.ws().SetCellText(r, c, "x");
  Drag(w.sheet(), 2, 3, 1, 2);
  // The cell pressed first is the anchor, the one released on the far corner.
  EXPECT_EQ(f.ws().Sheet.Row(), 2);
  EXPECT_EQ(f.ws().Sheet.Col(), 3);
  EXPECT_EQ(f.ws().Sheet.RowSel(), 1);
  EXPECT_EQ(f.ws().Sheet.ColSel(), 2);

  Drag(w.sheet(), 1, 2, 2, 3);
  Key(w.sheet(), Qt::Key_Delete);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      const bool inBlock = r <= 2 && c >= 2;
      EXPECT_EQ(f.ws().Sheet.TextAt(r, c), inBlock ? "" : "x") << r << "," << c;
    }
}

TEST(MainWindow, TheFixedRowAndColumnCannotBeSelected) {
  DesktopFixture f;
  MainWindow& w = f.main();
  Click(w.sheet(), 3, 2);
  QHeaderView* rows = w.sheet()->verticalHeader();
  test::SendMouse(rows->viewport(), QEvent::MouseButtonPress, QPoint(5, rows->sectionViewportPosition(4) + 3),
                  Qt::LeftButton);
  test::SendMouse(rows->viewport(), QEvent::MouseButtonRelease,
                  QPoint(5, rows->sectionViewportPosition(4) + 3), Qt::NoButton);
  EXPECT_EQ(f.ws().Sheet.Row(), 3);
  EXPECT_EQ(f.ws().Sheet.Col(), 2);
  EXPECT_EQ(f.ws().Sheet.RowSel(), 3);
  EXPECT_EQ(f.ws().Sheet.ColSel(), 2);
}

struct PasteCase {
  const char* name;
  const char* text;
};

class MainWindowPaste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(MainWindowPaste, FillsTheSheetFromTheCurrentCell) {
  DesktopFixture f;
  MainWindow& w = f.main();
  QGuiApplication::clipboard()->setText(QString::fromUtf8(GetParam().text));
  Click(w.sheet(), 3, 19);
  f.Menu("Paste");
  EXPECT_EQ(f.ws().Sheet.TextAt(3, 19), "1");
  EXPECT_EQ(f.ws().Sheet.TextAt(3, 20), "2");  // the third field lies past the last column
  EXPECT_EQ(f.ws().Sheet.TextAt(4, 19), "4");
  EXPECT_EQ(f.ws().Sheet.TextAt(4, 20), "5");
  EXPECT_EQ(Shown(w.sheet(), 4, 20), QStringLiteral("5"));
  EXPECT_EQ(f.ws().Sheet.Row(), 3);
  EXPECT_EQ(f.ws().Sheet.Col(), 19);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, MainWindowPaste,
                         ::testing::Values(PasteCase{"Lf", "1\t2\t3\n4\t5\t6\n"},
                                           PasteCase{"CrLf", "1\t2\t3\r\n4\t5\t6\r\n"},
                                           PasteCase{"Cr", "1\t2\t3\r4\t5\t6"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MainWindow, CopyAndCutPutTheBlockOnTheSystemClipboard) {
  DesktopFixture f;
  MainWindow& w = f.main();
  f.ws().SetCellText(1, 1, "0");
  f.ws().SetCellText(1, 2, "0.01");
  f.ws().SetCellText(2, 1, "1");
  f.ws().SetCellText(2, 2, "2");
  Drag(w.sheet(), 1, 1, 2, 2);
  f.Menu("Copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0\t0.01\r\n1\t2\r\n"));
  f.Menu("Cut");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0\t0.01\r\n1\t2\r\n"));
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 2), "");
  EXPECT_EQ(Shown(w.sheet(), 1, 2), QString());
}

constexpr int kButtonPadding = 8;  // pixels around a button's caption

// Every control lies inside the window's inner area at the start-up size,
// and no two of them overlap.
TEST(MainWindow, NothingIsClippedOrOverlappingAtTheStartUpSize) {
  DesktopFixture f;
  QWidget* inner = f.main().innerArea();
  const QRect area = inner->rect();
  std::vector<QWidget*> controls;
  for (QObject* child : inner->children())
    if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisibleTo(inner))
      controls.push_back(widget);
  ASSERT_GT(controls.size(), 20u);
  for (QWidget* a : controls) {
    EXPECT_TRUE(area.contains(a->geometry()))
        << a->metaObject()->className() << " " << a->objectName().toStdString();
    for (QWidget* b : controls)
      if (a < b) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->metaObject()->className() << " / " << b->metaObject()->className();
      }
  }
  // Every label, option and button shows its whole text.
  for (QWidget* w : f.main().findChildren<QWidget*>()) {
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + kButtonPadding)
          << button->text().toStdString();
    } else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
      EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className();
    }
  }
}

TEST(MainWindow, EnlargingTheWindowGrowsTheSheetAndTheResultTable) {
  DesktopFixture f;
  MainWindow& w = f.main();
  const QSize sheet = w.sheet()->size(), results = w.resultTable()->size();
  const QRect restore = w.button(QStringLiteral("Restore"))->geometry();
  w.resize(w.width() + 200, w.height() + 300);
  QApplication::processEvents();
  EXPECT_EQ(w.sheet()->width(), sheet.width() + 200);
  EXPECT_EQ(w.resultTable()->width(), results.width() + 200);
  EXPECT_EQ(w.sheet()->height() + w.resultTable()->height(), sheet.height() + results.height() + 300);
  EXPECT_EQ(w.button(QStringLiteral("Restore"))->geometry(), restore.translated(0, 300));
}

TEST(GridModel, FollowsTheGridsShapeHeadersAndTexts) {
  test::EnsureApp();
  TextGrid grid(3, 3);
  GridModel model(grid);
  GridView view(&model);
  grid.SetTextAt(0, 2, "head");
  grid.SetTextAt(2, 0, "label");
  grid.SetTextAt(2, 2, "x");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("head"));
  EXPECT_EQ(model.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("label"));
  EXPECT_EQ(model.IndexOfCell(2, 2).data().toString(), QStringLiteral("x"));
  EXPECT_FALSE(model.IndexOfCell(0, 1).isValid());
  EXPECT_FALSE(model.IndexOfCell(1, 0).isValid());

  grid.SetRedraw(false);
  grid.SetRows(6);
  grid.SetCols(5);
  grid.SetTextAt(5, 4, "far");
  EXPECT_EQ(model.rowCount(), 2);  // nothing shown while redrawing is off
  grid.SetRedraw(true);
  EXPECT_EQ(model.rowCount(), 5);
  EXPECT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.IndexOfCell(5, 4).data().toString(), QStringLiteral("far"));
  EXPECT_EQ(view.horizontalHeader()->count(), 4);

  grid.SetRow(4);
  grid.SetCol(3);
  EXPECT_EQ(view.currentIndex(), model.IndexOfCell(4, 3));
}

}  // namespace
}  // namespace morlan
