/*
 * Turns a path, or a FILE:CURVE text already split, into decay curves. ReadDecayFile loads the
 * bytes through ReadWhole and passes them to ReadDecayBytes, which chooses a reader from the
 * contents, not the file's extension. ReadDecayCurve adds SelectCurve to narrow the result to one
 * curve. Failures come back as refusals inside DecayRead, so ok() is tested before the curves are
 * used.
 */
#include "decays/decay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "decays/block_text.h"
#include "decays/delimited_text.h"
#include "decays/phu_file.h"

namespace morlan {
namespace {

// The whole file, or the refusal. Opened without following a FIFO's
// writer: O_NONBLOCK, and anything but a regular file is refused.
std::optional<std::string> ReadWhole(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string bytes;
  // Asks the open descriptor, not the path, so the answer is about the same file that is read
  // below.
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a folder";
    ok = false;
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
    ok = false;
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxDecayFileBytes) {
    why = "it is larger than " + std::to_string(kMaxDecayFileBytes >> 20) + " MiB";
    ok = false;
  }
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      bytes.append(buffer, static_cast<std::size_t>(n));
      // The file may have grown since fstat, so the limit is tested again as bytes arrive.
      if (bytes.size() > kMaxDecayFileBytes) {
        why = "it is larger than " + std::to_string(kMaxDecayFileBytes >> 20) + " MiB";
        ok = false;
      }
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace

// Delimited text has no test of its own, so it must come last: it takes whatever the other two do
// not claim, and its refusal is what an unknown format gets.
DecayRead ReadDecayBytes(std::string_view bytes, const std::string& file) {
  if (LooksLikePhu(bytes)) return ReadPhu(bytes, file);
  if (LooksLikeBlockText(bytes)) return ReadBlockText(bytes, file);
  return ReadDelimitedText(bytes, file);
}

DecayRead ReadDecayFile(const std::string& path) {
  std::string why;
  const auto bytes = ReadWhole(path, why);
  if (!bytes) return DecayRefusal(path, "", "cannot be read (" + why + ")");
  return ReadDecayBytes(*bytes, path);
}

CurveSpec ParseCurveSpec(std::string_view text) {
  // "a.txt:2" gives file "a.txt" and curve "2"; "run:1/a.txt" has a "/" after the colon and stays
  // whole, as does "a.txt:".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size() ||
      text.find('/', colon) != std::string_view::npos)
    return {std::string(text), std::nullopt};
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::optional<DecayCurve> SelectCurve(const DecayRead& read, const std::optional<std::string>& curve) {
  if (!read.ok() || read.curves.empty()) return std::nullopt;
  if (!curve) return read.curves.front();
  // Names go before numbers over the whole list, so a column headed "3" wins over column number 3.
  // Among equal names the first wins.
  for (const DecayCurve& c : read.curves)
    if (c.name.ends_with(":" + *curve)) return c;
  for (const DecayCurve& c : read.curves)
    if (c.number == *curve) return c;
  return std::nullopt;
}

DecayRead ReadDecayCurve(const CurveSpec& spec) {
  DecayRead read = ReadDecayFile(spec.file);
  if (!read.ok()) return read;
  const auto chosen = SelectCurve(read, spec.curve);
  if (!chosen) {
    std::string have;
    for (const DecayCurve& c : read.curves) {
      const std::size_t colon = c.name.rfind(':');
      have += (have.empty() ? "" : ", ") + c.name.substr(colon + 1);
    }
    return DecayRefusal(spec.file, "",
                        "has no curve \"" + spec.curve.value_or("") + "\" (it has " + have + ")");
  }
  read.curves = {*chosen};
  return read;
}

}  // namespace morlan
