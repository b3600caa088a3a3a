// The include rules of src/ against the table in ARCHITECTURE.md, and the
// checker itself on small made-up trees.
#include "layering/layering.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace morlan::test {
namespace {

namespace fs = std::filesystem;

constexpr char kHeading[] = "## Which folder may include which";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(Layering, EveryIncludeUnderSrcIsOneTheArchitectureAllows) {
  const fs::path root = MORLAN_SOURCE_DIR;
  const LayerTable table = ParseLayerTable(ReadFile(root / "ARCHITECTURE.md"), kHeading);
  ASSERT_EQ(Lines(table.errors), "");

  std::vector<std::string> broken;
  std::set<std::string> seen;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
    const std::string path = fs::relative(entry.path(), root / "src").generic_string();
    for (std::string& b : CheckIncludes(table, path, ReadFile(entry.path()))) broken.push_back(std::move(b));
    seen.insert(FolderOf(table, path));
    ++files;
  }
  EXPECT_GT(files, 50) << "src/ was not found under " << root;
  EXPECT_EQ(Lines(broken), "");
  // The table describes the tree as it is: no row for a folder that is gone.
  for (const auto& [folder, names] : table.allowed) EXPECT_TRUE(seen.contains(folder)) << folder;
}

constexpr char kTable[] = R"(# A house
## Layers
| folder | may include |
|---|---|
| `nowhere/` | `core/` |

## Which folder may include which

| folder | may include |
|---|---|
| `core/` | |
| `fitting/` | `core/` |
| `ui/` | `core/` `fitting/` `ui/surface/` `Qt` |
| `ui/surface/` | `core/` `Qt` |

## After
| `app/` | `ui/` |
)";

TEST(LayeringTable, ReadsTheRowsUnderItsHeadingOnly) {
  const LayerTable t = ParseLayerTable(kTable, kHeading);
  EXPECT_TRUE(t.errors.empty()) << Lines(t.errors);
  const std::map<std::string, std::set<std::string>> expected = {
      {"core/", {}},
      {"fitting/", {"core/"}},
      {"ui/", {"core/", "fitting/", "ui/surface/", "Qt"}},
      {"ui/surface/", {"core/", "Qt"}},
  };
  EXPECT_EQ(t.allowed, expected);
  EXPECT_EQ(FolderOf(t, "ui/surface/qimage_surface.h"), "ui/surface/");
  EXPECT_EQ(FolderOf(t, "ui/main_window.h"), "ui/");
  EXPECT_EQ(FolderOf(t, "app/desktop/main.cpp"), "");
}

TEST(LayeringTable, RefusesAMissingTableARaggedRowAndAnUnknownName) {
  EXPECT_EQ(ParseLayerTable("# Nothing here\n", kHeading).errors,
            std::vector<std::string>{"no table under \"## Which folder may include which\""});
  const LayerTable t = ParseLayerTable(
      "## Which folder may include which\n| `core/` | |\n| `fitting/` | `core/` | extra |\n"
      "| `plotting/` | `core/` `plotter/` |\n",
      kHeading);
  EXPECT_EQ(t.errors, (std::vector<std::string>{
                          "a row that is not | `folder/` | `names` |: | `fitting/` | `core/` | extra |",
                          "plotting/ may include plotter/, which is no folder of the table"}));
}

struct IncludeCase {
  const char* name;
  const char* path;
  const char* source;
  std::vector<std::string> broken;
};

class CheckedIncludes : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(CheckedIncludes, ReportEveryEdgeTheTableDoesNotAllow) {
  const LayerTable t = ParseLayerTable(kTable, kHeading);
  EXPECT_EQ(CheckIncludes(t, GetParam().path, GetParam().source), GetParam().broken);
}

INSTANTIATE_TEST_SUITE_P(
    Layering, CheckedIncludes,
    ::testing::Values(
        // Allowed: its own folder, a neighbour named without a folder, a
        // lower folder, the standard library, Qt where the table says so.
        IncludeCase{"AllowedOnes",
                    "ui/main_window.cpp",
                    "#include \"ui/main_window.h\"\n#include \"grid_model.h\"\n#include \"fitting/x.h\"\n"
                    "#include <vector>\n#include <QWidget>\n#  include <QtCore/QString>\n",
                    {}},
        // Upward, and Qt below the Qt layer.
        IncludeCase{
            "UpwardAndQtBelowTheQtLayer",
            "fitting/gauss_newton.cpp",
            "#include \"fitting/gauss_newton.h\"\n#include \"ui/main_window.h\"\n#include <QString>\n",
            {"src/fitting/gauss_newton.cpp includes \"ui/main_window.h\": fitting/ may not include ui/",
             "src/fitting/gauss_newton.cpp includes <QString>: fitting/ may not include Qt"}},
        // A subfolder keeps its own row: what ui/ may include, ui/surface/
        // may not.
        IncludeCase{
            "ASubfolderKeepsItsOwnRow",
            "ui/surface/qimage_surface.cpp",
            "#include \"fitting/x.h\"\n#include \"ui/main_window.h\"\n",
            {"src/ui/surface/qimage_surface.cpp includes \"fitting/x.h\": ui/surface/ may not include "
             "fitting/",
             "src/ui/surface/qimage_surface.cpp includes \"ui/main_window.h\": ui/surface/ may not "
             "include ui/"}},
        // A commented-out include is no include; a header in no folder of
        // the table is reported.
        IncludeCase{"CommentsAndUnknownFolders",
                    "core/worksheet.h",
                    "// #include \"ui/main_window.h\"\n#include \"extra/thing.h\"\n",
                    {"src/core/worksheet.h includes \"extra/thing.h\", which is in no folder of the table"}},
        // A file in a folder the table does not know.
        IncludeCase{"AFileInAnUnknownFolder",
                    "app/desktop/main.cpp",
                    "#include <QApplication>\n",
                    {"src/app/desktop/main.cpp is in no folder of the table"}}),
    [](const ::testing::TestParamInfo<IncludeCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace morlan::test
