#include "workflows/stern_volmer_workflow.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "core/model_catalogue.h"
#include "core/number_text.h"
#include "fitting/analyzer_statistics.h"
#include "plotting/plot_builders.h"
#include "plotting/table_builders.h"
#include "workflows/initial_parameters.h"
#include "workflows/problem_cell.h"
#include "workflows/result_table.h"
#include "workflows/sheet_readers.h"
#include "workflows/workflow_messages.h"
#include "workflows/workflow_support.h"

namespace morlan {
namespace {

inline constexpr int kSternVolmerTableCols = 10;
inline constexpr int kSternVolmerTableRows = 100;
inline constexpr std::int16_t kCalcPlotTop = 5000, kCalcPlotLeft = 1000;
// The concentration scale of the plot and table when no column has a
// concentration above 0 (only the 0 mol dm-3 column), mol dm-3.
inline constexpr double kFallbackQtotalScale = 1;

DataColumn& Record(Worksheet& ws, int c) { return ws.DataColumns[static_cast<std::size_t>(c)]; }

// The sheet reader, every failure followed by "You must input intensity
// data.".
bool ReadIntensities(Session& s) {
  if (ReadSternVolmerData(s.ws, s.views.messages)) return true;
  s.views.messages.Show(kIntensityDataMessage);
  PointAtCell(s.ws, SternVolmerProblemCell(s.ws));
  return false;
}

ResultRecord SternVolmerResult(const Worksheet& ws, int model, frmSternVolmerAnalyzer& a) {
  ResultRecord rec;
  rec.Method = "SV";
  rec.Model = model;
  const bool hasRelation = ws.SternVolmerMask(model) != 0;
  if (hasRelation) rec.KorF = IsTwoSite(model) ? a.getF() : a.getK();
  if (hasRelation) rec.Kq1 = a.getkq1();
  if (hasRelation) rec.Kq2 = a.getkq2();
  if (hasRelation) rec.Kq22 = a.getkq22();
  rec.R2 = a.getR2();
  rec.Se = a.getXaisqr();
  rec.Error = a.getError();
  if (hasRelation) rec.R = CalcRadius(a.getK(), ws.input.InputS);
  return rec;
}

// What the Stern-Volmer figure's views read besides the plotted ratios:
// each column's lifetime ratio tau0/tau from the sheet's components, and a
// two-site fit's F.
void KeepQuenchingData(Session& s, int model, frmSternVolmerAnalyzer& a) {
  if (s.Graph2.PlotFigure().kind != FigureKind::SternVolmer) return;
  QuenchingData& q = s.Graph2.EditFigure().quenching;
  const std::vector<double> lifetimes = ColumnMeanLifetimes(s.ws, s.ws.DataCount);
  q.lifetimeRatio.assign(q.concentration.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t i = 0; i < q.lifetimeRatio.size() && i < lifetimes.size() && !lifetimes.empty(); ++i)
    q.lifetimeRatio[i] = lifetimes[0] / lifetimes[i];
  q.twoSiteF = IsTwoSite(model) ? a.getF() : std::numeric_limits<double>::quiet_NaN();
}

bool RelationEvaluates(Worksheet& ws, SternVolmerFit& a) {
  for (int c = 1; c <= ws.DataCount; ++c)
    if (!std::isfinite(a.getfvalue(Record(ws, c).Qtotal))) return false;
  return true;
}

}  // namespace

CommandStatus HandOverSternVolmerData(Session& s, SternVolmerFit& analyzer) {
  Worksheet& ws = s.ws;
  DataColumn& first = Record(ws, 1);

  double amplitudeSum = 0;
  for (int k = 1; k <= first.Component; ++k) amplitudeSum += first.A[static_cast<std::size_t>(k)];
  if (amplitudeSum == 0) {
    s.views.messages.Show(ZeroAmplitudeSumMessage(1));
    return CommandStatus::Refused;
  }
  const double tau0 = AmplitudeWeightedLifetime(first);

  ws.QtotalMax = 0;
  ws.PhiRatioMax = 1;
  bool finite = std::isfinite(tau0);
  for (int c = 1; c <= ws.DataCount; ++c) {
    DataColumn& col = Record(ws, c);
    if (col.Qtotal > ws.QtotalMax) ws.QtotalMax = col.Qtotal;
    col.PhiRatio = first.Phi / col.Phi;
    if (col.PhiRatio > ws.PhiRatioMax) ws.PhiRatioMax = col.PhiRatio;
    finite = finite && std::isfinite(col.Qtotal) && std::isfinite(col.PhiRatio);
  }
  if (!finite) {
    s.views.messages.Show(kArithmeticMessage);
    return CommandStatus::Failed;
  }
  // Only the 0 mol dm-3 column: the plot and the table still need a width.
  if (ws.QtotalMax <= 0) ws.QtotalMax = kFallbackQtotalScale;

  analyzer.setModel(ws.Model);
  analyzer.setIteration(ws.input.InputIteration);
  analyzer.setTolerance(ws.input.InputTolerance);
  analyzer.setTauZero(tau0);
  analyzer.setConcentrationofProbe(ws.input.InputCp);
  analyzer.setDatanumber(ws.DataCount);
  for (int i = 1; i <= ws.DataCount; ++i) {
    analyzer.setDX(Record(ws, i).Qtotal, i);
    analyzer.setDY(Record(ws, i).PhiRatio, i);
  }
  return CommandStatus::Done;
}

double AmplitudeWeightedLifetime(const DataColumn& column) {
  double weighted = 0, sum = 0;
  for (int k = 1; k <= column.Component; ++k) {
    const auto j = static_cast<std::size_t>(k);
    weighted += column.A[j] * column.Tau[j];
    sum += column.A[j];
  }
  return weighted / sum;
}

bool GetParameterforSternVolmer(Worksheet& ws, AnalyzerBase& analyzer, MessageBox& messages) {
  InputValues& in = ws.input;
  const Panel& panel = ws.panel;
  in.InputKq1 = LeadingNumber(panel.Text(PanelField::kq1));
  in.InputKq2 = LeadingNumber(panel.Text(PanelField::kq2));
  in.InputK = LeadingNumber(panel.Text(PanelField::K));
  in.InputS = LeadingNumber(panel.Text(PanelField::S));
  in.InputCp = LeadingNumber(panel.Text(PanelField::ConcProbe));
  if (in.InputCp <= 0) {
    messages.Show(kProbeConcentrationMessage);
    return false;
  }
  in.InputF = LeadingNumber(panel.Text(PanelField::F));
  in.InputIteration = LeadingInteger(panel.Text(PanelField::Iteration));
  in.InputTolerance = LeadingNumber(panel.Text(PanelField::Tolerance));
  if (const auto p = SternVolmerInitialParameters(ws)) HandOver(analyzer, *p);
  return true;
}

namespace {

// The fit's 95 % confidence band: under the curve of the figure view, and
// in two columns of the fitted table's CSV.
void AddConfidenceBand(Session& s, const frmSternVolmerAnalyzer& analyzer, const FitStatistics& statistics) {
  Figure& figure = s.Graph2.EditFigure();
  if (figure.kind == FigureKind::SternVolmer && !figure.series.empty()) {
    std::vector<double> xs;
    for (const FigurePoint& p : figure.series.front().curve) xs.push_back(p.x);
    figure.band.clear();
    for (const BandPoint& b : FittedRelationBand(analyzer, statistics, xs))
      figure.band.push_back({b.x, b.low, b.high});
  }
  // The table's concentrations, as its first column holds them.
  std::vector<double> qs;
  for (int row = 1; const auto q = s.SpreadSheet2.ExactAt(row, 0); ++row) qs.push_back(*q);
  std::vector<std::vector<double>> rows;
  const std::vector<BandPoint> band = FittedRelationBand(analyzer, statistics, qs);
  std::size_t b = 0;
  for (const double q : qs) {
    if (b < band.size() && band[b].x == q) {
      rows.push_back({band[b].low, band[b].high});
      ++b;
    } else {
      rows.emplace_back();
    }
  }
  if (!band.empty())
    s.SpreadSheet2.SetCsvExtraColumns({"Φ₀/Φ 95 % band low", "Φ₀/Φ 95 % band high"}, std::move(rows));
}

}  // namespace

CommandStatus RunSternVolmerAnalysis(Session& s) {
  Worksheet& ws = s.ws;
  frmSternVolmerAnalyzer& analyzer = s.SternVolmerAnalyzer;
  AnalyzerView& view = s.views.sternVolmerAnalyzer;

  PlaceAnalyzer(analyzer, view);
  analyzer.setLogMode(ws.settings.LogMode);
  analyzer.setSolverMethod(SolverMethodOf(ws.settings));
  if (!ReadIntensities(s)) return CommandStatus::Refused;
  if (!GetParameterforSternVolmer(ws, analyzer, s.views.messages)) return CommandStatus::Refused;
  // The row records the model that was fitted, whatever the panel shows
  // when the fit ends.
  const int model = ws.Model;
  if (const CommandStatus handed = HandOverSternVolmerData(s, analyzer); handed != CommandStatus::Done)
    return handed;

  const std::int32_t iterations = analyzer.GAUSSNEWTON();

  const ResultRecord rec = SternVolmerResult(ws, model, analyzer);
  if (!IsFinite(rec)) {
    s.views.messages.Show(kArithmeticMessage);
    s.MutableLastRun() = SummarizeFit(CommandStatus::Failed, iterations, analyzer, view, 0);
    return CommandStatus::Failed;
  }

  ShowSized5000(s.Graph2);
  s.Graph2.SetTitle("Stern-Volmer Plot");
  PlotSternVolmer(Targets(s));
  DrawSternVolmerCurve(Targets(s), analyzer);
  KeepQuenchingData(s, model, analyzer);

  ShowWhereItIs(s.SpreadSheet2);
  s.SpreadSheet2.Cols(kSternVolmerTableCols);
  s.SpreadSheet2.Rows(kSternVolmerTableRows);
  FillSternVolmerTable(Targets(s), analyzer);
  // The band and the run's summary read the same statistics.
  FitStatistics statistics = AnalyzerFitStatistics(analyzer);
  AddConfidenceBand(s, analyzer, statistics);

  const int row = StoreResult(ws, rec);
  ShowAndFocus(view);
  s.MutableLastRun() =
      SummarizeFit(CommandStatus::Done, iterations, analyzer, view, row, std::move(statistics));
  return CommandStatus::Done;
}

CommandStatus RunCalcSternVolmer(Session& s) {
  Worksheet& ws = s.ws;
  frmSternVolmerAnalyzer& analyzer = s.SternVolmerAnalyzer;
  AnalyzerView& view = s.views.sternVolmerAnalyzer;

  PlaceAnalyzer(analyzer, view);
  if (!ReadIntensities(s)) return CommandStatus::Refused;
  analyzer.setStatus(1);
  analyzer.setExenum(0);
  if (!GetParameterforSternVolmer(ws, analyzer, s.views.messages)) return CommandStatus::Refused;
  if (const CommandStatus handed = HandOverSternVolmerData(s, analyzer); handed != CommandStatus::Done)
    return handed;

  s.Graph2.SetSize(kCalcPlotTop, kCalcPlotLeft, Graph::kPlotSide, Graph::kPlotSide);
  s.Graph2.SetTitle("Stern-Volmer Plot");
  PlotSternVolmer(Targets(s));
  DrawSternVolmerCurve(Targets(s), analyzer);

  analyzer.ShowResult();
  KeepQuenchingData(s, ws.Model, analyzer);

  s.SpreadSheet2.Cols(kSternVolmerTableCols);
  s.SpreadSheet2.Rows(kSternVolmerTableRows);
  ShowWhereItIs(s.SpreadSheet2);
  FillSternVolmerTable(Targets(s), analyzer);

  const bool evaluates = RelationEvaluates(ws, analyzer);
  const CommandStatus status = evaluates ? CommandStatus::Done : CommandStatus::Failed;
  if (!evaluates) s.views.messages.Show(kArithmeticMessage);
  s.MutableLastRun() =
      Summarize(status, false, static_cast<std::int32_t>(analyzer.getExenum()), analyzer, view, 0);
  return status;
}

}  // namespace morlan
