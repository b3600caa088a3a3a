#include "app/batch/batch_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/concentration_unit.h"
#include "core/version.h"
#include "document/document.h"
#include "ui/surface/figure_export.h"

namespace morlan::batch {
namespace {

struct CommandName {
  Command command;
  std::string_view text;      // after --run
  std::string_view menuText;  // the menu's words, for the help
};
constexpr std::array<CommandName, 5> kCommands = {{
    {Command::Normalize, "normalize", "Normalization"},
    {Command::Decay, "decay", "Decay Curve Analysis"},
    {Command::CalcDecay, "calc-decay", "Calc Decay Curve with input param."},
    {Command::SternVolmer, "sv", "Stern-Volmer Analysis"},
    {Command::CalcSternVolmer, "calc-sv", "Calc Stern-Volmer with Input param."},
}};

constexpr std::array<std::string_view, 2> kTimeScales = {"sec", "ns"};
constexpr std::array<std::string_view, 2> kIntensityScales = {"normal", "log10"};
constexpr std::array<std::string_view, 2> kFitRegions = {"all", "threshold"};
constexpr std::array<std::string_view, 2> kSolvers = {"gn", "lm"};

std::optional<int> IndexOf(const std::array<std::string_view, 2>& names, std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return static_cast<int>(i);
  return std::nullopt;
}

std::string_view NameOf(const std::array<std::string_view, 2>& names, int index) {
  return index >= 0 && index < 2 ? names[static_cast<std::size_t>(index)] : std::string_view();
}

// "a", "a or b", "a, b or c".
std::string OrList(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

template <std::size_t N>
std::vector<std::string_view> Names(const std::array<std::string_view, N>& names) {
  return {names.begin(), names.end()};
}

// One option of the command line. The parser, the help and the usage
// errors all read this table; adding an option is adding a row (and its
// field in Options).
struct OptionSpec {
  enum class Group { Panel, Decays, Commands, Output };
  Group group;
  std::string_view name;   // "--model"
  std::string_view value;  // how the help names the value; empty for a flag
  std::string_view help;   // lines after the first start a new help line
  // What the option takes, for the usage error; empty for a flag.
  std::string (*takes)();
  // Stores the value (ignored by a flag) in the options; false when the
  // value is not one the option takes.
  bool (*read)(Options&, const std::string& value);
  // Writes the option's help entries where the plain one does not do.
  void (*customHelp)(std::string& out, const OptionSpec& spec) = nullptr;
};

void HelpEntry(std::string& out, const std::string& head, std::string_view help);
std::string Head(const OptionSpec& spec) {
  return std::string(spec.name) + (spec.value.empty() ? "" : " ") + std::string(spec.value);
}

std::string TakesModel() { return "a model number from 1 to 13"; }
// The document's parameter keys, "kq1, kq2, ..., FitRegion".
std::string KeyList() {
  std::string list;
  for (const TextKey& k : kTextKeys) list += (list.empty() ? "" : ", ") + std::string(k.key);
  return list;
}
std::string TakesKeyText() { return "KEY=TEXT with KEY one of " + KeyList(); }
std::string TakesZeroOrOne() { return "0 or 1"; }
std::string TakesTimeScale() { return OrList(Names(kTimeScales)); }
std::string TakesIntensityScale() { return OrList(Names(kIntensityScales)); }
std::string TakesFitRegion() { return OrList(Names(kFitRegions)); }
std::string TakesSolver() { return OrList(Names(kSolvers)); }
std::string TakesCommand() {
  std::vector<std::string_view> names;
  for (const CommandName& c : kCommands) names.push_back(c.text);
  return OrList(names);
}
std::string TakesFileName() { return "a file name"; }
std::string TakesFolder() { return "a folder"; }
std::string TakesMiB() { return "a whole number of MiB from 1"; }

// A path of an output option: an empty one names nothing to write.
bool ReadPath(std::string& out, const std::string& value) {
  out = value;
  return !value.empty();
}
std::string TakesCompare() { return "decay, sv or raw"; }
std::string TakesFigureSize() {
  return "WIDTHxHEIGHT@DPI, the pixels 16 to " + std::to_string(kMaxFigurePixels) + " and the resolution " +
         std::to_string(kMinFigureDpi) + " to " + std::to_string(kMaxFigureDpi);
}

// "1600x1200@300": whole numbers in range, nothing else.
bool ReadFigureSize(Options& o, const std::string& v) {
  // Each part a whole decimal number, as every number of the command line
  // (no sign, blank or exponent).
  const std::size_t x = v.find('x'), at = v.find('@');
  if (x == std::string::npos || at == std::string::npos || at < x) return false;
  const auto w = WholeNumber(std::string_view(v).substr(0, x));
  const auto h = WholeNumber(std::string_view(v).substr(x + 1, at - x - 1));
  const auto dpi = WholeNumber(std::string_view(v).substr(at + 1));
  if (!w || !h || !dpi || *w < 16 || *h < 16 || *w > kMaxFigurePixels || *h > kMaxFigurePixels ||
      *dpi < kMinFigureDpi || *dpi > kMaxFigureDpi)
    return false;
  o.figureWidth = static_cast<int>(*w);
  o.figureHeight = static_cast<int>(*h);
  o.figureDpi = static_cast<int>(*dpi);
  return true;
}
std::string TakesSeconds() { return "a whole number of seconds from 1"; }

bool ReadZeroOrOne(std::optional<int>& out, const std::string& value) {
  if (value != "0" && value != "1") return false;
  out = value == "1" ? 1 : 0;
  return true;
}

bool ReadIndex(std::optional<int>& out, std::optional<int> index) {
  out = index;
  return index.has_value();
}

std::string TakesCurve() { return "FILE or FILE:CURVE"; }
std::string TakesDecay() { return "CONC=FILE[:CURVE], CONC a concentration in M (0.01, 1e-3)"; }
std::string TakesPositive() { return "a number above 0 (0.05, 5e-2)"; }
std::string TakesExponentials() { return "1, 2 or 3"; }
std::string TakesRange() { return "FROM:TO, two numbers of ns with FROM below TO"; }
std::string TakesEstimator() { return "poisson, pearson or neyman"; }

bool ReadPositive(std::optional<double>& out, const std::string& v) {
  const auto x = DecimalNumber(v);
  if (!x || !(*x > 0)) return false;
  out = *x;
  return true;
}

constexpr OptionSpec kOptions[] = {
    {OptionSpec::Group::Panel, "--model", "N", "select model N (1..13)", TakesModel,
     [](Options& o, const std::string& v) {
       const auto m = WholeNumber(v);
       if (!m || *m < 1 || *m > kModelCount) return false;
       o.model = static_cast<int>(*m);
       return true;
     }},
    {OptionSpec::Group::Panel, "--set", "KEY=TEXT", "set a parameter field as typed; KEY is one of\n",
     TakesKeyText,
     [](Options& o, const std::string& v) {
       const std::size_t eq = v.find('=');
       const auto field = eq == std::string::npos ? std::nullopt : FieldFromKey(v.substr(0, eq));
       if (!field) return false;
       o.sets.emplace_back(*field, v.substr(eq + 1));
       return true;
     },
     [](std::string& out, const OptionSpec& spec) {
       HelpEntry(out, Head(spec), std::string(spec.help) + KeyList());
     }},
    {OptionSpec::Group::Panel, "--logmode", "0|1", "Gauss-Newton in normal (0) or log mode (1)",
     TakesZeroOrOne, [](Options& o, const std::string& v) { return ReadZeroOrOne(o.logMode, v); }},
    {OptionSpec::Group::Panel, "--solver", "gn|lm",
     "\"Fitting method\": Gauss-Newton (gn, the default) or\n"
     "Levenberg-Marquardt (lm), the damped step",
     TakesSolver, [](Options& o, const std::string& v) { return ReadIndex(o.solver, IndexOf(kSolvers, v)); }},
    {OptionSpec::Group::Panel, "--assessment", "0|1", "result column 6 shows R2 (0) or Se (1)",
     TakesZeroOrOne, [](Options& o, const std::string& v) { return ReadZeroOrOne(o.assessment, v); }},
    {OptionSpec::Group::Panel, "--time-scale", "sec|ns", "time unit of the decay tables", TakesTimeScale,
     [](Options& o, const std::string& v) { return ReadIndex(o.timeScale, TimeScaleFromText(v)); }},
    {OptionSpec::Group::Panel, "--intensity-scale", "normal|log10", "intensity scale of the decay tables",
     TakesIntensityScale,
     [](Options& o, const std::string& v) { return ReadIndex(o.intensityScale, IntensityScaleFromText(v)); }},
    {OptionSpec::Group::Panel, "--concentration-unit", "M|mM|uM",
     "concentration unit of the figures and their CSV files", [] { return std::string("M, mM or uM"); },
     [](Options& o, const std::string& v) {
       const auto unit = ConcentrationUnitFromText(v);
       if (unit) o.concentrationUnit = static_cast<int>(*unit);
       return unit.has_value();
     }},
    {OptionSpec::Group::Panel, "--fit-region", "all|threshold",
     "fit all curve points, or down to the FitRegion level", TakesFitRegion,
     [](Options& o, const std::string& v) { return ReadIndex(o.fitRegion, FitRegionFromText(v)); }},
    {OptionSpec::Group::Panel, "--fix-kq2", "", "tick \"Fix kq2 value (Stern-Volmer Only)\"", nullptr,
     [](Options& o, const std::string&) { return o.fixKq2 = true; }},
    {OptionSpec::Group::Panel, "--fix-f", "", "tick \"Fix F value\"", nullptr,
     [](Options& o, const std::string&) { return o.fixF = true; }},
    {OptionSpec::Group::Decays, "--decay", "CONC=FILE[:CURVE]",
     "a decay histogram at quencher concentration CONC (M):\n"
     "delimited text (CURVE a header name or column number),\n"
     "*BLOCK text (a block number) or .phu (a 0-based curve)",
     TakesDecay,
     [](Options& o, const std::string& v) {
       const std::size_t eq = v.find('=');
       const auto c =
           eq == std::string::npos ? std::nullopt : DecimalNumber(std::string_view(v).substr(0, eq));
       if (!c || eq + 1 == v.size()) return false;
       o.decays.push_back({*c, ParseCurveSpec(std::string_view(v).substr(eq + 1))});
       return true;
     }},
    {OptionSpec::Group::Decays, "--irf", "FILE[:CURVE]",
     "the instrument response: once for every decay, or\n"
     "once per --decay in the same order",
     TakesCurve,
     [](Options& o, const std::string& v) {
       if (v.empty()) return false;
       o.irfs.push_back(ParseCurveSpec(v));
       return true;
     }},
    {OptionSpec::Group::Decays, "--channel-width", "NS", "ns per channel (in place of the files' own)",
     TakesPositive, [](Options& o, const std::string& v) { return ReadPositive(o.channelWidthNs, v); }},
    {OptionSpec::Group::Decays, "--repetition-rate", "MHZ",
     "excitation pulses per microsecond (in place of the\n"
     "files' own): the periodic form; without a rate the\n"
     "decays are fitted as the response to one pulse",
     TakesPositive, [](Options& o, const std::string& v) { return ReadPositive(o.repetitionRateMHz, v); }},
    {OptionSpec::Group::Decays, "--exponentials", "N", "exponentials per decay, 1..3 (1)", TakesExponentials,
     [](Options& o, const std::string& v) {
       const auto n = WholeNumber(v);
       if (!n || *n < 1 || *n > 3) return false;
       o.exponentials = static_cast<int>(*n);
       return true;
     }},
    {OptionSpec::Group::Decays, "--fit-range", "FROM:TO",
     "fit the channels from FROM to TO ns after the start\n"
     "of the first channel (all channels)",
     TakesRange,
     [](Options& o, const std::string& v) {
       const std::size_t colon = v.find(':');
       if (colon == std::string::npos) return false;
       const auto from = DecimalNumber(std::string_view(v).substr(0, colon));
       const auto to = DecimalNumber(std::string_view(v).substr(colon + 1));
       if (!from || !to || !(*from < *to)) return false;
       o.fitRangeNs = std::make_pair(*from, *to);
       return true;
     }},
    {OptionSpec::Group::Decays, "--estimator", "poisson|pearson|neyman",
     "Poisson maximum likelihood (the default), Pearson's\n"
     "chi-square, or Neyman's (weights 1/max(y,1), only to\n"
     "compare with programs that weight so)",
     TakesEstimator,
     [](Options& o, const std::string& v) {
       o.estimator = DecayEstimatorFromText(v);
       return o.estimator.has_value();
     }},
    {OptionSpec::Group::Decays, "--fit-decays", "",
     "fit each decay by reconvolution with its response and\n"
     "write the fits into the sheet as \"Write to sheet\"\n"
     "does (in order of concentration: Qtotal, Component,\n"
     "A_j, tau_j; Phi as typed), before the --run commands",
     nullptr, [](Options& o, const std::string&) { return o.fitDecays = true; }},
    {OptionSpec::Group::Decays, "--global-fit", "",
     "after the --run commands, fit the panel's model to all\n"
     "the raw decays at once (Poisson likelihood over every\n"
     "histogram; Cp, the constants' starts and the fix boxes\n"
     "from the panel); JSON \"global_fit\"",
     nullptr, [](Options& o, const std::string&) { return o.globalFit = true; }},
    {OptionSpec::Group::Commands, "--run", "COMMAND", "", TakesCommand,
     [](Options& o, const std::string& v) {
       const auto c = CommandFromText(v);
       if (c) o.runs.push_back(*c);
       return c.has_value();
     },
     [](std::string& out, const OptionSpec& spec) {
       for (const CommandName& c : kCommands)
         HelpEntry(out, std::string(spec.name) + " " + std::string(c.text), c.menuText);
     }},
    {OptionSpec::Group::Commands, "--max-document-size", "MIB",
     "open a document of up to MIB MiB (64); a larger one is\n"
     "refused, as Open refuses it",
     TakesMiB,
     [](Options& o, const std::string& v) {
       const auto n = WholeNumber(v);
       if (!n || *n < 1 || *n > kLargestDocumentMiB) return false;
       o.maxDocumentBytes = static_cast<std::uint64_t>(*n) << 20;
       return true;
     }},
    {OptionSpec::Group::Commands, "--timeout", "SECONDS",
     "stop a fit that runs longer, as STOP would, after\n"
     "its iteration in progress; the run ends there with\n"
     "\"The analysis was stopped after SECONDS s.\" and status 1;\n"
     "likewise an --estimate (\"The estimate was stopped\n"
     "after SECONDS s.\"), which then writes nothing",
     TakesSeconds,
     [](Options& o, const std::string& v) {
       const auto n = WholeNumber(v);
       if (!n || *n < 1) return false;
       o.timeoutSeconds = *n;
       return true;
     }},
    {OptionSpec::Group::Commands, "--estimate", "",
     "Estimate Initial Parameters just before the first\n"
     "command that analyses, from its data (decay curves for\n"
     "decay and calc-decay, else the Stern-Volmer data)",
     nullptr, [](Options& o, const std::string&) { return o.estimate = true; }},
    {OptionSpec::Group::Commands, "--compare", "decay|sv|raw",
     "after the --run commands, Compare Models on the decay\n"
     "curves (normalize first), the Stern-Volmer data, or the\n"
     "raw decays (every model with a decay law fitted to all\n"
     "of them at once, ranked by AICc on the deviance)",
     TakesCompare,
     [](Options& o, const std::string& v) {
       if (v == "decay")
         o.compare = AnalysisMethod::Decay;
       else if (v == "sv")
         o.compare = AnalysisMethod::SternVolmer;
       else if (v == "raw")
         o.compareRaw = true;
       else
         return false;
       return true;
     }},
    {OptionSpec::Group::Commands, "--models", "N,N,...",
     "the models --compare fits (all 13 when not given),\n"
     "e.g. 1,2,3,12; 1-9,12,13 are those for a homogeneous solution",
     [] { return std::string("model numbers 1 to 13 separated by commas"); },
     [](Options& o, const std::string& v) {
       o.models = ModelListFromText(v);
       return o.models.has_value();
     }},
    {OptionSpec::Group::Commands, "--strict", "",
     "exit with status 1 when a fit ends with a warning\n"
     "(the \"warning: ...\" lines after its report)",
     nullptr, [](Options& o, const std::string&) { return o.strict = true; }},
    {OptionSpec::Group::Output, "--save", "OUT.mrl",
     "save the document afterwards; OUT.mrlz saves the\n"
     "project: the document with the raw decays and fits",
     TakesFileName, [](Options& o, const std::string& v) { return ReadPath(o.savePath, v); }},
    {OptionSpec::Group::Output, "--plots", "DIR", "write each plot window shown as DIR/Graph1.png, .svg, ...",
     TakesFolder, [](Options& o, const std::string& v) { return ReadPath(o.plotsDir, v); }},
    {OptionSpec::Group::Output, "--tables", "DIR",
     "write each table window shown as DIR/SpreadSheet1.tsv, ...", TakesFolder,
     [](Options& o, const std::string& v) { return ReadPath(o.tablesDir, v); }},
    {OptionSpec::Group::Output, "--figures", "DIR",
     "write the figure view of each plot window shown as\n"
     "DIR/Graph1.png (1600 x 1200 at 300 dpi), .svg and .pdf,\n"
     "its data as DIR/Graph1.csv; a Stern-Volmer fit's residuals\n"
     "also as Graph2-residuals.*, its views as Graph2-lifetimes.*,\n"
     "Graph2-apparent-constant.* and Graph2-modified-stern-volmer.*",
     TakesFolder, [](Options& o, const std::string& v) { return ReadPath(o.figuresDir, v); }},
    {OptionSpec::Group::Output, "--figure-size", "WxH@DPI",
     "the size of the figures of --figures (1600x1200@300)", TakesFigureSize, ReadFigureSize},
    {OptionSpec::Group::Output, "--csv", "DIR",
     "write each table window shown and the result table as\n"
     "DIR/SpreadSheet1.csv, ..., DIR/Results.csv; after --compare\n"
     "also the comparison as DIR/Comparison.csv",
     TakesFolder, [](Options& o, const std::string& v) { return ReadPath(o.csvDir, v); }},
    {OptionSpec::Group::Output, "--json", "",
     "print one JSON object instead of text:\n"
     "{\"messages\": [...], \"runs\": [{\"command\", \"report\",\n"
     "\"iterations\", \"status\", \"statistics\"}], \"results\":\n"
     "[{\"row\", \"Method\", \"Model\", \"KorF\", \"Kq1\", \"Kq2\", \"Kq22\",\n"
     "\"R2\", \"Se\", \"Error\", \"R\"}]}; with --estimate also\n"
     "\"estimate\": its status line (null when it was refused); with\n"
     "--compare also \"comparison\": {\"analysis\", \"models\": [{\"model\",\n"
     "\"group\", \"constants\", \"stderr\", \"sse\", \"n\", \"p\", \"aicc\",\n"
     "\"delta_aicc\", \"weight\", \"r2\", \"verdict\", \"warnings\",\n"
     "\"undetermined\", \"indistinct\"}], \"nested\": [{\"smaller\",\n"
     "\"larger\", \"f\", \"p\"}], \"stopped\"}; with raw decays also\n"
     "\"decay_fits\": [{\"concentration\", \"curve\", \"exponentials\",\n"
     "\"lifetimes\" (ns), \"amplitudes\", \"fractions\", \"shift_ns\",\n"
     "\"background\", \"stderr\": {\"lifetimes\", \"amplitudes\",\n"
     "\"shift_ns\", \"background\"}, \"deviance\", \"n\", \"p\",\n"
     "\"deviance_dof\", \"pearson_chi2r\", \"runs_p\", \"durbin_watson\",\n"
     "\"counts\", \"repetition_rate_mhz\", \"estimator\", \"warnings\"}]\n"
     "(null for a curve that was not fitted)",
     nullptr, [](Options& o, const std::string&) { return o.json = true; }},
    {OptionSpec::Group::Output, "--profile", "", "add 95 % profile-likelihood intervals to the statistics",
     nullptr, [](Options& o, const std::string&) { return o.profile = true; }},
};

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& spec : kOptions)
    if (spec.name == name) return &spec;
  return nullptr;
}

// One help entry: the option and its value in the first 26 columns (the
// text on a line of its own when they do not fit), the help text after.
void HelpEntry(std::string& out, const std::string& head, std::string_view help) {
  constexpr std::size_t kHelpColumn = 26;
  std::string line = "  " + head;
  if (line.size() + 1 > kHelpColumn) {
    out += line + "\n";
    line.clear();
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = help.find('\n', start);
    line.resize(kHelpColumn, ' ');
    line += help.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    out += line + "\n";
    line.clear();
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void HelpGroup(std::string& out, OptionSpec::Group group) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.group != group) continue;
    if (spec.customHelp)
      spec.customHelp(out, spec);
    else
      HelpEntry(out, Head(spec), spec.help);
  }
}

}  // namespace

std::string_view CommandText(Command c) {
  for (const CommandName& name : kCommands)
    if (name.command == c) return name.text;
  return {};
}

std::optional<Command> CommandFromText(std::string_view text) {
  for (const CommandName& name : kCommands)
    if (name.text == text) return name.command;
  return std::nullopt;
}

std::optional<std::vector<int>> ModelListFromText(std::string_view text) {
  std::vector<int> models;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find(',', begin), text.size());
    const std::string_view part = text.substr(begin, end - begin);
    int model = 0;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), model);
    if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() || model < 1 ||
        model > kModelCount)
      return std::nullopt;
    models.push_back(model);
    begin = end + 1;
  }
  return models;
}

std::optional<int> TimeScaleFromText(std::string_view text) { return IndexOf(kTimeScales, text); }
std::string_view TimeScaleText(int index) { return NameOf(kTimeScales, index); }
std::optional<int> IntensityScaleFromText(std::string_view text) { return IndexOf(kIntensityScales, text); }
std::string_view IntensityScaleText(int index) { return NameOf(kIntensityScales, index); }
std::optional<int> FitRegionFromText(std::string_view text) { return IndexOf(kFitRegions, text); }
std::string_view FitRegionText(int index) { return NameOf(kFitRegions, index); }

std::optional<PanelField> FieldFromKey(std::string_view key) {
  for (const TextKey& k : kTextKeys)
    if (k.key == key) return k.field;
  return std::nullopt;
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  Options o;
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  bool optionsEnded = false;  // after "--" every argument is a document
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    // Options that take a value accept "--opt VALUE" and "--opt=VALUE".
    std::string name = a, value;
    bool inlineValue = false;
    if (optionsEnded) {
      name.clear();
    } else if (a.rfind("--", 0) == 0) {
      const std::size_t eq = a.find('=');
      if (eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
        inlineValue = true;
      }
    }
    if (name == "--help" || name == "-h") {
      result.help = true;
      return result;
    }
    if (name == "--version") {
      result.version = true;
      return result;
    }
    if (const OptionSpec* spec = optionsEnded ? nullptr : FindOption(name)) {
      const bool takesValue = spec->takes != nullptr;
      if (takesValue && !inlineValue) {
        if (i + 1 >= args.size()) return fail(name + " needs a value");
        value = args[++i];
      }
      if (!spec->read(o, value)) return fail(name + " takes " + spec->takes() + ", not \"" + value + "\"");
    } else if (!optionsEnded && a.rfind("-", 0) == 0 && a != "-") {
      return fail("unknown option " + a);
    } else {
      if (!o.document.empty()) return fail("only one document, not also \"" + a + "\"");
      o.document = a;
    }
  }
  if (o.document.empty() && o.decays.empty()) return fail("no document given (nor any --decay)");
  if (!o.irfs.empty() && o.decays.empty()) return fail("--irf needs --decay");
  if (o.irfs.size() > 1 && o.irfs.size() != o.decays.size())
    return fail("give one --irf for every decay or one per --decay (" + std::to_string(o.irfs.size()) +
                " for " + std::to_string(o.decays.size()) + ")");
  if (o.fitDecays && o.decays.empty() && !o.document.ends_with(".mrlz"))
    return fail("--fit-decays needs --decay or a project file (.mrlz)");
  if (o.globalFit && o.decays.empty() && !o.document.ends_with(".mrlz"))
    return fail("--global-fit needs --decay or a project file (.mrlz)");
  if (o.compareRaw && o.decays.empty() && !o.document.ends_with(".mrlz"))
    return fail("--compare raw needs --decay or a project file (.mrlz)");
  result.options = std::move(o);
  return result;
}

std::optional<double> DecimalNumber(std::string_view text) {
  if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
    return std::nullopt;
  double x = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// What the statistics of a fit hold, for the help.
constexpr char kStatisticsHelp[] =
    R"HELP(Statistics of a fit (after its report in the text output; "statistics" in
JSON, null for the calculation commands), at the fit's final constants:
  "n"             residuals the fit minimised (decay: every fitted point of
                  columns 2..; Stern-Volmer: the data points)
  "p"             free constants (a fixed one is not free)
  "dof"           n - p
  "sse"           S, the residual sum of squares the fit minimised
  "reduced_chi2"  S / dof
  "aic", "aicc", "bic"
                  n ln(S/n) + 2p; aic + 2p(p+1)/(n-p-1); n ln(S/n) + p ln n
  "runs", "runs_p"
                  runs of equal sign among the residuals in data order, and
                  the two-sided p-value of that many runs
  "parameters"    [{"name", "value", "stderr", "ci95": [low, high],
                  "profile95": [low, high] or null}]: names as the report
                  writes them, values in the units of the result table;
                  stderr from s² (JᵀJ)⁻¹, ci95 = value ± t(0.975, dof)·stderr;
                  profile95 (with --profile) where S re-minimised over the
                  others stays below S (1 + F(0.95; 1, dof)/dof), an end that
                  reaches a range limit of the solver null
  "correlation"   the constants' correlation matrix
  "warnings"      short sentences: a constant at a range limit, R2 below 0,
                  the iteration limit reached, JᵀJ singular, a standard error
                  larger than its constant, a correlation beyond 0.99
A value that does not exist (dof <= 0, S = 0, JᵀJ singular) is null.
)HELP";

std::string HelpText() {
  std::string out = R"HELP(Usage: morlan-batch [OPTIONS] [--] DOCUMENT.mrl
       morlan-batch [OPTIONS] [[--] DOCUMENT] --decay CONC=FILE[:CURVE] ...

Opens DOCUMENT (a .mrl document or a .mrlz project) as the desktop
program's "Open" does, reads and fits the raw decays, applies the options
below in this order, runs each --run command in the order given, and
prints what the commands showed and the result table. After "--" the next
argument is the document, even when it starts with "-".

Panel and settings (applied in this order, whatever their order here):
)HELP";
  HelpGroup(out, OptionSpec::Group::Panel);
  out += "\nRaw decays (with them DOCUMENT may be left out: the sheet then starts as at start-up):\n";
  HelpGroup(out, OptionSpec::Group::Decays);
  out += "\nCommands (repeatable, run in the order given; the first refused one ends the run):\n";
  HelpGroup(out, OptionSpec::Group::Commands);
  out += "\nOutput:\n";
  HelpGroup(out, OptionSpec::Group::Output);
  out += "\n";
  out += kStatisticsHelp;
  HelpEntry(out, "-h, --help", "this text");
  HelpEntry(out, "--version", "the program's name and version");
  out += R"HELP(
Exit status: 0 when every command ran; 1 when a command was refused, failed
or showed a message, or a file could not be read or written; 2 for a usage
error.
)HELP";
  return out;
}

std::string VersionText() { return std::string("morlan-batch ") + kVersion + "\n"; }

}  // namespace morlan::batch
