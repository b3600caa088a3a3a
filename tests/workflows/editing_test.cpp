#include "workflows/editing.h"

#include <gtest/gtest.h>

#include "support/recording_platform.h"

namespace morlan {
namespace {

class Editing : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.LoadMainWindow();
    KeepEditBoxOnCurrentCell(ws);
  }

  // Cells (r, c) = "r.c" for rows 1..10 and columns 1..20.
  void FillSheet() {
    for (int r = 1; r <= 10; ++r)
      for (int c = 1; c <= 20; ++c) ws.Sheet.SetTextAt(r, c, std::to_string(r) + "." + std::to_string(c));
  }
  void Select(int row, int col, int rowSel, int colSel) {
    ws.SelectCell(row, col);
    ws.Sheet.SetSelectionEnd(rowSel, colSel);
  }
  void ExpectSelection(int row, int col, int rowSel, int colSel) {
    EXPECT_EQ(ws.Sheet.Row(), row);
    EXPECT_EQ(ws.Sheet.Col(), col);
    EXPECT_EQ(ws.Sheet.RowSel(), rowSel);
    EXPECT_EQ(ws.Sheet.ColSel(), colSel);
  }
  const std::string& Edit() const { return ws.panel.Text(PanelField::Edit); }
  const std::string& Cell(int r, int c) const { return ws.Sheet.TextAt(r, c); }

  Worksheet ws;
  MemoryClipboard clipboard;
  RecordingMessageBox messages;
};

TEST_F(Editing, ClickAndArrowKeysShowTheCurrentCellInTheEditBox) {
  FillSheet();
  ws.SelectCell(3, 4);
  MSHFlexGrid1_Click(ws);
  EXPECT_EQ(Edit(), "3.4");
  ws.SelectCell(4, 4);
  MSHFlexGrid1_KeyDown(ws, SheetKey::Down);
  EXPECT_EQ(Edit(), "4.4");
  ws.panel.SetText(PanelField::Edit, "typed");
  MSHFlexGrid1_KeyDown(ws, SheetKey::Other);
  EXPECT_EQ(Edit(), "typed") << "a key that leaves the current cell where it is leaves the edit box alone";
  ws.Sheet.SetSelectionEnd(6, 6);
  EXPECT_EQ(Edit(), "typed") << "so does extending the selection";

  // Any other move of the current cell (Tab, Home, a command reading the
  // sheet) shows the new cell's text too, without an event of its own.
  ws.SelectCell(4, 5);
  EXPECT_EQ(Edit(), "4.5");
  ws.GetCellText(9, 20);
  EXPECT_EQ(Edit(), "9.20");
}

TEST_F(Editing, OnlyAPrintableCharacterOnAnEditableCellStartsAnEdit) {
  struct Case {
    const char* typed;
    int row, col;
    bool starts;
  };
  const Case cases[] = {
      {"5", 2, 3, true},     {"a", 1, 1, true},         {"!", 10, 20, true}, {"τ", 4, 2, true},
      {"あ", 4, 2, true},    {" ", 2, 3, false},        {"\t", 2, 3, false}, {"\r", 2, 3, false},
      {"\x7f", 2, 3, false}, {"\xC2\x85", 2, 3, false}, {"", 2, 3, false},   {"5", 0, 3, false},
      {"5", 2, 0, false},
  };
  for (const Case& c : cases) {
    ws.SelectCell(c.row, c.col);
    ws.panel.SetText(PanelField::Edit, "before");
    EXPECT_EQ(MSHFlexGrid1_KeyPress(ws, c.typed), c.starts) << c.typed << " at " << c.row << "," << c.col;
    EXPECT_EQ(Edit(), c.starts ? std::string(c.typed) : "before");
  }
}

TEST_F(Editing, EnterWritesTheCellAndMovesDownExceptOnTheLastRow) {
  ws.Normalized = true;
  ws.SelectCell(4, 2);
  ws.panel.SetText(PanelField::Edit, "1.5");
  EXPECT_EQ(txtEdit_KeyDown(ws, EditKey::Enter, messages), EditFocus::Sheet);
  EXPECT_EQ(Cell(4, 2), "1.5");
  ExpectSelection(5, 2, 5, 2);
  EXPECT_EQ(Edit(), "") << "the edit box shows the cell now current, so a second Enter changes nothing";
  EXPECT_FALSE(ws.Normalized);

  ws.SelectCell(10, 7);
  ws.panel.SetText(PanelField::Edit, "last");
  txtEdit_KeyDown(ws, EditKey::Enter, messages);
  EXPECT_EQ(Cell(10, 7), "last");
  ExpectSelection(10, 7, 10, 7);
}

// The document format has no way to hold these characters in a cell or a
// field, so they never get in.
TEST_F(Editing, TabsAndLineBreaksTypedOrPastedIntoACellOrAFieldBecomeBlanks) {
  FieldEdited(ws, PanelField::K, "50\rRows= 5000 ");
  EXPECT_EQ(ws.panel.Text(PanelField::K), "50 Rows= 5000 ");
  FieldEdited(ws, PanelField::Edit, "1\t2\r\n");
  EXPECT_EQ(Edit(), "1 2  ");

  // The edit box may also hold what came from elsewhere; the cell gets
  // only what a line can hold.
  ws.SelectCell(2, 3);
  ws.panel.SetText(PanelField::Edit, "a\tb\nc");
  txtEdit_KeyDown(ws, EditKey::Enter, messages);
  EXPECT_EQ(Cell(2, 3), "a b c");
}

// Found by fuzzing the paste: 8-bit text kept as it came was saved raw and
// read back decoded, so the document reopened with other cell texts.
TEST_F(Editing, PastedOrTypedTextInTheJapaneseCodePageIsKeptAsUtf8) {
  clipboard.SetText("\x83\x81\x83\x82\tok\r\n");  // "メモ" in CP932
  ws.SelectCell(10, 1);
  mnuPaste_Click(ws, clipboard, messages);
  EXPECT_EQ(Cell(10, 1), "メモ");
  EXPECT_EQ(Cell(10, 2), "ok");
  FieldEdited(ws, PanelField::kq1, "\x83\x65\x83\x58\x83\x67");
  EXPECT_EQ(ws.panel.Text(PanelField::kq1), "テスト");
  FieldEdited(ws, PanelField::kq2, "τ1 already UTF-8");
  EXPECT_EQ(ws.panel.Text(PanelField::kq2), "τ1 already UTF-8");
}

TEST_F(Editing, EnterAndEscapeLeaveTheFixedRowAndColumnAlone) {
  ws.SelectCell(3, 0);
  ws.panel.SetText(PanelField::Edit, "typed");
  txtEdit_KeyDown(ws, EditKey::Enter, messages);
  EXPECT_EQ(Cell(3, 0), "A1");
  EXPECT_EQ(ws.Sheet.Row(), 4);
  ws.panel.SetText(PanelField::Edit, "typed");
  txtEdit_KeyDown(ws, EditKey::Escape, messages);
  EXPECT_EQ(Edit(), "typed");
}

TEST_F(Editing, EscapeGoesBackToTheCellsTextAndOnlyAChangedCellClearsNormalized) {
  ws.SetCellText(2, 2, "orig");
  ws.panel.SetText(PanelField::Edit, "changed");
  ws.Normalized = true;
  EXPECT_EQ(txtEdit_KeyDown(ws, EditKey::Escape, messages), EditFocus::Sheet);
  EXPECT_EQ(Edit(), "orig");
  EXPECT_EQ(Cell(2, 2), "orig");
  EXPECT_EQ(txtEdit_KeyDown(ws, EditKey::Other, messages), EditFocus::EditBox);
  ws.SelectCell(2, 2);
  txtEdit_KeyDown(ws, EditKey::Enter, messages);  // the cell's own text again
  EXPECT_TRUE(ws.Normalized);
  ws.SelectCell(2, 2);
  ws.panel.SetText(PanelField::Edit, "new");
  txtEdit_KeyDown(ws, EditKey::Tab, messages);
  EXPECT_EQ(Cell(2, 2), "new");
  EXPECT_FALSE(ws.Normalized);
}

// A command that changes the current cell's text or the whole sheet shows
// the cell's text in the edit box; Delete leaves the edit box as it was.
TEST_F(Editing, TheEditBoxFollowsTheCurrentCellsTextButNotDelete) {
  ws.SelectCell(3, 1);
  ws.panel.SetText(PanelField::Edit, "typed");
  ws.Sheet.SetTextAt(3, 2, "beside");
  EXPECT_EQ(Edit(), "typed") << "another cell";
  ws.Sheet.SetTextAt(3, 1, "now");
  EXPECT_EQ(Edit(), "now");
  ws.Sheet.SetRedraw(false);
  ws.Sheet.SetTextAt(3, 1, "after");
  ws.Sheet.SetRedraw(true);
  EXPECT_EQ(Edit(), "after");
  MSHFlexGrid1_KeyDown(ws, SheetKey::Delete);
  EXPECT_EQ(Cell(3, 1), "");
  EXPECT_EQ(Edit(), "after");
}

TEST_F(Editing, DeleteEmptiesTheBlockAndKeepsSelectionEditBoxAndNormalized) {
  FillSheet();
  ws.Normalized = true;
  Select(2, 3, 4, 5);
  ws.panel.SetText(PanelField::Edit, "shown");
  MSHFlexGrid1_KeyDown(ws, SheetKey::Delete);
  for (int r = 1; r <= 5; ++r)
    for (int c = 2; c <= 6; ++c) {
      const bool inside = r >= 2 && r <= 4 && c >= 3 && c <= 5;
      EXPECT_EQ(Cell(r, c).empty(), inside) << r << "," << c;
    }
  ExpectSelection(2, 3, 4, 5);
  EXPECT_EQ(Edit(), "shown");
  EXPECT_TRUE(ws.Normalized);
}

TEST_F(Editing, CopyGivesTabbedRowsEachEndedByCrLfAndPasteRestoresTheBlock) {
  FillSheet();
  Select(2, 3, 3, 5);
  mnuCopy_Click(ws, clipboard);
  EXPECT_EQ(clipboard.text, "2.3\t2.4\t2.5\r\n3.3\t3.4\t3.5\r\n");
  EXPECT_EQ(clipboard.clears, 1);
  ExpectSelection(2, 3, 3, 5);
  EXPECT_EQ(Cell(2, 3), "2.3");

  ws.SelectCell(7, 10);
  mnuPaste_Click(ws, clipboard, messages);
  EXPECT_EQ(Cell(7, 10), "2.3");
  EXPECT_EQ(Cell(8, 12), "3.5");
  EXPECT_EQ(Cell(9, 10), "9.10") << "the line end adds no row";
}

TEST_F(Editing, CutCopiesThenEmptiesTheBlock) {
  FillSheet();
  ws.SetCellText(5, 5, "with\ttab");
  Select(5, 5, 6, 5);
  mnuCut_Click(ws, clipboard);
  EXPECT_EQ(clipboard.text, "with\ttab\r\n6.5\r\n") << "a tab inside a cell is copied unchanged";
  EXPECT_EQ(Cell(5, 5), "");
  EXPECT_EQ(Cell(6, 5), "");
  EXPECT_EQ(Cell(5, 6), "5.6");
  ExpectSelection(5, 5, 6, 5);
}

// The rectangle from (3, 4) to (5, 6), selected from each of its corners.
TEST_F(Editing, BlockCommandsActOnTheRectangleSelectedInAnyDirection) {
  struct Case {
    const char* name;
    int row, col, rowSel, colSel;
  };
  const Case cases[] = {
      {"down and right", 3, 4, 5, 6},
      {"up and left", 5, 6, 3, 4},
      {"up", 5, 4, 3, 6},
      {"left", 3, 6, 5, 4},
  };
  const std::string block = "3.4\t3.5\t3.6\r\n4.4\t4.5\t4.6\r\n5.4\t5.5\t5.6\r\n";
  const auto expectEmptied = [&] {
    for (int r = 2; r <= 6; ++r)
      for (int c = 3; c <= 7; ++c) {
        const bool inside = r >= 3 && r <= 5 && c >= 4 && c <= 6;
        EXPECT_EQ(Cell(r, c).empty(), inside) << r << "," << c;
      }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillSheet();
    Select(c.row, c.col, c.rowSel, c.colSel);
    mnuCopy_Click(ws, clipboard);
    EXPECT_EQ(clipboard.text, block);
    ExpectSelection(c.row, c.col, c.rowSel, c.colSel);

    MSHFlexGrid1_KeyDown(ws, SheetKey::Delete);
    expectEmptied();
    ExpectSelection(c.row, c.col, c.rowSel, c.colSel);

    FillSheet();
    clipboard.text = "old";
    mnuCut_Click(ws, clipboard);
    EXPECT_EQ(clipboard.text, block);
    expectEmptied();
    ExpectSelection(c.row, c.col, c.rowSel, c.colSel);

    // Paste starts at the block's top left cell, which it makes current.
    clipboard.text = "a\tb\r\n";
    mnuPaste_Click(ws, clipboard, messages);
    EXPECT_EQ(Cell(3, 4), "a");
    EXPECT_EQ(Cell(3, 5), "b");
    EXPECT_EQ(Cell(3, 6), "");
    ExpectSelection(3, 4, 3, 4);
  }
}

TEST_F(Editing, PastesSpreadsheetTextInEveryLineEndFormDroppingWhatDoesNotFit) {
  // Nine lines of 21 fields pasted at (3, 2): rows 3..10 and columns 2..20.
  const auto text = [](const std::string& end) {
    std::string out;
    for (int l = 1; l <= 9; ++l) {
      // std::string on the left: GCC 12 at -O2 falsely warns (-Wrestrict) on "literal" + std::string&&.
      for (int f = 1; f <= 21; ++f)
        out += std::string(f > 1 ? "\t" : "") + std::to_string(l) + "-" + std::to_string(f);
      out += end;
    }
    return out;
  };
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(end == "\r\n" ? "CR LF" : end == "\n" ? "LF" : "CR");
    Worksheet fresh;
    fresh.LoadMainWindow();
    fresh.SelectCell(3, 2);
    fresh.Normalized = true;
    clipboard.text = text(end);
    mnuPaste_Click(fresh, clipboard, messages);
    EXPECT_EQ(fresh.Sheet.TextAt(3, 2), "1-1");
    EXPECT_EQ(fresh.Sheet.TextAt(3, 20), "1-19");
    EXPECT_EQ(fresh.Sheet.TextAt(10, 2), "8-1");
    EXPECT_EQ(fresh.Sheet.TextAt(10, 20), "8-19");
    EXPECT_EQ(fresh.Sheet.TextAt(2, 2), "");
    EXPECT_EQ(fresh.Sheet.TextAt(3, 1), "");
    EXPECT_EQ(fresh.Sheet.Row(), 3);
    EXPECT_EQ(fresh.Sheet.Col(), 2);
    EXPECT_FALSE(fresh.Normalized);
  }
}

TEST_F(Editing, PastesTextWithoutALineEndAndLinesThatAreEmpty) {
  FillSheet();
  ws.SelectCell(4, 4);
  clipboard.text = "12";
  mnuPaste_Click(ws, clipboard, messages);
  EXPECT_EQ(Cell(4, 4), "12");
  EXPECT_EQ(Cell(4, 5), "4.5");

  clipboard.text = "a\r\n\r\n\tb\n";
  mnuPaste_Click(ws, clipboard, messages);
  EXPECT_EQ(Cell(4, 4), "a");
  EXPECT_EQ(Cell(5, 4), "5.4") << "an empty line writes nothing";
  EXPECT_EQ(Cell(6, 4), "") << "an empty field empties its cell";
  EXPECT_EQ(Cell(6, 5), "b");
  EXPECT_EQ(Cell(7, 4), "7.4");
}

TEST_F(Editing, PasteOfAnEmptyClipboardChangesNothing) {
  FillSheet();
  ws.SelectCell(2, 2);
  ws.Normalized = true;
  mnuPaste_Click(ws, clipboard, messages);
  EXPECT_EQ(Cell(2, 2), "2.2");
  EXPECT_TRUE(ws.Normalized);
}

// The document cannot read a longer line, so a longer cell would make the
// work unsaveable: it is refused at once, pasted or typed.
TEST_F(Editing, ACellTextOverOneMebibyteIsRefusedWhenPastedOrTyped) {
  FillSheet();
  const std::string longest(kMaxCellBytes, 'x'), tooLong(kMaxCellBytes + 1, 'y');
  ws.SelectCell(2, 3);
  clipboard.SetText("a\t" + tooLong + "\r\nb\r\n");
  mnuPaste_Click(ws, clipboard, messages);
  EXPECT_EQ(messages.messages, std::vector<std::string>{kCellTooLongMessage});
  EXPECT_EQ(Cell(2, 3), "2.3") << "nothing of the paste is written";
  EXPECT_EQ(Cell(3, 3), "3.3");

  messages.messages.clear();
  clipboard.SetText("a\t" + longest + "\r\n");
  mnuPaste_Click(ws, clipboard, messages);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(Cell(2, 4), longest);

  ws.SelectCell(5, 5);
  FieldEdited(ws, PanelField::Edit, tooLong);
  EXPECT_EQ(txtEdit_KeyDown(ws, EditKey::Enter, messages), EditFocus::EditBox);
  EXPECT_EQ(messages.messages, std::vector<std::string>{kCellTooLongMessage});
  EXPECT_EQ(Cell(5, 5), "5.5");
  EXPECT_EQ(ws.Sheet.Row(), 5) << "the current cell stays";
  EXPECT_EQ(Edit(), tooLong) << "the text stays in the edit box to be shortened";
  FieldEdited(ws, PanelField::Edit, longest);
  EXPECT_EQ(txtEdit_KeyDown(ws, EditKey::Enter, messages), EditFocus::Sheet);
  EXPECT_EQ(Cell(5, 5), longest);
}

}  // namespace
}  // namespace morlan
