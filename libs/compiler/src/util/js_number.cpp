/*
 * Converts between text and doubles by ECMAScript rules. js_string_to_number and js_parse_float
 * trim the text and check its grammar with decimal_literal_end, then leave the decimal conversion
 * to parse_js_number, which by itself accepts a wider set of words. Prefixed hexadecimal, octal
 * and binary integers take a separate path that rounds once at the end. In the other direction,
 * js_number_to_string lays out the shortest digits that read back as the same double.
 */
#include "util/js_number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "util/unicode.h"

namespace orvane::util {
namespace {

// Significant digits past this count are not stored; parse_js_number only remembers whether one of
// them was nonzero.
constexpr std::size_t kMaxDigits = 800;
// Exponents saturate here, far below the int64 limit, so the multiplication by ten cannot
// overflow.
constexpr std::int64_t kExpCap = std::int64_t{1} << 40;

}  // namespace

// Reads the whole text as digits times a power of ten: "0.00120" gives digits "120" and exp10 -5.
// "5." and ".5" are accepted; an empty text, a lone sign, "1e", surrounding spaces and trailing
// characters give nothing.
std::optional<double> parse_js_number(std::string_view t) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const std::string_view rest = t.substr(i);
  if (rest.empty()) return std::nullopt;
  auto word = [&](std::string_view w) { return equals_ignore_ascii_case(rest, w); };
  if (word("inf") || word("infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (word("nan")) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return negative ? -nan : nan;
  }

  std::string digits;
  std::int64_t exp10 = 0;
  bool dropped = false;
  bool seen_point = false;
  bool any_digit = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.') {
      if (seen_point) return std::nullopt;
      seen_point = true;
      continue;
    }
    if (!is_ascii_digit(static_cast<unsigned char>(c))) break;
    any_digit = true;
    // Leading zeros are not stored and do not use up the digit limit, but after the point each
    // still shifts the exponent.
    if (c == '0' && digits.empty()) {
      if (seen_point) --exp10;
      continue;
    }
    if (digits.size() < kMaxDigits) {
      digits.push_back(c);
      if (seen_point) --exp10;
    } else {
      if (c != '0') dropped = true;
      // A dropped digit before the point still makes the number ten times larger; one after the
      // point changes no place value.
      if (!seen_point) ++exp10;
    }
  }
  if (!any_digit) return std::nullopt;
  if (i < t.size()) {
    if (t[i] != 'e' && t[i] != 'E') return std::nullopt;
    ++i;
    bool eneg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    if (i >= t.size()) return std::nullopt;
    std::int64_t e = 0;
    for (; i < t.size(); ++i) {
      if (!is_ascii_digit(static_cast<unsigned char>(t[i]))) return std::nullopt;
      if (e < kExpCap) e = e * 10 + (t[i] - '0');
      if (e > kExpCap - 1) e = kExpCap;
    }
    exp10 += eneg ? -e : e;
  }

  double value;
  const auto n = static_cast<std::int64_t>(digits.size());
  // The value lies below 10^(n + exp10) and at or above a tenth of that, so these bounds settle
  // results that surely round to zero or infinity. "1e400" gives 1 + 400 = 401, hence infinity.
  if (n == 0 || n + exp10 < -325) {
    value = 0.0;
  } else if (n + exp10 > 310) {
    value = std::numeric_limits<double>::infinity();
  } else {
    // The digits and exponent are bounded now; a trailing 1 stands for the
    // dropped nonzero digits, so exact ties round away correctly.
    std::string buf = digits;
    if (dropped) {
      buf.push_back('1');
      exp10 -= 1;
    }
    buf.push_back('e');
    buf += std::to_string(exp10);
    auto [ptr, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // from_chars leaves value unset when out of range, so the magnitude decides between overflow
      // and underflow.
      value = n + exp10 > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{} || ptr != buf.data() + buf.size()) {
      return std::nullopt;
    }
  }
  // The sign is applied last, so "-0" yields negative zero.
  return negative ? -value : value;
}

void format_u64(std::string& out, std::uint64_t n) {
  // A 64-bit number has at most 20 decimal digits, so the conversion always fits.
  char buf[24];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;
  out.append(buf, p);
}

// NaN is handled before the sign, so it never gets a minus, and both zeros print as "0".
void js_number_to_string(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (x == 0) {
    out += '0';
    return;
  }
  if (x < 0) {
    out += '-';
    x = -x;
  }
  if (std::isinf(x)) {
    out += "Infinity";
    return;
  }
  // Whole numbers in this range need no shortest-digit search and print directly.
  if (x <= 4294967295.0 && x == std::floor(x)) {
    format_u64(out, static_cast<std::uint64_t>(x));
    return;
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buf, static_cast<std::size_t>(p - buf));
  const std::size_t epos = sci.find('e');
  std::string s;
  for (char c : sci.substr(0, epos))
    if (c != '.') s.push_back(c);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  int e = 0;
  // from_chars accepts a minus but not a plus, so a plus is stepped over.
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), e);
  const int k = static_cast<int>(s.size());
  const int n = e + 1;
  // k is the digit count and n the place of the decimal point. 123.45 has digits "12345" and n =
  // 3, which gives "123.45"; 0.000001 has n = -5 and stays plain, while 1e-7 has n = -6 and takes
  // the exponent form, as 1e21 does with n = 22.
  if (k <= n && n <= 21) {
    out += s;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(s, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(s, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += s;
  } else {
    out += s[0];
    if (k > 1) {
      out += '.';
      out.append(s, 1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    format_u64(out, static_cast<std::uint64_t>(n - 1 >= 0 ? n - 1 : -(n - 1)));
  }
}

std::string js_number_string(double x) {
  std::string s;
  js_number_to_string(s, x);
  return s;
}

// Works like parseInt with radix 16: it stops at the first other character, so "1fz" gives 31, and
// no digits at all, as in "0x", gives NaN.
double parse_int_radix16(std::u16string_view t) {
  std::size_t i = 0;
  while (i < t.size() && is_js_whitespace(t[i])) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) neg = t[i++] == u'-';
  if (t.size() - i >= 2 && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) i += 2;
  double v = 0;
  bool any = false;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i];
    // The range test must precede the narrowing: U+0130 cut to one byte would be 0x30, the digit
    // "0".
    if (c >= 0x80 || !is_hex_digit(static_cast<unsigned char>(c))) break;
    v = v * 16 + hex_value(static_cast<unsigned char>(c));
    any = true;
  }
  if (!any) return std::numeric_limits<double>::quiet_NaN();
  return neg ? -v : v;
}

namespace {

// End of the StrUnsignedDecimalLiteral at p (digits, point, exponent), or p.
std::size_t decimal_literal_end(std::string_view t, std::size_t p) {
  std::size_t i = p;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < t.size() && is_ascii_digit(static_cast<unsigned char>(t[i]))) ++i, ++int_digits;
  if (i < t.size() && t[i] == '.') {
    std::size_t j = i + 1;
    while (j < t.size() && is_ascii_digit(static_cast<unsigned char>(t[j]))) ++j, ++frac_digits;
    // A point needs a digit on at least one side, so a lone "." is no literal.
    if (int_digits + frac_digits == 0) return p;
    i = j;
  } else if (int_digits == 0) {
    return p;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t digits = j;
    while (j < t.size() && is_ascii_digit(static_cast<unsigned char>(t[j]))) ++j;
    // An exponent counts only with digits: in "1e+" the literal ends after the "1".
    if (j > digits) i = j;
  }
  return i;
}

// Requires digits already checked against the radix.
double radix_pow2_integer(std::string_view digits, unsigned bits) {
  // Keeps 64 leading bits and a sticky bit so the final rounding is exact.
  std::uint64_t m = 0;
  int exponent = 0;
  bool sticky = false;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(hex_value(static_cast<unsigned char>(c)));
    // Below this bound the shift cannot lose high bits. Once m reaches it, further digits only
    // raise the exponent and the sticky flag.
    if (m < (std::uint64_t{1} << (64 - bits))) {
      m = (m << bits) | d;
    } else {
      exponent += static_cast<int>(bits);
      sticky = sticky || d != 0;
    }
  }
  // The lowest bit lies below the precision of a double, so setting it only keeps a value just
  // above a halfway point from being rounded as a tie.
  if (sticky) m |= 1;
  return std::ldexp(static_cast<double>(m), exponent);
}

}  // namespace

// The whole trimmed text must be a number; empty or blank text gives 0. A sign before a radix
// prefix is not accepted, so "-0x10" is NaN.
double js_string_to_number(std::string_view text) {
  const std::string_view t = js_trim(text);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (t.empty()) return 0;
  if (t.size() > 2 && t[0] == '0') {
    const char r = ascii_lower(t[1]);
    const unsigned bits = r == 'x' ? 4 : r == 'o' ? 3 : r == 'b' ? 1 : 0;
    if (bits) {
      const std::string_view digits = t.substr(2);
      for (char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        // Rejects digits too large for the radix: "0b101" is 5 but "0b12" is NaN.
        if (!is_hex_digit(u) || hex_value(u) >= (1 << bits)) return nan;
      }
      return radix_pow2_integer(digits, bits);
    }
  }
  std::size_t i = 0;
  if (t[0] == '+' || t[0] == '-') i = 1;
  const std::string_view rest = t.substr(i);
  if (rest == "Infinity")
    return t[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // Keeps out "inf" and "nan", which parse_js_number would accept in any letter case.
  if (decimal_literal_end(t, i) != t.size()) return nan;
  // A lone sign passes the check above, since the literal is empty and ends at the end of the
  // text; parse_js_number then returns nothing and the result is NaN.
  return parse_js_number(t).value_or(nan);
}

// Takes the longest numeric prefix and ignores the rest: "-.5e" gives -0.5 and "Infinityx" gives
// infinity. Unlike js_string_to_number, empty text gives NaN.
double js_parse_float(std::string_view text) {
  const std::string_view t = js_trim_start(text);
  std::size_t i = 0;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) i = 1;
  if (t.substr(i).starts_with("Infinity"))
    return i == 1 && t[0] == '-' ? -std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::infinity();
  const std::size_t e = decimal_literal_end(t, i);
  if (e == i) return std::numeric_limits<double>::quiet_NaN();
  return parse_js_number(t.substr(0, e)).value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace orvane::util
