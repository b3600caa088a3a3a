#include "workflows/session.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "fitting/analyzer_statistics.h"
#include "workflows/compare_command.h"
#include "workflows/decay_fits.h"
#include "workflows/decay_workflow.h"
#include "workflows/document_commands.h"
#include "workflows/editing.h"
#include "workflows/estimate_command.h"
#include "workflows/global_decay_command.h"
#include "workflows/initial_parameters.h"
#include "workflows/model_selection.h"
#include "workflows/normalization.h"
#include "workflows/project_commands.h"
#include "workflows/result_commands.h"
#include "workflows/result_table.h"
#include "workflows/stern_volmer_workflow.h"
#include "workflows/system_info.h"
#include "workflows/workflow_messages.h"
#include "workflows/workflow_support.h"

namespace morlan {
namespace {

inline constexpr char kHelpFileName[] = "MORLANHELP.HLP";

// The folder the running program was started from; empty when it cannot
// be found.
std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path().string();
}

}  // namespace

Session::Session(SessionViews v)
    : views(v),
      DecayAnalyzer(ws, views.decayAnalyzer, views.pump, views.messages, views.mainWindow),
      SternVolmerAnalyzer(views.sternVolmerAnalyzer, views.pump, views.messages, views.mainWindow),
      Graph1(views.graph1Window, views.graph1Surface),
      Graph2(views.graph2Window, views.graph2Surface),
      SpreadSheet1(views.table1Window, views.clipboard),
      SpreadSheet2(views.table2Window, views.clipboard) {
  // The main window's load step runs before its first use, its SetSize.
  ws.LoadMainWindow();
  KeepEditBoxOnCurrentCell(ws);
  const std::string folder = ProgramFolder();
  if (!folder.empty()) HelpFile = HelpFilePath(folder);
  SetSize(0, 6500, 8160, 9750);
  Graph1.SetPosition(0, 1000);
  Graph2.SetPosition(5000, 1000);
}

std::string Session::HelpFilePath(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder + kHelpFileName;
  return folder + "/" + kHelpFileName;
}

void Session::SetSize(std::int16_t top, std::int16_t left, std::int16_t width, std::int16_t height) {
  WindowOps& w = views.mainWindow;
  if (w.InnerWidth() <= 0 || w.InnerHeight() <= 0) return;
  w.SetOuterRect({top, left, width, height});
  w.Show();
}

bool Session::RefusedWhileRunning() {
  if (!fitRunning_) return false;
  views.messages.Show(kFitRunningMessage);
  return true;
}

CommandStatus Session::RunExclusive(CommandStatus (*command)(Session&)) {
  if (RefusedWhileRunning()) return CommandStatus::Refused;
  if (const auto key = NonFiniteField(ws.panel)) {
    views.messages.Show(NonFiniteFieldMessage(*key));
    return CommandStatus::Refused;
  }
  fitRunning_ = true;
  const CommandStatus status = command(*this);
  fitRunning_ = false;
  return status;
}

CommandStatus Session::mnuNormalization_Click() { return RunExclusive(RunNormalization); }
CommandStatus Session::mnuDecayCurveAnalysis_Click() { return RunExclusive(RunDecayCurveAnalysis); }
CommandStatus Session::mnuCalcDecayCurve_Click() { return RunExclusive(RunCalcDecayCurve); }
CommandStatus Session::mnuSternVolmerAnalysis_Click() { return RunExclusive(RunSternVolmerAnalysis); }
CommandStatus Session::mnuCalcSternVolmer_Click() { return RunExclusive(RunCalcSternVolmer); }
void Session::cmdAnalyzerOK_Click(AnalysisMethod method) {
  if (method == AnalysisMethod::Decay)
    DecayAnalyzer.cmdOK_Click();
  else
    SternVolmerAnalyzer.cmdOK_Click();
}
void Session::cmdAnalyzerSTOP_Click(AnalysisMethod method) {
  if (method == AnalysisMethod::Decay)
    DecayAnalyzer.cmdSTOP_Click();
  else
    SternVolmerAnalyzer.cmdSTOP_Click();
}
void Session::StopRunningFit() {
  if (!fitRunning_) return;
  DecayAnalyzer.cmdSTOP_Click();
  SternVolmerAnalyzer.cmdSTOP_Click();
}
CommandStatus Session::mnuEstimateInitialParameters_Click() {
  return EstimateInitialParameters(EstimateMethod(ws));
}
CommandStatus Session::mnuCompareModels_Click() {
  return CompareModels(ws.Normalized ? AnalysisMethod::Decay : AnalysisMethod::SternVolmer);
}
CommandStatus Session::CompareModels(AnalysisMethod method) {
  return RunExclusive(method == AnalysisMethod::Decay
                          ? +[](Session& s) { return RunCompareModels(s, AnalysisMethod::Decay); }
                          : +[](Session& s) { return RunCompareModels(s, AnalysisMethod::SternVolmer); });
}
CommandStatus Session::mnuGlobalAnalysisOfRawDecays_Click() { return RunExclusive(RunGlobalAnalysis); }
CommandStatus Session::CompareModelsOnRawDecays() { return RunExclusive(RunRawComparison); }
void Session::SetComparisonCandidates(std::vector<int> models) {
  std::sort(models.begin(), models.end());
  models.erase(std::unique(models.begin(), models.end()), models.end());
  std::erase_if(models, [](int m) { return m < 1 || m > kModelCount; });
  comparisonCandidates_ = std::move(models);
}
void Session::cmdUseThisModel_Click(std::size_t row) {
  if (!RefusedWhileRunning()) UseComparedModel(*this, row);
}
CommandStatus Session::EstimateInitialParameters(AnalysisMethod method) {
  return RunExclusive(
      method == AnalysisMethod::Decay
          ? +[](Session& s) { return RunEstimateInitialParameters(s, AnalysisMethod::Decay); }
          : +[](Session& s) { return RunEstimateInitialParameters(s, AnalysisMethod::SternVolmer); });
}

CommandStatus Session::EstimateAndFitAgain(AnalysisMethod method) {
  const bool decay = method == AnalysisMethod::Decay;
  if (const CommandStatus estimated = EstimateInitialParameters(method); estimated != CommandStatus::Done)
    return estimated;
  AnalyzerBase& analyzer = decay ? static_cast<AnalyzerBase&>(DecayAnalyzer) : SternVolmerAnalyzer;
  // The damped solver for this fit, whatever "Fitting method" says; the
  // analysis hands the setting over to the analyzer.
  const std::int32_t before = ws.settings.FittingMethod;
  ws.settings.FittingMethod = 1;
  const CommandStatus fitted = decay ? mnuDecayCurveAnalysis_Click() : mnuSternVolmerAnalysis_Click();
  ws.settings.FittingMethod = before;
  analyzer.setSolverMethod(SolverMethodOf(ws.settings));
  return fitted;
}

namespace {

// The fit's statistics as they stand now are those handed out: same
// points, same sum, same constants (the fit gives the same bits each time).
template <class Fit>
bool StandsWhereItEnded(Fit& fit, const FitStatistics& handed) {
  const FitStatistics now = AnalyzerFitStatistics(fit);
  if (now.n != handed.n || now.p != handed.p || now.sse != handed.sse ||
      now.parameters.size() != handed.parameters.size())
    return false;
  for (std::size_t k = 0; k < now.parameters.size(); ++k)
    if (now.parameters[k].name != handed.parameters[k].name ||
        now.parameters[k].value != handed.parameters[k].value)
      return false;
  return true;
}

template <class Fit>
bool ProfileWhereItEnded(Fit& fit, FitStatistics& statistics) {
  if (!StandsWhereItEnded(fit, statistics)) return false;
  morlan::AddProfileIntervals(fit, statistics);
  return true;
}

}  // namespace

bool Session::AddProfileIntervals(AnalysisMethod method, FitStatistics& statistics) {
  return method == AnalysisMethod::Decay ? ProfileWhereItEnded(DecayAnalyzer, statistics)
                                         : ProfileWhereItEnded(SternVolmerAnalyzer, statistics);
}

void Session::mnuNew_Click() {
  if (RefusedWhileRunning()) return;
  morlan::mnuNew_Click(ws);
  decays = RawDecays{};
}
void Session::mnuOpen_Click() {
  if (!RefusedWhileRunning()) morlan::mnuOpen_Click(ws, views.files, views.messages);
}
void Session::mnuSaveAs_Click() { morlan::mnuSaveAs_Click(ws, views.files, views.messages); }
bool Session::OpenDocument(const std::string& path) {
  return !RefusedWhileRunning() && OpenDocumentOrProject(ws, decays, path, views.messages);
}
bool Session::SaveDocument(const std::string& path) {
  return SaveDocumentOrProject(ws, decays, path, views.messages);
}

CommandStatus Session::cmdFitDecays_Click() {
  return RunExclusive(+[](Session& s) {
    s.decayFitStop_ = false;
    const bool fittable = !DecaysProblem(s.decays, s.ws.Sheet.Cols());
    const std::vector<std::string> messages =
        FitRawDecays(s.decays, s.ws.Sheet.Cols(), [&s](std::size_t i, int) {
          if (s.decayFitProgress) s.decayFitProgress(i, s.decays.decays.size());
          s.views.pump.ProcessPendingEvents();
          return !s.decayFitStop_;
        });
    for (const std::string& m : messages) s.views.messages.Show(m);
    if (!fittable) return CommandStatus::Refused;
    return messages.empty() ? CommandStatus::Done : CommandStatus::Failed;
  });
}

CommandStatus Session::cmdFitDecay_Click(std::size_t i) {
  decayToFit_ = i;
  return RunExclusive(+[](Session& s) {
    s.decayFitStop_ = false;
    const bool fittable = !DecaysProblem(s.decays, s.ws.Sheet.Cols());
    const auto message =
        FitRawDecay(s.decays, s.decayToFit_, s.ws.Sheet.Cols(), [&s](std::size_t curve, int) {
          if (s.decayFitProgress) s.decayFitProgress(curve, s.decays.decays.size());
          s.views.pump.ProcessPendingEvents();
          return !s.decayFitStop_;
        });
    if (message) s.views.messages.Show(*message);
    if (!fittable) return CommandStatus::Refused;
    return message ? CommandStatus::Failed : CommandStatus::Done;
  });
}

int Session::cmdWriteToSheet_Click() {
  if (RefusedWhileRunning()) return 0;
  const int written = WriteDecayFitsToSheet(ws, decays);
  if (written == 0) views.messages.Show(kNoDecayFitsMessage);
  return written;
}

void Session::mnuCut_Click() {
  if (!RefusedWhileRunning()) morlan::mnuCut_Click(ws, views.clipboard);
}
void Session::mnuCopy_Click() { morlan::mnuCopy_Click(ws, views.clipboard); }
void Session::mnuPaste_Click() {
  if (!RefusedWhileRunning()) morlan::mnuPaste_Click(ws, views.clipboard, views.messages);
}
void Session::MSHFlexGrid1_Click() { morlan::MSHFlexGrid1_Click(ws); }
void Session::MSHFlexGrid1_KeyDown(SheetKey key) {
  // Moving the current cell changes nothing of the document; Delete does.
  if (key == SheetKey::Delete && RefusedWhileRunning()) return;
  morlan::MSHFlexGrid1_KeyDown(ws, key);
}
bool Session::MSHFlexGrid1_KeyPress(std::string_view typed) {
  return !RefusedWhileRunning() && morlan::MSHFlexGrid1_KeyPress(ws, typed);
}
EditFocus Session::txtEdit_KeyDown(EditKey key) {
  // Enter and Tab would write the edit box into the sheet: the text stays
  // in the box.
  const bool writes = key == EditKey::Enter || key == EditKey::Tab || key == EditKey::BackTab;
  if (writes && RefusedWhileRunning()) return EditFocus::EditBox;
  return morlan::txtEdit_KeyDown(ws, key, views.messages);
}

void Session::FieldEdited(PanelField field, std::string text) {
  morlan::FieldEdited(ws, field, std::move(text));
}

void Session::cmdRestore_Click() {
  if (!RefusedWhileRunning()) morlan::cmdRestore_Click(ws);
}
void Session::cmdCopy_Click() { morlan::cmdCopy_Click(ws, views.clipboard); }
void Session::cmdClearAll_Click() {
  if (!RefusedWhileRunning()) morlan::cmdClearAll_Click(ws);
}
void Session::cmdDelRow_Click() {
  if (!RefusedWhileRunning()) morlan::cmdDelRow_Click(ws);
}
void Session::cmdSetCursor_Click() {
  if (!RefusedWhileRunning()) morlan::cmdSetCursor_Click(ws);
}

void Session::cmdSysInfo_Click() { StartSysInfo(views.config, views.launcher, views.messages); }

void Session::LoadSettingsWindow() {
  settingsLoaded_ = true;
  opnAssessment_Click(ws.settings.AssessmentMode);
  opnMethod_Click(ws.settings.LogMode);
}

void Session::mnuSetParameters_Click() {
  if (RefusedWhileRunning()) return;
  if (!settingsLoaded_) LoadSettingsWindow();
  WindowOps& w = views.settingsWindow;
  if (w.InnerWidth() > 0 && w.InnerHeight() > 0) {
    w.SetOuterRect({1000, 5000, 3645, 5085});
    w.Show();
  }
  w.Focus();
}

void Session::mnuHelp_Click() {
  // The built-in guide needs no file; a help engine that does ignores the failure.
  views.help.ShowContents(HelpFile);
}

void Session::opnModel_Click(int m) { SelectModelAndOption(ws, m); }
void Session::Check1_Click(int value) { morlan::Check1_Click(ws, value); }
void Session::Check2_Click(int value) { morlan::Check2_Click(ws, value); }
void Session::opnFitRegion_Click(int index) { morlan::opnFitRegion_Click(ws, index); }

void Session::opnTime_Click(int index) { ws.settings.TimeScale = index; }
void Session::opnIscale_Click(int index) { ws.settings.IntensityScale = index; }
void Session::opnMethod_Click(int index) { ws.settings.LogMode = static_cast<std::int16_t>(index); }

void Session::opnFittingMethod_Click(int index) {
  if (index == 0 || index == 1) ws.settings.FittingMethod = index;
}

void Session::opnAssessment_Click(int index) {
  if (index == 0 || index == 1) ws.settings.AssessmentMode = static_cast<std::int16_t>(index);
  RedrawResult(ws);
}

void Session::opnConcentrationUnit_Click(int index) {
  if (index < 0 || index > 2) return;
  const auto unit = static_cast<ConcentrationUnit>(index);
  ws.settings.ShownConcentrationUnit = unit;
  for (Graph* g : {&Graph1, &Graph2})
    if (g->PlotFigure().unit != unit) g->EditFigure().unit = unit;
}

void Session::SettingsOK_Click() { views.settingsWindow.Hide(); }

}  // namespace morlan
