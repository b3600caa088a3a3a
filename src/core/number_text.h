// Text-to-number and number-to-text rules shared by the whole program.
//
// Every text of the data sheet, the parameter panel and the documents
// becomes a number through LeadingNumber; integers taken from text go
// through NearestInteger. None of these functions depends on the C or C++
// locale: the decimal point is always ".".
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace morlan {

// The longest leading numeric prefix of `text`, 0 when there is none.
//
// Blanks, tabs and line feeds are skipped wherever they stand (so
// " 1 2" reads as 12). A decimal number is an optional sign, digits with
// at most one ".", and an optional exponent introduced by E, e, D or d
// with an optional sign and digits; an exponent without digits is
// ignored. "&H" or "&O" (either case) introduces a hexadecimal or octal
// integer, read as a 16-bit signed value when it fits 16 bits and as a
// 32-bit signed value when it fits 32 bits (so "&HFFFF" is -1).
// A number too large for a double reads as +-infinity, one too small as 0.
double LeadingNumber(std::string_view text);

// True when `text`, apart from surrounding blanks and tabs, is exactly one
// decimal number (sign, digits, point, exponent) and nothing else.
bool IsCompleteNumber(std::string_view text);

// Nearest integer with halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// NaN gives 0; values beyond the 32-bit range saturate.
std::int32_t NearestInteger(double x);

// LeadingNumber followed by NearestInteger.
std::int32_t LeadingInteger(std::string_view text);

// ln(x) / 2.302585093 for x > 0, else 0. The divisor is the program's own
// literal, a little larger than ln 10, so Log10(100) is a hair below 2.
double Log10(double x);
// Log10's divisor.
inline constexpr double kLog10Divisor = 2.302585093;

// The number with a leading blank reserved for its sign: " 3", "-3",
// " 2.5", " .5", " 1E+20". Whole numbers below 1e15 are written as
// integers; others with up to 15 significant digits, in exponent form
// below 1e-5 and from 1e15 on.
std::string SignBlankText(double x);

// `value` as printf's "%.*g" (general), "%.*f" (fixed) or "%.*e"
// (scientific) with `precision` writes it in the C locale, whatever the
// C library's locale is (printf itself writes "0,5" under a German one).
std::string PrintfText(double value, std::chars_format format, int precision);

}  // namespace morlan
