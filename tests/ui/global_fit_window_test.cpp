// "Global Analysis of Raw Decays" as the desktop shows it: the Calc item
// enabled with raw decays, the report window with its figure, STOP, the
// result row's tooltip, and the comparison on the raw decays.
#include "ui/global_fit_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>

#include "app_fixture.h"
#include "support/decay_simulator.h"
#include "support/file_bytes.h"
#include "ui/comparison_window.h"
#include "workflows/global_decay_command.h"

namespace morlan {
namespace {

RawDecays Series() {
  test::DecaySimulation sim;
  sim.channels = 400;
  sim.decayCounts = 3e5;
  sim.background = 1;
  const test::SimulatedSeries s = test::SimulateDynamicSeries(sim, 5e9, {0.0, 0.03, 0.1});
  RawDecays raw;
  for (std::size_t i = 0; i < s.decays.size(); ++i)
    raw.decays.push_back({s.concentrations[i], {"d:" + std::to_string(i + 1), "1", s.decays[i], 0.05, {}}});
  raw.irfs.push_back({"irf:1", "1", s.irf, 0.05, {}});
  return raw;
}

QAction* GlobalItem(test::DesktopFixture& f) {
  return f.main().menuItem(QStringLiteral("Global Analysis of Raw Decays"));
}

// The Calc menu as it opens.
void OpenCalcMenu(test::DesktopFixture& f) {
  for (QObject* o : GlobalItem(f)->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
}

TEST(GlobalFitWindow, ShowsTheFitsReportFigureAndRowAndComparesOnTheRawDecays) {
  test::DesktopFixture f;
  ASSERT_NE(GlobalItem(f), nullptr);
  EXPECT_FALSE(GlobalItem(f)->isEnabled());
  f.session().decays = Series();
  OpenCalcMenu(f);
  ASSERT_TRUE(GlobalItem(f)->isEnabled());
  f.Menu("Global Analysis of Raw Decays");
  EXPECT_TRUE(f.messages.messages.empty());

  GlobalFitWindow& w = f.app->globalFitWindow();
  ASSERT_TRUE(w.isVisible());
  const auto& a = f.session().rawAnalyses.LastGlobalAnalysis();
  ASSERT_TRUE(a);
  EXPECT_EQ(w.report()->toPlainText().toStdString(), a->report);
  EXPECT_EQ(w.ShownFigure().series.size(), 3u);
  EXPECT_FALSE(w.ShownImage().isNull());
  w.copyButton()->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), a->report);

  // The row and its tooltip: the constant with its error and interval.
  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, 0), "Raw");
  GridModel* m = f.main().resultModel();
  const QString tip = m->data(m->IndexOfCell(1, 4), Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains(QStringLiteral("±"))) << tip.toStdString();

  // The figure's data as CSV.
  const std::string csv = (std::filesystem::path(f.settingsDir.path().toStdString()) / "global.csv").string();
  f.files.answers = {csv};
  ASSERT_TRUE(w.ExportFigure());
  EXPECT_TRUE(test::FileBytes(csv).starts_with("t / ns,counts at [Q] = 0 M,"));
  // The legend follows the settings' concentration unit.
  f.session().opnConcentrationUnit_Click(1);
  w.ShownImage();
  EXPECT_EQ(w.ShownFigure().unit, ConcentrationUnit::mM);

  // "Compare models...": the comparison window on the raw decays.
  f.session().SetComparisonCandidates({1, 2});
  w.compareButton()->click();
  ComparisonWindow& c = f.app->comparisonWindow();
  ASSERT_TRUE(c.isVisible());
  EXPECT_TRUE(c.ShowsRawDecays());
  EXPECT_EQ(c.sourceBox()->currentIndex(), 1);
  EXPECT_FALSE(c.modelBox(5)->isEnabled());  // no decay law
  EXPECT_TRUE(c.modelBox(12)->isEnabled());
  EXPECT_EQ(c.models()->rowCount() >= 2, true);
  EXPECT_EQ(c.nested()->columnCount(), 5);
  EXPECT_EQ(f.ws().ResultRowEnd, 2);  // the comparison wrote no row
}

TEST(GlobalFitWindow, StopEndsTheRunningFitWithoutARow) {
  test::DesktopFixture f;
  f.session().decays = Series();
  OpenCalcMenu(f);
  GlobalFitWindow& w = f.app->globalFitWindow();
  // Pressed while the fit lets events run.
  QTimer::singleShot(0, &w, [&w] {
    EXPECT_TRUE(w.stopButton()->isEnabled());
    w.stopButton()->click();
  });
  f.Menu("Global Analysis of Raw Decays");
  EXPECT_EQ(f.messages.messages, std::vector<std::string>{kGlobalFitStoppedMessage});
  EXPECT_EQ(f.ws().ResultRowEnd, 1);
  EXPECT_FALSE(w.stopButton()->isEnabled());
  EXPECT_TRUE(w.isVisible());
}

}  // namespace
}  // namespace morlan
