#include "app/batch/batch_options.h"

#include <array>

#include "core/number_text.h"

namespace morlan::batch {
namespace {

constexpr std::array<std::pair<Command, std::string_view>, 5> kCommands = {{
    {Command::Normalize, "normalize"},
    {Command::Decay, "decay"},
    {Command::CalcDecay, "calc-decay"},
    {Command::SternVolmer, "sv"},
    {Command::CalcSternVolmer, "calc-sv"},
}};

constexpr std::array<std::pair<PanelField, std::string_view>, 9> kKeys = {{
    {PanelField::kq1, "kq1"},
    {PanelField::kq2, "kq2"},
    {PanelField::K, "K"},
    {PanelField::F, "F"},
    {PanelField::ConcProbe, "Cp"},
    {PanelField::S, "s"},
    {PanelField::Iteration, "Iteration"},
    {PanelField::Tolerance, "residual"},
    {PanelField::FitRegion, "FitRegion"},
}};

constexpr std::array<std::string_view, 2> kTimeScales = {"sec", "ns"};
constexpr std::array<std::string_view, 2> kIntensityScales = {"normal", "log10"};
constexpr std::array<std::string_view, 2> kFitRegions = {"all", "threshold"};

std::optional<int> IndexOf(const std::array<std::string_view, 2>& names, std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return static_cast<int>(i);
  return std::nullopt;
}

std::string_view NameOf(const std::array<std::string_view, 2>& names, int index) {
  return index >= 0 && index < 2 ? names[static_cast<std::size_t>(index)] : std::string_view();
}

std::optional<int> ZeroOrOne(std::string_view text) {
  if (text == "0") return 0;
  if (text == "1") return 1;
  return std::nullopt;
}

}  // namespace

std::string_view CommandText(Command c) {
  for (const auto& [command, text] : kCommands)
    if (command == c) return text;
  return {};
}

std::optional<Command> CommandFromText(std::string_view text) {
  for (const auto& [command, name] : kCommands)
    if (name == text) return command;
  return std::nullopt;
}

std::optional<int> TimeScaleFromText(std::string_view text) { return IndexOf(kTimeScales, text); }
std::string_view TimeScaleText(int index) { return NameOf(kTimeScales, index); }
std::optional<int> IntensityScaleFromText(std::string_view text) { return IndexOf(kIntensityScales, text); }
std::string_view IntensityScaleText(int index) { return NameOf(kIntensityScales, index); }
std::optional<int> FitRegionFromText(std::string_view text) { return IndexOf(kFitRegions, text); }
std::string_view FitRegionText(int index) { return NameOf(kFitRegions, index); }

std::optional<PanelField> FieldFromKey(std::string_view key) {
  for (const auto& [field, name] : kKeys)
    if (name == key) return field;
  return std::nullopt;
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  Options o;
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Options that take a value accept "--opt VALUE" and "--opt=VALUE".
    std::string name = a, value;
    bool inlineValue = false;
    if (a.rfind("--", 0) == 0) {
      const std::size_t eq = a.find('=');
      if (eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
        inlineValue = true;
      }
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (name == "--help" || name == "-h") {
      result.help = true;
      return result;
    }
    if (name == "--json") {
      o.json = true;
    } else if (name == "--profile") {
      o.profile = true;
    } else if (name == "--fix-kq2") {
      o.fixKq2 = true;
    } else if (name == "--fix-f") {
      o.fixF = true;
    } else if (name == "--model" || name == "--set" || name == "--logmode" || name == "--assessment" ||
               name == "--time-scale" || name == "--intensity-scale" || name == "--fit-region" ||
               name == "--run" || name == "--save" || name == "--plots" || name == "--tables") {
      if (!takeValue()) return fail(name + " needs a value");
      if (name == "--model") {
        const double m = LeadingNumber(value);
        if (!IsCompleteNumber(value) || m != NearestInteger(m) || m < 1 || m > kModelCount)
          return fail("--model takes a model number from 1 to 13, not \"" + value + "\"");
        o.model = NearestInteger(m);
      } else if (name == "--set") {
        const std::size_t eq = value.find('=');
        const auto field = eq == std::string::npos ? std::nullopt : FieldFromKey(value.substr(0, eq));
        if (!field)
          return fail(
              "--set takes KEY=TEXT with KEY one of kq1, kq2, K, F, Cp, s, Iteration, residual, "
              "FitRegion, not \"" +
              value + "\"");
        o.sets.emplace_back(*field, value.substr(eq + 1));
      } else if (name == "--logmode" || name == "--assessment") {
        const auto v = ZeroOrOne(value);
        if (!v) return fail(name + " takes 0 or 1, not \"" + value + "\"");
        (name == "--logmode" ? o.logMode : o.assessment) = v;
      } else if (name == "--time-scale") {
        o.timeScale = TimeScaleFromText(value);
        if (!o.timeScale) return fail("--time-scale takes sec or ns, not \"" + value + "\"");
      } else if (name == "--intensity-scale") {
        o.intensityScale = IntensityScaleFromText(value);
        if (!o.intensityScale) return fail("--intensity-scale takes normal or log10, not \"" + value + "\"");
      } else if (name == "--fit-region") {
        o.fitRegion = FitRegionFromText(value);
        if (!o.fitRegion) return fail("--fit-region takes all or threshold, not \"" + value + "\"");
      } else if (name == "--run") {
        const auto c = CommandFromText(value);
        if (!c) return fail("--run takes normalize, decay, calc-decay, sv or calc-sv, not \"" + value + "\"");
        o.runs.push_back(*c);
      } else if (name == "--save") {
        o.savePath = value;
      } else if (name == "--plots") {
        o.plotsDir = value;
      } else {
        o.tablesDir = value;
      }
    } else if (a.rfind("-", 0) == 0 && a != "-") {
      return fail("unknown option " + a);
    } else {
      if (!o.document.empty()) return fail("only one document, not also \"" + a + "\"");
      o.document = a;
    }
  }
  if (o.document.empty()) return fail("no document given");
  result.options = std::move(o);
  return result;
}

std::string HelpText() {
  return R"HELP(Usage: morlan-batch [OPTIONS] DOCUMENT.mrl

Opens DOCUMENT as the desktop program's "Open" does, applies the options
below in this order, runs each --run command in the order given, and
prints what the commands showed and the result table.

Panel and settings (applied in this order, whatever their order here):
  --model N               select model N (1..13)
  --set KEY=TEXT          set a parameter field as typed; KEY is one of
                          kq1, kq2, K, F, Cp, s, Iteration, residual, FitRegion
  --logmode 0|1           Gauss-Newton in normal (0) or log mode (1)
  --assessment 0|1        result column 6 shows R2 (0) or Se (1)
  --time-scale sec|ns     time unit of the decay tables
  --intensity-scale normal|log10
                          intensity scale of the decay tables
  --fit-region all|threshold
                          fit all curve points, or down to the FitRegion level
  --fix-kq2               tick "Fix kq2 value (Stern-Volmer Only)"
  --fix-f                 tick "Fix F value"

Commands (repeatable, run in the order given; the first refused one ends the run):
  --run normalize         Normalization
  --run decay             Decay Curve Analysis
  --run calc-decay        Calc Decay Curve with input param.
  --run sv                Stern-Volmer Analysis
  --run calc-sv           Calc Stern-Volmer with Input param.

Output:
  --save OUT.mrl          save the document afterwards
  --plots DIR             write each plot window shown as DIR/Graph1.png, .svg, ...
  --tables DIR            write each table window shown as DIR/SpreadSheet1.tsv, ...
  --json                  print one JSON object instead of text:
                          {"messages": [...], "runs": [{"command", "report",
                          "iterations", "status", "statistics"}], "results":
                          [{"row", "Method", "Model", "KorF", "Kq1", "Kq2", "Kq22",
                          "R2", "Se", "Error", "R"}]}
  --profile               add 95 % profile-likelihood intervals to the statistics

Statistics of a fit (after its report in the text output; "statistics" in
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
  -h, --help              this text

Exit status: 0 when every command ran; 1 when a command was refused, failed
or showed a message, or a file could not be read or written; 2 for a usage
error.
)HELP";
}

}  // namespace morlan::batch
