// Feeds arbitrary bytes to the project file's reader. Besides crashes,
// hangs and undefined behaviour it checks its promises: a refused project
// says why and hands out no decays; whatever it accepts writes a project
// that reads back to the same document and writes the very same bytes
// again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "workflows/project_file.h"

namespace {

[[noreturn]] void Broken(const char* promise) { morlan::fuzz::Broken("project_fuzzer", promise); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const morlan::ProjectRead read = morlan::ReadProject(bytes);
  if (!read.ok()) {
    if (!read.raw.Empty() || !read.rows.empty() || !read.documentBytes.empty())
      Broken("a refused project handed out its parts");
    return 0;
  }
  const std::string written = morlan::WriteProject(read.documentBytes, read.raw, read.rows);
  if (written.empty()) Broken("a project that was read cannot be written");
  const morlan::ProjectRead again = morlan::ReadProject(written);
  if (!again.ok()) Broken("a written project does not read back");
  if (again.documentBytes != read.documentBytes) Broken("the document changes on the way through");
  if (morlan::WriteProject(again.documentBytes, again.raw, again.rows) != written)
    Broken("writing what was read changes the project");
  return 0;
}
