// The desktop program's windows and its Session, made in the start
// procedure's order: the main window, the decay-curve analyzer, the
// Stern-Volmer analyzer, the settings dialog, the two plot windows and the
// two table windows; then the Session on them (which places and shows the
// main window and runs its load step); then every window is connected to
// the Session's handlers.
//
// Tests hand in their own message box, clipboard and file dialog, so that
// no modal dialog waits for a user.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "core/model_catalogue.h"
#include "core/platform.h"
#include "workflows/fit_statistics_log.h"

class QSettings;

namespace morlan {

class AnalyzerWindow;
class ComparisonWindow;
class DecaysWindow;
class DocumentKeeper;
class GlobalFitWindow;
class GraphWindow;
class HelpWindow;
class MainWindow;
class Session;
class SettingsDialog;
class TableWindow;

class AppWindows : public QObject {
  Q_OBJECT

 public:
  // Replacements for the Qt services; null takes the Qt one.
  struct Services {
    MessageBox* messages = nullptr;
    Clipboard* clipboard = nullptr;
    FileDialog* files = nullptr;
    SaveQuestion* question = nullptr;
    // The file that keeps the recent documents; empty: the user's settings.
    QString settingsFile;
  };

  AppWindows();
  explicit AppWindows(Services services);
  ~AppWindows() override;

  Session& session() { return *session_; }
  MainWindow& mainWindow() { return *main_; }
  AnalyzerWindow& decayAnalyzer() { return *decay_; }
  AnalyzerWindow& sternVolmerAnalyzer() { return *sternVolmer_; }
  SettingsDialog& settingsDialog() { return *settings_; }
  GraphWindow& graph1() { return *graph1_; }
  GraphWindow& graph2() { return *graph2_; }
  TableWindow& table1() { return *table1_; }
  TableWindow& table2() { return *table2_; }
  HelpWindow& helpWindow() { return *help_; }
  ComparisonWindow& comparisonWindow() { return *comparison_; }
  DecaysWindow& decaysWindow() { return *decays_; }
  GlobalFitWindow& globalFitWindow() { return *globalFit_; }
  DocumentKeeper& keeper() { return *keeper_; }

  // Reads the document at `path` into the main window as "Open" does with
  // the file the user picks.
  void OpenDocument(const std::string& path);

  // Quit: hides Graph1, Graph2, SpreadSheet1, SpreadSheet2, the two
  // analyzers, the settings dialog, the help window and the main window in
  // that order, closes an about window, asks a running fit to stop (it
  // ends after its iteration, and nothing is shown any more), and ends the
  // event loop. The main window has asked about
  // unsaved changes before.
  void Quit();
  bool quitting() const { return quitting_; }

 signals:
  // Quit ran.
  void ended();

 private:
  void Connect();
  // After every command: a fit that wrote a new report gets its statistics
  // in its analyzer window and, for its result row, in the log behind the
  // result table's tooltips.
  void ShowFitStatistics();
  // After every command: a new global fit in its window, its statistics
  // behind its result row's tooltips.
  void ShowGlobalFit();
  // The panel's profile button of one analyzer window.
  void AddProfile(AnalysisMethod method, AnalyzerWindow& window, std::optional<FitStatistics>& statistics);
  void KeepRecentDocuments();
  // "Copy parameters" and "Save report..." of an analyzer window.
  void CopyParameters(const std::optional<FitStatistics>& statistics);
  void SaveReport(AnalyzerWindow& window, int model, const std::optional<FitStatistics>& statistics);
  // "Fitting method" from the user's settings, and kept there when chosen.
  void KeepFittingMethod();
  // The user's settings (the settings file the services name, if any).
  std::unique_ptr<QSettings> UserStore() const;

  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<AnalyzerWindow> decay_;
  std::unique_ptr<AnalyzerWindow> sternVolmer_;
  std::optional<FitStatistics> decayStatistics_;
  std::optional<FitStatistics> sternVolmerStatistics_;
  int decayModel_ = 0;  // the model of the fit whose statistics are shown
  int sternVolmerModel_ = 0;
  FitStatisticsLog statisticsLog_;
  std::unique_ptr<SettingsDialog> settings_;
  std::unique_ptr<GraphWindow> graph1_;
  std::unique_ptr<GraphWindow> graph2_;
  std::unique_ptr<TableWindow> table1_;
  std::unique_ptr<TableWindow> table2_;
  std::unique_ptr<ComparisonWindow> comparison_;
  std::unique_ptr<DecaysWindow> decays_;
  std::unique_ptr<GlobalFitWindow> globalFit_;
  std::unique_ptr<HelpWindow> help_;
  std::unique_ptr<MessageBox> ownMessages_;
  std::unique_ptr<MessageBox> quietMessages_;  // the session's: ownMessages_ or the given one
  std::unique_ptr<Clipboard> ownClipboard_;
  std::unique_ptr<FileDialog> ownFiles_;
  std::unique_ptr<FileDialog> ownExportFiles_;
  FileDialog* exportFiles_ = nullptr;
  std::unique_ptr<SaveQuestion> ownQuestion_;
  std::unique_ptr<EventPump> pump_;
  std::unique_ptr<ConfigStore> config_;
  std::unique_ptr<ProgramLauncher> launcher_;
  Services services_;
  bool quitting_ = false;
  // Last: made after every window, gone before them.
  std::unique_ptr<Session> session_;
  std::unique_ptr<DocumentKeeper> keeper_;
};

}  // namespace morlan
