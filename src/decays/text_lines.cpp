/*
 * Splits bytes into lines and parses numbers independently of the locale. Lines and Trim return
 * views into the caller's bytes, which must outlive them.
 */
#include "decays/text_lines.h"

#include <charconv>
#include <cmath>
#include <string>

namespace morlan::decay_text {

// Blank lines are kept so that an index matches the line number LineName reports. A final LF adds
// no extra line: "a\n\nb\n" gives three.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<double> Number(std::string_view s, bool decimalComma) {
  s = Trim(s);
  // from_chars refuses a leading "+", so one is removed here; "++5" still fails.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  // from_chars takes "inf" and "nan": a count or a time never is one.
  const char lead = s.front() == '-' && s.size() > 1 ? s[1] : s.front();
  if (!(lead == '.' || lead == ',' || (lead >= '0' && lead <= '9'))) return std::nullopt;
  std::string text(s);
  if (decimalComma)
    for (char& c : text)
      if (c == ',') c = '.';
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12ms" fails, and so does "1,2,3" with a decimal comma, since
  // parsing stops after "1.2".
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string LineName(std::size_t index0) { return "line " + std::to_string(index0 + 1); }

}  // namespace morlan::decay_text
