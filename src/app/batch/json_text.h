// The few JSON texts morlan-batch writes.
#pragma once

#include <string>
#include <string_view>

namespace morlan::batch {

// A JSON string literal: quotes, backslashes and control characters
// escaped, everything else (UTF-8 included) as it is.
std::string JsonString(std::string_view text);

// The shortest decimal text that reads back to the same double; "null" for
// NaN and infinities, which JSON cannot carry.
std::string JsonNumber(double value);

}  // namespace morlan::batch
