// The fallback date-string parser for starts that the date format rejects:
// the ECMAScript date-time form first, then a word-and-number grammar (see
// gantt.h).
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "diagrams/gantt/gantt.h"
#include "util/unicode.h"

namespace orvane::diagrams::gantt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One lexical unit of the word-and-number grammar. A default-constructed token is the End marker,
// and which of the other fields count depends on kind.
struct DateToken {
  enum Kind : std::uint8_t { Number, Symbol, Word, Other, End } kind = End;
  double value = 0;  // number value (first 9 digits)
  // Counts every digit, leading zeros and those past the ninth included, so "0530" has four digits
  // though its value is 530.
  std::uint32_t digits = 0;
  char16_t symbol = 0;
  // First three letters in ASCII lower case, zero-filled for shorter words.
  std::array<char16_t, 3> letters{};
  std::size_t length = 0;  // word length
};

// Compares only the fields that belong to the kind, so two Other tokens or two End tokens are
// equal.
bool gantt_value_eq(const DateToken& a, const DateToken& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case DateToken::Number:
      return a.value == b.value && a.digits == b.digits;
    case DateToken::Symbol:
      return a.symbol == b.symbol;
    case DateToken::Word:
      return a.letters == b.letters && a.length == b.length;
    default:
      return true;
  }
}

bool is_ws(char16_t c) { return util::is_js_whitespace(c); }

// Splits text without ever failing: a character with no role, such as "/" or ",", becomes Other,
// which the grammar later refuses. The End token added last lets the parser look ahead past a
// matched token without a bounds check.
std::vector<DateToken> tokenize(std::u16string_view s) {
  std::vector<DateToken> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (is_ws(c)) {
      ++i;
    } else if (c >= '0' && c <= '9') {
      DateToken t;
      t.kind = DateToken::Number;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Stopping at nine digits keeps the value below 1e9, exact in a double, while the loop
        // still consumes the whole run.
        if (t.digits < 9) t.value = t.value * 10 + (s[i] - '0');
        ++t.digits;
        ++i;
      }
      out.push_back(t);
    } else if (c == ')' || c == '+' || c == '-' || c == '.' || c == ':') {
      DateToken t;
      t.kind = DateToken::Symbol;
      t.symbol = c;
      out.push_back(t);
      ++i;
    } else if (c == '(') {
      // Nested parentheses are counted, so "(a (b) c)" is skipped whole. An unclosed one swallows
      // the rest of the text.
      std::size_t depth = 0;
      while (i < s.size()) {
        if (s[i] == '(')
          ++depth;
        else if (s[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
        ++i;
      }
    } else if (c >= 0x41) {
      DateToken t;
      t.kind = DateToken::Word;
      // Digits lie below 0x41 and end a word, so "10am" gives a number and then a word.
      while (i < s.size() && s[i] >= 0x41 && !is_ws(s[i])) {
        if (t.length < 3) {
          char16_t l = s[i];
          if (l >= 'A' && l <= 'Z') l = static_cast<char16_t>(l + 32);
          t.letters[t.length] = l;
        }
        ++t.length;
        ++i;
      }
      out.push_back(t);
    } else {
      DateToken t;
      t.kind = DateToken::Other;
      out.push_back(t);
      ++i;
    }
  }
  out.push_back(DateToken{});
  return out;
}

// Builds a token to compare with. The letters are copied as given, so the argument must already be
// lower case.
DateToken word(std::u16string_view w) {
  DateToken t;
  t.kind = DateToken::Word;
  t.length = w.size();
  for (std::size_t i = 0; i < w.size() && i < 3; ++i) t.letters[i] = w[i];
  return t;
}

// Month number from 1 to 12, or 0 when the token names no month.
int month_of(const DateToken& t) {
  static constexpr std::array<std::u16string_view, 12> kMonths = {
      u"jan", u"feb", u"mar", u"apr", u"may", u"jun", u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
  if (t.kind != DateToken::Word || t.length < 3) return 0;
  for (std::size_t k = 0; k < 12; ++k) {
    DateToken m = word(kMonths[k]);
    // Taking over the length leaves only the three letters to compare, so "sep", "sept" and
    // "september" all give 9.
    m.length = t.length;
    if (gantt_value_eq(m, t)) return static_cast<int>(k + 1);
  }
  return 0;
}

// Hours east of UTC for a zone word. The full length takes part in the comparison, so a longer
// word that merely begins like a zone is not one.
std::optional<double> zone_of(const DateToken& t) {
  struct Zone {
    std::u16string_view name;
    double hours;
  };
  static constexpr std::array<Zone, 12> kZones = {{{u"ut", 0},
                                                   {u"utc", 0},
                                                   {u"z", 0},
                                                   {u"gmt", 0},
                                                   {u"cdt", -5},
                                                   {u"cst", -6},
                                                   {u"edt", -4},
                                                   {u"est", -5},
                                                   {u"mdt", -6},
                                                   {u"mst", -7},
                                                   {u"pdt", -7},
                                                   {u"pst", -8}}};
  for (const Zone& z : kZones)
    if (gantt_value_eq(word(z.name), t)) return z.hours;
  return std::nullopt;
}

bool is_sym(const DateToken& t, char16_t c) { return t.kind == DateToken::Symbol && t.symbol == c; }

// ECMAScript date-time string form; none when the text is not of it.
std::optional<TimeValue> iso_form(std::u16string_view s) {
  std::size_t i = 0;
  // Reads exactly n digits. On failure neither the position nor the output changes.
  auto digits = [&](std::size_t n, double& out) {
    if (i + n > s.size()) return false;
    double v = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (s[i + k] < '0' || s[i + k] > '9') return false;
      v = v * 10 + (s[i + k] - '0');
    }
    out = v;
    i += n;
    return true;
  };
  double year = 0, month = 1, day = 1, h = 0, m = 0, sec = 0, ms = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    const bool neg = s[i++] == '-';
    if (!digits(6, year)) return std::nullopt;
    if (neg) year = -year;
  } else if (!digits(4, year)) {
    return std::nullopt;
  }
  if (i >= s.size() || s[i++] != '-' || !digits(2, month) || month < 1 || month > 12) return std::nullopt;
  // The day is checked against 31 only, so 2024-02-31 passes and the day count below carries it
  // into 2 March.
  if (i >= s.size() || s[i++] != '-' || !digits(2, day) || day < 1 || day > 31) return std::nullopt;
  double offset = 0;
  if (i < s.size()) {
    if (s[i] != 'T' && s[i] != 't') return std::nullopt;
    ++i;
    if (!digits(2, h) || i >= s.size() || s[i++] != ':' || !digits(2, m) || m > 59) return std::nullopt;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!digits(2, sec) || sec > 59) return std::nullopt;
      if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t n = 0;
        double f = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
          if (n < 3) f = f * 10 + (s[i] - '0');
          ++n;
          ++i;
        }
        if (n == 0) return std::nullopt;
        // Scales a short fraction to milliseconds: ".5" gives 500 and ".25" gives 250, while
        // ".1239" has already been cut to 123.
        ms = n == 1 ? f * 100 : n == 2 ? f * 10 : f;
      }
    }
    // Hour 24 is allowed only as 24:00:00.000, the end of the day.
    if (h > 24 || (h == 24 && (m || sec || ms))) return std::nullopt;
    if (i < s.size()) {
      if (s[i] == 'Z' && i + 1 == s.size()) {
        ++i;
      } else if (s[i] == '+' || s[i] == '-') {
        const double sign = s[i++] == '+' ? 1 : -1;
        double oh = 0, om = 0;
        if (!digits(2, oh) || oh > 23) return std::nullopt;
        if (i < s.size() && s[i] == ':') ++i;
        if (!digits(2, om) || om > 59) return std::nullopt;
        // Milliseconds east of UTC, subtracted at the end: "+05:30" gives 330 minutes, or
        // 19800000.
        offset = sign * (oh * 60 + om) * 60000;
      } else {
        return std::nullopt;
      }
    }
    if (i != s.size()) return std::nullopt;
  }
  const double days = days_from_civil(year, month - 1) + day - 1;
  return time_clip(days * kMsPerDay + h * 3600000 + m * 60000 + sec * 1000 + ms - offset);
}

}  // namespace

// A match of the first form is final. Otherwise the tokens are read in one pass that collects
// numbers, month name, time and zone in almost free order, and only afterwards is it decided which
// number is the year, month or day.
TimeValue parse_fallback_date(std::string_view text) {
  const std::u16string s = util::to_utf16(text);
  if (auto t = iso_form(s)) return *t;
  const std::vector<DateToken> toks = tokenize(s);
  std::vector<double> nums;
  int month_name = 0;
  bool date_time_form = false, have_time = false, have_zone = false;
  std::optional<double> meridiem;
  double h = 0, mi = 0, sec = 0, ms = 0, zone_sign = 1, zone_h = 0, zone_m = 0;
  std::size_t i = 0;
  // A year-month-day start whose time part the first grammar refused.
  if (toks.size() > 5 && toks[0].kind == DateToken::Number && is_sym(toks[1], '-') &&
      toks[2].kind == DateToken::Number && is_sym(toks[3], '-') && toks[4].kind == DateToken::Number) {
    nums = {toks[0].value, toks[2].value, toks[4].value};
    // Fixes the order as year, month, day, refuses further date numbers and turns off the
    // two-digit year rule. "2024-01-05 10:00" comes here, since the first form wants a "T" where
    // it has a space.
    date_time_form = true;
    i = 5;
    if (toks[i].kind == DateToken::Word && gantt_value_eq(toks[i], word(u"t"))) ++i;
  }
  while (toks[i].kind != DateToken::End) {
    const DateToken& t = toks[i];
    if (t.kind == DateToken::Number && is_sym(toks[i + 1], ':')) {
      if (have_time) return kNaN;
      have_time = true;
      h = t.value;
      if (toks[i + 2].kind != DateToken::Number) return kNaN;
      mi = toks[i + 2].value;
      i += 3;
      if (is_sym(toks[i], ':')) {
        if (toks[i + 1].kind != DateToken::Number) return kNaN;
        sec = toks[i + 1].value;
        i += 2;
        if (is_sym(toks[i], '.')) {
          const DateToken& f = toks[i + 1];
          if (f.kind != DateToken::Number) return kNaN;
          // Keeps the first three fraction digits: "123456" is divided by 1000 and floored to 123.
          // The exponent stops at nine digits because the value does.
          const double v = f.digits >= 3
                               ? std::floor(f.value / std::pow(10, std::min<std::uint32_t>(f.digits, 9) - 3))
                               : f.value * (f.digits == 1 ? 100 : 10);
          ms = v;
          i += 2;
        }
      }
    } else if (t.kind == DateToken::Number) {
      if (nums.size() >= 3 || date_time_form) return kNaN;
      nums.push_back(t.value);
      ++i;
      // Skips a separator between two date numbers, but not before a number that starts with
      // hh:mm. In "5 may 2024-10:00" the "-" is left for the zone branch, which reads an offset of
      // minus ten hours.
      if ((is_sym(toks[i], '-') || is_sym(toks[i], '.')) && toks[i + 1].kind == DateToken::Number &&
          !is_sym(toks[i + 2], ':'))
        ++i;
    } else if (int m = month_of(t)) {
      if (month_name) return kNaN;
      month_name = m;
      ++i;
      // Taken here because a "-" before a number would otherwise be read as a zone offset, as in
      // "5 may-2024".
      if (is_sym(toks[i], '-') || is_sym(toks[i], '.')) ++i;
    } else if (t.kind == DateToken::Word &&
               (gantt_value_eq(t, word(u"am")) || gantt_value_eq(t, word(u"pm")))) {
      if (!have_time || meridiem) return kNaN;
      // The value is the number of hours to add later.
      meridiem = t.letters[0] == 'p' ? 12 : 0;
      ++i;
    } else if (auto z = zone_of(t); z && t.length <= 3) {
      if (have_zone) return kNaN;
      have_zone = true;
      zone_sign = *z < 0 ? -1 : 1;
      zone_h = std::fabs(*z);
      ++i;
      if (is_sym(toks[i], '+') || is_sym(toks[i], '-')) continue;
    } else if ((is_sym(t, '+') || is_sym(t, '-')) && toks[i + 1].kind == DateToken::Number &&
               (have_time || !nums.empty())) {
      // An offset may refine a zone word of zero hours, so "utc+2" is accepted and "est+2" is not.
      if (have_zone && zone_h != 0) return kNaN;
      have_zone = true;
      zone_sign = is_sym(t, '+') ? 1 : -1;
      const DateToken& n = toks[i + 1];
      i += 2;
      if (is_sym(toks[i], ':') && toks[i + 1].kind == DateToken::Number) {
        zone_h = n.value;
        zone_m = toks[i + 1].value;
        i += 2;
      } else if (n.digits > 2) {
        // More than two digits means hours and minutes run together: 0530 has the value 530,
        // giving 5 and 30. With one or two digits the number is whole hours.
        zone_h = std::floor(n.value / 100);
        zone_m = std::fmod(n.value, 100);
      } else {
        zone_h = n.value;
      }
    } else if (t.kind == DateToken::Word && gantt_value_eq(t, word(u"t")) && !nums.empty() && !have_time) {
      ++i;
    } else {
      return kNaN;
    }
  }
  if (nums.empty()) return kNaN;
  while (nums.size() < 3) nums.push_back(1);
  double year, month, day;
  auto is_day = [](double v) { return v >= 1 && v <= 31; };
  if (!month_name) {
    // A first number outside 1 to 31 must be a year, so "2024 5" is 1 May 2024 after filling with
    // 1. Otherwise the order is month, day, year, and "3 4 2024" is 4 March.
    if (date_time_form || !is_day(nums[0])) {
      year = nums[0], month = nums[1], day = nums[2];
    } else {
      month = nums[0], day = nums[1], year = nums[2];
    }
  } else {
    month = month_name;
    if (is_day(nums[0]))
      day = nums[0], year = nums[1];
    else
      year = nums[0], day = nums[1];
  }
  // Two-digit years below 50 fall in the 2000s and the rest in the 1900s, so 24 is 2024 and 75 is
  // 1975. A filled-in year goes through this too: "may 5" has year 1 and becomes 2001.
  if (!date_time_form) {
    if (year < 50)
      year += 2000;
    else if (year < 100)
      year += 1900;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return kNaN;
  if (meridiem) {
    if (h > 12) return kNaN;
    // Twelve counts as zero before the addition: 12 am gives 0, 12 pm gives 12 and 3 pm gives 15.
    h = h == 12 ? *meridiem : h + *meridiem;
  }
  const bool time_ok = (h <= 23 && mi < 60 && sec < 60 && ms < 1000) || (h == 24 && !mi && !sec && !ms);
  if (!time_ok || std::fabs(year) > 1000000) return kNaN;
  double t =
      (days_from_civil(year, month - 1) + day - 1) * kMsPerDay + h * 3600000 + mi * 60000 + sec * 1000 + ms;
  if (have_zone) {
    const double mag = zone_h * 3600 + zone_m * 60;
    if (mag > 1073741820) return kNaN;
    // The fields are local time, so the offset is taken away to reach UTC: "pst" has sign -1 and 8
    // hours, which adds eight hours.
    t -= zone_sign * mag * 1000;
  }
  return time_clip(t);
}

}  // namespace orvane::diagrams::gantt
