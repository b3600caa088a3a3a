#include "layering/layering.h"

#include <cctype>
#include <optional>
#include <sstream>

namespace morlan::test {
namespace {

std::vector<std::string> BacktickedNames(std::string_view cell) {
  std::vector<std::string> names;
  for (std::size_t open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open)) {
    const std::size_t close = cell.find('`', open + 1);
    if (close == std::string_view::npos) break;
    names.emplace_back(cell.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return names;
}

std::vector<std::string_view> Cells(std::string_view row) {
  std::vector<std::string_view> cells;
  std::size_t start = row.find('|');
  while (start != std::string_view::npos) {
    const std::size_t end = row.find('|', start + 1);
    if (end == std::string_view::npos) break;
    cells.push_back(row.substr(start + 1, end - start - 1));
    start = end;
  }
  return cells;
}

struct Include {
  char open;           // '<' or '"'
  std::string header;  // between the delimiters
};

// The include a line makes, if it makes one: `#`, blanks, `include`,
// blanks, then <header> or "header".
std::optional<Include> IncludeOf(std::string_view line) {
  const auto skipBlanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipBlanks();
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  skipBlanks();
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(7);
  skipBlanks();
  if (line.empty() || (line.front() != '<' && line.front() != '"')) return std::nullopt;
  const char open = line.front();
  const std::size_t close = line.find(open == '<' ? '>' : '"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  return Include{open, std::string(line.substr(1, close - 1))};
}

}  // namespace

LayerTable ParseLayerTable(std::string_view markdown, std::string_view heading) {
  LayerTable table;
  std::istringstream lines{std::string(markdown)};
  std::string line;
  bool inSection = false, sawRow = false;
  while (std::getline(lines, line)) {
    if (line.rfind("#", 0) == 0) {
      if (inSection) break;
      inSection = line == heading;
      continue;
    }
    if (!inSection || line.rfind("|", 0) != 0) continue;
    const std::vector<std::string_view> cells = Cells(line);
    const std::vector<std::string> folder =
        cells.empty() ? std::vector<std::string>{} : BacktickedNames(cells[0]);
    if (folder.empty()) continue;  // the header row and the rule under it
    if (cells.size() != 2 || folder.size() != 1 || !folder[0].ends_with('/')) {
      table.errors.push_back("a row that is not | `folder/` | `names` |: " + line);
      continue;
    }
    sawRow = true;
    for (std::string& name : BacktickedNames(cells[1])) table.allowed[folder[0]].insert(std::move(name));
    table.allowed[folder[0]];  // a folder that may include nothing else
  }
  if (!sawRow) table.errors.push_back("no table under \"" + std::string(heading) + "\"");
  for (const auto& [folder, names] : table.allowed)
    for (const std::string& name : names)
      if (name != kQt && !table.allowed.contains(name))
        table.errors.push_back(folder + " may include " + name + ", which is no folder of the table");
  return table;
}

std::string FolderOf(const LayerTable& table, std::string_view path) {
  std::string best;
  for (const auto& entry : table.allowed)
    if (path.starts_with(entry.first) && entry.first.size() > best.size()) best = entry.first;
  return best;
}

std::vector<std::string> CheckIncludes(const LayerTable& table, std::string_view path,
                                       std::string_view source) {
  std::vector<std::string> broken;
  const std::string file = "src/" + std::string(path);
  const std::string folder = FolderOf(table, path);
  if (folder.empty()) {
    broken.push_back(file + " is in no folder of the table");
    return broken;
  }
  const std::string dir(path.substr(0, path.rfind('/') + 1));
  std::istringstream lines{std::string(source)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::optional<Include> include = IncludeOf(line);
    if (!include) continue;
    const std::string& header = include->header;
    std::string target;
    if (include->open == '<') {
      // Of the system's headers only Qt's are ruled: everything else may use
      // the standard library and the Debian libraries the build links.
      if (header.size() < 2 || header[0] != 'Q' ||
          !(std::isupper(static_cast<unsigned char>(header[1])) || header[1] == 't'))
        continue;
      target = kQt;
    } else {
      // A header named without a folder is the including file's neighbour.
      target = FolderOf(table, header.find('/') == std::string::npos ? dir + header : header);
      if (target.empty()) {
        broken.push_back(file + " includes \"" + header + "\", which is in no folder of the table");
        continue;
      }
    }
    if (target != folder && !table.allowed.at(folder).contains(target))
      broken.push_back(file + " includes " +
                       (include->open == '<' ? "<" + header + ">" : '"' + header + '"') + ": " + folder +
                       " may not include " + target);
  }
  return broken;
}

}  // namespace morlan::test
