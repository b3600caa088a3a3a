#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/elementary.h"

namespace morlan {
namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with every skipped character removed.
std::string Compact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!IsSkipped(c)) out.push_back(c);
  return out;
}

double RadixInteger(const std::string& s, std::size_t pos, int radix) {
  double value = 0;
  bool any = false;
  for (; pos < s.size(); ++pos) {
    const int d = HexValue(s[pos]);
    if (d < 0 || d >= radix) break;
    value = value * radix + d;
    any = true;
  }
  if (!any) return 0;
  if (value <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  if (value <= 0xFFFFFFFFu) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return value;
}

// Scans a decimal number at the start of `s`. Returns the number of
// characters used (0 when there is no number) and fills `clean` with a
// text that std::from_chars accepts. `decimalExponent` estimates the
// magnitude for out-of-range results.
std::size_t ScanDecimal(const std::string& s, std::string& clean, long& decimalExponent) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string mantissa;
  long intDigits = 0;
  bool seenPoint = false, anyDigit = false;
  long leadingFracZeros = 0;
  bool significant = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (IsDigit(c)) {
      anyDigit = true;
      mantissa.push_back(c);
      if (c != '0') significant = true;
      if (!seenPoint && significant) ++intDigits;
      if (seenPoint && !significant) ++leadingFracZeros;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
      mantissa.push_back('.');
    } else {
      break;
    }
  }
  if (!anyDigit) return 0;
  std::size_t used = i;
  std::string exponent;
  long expValue = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    std::string e = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) e.push_back(s[j++]);
    bool expDigit = false;
    for (; j < s.size() && IsDigit(s[j]); ++j) {
      e.push_back(s[j]);
      expDigit = true;
      if (expValue < 100000) expValue = expValue * 10 + (s[j] - '0');
    }
    if (expDigit) {
      exponent = e;
      if (e.size() > 1 && e[1] == '-') expValue = -expValue;
      used = j;
    } else {
      expValue = 0;
    }
  }
  clean = (negative ? "-" : "") + mantissa + exponent;
  decimalExponent = expValue + (intDigits > 0 ? intDigits : -leadingFracZeros);
  return used;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  const std::string s = Compact(text);
  if (s.size() >= 2 && s[0] == '&') {
    if (s[1] == 'h' || s[1] == 'H') return RadixInteger(s, 2, 16);
    if (s[1] == 'o' || s[1] == 'O') return RadixInteger(s, 2, 8);
    return 0;
  }
  std::string clean;
  long magnitude = 0;
  if (ScanDecimal(s, clean, magnitude) == 0) return 0;
  double value = 0;
  const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    const bool negative = clean[0] == '-';
    if (magnitude > 0)
      return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return negative ? -0.0 : 0.0;
  }
  if (result.ec != std::errc()) return 0;
  return value;
}

bool IsCompleteNumber(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  const std::string s(text.substr(b, e - b));
  std::string clean;
  long magnitude = 0;
  const std::size_t used = ScanDecimal(s, clean, magnitude);
  return used > 0 && used == s.size();
}

std::int32_t NearestInteger(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::nearbyint(x);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::int32_t LeadingInteger(std::string_view text) { return NearestInteger(LeadingNumber(text)); }

double Log10(double x) {
  if (x > 0) return Log(x) / kLog10Divisor;
  return 0;
}

std::string SignBlankText(double x) {
  if (std::isnan(x)) return " NaN";
  std::string out = std::signbit(x) && x != 0 ? "-" : " ";
  const double a = std::fabs(x);
  if (std::isinf(a)) return out + "Inf";
  char buf[64];
  if (a == std::floor(a) && a < 1e15) {
    // A whole number below 1e15 is exact as a 64-bit integer.
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(a)).ptr;
    return out + std::string(buf, end);
  }
  if (a >= 1e-5 && a < 1e15) {
    std::string t = PrintfText(a, std::chars_format::general, 15);
    if (t.rfind("0.", 0) == 0) t.erase(0, 1);
    return out + t;
  }
  // Exponent form: mantissa with trailing zeros dropped, "E", sign, two digits.
  const std::string t = PrintfText(a, std::chars_format::scientific, 14);
  const std::size_t epos = t.find('e');
  std::string mant = t.substr(0, epos);
  while (!mant.empty() && mant.back() == '0') mant.pop_back();
  if (!mant.empty() && mant.back() == '.') mant.pop_back();
  const int exp10 = std::atoi(t.c_str() + epos + 1);
  std::snprintf(buf, sizeof buf, "E%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
  return out + mant + buf;
}

std::string PrintfText(double value, std::chars_format format, int precision) {
  char buf[400];  // the longest "%.*f" of a double with the precisions in use
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format, precision);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace morlan
