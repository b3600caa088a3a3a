#include "workflows/project_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "core/replace_file.h"
#include "core/version.h"
#include "document/document.h"
#include "workflows/document_commands.h"
#include "workflows/project_file.h"
#include "workflows/result_table.h"

namespace morlan {
namespace {

// The whole regular file, or the reason it cannot be had.
std::optional<std::string> FileBytes(const std::string& path, std::string& why, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = "it cannot be opened (" + std::string(std::strerror(errno)) + ")";
    return std::nullopt;
  }
  struct stat st {};
  std::string bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) {
        why = "it cannot be read (" + std::string(std::strerror(errno)) + ")";
        ok = false;
      }
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit) {
      why = "it is larger than " + std::to_string(limit >> 20) + " MiB";
      ok = false;
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

// The rows in use the .mrl document leaves out, with their rows.
std::vector<KeptResultRow> LeftOutRows(const Worksheet& ws) {
  std::vector<KeptResultRow> rows;
  for (int i = 1; i < ws.ResultRowEnd && i <= kMaxResults; ++i)
    if (const ResultRecord& rec = ws.Results[static_cast<std::size_t>(i)]; !KeptInDocument(rec))
      rows.push_back({i, rec});
  return rows;
}

// The rows back among those the document held, each at its row (or after
// the last), at most kMaxResults in all; the cursor after the last, as an
// opened document has it.
void PutBack(Worksheet& ws, const std::vector<KeptResultRow>& rows) {
  if (rows.empty()) return;
  std::vector<ResultRecord> all;
  for (int i = 1; i < ws.ResultRowEnd && i <= kMaxResults; ++i)
    all.push_back(ws.Results[static_cast<std::size_t>(i)]);
  for (const KeptResultRow& r : rows) {
    const auto at = std::min(static_cast<std::size_t>(r.row - 1), all.size());
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), r.record);
  }
  all.resize(std::min<std::size_t>(all.size(), kMaxResults));
  for (std::size_t i = 0; i < all.size(); ++i) ws.Results[i + 1] = all[i];
  const int k = static_cast<int>(all.size());
  ws.ResultRowEnd = k + 1;
  ws.ResultCursor = k == kMaxResults ? 1 : k + 1;
  RedrawResult(ws);
}

}  // namespace

std::string RawRowsNotKeptNote(int rows) {
  if (rows == 1)
    return std::string("The result row of method \"") + kRawMethod +
           "\" is not kept in a .mrl document (a project, .mrlz, keeps it).";
  return "The " + std::to_string(rows) + " result rows of method \"" + kRawMethod +
         "\" are not kept in a .mrl document (a project, .mrlz, keeps them).";
}

std::optional<std::string> PlainDocumentQuestion(const Worksheet& ws, const RawDecays& raw) {
  const int rows = RowsLeftOutOfDocument(ws);
  if (raw.Empty() && rows == 0) return std::nullopt;
  if (rows == 0) return std::string(kRawDecaysNotKeptQuestion);
  if (raw.Empty()) return RawRowsNotKeptNote(rows);
  return std::string(kRawDecaysNotKeptQuestion) + " " + RawRowsNotKeptNote(rows);
}

bool IsProjectPath(const std::string& path) { return path.ends_with(kProjectExtension); }

bool IsProjectFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char head[4] = {};
  const bool project = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, head, sizeof head) == 4 &&
                       LooksLikeProject(std::string_view(head, sizeof head));
  ::close(fd);
  return project;
}

bool OpenProject(Worksheet& ws, RawDecays& raw, const std::string& path, MessageBox& messages,
                 std::uint64_t maxDocumentBytes) {
  const auto refuse = [&](const std::string& why) {
    messages.Show("The document \"" + path + "\" was not opened: " + why + ".");
    return false;
  };
  std::string why;
  const auto bytes = FileBytes(path, why, kMaxProjectBytes);
  if (!bytes) return refuse(why);
  ProjectRead project = ReadProject(*bytes);
  if (!project.ok()) return refuse(project.error);
  if (project.documentBytes.size() > maxDocumentBytes)
    return refuse(std::string(kProjectDocumentName) + " is larger than " +
                  std::to_string(maxDocumentBytes >> 20) + " MiB");
  const ReadResult read = ReadDocument(project.documentBytes, ws.Sheet.Rows(), ws.Sheet.Cols());
  if (!read.document)
    return refuse(std::string(kProjectDocumentName) + ": " +
                  (read.error.foreignSignature ? "This file type is not recognized." : read.error.what));
  ApplyOpenedDocument(ws, *read.document, path);
  PutBack(ws, project.rows);
  raw = std::move(project.raw);
  return true;
}

bool SaveProject(Worksheet& ws, const RawDecays& raw, const std::string& path, MessageBox& messages) {
  const std::string document = WriteDocument(ws, KeptInDocument);
  const std::vector<KeptResultRow> rows = LeftOutRows(ws);
  std::string why;
  const std::string bytes = WriteProject(document, raw, rows, &why);
  const auto readsBack = [&](const std::string& written) -> std::optional<std::string> {
    std::string reason;
    const auto again = FileBytes(written, reason, kMaxProjectBytes);
    if (!again) return "it could not be read again (" + reason + ")";
    const ProjectRead read = ReadProject(*again);
    if (!read.ok()) return "it could not be opened again (" + read.error + ")";
    if (read.documentBytes != document) return "its document would open differently";
    if (WriteProject(read.documentBytes, read.raw, read.rows) != *again)
      return "its decays or result rows would open differently";
    return std::nullopt;
  };
  const auto failure = bytes.empty()
                           ? std::optional<std::string>("the archive could not be made (" + why + ")")
                           : ReplaceFileContents(path, bytes, readsBack);
  if (failure) {
    messages.Show("The document \"" + path + "\" was not saved: " + *failure + ".");
    return false;
  }
  ws.panel.SetWindowCaption(CaptionWithPath(kCaption, path));
  return true;
}

bool OpenDocumentOrProject(Worksheet& ws, RawDecays& raw, const std::string& path, MessageBox& messages,
                           std::uint64_t maxBytes) {
  if (IsProjectFile(path)) return OpenProject(ws, raw, path, messages, maxBytes);
  if (!OpenDocument(ws, path, messages, maxBytes)) return false;
  raw = RawDecays{};
  return true;
}

bool SaveDocumentOrProject(Worksheet& ws, const RawDecays& raw, const std::string& path,
                           MessageBox& messages) {
  if (IsProjectPath(path)) return SaveProject(ws, raw, path, messages);
  return SaveDocument(ws, path, messages);
}

}  // namespace morlan
