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
//   replaced; the link stays a link. As the kernel protects shared folders,
//   a link in a sticky folder that everyone may write is followed only
//   when the user or the folder's owner owns it; another is refused ("it
//   is a symbolic link owned by another user in a shared folder", the link
//   named in quotes in place of "it" when it is not the first).
// - An existing target that is not a regular file (a folder, a FIFO, a
//   device) is refused, and so is one the user may not write or that
//   nobody may write (mode 0444, even for the superuser).
// - Saves of one file follow each other: each holds an exclusive lock on a
//   file beside the target (".NAME.morlan-lock", there only while held)
//   and on the old file itself from before it looks at the old file until
//   the new one is in place, waiting for another save at most 20 s
//   ("another save of the file has not ended").
// - The bytes go to a new file beside the target (".NAME.tmpNNNNNN", the
//   name cut short enough for a target name of 255 bytes), are flushed to the disk
//   and, when `check` is given, checked; only then is the target replaced,
//   by renaming the new file over it. The new file takes the old one's
//   mode, and its owner and group as far as the user may give them.
// - A target with more than one hard link is instead overwritten in place
//   (after the new file was written and checked, then removed), so that
//   every link keeps seeing it, and then read back; if that write fails or
//   does not read back as written, the old bytes are put back.
// On any failure the temporary file is removed and the old file stays as
// it was; a program that called RemoveTemporaryFilesOnSignals
// (core/temporary_files.h) also removes it, and the lock file, when a
// signal ends it mid-save.
std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes,
                                               const WrittenFileCheck& check = {});

// For a reader of the file open as `fd`: waits (at most 20 s) until no
// save is rewriting it in place and keeps saves off it until `fd` is
// closed (a shared flock), so that it is never read half rewritten.
// Returns 0, or the errno of the failure (EWOULDBLOCK when the wait ran
// out).
int WaitForSavesOf(int fd);

// Whether `path` names something that exists (a dangling symbolic link
// counts).
bool PathExists(const std::string& path);

}  // namespace morlan
