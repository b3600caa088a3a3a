// The include rules of src/: which folder may include which, as the table
// in ARCHITECTURE.md gives them, and the check of a file's includes
// against them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morlan::test {

// Qt's headers (<QString>, <QtCore/...>) as one name of the table.
inline constexpr char kQt[] = "Qt";

// Folder under src/ ("ui/surface/") to the names it may include besides its
// own headers: other folders and kQt.
struct LayerTable {
  std::map<std::string, std::set<std::string>> allowed;
  std::vector<std::string> errors;  // what made a row unreadable
};

// Reads the table under the heading `heading` of a Markdown text: rows
// "| `folder/` | `other/` `Qt` |" (the second cell may be empty). An allowed
// name that is no folder of the table, or a missing table, is an error.
LayerTable ParseLayerTable(std::string_view markdown, std::string_view heading);

// The table's folder that holds `path` (relative to src/): the longest one
// it starts with; empty when none does.
std::string FolderOf(const LayerTable& table, std::string_view path);

// Every rule that the file `path` (relative to src/) with the text `source`
// breaks, one line each.
std::vector<std::string> CheckIncludes(const LayerTable& table, std::string_view path,
                                       std::string_view source);

}  // namespace morlan::test
