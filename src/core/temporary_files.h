// Files that must not outlive the program: the temporary file of a save in
// progress and its lock. A program that SIGINT, SIGTERM or SIGHUP ends
// removes them first.
#pragma once

#include <string>

namespace morlan {

// Installs, for SIGINT, SIGTERM and SIGHUP, a handler that removes every
// file registered by a TemporaryFile and then ends the program by the same
// signal, as if it had had no handler. A signal the program ignores (as
// under nohup) stays ignored. Call once, early in main.
void RemoveTemporaryFilesOnSignals();

// Registers `path` for removal by that handler while it lives. It removes
// nothing itself. At most a few are registered at once (one save: its new
// file and its lock); a path beyond them, or longer than PATH_MAX, is not.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

 private:
  int slot_;  // -1 when not registered
};

}  // namespace morlan
