// Pastes arbitrary text into the data sheet, the edit box and a parameter
// field. Besides crashes and undefined behaviour it checks that nothing
// pasted brings a tab or a line break into a cell or a field (the document
// has no way to hold them), that the paste stays inside the sheet, and that
// the document written afterwards reads back to the same bytes. A field
// over 1 MiB refuses the paste (one message, nothing changed) and the edit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/headless_platform.h"
#include "document/document.h"
#include "fuzz_support.h"
#include "workflows/editing.h"

namespace {

bool HoldsALineBreakOrTab(std::string_view text) {
  return text.find_first_of("\t\r\n") != std::string_view::npos;
}

bool HoldsALineLongerThan(std::string_view text, std::size_t limit) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\r', start);
    if ((end == std::string_view::npos ? text.size() : end) - start > limit) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  morlan::Worksheet ws;
  ws.LoadMainWindow();
  // The first two bytes choose the cell the paste starts at.
  const int row = 1 + data[0] % (ws.Sheet.Rows() - 1);
  const int col = 1 + data[1] % (ws.Sheet.Cols() - 1);
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  morlan::TextClipboard clipboard;
  clipboard.SetText(text);
  ws.SelectCell(row, col);
  morlan::fuzz::CountingMessageBox messages;
  const std::string before = morlan::WriteDocument(ws);
  morlan::mnuPaste_Click(ws, clipboard, messages);
  if (messages.count > 1) morlan::fuzz::Broken("paste_fuzzer", "a paste showed more than one message");
  if (messages.count == 1 && morlan::WriteDocument(ws) != before)
    morlan::fuzz::Broken("paste_fuzzer", "a refused paste changed the sheet");
  if (ws.Sheet.Row() != row || ws.Sheet.Col() != col)
    morlan::fuzz::Broken("paste_fuzzer", "the current cell moved");
  for (int r = 0; r < ws.Sheet.Rows(); ++r)
    for (int c = 0; c < ws.Sheet.Cols(); ++c) {
      if (HoldsALineBreakOrTab(ws.Sheet.TextAt(r, c)))
        morlan::fuzz::Broken("paste_fuzzer", "a pasted cell holds a tab or a line break");
      if (ws.Sheet.TextAt(r, c).size() > morlan::kMaxCellBytes)
        morlan::fuzz::Broken("paste_fuzzer", "a pasted cell holds more than 1 MiB");
      if ((r < row || c < col) && r > 0 && c > 0 && !ws.Sheet.TextAt(r, c).empty())
        morlan::fuzz::Broken("paste_fuzzer", "the paste wrote above or left of its cell");
    }

  // The same text pasted into the edit box and committed, and into a field.
  morlan::FieldEdited(ws, morlan::PanelField::Edit, text);
  morlan::txtEdit_KeyDown(ws, morlan::EditKey::Enter, messages);
  morlan::FieldEdited(ws, morlan::PanelField::K, text);
  if (HoldsALineBreakOrTab(ws.panel.Text(morlan::PanelField::K)) ||
      HoldsALineBreakOrTab(ws.Sheet.TextAt(row, col)))
    morlan::fuzz::Broken("paste_fuzzer", "a field or an edited cell holds a tab or a line break");
  if (ws.Sheet.TextAt(row, col).size() > morlan::kMaxCellBytes)
    morlan::fuzz::Broken("paste_fuzzer", "an edited cell holds more than 1 MiB");

  const std::string written = morlan::WriteDocument(ws);
  const morlan::ReadResult read = morlan::ReadDocument(written, ws.Sheet.Rows(), ws.Sheet.Cols());
  if (!read.document) {
    // Cells of up to 1 MiB each (or a long field) can make a line longer
    // than the reader takes; saving refuses such a document, and that is
    // the only reason it may not read back.
    if (read.error.what.find("the line is longer than 1 MiB") != std::string::npos &&
        HoldsALineLongerThan(written, morlan::kMaxLineBytes))
      return 0;
    morlan::fuzz::Broken("paste_fuzzer", "the document after a paste does not read back");
  }
  if (morlan::fuzz::WriteApplied(*read.document) != written)
    morlan::fuzz::Broken("paste_fuzzer", "the document after a paste reads back to another one");
  return 0;
}
