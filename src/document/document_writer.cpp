#include <algorithm>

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

}  // namespace

std::string WriteDocument(const Worksheet& ws) {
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

  const int last = std::min(ws.ResultRowEnd - 1, kMaxResults);
  for (int i = 1; i <= last; ++i) ResultLine(out, ws.Results[static_cast<std::size_t>(i)]);
  return out;
}

}  // namespace morlan
