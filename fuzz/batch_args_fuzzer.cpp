// Parses arbitrary command lines as morlan-batch does: the input split at
// NUL bytes into the arguments after the program name. Besides crashes and
// undefined behaviour it checks that every command line is either help, a
// usage error with its reason, the version, or options within the limits
// the run relies on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/batch/batch_options.h"
#include "fuzz_support.h"
#include "ui/surface/figure_export.h"

namespace {

void Check(bool promise, const char* what) {
  if (!promise) morlan::fuzz::Broken("batch_args_fuzzer", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!input.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = input.find('\0', start);
      args.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  const morlan::batch::ParseResult r = morlan::batch::ParseArguments(args);
  if (r.help || r.version) {
    Check(!r.options && r.error.empty(), "help or version came with options or an error");
    return 0;
  }
  if (!r.options) {
    Check(!r.error.empty(), "a usage error without its reason");
    return 0;
  }
  const morlan::batch::Options& o = *r.options;
  Check(r.error.empty(), "options came with an error");
  Check(!o.document.empty(), "options without a document");
  Check(!o.model || (*o.model >= 1 && *o.model <= 13), "a model outside 1..13");
  Check(o.figureWidth >= 16 && o.figureWidth <= morlan::kMaxFigurePixels && o.figureHeight >= 16 &&
            o.figureHeight <= morlan::kMaxFigurePixels,
        "a figure size out of range");
  Check(o.figureDpi >= morlan::kMinFigureDpi && o.figureDpi <= morlan::kMaxFigureDpi,
        "a figure resolution out of range");
  Check(!o.timeoutSeconds || *o.timeoutSeconds >= 1, "a timeout below a second");
  Check(o.maxDocumentBytes >= (std::uint64_t{1} << 20), "a document limit below 1 MiB");
  return 0;
}
