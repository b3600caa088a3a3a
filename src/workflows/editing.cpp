#include "workflows/editing.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "document/legacy_text.h"

namespace morlan {
namespace {

struct Block {
  int row1, col1, row2, col2;
};

// The rectangle spanned by the anchor and the far corner, whichever way
// it was selected.
Block Selection(const TextGrid& sheet) {
  return {std::min(sheet.Row(), sheet.RowSel()), std::min(sheet.Col(), sheet.ColSel()),
          std::max(sheet.Row(), sheet.RowSel()), std::max(sheet.Col(), sheet.ColSel())};
}

bool OnFixedCell(const TextGrid& sheet) { return sheet.Row() == 0 || sheet.Col() == 0; }

void ShowCurrentCell(Worksheet& ws) { ws.panel.SetText(PanelField::Edit, ws.Sheet.Text()); }

void EmptyBlock(TextGrid& sheet, const Block& b) {
  sheet.SetRedraw(false);
  for (int r = b.row1; r <= b.row2; ++r)
    for (int c = b.col1; c <= b.col2; ++c) sheet.SetTextAt(r, c, "");
  sheet.SetRedraw(true);
}

// Whether typed text starts with a character that can start an edit: above
// the blank and not a control character (C0, DEL or C1).
bool StartsWithPrintable(std::string_view typed) {
  if (typed.empty()) return false;
  const auto b0 = static_cast<unsigned char>(typed[0]);
  if (b0 < 0x80) return b0 > 32 && b0 != 127;
  if (b0 == 0xC2 && typed.size() > 1) {
    const auto b1 = static_cast<unsigned char>(typed[1]);
    if (b1 >= 0x80 && b1 <= 0x9F) return false;
  }
  return true;
}

// The lines of clipboard text; a line ends at CR LF, LF or CR, and the last
// line may have no end (a final line end adds no empty line).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

void CopyBlock(Worksheet& ws, Clipboard& clipboard, bool cut) {
  const Block b = Selection(ws.Sheet);
  clipboard.Clear();
  const std::string text = BlockText(ws.Sheet, b.row1, b.col1, b.row2, b.col2);
  if (cut) EmptyBlock(ws.Sheet, b);
  clipboard.SetText(text);
}

}  // namespace

void KeepEditBoxOnCurrentCell(Worksheet& ws) {
  // Shared, because the grid calls a copy of its listeners.
  auto shown = std::make_shared<std::pair<int, int>>(ws.Sheet.Row(), ws.Sheet.Col());
  ws.Sheet.AddListener([&ws, shown](const GridChange& change) {
    const std::pair<int, int> current(ws.Sheet.Row(), ws.Sheet.Col());
    switch (change.kind) {
      case GridChange::Kind::Cell:
        // Another cell's text, or the one the edit box already shows.
        if (std::pair(change.row, change.col) != current) return;
        break;
      case GridChange::Kind::Current:
        if (current == *shown) return;
        break;
      case GridChange::Kind::Reset:
        break;
      case GridChange::Kind::Show:
        return;
    }
    *shown = current;
    if (ws.panel.Text(PanelField::Edit) != ws.Sheet.Text()) ShowCurrentCell(ws);
  });
}

void MSHFlexGrid1_Click(Worksheet& ws) { ShowCurrentCell(ws); }

void MSHFlexGrid1_KeyDown(Worksheet& ws, SheetKey key) {
  switch (key) {
    case SheetKey::Left:
    case SheetKey::Up:
    case SheetKey::Right:
    case SheetKey::Down:
      ShowCurrentCell(ws);
      break;
    case SheetKey::Delete: {
      // The edit box keeps what it showed, though the block held its cell.
      std::string shown = ws.panel.Text(PanelField::Edit);
      EmptyBlock(ws.Sheet, Selection(ws.Sheet));
      ws.panel.SetText(PanelField::Edit, std::move(shown));
      break;
    }
    case SheetKey::Other:
      break;
  }
}

bool MSHFlexGrid1_KeyPress(Worksheet& ws, std::string_view typed) {
  if (OnFixedCell(ws.Sheet) || !StartsWithPrintable(typed)) return false;
  ws.panel.SetText(PanelField::Edit, OneLineText(std::string(typed)));
  return true;
}

void FieldEdited(Worksheet& ws, PanelField field, std::string text) {
  ws.panel.SetText(field, OneLineText(LegacyTextToUtf8(text)));
}

EditFocus txtEdit_KeyDown(Worksheet& ws, EditKey key, MessageBox& messages) {
  TextGrid& sheet = ws.Sheet;
  // False when the text is too long for a cell: nothing is written then.
  const auto commit = [&ws, &sheet, &messages] {
    if (OnFixedCell(sheet)) return true;
    if (ws.panel.Text(PanelField::Edit).size() > kMaxCellBytes) {
      messages.Show(kCellTooLongMessage);
      return false;
    }
    std::string text = OneLineText(ws.panel.Text(PanelField::Edit));
    // Only a changed cell makes the normalized curves stale.
    if (text == sheet.Text()) return true;
    sheet.SetText(std::move(text));
    ws.Normalized = false;
    return true;
  };
  switch (key) {
    case EditKey::Enter:
      if (!commit()) return EditFocus::EditBox;
      if (sheet.Row() < sheet.Rows() - 1) sheet.SetRow(sheet.Row() + 1);
      return EditFocus::Sheet;
    case EditKey::Tab:
    case EditKey::BackTab: {
      if (!commit()) return EditFocus::EditBox;
      const int col = sheet.Col() + (key == EditKey::Tab ? 1 : -1);
      if (col >= 1 && col < sheet.Cols()) sheet.SetCol(col);
      return EditFocus::Sheet;
    }
    case EditKey::Escape:
      if (!OnFixedCell(sheet)) ShowCurrentCell(ws);
      return EditFocus::Sheet;
    case EditKey::Other:
      break;
  }
  return EditFocus::EditBox;
}

namespace {

// Whether a field of the paste text (between tabs and line ends) is
// longer than `limit` bytes.
bool HoldsALongerField(std::string_view text, std::size_t limit) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("\t\r\n", start);
    if ((end == std::string_view::npos ? text.size() : end) - start > limit) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

std::string BlockText(const TextGrid& grid, int row1, int col1, int row2, int col2) {
  std::string text;
  if (row2 < row1 || col2 < col1) return text;
  for (int r = row1; r <= row2; ++r) {
    for (int c = col1; c <= col2; ++c) {
      if (c > col1) text += '\t';
      text += grid.TextAt(r, c);
    }
    text += "\r\n";
  }
  return text;
}

void mnuCopy_Click(Worksheet& ws, Clipboard& clipboard) { CopyBlock(ws, clipboard, false); }

void mnuCut_Click(Worksheet& ws, Clipboard& clipboard) { CopyBlock(ws, clipboard, true); }

void mnuPaste_Click(Worksheet& ws, Clipboard& clipboard, MessageBox& messages) {
  // Text is kept as UTF-8, as a document's text is once read.
  const std::string text = LegacyTextToUtf8(clipboard.GetText());
  if (text.empty()) return;
  if (HoldsALongerField(text, kMaxCellBytes)) {
    messages.Show(kCellTooLongMessage);
    return;
  }
  const Block target = Selection(ws.Sheet);
  const int r0 = target.row1;
  const int c0 = target.col1;
  int r = r0;
  for (std::string_view line : Lines(text)) {
    if (r >= ws.Sheet.Rows()) break;
    if (!line.empty()) {
      int c = c0;
      std::size_t start = 0;
      while (c < ws.Sheet.Cols()) {
        const std::size_t tab = line.find('\t', start);
        const std::size_t end = tab == std::string_view::npos ? line.size() : tab;
        ws.SetCellText(r, c, std::string(line.substr(start, end - start)));
        ++c;
        if (tab == std::string_view::npos) break;
        start = tab + 1;
      }
    }
    ++r;
  }
  ws.SelectCell(r0, c0);
  ws.Normalized = false;
}

}  // namespace morlan
