// The "Model comparison" window as the desktop program shows it.
#include "ui/comparison_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "core/number_text.h"
#include "workflows/compare_command.h"
#include "workflows/comparison_table.h"

namespace morlan {
namespace {

// Dynamic quenching, kq2 = 5e9 at tau0 = 5 ns, six concentrations.
void TypeDynamicIntensities(test::DesktopFixture& f) {
  f.ws().SetCellText(2, 1, "1");
  f.ws().SetCellText(3, 1, "1");
  f.ws().SetCellText(4, 1, "5");
  for (int c = 1; c <= 6; ++c) {
    const double Q = 0.01 * (c - 1);
    f.ws().SetCellText(1, c, std::to_string(Q));
    f.ws().SetCellText(9, c, std::to_string(1 / (1 + 5e9 * 5e-9 * Q)));
  }
}

TEST(ComparisonWindow, ShowsTheRankedModelsWithProgressAndUsesTheSelectedOne) {
  test::DesktopFixture f;
  TypeDynamicIntensities(f);
  ComparisonWindow& w = f.app->comparisonWindow();
  int stopEnabledDuringRun = 0;
  // The window shows as soon as the comparison starts, STOP enabled.
  const auto progress = f.session().comparisonProgress;
  f.session().comparisonProgress = [&](int done, int total) {
    progress(done, total);
    if (done < total && w.isVisible() && w.stopButton()->isEnabled()) ++stopEnabledDuringRun;
  };
  f.Menu("Compare Models");
  EXPECT_EQ(stopEnabledDuringRun, 13);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Model comparison"));
  EXPECT_FALSE(w.stopButton()->isEnabled());
  EXPECT_EQ(w.progress()->value(), 13);
  // The thirteen models and the separator above the undetermined ones.
  const int rows = 13 + (w.Table().undetermined.empty() ? 0 : 1);
  ASSERT_EQ(w.models()->rowCount(), rows);
  EXPECT_GT(w.nested()->rowCount(), 0);
  EXPECT_EQ(f.ws().ResultRowEnd, 1);

  int row = 0;
  while (row < rows && w.models()->item(row, 0)->text() != QStringLiteral("1")) ++row;
  ASSERT_LT(row, rows);
  EXPECT_FALSE(w.useButton()->isEnabled());
  w.models()->selectRow(row);
  ASSERT_TRUE(w.useButton()->isEnabled());
  w.useButton()->click();
  EXPECT_EQ(f.ws().Model, 1);
  EXPECT_NEAR(LeadingNumber(f.ws().panel.Text(PanelField::kq2)) / 5e9, 1, 1e-4);
}

TEST(ComparisonWindow, StopEndsTheComparisonBeforeTheNextModel) {
  test::DesktopFixture f;
  TypeDynamicIntensities(f);
  ComparisonWindow& w = f.app->comparisonWindow();
  const auto progress = f.session().comparisonProgress;
  f.session().comparisonProgress = [&](int done, int total) {
    progress(done, total);
    if (done == 2) w.stopButton()->click();
  };
  f.Menu("Compare Models");
  int models = 0;
  for (int r = 0; r < w.models()->rowCount(); ++r) models += w.ModelOfRow(r) ? 1 : 0;
  EXPECT_EQ(models, 2);
  ASSERT_TRUE(f.session().LastComparison());
  EXPECT_TRUE(f.session().LastComparison()->stopped);
}

// Closing the window is the user's way of saying the comparison is not
// wanted: it stops, and the window does not come back when it ends.
TEST(ComparisonWindow, ClosingItStopsTheComparisonAndKeepsItClosed) {
  test::DesktopFixture f;
  TypeDynamicIntensities(f);
  ComparisonWindow& w = f.app->comparisonWindow();
  const auto progress = f.session().comparisonProgress;
  f.session().comparisonProgress = [&](int done, int total) {
    progress(done, total);
    if (done == 2) w.close();
  };
  f.Menu("Compare Models");
  ASSERT_TRUE(f.session().LastComparison());
  EXPECT_TRUE(f.session().LastComparison()->stopped);
  EXPECT_EQ(f.session().LastComparison()->models.size(), 2u);
  EXPECT_FALSE(w.isVisible());

  // The next comparison shows it again.
  f.session().comparisonProgress = progress;
  f.Menu("Compare Models");
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(f.session().LastComparison()->stopped);
}

TEST(ComparisonWindow, ComparesTheChosenModelsAndRemembersTheChoice) {
  {
    test::DesktopFixture f;
    TypeDynamicIntensities(f);
    ComparisonWindow& w = f.app->comparisonWindow();
    w.homogeneousButton()->click();
    EXPECT_FALSE(w.modelBox(10)->isChecked());
    EXPECT_FALSE(w.modelBox(11)->isChecked());
    EXPECT_TRUE(w.modelBox(12)->isChecked());
    EXPECT_EQ(f.session().ComparisonCandidates(), HomogeneousSolutionModels());
    w.modelBox(3)->click();  // off
    w.compareButton()->click();
    ASSERT_TRUE(f.session().LastComparison());
    EXPECT_EQ(f.session().LastComparison()->models.size(), 10u);
    for (const ComparedModel& m : f.session().LastComparison()->models) {
      EXPECT_NE(m.model, 3);
      EXPECT_NE(m.model, 10);
    }
    // The window names what it compared.
    EXPECT_TRUE(w.isVisible());
    const QString caption = w.findChild<QLabel*>(QStringLiteral("lblComparedData"))->text();
    EXPECT_TRUE(caption.contains(QStringLiteral("Stern-Volmer data of columns 1-6")))
        << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("models 1,2,4,5,6,7,8,9,12,13"))) << caption.toStdString();
  }
  // The next start keeps the last choice.
  test::DesktopFixture f;
  ComparisonWindow& w = f.app->comparisonWindow();
  EXPECT_FALSE(w.modelBox(3)->isChecked());
  EXPECT_FALSE(w.modelBox(10)->isChecked());
  EXPECT_TRUE(w.modelBox(4)->isChecked());
  EXPECT_EQ(f.session().ComparisonCandidates(), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 12, 13}));
  w.allModelsButton()->click();
  EXPECT_EQ(f.session().ComparisonCandidates(), AllModels());
  for (int m = 1; m <= 13; ++m) w.modelBox(m)->setChecked(false);
  EXPECT_FALSE(w.compareButton()->isEnabled());
  f.Menu("Compare Models");
  EXPECT_EQ(f.messages.messages, std::vector<std::string>{kNoModelsToCompareMessage});
}

TEST(ComparisonWindow, SortsCopiesAndExportsTheTableWithTheUndeterminedBelowTheSeparator) {
  test::DesktopFixture f;
  TypeDynamicIntensities(f);
  ComparisonWindow& w = f.app->comparisonWindow();
  w.allModelsButton()->click();
  f.Menu("Compare Models");
  const ComparisonTable& t = w.Table();
  ASSERT_FALSE(t.undetermined.empty());  // dynamic data leave the extra constants of most models free
  const int separator = static_cast<int>(t.determined.size());
  ASSERT_EQ(w.models()->rowCount(), 14);
  EXPECT_EQ(w.models()->item(separator, 0)->text(), QString::fromUtf8(kUndeterminedSeparator));
  EXPECT_FALSE(w.ModelOfRow(separator).has_value());
  EXPECT_EQ(w.models()->columnSpan(separator, 0), w.models()->columnCount());
  const int lower = separator + 1;
  EXPECT_EQ(w.models()->item(lower, 0)->foreground().color(), QColor(128, 128, 128));
  EXPECT_FALSE(w.models()->item(lower, w.models()->columnCount() - 1)->text().isEmpty());  // the reason

  // A click on a heading sorts each part; a second click the other way.
  const int modelColumn = 0;
  w.models()->horizontalHeader()->sectionClicked(modelColumn);
  std::vector<int> numbers;
  for (int r = 0; r < separator; ++r) numbers.push_back(w.models()->item(r, 0)->text().toInt());
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  w.models()->horizontalHeader()->sectionClicked(modelColumn);
  numbers.clear();
  for (int r = 0; r < separator; ++r) numbers.push_back(w.models()->item(r, 0)->text().toInt());
  EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));
  EXPECT_EQ(w.models()->item(separator, 0)->text(), QString::fromUtf8(kUndeterminedSeparator));

  // "Use this model" takes the model of the row, wherever sorting put it.
  const std::size_t index = *w.ModelOfRow(0);
  const int model = f.session().LastComparison()->models[index].model;
  w.models()->selectRow(0);
  ASSERT_TRUE(w.useButton()->isEnabled());
  w.useButton()->click();
  EXPECT_EQ(f.ws().Model, model);

  // Ctrl+C: the heading and the selected rows; with none selected, all.
  w.models()->clearSelection();
  w.models()->selectionModel()->select(w.models()->model()->index(lower, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.models()->selectionModel()->select(w.models()->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(&w, &copy);
  const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Model\tGroup\t")));
  EXPECT_TRUE(lines[1].startsWith(w.models()->item(0, 0)->text() + QLatin1Char('\t')));
  EXPECT_TRUE(lines[2].startsWith(w.models()->item(lower, 0)->text() + QLatin1Char('\t')));
  w.models()->clearSelection();
  EXPECT_EQ(QString::fromStdString(w.SelectionText()).count(QLatin1Char('\n')), 14);

  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("comparison")).toStdString();
  f.files.answers = {path};
  ASSERT_TRUE(w.exportButton()->isEnabled());
  w.exportButton()->click();
  QFile csv(QString::fromStdString(path + ".csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_EQ(csv.readAll().count('\n'), 14);
}

TEST(ComparisonWindow, FitsTheScreenItIsOn) {
  test::DesktopFixture f;
  TypeDynamicIntensities(f);
  ComparisonWindow& w = f.app->comparisonWindow();
  w.allModelsButton()->click();
  f.Menu("Compare Models");
  QApplication::processEvents();
  const QRect area = w.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(w.frameGeometry()))
      << w.frameGeometry().width() << "x" << w.frameGeometry().height() << " on " << area.width() << "x"
      << area.height();
  EXPECT_TRUE(w.rect().contains(w.useButton()->geometry().translated(w.useButton()->parentWidget()->pos())));
  EXPECT_TRUE(w.rect().contains(w.stopButton()->geometry()));
}

}  // namespace
}  // namespace morlan
