// The "Model comparison" window as the desktop program shows it.
#include "ui/comparison_window.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <string>

#include "app_fixture.h"
#include "core/number_text.h"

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
  ASSERT_EQ(w.models()->rowCount(), 13);
  EXPECT_GT(w.nested()->rowCount(), 0);
  EXPECT_EQ(f.ws().ResultRowEnd, 1);

  int row = 0;
  while (row < 13 && w.models()->item(row, 0)->text() != QStringLiteral("1")) ++row;
  ASSERT_LT(row, 13);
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
  EXPECT_EQ(w.models()->rowCount(), 2);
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

}  // namespace
}  // namespace morlan
