// Replacing a file so that its previous version survives any failure. Every
// file the programs write (documents, tables, plots) goes through here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morlan {

// Looks at the new file before it replaces the old one: gets the path of
// the complete, flushed temporary file and returns what is wrong with it,
// or nothing.
using WrittenFileCheck = std::function<std::optional<std::string>(const std::string& writtenPath)>;

// Replaces the file at `path` with `bytes`, or creates it. Returns nothing
// on success, otherwise the reason in words fit for a message, the
// system's own reason in parentheses ("the file cannot be written (No space
// left on device)").
//
// - A symbolic link is followed (link after link) and the file it names is
//   replaced; the link stays a link.
// - An existing target that is not a regular file (a folder, a FIFO, a
//   device) is refused, and so is one the user may not write or that
//   nobody may write (mode 0444, even for the superuser).
// - The bytes go to a new file beside the target, are flushed to the disk
//   and, when `check` is given, checked; only then is the target replaced,
//   by renaming the new file over it. The new file takes the old one's
//   mode, and its owner and group as far as the user may give them.
// - A target with more than one hard link is instead overwritten in place
//   (after the new file was written and checked, then removed), so that
//   every link keeps seeing it; if that write fails, the old bytes are put
//   back.
// On any failure the temporary file is removed and the old file stays as
// it was.
std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes,
                                               const WrittenFileCheck& check = {});

// Whether `path` names something that exists (a dangling symbolic link
// counts).
bool PathExists(const std::string& path);

}  // namespace morlan
