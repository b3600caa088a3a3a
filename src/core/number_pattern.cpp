#include "core/number_pattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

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

// 10^k for k = 0..19, the powers a uint64 holds.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

__extension__ typedef unsigned __int128 Uint128;

// a / 10^k as its whole part and whether rounding it to a whole number,
// halves to even (as to_chars rounds), takes it one up.
struct Scaled {
  std::uint64_t whole = 0;
  bool up = false;
};

Scaled Divided(std::uint64_t n, std::uint64_t d) {
  const std::uint64_t q = n / d, r = n % d;
  return {q, r > d - r || (r == d - r && (q & 1) != 0)};
}

// a / 10^k for a = m·2^e (m < 2^53) by exact integer arithmetic, where the
// operands fit in 64 bits (128 for a product); nullopt elsewhere.
std::optional<Scaled> ScaledBy(std::uint64_t m, int e, int k) {
  constexpr int kTens = static_cast<int>(kPowersOfTen.size());
  // 10^-k up to 10^22 in two factors: m·10^22 < 2^127.
  if (k >= kTens || -k > kTens + 2 || e > 10 || e < -120) return std::nullopt;
  if (k >= 0) {
    const std::uint64_t ten = kPowersOfTen[static_cast<std::size_t>(k)];
    if (e >= 0) return Divided(m << e, ten);  // m·2^e < 2^63
    if (e < -10 || ten > (std::uint64_t{1} << 52)) return std::nullopt;
    return Divided(m, ten << -e);  // 10^k·2^-e < 2^63
  }
  const int first = std::min(-k, kTens - 1);
  const Uint128 scaled = static_cast<Uint128>(m) * kPowersOfTen[static_cast<std::size_t>(first)] *
                         kPowersOfTen[static_cast<std::size_t>(-k - first)];
  if (e >= 0) {
    if ((scaled >> (63 - e)) != 0) return std::nullopt;
    return Scaled{static_cast<std::uint64_t>(scaled) << e, false};
  }
  const int s = -e;
  const Uint128 q = scaled >> s;
  if ((q >> 63) != 0) return std::nullopt;
  const Uint128 r = scaled - (q << s), half = static_cast<Uint128>(1) << (s - 1);
  return Scaled{static_cast<std::uint64_t>(q), r > half || (r == half && (q & 1) != 0)};
}

// The 15 digits of a normal a > 0 as "%.14e" writes them, by ScaledBy: no
// table beyond 20 powers of ten, where the general conversion reads large
// ones (and the first report of a process waits for them to be paged in).
// nullopt where the operands do not fit.
std::optional<Decimal> ExactDecimal(double a) {
  if (!(a >= std::numeric_limits<double>::min())) return std::nullopt;
  const auto bits = std::bit_cast<std::uint64_t>(a);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = static_cast<int>(bits >> 52) - 1075;
  constexpr std::uint64_t kLow = 100000000000000, kHigh = 10 * kLow;
  // floor(log10 a) = p: about log10 2^(e + 52), then where the whole part
  // of a / 10^(p - 14) has 15 digits (a test without rounding).
  int p = ((e + 52) * 78913) >> 18;
  std::optional<Scaled> scaled;
  for (int tries = 0;; ++tries) {
    scaled = ScaledBy(m, e, p - 14);
    if (!scaled || tries == 3) return std::nullopt;
    if (scaled->whole < kLow)
      --p;
    else if (scaled->whole >= kHigh)
      ++p;
    else
      break;
  }
  std::uint64_t digits = scaled->whole + (scaled->up ? 1 : 0);
  if (digits == kHigh) {  // 9.99...95 and above round up to the next power
    digits = kLow;
    ++p;
  }
  Decimal d;
  d.digits = std::string(15, '0');
  for (std::size_t i = 15; i-- > 0; digits /= 10) d.digits[i] = static_cast<char>('0' + digits % 10);
  d.point = p + 1;
  return d;
}

Decimal ToDecimal(double a) {
  if (a == 0) {
    Decimal d;
    d.digits = std::string(15, '0');
    d.point = 1;
    return d;
  }
  if (std::optional<Decimal> exact = ExactDecimal(a)) return *std::move(exact);
  // The exact value rounded to 15 digits, as "%.14e" writes it, without
  // printf's cost.
  Decimal d;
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
