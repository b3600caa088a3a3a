// Writing a file so that its previous version survives any failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morlan {

// Replaces the file at `path` with `bytes`: writes a new file beside it,
// flushes it to the disk and renames it into place, keeping the old file's
// permissions. On any failure the temporary file is removed, the old file
// (if any) is left as it was, and the system's reason is returned.
std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace morlan
