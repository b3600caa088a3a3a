#include "workflows/document_commands.h"

#include <filesystem>
#include <string_view>

#include "core/replace_file.h"
#include "core/version.h"
#include "document/document.h"
#include "workflows/model_selection.h"
#include "workflows/result_table.h"

namespace morlan {
namespace {

// Number of characters (code points) of UTF-8 text.
std::size_t CharacterCount(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
  return n;
}

// The last `count` characters of UTF-8 text.
std::string LastCharacters(std::string_view s, std::size_t count) {
  std::size_t pos = s.size();
  std::size_t seen = 0;
  while (pos > 0 && seen < count) {
    --pos;
    if ((static_cast<unsigned char>(s[pos]) & 0xC0u) != 0x80u) ++seen;
  }
  return std::string(s.substr(pos));
}

}  // namespace

std::string CaptionWithPath(const std::string& caption, const std::string& path) {
  if (CharacterCount(path) >= 33) return caption + "---..." + LastCharacters(path, 31);
  return caption + "---" + path;
}

std::string WithDocumentExtension(const std::string& path) {
  // A name that exists (a folder, /dev/null) is taken as it is, so that it
  // is refused rather than a new file made beside it.
  if (std::filesystem::path(path).extension().empty() && !PathExists(path)) return path + kDocumentExtension;
  return path;
}

bool OpenDocument(Worksheet& ws, const std::string& path, MessageBox& messages, std::uint64_t maxBytes) {
  const ReadResult read = ReadDocumentFile(path, ws.Sheet.Rows(), ws.Sheet.Cols(), maxBytes);
  if (!read.document) {
    if (read.error.foreignSignature)
      messages.Show("This file type is not recognized.");
    else
      messages.Show("The document \"" + path + "\" was not opened: " + read.error.what + ".");
    return false;
  }
  ApplyOpenedDocument(ws, *read.document, path);
  return true;
}

void ApplyOpenedDocument(Worksheet& ws, const Document& doc, const std::string& path) {
  ApplyDocument(ws, doc);
  if (doc.Model) SelectModelAndOption(ws, *doc.Model);
  ws.panel.SetWindowCaption(CaptionWithPath(kCaption, path));
  RedrawResult(ws);
  ws.Normalized = false;
}

bool SaveDocument(Worksheet& ws, const std::string& path, MessageBox& messages) {
  const std::string target = WithDocumentExtension(path);
  const auto readsBack = [&ws](const std::string& written) {
    return CheckDocumentFile(ws, written, KeptInDocument);
  };
  if (const auto failure = ReplaceFileContents(target, WriteDocument(ws, KeptInDocument), readsBack)) {
    messages.Show("The document \"" + target + "\" was not saved: " + *failure + ".");
    return false;
  }
  ws.panel.SetWindowCaption(CaptionWithPath(kCaption, target));
  return true;
}

void mnuOpen_Click(Worksheet& ws, FileDialog& dialog, MessageBox& messages) {
  if (const auto path = dialog.AskOpen(kDocumentFilter)) OpenDocument(ws, *path, messages);
}

void mnuSaveAs_Click(Worksheet& ws, FileDialog& dialog, MessageBox& messages) {
  if (const auto path = dialog.AskSave(kDocumentFilter)) SaveDocument(ws, *path, messages);
}

void mnuNew_Click(Worksheet& ws) {
  TextGrid& sheet = ws.Sheet;
  sheet.SetRedraw(false);
  for (int r = 1; r < sheet.Rows(); ++r)
    for (int c = 1; c < sheet.Cols(); ++c) sheet.SetTextAt(r, c, "");
  sheet.SetRedraw(true);
  ws.panel.SetWindowCaption(kCaption);
}

}  // namespace morlan
