#include "app/batch/batch_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <tuple>

#include "app/batch/json_text.h"
#include "core/headless_platform.h"
#include "core/number_text.h"
#include "document/document.h"
#include "plotting/figure_builder.h"
#include "plotting/figure_csv.h"
#include "plotting/quenching_views.h"
#include "ui/surface/figure_export.h"
#include "ui/surface/qimage_surface.h"
#include "workflows/comparison_table.h"
#include "workflows/document_commands.h"
#include "workflows/editing.h"
#include "workflows/global_decay_command.h"
#include "workflows/project_commands.h"
#include "workflows/project_file.h"
#include "workflows/result_table.h"
#include "workflows/session.h"
#include "workflows/statistics_text.h"
#include "workflows/workflow_messages.h"

namespace morlan::batch {
namespace {

inline constexpr char kEstimateName[] = "estimate";
inline constexpr char kCompareName[] = "compare";
inline constexpr char kDecayFitsName[] = "decay fits";
inline constexpr char kGlobalFitName[] = "global fit";

// The comparison as a table: rank, model, ΔAICc, weight, S, the
// constants with their standard errors, marks; then the F tests.
std::string ComparisonText(const ModelComparison& c) {
  std::ostringstream out;
  out << "  " << (c.analysis == AnalysisMethod::Decay ? "decay curves" : "Stern-Volmer data")
      << (c.stopped ? " (stopped)" : "") << "\n";
  for (const ComparedModel& m : c.models) {
    out << "  model " << m.model;
    if (!m.fitted) {
      out << "  cannot be evaluated on these data\n";
      continue;
    }
    out << "  dAICc " << (m.deltaAicc ? JsonNumber(*m.deltaAicc) : "-") << "  weight "
        << (m.weight ? JsonNumber(*m.weight) : "-") << "  S " << JsonNumber(m.statistics.sse) << "  "
        << m.verdict;
    for (std::size_t j = 0; j < m.statistics.parameters.size() && j < m.constants.size(); ++j) {
      const ParameterStatistics& ps = m.statistics.parameters[j];
      out << "  " << ConstantName(m.constants[j]) << " " << JsonNumber(ps.value);
      if (ps.standardError) out << " +- " << JsonNumber(*ps.standardError);
    }
    if (m.indistinct) out << "  (cannot be told apart: dAICc <= 2)";
    if (m.undetermined) out << "  (constants not determined)";
    out << "\n";
  }
  for (const NestedTest& t : c.nested)
    out << "  F test " << t.smaller << " in " << t.larger << ": F " << (t.F ? JsonNumber(*t.F) : "-")
        << "  p "
        << (t.p && *t.p < 1e-300 ? PValueText(t.p)
            : t.p                ? JsonNumber(*t.p)
                                 : "-")
        << "\n";
  return out.str();
}

// Records every message with the command that was running when it came.
class BatchMessageBox : public MessageBox {
 public:
  struct Entry {
    std::string command;  // empty while opening or saving
    std::string text;
  };
  void Show(const std::string& text) override { entries.push_back({current, text}); }
  std::string current;
  std::vector<Entry> entries;
};

// The fit's yield to the window system, once per iteration: the place to
// stop a fit that has run past --timeout, as STOP would.
class DeadlinePump : public EventPump {
 public:
  // Starts the clock for a fit that `stop` ends.
  void Arm(std::int64_t seconds, std::function<void()> stop) {
    // Far beyond any run, and clear of the clock's range.
    constexpr std::int64_t kLongest = std::int64_t{100} * 365 * 24 * 3600;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(std::min(seconds, kLongest));
    stop_ = std::move(stop);
    expired_ = false;
  }
  void Disarm() { stop_ = nullptr; }
  bool Expired() const { return expired_; }
  void ProcessPendingEvents() override {
    if (!stop_ || expired_ || std::chrono::steady_clock::now() < deadline_) return;
    expired_ = true;
    stop_();
  }

 private:
  std::chrono::steady_clock::time_point deadline_;
  std::function<void()> stop_;
  bool expired_ = false;
};

struct RunRecord {
  Command command;
  CommandStatus status;
  RunSummary summary;
  std::optional<FitStatistics> statistics;  // of a fit; none for a calculation
};

// The statistics of the fit the command ran, with --profile their profile
// intervals, taken before the next command moves the analyzer on.
std::optional<FitStatistics> StatisticsOfRun(Session& s, Command c, const RunSummary& run, bool profile) {
  if (!run.fitted || !run.statistics || (c != Command::Decay && c != Command::SternVolmer))
    return std::nullopt;
  std::optional<FitStatistics> statistics = run.statistics;
  if (profile)
    s.AddProfileIntervals(c == Command::Decay ? AnalysisMethod::Decay : AnalysisMethod::SternVolmer,
                          *statistics);
  return statistics;
}

CommandStatus Run(Session& s, Command c) {
  switch (c) {
    case Command::Normalize:
      return s.mnuNormalization_Click();
    case Command::Decay:
      return s.mnuDecayCurveAnalysis_Click();
    case Command::CalcDecay:
      return s.mnuCalcDecayCurve_Click();
    case Command::SternVolmer:
      return s.mnuSternVolmerAnalysis_Click();
    case Command::CalcSternVolmer:
      return s.mnuCalcSternVolmer_Click();
  }
  return CommandStatus::Refused;
}

bool ReachesAnalyzer(Command c) { return c != Command::Normalize; }

void ApplyOptions(Session& s, const Options& o) {
  if (o.model) s.opnModel_Click(*o.model);
  for (const auto& [field, text] : o.sets) s.FieldEdited(field, text);
  if (o.logMode) s.opnMethod_Click(*o.logMode);
  if (o.solver) s.opnFittingMethod_Click(*o.solver);
  if (o.assessment) s.opnAssessment_Click(*o.assessment);
  if (o.timeScale) s.opnTime_Click(*o.timeScale);
  if (o.intensityScale) s.opnIscale_Click(*o.intensityScale);
  if (o.concentrationUnit) s.opnConcentrationUnit_Click(*o.concentrationUnit);
  if (o.models) s.SetComparisonCandidates(*o.models);
  if (o.fitRegion) s.opnFitRegion_Click(*o.fitRegion);
  if (o.fixKq2) s.Check1_Click(1);
  if (o.fixF) s.Check2_Click(1);
}

// The document key of the first --set whose text reads as no finite
// number.
std::optional<std::string> NonFiniteSet(const Options& o) {
  for (const auto& [field, text] : o.sets)
    if (!std::isfinite(LeadingNumber(text)))
      for (const TextKey& k : kTextKeys)
        if (k.field == field) return std::string(k.key);
  return std::nullopt;
}

// The result table as the main window shows it: the header and every row
// that holds something, cells joined by tabs.
std::string ResultTableText(const Worksheet& ws) {
  std::string out;
  const TextGrid& g = ws.ResultGrid;
  for (int r = 0; r < g.Rows(); ++r) {
    bool any = r == 0;
    for (int c = 0; c < g.Cols() && !any; ++c) any = !g.TextAt(r, c).empty();
    if (!any) continue;
    for (int c = 0; c < g.Cols(); ++c) out += (c ? "\t" : "") + g.TextAt(r, c);
    out += "\n";
  }
  return out;
}

std::string Indent(const std::string& report) {
  std::string out;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += "  " + line + "\n";
  }
  return out;
}

// What the commands beside the menu's analyses left: the status line of
// --estimate.
struct Beside {
  std::optional<std::string> estimate;
  bool compared = false;  // --compare ran (refused or not)
  // The raw decays' fits, one per decay, when there are raw decays.
  std::optional<std::vector<std::optional<DecayFitRecord>>> decayFits;
  bool globalFitted = false;  // --global-fit ran (refused or not)
  std::optional<GlobalDecayResult> globalFit;
  bool rawCompared = false;  // --compare raw ran (refused or not)
  std::optional<RawDecayComparison> rawComparison;
};

std::string Numbers(const std::vector<double>& xs) {
  std::string out;
  for (double x : xs) out += (out.empty() ? "" : " ") + JsonNumber(x);
  return out;
}

// One line per fit: the curve, its lifetimes and amplitudes, shift,
// background and deviance per degree of freedom; its warnings below.
std::string DecayFitsText(const std::vector<std::optional<DecayFitRecord>>& fits) {
  std::string out;
  for (const auto& f : fits) {
    if (!f) {
      out += "  (not fitted)\n";
      continue;
    }
    out += "  " + JsonNumber(f->concentration) + " M  " + f->curve + "  tau/ns " + Numbers(f->lifetimesNs) +
           "  A " + Numbers(f->amplitudes) + "  shift/ns " + JsonNumber(f->shiftNs) + "  background " +
           JsonNumber(f->background) + "  deviance/dof " +
           (f->devianceDof ? JsonNumber(*f->devianceDof) : "-") + "  " +
           std::string(DecayEstimatorText(f->estimator)) + "\n";
    for (const std::string& w : f->warnings) out += "    warning: " + w + "\n";
  }
  return out;
}

void PrintText(std::ostream& out, const BatchMessageBox& box, const std::vector<RunRecord>& runs,
               const Worksheet& ws, const Beside& beside, const std::optional<ModelComparison>& comparison) {
  auto messagesOf = [&](const std::string& command) {
    for (const auto& e : box.entries)
      if (e.command == command) out << "message: " << e.text << "\n";
  };
  messagesOf("");
  if (beside.decayFits) {
    out << "== decay fits\n";
    messagesOf(kDecayFitsName);
    out << DecayFitsText(*beside.decayFits);
  }
  if (beside.estimate) {
    out << "== estimate\n";
    messagesOf(kEstimateName);
    if (!beside.estimate->empty()) out << "  " << *beside.estimate << "\n";
  }
  for (const auto& r : runs) {
    const std::string name(CommandText(r.command));
    out << "== " << name << "\n";
    messagesOf(name);
    if (ReachesAnalyzer(r.command) && !r.summary.report.empty()) out << Indent(r.summary.report);
    if (r.statistics) out << "  statistics:\n" << StatisticsText(*r.statistics, "    ");
    // At the line's start, for the eye and for grep.
    if (r.statistics)
      for (const std::string& w : r.statistics->warnings) out << "warning: " << w << "\n";
  }
  if (beside.globalFitted) {
    out << "== global fit\n";
    messagesOf(kGlobalFitName);
    if (beside.globalFit) out << Indent(GlobalFitReport(*beside.globalFit));
  }
  if (beside.rawCompared) {
    out << "== compare raw\n";
    messagesOf(kCompareName);
    if (beside.rawComparison) out << Indent(RawComparisonText(*beside.rawComparison));
  }
  if (beside.compared) {
    out << "== compare\n";
    messagesOf(kCompareName);
    if (comparison) out << ComparisonText(*comparison);
  }
  out << "== results\n" << ResultTableText(ws);
}

void PrintJson(std::ostream& out, const BatchMessageBox& box, const std::vector<RunRecord>& runs,
               const Worksheet& ws, const Beside& beside, const std::optional<ModelComparison>& comparison) {
  out << "{\"messages\": [";
  for (std::size_t i = 0; i < box.entries.size(); ++i)
    out << (i ? ", " : "") << JsonString(box.entries[i].text);
  out << "],\n \"runs\": [";
  bool first = true;
  for (const auto& r : runs) {
    if (!ReachesAnalyzer(r.command) || r.summary.report.empty()) continue;
    out << (first ? "" : ",") << "\n  {\"command\": " << JsonString(CommandText(r.command))
        << ", \"report\": " << JsonString(r.summary.report)
        << ", \"iterations\": " << (r.summary.fitted ? r.summary.iterations : 0)
        << ", \"status\": " << r.summary.analyzerStatus
        << ", \"statistics\": " << (r.statistics ? StatisticsJson(*r.statistics) : "null") << "}";
    first = false;
  }
  out << "],\n \"results\": [";
  for (int i = 1; i < ws.ResultRowEnd && i <= kMaxResults; ++i) {
    const ResultRecord& rec = ws.Results[static_cast<std::size_t>(i)];
    out << (i > 1 ? "," : "") << "\n  {\"row\": " << i << ", \"Method\": " << JsonString(rec.Method)
        << ", \"Model\": " << rec.Model << ", \"KorF\": " << JsonNumber(rec.KorF)
        << ", \"Kq1\": " << JsonNumber(rec.Kq1) << ", \"Kq2\": " << JsonNumber(rec.Kq2)
        << ", \"Kq22\": " << JsonNumber(rec.Kq22) << ", \"R2\": " << JsonNumber(rec.R2)
        << ", \"Se\": " << JsonNumber(rec.Se) << ", \"Error\": " << JsonString(rec.Error)
        << ", \"R\": " << JsonNumber(rec.R) << "}";
  }
  out << "]";
  if (beside.globalFitted)
    out << ",\n \"global_fit\": " << (beside.globalFit ? GlobalFitJsonText(*beside.globalFit) : "null");
  if (beside.rawCompared)
    out << ",\n \"comparison\": "
        << (beside.rawComparison ? RawComparisonJsonText(*beside.rawComparison) : "null");
  if (beside.compared) out << ",\n \"comparison\": " << (comparison ? ComparisonJson(*comparison) : "null");
  if (beside.estimate)
    out << ",\n \"estimate\": " << (beside.estimate->empty() ? "null" : JsonString(*beside.estimate));
  if (beside.decayFits) {
    out << ",\n \"decay_fits\": [";
    for (std::size_t i = 0; i < beside.decayFits->size(); ++i) {
      const auto& f = (*beside.decayFits)[i];
      out << (i ? "," : "") << "\n  " << (f ? DecayFitJsonText(*f) : "null");
    }
    out << "]";
  }
  out << "}\n";
}

bool EnsureDir(const std::string& dir, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    err << "morlan-batch: cannot create the folder " << dir << "\n";
    return false;
  }
  return true;
}

bool WritePlots(Session& s, QImageSurface& s1, QImageSurface& s2, const std::string& dir, std::ostream& err) {
  if (!EnsureDir(dir, err)) return false;
  bool ok = true;
  const std::pair<const char*, std::pair<WindowOps*, QImageSurface*>> plots[] = {
      {"Graph1", {&s.views.graph1Window, &s1}}, {"Graph2", {&s.views.graph2Window, &s2}}};
  for (const auto& [name, target] : plots) {
    if (!target.first->IsVisible()) continue;
    const std::string base = (std::filesystem::path(dir) / name).string();
    std::string failure;
    if (!target.second->SavePng(base + ".png", &failure)) {
      err << "morlan-batch: cannot write " << base << ".png: " << failure << "\n";
      ok = false;
    }
    if (!target.second->SaveSvg(base + ".svg", target.first->Caption(), &failure)) {
      err << "morlan-batch: cannot write " << base << ".svg: " << failure << "\n";
      ok = false;
    }
  }
  return ok;
}

bool WriteTables(Session& s, const std::string& dir, std::ostream& err) {
  if (!EnsureDir(dir, err)) return false;
  bool ok = true;
  const std::pair<const char*, std::pair<WindowOps*, SpreadSheet*>> tables[] = {
      {"SpreadSheet1", {&s.views.table1Window, &s.SpreadSheet1}},
      {"SpreadSheet2", {&s.views.table2Window, &s.SpreadSheet2}}};
  for (const auto& [name, target] : tables) {
    if (!target.first->IsVisible()) continue;
    const std::string path = (std::filesystem::path(dir) / (std::string(name) + ".tsv")).string();
    std::string failure;
    if (!target.second->WriteTsv(path, &failure)) {
      err << "morlan-batch: cannot write " << path << ": " << failure << "\n";
      ok = false;
    }
  }
  return ok;
}

// Each shown plot's figure view as NAME.png, .svg and .pdf at the export
// size; a Stern-Volmer figure's residual panel also on its own.
bool WriteFigures(Session& s, const std::string& dir, FigureSize size, std::ostream& err) {
  if (!EnsureDir(dir, err)) return false;
  bool ok = true;
  const std::pair<const char*, std::pair<WindowOps*, Graph*>> plots[] = {
      {"Graph1", {&s.views.graph1Window, &s.Graph1}}, {"Graph2", {&s.views.graph2Window, &s.Graph2}}};
  for (const auto& [name, target] : plots) {
    if (!target.first->IsVisible()) continue;
    const Figure& plotted = target.second->PlotFigure();
    // (file name, figure, panels, title)
    std::vector<std::tuple<std::string, Figure, FigurePanels, std::string>> files = {
        {name, plotted, FigurePanels::All, target.first->Caption()}};
    if (HasResidualPanel(plotted))
      files.emplace_back(std::string(name) + "-residuals", plotted, FigurePanels::Residuals,
                         target.first->Caption());
    if (plotted.kind == FigureKind::SternVolmer)
      for (const FigureKind view : kQuenchingViews)
        files.emplace_back(std::string(name) + "-" + QuenchingViewFileName(view),
                           QuenchingView(plotted, view), FigurePanels::All,
                           target.first->Caption() + " - " + QuenchingViewName(view));
    for (const auto& [file, figure, panels, title] : files) {
      for (const char* ext : {".png", ".svg", ".pdf"}) {
        const std::string path = (std::filesystem::path(dir) / (file + ext)).string();
        std::string failure;
        if (!ExportFigure(figure, path, size, panels, title, &failure)) {
          err << "morlan-batch: cannot write " << path << ": " << failure << "\n";
          ok = false;
        }
      }
      if (panels == FigurePanels::Residuals) continue;
      const std::string path = (std::filesystem::path(dir) / (file + ".csv")).string();
      std::string failure;
      if (!WriteFileAtomically(path, QByteArray::fromStdString(FigureCsv(figure)), &failure)) {
        err << "morlan-batch: cannot write " << path << ": " << failure << "\n";
        ok = false;
      }
    }
  }
  return ok;
}

// Each shown table and the result table as CSV.
bool WriteCsv(Session& s, const std::string& dir, std::ostream& err) {
  if (!EnsureDir(dir, err)) return false;
  std::vector<std::pair<std::string, std::string>> files;
  if (s.views.table1Window.IsVisible()) files.emplace_back("SpreadSheet1.csv", s.SpreadSheet1.CsvText());
  if (s.views.table2Window.IsVisible()) files.emplace_back("SpreadSheet2.csv", s.SpreadSheet2.CsvText());
  files.emplace_back("Results.csv", ResultTableCsv(s.ws));
  if (s.LastComparison())
    files.emplace_back("Comparison.csv", ComparisonCsv(BuildComparisonTable(*s.LastComparison())));
  bool ok = true;
  for (const auto& [name, text] : files) {
    const std::string path = (std::filesystem::path(dir) / name).string();
    std::string failure;
    if (!WriteFileAtomically(path, QByteArray::fromStdString(text), &failure)) {
      err << "morlan-batch: cannot write " << path << ": " << failure << "\n";
      ok = false;
    }
  }
  return ok;
}

// Opens the document (if any), reads the raw decays of the options into
// the session in place of the document's, applies their settings and, with
// --fit-decays, fits them and writes them into the sheet. False when a file
// could not be read or a fit or the writing was refused or showed a message.
bool OpenDocumentAndDecays(Session& s, const Options& o, BatchMessageBox& box, Beside& beside) {
  if (!o.document.empty() && !OpenDocumentOrProject(s.ws, s.decays, o.document, box, o.maxDocumentBytes))
    return false;
  RawDecays& raw = s.decays;
  if (!o.decays.empty()) {
    raw.decays.clear();
    raw.irfs.clear();
    raw.fits.clear();
    for (const Options::Decay& d : o.decays) {
      const DecayRead read = ReadDecayCurve(d.curve);
      if (!read.ok()) {
        box.Show(read.error);
        return false;
      }
      raw.decays.push_back({d.concentration, read.curves.front()});
    }
    for (const CurveSpec& irf : o.irfs) {
      const DecayRead read = ReadDecayCurve(irf);
      if (!read.ok()) {
        box.Show(read.error);
        return false;
      }
      raw.irfs.push_back(read.curves.front());
    }
  }
  if (o.channelWidthNs) raw.channelWidthNs = o.channelWidthNs;
  if (o.repetitionRateMHz) raw.repetitionRateMHz = o.repetitionRateMHz;
  if (o.exponentials) raw.exponentials = *o.exponentials;
  if (o.fitRangeNs) raw.fitRangeNs = o.fitRangeNs;
  if (o.estimator) raw.estimator = *o.estimator;
  if (!raw.Empty()) beside.decayFits = raw.fits;
  if (!o.fitDecays) return true;
  box.current = kDecayFitsName;
  const std::size_t before = box.entries.size();
  const CommandStatus status = s.cmdFitDecays_Click();
  beside.decayFits = raw.fits;
  const bool ok =
      status == CommandStatus::Done && s.cmdWriteToSheet_Click() > 0 && box.entries.size() == before;
  box.current.clear();
  return ok;
}

// The raw decays as one global fit's input (their refusal shown when they
// cannot be fitted together), stopped after --timeout seconds.
std::optional<GlobalDecayInput> RawDecaysInput(const Session& s, const Options& o, BatchMessageBox& box) {
  GlobalFitRequest request = GlobalFitRequestOf(s.ws, s.decays);
  if (request.refusal) {
    box.Show(*request.refusal);
    return std::nullopt;
  }
  if (o.timeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(*o.timeoutSeconds);
    request.input.progress = [end](int, double) { return std::chrono::steady_clock::now() < end; };
  }
  return std::move(request.input);
}

}  // namespace

ExitCode RunBatch(const Options& o, std::ostream& out, std::ostream& err) {
  BatchMessageBox box;
  QImageSurface surface1, surface2;
  DeadlinePump pump;
  HeadlessViews views(box, surface1, surface2, &pump);
  Session session(views.Views());

  ExitCode code = ExitCode::Ok;
  std::vector<RunRecord> runs;
  Beside beside;
  // Every message shown reports a fault: each goes to the error output as
  // well, once, as it arises.
  std::size_t reported = 0;
  const auto reportMessages = [&] {
    for (; reported < box.entries.size(); ++reported)
      err << "morlan-batch: " << box.entries[reported].text << "\n";
  };
  if (!OpenDocumentAndDecays(session, o, box, beside)) {
    reportMessages();
    code = ExitCode::Refused;
  } else {
    ApplyOptions(session, o);
    // Refused before any command, as every command would refuse it.
    if (const auto key = NonFiniteSet(o)) {
      box.Show(NonFiniteFieldMessage(*key));
      code = ExitCode::Refused;
    }
    for (const Command c : o.runs) {
      if (code != ExitCode::Ok) break;
      if (o.estimate && !beside.estimate && c != Command::Normalize) {
        box.current = kEstimateName;
        const std::size_t before = box.entries.size();
        const bool decay = c == Command::Decay || c == Command::CalcDecay;
        if (o.timeoutSeconds) pump.Arm(*o.timeoutSeconds, [&session] { session.cmdStopEstimate_Click(); });
        const CommandStatus status =
            session.EstimateInitialParameters(decay ? AnalysisMethod::Decay : AnalysisMethod::SternVolmer);
        pump.Disarm();
        if (pump.Expired())
          box.Show("The estimate was stopped after " + std::to_string(*o.timeoutSeconds) + " s.");
        beside.estimate = status == CommandStatus::Done ? session.StatusLine() : std::string();
        if (status != CommandStatus::Done || box.entries.size() > before) {
          code = ExitCode::Refused;
          break;
        }
      }
      box.current = std::string(CommandText(c));
      // A command refused before its analyzer leaves the session's last run
      // as it was; starting from an empty one keeps that run from being
      // listed again under this command.
      session.MutableLastRun() = RunSummary{};
      const std::size_t messagesBefore = box.entries.size();
      const bool fits = c == Command::Decay || c == Command::SternVolmer;
      if (o.timeoutSeconds && fits) pump.Arm(*o.timeoutSeconds, [&session] { session.StopRunningFit(); });
      const CommandStatus status = Run(session, c);
      pump.Disarm();
      if (fits && pump.Expired())
        box.Show("The analysis was stopped after " + std::to_string(*o.timeoutSeconds) + " s.");
      runs.push_back(
          {c, status, session.LastRun(), StatisticsOfRun(session, c, session.LastRun(), o.profile)});
      // Every message the program shows reports a fault, so a command
      // that showed one has not succeeded, even where it wrote its row.
      if (status != CommandStatus::Done || box.entries.size() > messagesBefore) {
        code = ExitCode::Refused;
        break;
      }
    }
    if (o.globalFit && code == ExitCode::Ok) {
      box.current = kGlobalFitName;
      beside.globalFitted = true;
      const auto in = RawDecaysInput(session, o, box);
      if (!in) {
        code = ExitCode::Refused;
      } else {
        beside.globalFit = FitGlobalDecays(*in);
        if (!beside.globalFit->error.empty()) {
          box.Show(beside.globalFit->error);
          beside.globalFit.reset();
          code = ExitCode::Refused;
        } else if (beside.globalFit->outcome == ReconvolutionOutcome::Stopped) {
          box.Show("The global fit was stopped after " + std::to_string(*o.timeoutSeconds) + " s.");
          code = ExitCode::Refused;
        } else if (beside.globalFit->outcome == ReconvolutionOutcome::Failed) {
          code = ExitCode::Refused;
        }
      }
    }
    if (o.compareRaw && code == ExitCode::Ok) {
      box.current = kCompareName;
      beside.rawCompared = true;
      const auto in = RawDecaysInput(session, o, box);
      if (!in) {
        code = ExitCode::Refused;
      } else {
        beside.rawComparison = CompareRawDecays(*in, o.models.value_or(std::vector<int>{}));
        if (beside.rawComparison->stopped) {
          box.Show("The comparison was stopped after " + std::to_string(o.timeoutSeconds.value_or(0)) +
                   " s.");
          code = ExitCode::Refused;
        }
      }
    }
    if (o.compare && code == ExitCode::Ok) {
      box.current = kCompareName;
      const std::size_t before = box.entries.size();
      beside.compared = true;
      if (session.CompareModels(*o.compare) != CommandStatus::Done || box.entries.size() > before)
        code = ExitCode::Refused;
    }
    reportMessages();
    box.current.clear();
    if (const auto note = PlainDocumentQuestion(session.ws, session.decays);
        !o.savePath.empty() && !IsProjectPath(o.savePath) && note)
      err << "morlan-batch: " << *note << "\n";
    if (!o.savePath.empty() && !session.SaveDocument(o.savePath)) {
      reportMessages();
      code = ExitCode::Refused;
    }
    if (!o.plotsDir.empty() && !WritePlots(session, surface1, surface2, o.plotsDir, err))
      code = ExitCode::Refused;
    if (!o.tablesDir.empty() && !WriteTables(session, o.tablesDir, err)) code = ExitCode::Refused;
    if (!o.figuresDir.empty() &&
        !WriteFigures(session, o.figuresDir, {o.figureWidth, o.figureHeight, o.figureDpi}, err))
      code = ExitCode::Refused;
    if (!o.csvDir.empty() && !WriteCsv(session, o.csvDir, err)) code = ExitCode::Refused;
  }
  // --strict: a fit that ended with a warning is no success.
  if (o.strict && code == ExitCode::Ok)
    for (const RunRecord& r : runs)
      if (r.statistics && !r.statistics->warnings.empty()) code = ExitCode::Refused;
  if (o.json) {
    std::ostringstream json;
    PrintJson(json, box, runs, session.ws, beside, session.LastComparison());
    std::string text = json.str();
    if (WholeUtf8(text) > 0)
      err << "morlan-batch: some texts are not UTF-8; their bytes are shown as U+FFFD in the JSON output\n";
    out << text;
  } else
    PrintText(out, box, runs, session.ws, beside, session.LastComparison());
  return code;
}

ExitCode BatchMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParseResult parsed = ParseArguments(args);
  if (!parsed.help && !parsed.version && !parsed.options) {
    err << "morlan-batch: " << parsed.error << "\nTry 'morlan-batch --help'.\n";
    return ExitCode::Usage;
  }
  ExitCode code = ExitCode::Ok;
  if (parsed.help)
    out << HelpText();
  else if (parsed.version)
    out << VersionText();
  else
    code = RunBatch(*parsed.options, out, err);
  // Output that did not arrive is a failure, never a silent success.
  errno = 0;
  out.flush();
  if (!out) {
    const int error = errno;
    err << "morlan-batch: cannot write to standard output"
        << (error ? " (" + std::string(std::strerror(error)) + ")" : std::string()) << "\n";
    return ExitCode::Refused;
  }
  return code;
}

}  // namespace morlan::batch
