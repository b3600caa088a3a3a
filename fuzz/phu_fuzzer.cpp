// Feeds arbitrary bytes to the reader of .phu files: besides crashes, hangs
// and undefined behaviour, a refusal names the file and hands out nothing,
// and every curve read is named, has channels and holds finite counts not
// below 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decay_fuzz_checks.h"
#include "decays/phu_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  morlan::fuzz::CheckDecayRead("phu_fuzzer", morlan::ReadPhu(bytes, "fuzz"), "fuzz");
  return 0;
}
