// The "Decays" window (File > Import Decays...): the raw decays of the
// session with their concentrations and instrument response, the fit
// settings, "Fit", "Fit all" (progress and STOP) and "Write to sheet", a
// table of each curve's fitted parameters with their errors, and the plot
// of the chosen curve with "Export..." (PNG, SVG, PDF, CSV).
// The window is a view: the decays, settings and fits live in the session.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "ui/widget_window_ops.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace morlan {

class DecayPlot;
class FileDialog;
class Session;

inline constexpr char kDecayFileFilter[] =
    "Decay histograms (*.txt;*.csv;*.dat;*.asc;*.phu) |*.txt;*.csv;*.dat;*.asc;*.phu|All files (*) |*";

class DecaysWindow : public QWidget {
  Q_OBJECT

 public:
  explicit DecaysWindow(QWidget* parent = nullptr);

  // Shows `session`'s raw decays from now on (null lets go). Commands that
  // change the sheet run through `runCommand`, so that they are one step
  // to undo.
  void Attach(Session* session, std::function<void(const std::function<void()>&)> runCommand);

  // Adds every curve of the file at `path` as a decay at concentration 0,
  // or (asIrf) its first curve as the response for all decays, or for the
  // selected decay alone (forSelected). A file that cannot be read shows
  // its message and changes nothing.
  bool AddFile(const std::string& path, bool asIrf, bool forSelected = false);
  // Shows the session's decays, settings and fits again.
  void Refresh();
  // Refreshes, shows and activates the window, kept on the screen.
  void ShowWindow();
  // Called after the window has changed the session's decays (the
  // document's unsaved-changes mark follows them).
  std::function<void()> onDecaysChanged;

  QTableWidget* table() const { return table_; }
  DecayPlot* plot() const { return plot_; }
  QPushButton* button(const QString& caption) const;
  QLineEdit* channelWidth() const { return width_; }
  QLineEdit* repetitionRate() const { return rate_; }
  QSpinBox* exponentials() const { return exponentials_; }
  QProgressBar* progress() const { return progress_; }

 private:
  void TakeSettings();
  void ShowCurve(int row);
  void Fit(bool all);

  Session* session_ = nullptr;
  std::function<void(const std::function<void()>&)> runCommand_;
  bool filling_ = false;
  QLabel* irfLabel_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* rate_ = nullptr;
  QSpinBox* exponentials_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QComboBox* estimator_ = nullptr;
  QTableWidget* table_ = nullptr;
  DecayPlot* plot_ = nullptr;
  QCheckBox* autocorrelation_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  WidgetWindowOps ops_{this};
};

// The plot of the window as a file: PNG, SVG or PDF by the extension; CSV
// the channels' time (ns), counts, response, fit and weighted residual.
// False with the reason in `failure` when it cannot be written.
bool ExportDecayPlot(DecayPlot& plot, const std::string& path, std::string* failure);

}  // namespace morlan
