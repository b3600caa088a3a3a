// Comma-separated text as RFC 4180 has it: fields separated by commas,
// records ended by CR LF, a field quoted (its quotes doubled) when it holds
// a comma, a quote, a CR or an LF, or begins or ends with a blank.
#pragma once

#include <string>
#include <vector>

namespace morlan {

std::string CsvField(const std::string& text);
// The fields joined by commas, ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);
// The shortest decimal text that reads back as exactly `value` ("0.1",
// "1e-09", "-2.5"); empty for a value that is not a finite number, as the
// result table leaves its cell.
std::string ExactNumberText(double value);

}  // namespace morlan
