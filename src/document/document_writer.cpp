#include <algorithm>
#include <limits>
#include <vector>

#include "core/number_pattern.h"
#include "core/number_text.h"
#include "document/document.h"

namespace morlan {
namespace {

constexpr char kLineEnd[] = "\r\n";

// A numeric key value: the sign blank (or "-"), the digits and a blank.
std::string NumericValue(std::int32_t n) { return SignBlankText(n) + " "; }

void TextKeyLine(std::string& out, const Worksheet& ws, std::size_t index) {
  const TextKey& k = kTextKeys[index];
  out += k.key;
  out += '=';
  out += ws.panel.Text(k.field);
  out += kLineEnd;
}

void NumericKeyLine(std::string& out, const char* key, std::int32_t value) {
  out += key;
  out += '=';
  out += NumericValue(value);
  out += kLineEnd;
}

void ResultLine(std::string& out, const ResultRecord& r) {
  const std::string fields[] = {
      r.Method,
      std::to_string(r.Model),
      FormatNumber(r.KorF, "0.000e+00"),
      FormatNumber(r.Kq1, "0.000e+00"),
      FormatNumber(r.Kq2, "0.000e+00"),
      FormatNumber(r.Kq22, "0.000e+00"),
      FormatNumber(r.Se, "####0.0##"),
      r.Error,
      FormatNumber(r.R, "##0.0#"),
      FormatNumber(r.R2, "0.00000#"),
  };
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += '\t';
    out += f;
    first = false;
  }
  out += kLineEnd;
}

// The result rows in use that `keep` keeps, in their order.
std::vector<const ResultRecord*> KeptResults(const Worksheet& ws, const ResultRowFilter& keep) {
  std::vector<const ResultRecord*> rows;
  const int last = std::min(ws.ResultRowEnd - 1, kMaxResults);
  for (int i = 1; i <= last; ++i) {
    const ResultRecord& r = ws.Results[static_cast<std::size_t>(i)];
    if (!keep || keep(r)) rows.push_back(&r);
  }
  return rows;
}

}  // namespace

std::string WriteDocument(const Worksheet& ws, const ResultRowFilter& keep) {
  std::string out;
  out += kDocumentSignature;
  out += kLineEnd;
  // kq1 .. residual, then Model, then FitRegion.
  for (std::size_t i = 0; i < 8; ++i) TextKeyLine(out, ws, i);
  NumericKeyLine(out, "Model", ws.Model);
  TextKeyLine(out, ws, 8);
  NumericKeyLine(out, "Rows", ws.Sheet.Rows());
  NumericKeyLine(out, "Cols", ws.Sheet.Cols());
  NumericKeyLine(out, "logmode", ws.settings.LogMode);
  NumericKeyLine(out, "Assessmentmode", ws.settings.AssessmentMode);
  out += kTableMarker;
  out += kLineEnd;

  const TextGrid& sheet = ws.Sheet;
  for (int r = 1; r < sheet.Rows(); ++r) {
    for (int c = 1; c < sheet.Cols(); ++c) {
      if (c > 1) out += '\t';
      out += sheet.TextAt(r, c);
    }
    out += kLineEnd;
  }

  for (const ResultRecord* r : KeptResults(ws, keep)) ResultLine(out, *r);
  return out;
}

std::optional<std::string> CheckDocumentFile(const Worksheet& ws, const std::string& path,
                                             const ResultRowFilter& keep) {
  const TextGrid& sheet = ws.Sheet;
  // Whatever its size: the size is the writer's to choose, not Open's limit.
  const ReadResult read =
      ReadDocumentFile(path, sheet.Rows(), sheet.Cols(), std::numeric_limits<std::uint64_t>::max());
  if (!read.document) return "it could not be opened again (" + read.error.what + ")";
  const Document& doc = *read.document;
  const auto differs = [](const std::string& what) { return "it would open again with a different " + what; };

  for (const TextKey& k : kTextKeys)
    if (doc.Texts[static_cast<std::size_t>(k.field)] != ws.panel.Text(k.field))
      return differs(std::string("text of ") + k.key);
  if (doc.Model != ws.Model) return differs("model");
  if (doc.Rows != sheet.Rows() || doc.Cols != sheet.Cols()) return differs("size of the data sheet");
  if (doc.LogMode != ws.settings.LogMode || doc.AssessmentMode != ws.settings.AssessmentMode)
    return differs("output setting");
  if (doc.Sheet.size() != static_cast<std::size_t>(sheet.Rows() - 1)) return differs("number of sheet rows");
  for (int r = 1; r < sheet.Rows(); ++r) {
    const auto& fields = doc.Sheet[static_cast<std::size_t>(r - 1)];
    for (int c = 1; c < sheet.Cols(); ++c) {
      const auto i = static_cast<std::size_t>(c - 1);
      if (i >= fields.size() || fields[i] != sheet.TextAt(r, c))
        return differs("cell (" + std::to_string(r) + ", " + std::to_string(c) + ")");
    }
  }
  const std::vector<const ResultRecord*> kept = KeptResults(ws, keep);
  if (doc.Results.size() != kept.size()) return differs("number of results");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    std::string written, reread;
    ResultLine(written, *kept[i]);
    ResultLine(reread, doc.Results[i]);
    if (written != reread) return differs("result row " + std::to_string(i + 1));
  }
  return std::nullopt;
}

}  // namespace morlan
