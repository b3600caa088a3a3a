// The options of morlan-batch and their texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model_catalogue.h"
#include "core/worksheet.h"
#include "decays/decay_file.h"
#include "document/document.h"
#include "workflows/raw_decays.h"

namespace morlan::batch {

// Exit status of morlan-batch.
enum class ExitCode : int {
  Ok = 0,       // every command ran
  Refused = 1,  // a command was refused or failed, a file could not be read or written, or
                // (--strict) a fit ended with a warning
  Usage = 2,    // the command line is wrong
};

// The analysis commands, in the menu's words.
enum class Command { Normalize, Decay, CalcDecay, SternVolmer, CalcSternVolmer };
std::string_view CommandText(Command c);
std::optional<Command> CommandFromText(std::string_view text);

// --time-scale sec|ns, --intensity-scale normal|log10, --fit-region all|threshold:
// the option index of the corresponding dialog or panel choice.
std::optional<int> TimeScaleFromText(std::string_view text);
std::string_view TimeScaleText(int index);
std::optional<int> IntensityScaleFromText(std::string_view text);
std::string_view IntensityScaleText(int index);
std::optional<int> FitRegionFromText(std::string_view text);
std::string_view FitRegionText(int index);

// --set KEY=TEXT: the parameter field of that document key.
std::optional<PanelField> FieldFromKey(std::string_view key);

// The largest --max-document-size, in MiB: a whole number that fits the
// byte count.
inline constexpr std::int64_t kLargestDocumentMiB = std::int64_t{1} << 30;

struct Options {
  std::string document;
  std::uint64_t maxDocumentBytes = kMaxDocumentBytes;  // --max-document-size
  std::optional<int> model;
  std::vector<std::pair<PanelField, std::string>> sets;
  std::optional<int> logMode;
  std::optional<int> solver;  // --solver: 0 gn, 1 lm
  std::optional<int> assessment;
  std::optional<int> timeScale;
  std::optional<int> intensityScale;
  std::optional<int> concentrationUnit;  // ConcentrationUnit
  std::optional<int> fitRegion;
  bool fixKq2 = false;
  bool fixF = false;
  std::vector<Command> runs;
  std::string savePath;
  std::string plotsDir;
  std::string tablesDir;
  std::string figuresDir;
  int figureWidth = 1600;  // pixels and resolution of --figures
  int figureHeight = 1200;
  int figureDpi = 300;
  std::string csvDir;
  bool json = false;
  std::optional<std::int64_t> timeoutSeconds;  // --timeout: a fit running longer is stopped
  bool profile = false;                        // the fit statistics also give profile-likelihood intervals
  // Estimate Initial Parameters just before the first command that
  // analyses, from that command's data.
  bool estimate = false;
  // Compare Models after the --run commands, on these data.
  std::optional<AnalysisMethod> compare;
  bool compareRaw = false;  // --compare raw: the mechanisms fitted to the raw decays

  // Raw decays: --decay CONC=FILE[:CURVE] and --irf FILE[:CURVE] in the
  // order given (one response for all decays, or one per decay).
  struct Decay {
    double concentration = 0;  // M
    CurveSpec curve;
  };
  std::vector<Decay> decays;
  std::vector<CurveSpec> irfs;
  std::optional<double> channelWidthNs;
  std::optional<double> repetitionRateMHz;
  std::optional<int> exponentials;
  std::optional<std::pair<double, double>> fitRangeNs;
  std::optional<DecayEstimator> estimator;
  bool fitDecays = false;  // fit each decay and write the fits into the sheet
  bool globalFit = false;  // the panel's model fitted to all the raw decays at once
  // --strict: a fit whose statistics carry a warning ends the run with
  // ExitCode::Refused.
  bool strict = false;
  // --models: the models --compare fits (all when absent).
  std::optional<std::vector<int>> models;
};

// A decimal number as the command line takes it for a quantity: digits
// with at most one point and an optional exponent, no sign ("0.05",
// "5e-2"); finite.
std::optional<double> DecimalNumber(std::string_view text);

// "1,2,3,12": the model numbers, each 1..13; nothing when a part is not
// one or the list is empty.
std::optional<std::vector<int>> ModelListFromText(std::string_view text);

struct ParseResult {
  std::optional<Options> options;  // empty on a usage error, --help or --version
  std::string error;               // the usage error; empty for --help and --version
  bool help = false;
  bool version = false;
};

// A whole decimal number as the command line takes it: digits only, no
// sign, blank, point or exponent ("1e1" is not 10).
std::optional<std::int64_t> WholeNumber(std::string_view text);

// Parses the arguments after the program name.
ParseResult ParseArguments(const std::vector<std::string>& args);

// The text of --help.
std::string HelpText();

// The text of --version: "morlan-batch VERSION" and a line break.
std::string VersionText();

}  // namespace morlan::batch
