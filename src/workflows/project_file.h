// The project file (.mrlz): the sheet document and the raw decays together.
// A ZIP archive of
//   "document.mrl"    the .mrl document, byte for byte as Save writes it
//   "manifest.json"   file version, curves (name, file, column, concentration,
//                     channel width, repetition rate), responses, the fit
//                     settings and each curve's fit
//   "decays/NN.csv", "irfs/NN.csv"  one histogram per file: "channel,counts"
// The parts are written in that order with a fixed time stamp, so the same
// state gives the same bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/worksheet.h"
#include "workflows/raw_decays.h"

namespace morlan {

inline constexpr char kProjectExtension[] = ".mrlz";
inline constexpr char kProjectDocumentName[] = "document.mrl";
inline constexpr char kProjectManifestName[] = "manifest.json";
inline constexpr int kProjectFileVersion = 1;
// Parts larger than this, or more than kMaxProjectBytes unpacked in all,
// are refused before they are unpacked.
inline constexpr std::size_t kMaxProjectPartBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxProjectBytes = std::size_t{1} << 30;

// True when `bytes` start as a ZIP archive does ("PK\3\4").
bool LooksLikeProject(std::string_view bytes);

// A result row the .mrl document does not keep (the fits to the raw
// decays), with the row of the result table it stands in.
struct KeptResultRow {
  int row = 0;  // 1..20
  ResultRecord record;
};

// The project's bytes from the document's bytes, the raw decays and the
// result rows the document leaves out (the manifest's "results", named only
// when there are any). Empty when the archive cannot be made (`why` says why).
std::string WriteProject(const std::string& documentBytes, const RawDecays& raw,
                         const std::vector<KeptResultRow>& rows = {}, std::string* why = nullptr);

// The raw decays as the project would keep them (manifest and histograms,
// unpacked): equal texts, equal decays.
std::string RawDecaysText(const RawDecays& raw);

struct ProjectRead {
  std::string documentBytes;  // the .mrl part, to be read as a document
  RawDecays raw;
  std::vector<KeptResultRow> rows;  // ascending rows
  std::string error;                // what is wrong, naming the part; empty when read
  bool ok() const { return error.empty(); }
};

// Reads a project from its bytes. Refused: not a ZIP archive, a part missing
// or too large, a manifest that is not JSON of this file version or lacks a
// field, a histogram that does not read back, a curve count that does not
// match its histogram, a channel width or rate not above 0, exponentials
// outside 1..3, a fit range whose end is not above its start, a result row
// outside 1..20 or named twice, a result model outside 0..13.
ProjectRead ReadProject(std::string_view bytes);

// One fit as the JSON object the manifest and morlan-batch write:
// {"concentration", "curve", "exponentials", "lifetimes" (ns), "amplitudes",
// "fractions", "shift_ns", "background", "stderr": {"lifetimes",
// "amplitudes", "shift_ns", "background"}, "deviance", "n", "p",
// "deviance_dof", "pearson_chi2r", "runs_p", "durbin_watson", "counts",
// "repetition_rate_mhz", "estimator", "warnings"}; null for what does not
// exist.
std::string DecayFitJsonText(const DecayFitRecord& fit);

}  // namespace morlan
