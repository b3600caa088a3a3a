#include "core/number_pattern.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace morlan {
namespace {

struct Pattern {
  int intMin = 0;    // "0" before the point
  int intTotal = 0;  // "0" and "#" before the point
  bool point = false;
  int decMin = 0;  // "0" after the point
  int decMax = 0;  // all placeholders after the point
  bool exponent = false;
  bool expSignAlways = false;
  char expLetter = 'e';
  int expMin = 0;
};

Pattern Parse(std::string_view p) {
  Pattern out;
  std::size_t i = 0;
  for (; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '0' || c == '#') {
      if (out.exponent) {
        if (c == '0') ++out.expMin;
      } else if (out.point) {
        ++out.decMax;
        if (c == '0') ++out.decMin;
      } else {
        ++out.intTotal;
        if (c == '0') ++out.intMin;
      }
    } else if (c == '.' && !out.point && !out.exponent) {
      out.point = true;
    } else if ((c == 'e' || c == 'E') && !out.exponent && i + 1 < p.size() &&
               (p[i + 1] == '+' || p[i + 1] == '-')) {
      out.exponent = true;
      out.expLetter = c;
      out.expSignAlways = p[i + 1] == '+';
      ++i;
    }
  }
  return out;
}

// |value| as 15 significant digits: value = 0.d1d2...d15 x 10^(point).
struct Decimal {
  std::string digits;  // 15 digits, first non-zero unless the value is 0
  int point = 0;       // digits before the decimal point
};

Decimal ToDecimal(double a) {
  Decimal d;
  if (a == 0) {
    d.digits = std::string(15, '0');
    d.point = 1;
    return d;
  }
  // The exact value rounded to 15 digits, as "%.14e" writes it, without
  // printf's cost.
  char buf[40] = {};
  std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific, 14);
  d.digits.push_back(buf[0]);
  for (int k = 2; k < 16; ++k) d.digits.push_back(buf[k]);
  d.point = std::atoi(buf + 17) + 1;
  return d;
}

// Rounds `digits` (a plain digit string) to its first `keep` digits, halves
// away from zero. Returns the kept digits; a carry out of the first digit
// prepends "1" and sets `carried`.
std::string RoundDigits(const std::string& digits, int keep, bool& carried) {
  carried = false;
  if (keep < 0) return std::string();
  std::string out = digits.substr(0, static_cast<std::size_t>(keep));
  while (static_cast<int>(out.size()) < keep) out.push_back('0');
  const bool up =
      static_cast<std::size_t>(keep) < digits.size() && digits[static_cast<std::size_t>(keep)] >= '5';
  if (!up) return out;
  int k = keep - 1;
  for (; k >= 0; --k) {
    const auto idx = static_cast<std::size_t>(k);
    if (out[idx] == '9') {
      out[idx] = '0';
    } else {
      ++out[idx];
      break;
    }
  }
  if (k < 0) {
    out.insert(out.begin(), '1');
    carried = true;
  }
  return out;
}

std::string TrimDecimals(std::string frac, int minimum) {
  while (static_cast<int>(frac.size()) > minimum && frac.back() == '0') frac.pop_back();
  return frac;
}

bool AllZero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

std::string FormatFixed(double a, const Pattern& p, bool& zero) {
  const Decimal d = ToDecimal(a);
  // Full digit string with the point after `point` digits; pad on the left
  // when the value is below 0.1.
  std::string digits = d.digits;
  int point = d.point;
  if (point < 0) {
    digits.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  bool carried = false;
  std::string kept = RoundDigits(digits, point + p.decMax, carried);
  if (carried) ++point;
  std::string intPart = kept.substr(0, static_cast<std::size_t>(point));
  std::string frac = kept.substr(static_cast<std::size_t>(point));
  zero = AllZero(kept);
  const std::size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
  while (static_cast<int>(intPart.size()) < p.intMin) intPart.insert(intPart.begin(), '0');
  std::string out = intPart;
  if (p.point) {
    out.push_back('.');
    out += TrimDecimals(frac, p.decMin);
  }
  return out;
}

std::string FormatExponent(double a, const Pattern& p, bool& zero) {
  const Decimal d = ToDecimal(a);
  int exp10 = 0;
  std::string kept;
  zero = a == 0;
  if (zero) {
    kept = std::string(static_cast<std::size_t>(1 + p.decMax), '0');
  } else {
    bool carried = false;
    kept = RoundDigits(d.digits, 1 + p.decMax, carried);
    exp10 = d.point - 1;
    if (carried) {
      kept.pop_back();
      ++exp10;
    }
  }
  std::string out;
  if (!(kept[0] == '0' && p.intMin == 0) || p.intTotal == 0) {
    if (p.intTotal > 0) out.push_back(kept[0]);
  }
  while (static_cast<int>(out.size()) < p.intMin) out.insert(out.begin(), '0');
  if (p.point) {
    out.push_back('.');
    out += TrimDecimals(kept.substr(1), p.decMin);
  }
  out.push_back(p.expLetter);
  if (exp10 < 0)
    out.push_back('-');
  else if (p.expSignAlways)
    out.push_back('+');
  std::string e = std::to_string(exp10 < 0 ? -exp10 : exp10);
  while (static_cast<int>(e.size()) < p.expMin) e.insert(e.begin(), '0');
  return out + e;
}

}  // namespace

std::string FormatNumber(double value, std::string_view pattern) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  const Pattern p = Parse(pattern);
  bool zero = false;
  const std::string body =
      p.exponent ? FormatExponent(std::fabs(value), p, zero) : FormatFixed(std::fabs(value), p, zero);
  if (value < 0 && !zero) return std::string(1, '-') += body;
  return body;
}

std::string FormatShown(double value, std::string_view pattern) {
  return std::isfinite(value) ? FormatNumber(value, pattern) : std::string();
}

}  // namespace morlan
