// The analyzer window: the face of one of the two fitting objects. It shows
// the report box txtResults, the progress bar ProgressBar1 and the buttons
// cmdSTOP and cmdOK; the Stern-Volmer window ("Stern-Volmer Analyzer") adds
// the model label lblModel above the report. STOP in the Stern-Volmer
// window too, so that a fit that would not end can be ended.
//
// The window keeps no state of the fit. Its buttons run the handlers the
// analyzer object hands in once it exists (the windows are created first);
// a button without a handler does nothing. Closing the window from its
// title bar acts as OK while OK is enabled and is refused during a fit.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/analyzer_view.h"
#include "ui/qt_platform.h"
#include "ui/widget_window_ops.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace morlan {

struct FitStatistics;

class AnalyzerWindow : public QWidget, public AnalyzerView {
  Q_OBJECT

 public:
  enum class Kind { DecayCurve, SternVolmer };

  // Created hidden, 4250 x 3200 twips.
  explicit AnalyzerWindow(Kind kind, QWidget* parent = nullptr);
  ~AnalyzerWindow() override;

  Kind kind() const { return kind_; }

  // The session's cmdAnalyzerOK_Click and cmdAnalyzerSTOP_Click for this window.
  void SetOkHandler(std::function<void()> handler) { onOk_ = std::move(handler); }
  void SetStopHandler(std::function<void()> handler) { onStop_ = std::move(handler); }

  // The statistics panel below the report box: a table of the free
  // constants (value, standard error, 95 % interval, and the profile
  // interval once computed), the lines dof, residual variance s², AICc, BIC and runs
  // test, the warnings, highlighted, and the notes on how to read them. Shown, with the window taller by
  // its height, while there are statistics; null hides it. A new report
  // hides it too, so a calculation, which has none, shows no statistics.
  void SetStatistics(const FitStatistics* statistics);
  // A fit whose statistics carry warnings shows them above the report in
  // a coloured band with the button "Estimate and fit again", which runs
  // this handler; no warnings, no band.
  void SetRefitHandler(std::function<void()> handler) { onRefit_ = std::move(handler); }
  // What the panel's "Profile intervals" button runs.
  void SetProfileHandler(std::function<void()> handler) { onProfile_ = std::move(handler); }
  // What "Copy parameters" and "Save report..." run.
  void SetCopyParametersHandler(std::function<void()> handler) { onCopy_ = std::move(handler); }
  void SetSaveReportHandler(std::function<void()> handler) { onSave_ = std::move(handler); }
  // Another document is open: no report, model label, statistics or
  // progress of the last one stay.
  void Clear();
  // True once a report was written since the last SetStatistics.
  bool ReportChanged() const { return reportChanged_; }

  // AnalyzerView
  WindowOps& Window() override { return ops_; }
  ProgressBar& Progress() override { return bar_; }
  // The text is kept as given (CR LF line ends) and shown line by line.
  void SetReportText(const std::string& text) override;
  std::string ReportText() const override { return report_; }
  void SetModelLabel(const std::string& text) override;
  void SetOkEnabled(bool enabled) override;
  bool OkEnabled() const override;
  // STOP can be pressed only during a fit; the progress bar starts empty
  // and ends full; the window stays above `owner` (the main window) while
  // the fit runs, so that STOP can always be reached.
  void SetFitRunning(bool running) override;
  void SetOwner(QWidget* owner) { owner_ = owner; }

  // The controls, for the desktop program's tests.
  QPlainTextEdit* txtResults() const { return txtResults_; }
  QProgressBar* progressBar() const { return progress_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdSTOP() const { return cmdSTOP_; }
  QLabel* lblModel() const { return lblModel_; }  // null in the decay-curve window
  QWidget* statisticsPanel() const { return statsPanel_; }
  QTableWidget* statisticsTable() const { return statsTable_; }
  QLabel* statisticsSummary() const { return statsSummary_; }
  QLabel* statisticsWarnings() const { return statsWarnings_; }  // in the band
  QWidget* warningBand() const { return band_; }
  QPushButton* cmdRefit() const { return cmdRefit_; }
  QLabel* statisticsNotes() const { return statsNotes_; }
  QPushButton* cmdProfile() const { return cmdProfile_; }
  QPushButton* cmdCopyParameters() const { return cmdCopy_; }
  QPushButton* cmdSaveReport() const { return cmdSave_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LayOut();
  // Makes the window large enough for the report box to show the whole
  // report, as far as the screen allows.
  void FitReport();
  void BuildStatisticsPanel();
  int PanelHeight() const;
  int BandHeight() const;

  Kind kind_;
  WidgetWindowOps ops_;
  QWidget* owner_ = nullptr;
  std::string report_;
  std::function<void()> onOk_;
  std::function<void()> onStop_;
  std::function<void()> onProfile_;
  std::function<void()> onCopy_;
  std::function<void()> onSave_;
  std::function<void()> onRefit_;
  bool reportChanged_ = false;
  int extendedHeight_ = -1;  // the height the panel made the window; -1 while not shown
  int panelExtra_ = 0;       // what the panel added to it
  int extendedWidth_ = -1;   // the same for the width the table needs
  int widthExtra_ = 0;
  QWidget* statsPanel_ = nullptr;
  QTableWidget* statsTable_ = nullptr;
  QLabel* statsSummary_ = nullptr;
  QLabel* statsWarnings_ = nullptr;
  QWidget* band_ = nullptr;
  QPushButton* cmdRefit_ = nullptr;
  QLabel* statsNotes_ = nullptr;
  QPushButton* cmdProfile_ = nullptr;
  QPushButton* cmdCopy_ = nullptr;
  QPushButton* cmdSave_ = nullptr;
  QLabel* lblModel_ = nullptr;
  QPlainTextEdit* txtResults_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdSTOP_ = nullptr;
  QtProgressBar bar_{nullptr};
};

}  // namespace morlan
