// The bytes of a file as the tests compare them; empty when it cannot be read.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace morlan::test {

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;  // not istreambuf_iterator: GCC 12 -O3 falsely warns (-Wnull-dereference)
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace morlan::test
