/*
 * Turns delimited text into one curve per count column. ReadDelimitedText looks for the first line
 * that DataSeparator can split into numbers, takes the nearest non-blank line above it as a
 * possible header, and parses the remaining rows with that one separator. The header's words, or
 * without a header the first column's own values, decide whether that column is counts, time or an
 * index. Time gives all curves their channel width; an index gives none.
 */
#include "decays/delimited_text.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "decays/text_lines.h"

namespace morlan {
namespace {

using decay_text::LineName;
using decay_text::Number;
using decay_text::Trim;

enum class Separator { Tab, Semicolon, Comma, Blanks };

const char* SeparatorText(Separator s) {
  switch (s) {
    case Separator::Tab:
      return "tabs";
    case Separator::Semicolon:
      return "semicolons";
    case Separator::Comma:
      return "commas";
    case Separator::Blanks:
      return "blanks";
  }
  return "";
}

// Empty fields between tabs, semicolons or commas are kept, so "1,,3" has three fields and Numbers
// then refuses the empty one. Runs of blanks never make an empty field.
std::vector<std::string_view> Split(std::string_view line, Separator sep) {
  std::vector<std::string_view> fields;
  line = Trim(line);
  if (sep == Separator::Blanks) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      const std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
  }
  const char c = sep == Separator::Tab ? '\t' : sep == Separator::Semicolon ? ';' : ',';
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(c, start);
    fields.push_back(Trim(line.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Many exports end every line with the separator.
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return fields;
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return line.starts_with('#') || line.starts_with('%') || line.starts_with("//");
}

// One bad field spoils the whole row. A decimal comma is allowed only under semicolons, where
// "1,5;2" gives 1.5 and 2.
std::optional<std::vector<double>> Numbers(const std::vector<std::string_view>& fields, Separator sep) {
  std::vector<double> values;
  for (std::string_view f : fields) {
    const auto v = Number(f, sep == Separator::Semicolon);
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  return values;
}

// The separator under which `line` is a row of numbers, trying tabs,
// semicolons, commas, then blanks.
std::optional<Separator> DataSeparator(std::string_view line) {
  if (Trim(line).empty() || IsComment(line)) return std::nullopt;
  const std::pair<Separator, char> tried[] = {
      {Separator::Tab, '\t'}, {Separator::Semicolon, ';'}, {Separator::Comma, ','}, {Separator::Blanks, ' '}};
  for (const auto& [sep, c] : tried) {
    // A separator that does not occur is skipped; otherwise a lone "42" would pass as a single tab
    // field. Blanks need no such test and take it.
    if (sep != Separator::Blanks && Trim(line).find(c) == std::string_view::npos) continue;
    if (Numbers(Split(line, sep), sep)) return sep;
  }
  return std::nullopt;
}

// The header's names; under blanks a "(unit)" or "[unit]" word belongs to
// the name before it.
std::vector<std::string> HeaderNames(std::string_view line, Separator sep) {
  line = Trim(line);
  for (const char* mark : {"#", "%", "//"})
    if (line.starts_with(mark)) {
      line.remove_prefix(std::string_view(mark).size());
      break;
    }
  std::vector<std::string> names;
  for (std::string_view f : Split(line, sep)) {
    // "Time (ns) Counts" splits into three words but must give two names, "Time (ns)" and
    // "Counts", to match two columns.
    if (sep == Separator::Blanks && !names.empty() && (f.starts_with('(') || f.starts_with('[')))
      names.back() += " " + std::string(f);
    else
      names.emplace_back(f);
  }
  return names;
}

// The words of a name: runs of letters (any byte above 127 counts as one,
// so "µs" is a word), in lower case.
std::vector<std::string> Words(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : name) {
    // isalpha and tolower need a value in unsigned char range; a plain char above 127 can be
    // negative.
    const auto u = static_cast<unsigned char>(ch);
    if (std::isalpha(u) || u > 127) {
      word += static_cast<char>(std::tolower(u));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Nanoseconds per unit of a time word; nothing for any other word.
std::optional<double> UnitNs(const std::string& w) {
  if (w == "ns") return 1.0;
  if (w == "ps") return 1e-3;
  // The micro sign (U+00B5) and the Greek mu (U+03BC) look alike but differ in UTF-8, so both
  // spellings are listed.
  if (w == "us" || w == "\xC2\xB5s" || w == "\xCE\xBCs") return 1e3;
  if (w == "s" || w == "sec") return 1e9;
  return std::nullopt;
}

enum class FirstColumn { Counts, Time, Index };

// The default, Counts, keeps the first column as a curve. unitNs matters only for Time.
struct FirstColumnKind {
  FirstColumn kind = FirstColumn::Counts;
  double unitNs = 1;
};

// Index words are tested first and only as the leading word. "t" also counts only in front, while
// "time" or a unit may stand anywhere, and the first unit found wins. "Time [ps]" becomes Time
// with 0.001 ns per unit.
FirstColumnKind FromHeader(const std::string& name) {
  const std::vector<std::string> words = Words(name);
  if (words.empty()) return {};
  for (const char* index : {"channel", "channels", "chn", "ch", "bin", "bins", "index"})
    if (words.front() == index) return {FirstColumn::Index, 1};
  bool time = words.front() == "t";
  std::optional<double> unit;
  for (const std::string& w : words) {
    if (w == "time") time = true;
    if (!unit) unit = UnitNs(w);
  }
  if (!time && !unit) return {};
  return {FirstColumn::Time, unit.value_or(1.0)};
}

bool RisesEvenly(const std::vector<double>& t) {
  if (t.size() < 2) return false;
  // The step is the mean over the whole column, and each value is held against the ideal line from
  // the first one, so small deviations cannot add up. 0, 1.04, 2 passes with step 1; 0, 1.06, 2
  // does not.
  const double step = (t.back() - t.front()) / static_cast<double>(t.size() - 1);
  if (!(step > 0) || !std::isfinite(step)) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (std::fabs(t[i] - (t.front() + static_cast<double>(i) * step)) > 0.05 * step) return false;
  return true;
}

// Exact comparison is fine here because whole numbers of this size are exact in a double.
bool ChannelNumbers(const std::vector<double>& t) {
  if (t.empty() || (t.front() != 0 && t.front() != 1)) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] != t.front() + static_cast<double>(i)) return false;
  return true;
}

}  // namespace

DecayRead ReadDelimitedText(std::string_view bytes, const std::string& file) {
  const std::vector<std::string_view> lines = decay_text::Lines(bytes);
  std::size_t first = 0;
  std::optional<Separator> sep;
  for (; first < lines.size() && !sep; ++first) sep = DataSeparator(lines[first]);
  if (!sep) return DecayRefusal(file, "", "no line of numbers (expected columns of counts)");
  // The loop steps once more after finding the separator, so this goes back to the first data
  // line.
  --first;

  const std::size_t columns = Split(lines[first], *sep).size();
  std::vector<std::string> names;
  // Only the nearest non-blank line is tried. If its names do not match the columns, the file
  // counts as having no header and the search stops.
  for (std::size_t i = first; i-- > 0;) {
    if (Trim(lines[i]).empty()) continue;
    names = HeaderNames(lines[i], *sep);
    if (names.size() != columns) names.clear();
    break;
  }

  std::vector<std::vector<double>> values(columns);
  std::vector<std::size_t> lineOf;  // the line of each row, for refusals
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (Trim(lines[i]).empty() || IsComment(lines[i])) continue;
    const std::vector<std::string_view> fields = Split(lines[i], *sep);
    const auto row = fields.size() == columns ? Numbers(fields, *sep) : std::nullopt;
    if (!row)
      return DecayRefusal(file, LineName(i),
                          "expected " + std::to_string(columns) + (columns == 1 ? " number" : " numbers") +
                              (columns == 1 ? "" : std::string(" separated by ") + SeparatorText(*sep)));
    for (std::size_t c = 0; c < columns; ++c) values[c].push_back((*row)[c]);
    lineOf.push_back(i);
  }

  FirstColumnKind first_column;
  // A header settles the matter alone: a column headed "Counts" stays counts even if it rises
  // evenly. Without one, a single column is always counts.
  if (!names.empty())
    first_column = FromHeader(names.front());
  else if (columns >= 2 && RisesEvenly(values.front()))
    first_column = {ChannelNumbers(values.front()) ? FirstColumn::Index : FirstColumn::Time, 1};

  std::optional<double> widthNs;
  if (first_column.kind == FirstColumn::Time) {
    // Needed for a column the header calls time; it also refuses a single row, so the division
    // below never has a zero divisor.
    if (!RisesEvenly(values.front()))
      return DecayRefusal(file, LineName(lineOf.front()),
                          "the time column does not rise in equal steps (expected one time per channel)");
    const std::vector<double>& t = values.front();
    // Times 0, 4, 8 under "Time [ps]" give 8 / 2 * 0.001 = 0.004 ns. The unit can push a valid
    // step to zero or infinity, hence the second test.
    widthNs = (t.back() - t.front()) / static_cast<double>(t.size() - 1) * first_column.unitNs;
    if (!(*widthNs > 0) || !std::isfinite(*widthNs))
      return DecayRefusal(file, LineName(lineOf.front()),
                          "expected a channel width above 0 that is a number");
  }
  const std::size_t firstCounts = first_column.kind == FirstColumn::Counts ? 0 : 1;
  if (firstCounts >= columns)
    return DecayRefusal(file, LineName(lineOf.front()), "expected a column of counts after the time column");

  DecayRead read;
  for (std::size_t c = firstCounts; c < columns; ++c) {
    for (std::size_t k = 0; k < values[c].size(); ++k)
      if (values[c][k] < 0)
        return DecayRefusal(file, LineName(lineOf[k]),
                            "column " + std::to_string(c + 1) + ": a count cannot be negative");
    DecayCurve curve;
    // Numbers count the file's columns, the dropped axis included, so the first curve after a time
    // column is "2".
    curve.number = std::to_string(c + 1);
    curve.name = file + ":" + (names.empty() || names[c].empty() ? curve.number : names[c]);
    // The column is moved out only after its negative test has passed, and is not read again.
    curve.counts = std::move(values[c]);
    curve.channelWidthNs = widthNs;
    read.curves.push_back(std::move(curve));
  }
  return read;
}

}  // namespace morlan
