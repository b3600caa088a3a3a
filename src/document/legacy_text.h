// Text of documents written on other systems: the original program wrote
// 8-bit text in the Japanese Windows code page (CP932, "Shift_JIS").
#pragma once

#include <string>
#include <string_view>

namespace morlan {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The text as UTF-8: well-formed UTF-8 is returned unchanged; anything else
// is decoded as CP932, and a byte that CP932 cannot decode is taken as
// Windows-1252 (its five unassigned bytes as the C1 controls of the same
// value). Never fails; ASCII bytes stay what they are.
std::string LegacyTextToUtf8(std::string_view bytes);

}  // namespace morlan
