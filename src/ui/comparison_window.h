// The "Model comparison" window: the models of the last comparison ranked
// by AICc, with their constants, standard errors and marks, the F tests of
// the nested pairs, a progress bar and STOP while a comparison runs, and
// "Use this model" for the selected row.
#pragma once

#include <QWidget>
#include <cstddef>

#include "fitting/model_comparison.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace morlan {

class Session;

class ComparisonWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ComparisonWindow(QWidget* parent = nullptr);

  // Connects the buttons and the progress to `session`.
  void Attach(Session& session);

  // A comparison has started or moved on: shows the window with its
  // progress and STOP enabled.
  void Progress(int done, int total);
  // Fills the tables from `comparison` and ends the progress.
  void Show(const ModelComparison& comparison);
  // Shows the session's last comparison if it is one the window has not
  // shown yet.
  void Refresh();

  QTableWidget* models() const { return models_; }
  QTableWidget* nested() const { return nested_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* useButton() const { return use_; }
  QProgressBar* progress() const { return progress_; }

 protected:
  // Closed while its comparison runs: the comparison stops before its next
  // model, and the window stays closed when it ends.
  void closeEvent(QCloseEvent* event) override;

 private:
  Session* session_ = nullptr;
  bool closedWhileRunning_ = false;
  std::size_t shown_ = 0;
  QLabel* caption_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* stop_ = nullptr;
  QTableWidget* models_ = nullptr;
  QTableWidget* nested_ = nullptr;
  QPushButton* use_ = nullptr;
};

}  // namespace morlan
