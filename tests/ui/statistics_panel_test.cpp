#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app_fixture.h"
#include "fitting/analyzer_statistics.h"
#include "ui/analyzer_window.h"

namespace morlan {
namespace {

using test::DesktopFixture;
using test::TypeDynamicQuenching;

QString ToolTipOf(DesktopFixture& f, int row, int col) {
  return f.main().resultTable()->gridModel()->IndexOfCell(row, col).data(Qt::ToolTipRole).toString();
}

TEST(StatisticsPanel, AFitShowsItsStatisticsAndACalculationNone) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 3e9);
  f.Menu("Normalization");
  AnalyzerWindow& sv = f.app->sternVolmerAnalyzer();
  f.Menu("Stern-Volmer Analysis");
  ASSERT_EQ(f.messages.messages, std::vector<std::string>{});

  ASSERT_FALSE(sv.statisticsPanel()->isHidden());
  QTableWidget* table = sv.statisticsTable();
  ASSERT_EQ(table->rowCount(), 1);  // model 1: kq2 alone
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("kq2"));
  EXPECT_EQ(table->columnCount(), 4);
  // Six ratios, the zero-quencher one left out, one constant.
  EXPECT_TRUE(sv.statisticsSummary()->text().contains(QStringLiteral("dof 4")));
  EXPECT_TRUE(sv.statisticsSummary()->text().contains(QStringLiteral("runs test")));
  EXPECT_TRUE(sv.statisticsSummary()->text().contains(QString::fromUtf8("residual variance s² ")));
  EXPECT_TRUE(sv.statisticsNotes()->isHidden()) << "Stern-Volmer points are measured";
  // The report box keeps its place above the panel, the panel lies inside.
  EXPECT_LE(sv.txtResults()->geometry().bottom(), sv.statisticsPanel()->geometry().top());
  EXPECT_TRUE(sv.rect().contains(sv.statisticsPanel()->geometry()));

  // The result row's kq2 tells its uncertainty; K, which model 1 has not, nothing.
  const QString tip = ToolTipOf(f, 1, 4);
  EXPECT_TRUE(tip.contains(QStringLiteral(" ± "))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral(" (95 %: "))) << tip.toStdString();
  EXPECT_TRUE(ToolTipOf(f, 1, 2).isEmpty());

  sv.cmdProfile()->click();
  ASSERT_EQ(table->columnCount(), 5);
  EXPECT_FALSE(table->item(0, 4)->text().isEmpty());
  EXPECT_FALSE(sv.cmdProfile()->isEnabled());

  // A calculation has no statistics: the panel goes, and the window
  // returns to the size it had without it.
  const int withPanel = sv.height();
  f.Menu("Calc Stern-Volmer with Input param.");
  EXPECT_TRUE(sv.statisticsPanel()->isHidden());
  EXPECT_LT(sv.height(), withPanel);
  EXPECT_TRUE(ToolTipOf(f, 2, 4).isEmpty());
  EXPECT_FALSE(ToolTipOf(f, 1, 4).isEmpty());  // the fit's row keeps its own

  // The decay fit says what its points are.
  f.Menu("Decay Curve Analysis");
  AnalyzerWindow& decay = f.app->decayAnalyzer();
  ASSERT_FALSE(decay.statisticsPanel()->isHidden());
  EXPECT_FALSE(decay.statisticsNotes()->isHidden());
  EXPECT_EQ(decay.statisticsNotes()->text(), QString::fromUtf8(kDecaySamplesNote));
}

TEST(StatisticsPanel, AFitPinnedAtTheSolverLimitShowsItsWarnings) {
  DesktopFixture f;
  f.app->OpenDocument(std::string(MORLAN_EXAMPLES_DIR) + "/static-dynamic-complex.mrl");
  f.main().opnModel(4)->click();
  f.Menu("Stern-Volmer Analysis");
  AnalyzerWindow& sv = f.app->sternVolmerAnalyzer();
  ASSERT_FALSE(sv.statisticsPanel()->isHidden());
  EXPECT_FALSE(sv.statisticsWarnings()->isHidden());
  EXPECT_TRUE(
      sv.statisticsWarnings()->text().contains(QStringLiteral("K ended at a range limit of the solver")));
  EXPECT_TRUE(sv.statisticsWarnings()->text().contains(QStringLiteral("R2 is below 0")));
}

// "Copy parameters" and "Save report...": the constants for a spreadsheet,
// the whole fit as HTML or PDF, from the statistics the panel shows.
TEST(StatisticsPanel, CopiesTheParametersAndSavesTheReportAsHtmlAndPdf) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 3e9);
  f.ws().SetCellText(9, 4, "0.62");  // some scatter
  f.Menu("Stern-Volmer Analysis");
  AnalyzerWindow& sv = f.app->sternVolmerAnalyzer();
  ASSERT_FALSE(sv.statisticsPanel()->isHidden());
  sv.cmdCopyParameters()->click();
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(
      copied.startsWith(QStringLiteral("constant\tvalue\tstandard error\t95 % low\t95 % high\r\nkq2\t")))
      << copied.toStdString();
  EXPECT_TRUE(copied.contains(QStringLiteral("\r\ncorrelation\tkq2\r\nkq2\t1\r\n")));

  QTemporaryDir dir;
  const std::string html = dir.filePath(QStringLiteral("fit")).toStdString();
  const std::string pdf = dir.filePath(QStringLiteral("fit.pdf")).toStdString();
  f.files.answers = {html, pdf};
  sv.cmdSaveReport()->click();
  sv.cmdSaveReport()->click();
  EXPECT_TRUE(f.messages.messages.empty());
  QFile page(QString::fromStdString(html + ".html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  for (const char* part :
       {"<title>Stern-Volmer Analyzer</title>", "Model 1 (Dynamic Quenching)", "Qtotal/ M", "Model  1",
        "residual variance s²", "Correlation matrix", "<img src=\"data:image/png;base64,"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
  QFile document(QString::fromStdString(pdf));
  ASSERT_TRUE(document.open(QIODevice::ReadOnly));
  EXPECT_TRUE(document.read(5).startsWith("%PDF-"));
  EXPECT_GT(document.size(), 20000) << "pages with the figure";
}

// A refused calculation hands the decay analyzer the panel's model and
// writes no report: the panel keeps the fit's statistics, which get no
// intervals of another model's, and its report names the fitted model.
TEST(StatisticsPanel, AfterARefusedCalculationTheShownFitKeepsItsModelAndGetsNoForeignIntervals) {
  DesktopFixture f;
  f.app->OpenDocument(std::string(MORLAN_EXAMPLES_DIR) + "/static-dynamic-complex.mrl");
  f.main().opnModel(3)->click();
  f.Menu("Normalization");
  f.Menu("Decay Curve Analysis");
  AnalyzerWindow& decay = f.app->decayAnalyzer();
  ASSERT_FALSE(decay.statisticsPanel()->isHidden());
  f.main().opnModel(5)->click();
  f.Menu("Calc Decay Curve with input param.");
  ASSERT_EQ(f.messages.messages, std::vector<std::string>{"Model 5 cannot be analyzed with decay curves."});
  ASSERT_FALSE(decay.statisticsPanel()->isHidden());

  decay.cmdProfile()->click();
  EXPECT_EQ(decay.statisticsTable()->columnCount(), 4);

  QTemporaryDir dir;
  const std::string html = dir.filePath(QStringLiteral("fit.html")).toStdString();
  f.files.answers = {html};
  decay.cmdSaveReport()->click();
  QFile page(QString::fromStdString(html));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("<p>Model 3 (1-step Quenching)</p>")))
      << text.left(600).toStdString();
}

}  // namespace
}  // namespace morlan
