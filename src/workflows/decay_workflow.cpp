#include "workflows/decay_workflow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/model_catalogue.h"
#include "core/number_text.h"
#include "plotting/plot_builders.h"
#include "plotting/table_builders.h"
#include "workflows/initial_parameters.h"
#include "workflows/result_table.h"
#include "workflows/workflow_messages.h"
#include "workflows/workflow_support.h"

namespace morlan {
namespace {

inline constexpr int kDecayTableCols = 10;

// The result row of a decay fit of `model`.
ResultRecord DecayResult(const Worksheet& ws, int model, const frmDecayCurveAnalyzer& a) {
  ResultRecord rec;
  rec.Method = "Decay";
  rec.Model = model;
  const bool hasDecayForm = ws.DecayMask(model) != 0;
  if (hasDecayForm) rec.KorF = IsTwoSite(model) ? a.getF() : a.getK();
  if (hasDecayForm) rec.Kq1 = a.getkq1();
  if (hasDecayForm) rec.Kq2 = a.getkq2();
  if (hasDecayForm) rec.Kq22 = a.getkq22();
  rec.R2 = a.getR2();
  rec.Se = a.getXaisqr();
  rec.Error = a.getError();
  if (ws.SternVolmerMask(model) != 0) rec.R = CalcRadius(a.getK(), ws.input.InputS);
  return rec;
}

// The model at every fitted point of every column is a number.
bool ModelEvaluates(Worksheet& ws, frmDecayCurveAnalyzer& a) {
  const int columns = std::min(ws.DataCount, kMaxDataColumns);
  for (int c = 1; c <= columns; ++c) {
    const DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    const int last = std::min(col.LastPoint, kCurvePoints - 1);
    for (int i = 0; i <= last; ++i)
      if (!std::isfinite(a.f(i, col))) return false;
  }
  return true;
}

void PrepareFittedTable(SpreadSheet& table, const char* title) {
  std::int16_t top = 0, left = 0, width = 0, height = 0;
  table.getPosition(top, left);
  table.getSize(width, height);
  table.SetTitle(title);
  table.SetSize(top, left, width, height);
  table.Cols(kDecayTableCols);
  table.Rows(kDecayTableRows);
}

}  // namespace

void HandOverDecayControls(const Worksheet& ws, AnalyzerBase& analyzer) {
  analyzer.setModel(ws.Model);
  analyzer.setIteration(ws.input.InputIteration);
  analyzer.setTolerance(ws.input.InputTolerance);
  analyzer.setConcentrationofProbe(ws.input.InputCp);
}

bool RefusedUnlessNormalized(Session& s) {
  if (s.ws.Normalized) return false;
  s.views.messages.Show(kNormalizeFirstMessage);
  return true;
}

bool GetParameterforDecayCurve(Worksheet& ws, AnalyzerBase& analyzer, MessageBox& messages) {
  InputValues& in = ws.input;
  const Panel& panel = ws.panel;
  in.InputKq1 = LeadingNumber(panel.Text(PanelField::kq1));
  in.InputKq2 = LeadingNumber(panel.Text(PanelField::kq2));
  in.InputK = LeadingNumber(panel.Text(PanelField::K));
  in.InputIteration = LeadingInteger(panel.Text(PanelField::Iteration));
  in.InputTolerance = LeadingNumber(panel.Text(PanelField::Tolerance));
  in.InputCp = LeadingNumber(panel.Text(PanelField::ConcProbe));
  in.InputF = LeadingNumber(panel.Text(PanelField::F));
  in.InputS = LeadingNumber(panel.Text(PanelField::S));

  if (FindModel(ws.Model) != nullptr && !HasDecayForm(ws.Model)) {
    messages.Show(NoDecayFormMessage(ws.Model));
    return false;
  }
  if (const auto p = DecayInitialParameters(ws)) HandOver(analyzer, *p);
  return true;
}

CommandStatus RunDecayCurveAnalysis(Session& s) {
  if (RefusedUnlessNormalized(s)) return CommandStatus::Refused;
  Worksheet& ws = s.ws;
  frmDecayCurveAnalyzer& analyzer = s.DecayAnalyzer;
  analyzer.setLogMode(ws.settings.LogMode);
  analyzer.setSolverMethod(SolverMethodOf(ws.settings));
  if (!GetParameterforDecayCurve(ws, analyzer, s.views.messages)) return CommandStatus::Refused;

  PlaceAnalyzer(analyzer, s.views.decayAnalyzer);
  // The row records the model that was fitted, whatever the panel shows
  // when the fit ends (the fit lets the user pick another meanwhile).
  const int model = ws.Model;
  HandOverDecayControls(ws, analyzer);

  ws.panel.SetDecayAnalysisEnabled(false);
  const std::int32_t iterations = analyzer.GAUSSNEWTON();
  ws.panel.SetDecayAnalysisEnabled(true);

  const ResultRecord rec = DecayResult(ws, model, analyzer);
  if (!IsFinite(rec)) {
    s.views.messages.Show(kArithmeticMessage);
    s.MutableLastRun() = SummarizeFit(CommandStatus::Failed, iterations, analyzer, s.views.decayAnalyzer, 0);
    return CommandStatus::Failed;
  }

  const PlotTargets targets = Targets(s);
  PlotDecayCurves(targets);
  DrawFittedDecayCurves(targets, analyzer);
  ShowSized5000(s.Graph2);
  PlotDecayDeviation(targets, analyzer);

  PrepareFittedTable(s.SpreadSheet2, "Decay Curve (Fitting)");
  FillFittedDecayTable(targets);

  const int row = StoreResult(ws, rec);
  ShowAndFocus(s.views.decayAnalyzer);
  s.MutableLastRun() = SummarizeFit(CommandStatus::Done, iterations, analyzer, s.views.decayAnalyzer, row);
  return CommandStatus::Done;
}

CommandStatus RunCalcDecayCurve(Session& s) {
  if (RefusedUnlessNormalized(s)) return CommandStatus::Refused;
  Worksheet& ws = s.ws;
  frmDecayCurveAnalyzer& analyzer = s.DecayAnalyzer;
  // The limit and tolerance are those of the last panel read; this
  // command reads the panel only below.
  analyzer.setModel(ws.Model);
  analyzer.setIteration(ws.input.InputIteration);
  analyzer.setTolerance(ws.input.InputTolerance);
  analyzer.setStatus(1);
  analyzer.setExenum(0);
  ShowAndFocus(s.views.decayAnalyzer);
  if (!GetParameterforDecayCurve(ws, analyzer, s.views.messages)) return CommandStatus::Refused;
  analyzer.setConcentrationofProbe(ws.input.InputCp);

  PrepareFittedTable(s.SpreadSheet2, "Decay Curve (Calculation)");

  const PlotTargets targets = Targets(s);
  ShowSized5000(s.Graph1);
  PlotDecayCurves(targets);
  DrawFittedDecayCurves(targets, analyzer);
  ShowSized5000(s.Graph2);
  PlotDecayDeviation(targets, analyzer);

  analyzer.ShowResult();
  FillFittedDecayTable(targets);

  const bool evaluates = ModelEvaluates(ws, analyzer);
  const CommandStatus status = evaluates ? CommandStatus::Done : CommandStatus::Failed;
  if (!evaluates) s.views.messages.Show(kArithmeticMessage);
  s.MutableLastRun() = Summarize(status, false, static_cast<std::int32_t>(analyzer.getExenum()), analyzer,
                                 s.views.decayAnalyzer, 0);
  return status;
}

}  // namespace morlan
