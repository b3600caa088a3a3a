// A fit that failed never looks like a success: the warning mark on its
// result row, the band above its report and "Estimate and fit again".
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "core/number_text.h"
#include "fitting/analyzer_statistics.h"
#include "support/recording_platform.h"
#include "ui/analyzer_window.h"
#include "ui/grid_model.h"
#include "ui/main_window.h"

namespace morlan {
namespace {

using test::DesktopFixture;

constexpr int kVerdict = 7;

bool Marked(DesktopFixture& f, int row) {
  GridModel* m = f.main().resultModel();
  return m->data(m->IndexOfCell(row, kVerdict), Qt::DecorationRole).isValid();
}

QString ToolTip(DesktopFixture& f, int row, int col) {
  GridModel* m = f.main().resultModel();
  return m->data(m->IndexOfCell(row, col), Qt::ToolTipRole).toString();
}

// The lowest residual sum of model `model` on the session's Stern-Volmer
// data from a grid of starting values (each free constant at each of
// `starts`), fitted by the damped solver in a fresh analyzer: a
// multi-start fit that owes nothing to the estimate.
double MultiStartMinimum(DesktopFixture& f, int model, const std::vector<double>& starts) {
  const frmSternVolmerAnalyzer& used = f.session().SternVolmerAnalyzer;
  RecordingAnalyzerView view;
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow main;
  const int count = ConstantCount(model, AnalysisMethod::SternVolmer);
  std::vector<std::size_t> at(static_cast<std::size_t>(count), 0);
  double best = std::numeric_limits<double>::infinity();
  for (bool more = count > 0; more;) {
    double p[3] = {1, 1, 1};
    for (int k = 0; k < count; ++k) p[k] = starts[at[static_cast<std::size_t>(k)]];
    frmSternVolmerAnalyzer sv(view, pump, messages, main);
    sv.setSolverMethod(SolverMethod::kLevenbergMarquardt);
    sv.setLogMode(1);
    sv.setModel(model);
    sv.setTauZero(used.TauZero());
    sv.setConcentrationofProbe(LeadingNumber(f.ws().panel.Text(PanelField::ConcProbe)));
    const auto n = static_cast<std::int32_t>(used.Datanumber());
    sv.setDatanumber(n);
    for (int i = 1; i <= n; ++i) {
      const DataColumn& c = f.ws().DataColumns[static_cast<std::size_t>(i)];
      sv.setDX(c.Qtotal, i);
      sv.setDY(c.PhiRatio, i);
    }
    sv.setIteration(500);
    sv.setTolerance(1e-12);
    sv.setInitialParameter(count, p[0], p[1], p[2]);
    sv.setFixation(0, 0, 0);
    sv.GAUSSNEWTON();
    const double se = sv.getXaisqr();
    if (std::isfinite(se)) best = std::min(best, se);
    more = false;
    for (std::size_t k = 0; k < at.size() && !more; ++k) {
      if (++at[k] < starts.size())
        more = true;
      else
        at[k] = 0;
    }
  }
  return best;
}

// Starting values over twelve decades, for constants of any scale.
const std::vector<double> kStarts = {1e-2, 1, 1e2, 1e4, 1e6, 1e8, 1e10};

TEST(WarningMark, AFitAtARangeLimitIsMarkedAndEstimateAndFitAgainReachesTheMultiStartOptimum) {
  DesktopFixture f;
  f.app->OpenDocument(std::string(MORLAN_EXAMPLES_DIR) + "/multistep-poisson.mrl");
  f.Menu("Stern-Volmer Analysis");
  ASSERT_EQ(f.ws().ResultRowEnd, 2);
  // The row keeps its texts; the mark and the tooltip tell the rest.
  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, kVerdict), f.ws().Results[1].Error);
  EXPECT_TRUE(Marked(f, 1));
  const QString tip = ToolTip(f, 1, 1);
  EXPECT_TRUE(tip.contains(QStringLiteral("Warnings:"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("range limit"))) << tip.toStdString();
  EXPECT_FALSE(Marked(f, 2));

  AnalyzerWindow& sv = f.app->sternVolmerAnalyzer();
  ASSERT_FALSE(sv.warningBand()->isHidden());
  EXPECT_TRUE(sv.statisticsWarnings()->text().contains(QStringLiteral("range limit")));
  EXPECT_LE(sv.warningBand()->geometry().bottom(), sv.txtResults()->geometry().top());
  EXPECT_TRUE(sv.rect().contains(sv.cmdRefit()->geometry().translated(sv.warningBand()->pos())));

  const int model = f.ws().Model;
  sv.cmdRefit()->click();
  ASSERT_EQ(f.ws().ResultRowEnd, 3) << (f.messages.messages.empty() ? "" : f.messages.messages[0]);
  EXPECT_EQ(f.ws().Results[2].Model, model);
  // No constant at a range limit any more; what the data still cannot
  // tell (here JᵀJ singular at the optimum) keeps its mark and its band.
  EXPECT_FALSE(ToolTip(f, 2, 1).contains(QStringLiteral("range limit"))) << ToolTip(f, 2, 1).toStdString();
  EXPECT_EQ(sv.warningBand()->isHidden(), !Marked(f, 2));
  EXPECT_TRUE(Marked(f, 1));
  EXPECT_EQ(f.session().SternVolmerAnalyzer.solverMethod(), SolverMethod::kGaussNewton);
  const double best = MultiStartMinimum(f, model, kStarts);
  EXPECT_LE(f.ws().Results[2].Se, best * (1 + 1e-6)) << best;
}

TEST(WarningMark, EveryRowThatEndedAtARangeLimitFromTheStartUpValuesCarriesTheMark) {
  DesktopFixture f;
  const std::string startKq2 = f.ws().panel.Text(PanelField::kq2);
  test::TypeDynamicQuenching(f.ws(), 5e9);
  f.ws().panel.SetText(PanelField::kq2, startKq2);  // the start-up value, not a typed guess
  int limits = 0;
  for (int model = 1; model <= 13; ++model) {
    SCOPED_TRACE(model);
    f.main().opnModel(model)->click();
    f.Menu("Stern-Volmer Analysis");
    const int row = f.ws().ResultRowEnd - 1;
    const FitStatistics st = AnalyzerFitStatistics(f.session().SternVolmerAnalyzer);
    const bool atLimit = std::any_of(st.warnings.begin(), st.warnings.end(), [](const std::string& w) {
      return w.find("range limit") != std::string::npos;
    });
    limits += atLimit ? 1 : 0;
    if (atLimit) {
      EXPECT_TRUE(Marked(f, row));
    }
    EXPECT_EQ(Marked(f, row), !st.warnings.empty());
  }
  EXPECT_GT(limits, 0);  // the start-up values leave some models at a limit
}

TEST(WarningMark, OnEveryExampleAFitFromItsValuesReachesTheOptimumOrCarriesTheMark) {
  for (const char* example : {"dynamic-5ns.mrl", "multistep-poisson.mrl", "static-dynamic-complex.mrl",
                              "three-component-reference.mrl", "two-site.mrl"}) {
    SCOPED_TRACE(example);
    DesktopFixture f;
    f.app->OpenDocument(std::string(MORLAN_EXAMPLES_DIR) + "/" + example);
    f.Menu("Stern-Volmer Analysis");
    ASSERT_EQ(f.ws().ResultRowEnd, 2);
    if (Marked(f, 1)) continue;
    const double best = MultiStartMinimum(f, f.ws().Results[1].Model, kStarts);
    EXPECT_LE(f.ws().Results[1].Se, best * (1 + 1e-3) + 1e-12) << best;
  }
}

}  // namespace
}  // namespace morlan
