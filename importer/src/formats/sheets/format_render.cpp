#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/log.h"
#include "base/numeric.h"
#include "formats/sheets/number_format.h"
#include "model/lists.h"

namespace folivex::formats::sheets {

namespace {

using Kind = FormatToken::Kind;
using u128 = unsigned __int128;

constexpr std::string_view kTarget = "folivex::formats::sheet::xlsx";

// Appends while the text stays within the per-cell cap.
void append_capped(std::string& out, std::string_view s) {
  if (out.size() >= kMaxCellTextBytes) return;
  out.append(s.substr(0, kMaxCellTextBytes - out.size()));
}

// Cuts an over-long rendering at a character boundary, then cleans it.
std::string finish_text(std::string s) {
  if (s.size() >= kMaxCellTextBytes) {
    std::size_t n = kMaxCellTextBytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
  }
  model::sanitize_text_in_place(s);
  return s;
}

std::string u128_text(u128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return {s.rbegin(), s.rend()};
}

// Slot i of `digits` placed right-aligned into the placeholders `ph`.
std::string_view integer_slot(std::string_view digits, std::string_view ph, std::size_t i) {
  const std::size_t k = ph.size();
  const std::size_t n = digits.size();
  if (n > k) return i == 0 ? digits.substr(0, n - k + 1) : digits.substr(n - k + i, 1);
  if (i < k - n) return ph[i] == '0' ? "0" : ph[i] == '?' ? " " : "";
  return digits.substr(i - (k - n), 1);
}

// Rounding half away from zero as the date rendering does it.
double round_away(double v) { return std::trunc(v + std::copysign(0.49999999999999994, v)); }

std::string hms(std::uint64_t s) {
  return fmt::format("{:02}:{:02}:{:02}", s / 3600, (s % 3600) / 60, s % 60);
}

std::string render_date_time(const FormatSection& sec, double value, bool date1904) {
  if (sec.elapsed) {
    const auto s = ostrel::base::saturating_cast<std::uint64_t>(round_away(86400.0 * std::fabs(value)));
    return fmt::format("{}{}:{:02}:{:02}", value < 0 ? "-" : "", s / 3600, (s % 3600) / 60, s % 60);
  }
  if (!sec.has_date) {
    const double frac = std::fabs(value - std::trunc(value));
    const auto s = ostrel::base::saturating_cast<std::uint64_t>(round_away(86400.0 * frac)) % 86400;
    return hms(s);
  }
  if (std::fabs(value) < 1) {
    if (!sec.has_time) return format_float_shortest(value);
    const auto s =
        ostrel::base::saturating_cast<std::uint64_t>(round_away(86400.0 * std::fabs(value))) % 86400;
    return hms(s);
  }
  if (value < 0 || value >= 2958466) return format_float_shortest(value);
  std::int64_t day = ostrel::base::saturating_cast<std::int64_t>(std::trunc(value));
  auto secs =
      ostrel::base::saturating_cast<std::int64_t>(round_away((value - static_cast<double>(day)) * 86400.0));
  if (secs >= 86400) {
    ++day;
    secs = 0;
  }
  std::int64_t epoch_days = 0;
  if (!date1904) {
    if (std::trunc(value) == 60) return format_float_shortest(value);
    if (day >= 60) --day;
    epoch_days = day - 25568;
  } else {
    epoch_days = day - 24107;
  }
  const CivilDate d = civil_from_days(epoch_days);
  if (d.year > 9999) return format_float_shortest(value);
  std::string out = fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
  if (sec.has_time && secs != 0) out += " " + hms(static_cast<std::uint64_t>(secs));
  return out;
}

struct Fraction {
  u128 n;
  u128 d;
};

// |a/b - p/q| compared as cross products; true when the first is nearer or
// equally near. Falls back to long double only when the products overflow.
bool nearer_or_equal(u128 P, u128 Q, u128 h1, u128 k1, u128 h2, u128 k2) {
  auto diff = [](u128 a, u128 b) { return a > b ? a - b : b - a; };
  u128 a1, b1, a2, b2, x, y;
  if (!__builtin_mul_overflow(P, k1, &a1) && !__builtin_mul_overflow(h1, Q, &b1) &&
      !__builtin_mul_overflow(P, k2, &a2) && !__builtin_mul_overflow(h2, Q, &b2) &&
      !__builtin_mul_overflow(diff(a1, b1), k2, &x) && !__builtin_mul_overflow(diff(a2, b2), k1, &y)) {
    return x <= y;
  }
  const long double f = static_cast<long double>(P) / static_cast<long double>(Q);
  const long double e1 = std::fabs(f - static_cast<long double>(h1) / static_cast<long double>(k1));
  const long double e2 = std::fabs(f - static_cast<long double>(h2) / static_cast<long double>(k2));
  return e1 <= e2;
}

Fraction best_rational(double f, u128 limit) {
  if (f == 0) return {0, 1};
  int exp = 0;
  const double m = std::frexp(f, &exp);
  u128 P = static_cast<u128>(static_cast<std::uint64_t>(std::ldexp(m, 53)));
  int k = 53 - exp;                   // f = P / 2^k
  if (k <= 0) return {P << (-k), 1};  // whole number; f < 1e15 keeps this small
  while (k > 0 && (P & 1) == 0) {
    P >>= 1;
    --k;
  }
  if (k > 127) return {0, 1};
  const u128 Q = static_cast<u128>(1) << k;
  u128 p = P, q = Q;
  u128 h2 = 0, k2 = 1, h1 = 1, k1 = 0;  // convergents n-2 and n-1
  while (true) {
    const u128 a = p / q;
    const u128 h = a * h1 + h2;
    const u128 kk = a * k1 + k2;
    if (kk > limit) {
      const u128 t = (limit - k2) / k1;
      const u128 hs = t * h1 + h2;
      const u128 ks = t * k1 + k2;
      if (2 * t > a) return {hs, ks};
      if (2 * t < a) return {h1, k1};
      return nearer_or_equal(P, Q, h1, k1, hs, ks) ? Fraction{h1, k1} : Fraction{hs, ks};
    }
    h2 = h1, k2 = k1, h1 = h, k1 = kk;
    const u128 r = p - a * q;
    if (r == 0) return {h1, k1};
    p = q;
    q = r;
  }
}

std::string render_fraction(const FormatSection& sec, double x) {
  if (x >= 1e15) return {};
  const bool has_int = sec.integer_count > 0;
  const double w0 = has_int ? std::trunc(x) : 0.0;
  const double f = x - w0;
  auto w = static_cast<std::uint64_t>(w0);
  u128 N = 0, D = 1;
  if (sec.denominator == Denominator::Fixed) {
    D = sec.fixed_denominator;
    const double n = round_away(f * static_cast<double>(sec.fixed_denominator));
    if (!(n < 1e18)) return {};
    N = static_cast<u128>(static_cast<std::uint64_t>(n));
  } else {
    u128 limit = std::numeric_limits<std::uint64_t>::max();
    u128 p = 1;
    bool fits = true;
    for (std::uint32_t i = 0; i < sec.denominator_count && fits; ++i) {
      p *= 10;
      if (p - 1 > limit) fits = false;
    }
    if (fits) limit = p - 1;
    const Fraction fr = best_rational(f, limit);
    N = fr.n;
    D = fr.d;
  }
  if (has_int && N == D && D != 0) {
    ++w;
    N = 0;
  }
  std::string int_text;
  if (w != 0) {
    int_text = std::to_string(w);
  } else if (N == 0) {
    int_text = "0";
  }
  const bool blank = has_int && N == 0;
  const std::string den_text = u128_text(D);
  const std::vector<char> ip(sec.integer_placeholders.begin(), sec.integer_placeholders.end());
  const std::vector<char> np(sec.numerator_placeholders.begin(), sec.numerator_placeholders.end());
  const std::vector<char> dp(sec.denominator_placeholders.begin(), sec.denominator_placeholders.end());
  auto int_slots = place_integer_digits(int_text, ip);
  auto num_slots = place_integer_digits(u128_text(N), np);
  auto den_slots = place_integer_digits(den_text, dp);
  std::size_t ii = 0, ni = 0, di = 0;
  std::string out;
  for (const FormatToken& t : sec.tokens) {
    switch (t.kind) {
      case Kind::Digit:
        if (t.part == DigitPart::Integer) {
          if (ii < int_slots.size()) append_capped(out, int_slots[ii++]);
        } else if (t.part == DigitPart::Numerator) {
          if (ni < num_slots.size() && !blank) append_capped(out, num_slots[ni]);
          ++ni;
        } else if (t.part == DigitPart::Denominator) {
          if (di < den_slots.size() && !blank) append_capped(out, den_slots[di]);
          ++di;
        }
        break;
      case Kind::Percent:
        append_capped(out, "%");
        break;
      case Kind::Literal:
        if (blank && sec.denominator == Denominator::Fixed && t.text == den_text) break;
        append_capped(out, t.text);
        break;
      case Kind::Slash:
        if (!blank) append_capped(out, "/");
        break;
      case Kind::Space:
        append_capped(out, " ");
        break;
      default:
        break;
    }
  }
  return out;
}

// The number section's text for the magnitude x; empty optional: General.
std::optional<std::string> render_number(const FormatSection& sec, double x) {
  for (std::uint32_t i = 0; i < sec.percent_count; ++i) x *= 100;
  for (std::uint32_t i = 0; i < sec.scale_count; ++i) x /= 1000;
  if (!std::isfinite(x)) return std::nullopt;
  if (sec.numerator_count > 0) {
    if (x >= 1e15) return std::nullopt;
    std::string s = render_fraction(sec, x);
    if (s.empty() && x >= 1e15) return std::nullopt;
    // A numerator of 1e18 or more also falls back.
    if (sec.denominator == Denominator::Fixed) {
      const double f = x - (sec.integer_count > 0 ? std::trunc(x) : 0.0);
      if (!(round_away(f * static_cast<double>(sec.fixed_denominator)) < 1e18)) return std::nullopt;
    }
    return s;
  }
  if (sec.decimal_count > 512) return std::nullopt;
  if (sec.scientific) {
    const std::uint32_t n = std::max<std::uint32_t>(sec.integer_count, 1);
    if (x == 0) {
      const std::string exp_digits = std::string(sec.exponent_count, '0');
      return layout_number(sec, "", std::string(sec.decimal_count, '0'), exp_digits, false);
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t epos = s.find('e');
    std::string_view ex = s.substr(epos + 1);
    if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
    int e = 0;
    std::from_chars(ex.data(), ex.data() + ex.size(), e);
    const auto ni = static_cast<std::int64_t>(n);
    std::int64_t E = (e >= 0 ? e / ni : -((-e + ni - 1) / ni)) * ni;
    const std::string mant(s.substr(0, epos));
    std::optional<FixedDigits> fd;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string text = mant + "e" + std::to_string(e - E);
      double m = 0;
      std::from_chars(text.data(), text.data() + text.size(), m);
      fd = fixed_point_digits(m, sec.decimal_count);
      if (!fd) return std::nullopt;
      if (fd->integer.size() <= n) break;
      E += ni;
      if (attempt == 1) break;
    }
    if (E > std::numeric_limits<std::int32_t>::max() || E < std::numeric_limits<std::int32_t>::min()) {
      return std::nullopt;
    }
    std::string exp_digits = std::to_string(E < 0 ? -E : E);
    if (exp_digits.size() < sec.exponent_count) {
      exp_digits.insert(0, sec.exponent_count - exp_digits.size(), '0');
    }
    return layout_number(sec, fd->integer, fd->decimals, exp_digits, E < 0);
  }
  auto fd = fixed_point_digits(x, sec.decimal_count);
  if (!fd) return std::nullopt;
  return layout_number(sec, fd->integer, fd->decimals, "", false);
}

}  // namespace

CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2 ? 1 : 0), m, d};
}

std::string format_float_shortest(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Shortest digits "d.ddde+X"; a form of at most 15 significant digits is
  // already what the 15-digit round trip gives, so that step is skipped.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  if (sci.find('e') - (sci[0] == '-' ? 1 : 0) - (sci.find('.') != std::string_view::npos ? 1 : 0) > 15) {
    char tmp[64];
    auto r1 = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, 14);
    double back = 0;
    std::from_chars(tmp, r1.ptr, back);
    r = std::to_chars(buf, buf + sizeof buf, back, std::chars_format::scientific);
    sci = std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
  }
  // Positional form of the digits, never with an exponent.
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const std::size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits.push_back(c);
  }
  int e = 0;
  std::string_view ex = sci.substr(epos + 1);
  const bool neg = !ex.empty() && ex.front() == '-';
  if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) ex.remove_prefix(1);
  std::from_chars(ex.data(), ex.data() + ex.size(), e);
  if (neg) e = -e;
  if (e >= 0) {
    const auto int_len = static_cast<std::size_t>(e) + 1;
    if (digits.size() <= int_len) {
      out += digits;
      out.append(int_len - digits.size(), '0');
    } else {
      out.append(digits, 0, int_len);
      out.push_back('.');
      out.append(digits, int_len, std::string::npos);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out += digits;
  }
  return out;
}

std::optional<FixedDigits> fixed_point_digits(double x, std::uint32_t d) {
  if (!std::isfinite(x) || x < 0 || d > 512) return std::nullopt;
  FixedDigits out;
  if (x == 0) {
    out.decimals.assign(d, '0');
    return out;
  }
  // 15 significant digits "d.dddddddddddddde+XX", rounded on the exact value.
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  char M[15];
  M[0] = buf[0];
  std::memcpy(M + 1, buf + 2, 14);
  int e = 0;
  {
    const char* p = buf + 17;  // after the 'e'
    const bool neg = *p == '-';
    for (++p; p < r.ptr; ++p) e = e * 10 + (*p - '0');
    if (neg) e = -e;
  }
  const std::int64_t t = static_cast<std::int64_t>(d) + e - 14;
  // R: the digits of round(x * 10^d), without leading zeros.
  char stack_buf[64];
  std::string heap;
  char* R = stack_buf;
  std::size_t n = 0;
  if (t >= 0) {
    const std::size_t len = 15 + static_cast<std::size_t>(t);
    if (len > sizeof stack_buf) {
      heap.resize(len);
      R = heap.data();
    }
    std::memcpy(R, M, 15);
    std::memset(R + 15, '0', static_cast<std::size_t>(t));
    n = len;
  } else if (-t <= 15) {
    const auto keep = static_cast<std::size_t>(15 + t);
    std::memcpy(R + 1, M, keep);  // R[0] holds a carry digit
    R[0] = '0';
    n = keep + 1;
    if (M[keep] >= '5') {
      // With carry; an empty or all-nines run becomes 1 and zeros.
      std::size_t i = n;
      while (i > 1 && R[i - 1] == '9') R[--i] = '0';
      ++R[i - 1];
    }
  }
  std::size_t start = 0;
  while (start < n && R[start] == '0') ++start;
  const std::string_view digits(R + start, n - start);
  if (digits.size() < d) {
    out.decimals.assign(d - digits.size(), '0');
    out.decimals.append(digits);
  } else {
    out.integer.assign(digits.substr(0, digits.size() - d));
    out.decimals.assign(digits.substr(digits.size() - d));
  }
  return out;
}

std::vector<char> placeholders_of_part(const std::vector<FormatToken>& tokens, DigitPart part) {
  std::vector<char> out;
  for (const FormatToken& t : tokens) {
    if (t.kind == Kind::Digit && t.part == part) out.push_back(t.placeholder);
  }
  return out;
}

std::vector<std::string> place_integer_digits(std::string_view digits, const std::vector<char>& ph) {
  std::vector<std::string> slots;
  const std::size_t k = ph.size();
  const std::size_t n = digits.size();
  if (k == 0) return slots;
  slots.reserve(k);
  if (n > k) {
    slots.emplace_back(digits.substr(0, n - k + 1));
    for (std::size_t i = n - k + 1; i < n; ++i) slots.emplace_back(1, digits[i]);
    return slots;
  }
  for (std::size_t i = 0; i < k - n; ++i) {
    slots.emplace_back(ph[i] == '0' ? "0" : ph[i] == '?' ? " " : "");
  }
  for (char c : digits) slots.emplace_back(1, c);
  return slots;
}

std::string layout_number(const FormatSection& sec, std::string_view integer_digits,
                          std::string_view decimal_digits, std::string_view exponent_digits,
                          bool exponent_negative) {
  const std::string_view int_ph = sec.integer_placeholders;
  const std::string_view exp_ph = sec.exponent_placeholders;
  const std::string_view dec_ph = sec.decimal_placeholders;
  std::size_t g = 0;
  for (std::size_t i = 0; i < int_ph.size(); ++i) {
    for (char c : integer_slot(integer_digits, int_ph, i)) g += (c >= '0' && c <= '9') ? 1 : 0;
  }
  std::size_t last_zero = 0;
  bool any_q = false;
  for (std::size_t i = 0; i < dec_ph.size(); ++i) {
    if (dec_ph[i] == '0') last_zero = i + 1;
    if (dec_ph[i] == '?') any_q = true;
  }
  std::string_view dd = decimal_digits;
  while (!dd.empty() && dd.back() == '0') dd.remove_suffix(1);
  const std::size_t m = std::max(last_zero, dd.size());
  const bool drop_point = m == 0 && !dec_ph.empty() && !any_q;
  std::string out;
  std::size_t ii = 0, di = 0, ei = 0;
  for (const FormatToken& t : sec.tokens) {
    if (out.size() >= kMaxCellTextBytes) break;
    switch (t.kind) {
      case Kind::Digit:
        switch (t.part) {
          case DigitPart::Integer:
            if (ii < int_ph.size()) {
              for (char c : integer_slot(integer_digits, int_ph, ii)) {
                out.push_back(c);
                if (c >= '0' && c <= '9') {
                  --g;
                  if (sec.grouping && g > 0 && g % 3 == 0) out.push_back(',');
                }
              }
              ++ii;
            }
            break;
          case DigitPart::Decimal:
            if (di < m) {
              out.push_back(di < decimal_digits.size() ? decimal_digits[di] : '0');
            } else if (t.placeholder == '?') {
              out.push_back(' ');
            }
            ++di;
            break;
          case DigitPart::Exponent:
            if (ei < exp_ph.size()) out += integer_slot(exponent_digits, exp_ph, ei++);
            break;
          default:
            break;
        }
        break;
      case Kind::Point:
        if (!drop_point) out.push_back('.');
        break;
      case Kind::Percent:
        out.push_back('%');
        break;
      case Kind::Literal:
        append_capped(out, t.text);
        break;
      case Kind::Exponent:
        out.push_back('E');
        if (exponent_negative) {
          out.push_back('-');
        } else if (t.plus) {
          out.push_back('+');
        }
        break;
      case Kind::Space:
        out.push_back(' ');
        break;
      default:
        break;
    }
  }
  return out;
}

std::string format_cell_number(const NumberFormat* format, double value, bool date1904) {
  if (format == nullptr || !std::isfinite(value) || format->sections.empty()) {
    return finish_text(format_float_shortest(value));
  }
  const auto& all = format->sections;
  std::size_t numeric = all.size();
  if (all.back().kind == SectionKind::Text) {
    numeric = all.size() - 1;
  } else if (all.size() == 4) {
    numeric = 3;
  }
  if (numeric == 0) return finish_text(format_float_shortest(value));
  const FormatSection* sec = nullptr;
  double chosen = value;
  bool signed_choice = true;
  bool any_condition = false;
  for (std::size_t i = 0; i < numeric; ++i) any_condition = any_condition || all[i].condition.has_value();
  if (any_condition) {
    for (std::size_t i = 0; i < numeric; ++i) {
      if (!all[i].condition || all[i].condition->holds(value)) {
        sec = &all[i];
        break;
      }
    }
    if (sec == nullptr) return finish_text(format_float_shortest(value));
  } else if (numeric == 1) {
    sec = &all[0];
  } else if (numeric == 2) {
    if (value >= 0) {
      sec = &all[0];
    } else {
      sec = &all[1];
      chosen = std::fabs(value);
      signed_choice = false;
    }
  } else {
    if (value > 0) {
      sec = &all[0];
    } else if (value < 0) {
      sec = &all[1];
      chosen = std::fabs(value);
      signed_choice = false;
    } else {
      sec = &all[2];
    }
  }
  switch (sec->kind) {
    case SectionKind::General: {
      std::string out = sec->prefix;
      out += format_float_shortest(chosen);
      append_capped(out, sec->suffix);
      return finish_text(std::move(out));
    }
    case SectionKind::DateTime:
      return finish_text(render_date_time(*sec, value, date1904));
    case SectionKind::Text:
      return finish_text(format_float_shortest(value));
    case SectionKind::Number:
      break;
  }
  auto body = render_number(*sec, std::fabs(chosen));
  if (!body) return finish_text(format_float_shortest(value));
  if (signed_choice && chosen < 0) body->insert(0, 1, '-');
  return finish_text(std::move(*body));
}

std::string format_cell_text(const NumberFormat* format, std::string_view text) {
  if (format == nullptr || format->sections.empty() || format->sections.back().kind != SectionKind::Text) {
    return std::string(text);
  }
  std::string out;
  for (const FormatToken& t : format->sections.back().tokens) {
    if (out.size() >= kMaxCellTextBytes) break;
    switch (t.kind) {
      case Kind::Literal:
        append_capped(out, t.text);
        break;
      case Kind::TextPlaceholder:
        append_capped(out, text);
        break;
      case Kind::Space:
        append_capped(out, " ");
        break;
      default:
        break;
    }
  }
  return finish_text(std::move(out));
}

std::optional<std::string_view> builtin_format_code(std::uint32_t id) {
  switch (id) {
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 12:
      return "# ?/?";
    case 13:
      return "# ?"
             "?/?"
             "?";  // split: "??/" is a trigraph
    case 14:
      return "mm-dd-yy";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    case 22:
      return "m/d/yy h:mm";
    case 37:
      return "#,##0 ;(#,##0)";
    case 38:
      return "#,##0 ;[Red](#,##0)";
    case 39:
      return "#,##0.00;(#,##0.00)";
    case 40:
      return "#,##0.00;[Red](#,##0.00)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mmss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      return std::nullopt;
  }
}

SharedFormat resolve_number_format(std::uint32_t id, const std::map<std::uint32_t, std::string>& custom) {
  using ostrel::base::log;
  using ostrel::base::LogLevel;
  std::string_view code;
  if (auto it = custom.find(id); it != custom.end()) {
    code = it->second;
    if (code.empty()) {
      log(LogLevel::Debug, kTarget, "unsupported number format , rendering as General");
      return nullptr;
    }
  } else if (id == 0) {
    return nullptr;
  } else if (auto b = builtin_format_code(id)) {
    code = *b;
  } else {
    log(LogLevel::Debug, kTarget,
        fmt::format("numFmtId {} has no resolvable code, rendering as General", id));
    return nullptr;
  }
  auto parsed = parse_number_format(code);
  if (!parsed) {
    log(LogLevel::Debug, kTarget, fmt::format("unsupported number format {}, rendering as General", code));
    return nullptr;
  }
  return std::make_shared<const NumberFormat>(std::move(*parsed));
}

SharedFormat FormatResolver::resolve(std::uint32_t id) {
  if (auto it = cache_.find(id); it != cache_.end()) return it->second;
  static const std::map<std::uint32_t, std::string> kEmpty;
  SharedFormat f = resolve_number_format(id, custom_ != nullptr ? *custom_ : kEmpty);
  cache_.emplace(id, f);
  return f;
}

}  // namespace folivex::formats::sheets
