// The desktop program as a whole on the offscreen platform: the start
// procedure, the analyses driven through the menus, STOP and Quit during a
// fit, opening a document given at start, and the Qt platform adapters.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "app_fixture.h"
#include "core/number_text.h"
#include "ui/about_window.h"
#include "ui/analyzer_window.h"
#include "ui/graph_window.h"
#include "ui/help_window.h"
#include "ui/qt_platform.h"
#include "ui/settings_dialog.h"
#include "ui/table_window.h"
#include "ui/widget_window_ops.h"
#include "workflows/document_commands.h"

namespace morlan {
namespace {

using test::DesktopFixture;
using test::TypeDynamicQuenching;

constexpr double kKq = 5e9;          // M-1 s-1, the constant the sheets are made with
constexpr double kFitRelTol = 1e-3;  // the result table shows four digits
constexpr int kFramePixels = 8;      // a window frame the platform may add
constexpr int kPixelTwips = 15;      // one pixel's rounding at 96 dpi

double ResultNumber(DesktopFixture& f, int row, int col) {
  return LeadingNumber(f.ws().ResultGrid.TextAt(row, col));
}

TEST(App, StartsWithOnlyTheMainWindowShownWhereTheStartProcedurePutsIt) {
  DesktopFixture f;
  MainWindow& w = f.main();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.frameGeometry().left(), TwipsToPixels(6500, &w));
  EXPECT_EQ(w.frameGeometry().top(), 0);
  // The outer size the start procedure asks for holds the whole inner area
  // below the menu bar.
  EXPECT_NEAR(w.frameGeometry().width(), TwipsToPixels(8160, &w), kFramePixels);
  EXPECT_NEAR(w.frameGeometry().height(), TwipsToPixels(9750, &w), kFramePixels);
  EXPECT_GE(w.centralWidget()->width(), TwipsToPixels(MainWindow::kInnerWidth, &w));
  EXPECT_GE(w.centralWidget()->height(), TwipsToPixels(MainWindow::kInnerHeight, &w));
  for (QWidget* hidden : std::initializer_list<QWidget*>{
           &f.app->decayAnalyzer(), &f.app->sternVolmerAnalyzer(), &f.app->settingsDialog(), &f.app->graph1(),
           &f.app->graph2(), &f.app->table1(), &f.app->table2()})
    EXPECT_FALSE(hidden->isVisible()) << hidden->windowTitle().toStdString();
  // The plot windows wait where the start procedure moved them.
  EXPECT_NEAR(f.app->graph1().Window().OuterRect().left, 1000, kPixelTwips);
  EXPECT_NEAR(f.app->graph2().Window().OuterRect().top, 5000, kPixelTwips);
  EXPECT_EQ(f.ws().Model, 1);
  EXPECT_FALSE(f.ws().Normalized);
}

TEST(App, NormalizationThenDecayCurveAnalysisGiveAResultRow) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  f.Menu("Normalization");
  EXPECT_TRUE(f.ws().Normalized);
  f.Menu("Decay Curve Analysis");
  EXPECT_EQ(f.messages.messages, std::vector<std::string>{});

  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, 0), "Decay");
  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, 1), " 1");
  EXPECT_NEAR(ResultNumber(f, 1, 4), kKq, kKq * kFitRelTol);
  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, 7), "OK");
  EXPECT_EQ(f.ws().ResultGrid.TextAt(2, 0), ">");
  // The table on screen shows the same row.
  GridView* table = f.main().resultTable();
  EXPECT_EQ(table->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Decay"));
  EXPECT_EQ(table->gridModel()->IndexOfCell(1, 4).data().toString(),
            QString::fromStdString(f.ws().ResultGrid.TextAt(1, 4)));

  AnalyzerWindow& analyzer = f.app->decayAnalyzer();
  EXPECT_TRUE(analyzer.isVisible());
  EXPECT_TRUE(analyzer.txtResults()->toPlainText().startsWith(QStringLiteral("Model  1")));
  EXPECT_TRUE(analyzer.cmdOK()->isEnabled());
  EXPECT_TRUE(f.app->graph1().isVisible());
  EXPECT_TRUE(f.main().menuItem(QStringLiteral("Decay Curve Analysis"))->isEnabled());

  analyzer.cmdOK()->click();
  EXPECT_FALSE(analyzer.isVisible());
}

TEST(App, DecayCurveAnalysisBeforeNormalizationIsRefusedWithAMessage) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  f.Menu("Decay Curve Analysis");
  EXPECT_EQ(f.messages.messages, std::vector<std::string>{"Please Normalize the data."});
  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, 0), "");
}

TEST(App, SternVolmerAnalysisGivesAResultRow) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  f.Menu("Stern-Volmer Analysis");
  EXPECT_EQ(f.messages.messages, std::vector<std::string>{});
  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, 0), "SV");

  EXPECT_NEAR(ResultNumber(f, 1, 4), kKq, kKq * kFitRelTol);
  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, 7), "OK");
  EXPECT_TRUE(f.app->sternVolmerAnalyzer().isVisible());
  EXPECT_TRUE(f.app->graph2().isVisible());

  // A second run fills the next row; the table stays where the user left
  // it while the command writes its cells.
  f.Menu("Stern-Volmer Analysis");
  EXPECT_EQ(f.ws().ResultGrid.TextAt(2, 0), "SV");
  EXPECT_EQ(f.ws().ResultGrid.TextAt(3, 0), ">");
  EXPECT_EQ(f.main().resultTable()->verticalScrollBar()->value(), 0);
  EXPECT_EQ(f.main().sheet()->horizontalScrollBar()->value(), 0);
}

TEST(App, ExportsTheResultTableAsCsvFromTheFileMenu) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  f.Menu("Stern-Volmer Analysis");
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("results.csv")).toStdString();
  f.files.answers = {path};
  f.main().exportResultsCsvAction()->trigger();
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("Method,Model,K or F"));
  EXPECT_TRUE(lines[1].startsWith("SV,1,"));
}

// A fit that would run a long time: no tolerance can be met. At the
// largest limit a Stern-Volmer fit without STOP would run for days.
void MakeTheFitLong(DesktopFixture& f, const char* iterations = "20000") {
  f.ws().panel.SetText(PanelField::Iteration, iterations);
  f.ws().panel.SetText(PanelField::Tolerance, "0");
}
constexpr char kEndless[] = "2147483647";

TEST(App, StopEndsADecayFitWhileTheWindowsStayResponsive) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  MakeTheFitLong(f);
  f.Menu("Normalization");
  bool sawFitRunning = false;
  QTimer::singleShot(0, [&] {
    AnalyzerWindow& analyzer = f.app->decayAnalyzer();
    sawFitRunning = f.session().FitRunning();
    EXPECT_FALSE(f.main().menuItem(QStringLiteral("Decay Curve Analysis"))->isEnabled());
    EXPECT_FALSE(analyzer.cmdOK()->isEnabled());
    analyzer.cmdSTOP()->click();
  });
  f.Menu("Decay Curve Analysis");
  EXPECT_TRUE(sawFitRunning);
  EXPECT_TRUE(f.session().LastRun().fitted);
  EXPECT_LT(f.session().LastRun().iterations, 20000);
  EXPECT_TRUE(f.main().menuItem(QStringLiteral("Decay Curve Analysis"))->isEnabled());
  EXPECT_TRUE(f.app->decayAnalyzer().cmdOK()->isEnabled());
}

std::vector<QWidget*> AllWindows(DesktopFixture& f) {
  return {&f.main(),
          &f.app->decayAnalyzer(),
          &f.app->sternVolmerAnalyzer(),
          &f.app->settingsDialog(),
          &f.app->graph1(),
          &f.app->graph2(),
          &f.app->table1(),
          &f.app->table2(),
          &f.app->helpWindow()};
}

TEST(App, QuitWithAnAnalyzerOpenHidesEveryWindowAndEndsTheProgram) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  f.Menu("Stern-Volmer Analysis");
  f.Menu("Set Parameters");
  f.Menu("About Morlan");
  ASSERT_TRUE(f.app->sternVolmerAnalyzer().isVisible());
  ASSERT_EQ(f.main().findChildren<AboutWindow*>().size(), 1);
  EXPECT_TRUE(f.main().findChildren<AboutWindow*>().front()->isVisible());
  bool ended = false;
  QObject::connect(f.app.get(), &AppWindows::ended, [&] { ended = true; });
  f.question.answers = {SaveAnswer::Discard};
  f.Menu("Quit");
  EXPECT_TRUE(ended);
  for (QWidget* w : AllWindows(f)) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
  for (AboutWindow* about : f.main().findChildren<AboutWindow*>()) EXPECT_FALSE(about->isVisible());
  EXPECT_EQ(f.messages.messages, std::vector<std::string>{});
}

TEST(App, ClosingTheMainWindowDuringAFitEndsTheFitAndLeavesNoWindowShown) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  MakeTheFitLong(f);
  f.Menu("Normalization");
  f.question.answers = {SaveAnswer::Discard};
  QTimer::singleShot(0, [&] { f.main().close(); });
  f.Menu("Decay Curve Analysis");
  EXPECT_TRUE(f.app->quitting());
  EXPECT_LT(f.session().LastRun().iterations, 20000);
  for (QWidget* w : AllWindows(f)) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
}

TEST(App, StopEndsASternVolmerFitThatWouldNotEnd) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  MakeTheFitLong(f, kEndless);
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(f.session().FitRunning());
    f.app->sternVolmerAnalyzer().cmdSTOP()->click();
  });
  f.Menu("Stern-Volmer Analysis");
  EXPECT_TRUE(f.session().LastRun().fitted);
  EXPECT_EQ(f.session().LastRun().analyzerStatus, kStatusNormal);
  EXPECT_EQ(f.ws().Results[1].Method, "SV") << "the stopped fit's result is recorded";
  EXPECT_TRUE(f.app->sternVolmerAnalyzer().isVisible());
}

TEST(App, QuitOrClosingTheMainWindowDuringASternVolmerFitEndsTheProgram) {
  for (const bool close : {false, true}) {
    DesktopFixture f;
    TypeDynamicQuenching(f.ws(), kKq);
    MakeTheFitLong(f, kEndless);
    bool ended = false;
    QObject::connect(f.app.get(), &AppWindows::ended, [&] { ended = true; });
    f.question.answers = {SaveAnswer::Discard};
    QTimer::singleShot(0, [&] {
      if (close)
        f.main().close();
      else
        f.Menu("Quit");
    });
    f.Menu("Stern-Volmer Analysis");
    EXPECT_TRUE(ended) << close;
    EXPECT_FALSE(f.session().FitRunning());
    for (QWidget* w : AllWindows(f)) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
    EXPECT_EQ(f.messages.messages, std::vector<std::string>{});
  }
}

TEST(App, ADocumentGivenAtStartIsOpenedAsOpenWould) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "app_test_start.mrl";
  {
    DesktopFixture writer;
    TypeDynamicQuenching(writer.ws(), kKq);
    writer.ws().panel.SetText(PanelField::K, "42");
    ASSERT_TRUE(SaveDocument(writer.ws(), path.string(), writer.messages));
  }
  DesktopFixture f;
  f.app->OpenDocument(path.string());
  EXPECT_EQ(f.messages.messages, std::vector<std::string>{});
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 2), "0.01");
  EXPECT_EQ(f.main().sheet()->gridModel()->IndexOfCell(1, 2).data().toString(), QStringLiteral("0.01"));
  EXPECT_EQ(f.main().field(PanelField::K)->text(), QStringLiteral("42"));
  EXPECT_TRUE(f.main().windowTitle().startsWith(QStringLiteral("Morlan 2002.01.18---")));
  std::filesystem::remove(path);
}

TEST(App, SaveAsAndOpenGoThroughTheFileDialog) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "app_test_menu.mrl";
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), kKq);
  f.files.answers = {path.string()};
  f.Menu("Save as");
  ASSERT_TRUE(std::filesystem::exists(path));
  f.Menu("New");
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 2), "");
  f.files.answers = {path.string()};
  f.Menu("Open");
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 2), "0.01");
  EXPECT_EQ(f.files.filters,
            (std::vector<std::string>(2, "Morlan Files (*.mrl) |*.mrl|Morlan Projects (*.mrlz) |*.mrlz")));
  std::filesystem::remove(path);
}

TEST(QtFileDialog, TurnsDescriptionPatternPairsIntoNameFilters) {
  const std::pair<const char*, QStringList> cases[] = {
      {"Morlan Files (*.mrl) |*.mrl", {QStringLiteral("Morlan Files (*.mrl)")}},
      {"Text Files (*.txt;*.tsv) |*.txt;*.tsv", {QStringLiteral("Text Files (*.txt *.tsv)")}},
      {"Data|*.dat|All|*.*", {QStringLiteral("Data (*.dat)"), QStringLiteral("All (*.*)")}},
  };
  for (const auto& [filter, expected] : cases)
    EXPECT_EQ(QtFileDialog::NameFilters(filter), expected) << filter;
}

TEST(QtEventPump, RunsPendingEventsAtMostOncePerInterval) {
  test::EnsureApp();
  std::chrono::steady_clock::time_point now{};
  QtEventPump pump([&] { return now; });
  int ran = 0;
  const auto post = [&] { QTimer::singleShot(0, [&] { ++ran; }); };
  post();
  pump.ProcessPendingEvents();  // the first call always runs them
  EXPECT_EQ(ran, 1);
  post();
  now += QtEventPump::kInterval / 2;
  pump.ProcessPendingEvents();
  EXPECT_EQ(ran, 1) << "too soon";
  now += QtEventPump::kInterval / 2;
  pump.ProcessPendingEvents();
  EXPECT_EQ(ran, 2);
}

TEST(QtProgressBar, RepaintsAtMostOncePerIntervalButShowsStartAndEndAtOnce) {
  test::EnsureApp();
  std::chrono::steady_clock::time_point now{};
  QProgressBar bar;
  QtProgressBar progress(&bar, [&] { return now; });
  progress.SetRange(0, 100);
  progress.SetValue(10);
  EXPECT_EQ(bar.value(), 100);
  now += std::chrono::milliseconds(5);
  progress.SetValue(20);
  EXPECT_EQ(bar.value(), 100) << "too soon";
  now += QtProgressBar::kInterval;
  progress.SetValue(30);
  EXPECT_EQ(bar.value(), 300);
  progress.SetValue(100);
  EXPECT_EQ(bar.value(), QtProgressBar::kSteps) << "a full bar at once";
  progress.SetRange(0, 100);
  progress.SetValue(40);
  EXPECT_EQ(bar.value(), 400) << "a new run starts at once";

  // A value held back is shown by the timer once the interval has passed.
  progress.SetValue(50);
  EXPECT_EQ(bar.value(), 400);
  QElapsedTimer waited;
  waited.start();
  while (bar.value() != 500 && waited.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(bar.value(), 500);
}

TEST(QtProgressBar, ShowsTheValueInProportionBetweenMinimumAndMaximum) {
  test::EnsureApp();
  QProgressBar bar;
  QtProgressBar progress(&bar);
  progress.SetRange(0, 50);
  progress.SetValue(25);
  EXPECT_EQ(bar.value(), QtProgressBar::kSteps / 2);
  progress.SetValue(80);  // past the maximum: full
  EXPECT_EQ(bar.value(), QtProgressBar::kSteps);
  progress.SetRange(3, 3);  // no span: empty
  progress.SetValue(3);
  EXPECT_EQ(bar.value(), 0);
}

TEST(QtMessageBox, IsModalCaptionedMorlanWithOkOnly) {
  DesktopFixture f;
  QtMessageBox box(&f.main());
  QString caption, text;
  bool modal = false;
  qsizetype buttons = 0;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* shown = qobject_cast<QMessageBox*>(w);
      if (!shown || !shown->isVisible()) continue;
      caption = shown->windowTitle();
      text = shown->text();
      modal = shown->isModal();
      buttons = shown->buttons().size();
      shown->button(QMessageBox::Ok)->click();
    }
  });
  box.Show("You must input intensity data.");
  EXPECT_EQ(caption, QStringLiteral("Morlan"));
  EXPECT_EQ(text, QStringLiteral("You must input intensity data."));
  EXPECT_TRUE(modal);
  EXPECT_EQ(buttons, 1);
}

TEST(QtClipboard, GivesTextBackUnchanged) {
  test::EnsureApp();
  QtClipboard clipboard;
  const std::string text = "τ1/ns\t5\r\nΦ\t1\r";
  clipboard.SetText(text);
  EXPECT_EQ(clipboard.GetText(), text);
  clipboard.Clear();
  EXPECT_EQ(clipboard.GetText(), "");
}

}  // namespace
}  // namespace morlan
