// Session: the program's logic for one run. It owns the worksheet, the two
// analyzers, the plot windows and the table windows, and offers every menu
// command, button and option of the main window and the settings dialog as
// a method named after its handler. The desktop program builds one on its
// Qt windows, morlan-batch on HeadlessViews, the tests on recording views.
//
// The analysis commands return how they ended; LastRun() tells what the
// last analysis or calculation left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model_catalogue.h"
#include "core/session_views.h"
#include "core/worksheet.h"
#include "fitting/decay_curve_analyzer.h"
#include "fitting/fit_uncertainty.h"
#include "fitting/model_comparison.h"
#include "fitting/stern_volmer_analyzer.h"
#include "plotting/graph.h"
#include "plotting/spreadsheet.h"
#include "workflows/editing.h"
#include "workflows/raw_decay_analyses.h"
#include "workflows/raw_decays.h"

namespace morlan {

// How a command ended.
enum class CommandStatus {
  Done,     // ran to its end
  Refused,  // a check stopped it; its message was shown
  Failed,   // an arithmetic failure ended it; its message was shown, no result row was written
};

// What the last analysis or calculation that reached its analyzer run
// (GAUSSNEWTON or ShowResult) left behind; a command refused before that
// leaves it alone.
struct RunSummary {
  CommandStatus status = CommandStatus::Done;
  bool fitted = false;              // true: GAUSSNEWTON ran; false: a calculation or nothing
  std::int32_t iterations = 0;      // GAUSSNEWTON's count; the analyzer's exenum for a calculation
  std::int32_t analyzerStatus = 0;  // 1 normal end, 2 iteration limit exceeded, 3 reduced solve
  std::string verdict;              // the analyzer's getError: "OK", "not satisfied", "*"
  std::string report;               // the analyzer's report box after the command
  int resultRow = 0;                // result-table row that received the result; 0 for none
  int model = 0;                    // the model the analyzer fitted or calculated
  // A fit's statistics where it ended (no profile intervals), whether or
  // not its row was written; none for a calculation. The front ends show
  // these and compute none themselves.
  std::optional<FitStatistics> statistics;
  std::vector<ModelConstant> constants;  // the result constant each of statistics->parameters is stored as
};

class Session {
 public:
  // The start procedure's logic: the worksheet's start-up values, the
  // analyzers, plot and table windows, then the main window's SetSize
  // (0, 6500, 8160, 9750) with its load step (which also sets HelpFile),
  // then Graph1 at (0, 1000) and Graph2 at (5000, 1000) with SetPosition.
  explicit Session(SessionViews views);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  SessionViews views;
  Worksheet ws;
  frmDecayCurveAnalyzer DecayAnalyzer;
  frmSternVolmerAnalyzer SternVolmerAnalyzer;
  Graph Graph1;
  Graph Graph2;
  SpreadSheet SpreadSheet1;
  SpreadSheet SpreadSheet2;
  // The measured decays of the document (a project file keeps them).
  RawDecays decays;
  // The global fit and the model comparison on them (global_decay_command.h).
  RawDecayAnalyses rawAnalyses;

  // The help file of the load step: the program's folder followed by
  // "MORLANHELP.HLP"; empty when the folder could not be found.
  std::string HelpFile;
  // The help file in `folder`, a separator added unless it ends in one.
  // The case of the path is kept (file systems here are case-sensitive).
  static std::string HelpFilePath(const std::string& folder);

  // The main window's SetSize: when its inner area is not empty, places the
  // outer rectangle and shows the window; otherwise nothing.
  void SetSize(std::int16_t top, std::int16_t left, std::int16_t width, std::int16_t height);

  // "Calc" menu.
  CommandStatus mnuNormalization_Click();
  CommandStatus mnuDecayCurveAnalysis_Click();
  CommandStatus mnuCalcDecayCurve_Click();
  CommandStatus mnuSternVolmerAnalysis_Click();
  CommandStatus mnuCalcSternVolmer_Click();
  // The analyzer windows' buttons, for the analyzer of `method`. OK hides
  // its window and gives the focus back to the main window; STOP ends its
  // running fit after the iteration in progress.
  void cmdAnalyzerOK_Click(AnalysisMethod method);
  void cmdAnalyzerSTOP_Click(AnalysisMethod method);
  // Quit, or a time limit, while a "Calc" command runs: whichever analyzer
  // fits ends after the iteration in progress. Nothing while none runs.
  void StopRunningFit();
  // "Estimate Initial Parameters": from the decay curves once the sheet is
  // normalized and the model has a decay-curve form, else from the
  // Stern-Volmer data (estimate_command.h).
  CommandStatus mnuEstimateInitialParameters_Click();
  CommandStatus EstimateInitialParameters(AnalysisMethod method);
  // STOP (or Quit, or a time limit) during an estimate: it ends at its
  // next iteration or stage and writes nothing.
  void cmdStopEstimate_Click() { estimateStop_ = true; }
  // Called while an estimate runs, on each of its iterations and stages,
  // with how many have passed: the estimate is going on.
  std::function<void(int steps)> estimateProgress;
  // "Estimate and fit again" of an analyzer whose fit ended with warnings:
  // Estimate Initial Parameters on that analysis's data, then the same
  // analysis with the damped (Levenberg-Marquardt) solver, which adds its
  // row; the analyzer's solver is put back afterwards. Ends at the first
  // step that is not done, with its status.
  CommandStatus EstimateAndFitAgain(AnalysisMethod method);
  // "Compare Models": on the decay curves once the sheet is normalized,
  // else on the Stern-Volmer data (compare_command.h).
  CommandStatus mnuCompareModels_Click();
  CommandStatus CompareModels(AnalysisMethod method);
  // The comparison window's STOP: the comparison ends before its next
  // model.
  void cmdStopComparison_Click() { comparisonStop_ = true; }
  // "Use this model" on row `row` of the last comparison.
  void cmdUseThisModel_Click(std::size_t row);
  // The models "Compare Models" fits, ascending (all 13 at start-up);
  // the setter keeps those in 1..13, once each.
  const std::vector<int>& ComparisonCandidates() const { return comparisonCandidates_; }
  void SetComparisonCandidates(std::vector<int> models);
  // Called before each model of a comparison and at its end with the
  // models fitted and the models to fit.
  std::function<void(int done, int total)> comparisonProgress;
  const std::optional<ModelComparison>& LastComparison() const { return comparison_; }
  // "Global Analysis of Raw Decays", enabled while there are raw decays,
  // and the comparison window's source "Raw decays" (global_decay_command.h).
  bool GlobalAnalysisEnabled() const { return !decays.decays.empty(); }
  CommandStatus mnuGlobalAnalysisOfRawDecays_Click();
  CommandStatus CompareModelsOnRawDecays();

  // "File" menu. Open and Save as ask for the file; OpenDocument and
  // SaveDocument take it and return whether the document was read or
  // written (a failure has shown its message). OpenDocument reads a
  // project file (.mrlz, by its contents) or a .mrl document, which leaves
  // no raw decays; SaveDocument writes a project when the name ends in
  // ".mrlz". New also drops the raw decays.
  void mnuNew_Click();
  void mnuOpen_Click();
  void mnuSaveAs_Click();
  bool OpenDocument(const std::string& path);
  bool SaveDocument(const std::string& path);

  // "Edit" menu, and the data sheet with the edit box above it.
  void mnuCut_Click();
  void mnuCopy_Click();
  void mnuPaste_Click();
  void MSHFlexGrid1_Click();
  void MSHFlexGrid1_KeyDown(SheetKey key);
  bool MSHFlexGrid1_KeyPress(std::string_view typed);
  EditFocus txtEdit_KeyDown(EditKey key);
  // Text typed or pasted into the edit box or a parameter field.
  void FieldEdited(PanelField field, std::string text);

  // "Write to sheet": the fitted decays into the sheet's columns 1..
  // (WriteDecayFitsToSheet). Returns the number of columns written; with
  // no fit to write it shows "There are no decay fits to write." and
  // writes nothing.
  int cmdWriteToSheet_Click();
  // "Fit all": every raw decay fitted (FitRawDecays), pending events
  // processed after each iteration; the decay fits' STOP ends the fit in
  // progress and the ones after it. Refused, with its message, when the
  // decays cannot be fitted; every curve whose fit was refused is named in
  // a message, and the command then counts as Failed.
  CommandStatus cmdFitDecays_Click();
  // "Fit": decay i alone, as "Fit all" fits each.
  CommandStatus cmdFitDecay_Click(std::size_t i);
  void cmdStopDecayFits_Click() { decayFitStop_ = true; }
  // Called during "Fit all" and "Fit" with the decay being fitted and the
  // number of decays.
  std::function<void(std::size_t curve, std::size_t total)> decayFitProgress;

  // The buttons under the result table.
  void cmdRestore_Click();
  void cmdCopy_Click();
  void cmdClearAll_Click();
  void cmdDelRow_Click();
  void cmdSetCursor_Click();

  // "Settings" and "Help" menus, and the about window's system
  // information button.
  void mnuSetParameters_Click();
  void mnuHelp_Click();
  void cmdSysInfo_Click();

  // Parameter panel.
  void opnModel_Click(int m);
  void Check1_Click(int value);
  void Check2_Click(int value);
  void opnFitRegion_Click(int index);

  // The settings dialog "Output Settings".
  void opnTime_Click(int index);
  void opnIscale_Click(int index);
  void opnMethod_Click(int index);
  // "Fitting method": 0 "Gauss-Newton", 1 "Levenberg-Marquardt"; any
  // other index changes nothing.
  void opnFittingMethod_Click(int index);
  void opnAssessment_Click(int index);
  // "Concentration unit" (index 0 M, 1 mM, 2 µM; others change nothing):
  // the unit the plots' figure views and exports show concentrations in,
  // the shown figures included.
  void opnConcentrationUnit_Click(int index);
  void SettingsOK_Click();

  // True while one of the five "Calc" commands runs. A fit (and model 10
  // in every evaluation) lets pending events be processed, so commands can
  // arrive meanwhile. Every command that would replace or change the
  // document, the sheet or the result table then refuses with "An analysis
  // is running. Please wait until it ends." and changes nothing, so that no
  // analyzer serves two runs at once, no data change under a running fit
  // and its result lands in the document it was started on: the five
  // "Calc" commands, New, Open (before asking for the file) and
  // OpenDocument, Cut, Paste, Delete and typing on the sheet, Enter in the
  // edit box, Restore, Clear All, Del Row, Set Cursor and Set Parameters.
  // Save as, both Copy commands, moving the current cell, the panel, the
  // plot and table windows and Help stay usable.
  bool FitRunning() const { return fitRunning_; }
  // While a "Calc" command runs: shows why and returns true.
  bool RefusedWhileRunning();
  const RunSummary& LastRun() const { return lastRun_; }
  // "Profile intervals" of the statistics panel: adds the 95 %
  // profile-likelihood intervals to `statistics`, which the RunSummary of
  // the last fit of `method` handed out. False, with `statistics` as they
  // were, when that analyzer no longer stands where the fit ended (a
  // command refused after handing it another model, log mode or start
  // values, or the data changed under it): its intervals would belong to
  // no fit.
  bool AddProfileIntervals(AnalysisMethod method, FitStatistics& statistics);

  // The line the main window's status bar shows; empty until a command
  // sets one.
  const std::string& StatusLine() const { return statusLine_; }
  void SetStatusLine(std::string line) { statusLine_ = std::move(line); }

  // How many comparisons have been stored, so a window sees a new one.
  std::size_t ComparisonCount() const { return comparisonCount_; }
  // For the comparison command.
  void StoreComparison(ModelComparison c) {
    comparison_ = std::move(c);
    ++comparisonCount_;
  }
  void ClearComparisonStop() { comparisonStop_ = false; }
  bool ComparisonStopRequested() const { return comparisonStop_; }
  // For the estimate command.
  void ClearEstimateStop() { estimateStop_ = false; }
  bool EstimateStopRequested() const { return estimateStop_; }

  // For the workflow functions: record what a command left.
  RunSummary& MutableLastRun() { return lastRun_; }

 private:
  void LoadSettingsWindow();
  // Runs one "Calc" command, or refuses it while another one runs.
  CommandStatus RunExclusive(CommandStatus (*command)(Session&));

  bool fitRunning_ = false;
  bool settingsLoaded_ = false;
  RunSummary lastRun_;
  std::string statusLine_;
  std::optional<ModelComparison> comparison_;
  bool comparisonStop_ = false;
  bool decayFitStop_ = false;
  std::size_t decayToFit_ = 0;
  std::size_t comparisonCount_ = 0;
  bool estimateStop_ = false;
  std::vector<int> comparisonCandidates_ = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
};

}  // namespace morlan
