// The lines the analyzers' reports are made of. Every line ends with
// CR LF; a tab separates a label from its value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morlan {

inline constexpr char kCrLf[] = "\r\n";

// "Model" followed by the number with a leading blank for its sign
// ("Model  3").
std::string ModelLine(std::int32_t model);

// "Exe num. : " followed by the iteration count with a leading blank for
// its sign ("Exe num. :  7").
std::string IterationLine(double exenum);

// Label, tab, the value in `pattern` (nothing when it is not a finite number).
std::string ValueLine(std::string_view label, double value, std::string_view pattern);

// The two warning lines of status 2 (iteration limit exceeded) or 3
// (reduced solve); nothing for any other status.
std::string VerdictLines(std::int32_t status);

// The verdict text of the result table: "OK", "not satisfied", "*", or
// empty for any other status.
std::string VerdictText(std::int32_t status);

}  // namespace morlan
