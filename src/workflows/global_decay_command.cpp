/*
 * Fits one model to all raw decays together, or compares several models on them, and turns the
 * results into records, figures, reports and JSON. GlobalFitRequestOf builds the fit's input from
 * the decays and the panel, or gives a refusal; both run commands start from it through
 * RequestOrRefusal. Their results go to the session's rawAnalyses, from where UseRawComparedModel
 * later takes a compared model back into the panel. Constants, their errors and their limits are
 * indexed by slot from 1, whereas curves and lifetimes count from 0. While a fit runs, its
 * progress callback lets pending events in and passes a stop request on.
 */
#include "workflows/global_decay_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/csv_text.h"
#include "core/elementary.h"
#include "core/model_catalogue.h"
#include "core/number_text.h"
#include "workflows/compare_command.h"
#include "workflows/result_table.h"
#include "workflows/session.h"
#include "workflows/workflow_support.h"

namespace morlan {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no notation for NaN or infinity, so such values become null.
Json Number(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }
// A missing value and a non-finite one both come out as null; a reader cannot tell them apart.
Json Optional(const std::optional<double>& x) { return x ? Number(*x) : Json(nullptr); }

const char* NameOf(std::int32_t model, int k) {
  return ConstantName(SlotOf(model, AnalysisMethod::Decay, k).result);
}

// Six significant digits: 1234567 becomes "1.23457e+06". The buffer has ample room, as the longest
// such text, like "-1.23457e-308", has 13 characters.
std::string Text(double x) {
  if (!std::isfinite(x)) return "-";
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

std::string Text(const std::optional<double>& x) { return x ? Text(*x) : "-"; }

// The figure's time axis is in seconds, while channel widths are in nanoseconds.
constexpr double kSecondsPerNs = 1e-9;

// The record field a decay slot's constant is stored in.
double& FieldOf(ResultRecord& rec, ModelConstant c) {
  // K and F share one field, so a record alone does not tell which of them it holds; its model
  // does. kq22 leaves the switch and gets the field returned at the end.
  switch (c) {
    case ModelConstant::K:
    case ModelConstant::F:
      return rec.KorF;
    case ModelConstant::kq1:
      return rec.Kq1;
    case ModelConstant::kq2:
      return rec.Kq2;
    case ModelConstant::kq22:
      break;
  }
  return rec.Kq22;
}

// The request, or its refusal shown.
std::optional<GlobalDecayInput> RequestOrRefusal(Session& s) {
  if (s.decays.decays.empty()) {
    s.views.messages.Show(kNoRawDecaysMessage);
    return std::nullopt;
  }
  GlobalFitRequest request = GlobalFitRequestOf(s.ws, s.decays);
  if (request.refusal) {
    s.views.messages.Show(*request.refusal);
    return std::nullopt;
  }
  // The input is a member of a local object, so without std::move the return would copy the counts
  // of all curves.
  return std::move(request.input);
}

std::string RangeText(const GlobalDecayInput& in) {
  // Needs at least one curve. Inputs from GlobalFitRequestOf have one, since it refuses an empty
  // set of decays. The curves may come in any order: 0.01, 0 and 0.005 give the range from 0 to
  // 0.01.
  double lo = in.curves.front().concentration, hi = lo;
  for (const GlobalDecayCurve& c : in.curves) {
    lo = std::min(lo, c.concentration);
    hi = std::max(hi, c.concentration);
  }
  return ExactNumberText(lo) + "-" + ExactNumberText(hi) + " M";
}

}  // namespace

// Fields the model has no constant for keep the record's defaults. FitStatisticsLog finds the fit
// again through this record, so its values must reach the table unchanged.
ResultRecord GlobalFitResultRecord(const Worksheet& ws, const GlobalDecayResult& r) {
  ResultRecord rec;
  rec.Method = kRawMethod;
  rec.Model = r.model;
  for (int k = 1; k <= r.constantCount; ++k)
    FieldOf(rec, SlotOf(r.model, AnalysisMethod::Decay, k).result) = r.constants[static_cast<std::size_t>(k)];
  // A raw fit has no R2. NaN marks that, and the log's record comparison treats two NaN as equal.
  rec.R2 = std::numeric_limits<double>::quiet_NaN();
  // For raw fits the Se field carries the deviance.
  rec.Se = r.deviance;
  // A fit that ran into its iteration limit is stored too, and this verdict is what sets it apart
  // from a converged one.
  rec.Error = r.outcome == ReconvolutionOutcome::Converged ? "OK" : "not satisfied";
  const ModelEntry* entry = FindModel(r.model);
  // Has to follow the loop above, which fills KorF. The radius is derived from that one constant,
  // so two-site models get none.
  if (entry != nullptr && entry->radius && !IsTwoSite(r.model))
    rec.R = CalcRadius(rec.KorF, LeadingNumber(ws.panel.Text(PanelField::S)));
  return rec;
}

FitStatistics GlobalFitStatistics(const GlobalDecayResult& r) {
  FitStatistics st;
  st.n = r.n;
  st.p = r.p;
  // Both counts are cast before subtracting, so an n below p gives a negative number and does not
  // wrap around where the fields are unsigned.
  st.dof = static_cast<long>(r.n) - static_cast<long>(r.p);
  st.sse = r.deviance;
  // The AICc correction divides by n - p - 1, so it needs n of at least p + 2: with p = 5, n = 7
  // is the smallest that counts. Below that the field keeps its default.
  if (r.n > r.p + 1) st.aicc = r.aicc;
  for (int k = 1; k <= r.constantCount; ++k) {
    const auto u = static_cast<std::size_t>(k);
    ParameterStatistics ps;
    ps.name = NameOf(r.model, k);
    ps.value = r.constants[u];
    ps.standardError = r.stderrs[u];
    ps.ciLow = r.ci95Low[u];
    ps.ciHigh = r.ci95High[u];
    st.parameters.push_back(std::move(ps));
  }
  st.warnings = r.warnings;
  return st;
}

// The order must be that of the parameters in GlobalFitStatistics, slot 1 first, because the
// tooltip lookup pairs the two lists by position.
std::vector<ModelConstant> GlobalFitConstants(const GlobalDecayResult& r) {
  std::vector<ModelConstant> constants;
  for (int k = 1; k <= r.constantCount; ++k)
    constants.push_back(SlotOf(r.model, AnalysisMethod::Decay, k).result);
  return constants;
}

Figure GlobalFitFigure(const GlobalDecayInput& in, const GlobalDecayResult& r) {
  Figure f;
  f.kind = FigureKind::GlobalDecay;
  f.nanoseconds = true;
  // Sized by the shorter list, so an index is valid in both the input and the result.
  std::vector<std::size_t> order(std::min(in.curves.size(), r.curves.size()));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices and leaves the curves in place, so input and result stay matched. Concentrations
  // 0.02, 0 and 0.01 give the order 1, 2, 0; equal concentrations keep their given order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return in.curves[a].concentration < in.curves[b].concentration;
  });
  for (const std::size_t c : order) {
    const GlobalDecayCurveFit& fit = r.curves[c];
    FigureSeries series;
    series.concentration = in.curves[c].concentration;
    for (std::size_t i = 0; i < fit.fitted.size(); ++i) {
      // The fitted values begin at the first channel of the fit range, but the counts begin at
      // channel 0: with range.first 20, fitted[3] belongs to channel 23.
      const std::size_t k = r.range.first + i;
      // The time is that of the channel's middle: channel 10 at 0.05 ns per channel lies at 10.5 *
      // 0.05 = 0.525 ns, or 5.25e-10 s.
      const double t = (static_cast<double>(k) + 0.5) * in.channelWidthNs * kSecondsPerNs;
      // An empty channel has no logarithm and gets no marker, yet its fitted value and its
      // residual are still drawn. The three point lists of a series can therefore differ in
      // length.
      if (k < in.curves[c].decay.size() && in.curves[c].decay[k] > 0)
        series.markers.push_back({t, Log10(in.curves[c].decay[k])});
      if (fit.fitted[i] > 0) series.curve.push_back({t, Log10(fit.fitted[i])});
      if (i < fit.weightedResiduals.size()) series.residuals.push_back({t, fit.weightedResiduals[i]});
    }
    f.series.push_back(std::move(series));
  }
  return f;
}

CommandStatus RunGlobalAnalysis(Session& s) {
  std::optional<GlobalDecayInput> in = RequestOrRefusal(s);
  if (!in) return CommandStatus::Refused;
  RawDecayAnalyses& raw = s.rawAnalyses;
  // Clears a stop left from an earlier run, which would otherwise end this fit at its first
  // progress call.
  raw.ClearStop();
  // Returning false ends the fit. Events are processed before the stop request is read, so a click
  // handled in this call already counts.
  in->progress = [&s](int iteration, double) {
    if (s.rawAnalyses.globalFitProgress) s.rawAnalyses.globalFitProgress(iteration);
    s.views.pump.ProcessPendingEvents();
    return !s.rawAnalyses.StopRequested();
  };
  GlobalAnalysis a;
  a.result = FitGlobalDecays(*in);
  // Returns before Store, so a refused fit adds no row and leaves the status line alone.
  if (a.result.outcome == ReconvolutionOutcome::Refused) {
    s.views.messages.Show(a.result.error);
    return CommandStatus::Refused;
  }
  a.report = GlobalFitReport(a.result);
  a.figure = GlobalFitFigure(*in, a.result);
  // Set here because GlobalFitFigure does not see the worksheet's settings.
  a.figure.unit = s.ws.settings.ShownConcentrationUnit;
  CommandStatus status = CommandStatus::Done;
  const ReconvolutionOutcome outcome = a.result.outcome;
  // Only these two outcomes get a row in the result table. The others are still stored below with
  // report and figure, but without a result row.
  if (outcome == ReconvolutionOutcome::Converged || outcome == ReconvolutionOutcome::IterationLimit) {
    a.resultRow = StoreResult(s.ws, GlobalFitResultRecord(s.ws, a.result));
  } else if (outcome == ReconvolutionOutcome::Stopped) {
    // A stop the user asked for is no failure: the status stays Done.
    s.views.messages.Show(kGlobalFitStoppedMessage);
  } else {
    // The first warning, where there is one, says more than the general text of the outcome.
    s.views.messages.Show(a.result.warnings.empty() ? std::string(ReconvolutionOutcomeText(outcome))
                                                    : a.result.warnings.front());
    status = CommandStatus::Failed;
  }
  // Has to come before the move below, which empties the result this line reads.
  s.SetStatusLine("Global fit of model " + std::to_string(a.result.model) + " to " +
                  std::to_string(in->curves.size()) +
                  " raw decays: " + std::string(ReconvolutionOutcomeText(outcome)) + ".");
  raw.Store(std::move(a));
  return status;
}

CommandStatus RunRawComparison(Session& s) {
  std::optional<GlobalDecayInput> in = RequestOrRefusal(s);
  if (!in) return CommandStatus::Refused;
  // The candidates depend on the number of exponentials, so the request must be built first.
  const std::vector<int> candidates = RawCandidates(s.ComparisonCandidates(), in->exponentials);
  if (candidates.empty()) {
    s.views.messages.Show(kNoModelsToCompareMessage);
    return CommandStatus::Refused;
  }
  s.ClearComparisonStop();
  // Called within the fit of a single model, so a stop need not wait for that model to end. The
  // iteration number is not shown, as progress here counts models.
  in->progress = [&s](int, double) {
    s.views.pump.ProcessPendingEvents();
    return !s.ComparisonStopRequested();
  };
  RawDecayComparison c = CompareRawDecays(*in, candidates, [&s](int done, int total) {
    if (s.comparisonProgress) s.comparisonProgress(done, total);
    // After the last model the stop request is no longer asked for, so a late STOP cannot cut off
    // a comparison that is already complete.
    if (done == total) return true;
    s.views.pump.ProcessPendingEvents();
    return !s.ComparisonStopRequested();
  });
  std::string data = "raw decays of " + std::to_string(in->curves.size()) + " concentrations (" +
                     RangeText(*in) + ", " + std::to_string(in->curves.front().decay.size()) +
                     " channels each); models ";
  // The separator goes before all but the first number, as in "models 1,3,5".
  for (std::size_t i = 0; i < candidates.size(); ++i) data += (i ? "," : "") + std::to_string(candidates[i]);
  std::string line = "Models compared on the raw decays";
  // Without a dAICc for the first model there is no ranking to report, and the line names no
  // model.
  if (!c.models.empty() && c.models.front().deltaAicc)
    line += ": model " + std::to_string(c.models.front().model) + " ranks first";
  s.SetStatusLine(line + (c.stopped ? " (stopped)." : "."));
  s.rawAnalyses.Store(std::move(c), std::move(data));
  // A stopped comparison is stored as well and also returns Done; its stopped flag and the status
  // line show the difference.
  return CommandStatus::Done;
}

void UseRawComparedModel(Session& s, std::size_t row) {
  const auto& c = s.rawAnalyses.LastComparison();
  // Does nothing without a stored comparison, for a row beyond its models, or for a model that
  // could not be fitted and so has no constants to offer.
  if (!c || row >= c->models.size() || !c->models[row].fitted) return;
  const RawComparedModel& m = c->models[row];
  // The model is selected before its constants are entered, because the model decides which
  // constant a field stands for.
  s.opnModel_Click(m.model);
  for (int k = 1; k <= m.fit.constantCount; ++k)
    s.FieldEdited(SlotOf(m.model, AnalysisMethod::Decay, k).field,
                  ShortestText(m.fit.constants[static_cast<std::size_t>(k)]));
}

// The caller must look at refusal first: once it is set, the input may be filled only in part.
// Start values come from the panel's texts, and the worksheet is not changed.
GlobalFitRequest GlobalFitRequestOf(const Worksheet& ws, const RawDecays& raw) {
  GlobalFitRequest r;
  if (raw.decays.empty()) {
    r.refusal = kNoRawDecaysMessage;
    return r;
  }
  // A global fit writes nothing into the sheet: its columns are no limit.
  if (const auto problem = DecaysProblem(raw, std::numeric_limits<int>::max())) {
    r.refusal = *problem;
    return r;
  }
  GlobalDecayInput& in = r.input;
  // The first decay sets the width and the rate that the others are compared with.
  const std::optional<double> width = ChannelWidthFor(raw, 0);
  const std::optional<double> rate = RepetitionRateFor(raw, 0);
  for (std::size_t i = 0; i < raw.decays.size(); ++i) {
    // These are optionals: two missing values count as equal, but a missing one differs from any
    // present one. Present values must match exactly.
    if (ChannelWidthFor(raw, i) != width || RepetitionRateFor(raw, i) != rate) {
      r.refusal = "The decays of a global fit must share one channel width and one repetition rate.";
      return r;
    }
    const DecayCurve* irf = IrfFor(raw, i);
    if (irf == nullptr) {
      r.refusal = "Every decay of a global fit needs an instrument response.";
      return r;
    }
    in.curves.push_back({raw.decays[i].concentration, raw.decays[i].curve.counts, irf->counts});
  }
  in.channelWidthNs = width.value_or(0);
  in.repetitionRateMHz = rate;
  // The range is given in nanoseconds and turned into channels with the shared width, so this step
  // has to follow the check that there is just one. Without a range the field stays unset.
  if (raw.fitRangeNs) {
    in.range = ChannelsWithin(raw.fitRangeNs->first, raw.fitRangeNs->second, in.channelWidthNs,
                              in.curves.front().decay.size());
    if (!in.range) {
      r.refusal = "The fit range holds no channel.";
      return r;
    }
  }
  in.exponentials = raw.exponentials;
  in.model = ws.Model;
  in.probeConcentration = LeadingNumber(ws.panel.Text(PanelField::ConcProbe));
  for (int k = 1; k <= ConstantCount(ws.Model, AnalysisMethod::Decay); ++k) {
    const ModelSlot& slot = SlotOf(ws.Model, AnalysisMethod::Decay, k);
    const auto u = static_cast<std::size_t>(k);
    in.constants[u] = LeadingNumber(ws.panel.Text(slot.field));
    const SlotHold hold = Hold(slot, AnalysisMethod::Decay);
    // A slot is held only when its own kind of hold is switched on: a slot with SlotHold::FixF
    // ignores FixKq2, and the other way round. A slot with neither kind is left free.
    in.held[u] = (hold == SlotHold::FixKq2 && ws.FixKq2 != 0) || (hold == SlotHold::FixF && ws.FixF != 0);
  }
  return r;
}

std::string GlobalFitReport(const GlobalDecayResult& res) {
  std::string out = "model " + std::to_string(res.model) + ", " +
                    std::string(ReconvolutionOutcomeText(res.outcome)) + " after " +
                    std::to_string(res.iterations) + " iterations\n";
  for (int k = 1; k <= res.constantCount; ++k) {
    const auto u = static_cast<std::size_t>(k);
    out += std::string(NameOf(res.model, k)) + " = " + Text(res.constants[u]) + " +- " +
           Text(res.stderrs[u]) + "  95 % " + Text(res.ci95Low[u]) + " .. " + Text(res.ci95High[u]) + "\n";
  }
  // Errors and fractions are read at the lifetimes' indices, so both lists must be at least as
  // long as that of the lifetimes. Lifetimes are numbered from 1 in the text.
  for (std::size_t j = 0; j < res.lifetimesNs.size(); ++j)
    out += "tau" + std::to_string(j + 1) + " = " + Text(res.lifetimesNs[j]) + " +- " +
           Text(res.stderrLifetimesNs[j]) + " ns  fraction " + Text(res.fractions[j]) + "\n";
  for (const GlobalDecayCurveFit& c : res.curves)
    out += "curve " + Text(c.concentration) + " M  scale " + Text(c.scale) + "  background " +
           Text(c.background) + "  shift/ns " + Text(c.shiftNs) + "  deviance/dof " + Text(c.devianceDof) +
           "\n";
  out += "deviance " + Text(res.deviance) + "  N " + std::to_string(res.n) + "  P " + std::to_string(res.p) +
         "  deviance/dof " + Text(res.devianceDof) + "  AICc " + Text(res.aicc) + "\n";
  for (const std::string& w : res.warnings) out += "warning: " + w + "\n";
  return out;
}

namespace {

// Both outputs are first made objects, because a default Json is null: a result without constants
// then gives {} and not null.
void ConstantsJson(const GlobalDecayResult& res, Json& constants, Json& stderrs) {
  constants = Json::object();
  stderrs = Json::object();
  for (int k = 1; k <= res.constantCount; ++k) {
    const auto u = static_cast<std::size_t>(k);
    constants[NameOf(res.model, k)] = Number(res.constants[u]);
    stderrs[NameOf(res.model, k)] = Optional(res.stderrs[u]);
  }
}

}  // namespace

std::string RawComparisonText(const RawDecayComparison& c) {
  std::string out = std::string("raw decays") + (c.stopped ? " (stopped)" : "") + "\n";
  for (const RawComparedModel& m : c.models) {
    out += "model " + std::to_string(m.model);
    // A model without a fit gets this one remark, and its statistics are skipped.
    if (!m.fitted) {
      out += "  cannot be fitted to these decays\n";
      continue;
    }
    out += "  dAICc " + Text(m.deltaAicc) + "  weight " + Text(m.weight) + "  deviance/dof " +
           Text(m.fit.devianceDof);
    for (int k = 1; k <= m.fit.constantCount; ++k) {
      const auto u = static_cast<std::size_t>(k);
      out += std::string("  ") + NameOf(m.model, k) + " " + Text(m.fit.constants[u]);
      // A constant whose error is unknown stands alone here, unlike in GlobalFitReport, which
      // prints "-" in that place.
      if (m.fit.stderrs[u]) out += " +- " + Text(*m.fit.stderrs[u]);
    }
    if (m.indistinct) out += "  (cannot be told apart: dAICc <= 2)";
    if (m.undetermined) out += "  (constants not determined)";
    out += "\n";
  }
  for (const LikelihoodRatioTest& t : c.nested)
    out += "likelihood ratio " + std::to_string(t.smaller) + " in " + std::to_string(t.larger) + ": " +
           Text(t.statistic) + " on " + std::to_string(t.df) + " df  p " + Text(t.p) + "\n";
  return out;
}

// The Json type keeps its keys in the order of insertion, so the assignments below fix the order
// of the output.
std::string RawComparisonJsonText(const RawDecayComparison& c) {
  Json j;
  j["analysis"] = "raw";
  Json models = Json::array();
  for (const RawComparedModel& m : c.models) {
    Json row;
    row["model"] = m.model;
    Json constants, stderrs;
    ConstantsJson(m.fit, constants, stderrs);
    row["constants"] = constants;
    row["stderr"] = stderrs;
    // For an unfitted model the numbers in fit mean nothing, so null is written in place of them.
    row["deviance"] = m.fitted ? Number(m.fit.deviance) : Json(nullptr);
    row["n"] = m.fitted ? Json(m.fit.n) : Json(nullptr);
    row["p"] = m.fitted ? Json(m.fit.p) : Json(nullptr);
    row["aicc"] = m.fitted ? Number(m.fit.aicc) : Json(nullptr);
    row["delta_aicc"] = Optional(m.deltaAicc);
    row["weight"] = Optional(m.weight);
    row["warnings"] = m.fit.warnings;
    row["undetermined"] = m.undetermined;
    row["indistinct"] = m.indistinct;
    models.push_back(row);
  }
  j["models"] = models;
  Json nested = Json::array();
  // The library reads a braced list of pairs that each begin with a string as an object, so each
  // test becomes one object in the array.
  for (const LikelihoodRatioTest& t : c.nested)
    nested.push_back({{"smaller", t.smaller},
                      {"larger", t.larger},
                      {"statistic", Optional(t.statistic)},
                      {"df", t.df},
                      {"p", Optional(t.p)}});
  j["nested"] = nested;
  j["stopped"] = c.stopped;
  // Indent -1 puts everything on one line, and false leaves UTF-8 characters unescaped. The
  // replace handler puts U+FFFD for invalid bytes, where the default handler would throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string GlobalFitJsonText(const GlobalDecayResult& res) {
  Json j;
  j["model"] = res.model;
  Json constants = Json::object(), stderrs = Json::object(), ci = Json::object();
  for (int k = 1; k <= res.constantCount; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const char* name = NameOf(res.model, k);
    constants[name] = Number(res.constants[u]);
    stderrs[name] = Optional(res.stderrs[u]);
    // An interval is written only with both ends known; a single known end gives null, not half a
    // pair.
    ci[name] = res.ci95Low[u] && res.ci95High[u]
                   ? Json::array({Number(*res.ci95Low[u]), Number(*res.ci95High[u])})
                   : Json(nullptr);
  }
  j["constants"] = constants;
  j["stderr"] = stderrs;
  j["ci95"] = ci;
  Json lifetimes = Json::array(), errors = Json::array(), fractions = Json::array();
  // The three arrays stay parallel: entry i of each describes the same lifetime, and an unknown
  // error still takes its place as null.
  for (std::size_t i = 0; i < res.lifetimesNs.size(); ++i) {
    lifetimes.push_back(Number(res.lifetimesNs[i]));
    errors.push_back(Optional(res.stderrLifetimesNs[i]));
    fractions.push_back(Number(res.fractions[i]));
  }
  j["lifetimes"] = lifetimes;
  j["stderr_lifetimes"] = errors;
  j["fractions"] = fractions;
  Json curves = Json::array();
  for (const GlobalDecayCurveFit& c : res.curves)
    curves.push_back({{"concentration", Number(c.concentration)},
                      {"scale", Number(c.scale)},
                      {"background", Number(c.background)},
                      {"shift_ns", Number(c.shiftNs)},
                      {"deviance", Number(c.deviance)},
                      {"n", c.n}});
  j["curves"] = curves;
  j["deviance"] = Number(res.deviance);
  j["n"] = res.n;
  j["p"] = res.p;
  j["aicc"] = Number(res.aicc);
  j["warnings"] = res.warnings;
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace morlan
