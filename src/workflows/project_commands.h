// Opening and saving the project file (.mrlz) beside the .mrl document.
#pragma once

#include <optional>
#include <string>

#include "core/platform.h"
#include "core/worksheet.h"
#include "document/document.h"
#include "workflows/raw_decays.h"

namespace morlan {

// The question before the raw decays would be left out of a saved .mrl.
inline constexpr char kRawDecaysNotKeptQuestion[] = "The raw decays are not kept in a .mrl document.";
// What a .mrl document leaves out of the result table.
std::string RawRowsNotKeptNote(int rows);
// The question before a save as a plain .mrl: kRawDecaysNotKeptQuestion
// when there are raw decays, RawRowsNotKeptNote when there are "Raw"
// result rows, both when both; nothing when the document keeps everything.
std::optional<std::string> PlainDocumentQuestion(const Worksheet& ws, const RawDecays& raw);
// The file dialogs offer both kinds.
inline constexpr char kDocumentOrProjectFilter[] =
    "Morlan Files (*.mrl) |*.mrl|Morlan Projects (*.mrlz) |*.mrlz";

// Whether `path` ends in ".mrlz".
bool IsProjectPath(const std::string& path);
// Whether the file at `path` starts as a ZIP archive does.
bool IsProjectFile(const std::string& path);

// Reads the project at `path` and, only when all of it (the document
// included) could be read, applies its document as Open does, puts the
// result rows the document leaves out back at their rows and its raw
// decays in `raw`. On failure nothing changes and the message is
// "The document "<path>" was not opened: <reason>.".
bool OpenProject(Worksheet& ws, RawDecays& raw, const std::string& path, MessageBox& messages,
                 std::uint64_t maxDocumentBytes = kMaxDocumentBytes);

// Writes the project of `ws` and `raw` to `path` by ReplaceFileContents:
// the .mrl document as SaveDocument writes it and the result rows it
// leaves out in the manifest; the
// new file must read back to the same document and decays, and write the
// same bytes again, before it replaces the old one. On failure the old file
// stays and the message is "The document "<path>" was not saved: <reason>.".
bool SaveProject(Worksheet& ws, const RawDecays& raw, const std::string& path, MessageBox& messages);

// Either kind by the file's contents (a project) or else as a .mrl
// document, whose opening leaves no raw decays.
// A document (a project's too) larger than `maxBytes` is refused.
bool OpenDocumentOrProject(Worksheet& ws, RawDecays& raw, const std::string& path, MessageBox& messages,
                           std::uint64_t maxBytes = kMaxDocumentBytes);
// A project when `path` ends in ".mrlz", else the .mrl document.
bool SaveDocumentOrProject(Worksheet& ws, const RawDecays& raw, const std::string& path,
                           MessageBox& messages);

}  // namespace morlan
