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

namespace {

std::string WriteApplied(const morlan::Document& doc) {
  morlan::Worksheet ws;
  ws.LoadMainWindow();
  morlan::ApplyDocument(ws, doc);
  if (doc.Model) ws.Model = *doc.Model;
  return morlan::WriteDocument(ws);
}

// One file per fuzzing process for the file reader, removed after each
// input (fork-mode workers end without running exit handlers).
std::string ScratchFile() { return "/tmp/document_fuzzer-" + std::to_string(::getpid()) + ".mrl"; }

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "document_fuzzer: %s\n", promise);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const morlan::ReadResult read = morlan::ReadDocument(bytes, morlan::kSheetRows, morlan::kSheetCols);

  const std::string scratch = ScratchFile();
  if (std::FILE* f = std::fopen(scratch.c_str(), "wb")) {
    const bool complete = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) == 0 && complete) {
      const morlan::ReadResult fromFile =
          morlan::ReadDocumentFile(scratch, morlan::kSheetRows, morlan::kSheetCols);
      if (fromFile.document.has_value() != read.document.has_value() ||
          fromFile.error.what != read.error.what ||
          fromFile.error.foreignSignature != read.error.foreignSignature ||
          (read.document && WriteApplied(*fromFile.document) != WriteApplied(*read.document)))
        Broken("the file reader and the memory reader disagree");
    }
    std::remove(scratch.c_str());
  }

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
