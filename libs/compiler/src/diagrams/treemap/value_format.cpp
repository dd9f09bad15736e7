/*
 * Turns a number-format spec into a ValueFormat and applies it to treemap values.
 * parse_value_format strips an optional fill and alignment, then reads the remaining fields in a
 * fixed order. format_treemap_value works on the absolute value and adds sign, currency and
 * percent marks last. Finite digits come from the exact decimal expansion of the double, so
 * rounding sees its true value: 1.005 at two places gives "1.00", because the stored double lies
 * just below 1.005.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/treemap/treemap.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::treemap {
namespace {

// Little-endian base-1e9 integer, enough for the exact value of any double.
struct BigDecimal {
  std::vector<std::uint32_t> limbs{0};

  // Each product fits 64 bits: a limb is below 1e9 and m below 2^32, so the sum stays under about
  // 4.3e18.
  void mul(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (std::uint32_t& l : limbs) {
      const std::uint64_t v = std::uint64_t{l} * m + carry;
      l = static_cast<std::uint32_t>(v % 1000000000u);
      carry = v / 1000000000u;
    }
    // With m = 5^13 the final carry can reach 1e9 or more, so it may need more than one new limb.
    while (carry) {
      limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
      carry /= 1000000000u;
    }
  }
  // Each limb below the top one is padded to nine digits, otherwise inner zeros would vanish:
  // limbs {5, 1} read "1000000005", not "15".
  std::string digits() const {
    std::string out = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs[i]);
      out.append(9 - part.size(), '0');
      out += part;
    }
    return out;
  }
};

struct Digits {
  std::string d;       // no leading zeros; "0" for zero
  std::int64_t point;  // digits before the decimal point
};

// All decimal digits of a finite, non-negative double.
Digits exact_decimal_digits(double a) {
  if (a == 0) return {"0", 1};
  int e2 = 0;
  const double m = std::frexp(a, &e2);  // a = m * 2^e2, 0.5 <= m < 1
  // A double has 53 significant bits, so scaling by 2^53 gives an exact integer.
  auto mant = static_cast<std::uint64_t>(std::ldexp(m, 53));
  int e = e2 - 53;
  // Dropping factors of two keeps the later power of five small; 2.5 reduces to 5 * 2^-1.
  while (mant % 2 == 0 && e < 0) {
    mant /= 2;
    ++e;
  }
  BigDecimal b;
  b.limbs = {static_cast<std::uint32_t>(mant % 1000000000u)};
  for (std::uint64_t rest = mant / 1000000000u; rest; rest /= 1000000000u)
    b.limbs.push_back(static_cast<std::uint32_t>(rest % 1000000000u));
  std::int64_t shift = 0;
  if (e >= 0) {
    // Powers of two are applied in batches of 16, which keeps the shift within 32 bits.
    for (int k = e; k > 0; k -= 16) b.mul(1u << std::min(k, 16));
  } else {
    // m * 2^-k = m * 5^k / 10^k
    for (int k = -e; k > 0; k -= 13) {
      // 5^13 = 1220703125 is the largest power of five that fits 32 bits, hence batches of 13.
      std::uint32_t p = 1;
      for (int j = 0; j < std::min(k, 13); ++j) p *= 5;
      b.mul(p);
    }
    shift = -e;
  }
  std::string d = b.digits();
  // Must be taken before trailing zeros are removed: 100 has point 3, although d shrinks to "1".
  const auto point = static_cast<std::int64_t>(d.size()) - shift;
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  return {d, point};
}

// The first n digits rounded half up; true when the carry added a digit.
bool round_decimal_digits(std::string& d, std::size_t n) {
  // Too few digits means the value is exact, so zeros pad it to n and nothing is rounded.
  if (d.size() <= n) {
    d.append(n - d.size(), '0');
    return false;
  }
  const bool up = d[n] >= '5';
  d.resize(n);
  if (!up) return false;
  std::size_t i = n;
  while (i > 0) {
    if (d[i - 1] == '9') {
      d[i - 1] = '0';
      --i;
      continue;
    }
    ++d[i - 1];
    return false;
  }
  // Reached when all n digits were 9. "996" at n = 2 becomes "100", one digit longer than
  // requested, and the caller must allow for that.
  d.insert(d.begin(), '1');
  return true;
}

// n significant digits and the exponent e of d.ddd x 10^e.
std::pair<std::string, std::int64_t> to_precision_digits(double a, std::size_t n) {
  if (a == 0) return {std::string(n, '0'), 0};
  Digits x = exact_decimal_digits(a);
  std::int64_t e = x.point - 1;
  // A carry leaves n + 1 digits ending in zero, so dropping the last one and raising e keeps the
  // value: 9.96 at two digits is "10" with e = 1.
  if (round_decimal_digits(x.d, n)) {
    ++e;
    x.d.pop_back();
  }
  return {x.d, e};
}

void group_thousands(std::string& s) {
  std::string out;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += s[i];
  }
  s = std::move(out);
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!util::is_ascii_digit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Fields must appear in this order: sign, "$", width, comma, precision, "~", type. Anything left
// over rejects the spec. "$,.2f" sets currency, group, precision 2 and type 'f'; a width is read
// but not stored.
std::optional<ValueFormat> parse_format_fields(std::string_view t) {
  ValueFormat f;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == ' ' || t[i] == '(' || t[i] == '+' || t[i] == '-')) f.plus_sign = t[i++] == '+';
  if (i < t.size() && t[i] == '$') {
    f.currency = true;
    ++i;
  }
  while (i < t.size() && util::is_ascii_digit(static_cast<unsigned char>(t[i]))) ++i;
  if (i < t.size() && t[i] == ',') {
    f.group = true;
    ++i;
  }
  if (i < t.size() && t[i] == '.') {
    std::size_t j = ++i;
    while (j < t.size() && util::is_ascii_digit(static_cast<unsigned char>(t[j]))) ++j;
    if (j == i) return std::nullopt;
    std::string_view digits = t.substr(i, j - i);
    // Leading zeros go first so that ".002" means 2. More than two remaining digits exceed the cap
    // of 20 anyway and are not accumulated, which rules out overflow.
    const std::size_t nz = digits.find_first_not_of('0');
    digits = nz == std::string_view::npos ? std::string_view{} : digits.substr(nz);
    unsigned p = 0;
    if (digits.size() > 2) {
      p = 20;
    } else {
      for (char c : digits) p = p * 10 + static_cast<unsigned>(c - '0');
      p = std::min(p, 20u);
    }
    f.has_precision = true;
    f.precision = p;
    i = j;
  }
  if (i < t.size() && t[i] == '~') {
    f.trim = true;
    ++i;
  }
  if (i < t.size() && (util::is_ascii_alpha(static_cast<unsigned char>(t[i])) || t[i] == '%'))
    f.type_char = t[i++];
  if (i != t.size()) return std::nullopt;
  return f;
}

bool is_align(char c) { return c == '<' || c == '=' || c == '>' || c == '^'; }

}  // namespace

// Tries fill plus alignment, then alignment alone, then neither, and takes the first reading whose
// remainder parses. In "*>,.1f" the "*>" is dropped and ",.1f" is parsed. The fill may be a
// multi-byte character, so the alignment is looked up at d.len.
std::optional<ValueFormat> parse_value_format(std::string_view spec) {
  if (!spec.empty()) {
    const auto d = util::decode_utf8(spec, 0);
    const bool fill_ok = d.cp != '\n' && d.cp != '\r' && d.cp != 0x2028 && d.cp != 0x2029;
    if (fill_ok && d.len < spec.size() && is_align(spec[d.len]))
      if (auto f = parse_format_fields(spec.substr(d.len + 1))) return f;
    if (is_align(spec[0]))
      if (auto f = parse_format_fields(spec.substr(1))) return f;
  }
  return parse_format_fields(spec);
}

std::string to_fixed_text(double a, unsigned p) {
  if (!std::isfinite(a) || a >= 1e21) return util::js_number_string(a);
  const Digits x = exact_decimal_digits(a);
  // With p = 2, 0.0004 has point -3, so k is -1 and the result is zero. At k == 0 only the first
  // digit decides: 0.5 with p = 0 gives "1".
  const std::int64_t k = x.point + static_cast<std::int64_t>(p);  // digits of round(a * 10^p)
  std::string n;
  if (k < 0) {
    n = "0";
  } else if (k == 0) {
    n = x.d != "0" && x.d[0] >= '5' ? "1" : "0";
  } else {
    n = x.d == "0" ? std::string("0") : x.d;
    if (x.d != "0") round_decimal_digits(n, static_cast<std::size_t>(k));
  }
  // Guarantees one digit before the decimal point: "1" with p = 2 becomes "001", then "0.01".
  if (n.size() < p + 1) n.insert(0, p + 1 - n.size(), '0');
  if (p > 0) n.insert(n.size() - p, ".");
  return n;
}

std::string format_treemap_value(double v, const ValueFormat& f) {
  const double a = std::fabs(v);
  std::string s;
  const char type = f.type_char.value_or('\0');
  const unsigned p = f.has_precision ? f.precision : 6;
  if (type == 'd') {
    s = to_fixed_text(chart::round_half_up(a), 0);
  } else if (type == 'f') {
    s = to_fixed_text(a, p);
  } else if (type == '%') {
    s = to_fixed_text(a * 100, p);
  } else if (type == 'e') {
    if (!std::isfinite(a)) {
      s = util::js_number_string(a);
    } else {
      // Precision counts digits after the point, so one more significant digit is needed: 1234.5
      // at precision 2 gives "1.23e+3".
      const std::size_t n = f.has_precision ? f.precision + 1 : 7;
      auto [digits, e] = to_precision_digits(a, n);
      s = digits.substr(0, 1);
      if (n > 1) s += "." + digits.substr(1);
      s += e < 0 ? "e-" : "e+";
      util::js_number_to_string(s, static_cast<double>(e < 0 ? -e : e));
    }
  } else {
    if (!std::isfinite(a)) {
      s = util::js_number_string(a);
    } else {
      const std::size_t P = f.has_precision ? std::max(f.precision, 1u) : 12;
      auto [digits, e] = to_precision_digits(a, P);
      // Rounding to P digits and parsing the text back drops binary noise and padding zeros: 0.1 +
      // 0.2 at 12 digits prints as "0.3".
      std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(e);
      s = util::js_number_string(util::parse_js_number(text).value_or(a));
    }
  }
  // Requiring a point protects the zeros of whole numbers: "12.50" becomes "12.5" and "3.00"
  // becomes "3", but "100" stays.
  if (f.trim && s.find('.') != std::string::npos && s.find('e') == std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (f.group && s.find('e') == std::string::npos) {
    const std::size_t dot = s.find('.');
    std::string head = s.substr(0, dot), tail = dot == std::string::npos ? "" : s.substr(dot);
    // Only digit runs are grouped: "Infinity" and "NaN" stay whole.
    if (all_digits(head)) {
      group_thousands(head);
      s = head + tail;
    }
  }
  std::string out;
  // The sign comes from v itself because s holds only the magnitude. It precedes the currency
  // mark, as in "-$1,234.50".
  if (v < 0)
    out += '-';
  else if (f.plus_sign)
    out += '+';
  if (f.currency) out += '$';
  out += s;
  if (type == '%') out += '%';
  return out;
}

}  // namespace orvane::diagrams::treemap
