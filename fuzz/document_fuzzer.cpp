// Feeds arbitrary bytes to the document reader. Besides crashes, hangs and
// undefined behaviour it checks the promises of the format: a refused
// document always says why; reading from a file gives what reading the same
// bytes in memory gives; and whatever the reader accepts, once applied,
// writes a document that reads back and writes the very same bytes again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/document.h"
#include "fuzz_support.h"

namespace {

using morlan::fuzz::WriteApplied;

[[noreturn]] void Broken(const char* promise) { morlan::fuzz::Broken("document_fuzzer", promise); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const morlan::ReadResult read = morlan::ReadDocument(bytes, morlan::kSheetRows, morlan::kSheetCols);

  const std::string scratch = morlan::fuzz::ScratchFile("document_fuzzer");
  if (morlan::fuzz::WriteFile(scratch, data, size)) {
    const morlan::ReadResult fromFile =
        morlan::ReadDocumentFile(scratch, morlan::kSheetRows, morlan::kSheetCols);
    if (fromFile.document.has_value() != read.document.has_value() ||
        fromFile.error.what != read.error.what ||
        fromFile.error.foreignSignature != read.error.foreignSignature ||
        (read.document && WriteApplied(*fromFile.document) != WriteApplied(*read.document)))
      Broken("the file reader and the memory reader disagree");
  }
  std::remove(scratch.c_str());

  if (!read.document) {
    if (read.error.what.empty()) Broken("a refused document gave no reason");
    return 0;
  }
  const std::string written = WriteApplied(*read.document);
  const morlan::ReadResult again = morlan::ReadDocument(written, morlan::kSheetRows, morlan::kSheetCols);
  if (!again.document) Broken("a written document does not read back");
  if (WriteApplied(*again.document) != written) Broken("writing what was read changes the document");
  return 0;
}
