// The File menu's document commands: New, Open and Save as.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform.h"
#include "core/worksheet.h"
#include "document/document.h"

namespace morlan {

// Reads the document at `path` and, only when all of it could be read,
// applies it at once: results cleared and refilled, parameter texts, the
// model (selected as by its option), the sheet's size and cells, LogMode
// and AssessmentMode; then the caption rule, the result table redrawn and
// Normalized false. On failure nothing changes and a message says why:
// "This file type is not recognized." for a foreign file, otherwise one
// that names the file and what is wrong. Returns whether it was opened.
//
// A file larger than `maxBytes` is refused unread ("The document "<path>"
// was not opened: it is larger than 64 MiB.").
//
// Caption rule: the program's caption (kCaption), "---" and the path of the
// document now open, so the caption names that one document only; a path
// of 33 characters or more is shortened to "..." and its last 31
// characters.
bool OpenDocument(Worksheet& ws, const std::string& path, MessageBox& messages,
                  std::uint64_t maxBytes = kMaxDocumentBytes);

// What OpenDocument does once `doc`, read from `path`, is to be applied.
void ApplyOpenedDocument(Worksheet& ws, const Document& doc, const std::string& path);

// Writes the worksheet's document, without the rows KeptInDocument leaves
// out ("Raw"), to `path` (WithDocumentExtension) by
// ReplaceFileContents, which refuses what is not a regular file or may not
// be written. The new file must read back to the worksheet's state
// (CheckDocumentFile) before it replaces the old one; on any failure the
// old file stays as it was and the message is
// "The document "<path>" was not saved: <reason>.". Returns whether it was
// saved. Once saved, the caption names `path` by the caption rule.
bool SaveDocument(Worksheet& ws, const std::string& path, MessageBox& messages);

// "Open" and "Save as": ask for the file with the filter
// "Morlan Files (*.mrl) |*.mrl"; a cancellation does nothing.
void mnuOpen_Click(Worksheet& ws, FileDialog& dialog, MessageBox& messages);
void mnuSaveAs_Click(Worksheet& ws, FileDialog& dialog, MessageBox& messages);

// "New": empties every cell of rows 1.. and columns 1.. of the data sheet;
// the caption names no document. Row labels, parameter texts, results,
// Normalized and the sheet's size stay.
void mnuNew_Click(Worksheet& ws);

// The path with ".mrl" appended when its file name has no extension and
// the path names nothing that exists.
std::string WithDocumentExtension(const std::string& path);

// The window caption after opening `path` under `caption`.
std::string CaptionWithPath(const std::string& caption, const std::string& path);

}  // namespace morlan
