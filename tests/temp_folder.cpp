// Every test program keeps its temporary files in a folder of its own build
// tree: tests name their files after themselves, so two builds testing at
// once on one machine (or a test run beside a user's) would otherwise meet
// in the shared temporary folder.
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

const bool kTempFolderSet = [] {
  std::error_code ec;
  std::filesystem::create_directories(MORLAN_TEST_TEMP_DIR, ec);
  if (!ec) ::setenv("TMPDIR", MORLAN_TEST_TEMP_DIR, 1);
  return !ec;
}();

}  // namespace
