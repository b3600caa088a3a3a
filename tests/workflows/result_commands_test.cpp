#include "workflows/result_commands.h"

#include <gtest/gtest.h>

#include "support/recording_platform.h"
#include "workflows/result_table.h"

namespace morlan {
namespace {

class ResultCommands : public ::testing::Test {
 protected:
  void SetUp() override { ws.LoadMainWindow(); }

  // Results in rows 1..count, as the analyses leave them: drawn, cursor
  // after them and marked.
  void StoreResults(int count) {
    for (int i = 1; i <= count; ++i) {
      ResultRecord& r = ws.Results[static_cast<std::size_t>(i)];
      r.Method = "SV";
      r.Model = 2;
      r.KorF = i;
      r.Kq1 = 1.5e9;
      r.Kq2 = 2.5e9;
      r.Se = 0.5;
      r.Error = "OK";
      ws.ResultCursor = i;
      ws.AdvanceResultCursor();
    }
    RedrawResult(ws);
    MarkResultCursor(ws);
  }
  void Current(int row, int col = 2) {
    ws.ResultGrid.SetRow(row);
    ws.ResultGrid.SetCol(col);
  }
  // KorF of each row 1..n as stored, 0 for an empty record.
  std::vector<double> Keys(int n) const {
    std::vector<double> out;
    for (int i = 1; i <= n; ++i) out.push_back(ws.Results[static_cast<std::size_t>(i)].KorF);
    return out;
  }
  const std::string& Cell(int r, int c) const { return ws.ResultGrid.TextAt(r, c); }

  Worksheet ws;
  MemoryClipboard clipboard;
};

TEST_F(ResultCommands, CopyTakesTheHeaderAndTheRowsBeforeTheCursor) {
  StoreResults(2);
  cmdCopy_Click(ws, clipboard);
  EXPECT_EQ(clipboard.clears, 1);
  EXPECT_EQ(clipboard.text,
            "Method\tModel\tK or F\tkq1/s\tkq2/M-1s-1\tkq22/M-1s-1\tSe\tError\tr /nm\r\n"
            "SV\t 2\t1.e+0\t1.5e+9\t2.5e+9\t\t0.5\tOK\t\r\n"
            "SV\t 2\t2.e+0\t1.5e+9\t2.5e+9\t\t0.5\tOK\t\r\n");
  Current(1);
  cmdSetCursor_Click(ws);
  cmdCopy_Click(ws, clipboard);
  EXPECT_EQ(clipboard.text.find("\r\n"), clipboard.text.size() - 2) << "only the header before row 1";
}

TEST_F(ResultCommands, ClearAllEmptiesTableAndStoreButKeepsTheHeader) {
  StoreResults(3);
  cmdClearAll_Click(ws);
  for (int r = 1; r <= kMaxResults; ++r)
    for (int c = 0; c < kResultCols; ++c) EXPECT_EQ(Cell(r, c), "");
  EXPECT_EQ(Cell(0, 0), "Method");
  EXPECT_EQ(ws.ResultCursor, 1);
  EXPECT_EQ(ws.ResultRowEnd, 1);
  EXPECT_EQ(ws.Results[2], ResultRecord{});
}

TEST_F(ResultCommands, DelRowMovesTheRowsBelowUpAndTheCursorBackOne) {
  StoreResults(5);
  ASSERT_EQ(ws.ResultCursor, 6);
  Current(3, 4);
  cmdDelRow_Click(ws);
  EXPECT_EQ(Keys(6), (std::vector<double>{1, 2, 4, 5, 0, 0}));
  EXPECT_EQ(Cell(3, 2), "4.e+0");
  EXPECT_EQ(Cell(4, 2), "5.e+0");
  EXPECT_EQ(Cell(5, 0), ">");
  EXPECT_EQ(Cell(5, 2), "");
  EXPECT_EQ(Cell(6, 0), "");
  EXPECT_EQ(ws.ResultCursor, 5);
  EXPECT_EQ(ws.ResultRowEnd, 5);
  EXPECT_EQ(ws.ResultGrid.Row(), 3);
  EXPECT_EQ(ws.ResultGrid.Col(), 4);
}

TEST_F(ResultCommands, DelRowOnTheHeaderOrARowNotInUseDoesNothing) {
  StoreResults(5);
  for (int row : {0, 6, 12}) {
    Current(row);
    cmdDelRow_Click(ws);
    EXPECT_EQ(ws.ResultCursor, 6) << row;
    EXPECT_EQ(ws.ResultRowEnd, 6) << row;
    EXPECT_EQ(Keys(5), (std::vector<double>{1, 2, 3, 4, 5})) << row;
  }
}

TEST_F(ResultCommands, DelRowWithAllTwentyRowsInUseEmptiesTheLastRow) {
  StoreResults(20);
  ASSERT_EQ(ws.ResultCursor, 1);
  Current(5);
  cmdDelRow_Click(ws);
  EXPECT_EQ(ws.Results[19].KorF, 20);
  EXPECT_EQ(ws.Results[20], ResultRecord{});
  EXPECT_EQ(Cell(20, 2), "");
  EXPECT_EQ(ws.ResultRowEnd, 20);
  EXPECT_EQ(ws.ResultCursor, 1) << "the cursor above the deleted row stays";
  EXPECT_EQ(Cell(1, 0), ">");
}

TEST_F(ResultCommands, DelRowKeepsACursorAboveTheDeletedRowOnItsRow) {
  StoreResults(6);
  Current(2);
  cmdSetCursor_Click(ws);
  Current(4);
  cmdDelRow_Click(ws);
  EXPECT_EQ(ws.ResultCursor, 2);
  EXPECT_EQ(ws.ResultRowEnd, 6);
  EXPECT_EQ(Cell(2, 0), ">");
  EXPECT_EQ(Keys(6), (std::vector<double>{1, 2, 3, 5, 6, 0}));
}

TEST_F(ResultCommands, SetCursorMovesTheMarkAndLeavesRowEnd) {
  StoreResults(3);
  Current(8);
  cmdSetCursor_Click(ws);
  EXPECT_EQ(ws.ResultCursor, 8);
  EXPECT_EQ(ws.ResultRowEnd, 4);
  EXPECT_EQ(Cell(4, 0), "");
  EXPECT_EQ(Cell(8, 0), ">");

  Current(2);
  cmdSetCursor_Click(ws);
  EXPECT_EQ(Cell(8, 0), "");
  EXPECT_EQ(Cell(2, 0), ">") << "the mark replaces the method text on screen";
  EXPECT_EQ(ws.Results[2].Method, "SV");

  Current(0);
  cmdSetCursor_Click(ws);
  EXPECT_EQ(ws.ResultCursor, 2);
}

TEST_F(ResultCommands, RestoreCopiesTheModelsQuantitiesIntoTheirFields) {
  using P = PanelField;
  struct Case {
    int model;
    std::vector<std::pair<P, std::string>> copied;  // the others keep "-"
  };
  const Case cases[] = {
      {1, {{P::kq2, "c4"}}},
      {2, {{P::K, "c2"}, {P::kq1, "c3"}, {P::kq2, "c4"}}},
      {3, {{P::K, "c2"}, {P::kq2, "c4"}}},
      {4, {{P::K, "c2"}, {P::kq1, "c3"}}},
      {5, {{P::K, "c2"}}},
      {6, {{P::K, "c2"}, {P::kq1, "c3"}, {P::kq2, "c4"}}},
      {7, {{P::K, "c2"}, {P::kq2, "c4"}}},
      {8, {{P::K, "c2"}, {P::kq1, "c3"}}},
      {9, {{P::K, "c2"}}},
      {10, {{P::K, "c2"}, {P::kq1, "c3"}, {P::kq2, "c4"}}},
      {11, {{P::K, "c2"}, {P::kq1, "c3"}}},
      {12, {{P::F, "c2"}, {P::kq1, "c4"}, {P::kq2, "c5"}}},
      {13, {{P::F, "c2"}, {P::kq1, "c4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    for (P f : {P::kq1, P::kq2, P::K, P::F, P::S}) ws.panel.SetText(f, "-");
    ws.SetResultCellText(7, 1, " " + std::to_string(c.model));
    // std::string on the left: GCC 12 at -O2 falsely warns (-Wrestrict) on "literal" + std::string&&.
    for (int col = 2; col <= 8; ++col) ws.SetResultCellText(7, col, std::string("c") + std::to_string(col));
    Current(7);
    cmdRestore_Click(ws);
    EXPECT_EQ(ws.Model, c.model);
    EXPECT_EQ(ws.panel.ModelOption(), c.model);
    for (P f : {P::kq1, P::kq2, P::K, P::F, P::S}) {
      std::string expected = "-";
      for (const auto& [field, text] : c.copied)
        if (field == f) expected = text;
      EXPECT_EQ(ws.panel.Text(f), expected) << static_cast<int>(f);
    }
  }
}

TEST_F(ResultCommands, RestoreOfAnEmptyOrForeignModelChangesNothing) {
  ws.panel.SetText(PanelField::K, "50");
  for (const char* model : {"", " 0", " 14", "x"}) {
    ws.SetResultCellText(3, 1, model);
    ws.SetResultCellText(3, 2, "9.e+9");
    Current(3);
    cmdRestore_Click(ws);
    EXPECT_EQ(ws.Model, 1) << model;
    EXPECT_EQ(ws.panel.ModelOption(), 1) << model;
    EXPECT_EQ(ws.panel.Text(PanelField::K), "50") << model;
  }
}

TEST_F(ResultCommands, MoveDataCopiesEveryFieldWithinTheStore) {
  StoreResults(2);
  ws.Results[2].Error = "*";
  MoveData(ws, 2, 7);
  EXPECT_EQ(ws.Results[7], ws.Results[2]);
  MoveData(ws, 0, 2);
  EXPECT_EQ(ws.Results[2], ResultRecord{});
  MoveData(ws, 7, 21);
  MoveData(ws, -1, 7);
  EXPECT_EQ(ws.Results[7].Error, "*");
}

}  // namespace
}  // namespace morlan
