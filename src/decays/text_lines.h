// What the text readers share: lines, blanks and numbers without the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morlan::decay_text {

// The lines of `bytes`, split at LF, a CR before it dropped.
std::vector<std::string_view> Lines(std::string_view bytes);

std::string_view Trim(std::string_view s);

// `s` (trimmed) as one decimal number with "." (or "," when
// `decimalComma`); a leading "+" allowed. Nothing when it is anything else,
// "nan" and "inf" included.
std::optional<double> Number(std::string_view s, bool decimalComma = false);

// "line N".
std::string LineName(std::size_t index0);

}  // namespace morlan::decay_text
