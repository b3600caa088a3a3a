#include "workflows/global_decay_command.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/model_catalogue.h"
#include "core/number_text.h"

namespace morlan {
namespace {

using Json = nlohmann::ordered_json;

Json Number(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }
Json Optional(const std::optional<double>& x) { return x ? Number(*x) : Json(nullptr); }

const char* NameOf(std::int32_t model, int k) {
  return ConstantName(SlotOf(model, AnalysisMethod::Decay, k).result);
}

std::string Text(double x) {
  if (!std::isfinite(x)) return "-";
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

std::string Text(const std::optional<double>& x) { return x ? Text(*x) : "-"; }

}  // namespace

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
  const std::optional<double> width = ChannelWidthFor(raw, 0);
  const std::optional<double> rate = RepetitionRateFor(raw, 0);
  for (std::size_t i = 0; i < raw.decays.size(); ++i) {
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
    if (!m.fitted) {
      out += "  cannot be fitted to these decays\n";
      continue;
    }
    out += "  dAICc " + Text(m.deltaAicc) + "  weight " + Text(m.weight) + "  deviance/dof " +
           Text(m.fit.devianceDof);
    for (int k = 1; k <= m.fit.constantCount; ++k) {
      const auto u = static_cast<std::size_t>(k);
      out += std::string("  ") + NameOf(m.model, k) + " " + Text(m.fit.constants[u]);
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
  for (const LikelihoodRatioTest& t : c.nested)
    nested.push_back({{"smaller", t.smaller},
                      {"larger", t.larger},
                      {"statistic", Optional(t.statistic)},
                      {"df", t.df},
                      {"p", Optional(t.p)}});
  j["nested"] = nested;
  j["stopped"] = c.stopped;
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
    ci[name] = res.ci95Low[u] && res.ci95High[u]
                   ? Json::array({Number(*res.ci95Low[u]), Number(*res.ci95High[u])})
                   : Json(nullptr);
  }
  j["constants"] = constants;
  j["stderr"] = stderrs;
  j["ci95"] = ci;
  Json lifetimes = Json::array(), errors = Json::array(), fractions = Json::array();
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
