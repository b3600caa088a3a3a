// The ".mrl" document: one piece of work as line-oriented text.
//
//   "Morlan File"
//   fourteen key lines: kq1= kq2= K= F= Cp= s= Iteration= residual= Model=
//     FitRegion= Rows= Cols= logmode= Assessmentmode=
//   "Table"
//   data-sheet rows 1 .. Rows-1, cells 1 .. Cols-1 separated by tabs
//   one line of ten tab-separated fields per result row in use
//
// Every line ends with CR LF. Text values are stored exactly; numeric values
// as a sign blank (or "-"), the digits and a trailing blank (" 3 ").
//
// Reading is separate from applying: a document is read and checked in full
// first, so a document that cannot be read changes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/worksheet.h"

namespace morlan {

inline constexpr char kDocumentSignature[] = "Morlan File";
inline constexpr char kTableMarker[] = "Table";
inline constexpr char kDocumentFilter[] = "Morlan Files (*.mrl) |*.mrl";
inline constexpr char kDocumentExtension[] = ".mrl";

// Limits of what the reader accepts; a document beyond them is refused.
// A sheet needs its header row and column and one more of each; a smaller
// sheet than the program's own reads its missing cells as empty.
inline constexpr int kMinDocumentRows = 2;
inline constexpr int kMinDocumentCols = 2;
inline constexpr int kMaxDocumentRows = 1000;
inline constexpr int kMaxDocumentCols = 1000;
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;  // 1 MiB
// The largest document file Open reads unless told otherwise: a document
// of the largest sheet the reader takes with short cells is a few MiB, and
// one of a GiB would hold the program for minutes.
inline constexpr std::uint64_t kMaxDocumentBytes = std::uint64_t{64} << 20;

// The keys that carry a parameter text, in the writer's order (Model comes
// between residual and FitRegion).
struct TextKey {
  const char* key;
  PanelField field;
};
inline constexpr std::array<TextKey, 9> kTextKeys = {{
    {"kq1", PanelField::kq1},
    {"kq2", PanelField::kq2},
    {"K", PanelField::K},
    {"F", PanelField::F},
    {"Cp", PanelField::ConcProbe},
    {"s", PanelField::S},
    {"Iteration", PanelField::Iteration},
    {"residual", PanelField::Tolerance},
    {"FitRegion", PanelField::FitRegion},
}};

// A document as read. A key the document does not name is empty here and
// leaves its target as it is; a key named twice keeps its last value.
// Texts are UTF-8 (see LegacyTextToUtf8).
struct Document {
  std::array<std::optional<std::string>, kPanelFieldCount> Texts;  // by PanelField
  std::optional<std::int32_t> Model;                               // 1..13
  std::optional<std::int32_t> Rows;                                // kMinDocumentRows..kMaxDocumentRows
  std::optional<std::int32_t> Cols;                                // kMinDocumentCols..kMaxDocumentCols
  std::optional<std::int16_t> LogMode;                             // "logmode"
  std::optional<std::int16_t> AssessmentMode;                      // "Assessmentmode"
  // Sheet[r - 1]: the fields of the table line for sheet row r, at most
  // Cols - 1 of them (field c goes to column c + 1). A line without tabs
  // but with text is one field; an empty line has none. Cells without a
  // field keep their text.
  std::vector<std::vector<std::string>> Sheet;
  // The result lines read, for Results(1), Results(2), ...; at most 20.
  std::vector<ResultRecord> Results;
};

// Why a document could not be read. `foreignSignature` is set when the
// first line is not "Morlan File"; `what` says what is wrong in words fit
// for a message ("line 7: the model number 14 is outside 1..13").
struct DocumentError {
  bool foreignSignature = false;
  std::string what;
};

struct ReadResult {
  std::optional<Document> document;  // empty on failure
  DocumentError error;
};

// Reads a document from its bytes. `rows` and `cols` are the data sheet's
// current size, used for the table lines unless the document sets its own.
//
// Lines end at CR or CR LF (a bare LF is text). The line after the
// signature is always a key line; the key section ends at the first later
// line that is "Table", and at least one line must follow it. A key line is
// split at its first "="; keys are compared exactly and unknown keys, lines
// without "=" and lines starting with "=" are ignored. Numbers follow the
// leading-number rule, rounded where an integer is meant. At most 20 result
// lines are read; later lines are ignored.
//
// Refused: a foreign signature; the file ending inside the key section or
// before the first table line; a model number outside 1..13; Rows or Cols
// outside the limits above; logmode or Assessmentmode beyond 16 bits; an
// empty result line; a result model outside 0..13; a result field 7, 9 or
// 10 that is not a complete number; a line longer than kMaxLineBytes.
ReadResult ReadDocument(std::string_view bytes, int rows, int cols);

// ReadDocument on the file at `path`, read line by line (a refused line is
// never held whole in memory). A file that cannot be opened or read is
// refused with the system's reason; anything that is not a regular file
// ("it is a folder", "it is not a regular file") without waiting on it; a
// file of more than `maxBytes` before reading it ("it is larger than 64
// MiB", the limit in whole MiB).
ReadResult ReadDocumentFile(const std::string& path, int rows, int cols,
                            std::uint64_t maxBytes = kMaxDocumentBytes);

// Fills `out` (emptied first) from the fields of one result line: Method;
// Model (rounded); KorF, Kq1, Kq2, Kq22 by the leading-number rule; Se,
// Error, R, R2, where Se, R and R2 must be complete numbers (blanks around
// allowed; the writer's "NaN", "Inf" and "-Inf" are read back as such). Fields the line
// lacks stay empty; fields after the tenth are ignored. Refused: no fields
// at all, a model outside 0..13, a field 7, 9 or 10 that is not a number.
// Returns what is wrong, or nothing.
std::optional<std::string> ParseResultLine(const std::vector<std::string>& fields, ResultRecord& out);

// Which result rows a document keeps; every row when empty.
using ResultRowFilter = std::function<bool(const ResultRecord&)>;

// The document bytes of the worksheet: parameter texts, Model, the sheet's
// size, LogMode, AssessmentMode, every sheet cell of rows 1.. and columns
// 1.., and those of Results(1 .. ResultRowEnd - 1) that `keep` keeps, in
// their order.
std::string WriteDocument(const Worksheet& ws, const ResultRowFilter& keep = {});

// Reads the document file at `path` back, as Open would, and compares it
// with the worksheet it was written from: parameter texts, Model, the
// sheet's size and every cell, the two settings and every result line.
// Returns what differs ("it could not be opened again (line 27: ...)", "it
// would open again with a different cell (3, 2)"), or nothing.
// Only the result rows `keep` keeps are compared, as WriteDocument wrote them.
std::optional<std::string> CheckDocumentFile(const Worksheet& ws, const std::string& path,
                                             const ResultRowFilter& keep = {});

// Puts a document's contents into the worksheet at once: Clear All, the
// parameter texts, the sheet's size, the two settings, the cells, the
// results with ResultRowEnd = k + 1 and ResultCursor = k + 1 (1 when k is
// 20). The sheet's current cell and selection stay, moved to (1, 1) if the
// sheet no longer contains them. It does not select the model (the caller
// runs the model-selection action for `doc.Model`), touch the window
// caption, redraw the result table or change Normalized.
void ApplyDocument(Worksheet& ws, const Document& doc);

}  // namespace morlan
