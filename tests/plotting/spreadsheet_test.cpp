#include "plotting/spreadsheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/csv_reader.h"
#include "support/file_bytes.h"
#include "support/recording_platform.h"

namespace morlan {
namespace {

struct SpreadSheetFixture : ::testing::Test {
  RecordingWindow window;
  MemoryClipboard clipboard;
  SpreadSheet sheet{window, clipboard};

  void Put(int column, int row, const std::string& text) {
    sheet.Locate(column, row);
    sheet.Value(text);
  }
  void Shape(int rows, int cols) {
    sheet.Rows(rows);
    sheet.Cols(cols);
  }
};

std::string ReadFile(const std::filesystem::path& path) { return morlan::test::FileBytes(path); }

using SpreadSheetCopy = SpreadSheetFixture;

TEST_F(SpreadSheetCopy, TakesTheHeaderRowAndEveryRowUpToTheFirstEmptyLabel) {
  Shape(51, 4);
  // std::string on the left: GCC 12 at -O2 falsely warns (-Wrestrict) on "literal" + std::string&&.
  for (int c = 1; c <= 3; ++c) Put(c, 0, std::string("Q") + std::to_string(c));
  for (int r = 1; r <= 50; ++r)
    for (int c = 0; c <= 3; ++c) Put(c, r, std::to_string(r * 10 + c));
  const std::string t = sheet.CopyText();
  EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), 51);
  EXPECT_EQ(t.find('\n'), std::string::npos);
  EXPECT_EQ(t.substr(0, 10), "\tQ1\tQ2\tQ3\r");
  EXPECT_EQ(t.substr(t.size() - 17), "\r500\t501\t502\t503\r");
}

TEST_F(SpreadSheetCopy, StartsWithABareCrWhenTheHeaderRowIsEmpty) {
  Shape(3, 2);
  Put(0, 1, "0");
  Put(1, 1, "1.");
  Put(0, 2, "1.e-2");
  Put(1, 2, "1.5e+0");
  EXPECT_EQ(sheet.CopyText(), "\r0\t1.\r1.e-2\t1.5e+0\r");
}

TEST_F(SpreadSheetCopy, GivesASingleCrForAnEmptyTable) { EXPECT_EQ(sheet.CopyText(), "\r"); }

TEST_F(SpreadSheetCopy, CutsARowAtItsFirstEmptyCell) {
  Shape(2, 5);
  Put(0, 1, "a");
  Put(1, 1, "b");
  Put(3, 1, "d");
  Put(4, 1, "e");
  EXPECT_EQ(sheet.CopyText(), "\ra\tb\r");
}

TEST_F(SpreadSheetCopy, PutsTheTextOnTheClipboard) {
  Shape(2, 2);
  Put(0, 1, "x");
  sheet.Copy_Acc_Click();
  EXPECT_EQ(clipboard.clears, 1);
  EXPECT_EQ(clipboard.text, "\rx\r");
}

TEST_F(SpreadSheetCopy, StopsAtTheEdgeOfAFullStore) {
  Shape(SpreadSheet::kStoreRows, SpreadSheet::kStoreCols);
  for (int r = 0; r < SpreadSheet::kStoreRows; ++r)
    for (int c = 0; c < SpreadSheet::kStoreCols; ++c) Put(c, r, "1");
  const std::string t = sheet.CopyText();
  EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), SpreadSheet::kStoreRows);
  EXPECT_EQ(std::count(t.begin(), t.end(), '\t'), SpreadSheet::kStoreRows * (SpreadSheet::kStoreCols - 1));
}

using SpreadSheetStore = SpreadSheetFixture;

TEST_F(SpreadSheetStore, WritesBothTheGridAndTheStore) {
  Shape(3, 3);
  Put(2, 1, "t");
  EXPECT_EQ(sheet.StoredText(1, 2), "t");
  EXPECT_EQ(sheet.Grid().TextAt(1, 2), "t");
  EXPECT_EQ(sheet.Grid().Row(), 1);
  EXPECT_EQ(sheet.Grid().Col(), 2);
}

TEST_F(SpreadSheetStore, LeavesNoTextOfALargerEarlierTableAfterClearing) {
  Shape(100, 2);
  for (int r = 1; r < 100; ++r) Put(0, r, "old");
  Shape(51, 2);
  sheet.ClearSheet();
  for (int r = 1; r < 51; ++r) Put(0, r, "new");
  const std::string t = sheet.CopyText();
  EXPECT_EQ(std::count(t.begin(), t.end(), '\r'), 51);
  EXPECT_EQ(t.find("old"), std::string::npos);
}

TEST_F(SpreadSheetStore, IgnoresWritesOutsideTheGridOrTheStore) {
  Shape(3, 3);
  Put(5, 1, "past the columns");
  Put(1, 7, "past the rows");
  Put(-1, 0, "negative");
  Put(200, 600, "outside the store");
  EXPECT_EQ(sheet.StoredText(1, 5), "");
  EXPECT_EQ(sheet.StoredText(7, 1), "");
  EXPECT_EQ(sheet.CopyText(), "\r");
}

TEST_F(SpreadSheetStore, NeverGrowsTheGridPastTheStore) {
  sheet.Rows(100000);
  sheet.Cols(-4);
  EXPECT_EQ(sheet.Grid().Rows(), SpreadSheet::kStoreRows);
  EXPECT_EQ(sheet.Grid().Cols(), 0);
}

using SpreadSheetWindow = SpreadSheetFixture;

TEST_F(SpreadSheetWindow, StartsAt4000By2000WithItsCaption) {
  EXPECT_EQ(window.Caption(), "SpreadSheet1");
  EXPECT_EQ(window.rect.width, 4000);
  EXPECT_EQ(window.rect.height, 2000);
  EXPECT_FALSE(window.visible);
}

TEST_F(SpreadSheetWindow, KeepsItsSizeWhenShownRepeatedly) {
  std::int16_t top = 0, left = 0, width = 0, height = 0;
  sheet.SetPosition(300, 400);
  for (int i = 0; i < 3; ++i) {
    sheet.getPosition(top, left);
    sheet.getSize(width, height);
    sheet.SetSize(top, left, width, height);
  }
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.rect.top, 300);
  EXPECT_EQ(window.rect.left, 400);
  EXPECT_EQ(window.rect.width, 4000);
  EXPECT_EQ(window.rect.height, 2000);
  EXPECT_EQ(height, 1620);
}

struct SpreadSheetSave : SpreadSheetFixture {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (std::string("spreadsheet_save_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ScriptedFileDialog dialog;
  RecordingMessageBox messages;

  void SetUp() override {
    std::filesystem::create_directories(dir);
    Shape(3, 3);
    Put(1, 0, "Q");
    Put(0, 1, "t1");
    Put(1, 1, "v1");
    Put(0, 2, "t2");
    Put(1, 2, "v2");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SpreadSheetSave, WritesTheCopiedCellsWithLineFeeds) {
  const auto path = dir / "table.tsv";
  ASSERT_TRUE(sheet.WriteTsv(path.string()));
  EXPECT_EQ(ReadFile(path), "\tQ\nt1\tv1\nt2\tv2\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "table.tsv.part"));
}

TEST_F(SpreadSheetSave, AppendsTxtToANameWithoutATableExtension) {
  dialog.answers = {(dir / "curve").string(), (dir / "curve.TSV").string()};
  EXPECT_TRUE(sheet.SaveCSV(dialog, messages));
  EXPECT_TRUE(sheet.SaveCSV(dialog, messages));
  EXPECT_TRUE(std::filesystem::exists(dir / "curve.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "curve.TSV"));
  EXPECT_EQ(dialog.filters.front(), SpreadSheet::kSaveFilter);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SpreadSheetSave, DoesNothingWhenCancelled) {
  EXPECT_FALSE(sheet.SaveCSV(dialog, messages));
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SpreadSheetSave, ReportsAFileThatCannotBeWritten) {
  const std::string path = (dir / "missing" / "table.txt").string();
  EXPECT_FALSE(sheet.WriteTsv(path));
  dialog.answers = {path};
  EXPECT_FALSE(sheet.SaveCSV(dialog, messages));
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], "Could not write the table to " + path +
                                      ": the file cannot be created (No such file or directory).");
}

TEST_F(SpreadSheetFixture, ExportsCsvWithExactNumbersQuotedTextsAndItsHeadings) {
  Shape(4, 3);
  Put(0, 1, "1.e-1");
  sheet.SetExact(0.1 + 0.2);
  Put(1, 1, "a, \"b\"");
  Put(0, 2, "2");
  sheet.SetExact(2.5);
  Put(0, 2, "2");  // a later text drops the number
  Put(1, 2, "x");
  Put(2, 2, "Φ");
  EXPECT_EQ(test::ReadCsv(sheet.CsvText()),
            (std::vector<std::vector<std::string>>{
                {"", "", ""}, {"0.30000000000000004", "a, \"b\"", ""}, {"2", "x", "Φ"}}));
  sheet.SetCsvHeading(0, "t / ns");
  sheet.SetCsvHeading(1, "I, fitted");
  EXPECT_EQ(sheet.CsvText().substr(0, 21), "t / ns,\"I, fitted\",\r\n");
  sheet.ClearSheet();
  EXPECT_EQ(sheet.CsvText(), "\r\n");
}

}  // namespace
}  // namespace morlan
