#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "core/number_text.h"
#include "core/replace_file.h"
#include "document/document.h"
#include "document/legacy_text.h"

namespace morlan {
namespace {

// Lines of a document, one after the other. A line ends at CR or CR LF.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // True when no line is left (also after a read error).
  virtual bool AtEnd() = 0;
  // The next line without its end; false when it is longer than
  // kMaxLineBytes or could not be read.
  virtual bool Next(std::string& line) = 0;
  // The system's reason after a read error; empty otherwise.
  virtual std::string ReadError() const { return {}; }
};

class BytesSource : public LineSource {
 public:
  explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() override { return pos_ >= bytes_.size(); }
  bool Next(std::string& line) override {
    std::size_t end = bytes_.find('\r', pos_);
    if (end == std::string_view::npos) end = bytes_.size();
    if (end - pos_ > kMaxLineBytes) return false;
    line.assign(bytes_.substr(pos_, end - pos_));
    pos_ = end + 1;
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// Closed however the reading ends, a failed allocation included.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class FileSource : public LineSource {
 public:
  explicit FileSource(FilePtr file) : file_(std::move(file)) {}
  bool AtEnd() override {
    const int c = std::getc(file_.get());
    if (c == EOF) {
      NoteError();
      return true;
    }
    std::ungetc(c, file_.get());
    return false;
  }
  bool Next(std::string& line) override {
    line.clear();
    for (;;) {
      const int c = std::getc(file_.get());
      if (c == EOF) {
        NoteError();
        return error_.empty();
      }
      if (c == '\r') {
        const int next = std::getc(file_.get());
        if (next != '\n' && next != EOF) std::ungetc(next, file_.get());
        if (next == EOF) NoteError();
        return error_.empty();
      }
      if (line.size() == kMaxLineBytes) return false;
      line.push_back(static_cast<char>(c));
    }
  }
  std::string ReadError() const override { return error_; }

 private:
  void NoteError() {
    if (std::ferror(file_.get()) && error_.empty()) error_ = std::strerror(errno);
  }
  FilePtr file_;
  std::string error_;
};

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  if (line.empty()) return fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The writer's spellings of values that are not finite.
std::optional<double> NonFinite(std::string_view text) {
  const std::string_view t = TrimBlanks(text);
  if (t == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (t == "Inf") return std::numeric_limits<double>::infinity();
  if (t == "-Inf") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

double ResultNumber(std::string_view text) {
  if (const auto v = NonFinite(text)) return *v;
  return LeadingNumber(text);
}

bool IsResultNumber(std::string_view text) { return IsCompleteNumber(text) || NonFinite(text).has_value(); }

// Nothing but the line feeds an editor may have added after the last line
// end.
bool IsBlankLine(std::string_view line) { return line.find_first_not_of('\n') == std::string_view::npos; }

class Reader {
 public:
  Reader(LineSource& source, int rows, int cols) : src_(source), rows_(rows), cols_(cols) {}

  ReadResult Read() {
    if (src_.AtEnd()) return Fail(src_.ReadError().empty() ? "the file is empty" : "");
    std::string line;
    if (!NextLine(line) || line != kDocumentSignature) {
      if (!src_.ReadError().empty()) return Fail("");
      ReadResult r;
      r.error.foreignSignature = true;
      r.error.what = "This file type is not recognized.";
      return r;
    }
    if (!ReadKeys()) return Failed();
    if (!ReadSheet()) return Failed();
    if (!ReadResults()) return Failed();
    if (!src_.ReadError().empty()) return Fail("");
    ReadResult r;
    r.document = std::move(doc_);
    return r;
  }

 private:
  // The next line, or false with the reason for `what` when there is none.
  bool NextLine(std::string& line, const char* atEnd = nullptr) {
    if (src_.AtEnd()) {
      if (atEnd) what_ = atEnd;
      return false;
    }
    ++lineNumber_;
    if (!src_.Next(line)) {
      what_ = At() + "the line is longer than 1 MiB";
      return false;
    }
    return true;
  }

  std::string At() const { return "line " + std::to_string(lineNumber_) + ": "; }

  bool Refuse(std::string what) {
    what_ = At() + what;
    return false;
  }

  ReadResult Fail(std::string what) {
    what_ = std::move(what);
    return Failed();
  }

  ReadResult Failed() {
    ReadResult r;
    // A read error explains everything that followed it.
    const std::string io = src_.ReadError();
    r.error.what = io.empty() ? what_ : "the file cannot be read (" + io + ")";
    return r;
  }

  // The line after the signature is always a key line; the section ends at
  // the next line that is "Table", or at the last line of the file, which
  // is not applied.
  bool ReadKeys() {
    constexpr const char* kEndsInKeys = "the file ends inside the key section";
    std::string line;
    if (!NextLine(line, kEndsInKeys)) return false;
    for (;;) {
      if (!ApplyKey(line)) return false;
      if (!NextLine(line, kEndsInKeys)) return false;
      if (line == kTableMarker) return true;
      if (src_.AtEnd()) {
        what_ = kEndsInKeys;
        return false;
      }
    }
  }

  bool ApplyKey(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return true;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    for (const TextKey& k : kTextKeys) {
      if (key == k.key) {
        doc_.Texts[static_cast<std::size_t>(k.field)] = LegacyTextToUtf8(value);
        return true;
      }
    }
    const std::int32_t n = LeadingInteger(value);
    if (key == "Model") {
      if (n < 1 || n > kModelCount)
        return Refuse("the model number " + std::to_string(n) + " is outside 1..13");
      doc_.Model = n;
    } else if (key == "Rows") {
      return SheetSize(n, kMinDocumentRows, kMaxDocumentRows, "rows", doc_.Rows);
    } else if (key == "Cols") {
      return SheetSize(n, kMinDocumentCols, kMaxDocumentCols, "columns", doc_.Cols);
    } else if (key == "logmode" || key == "Assessmentmode") {
      if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
        return Refuse("the value " + std::to_string(n) + " of " + std::string(key) + " is too large");
      (key == "logmode" ? doc_.LogMode : doc_.AssessmentMode) = static_cast<std::int16_t>(n);
    }
    return true;
  }

  bool SheetSize(std::int32_t n, int min, int max, const char* what, std::optional<std::int32_t>& out) {
    if (n < min || n > max)
      return Refuse("the data sheet cannot have " + std::to_string(n) + " " + what + " (" +
                    std::to_string(min) + " to " + std::to_string(max) + ")");
    out = n;
    return true;
  }

  bool ReadSheet() {
    const int rows = doc_.Rows.value_or(rows_);
    const int cols = doc_.Cols.value_or(cols_);
    const std::size_t maxFields = cols > 1 ? static_cast<std::size_t>(cols - 1) : 0;
    std::string line;
    for (int r = 1; r < rows; ++r) {
      if (!NextLine(line, "the file ends before the sheet table")) return false;
      const auto fields = SplitTabs(line);
      auto& cells = doc_.Sheet.emplace_back();
      for (std::size_t c = 0; c < fields.size() && c < maxFields; ++c)
        cells.push_back(LegacyTextToUtf8(fields[c]));
      if (src_.AtEnd()) break;
    }
    return true;
  }

  bool ReadResults() {
    std::string line;
    while (!src_.AtEnd() && doc_.Results.size() < kMaxResults) {
      if (!NextLine(line)) return false;
      if (IsBlankLine(line)) {
        // Blank lines that end the file (an editor adds one easily) end
        // the results; a blank line before another one is still refused.
        const int blank = lineNumber_;
        while (!src_.AtEnd() && NextLine(line) && IsBlankLine(line)) {
        }
        if (src_.AtEnd() && IsBlankLine(line)) return true;
        if (!what_.empty()) return false;
        lineNumber_ = blank;
        line.clear();
      }
      std::vector<std::string> fields;
      for (std::string_view f : SplitTabs(line)) fields.push_back(LegacyTextToUtf8(f));
      ResultRecord record;
      if (const auto wrong = ParseResultLine(fields, record))
        return Refuse("result " + std::to_string(doc_.Results.size() + 1) + ": " + *wrong);
      doc_.Results.push_back(std::move(record));
    }
    return true;
  }

  LineSource& src_;
  int rows_;
  int cols_;
  int lineNumber_ = 0;
  std::string what_;
  Document doc_;
};

}  // namespace

std::optional<std::string> ParseResultLine(const std::vector<std::string>& fields, ResultRecord& out) {
  out = ResultRecord{};
  if (fields.empty()) return "the result line is empty";
  const auto has = [&](std::size_t n) { return fields.size() >= n; };
  const auto field = [&](std::size_t n) -> const std::string& { return fields[n - 1]; };
  out.Method = field(1);
  if (has(2)) {
    out.Model = LeadingInteger(field(2));
    if (out.Model < 0 || out.Model > kModelCount)
      return "the model number " + std::to_string(out.Model) + " is outside 0..13";
  }
  if (has(3)) out.KorF = ResultNumber(field(3));
  if (has(4)) out.Kq1 = ResultNumber(field(4));
  if (has(5)) out.Kq2 = ResultNumber(field(5));
  if (has(6)) out.Kq22 = ResultNumber(field(6));
  if (has(7)) {
    if (!IsResultNumber(field(7))) return "field 7 (Se) is not a number";
    out.Se = ResultNumber(field(7));
  }
  if (has(8)) out.Error = field(8);
  if (has(9)) {
    if (!IsResultNumber(field(9))) return "field 9 (r) is not a number";
    out.R = ResultNumber(field(9));
  }
  if (has(10)) {
    if (!IsResultNumber(field(10))) return "field 10 (R2) is not a number";
    out.R2 = ResultNumber(field(10));
  }
  return std::nullopt;
}

ReadResult ReadDocument(std::string_view bytes, int rows, int cols) {
  BytesSource source(bytes);
  return Reader(source, rows, cols).Read();
}

ReadResult ReadDocumentFile(const std::string& path, int rows, int cols, std::uint64_t maxBytes) {
  ReadResult refused;
  // Non-blocking, so that a FIFO without a writer is refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    refused.error.what = "the file cannot be opened (" + std::string(std::strerror(errno)) + ")";
    return refused;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    refused.error.what = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    return refused;
  }
  // A save of a hard-linked document rewrites it in place: read it
  // before or after, never halfway.
  if (const int error = WaitForSavesOf(fd)) {
    ::close(fd);
    refused.error.what = error == EWOULDBLOCK
                             ? "another program is still saving it"
                             : "the file cannot be read (" + std::string(std::strerror(error)) + ")";
    return refused;
  }
  // Its size once no save rewrites it.
  if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    refused.error.what = "it is larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return refused;
  }
  FilePtr file(::fdopen(fd, "rb"));
  if (!file) {
    refused.error.what = "the file cannot be opened (" + std::string(std::strerror(errno)) + ")";
    ::close(fd);
    return refused;
  }
  FileSource source(std::move(file));
  return Reader(source, rows, cols).Read();
}

void ApplyDocument(Worksheet& ws, const Document& doc) {
  ws.ClearResults();
  for (const TextKey& k : kTextKeys) {
    const auto& text = doc.Texts[static_cast<std::size_t>(k.field)];
    if (text) ws.panel.SetText(k.field, *text);
  }
  TextGrid& sheet = ws.Sheet;
  const int row = sheet.Row(), col = sheet.Col(), rowSel = sheet.RowSel(), colSel = sheet.ColSel();
  if (doc.Rows) sheet.SetRows(*doc.Rows);
  if (doc.Cols) sheet.SetCols(*doc.Cols);
  if (doc.LogMode) ws.settings.LogMode = *doc.LogMode;
  if (doc.AssessmentMode) ws.settings.AssessmentMode = *doc.AssessmentMode;

  sheet.SetRedraw(false);
  for (std::size_t r = 0; r < doc.Sheet.size(); ++r)
    for (std::size_t c = 0; c < doc.Sheet[r].size(); ++c)
      sheet.SetTextAt(static_cast<int>(r) + 1, static_cast<int>(c) + 1, doc.Sheet[r][c]);
  sheet.SetRedraw(true);
  if (sheet.Contains(row, col) && sheet.Contains(rowSel, colSel)) {
    sheet.SetRow(row);
    sheet.SetCol(col);
    sheet.SetSelectionEnd(rowSel, colSel);
  } else {
    ws.SelectCell(1, 1);
  }

  const std::size_t k = std::min<std::size_t>(doc.Results.size(), kMaxResults);
  for (std::size_t i = 0; i < k; ++i) ws.Results[i + 1] = doc.Results[i];
  const auto count = static_cast<std::int32_t>(k);
  ws.ResultRowEnd = count + 1;
  ws.ResultCursor = count == kMaxResults ? 1 : count + 1;
}

}  // namespace morlan
