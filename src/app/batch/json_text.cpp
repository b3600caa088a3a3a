#include "app/batch/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace morlan::batch {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  return out + "\"";
}

namespace {

// The length of the well-formed UTF-8 character at the start of `s`, or 0.
std::size_t CharacterLength(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < n || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return n;
}

}  // namespace

std::size_t WholeUtf8(std::string& text) {
  std::size_t replaced = 0;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharacterLength(std::string_view(text).substr(i));
    if (n == 0) {
      if (replaced++ == 0) out.assign(text, 0, i);
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (replaced > 0) out.append(text, i, n);
    i += n;
  }
  if (replaced > 0) text = std::move(out);
  return replaced;
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

namespace {

std::string JsonOptional(const std::optional<double>& v) { return v ? JsonNumber(*v) : "null"; }

std::string JsonPair(const std::optional<double>& a, const std::optional<double>& b) {
  // Appended, not "[" + std::string&&: GCC 12 at -O2 falsely warns (-Wrestrict) on that form.
  std::string pair = "[";
  pair += JsonOptional(a);
  pair += ", ";
  pair += JsonOptional(b);
  pair += "]";
  return pair;
}

}  // namespace

std::string StatisticsJson(const FitStatistics& st) {
  std::string out = "{\"n\": " + std::to_string(st.n) + ", \"p\": " + std::to_string(st.p) +
                    ", \"dof\": " + std::to_string(st.dof) + ", \"sse\": " + JsonNumber(st.sse) +
                    ", \"reduced_chi2\": " + JsonOptional(st.reducedChi2) +
                    ", \"aic\": " + JsonOptional(st.aic) + ", \"aicc\": " + JsonOptional(st.aicc) +
                    ", \"bic\": " + JsonOptional(st.bic) + ", \"runs\": " + std::to_string(st.runs) +
                    ", \"runs_p\": " + JsonOptional(st.runsP) + ", \"parameters\": [";
  for (std::size_t i = 0; i < st.parameters.size(); ++i) {
    const ParameterStatistics& p = st.parameters[i];
    out += std::string(i ? ", " : "") + "{\"name\": " + JsonString(p.name) +
           ", \"value\": " + JsonNumber(p.value) + ", \"stderr\": " + JsonOptional(p.standardError) +
           ", \"ci95\": " + (p.ciLow && p.ciHigh ? JsonPair(p.ciLow, p.ciHigh) : "null") +
           ", \"profile95\": " + (p.profile ? JsonPair(p.profile->low, p.profile->high) : "null") + "}";
  }
  out += "], \"correlation\": [";
  for (std::size_t i = 0; i < st.correlation.size(); ++i) {
    out += i ? ", [" : "[";
    for (std::size_t j = 0; j < st.correlation[i].size(); ++j)
      out += (j ? ", " : "") + JsonOptional(st.correlation[i][j]);
    out += "]";
  }
  out += "], \"warnings\": [";
  for (std::size_t i = 0; i < st.warnings.size(); ++i) out += (i ? ", " : "") + JsonString(st.warnings[i]);
  return out + "]}";
}

namespace {

std::string OptionalJson(const std::optional<double>& v) { return v ? JsonNumber(*v) : "null"; }

}  // namespace

std::string ComparisonJson(const ModelComparison& c) {
  std::string out = "{\"analysis\": ";
  out += c.analysis == AnalysisMethod::Decay ? "\"decay\"" : "\"sv\"";
  out += ", \"models\": [";
  for (std::size_t i = 0; i < c.models.size(); ++i) {
    const ComparedModel& m = c.models[i];
    const FitStatistics& st = m.statistics;
    std::string constants, stderrs;
    for (std::size_t j = 0; j < st.parameters.size() && j < m.constants.size(); ++j) {
      const std::string name = JsonString(ConstantName(m.constants[j]));
      constants += (j ? ", " : "") + name + ": " + JsonNumber(st.parameters[j].value);
      stderrs += (j ? ", " : "") + name + ": " + OptionalJson(st.parameters[j].standardError);
    }
    std::string warnings;
    for (std::size_t j = 0; j < st.warnings.size(); ++j)
      warnings += (j ? ", " : "") + JsonString(st.warnings[j]);
    const ModelEntry* e = FindModel(m.model);
    out += std::string(i ? "," : "") + "\n   {\"model\": " + std::to_string(m.model) +
           ", \"group\": " + JsonString(e ? GroupCaption(e->group) : "") + ", \"constants\": {" + constants +
           "}, \"stderr\": {" + stderrs + "}, \"sse\": " + (m.fitted ? JsonNumber(st.sse) : "null") +
           ", \"n\": " + (m.fitted ? std::to_string(st.n) : "null") +
           ", \"p\": " + (m.fitted ? std::to_string(st.p) : "null") + ", \"aicc\": " + OptionalJson(st.aicc) +
           ", \"delta_aicc\": " + OptionalJson(m.deltaAicc) + ", \"weight\": " + OptionalJson(m.weight) +
           ", \"r2\": " + OptionalJson(m.r2) + ", \"verdict\": " + JsonString(m.verdict) +
           ", \"warnings\": [" + warnings + "], \"undetermined\": " + (m.undetermined ? "true" : "false") +
           ", \"indistinct\": " + (m.indistinct ? "true" : "false") + "}";
  }
  out += "],\n  \"nested\": [";
  for (std::size_t i = 0; i < c.nested.size(); ++i) {
    const NestedTest& t = c.nested[i];
    out += std::string(i ? ", " : "") + "{\"smaller\": " + std::to_string(t.smaller) +
           ", \"larger\": " + std::to_string(t.larger) + ", \"f\": " + OptionalJson(t.F) +
           ", \"p\": " + OptionalJson(t.p) + "}";
  }
  out += std::string("], \"stopped\": ") + (c.stopped ? "true" : "false") + "}";
  return out;
}

}  // namespace morlan::batch
