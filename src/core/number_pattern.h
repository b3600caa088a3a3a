// Number patterns: the one formatter for every number the program shows or
// stores as text.
//
// Grammar: "0" is a digit always shown, "#" a digit shown only when
// significant; "." the decimal point, always written when the pattern has
// one (1 with "#.###" gives "1."); the placeholders after the point give
// the least ("0") and the most ("#" and "0") number of decimals; "e+" (or
// "E+") starts an exponent whose sign is always written, "e-" one whose sign
// is written only when negative; the placeholders after it give the least
// number of exponent digits ("0") and allow more ("#"). An exponent of 0
// is written with one digit when its placeholders are all "#".
//
// The value is first taken to 15 significant decimal digits and then
// rounded at the last decimal shown, halves away from zero, so 9.9996 with
// "#.###" gives "10." and 2.675 with "0.00" gives "2.68". A minus sign is
// written before a negative value unless it rounds to zero. NaN and
// infinities are written as "NaN", "Inf" and "-Inf".
#pragma once

#include <string>
#include <string_view>

namespace morlan {

std::string FormatNumber(double value, std::string_view pattern);

// FormatNumber for a value that is shown to the user; empty text when the
// value is not a finite number, since there is no value to show then.
std::string FormatShown(double value, std::string_view pattern);

}  // namespace morlan
