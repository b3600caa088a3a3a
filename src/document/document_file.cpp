#include "document/document_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace morlan {
namespace {

std::string SystemReason() { return std::strerror(errno); }

// A new, not yet existing name beside `path`.
std::FILE* CreateBeside(const std::string& path, std::string& tempPath) {
  std::random_device device;
  std::mt19937 random(device());
  for (int attempt = 0; attempt < 16; ++attempt) {
    tempPath = path + ".tmp" + std::to_string(random() % 1000000u);
    // "x": fail rather than reuse a file that exists.
    if (std::FILE* f = std::fopen(tempPath.c_str(), "wbx")) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string tempPath;
  std::FILE* file = CreateBeside(path, tempPath);
  if (!file) return "the file cannot be created (" + SystemReason() + ")";

  std::optional<std::string> failure;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0 ||
      ::fsync(::fileno(file)) != 0)
    failure = "the file cannot be written (" + SystemReason() + ")";
  if (std::fclose(file) != 0 && !failure) failure = "the file cannot be written (" + SystemReason() + ")";

  namespace fs = std::filesystem;
  std::error_code ec;
  if (!failure) {
    const fs::file_status old = fs::status(path, ec);
    if (!ec && fs::is_regular_file(old)) fs::permissions(tempPath, old.permissions(), ec);
    if (std::rename(tempPath.c_str(), path.c_str()) != 0)
      failure = "the file cannot be replaced (" + SystemReason() + ")";
  }
  if (failure) fs::remove(tempPath, ec);
  return failure;
}

}  // namespace morlan
