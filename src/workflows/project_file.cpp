#include "workflows/project_file.h"

#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "decays/delimited_text.h"

namespace morlan {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kProjectFormat[] = "Morlan project";
// 1980-01-01 00:00, the first moment a ZIP time stamp can hold.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;

Json Number(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }
Json Optional(const std::optional<double>& x) { return x ? Number(*x) : Json(nullptr); }
Json Numbers(const std::vector<double>& xs) {
  Json a = Json::array();
  for (double x : xs) a.push_back(Number(x));
  return a;
}
Json Optionals(const std::vector<std::optional<double>>& xs) {
  Json a = Json::array();
  for (const auto& x : xs) a.push_back(Optional(x));
  return a;
}

// Reading: every field must be there and of its kind, else ManifestError.
struct ManifestError {
  std::string what;
};
const Json& Field(const Json& j, const char* key) {
  if (!j.is_object() || !j.contains(key)) throw ManifestError{std::string("no \"") + key + "\""};
  return j.at(key);
}
double ReadNumber(const Json& j, const char* key) {
  const Json& v = Field(j, key);
  if (v.is_null()) return std::numeric_limits<double>::quiet_NaN();
  if (!v.is_number()) throw ManifestError{std::string("\"") + key + "\" is not a number"};
  return v.get<double>();
}
std::optional<double> ReadOptional(const Json& j, const char* key) {
  const Json& v = Field(j, key);
  if (v.is_null()) return std::nullopt;
  return ReadNumber(j, key);
}
std::int64_t ReadInteger(const Json& j, const char* key) {
  const Json& v = Field(j, key);
  if (!v.is_number_integer()) throw ManifestError{std::string("\"") + key + "\" is not a whole number"};
  return v.get<std::int64_t>();
}
std::string ReadString(const Json& j, const char* key) {
  const Json& v = Field(j, key);
  if (!v.is_string()) throw ManifestError{std::string("\"") + key + "\" is not a text"};
  return v.get<std::string>();
}
const Json& ReadArray(const Json& j, const char* key) {
  const Json& v = Field(j, key);
  if (!v.is_array()) throw ManifestError{std::string("\"") + key + "\" is not a list"};
  return v;
}
std::vector<double> ReadNumbers(const Json& j, const char* key) {
  std::vector<double> out;
  for (const Json& v : ReadArray(j, key)) {
    if (!v.is_number() && !v.is_null())
      throw ManifestError{std::string("\"") + key + "\" holds a non-number"};
    out.push_back(v.is_null() ? std::numeric_limits<double>::quiet_NaN() : v.get<double>());
  }
  return out;
}
std::vector<std::optional<double>> ReadOptionals(const Json& j, const char* key) {
  std::vector<std::optional<double>> out;
  for (const Json& v : ReadArray(j, key)) {
    if (!v.is_number() && !v.is_null())
      throw ManifestError{std::string("\"") + key + "\" holds a non-number"};
    out.push_back(v.is_null() ? std::nullopt : std::optional<double>(v.get<double>()));
  }
  return out;
}
DecayEstimator ReadEstimator(const Json& j) {
  const auto e = DecayEstimatorFromText(ReadString(j, "estimator"));
  if (!e) throw ManifestError{"\"estimator\" is not poisson, pearson or neyman"};
  return *e;
}

Json FitJson(const DecayFitRecord& f) {
  Json j;
  j["concentration"] = Number(f.concentration);
  j["curve"] = f.curve;
  j["exponentials"] = f.exponentials;
  j["lifetimes"] = Numbers(f.lifetimesNs);
  j["amplitudes"] = Numbers(f.amplitudes);
  j["fractions"] = Numbers(f.fractions);
  j["shift_ns"] = Number(f.shiftNs);
  j["background"] = Number(f.background);
  j["stderr"] = {{"lifetimes", Optionals(f.stderrs.lifetimesNs)},
                 {"amplitudes", Optionals(f.stderrs.amplitudes)},
                 {"shift_ns", Optional(f.stderrs.shiftNs)},
                 {"background", Optional(f.stderrs.background)}};
  j["deviance"] = Number(f.deviance);
  j["n"] = f.n;
  j["p"] = f.p;
  j["deviance_dof"] = Optional(f.devianceDof);
  j["pearson_chi2r"] = Optional(f.pearsonChi2r);
  j["runs_p"] = Optional(f.runsP);
  j["durbin_watson"] = Optional(f.durbinWatson);
  j["counts"] = Number(f.counts);
  j["repetition_rate_mhz"] = Optional(f.repetitionRateMHz);
  j["estimator"] = std::string(DecayEstimatorText(f.estimator));
  j["warnings"] = f.warnings;
  return j;
}

DecayFitRecord FitFromJson(const Json& j) {
  DecayFitRecord f;
  f.concentration = ReadNumber(j, "concentration");
  f.curve = ReadString(j, "curve");
  f.exponentials = static_cast<int>(ReadInteger(j, "exponentials"));
  f.lifetimesNs = ReadNumbers(j, "lifetimes");
  f.amplitudes = ReadNumbers(j, "amplitudes");
  f.fractions = ReadNumbers(j, "fractions");
  f.shiftNs = ReadNumber(j, "shift_ns");
  f.background = ReadNumber(j, "background");
  const Json& e = Field(j, "stderr");
  f.stderrs.lifetimesNs = ReadOptionals(e, "lifetimes");
  f.stderrs.amplitudes = ReadOptionals(e, "amplitudes");
  f.stderrs.shiftNs = ReadOptional(e, "shift_ns");
  f.stderrs.background = ReadOptional(e, "background");
  f.deviance = ReadNumber(j, "deviance");
  f.n = static_cast<std::size_t>(std::max<std::int64_t>(ReadInteger(j, "n"), 0));
  f.p = static_cast<std::size_t>(std::max<std::int64_t>(ReadInteger(j, "p"), 0));
  f.devianceDof = ReadOptional(j, "deviance_dof");
  f.pearsonChi2r = ReadOptional(j, "pearson_chi2r");
  f.runsP = ReadOptional(j, "runs_p");
  f.durbinWatson = ReadOptional(j, "durbin_watson");
  f.counts = ReadNumber(j, "counts");
  f.repetitionRateMHz = ReadOptional(j, "repetition_rate_mhz");
  f.estimator = ReadEstimator(j);
  for (const Json& w : ReadArray(j, "warnings")) {
    if (!w.is_string()) throw ManifestError{"\"warnings\" holds a non-text"};
    f.warnings.push_back(w.get<std::string>());
  }
  return f;
}

// The counts with their channel numbers (the manifest holds the width).
std::string CurveCsv(const DecayCurve& c) {
  std::string out = "channel,counts\n";
  for (std::size_t k = 0; k < c.counts.size(); ++k)
    out += std::to_string(k) + "," + ShortestText(c.counts[k]) + "\n";
  return out;
}

// A width or rate: above 0 and finite, or absent.
std::optional<double> ReadPositive(const Json& j, const char* key) {
  const auto v = ReadOptional(j, key);
  if (v && !(*v > 0 && std::isfinite(*v))) throw ManifestError{std::string("\"") + key + "\" is not above 0"};
  return v;
}

Json CurveJson(const DecayCurve& c, const std::string& file) {
  Json j;
  j["name"] = c.name;
  j["column"] = c.number;
  j["file"] = file;
  j["channels"] = c.counts.size();
  j["channel_width_ns"] = Optional(c.channelWidthNs);
  j["repetition_rate_hz"] = Optional(c.repetitionRateHz);
  return j;
}

std::string PartName(const char* folder, std::size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s/%02zu.csv", folder, i + 1);
  return name;
}

std::string ZipError(zip_error_t* e) {
  std::string s = zip_error_strerror(e);
  return s;
}

// The bytes of a ZIP archive of `parts` (name, bytes) in order.
std::optional<std::string> Zip(const std::vector<std::pair<std::string, std::string>>& parts,
                               std::string& why) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!archive) {
    why = ZipError(&error);
    zip_error_fini(&error);
    return std::nullopt;
  }
  zip_t* za = zip_open_from_source(archive, ZIP_TRUNCATE, &error);
  if (!za) {
    why = ZipError(&error);
    zip_source_free(archive);
    zip_error_fini(&error);
    return std::nullopt;
  }
  zip_source_keep(archive);
  bool ok = true;
  for (const auto& [name, bytes] : parts) {
    zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = s ? zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (s) zip_source_free(s);
      ok = false;
      break;
    }
    if (zip_file_set_dostime(za, static_cast<zip_uint64_t>(index), kDosTime, kDosDate, 0) < 0) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    why = zip_strerror(za);
    zip_discard(za);
    zip_source_free(archive);
    zip_error_fini(&error);
    return std::nullopt;
  }
  if (zip_close(za) < 0) {
    why = zip_strerror(za);
    zip_discard(za);
    zip_source_free(archive);
    zip_error_fini(&error);
    return std::nullopt;
  }
  std::string out;
  if (zip_source_open(archive) < 0) {
    why = zip_error_strerror(zip_source_error(archive));
    ok = false;
  } else {
    char buffer[1 << 16];
    for (zip_int64_t n; (n = zip_source_read(archive, buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    zip_source_close(archive);
  }
  zip_source_free(archive);
  zip_error_fini(&error);
  if (!ok) return std::nullopt;
  return out;
}

// Reads the parts of an archive by name.
class Unzip {
 public:
  explicit Unzip(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* s = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (s) {
      za_ = zip_open_from_source(s, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      if (!za_) {
        error_ = ZipError(&error);
        zip_source_free(s);
      }
    } else {
      error_ = ZipError(&error);
    }
    zip_error_fini(&error);
  }
  ~Unzip() {
    if (za_) zip_discard(za_);
  }
  Unzip(const Unzip&) = delete;
  Unzip& operator=(const Unzip&) = delete;

  const std::string& Error() const { return error_; }

  // The part's bytes, or nothing with `why` set.
  std::optional<std::string> Part(const std::string& name, std::string& why) {
    if (!za_) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_int64_t index = zip_name_locate(za_, name.c_str(), 0);
    if (index < 0 || zip_stat_index(za_, static_cast<zip_uint64_t>(index), 0, &st) < 0) {
      why = "it has no part \"" + name + "\"";
      return std::nullopt;
    }
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxProjectPartBytes) {
      why = "its part \"" + name + "\" is larger than " + std::to_string(kMaxProjectPartBytes >> 20) + " MiB";
      return std::nullopt;
    }
    // A manifest may name one part many times.
    unpacked_ += static_cast<std::size_t>(st.size);
    if (unpacked_ > kMaxProjectBytes) {
      why = "its parts come to more than " + std::to_string(kMaxProjectBytes >> 20) + " MiB";
      return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(za_, static_cast<zip_uint64_t>(index), 0);
    if (!f) {
      why = "its part \"" + name + "\" cannot be unpacked (" + zip_strerror(za_) + ")";
      return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t n = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
    char extra;
    const bool complete = n == static_cast<zip_int64_t>(out.size()) && zip_fread(f, &extra, 1) == 0;
    const std::string reason = complete ? "" : zip_error_strerror(zip_file_get_error(f));
    zip_fclose(f);
    if (!complete) {
      why = "its part \"" + name + "\" cannot be unpacked (" + reason + ")";
      return std::nullopt;
    }
    return out;
  }

 private:
  zip_t* za_ = nullptr;
  std::string error_;
  std::size_t unpacked_ = 0;
};

DecayCurve CurveFromPart(Unzip& zip, const Json& j, std::string& why) {
  DecayCurve c;
  c.name = ReadString(j, "name");
  c.number = ReadString(j, "column");
  const std::string file = ReadString(j, "file");
  const std::int64_t channels = ReadInteger(j, "channels");
  c.channelWidthNs = ReadPositive(j, "channel_width_ns");
  c.repetitionRateHz = ReadPositive(j, "repetition_rate_hz");
  const auto bytes = zip.Part(file, why);
  if (!bytes) throw ManifestError{why};
  DecayRead read = ReadDelimitedText(*bytes, file);
  if (!read.ok()) throw ManifestError{read.error};
  c.counts = std::move(read.curves.back().counts);
  if (static_cast<std::int64_t>(c.counts.size()) != channels)
    throw ManifestError{file + " holds " + std::to_string(c.counts.size()) + " channels, not " +
                        std::to_string(channels)};
  return c;
}

}  // namespace

bool LooksLikeProject(std::string_view bytes) { return bytes.starts_with(std::string_view("PK\x03\x04", 4)); }

namespace {

Json ResultRowJson(const KeptResultRow& r) {
  const ResultRecord& rec = r.record;
  return {{"row", r.row},
          {"method", rec.Method},
          {"model", rec.Model},
          {"k_or_f", Number(rec.KorF)},
          {"kq1", Number(rec.Kq1)},
          {"kq2", Number(rec.Kq2)},
          {"kq22", Number(rec.Kq22)},
          {"r2", Number(rec.R2)},
          {"se", Number(rec.Se)},
          {"error", rec.Error},
          {"r", Number(rec.R)}};
}

KeptResultRow ResultRowFromJson(const Json& j) {
  KeptResultRow r;
  const std::int64_t row = ReadInteger(j, "row");
  if (row < 1 || row > kMaxResults)
    throw ManifestError{"a result row is not 1.." + std::to_string(kMaxResults)};
  r.row = static_cast<int>(row);
  ResultRecord& rec = r.record;
  rec.Method = ReadString(j, "method");
  const std::int64_t model = ReadInteger(j, "model");
  if (model < 0 || model > kModelCount) throw ManifestError{"a result model is not 0..13"};
  rec.Model = static_cast<std::int32_t>(model);
  rec.KorF = ReadNumber(j, "k_or_f");
  rec.Kq1 = ReadNumber(j, "kq1");
  rec.Kq2 = ReadNumber(j, "kq2");
  rec.Kq22 = ReadNumber(j, "kq22");
  rec.R2 = ReadNumber(j, "r2");
  rec.Se = ReadNumber(j, "se");
  rec.Error = ReadString(j, "error");
  rec.R = ReadNumber(j, "r");
  return r;
}

// The parts after the document, in the archive's order.
std::vector<std::pair<std::string, std::string>> DecayParts(const RawDecays& raw,
                                                            const std::vector<KeptResultRow>& rows = {}) {
  std::vector<std::pair<std::string, std::string>> parts;
  Json manifest;
  manifest["format"] = kProjectFormat;
  manifest["version"] = kProjectFileVersion;
  manifest["document"] = kProjectDocumentName;
  manifest["exponentials"] = raw.exponentials;
  manifest["estimator"] = std::string(DecayEstimatorText(raw.estimator));
  manifest["fit_range_ns"] =
      raw.fitRangeNs ? Json::array({Number(raw.fitRangeNs->first), Number(raw.fitRangeNs->second)}) : Json();
  manifest["channel_width_ns"] = Optional(raw.channelWidthNs);
  manifest["repetition_rate_mhz"] = Optional(raw.repetitionRateMHz);
  Json irfs = Json::array();
  std::vector<std::pair<std::string, std::string>> csv;
  for (std::size_t i = 0; i < raw.irfs.size(); ++i) {
    const std::string name = PartName("irfs", i);
    irfs.push_back(CurveJson(raw.irfs[i], name));
    csv.emplace_back(name, CurveCsv(raw.irfs[i]));
  }
  Json curves = Json::array();
  for (std::size_t i = 0; i < raw.decays.size(); ++i) {
    const std::string name = PartName("decays", i);
    Json c = CurveJson(raw.decays[i].curve, name);
    c["concentration"] = Number(raw.decays[i].concentration);
    c["fit"] = i < raw.fits.size() && raw.fits[i] ? FitJson(*raw.fits[i]) : Json();
    curves.push_back(std::move(c));
    csv.emplace_back(name, CurveCsv(raw.decays[i].curve));
  }
  manifest["irfs"] = std::move(irfs);
  manifest["curves"] = std::move(curves);
  if (!rows.empty()) {
    Json results = Json::array();
    for (const KeptResultRow& r : rows) results.push_back(ResultRowJson(r));
    manifest["results"] = std::move(results);
  }
  // A name that is not UTF-8 (a file name in another code page) is kept
  // with its bad bytes replaced rather than refused.
  parts.emplace_back(kProjectManifestName,
                     manifest.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  for (auto& part : csv) parts.push_back(std::move(part));
  return parts;
}

}  // namespace

std::string RawDecaysText(const RawDecays& raw) {
  std::string text;
  for (const auto& [name, bytes] : DecayParts(raw)) text += name + "\n" + bytes;
  return text;
}

std::string WriteProject(const std::string& documentBytes, const RawDecays& raw,
                         const std::vector<KeptResultRow>& rows, std::string* why) {
  std::vector<std::pair<std::string, std::string>> parts;
  parts.emplace_back(kProjectDocumentName, documentBytes);
  for (auto& part : DecayParts(raw, rows)) parts.push_back(std::move(part));
  std::string reason;
  auto bytes = Zip(parts, reason);
  if (!bytes) {
    if (why) *why = reason;
    return {};
  }
  return std::move(*bytes);
}

ProjectRead ReadProject(std::string_view bytes) {
  ProjectRead r;
  if (!LooksLikeProject(bytes)) {
    r.error = "it is not a project file (a ZIP archive)";
    return r;
  }
  Unzip zip(bytes);
  if (!zip.Error().empty()) {
    r.error = "it is not a readable ZIP archive (" + zip.Error() + ")";
    return r;
  }
  std::string why;
  const auto document = zip.Part(kProjectDocumentName, why);
  const auto manifestBytes = document ? zip.Part(kProjectManifestName, why) : std::nullopt;
  if (!manifestBytes) {
    r.error = why;
    return r;
  }
  const Json manifest = Json::parse(*manifestBytes, nullptr, false);
  if (manifest.is_discarded()) {
    r.error = std::string(kProjectManifestName) + " is not JSON";
    return r;
  }
  try {
    if (ReadString(manifest, "format") != kProjectFormat) throw ManifestError{"it is not a Morlan project"};
    if (ReadInteger(manifest, "version") != kProjectFileVersion)
      throw ManifestError{"it is of file version " + Field(manifest, "version").dump() + ", not " +
                          std::to_string(kProjectFileVersion)};
    RawDecays& raw = r.raw;
    const std::int64_t exponentials = ReadInteger(manifest, "exponentials");
    if (exponentials < 1 || exponentials > 3) throw ManifestError{"\"exponentials\" is not 1, 2 or 3"};
    raw.exponentials = static_cast<int>(exponentials);
    raw.estimator = ReadEstimator(manifest);
    const Json& range = Field(manifest, "fit_range_ns");
    if (!range.is_null()) {
      if (!range.is_array() || range.size() != 2 || !range[0].is_number() || !range[1].is_number() ||
          !(range[0].get<double>() < range[1].get<double>()))
        throw ManifestError{"\"fit_range_ns\" is not two numbers, the first below the second"};
      raw.fitRangeNs = std::make_pair(range[0].get<double>(), range[1].get<double>());
    }
    raw.channelWidthNs = ReadPositive(manifest, "channel_width_ns");
    raw.repetitionRateMHz = ReadPositive(manifest, "repetition_rate_mhz");
    for (const Json& j : ReadArray(manifest, "irfs")) raw.irfs.push_back(CurveFromPart(zip, j, why));
    for (const Json& j : ReadArray(manifest, "curves")) {
      RawDecay d;
      d.concentration = ReadNumber(j, "concentration");
      d.curve = CurveFromPart(zip, j, why);
      raw.decays.push_back(std::move(d));
      const Json& fit = Field(j, "fit");
      raw.fits.push_back(fit.is_null() ? std::nullopt : std::optional<DecayFitRecord>(FitFromJson(fit)));
    }
    // Projects without such rows do not name them.
    if (manifest.contains("results"))
      for (const Json& j : ReadArray(manifest, "results")) {
        KeptResultRow row = ResultRowFromJson(j);
        if (!r.rows.empty() && row.row <= r.rows.back().row)
          throw ManifestError{"the result rows are not in ascending order"};
        r.rows.push_back(std::move(row));
      }
  } catch (const ManifestError& e) {
    r.raw = RawDecays{};
    r.rows.clear();
    r.error = std::string(kProjectManifestName) + ": " + e.what;
    return r;
  }
  r.documentBytes = *document;
  return r;
}

std::string DecayFitJsonText(const DecayFitRecord& fit) {
  return FitJson(fit).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace morlan
