#include "workflows/read_as.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/number_text.h"

namespace morlan {
namespace {

constexpr int kLastNumberRow = 9;  // Φ
constexpr int kComponentRow = 2;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The shortest text that reads back as `x`.
std::string Shortest(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  if (x == 0) return "0";
  std::array<char, 32> buf{};
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), x).ptr;
  return std::string(buf.data(), end);
}

const char* FieldName(PanelField field) {
  switch (field) {
    case PanelField::kq1:
      return "kq1";
    case PanelField::kq2:
      return "kq2";
    case PanelField::K:
      return "K";
    case PanelField::F:
      return "F";
    case PanelField::S:
      return "s";
    case PanelField::ConcProbe:
      return "Probe";
    case PanelField::Iteration:
      return "Iteration";
    case PanelField::Tolerance:
      return "Tolerance";
    case PanelField::FitRegion:
      return "Fitting Region";
    case PanelField::Edit:
      break;
  }
  return "";
}

}  // namespace

std::optional<ReadAs> NotReadAsTyped(std::string_view text, bool integer) {
  const std::string_view t = Trimmed(text);
  if (t.empty()) return std::nullopt;
  const double number = LeadingNumber(t);
  ReadAs read{integer ? static_cast<double>(NearestInteger(number)) : number, false};
  if (IsCompleteNumber(t)) {
    if (!integer || read.value == number) return std::nullopt;
    return read;
  }
  const std::size_t comma = t.find(',');
  if (comma != std::string_view::npos && t.find(',', comma + 1) == std::string_view::npos) {
    std::string pointed(t);
    pointed[comma] = '.';
    read.decimalComma =
        IsCompleteNumber(pointed) && comma + 1 < t.size() && t[comma + 1] >= '0' && t[comma + 1] <= '9';
  }
  return read;
}

std::string ReadAsToolTip(const ReadAs& read) { return "read as " + Shortest(read.value); }

std::string ReadAsMessage(std::string_view text, const ReadAs& read) {
  const std::string_view t = Trimmed(text);
  if (read.decimalComma) return "Use a decimal point: " + std::string(t) + " is " + ReadAsToolTip(read) + ".";
  return "\"" + std::string(t) + "\" is " + ReadAsToolTip(read) + ".";
}

std::optional<ReadAs> CellReadAs(const Worksheet& ws, int row, int col) {
  if (row < 1 || row > kLastNumberRow || col < 1 || !ws.Sheet.Contains(row, col)) return std::nullopt;
  return NotReadAsTyped(ws.Sheet.TextAt(row, col), row == kComponentRow);
}

std::optional<ReadAs> FieldReadAs(const Worksheet& ws, PanelField field) {
  if (field == PanelField::Edit) return std::nullopt;
  return NotReadAsTyped(ws.panel.Text(field), field == PanelField::Iteration);
}

std::string ReadAsStatusLine(const Worksheet& ws) {
  std::string first;
  int count = 0;
  const auto note = [&](const std::string& place, std::string_view text, const ReadAs& read) {
    if (count++ == 0) first = place + ": " + ReadAsMessage(text, read);
  };
  for (int col = 1; col < ws.Sheet.Cols(); ++col)
    for (int row = 1; row <= kLastNumberRow && row < ws.Sheet.Rows(); ++row)
      if (const auto read = CellReadAs(ws, row, col))
        note("Column " + std::to_string(col) + ", " + Worksheet::RowLabels()[static_cast<std::size_t>(row)],
             ws.Sheet.TextAt(row, col), *read);
  for (int f = 0; f < kPanelFieldCount; ++f) {
    const auto field = static_cast<PanelField>(f);
    if (const auto read = FieldReadAs(ws, field)) note(FieldName(field), ws.panel.Text(field), *read);
  }
  if (count > 1)
    first += " " + std::to_string(count - 1) + (count == 2 ? " more number is" : " more numbers are") +
             " not read as typed.";
  return first;
}

}  // namespace morlan
