// A decay file by its contents: which reader takes it, reading it from
// disk, and the FILE:CURVE names that pick one of its curves.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "decays/decay_curve.h"

namespace morlan {

// Files larger than this are refused before they are read.
inline constexpr std::size_t kMaxDecayFileBytes = std::size_t{256} << 20;

// .phu by its magic, block text when a line starts with "*BLOCK", else
// delimited text.
DecayRead ReadDecayBytes(std::string_view bytes, const std::string& file);

// ReadDecayBytes on the file at `path`, curves named by `path`. A file that
// cannot be opened or read, or is not a regular file, is refused with the
// system's reason.
DecayRead ReadDecayFile(const std::string& path);

// "FILE[:CURVE]" split at its last ":" when what follows is not empty and
// holds no "/" (so a path with a colon inside still names its file).
struct CurveSpec {
  std::string file;
  std::optional<std::string> curve;
};
CurveSpec ParseCurveSpec(std::string_view text);

// The curve of `read` that `curve` names: the text after the file's name
// and ":" (a header name, a column number, a block or curve index), and
// with no name the first curve. Empty when none matches.
std::optional<DecayCurve> SelectCurve(const DecayRead& read, const std::optional<std::string>& curve);

// ReadDecayFile and SelectCurve with a refusal that says which curves the
// file has.
DecayRead ReadDecayCurve(const CurveSpec& spec);

}  // namespace morlan
