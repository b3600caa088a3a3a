// The "Global Analysis of Raw Decays" window: the report of the last global
// fit (copyable: select and Ctrl+C, or "Copy report"), beside it the figure
// of every curve's counts with its fit (log scale) and under it each
// curve's weighted residuals in a panel of its own (plotting/'s figure,
// drawn at the picture's size); "Export..." writes the figure as PNG, SVG
// or PDF, or its data as CSV; "Compare models..." asks for the comparison
// on the raw decays. While a fit runs: a busy bar with the iteration and
// STOP.
#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>

#include "core/platform.h"
#include "plotting/figure.h"
#include "ui/export_commands.h"
#include "ui/surface/qimage_surface.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace morlan {

class Session;

class GlobalFitWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GlobalFitWindow(QWidget* parent = nullptr);

  // The session's fit progress and STOP go to this window; null lets go.
  void Attach(Session* session);
  // Where "Export..." asks and reports; all must outlive the window.
  void SetExportServices(FileDialog* files, MessageBox* messages, FigureSizeAsker askSize = {});

  // A global fit is running: the window shows with its busy bar and STOP.
  void Progress(int iteration);
  // Shows the session's last global fit if the window has not shown it;
  // true when it did.
  bool Refresh();
  // No fit of the open document to show.
  void Clear();

  // "Export...": true when a file was written.
  bool ExportFigure();
  const Figure& ShownFigure() const { return figure_; }
  // The picture as drawn at its size.
  const QImage& ShownImage();

  // "Compare models...".
  std::function<void()> compareRequested;

  QPlainTextEdit* report() const { return report_; }
  QWidget* picture() const { return picture_; }
  QPushButton* copyButton() const { return copy_; }
  QPushButton* exportButton() const { return export_; }
  QPushButton* compareButton() const { return compare_; }
  QPushButton* stopButton() const { return stop_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* caption() const { return caption_; }

 private:
  void EndProgress();
  // The report's lines in full beside a figure of at least kMinFigureWidth,
  // the window widened for them as far as its screen allows.
  void FitReport();

  Session* session_ = nullptr;
  std::size_t shown_ = 0;
  Figure figure_;
  QImageSurface surface_;
  bool dirty_ = true;
  FileDialog* files_ = nullptr;
  MessageBox* messages_ = nullptr;
  FigureSizeAsker askSize_;
  QLabel* caption_ = nullptr;
  QSplitter* split_ = nullptr;
  QPlainTextEdit* report_ = nullptr;
  QWidget* picture_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* compare_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* stop_ = nullptr;
};

}  // namespace morlan
