// The analyzer windows on the offscreen platform, wired to the real
// analyzer objects as the desktop program wires them.

// The shared fixture first: it brings the session's headers before Qt's.
#include "ui/analyzer_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app_fixture.h"
#include "core/worksheet.h"
#include "fitting/decay_curve_analyzer.h"
#include "fitting/stern_volmer_analyzer.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

using morlan::test::EnsureApp;

// The objects an analyzer needs besides its window.
struct Surroundings {
  RecordingEventPump pump;
  RecordingMessageBox messages;
  RecordingWindow mainWindow{{0, 6500, 8160, 9750}, "Morlan"};
};

TEST(AnalyzerWindow, DecayCurveWindowHasReportProgressOkAndStop) {
  EnsureApp();
  AnalyzerWindow w(AnalyzerWindow::Kind::DecayCurve);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("DecayCurveAnalyzer"));
  ASSERT_NE(w.cmdSTOP(), nullptr);
  EXPECT_EQ(test::Shown(w.cmdSTOP()->text()), QStringLiteral("STOP"));
  EXPECT_EQ(test::Shown(w.cmdOK()->text()), QStringLiteral("OK"));
  EXPECT_EQ(w.lblModel(), nullptr);
  EXPECT_FALSE(w.isVisible());
}

TEST(AnalyzerWindow, SternVolmerWindowHasModelLabelAndStop) {
  EnsureApp();
  AnalyzerWindow w(AnalyzerWindow::Kind::SternVolmer);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Stern-Volmer Analyzer"));
  ASSERT_NE(w.cmdSTOP(), nullptr);
  EXPECT_EQ(test::Shown(w.cmdSTOP()->text()), QStringLiteral("STOP"));
  ASSERT_NE(w.lblModel(), nullptr);
  w.SetModelLabel("Model 3");
  EXPECT_EQ(w.lblModel()->text(), QStringLiteral("Model 3"));
}

// Column 1 unquenched (one component, 5 ns), column 2 quenched with
// kq2 = 1e10 M-1 s-1 at 0.01 M, on 50 points 0.2 ns apart.
void FillTwoDecays(Worksheet& ws) {
  constexpr double kTau = 5e-9;
  constexpr double kKq2 = 1e10;
  constexpr double kStep = 2e-10;
  ws.DataCount = 2;
  for (int c = 1; c <= 2; ++c) {
    DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    col.Qtotal = c == 1 ? 0 : 0.01;
    col.Component = 1;
    col.A[1] = 1;
    col.Tau[1] = kTau;
    col.Rate[1] = 1 / kTau;
    col.LastPoint = 49;
    for (std::size_t i = 0; i < 50; ++i) {
      col.Time[i] = kStep * static_cast<double>(i);
      col.LogI[i] = -(1 / kTau + kKq2 * col.Qtotal) * col.Time[i] / 2.302585093;
    }
  }
}

TEST(AnalyzerWindow, StopPressedDuringADecayFitEndsItWhileOkStaysDisabled) {
  EnsureApp();
  Worksheet ws;
  FillTwoDecays(ws);
  Surroundings s;
  AnalyzerWindow w(AnalyzerWindow::Kind::DecayCurve);
  frmDecayCurveAnalyzer analyzer(ws, w, s.pump, s.messages, s.mainWindow);
  w.SetStopHandler([&] { analyzer.cmdSTOP_Click(); });
  std::vector<bool> okDuringFit;
  s.pump.onPump = [&] {
    okDuringFit.push_back(w.cmdOK()->isEnabled());
    w.cmdSTOP()->click();
  };
  analyzer.setLogMode(0);
  analyzer.setModel(1);
  analyzer.setIteration(100);
  analyzer.setTolerance(1e-12);
  analyzer.setInitialParameter(1, 1e9, 0, 0);
  analyzer.setFixation(0, 0, 0);
  analyzer.setAboveZero(1, 1, 1);

  EXPECT_EQ(analyzer.GAUSSNEWTON(), 1);
  EXPECT_EQ(okDuringFit, std::vector<bool>{false});
  EXPECT_TRUE(w.OkEnabled());
  EXPECT_TRUE(w.txtResults()->toPlainText().contains(QStringLiteral("Exe num. :  1\n")));
}

TEST(AnalyzerWindow, OkHidesTheWindowAndFocusesTheMainWindow) {
  EnsureApp();
  Surroundings s;
  AnalyzerWindow w(AnalyzerWindow::Kind::SternVolmer);
  frmSternVolmerAnalyzer analyzer(w, s.pump, s.messages, s.mainWindow);
  w.SetOkHandler([&] { analyzer.cmdOK_Click(); });
  analyzer.SetSize(5000, 7000, 4250, 3200);
  ASSERT_TRUE(w.isVisible());
  w.cmdOK()->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(s.mainWindow.focuses, 1);
}

TEST(AnalyzerWindow, DisabledOkAndTitleBarCloseLeaveTheWindowOpen) {
  EnsureApp();
  AnalyzerWindow w(AnalyzerWindow::Kind::DecayCurve);
  int oks = 0;
  w.SetOkHandler([&] {
    ++oks;
    w.hide();
  });
  w.show();
  w.SetOkEnabled(false);
  EXPECT_FALSE(w.OkEnabled());
  w.cmdOK()->click();
  w.close();
  EXPECT_EQ(oks, 0);
  EXPECT_TRUE(w.isVisible());

  // Once the fit has ended, closing from the title bar is OK.
  w.SetOkEnabled(true);
  w.close();
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(w.isVisible());
}

TEST(AnalyzerWindow, ReportKeepsItsTextAndShowsOneLinePerReportLine) {
  EnsureApp();
  AnalyzerWindow w(AnalyzerWindow::Kind::DecayCurve);
  const std::string report =
      "Model  2\r\nK :\t4.25e+1\r\nkq1 :\t1.25e+9\r\nkq2 :\t3.e+9\r\nExe num. :  7\r\n"
      "R2\t0.75\r\nχ2\t1.50\r\n";
  w.SetReportText(report);
  EXPECT_EQ(w.ReportText(), report);
  EXPECT_EQ(w.txtResults()->toPlainText(),
            QString::fromUtf8("Model  2\nK :\t4.25e+1\nkq1 :\t1.25e+9\nkq2 :\t3.e+9\nExe num. :  7\n"
                              "R2\t0.75\nχ2\t1.50\n"));
}

TEST(AnalyzerWindow, SternVolmerFitLabelsTheModelAndShowsItsReport) {
  EnsureApp();
  Surroundings s;
  AnalyzerWindow w(AnalyzerWindow::Kind::SternVolmer);
  frmSternVolmerAnalyzer analyzer(w, s.pump, s.messages, s.mainWindow);
  // Model 1, I0/I = 1 + kq2 tau0 x, with data it reproduces exactly.
  constexpr double kTau0 = 1e-8;
  constexpr double kKq2 = 2e9;
  analyzer.setLogMode(0);
  analyzer.setModel(1);
  analyzer.setTauZero(kTau0);
  analyzer.setInitialParameter(1, 1e9, 0, 0);
  analyzer.setFixation(0, 0, 0);
  analyzer.setAboveZero(1, 1, 1);
  analyzer.setDatanumber(3);
  for (int i = 1; i <= 3; ++i) {
    const double x = 0.01 * (i - 1);
    analyzer.setDX(x, i);
    analyzer.setDY(1 + kKq2 * kTau0 * x, i);
  }
  analyzer.GAUSSNEWTON();

  EXPECT_EQ(w.lblModel()->text(), QStringLiteral("Model 1"));
  EXPECT_EQ(w.ReportText(), analyzer.ReportText());
  const QString shown = w.txtResults()->toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Model  1\nkq2 :\t")));
  EXPECT_TRUE(shown.contains(QStringLiteral("\nSe\t")));
  EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
  EXPECT_TRUE(w.OkEnabled());
  EXPECT_GT(w.progressBar()->value(), w.progressBar()->minimum());
}

TEST(AnalyzerWindow, ControlsStayInsideTheWindowAndApartAtAnySize) {
  EnsureApp();
  for (auto kind : {AnalyzerWindow::Kind::DecayCurve, AnalyzerWindow::Kind::SternVolmer}) {
    AnalyzerWindow w(kind);
    w.show();  // a hidden window is laid out when it is shown
    for (QSize size : {QSize(283, 213), QSize(600, 500), QSize(10, 10)}) {
      w.resize(size);
      const QRect inside = w.rect();
      std::vector<QWidget*> controls{w.txtResults(), w.progressBar(), w.cmdOK(), w.cmdSTOP()};
      if (w.lblModel()) controls.push_back(w.lblModel());
      for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(inside.contains(controls[i]->geometry())) << controls[i]->objectName().toStdString();
        for (std::size_t j = i + 1; j < controls.size(); ++j)
          EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
              << controls[i]->objectName().toStdString() << " and "
              << controls[j]->objectName().toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace morlan
