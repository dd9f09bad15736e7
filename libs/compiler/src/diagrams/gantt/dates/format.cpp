/*
 * Writes time values as text in two pattern languages and reads text back in the first of them.
 * format_date expands a pattern in two passes. parse_date_with_format cuts the pattern into
 * tokens, matches them in order against a shrinking copy of the input, fills missing parts from a
 * reference time, and accepts the result only if format_date reproduces the input exactly.
 * format_axis_date handles percent specs on its own and shares the calendar functions and name
 * tables. Unusable patterns or texts give an empty optional; an error is returned only when the
 * caller's running work total passes the limit.
 */
#include "diagrams/gantt/dates/format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::gantt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

std::string num(double v) { return util::js_number_string(v); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_separator(char c) {
  switch (c) {
    case '(':
    case ')':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '_':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      return true;
    default:
      return false;
  }
}

// Integer text with an optional sign, in the signed 64-bit range; else NaN.
double parse_integer_text(std::string_view s) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return kNaN;
  unsigned __int128 v = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return kNaN;
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
    // Checking after each digit keeps v small enough that the next multiplication by 10 cannot
    // overflow 128 bits, however long the text is.
    if (v > (static_cast<unsigned __int128>(1) << 63)) return kNaN;
  }
  // The signed range is uneven: 9223372036854775808 is accepted with a minus sign and refused
  // without one.
  if (!neg && v == (static_cast<unsigned __int128>(1) << 63)) return kNaN;
  const double d = static_cast<double>(v);
  return neg ? -d : d;
}

// How much text a field may take from the input. Several names share one matcher, and Exact takes
// its digit count from the length of the name.
enum class Matcher : std::uint8_t { OneDigit, OneOrTwo, Offset, Signed, Exact, Word };

// One piece of a parse pattern. A literal uses only skip, the number of characters to step over; a
// field uses name and matcher. name points into kFieldNames, so it outlives the pattern text.
struct FormatToken {
  bool literal;
  std::size_t skip;
  std::string_view name;
  Matcher matcher;
};

// The first name that fits wins, so a longer name must stand before its own prefixes: Do and DD
// before D, MMMM before MMM.
constexpr std::array<std::string_view, 29> kFieldNames = {
    "A",  "a", "Q",  "YYYY", "YY", "Y", "ww", "w", "MMMM", "MMM", "MM", "M", "Do", "DD", "D",
    "hh", "h", "HH", "H",    "mm", "m", "ss", "s", "SSS",  "SS",  "S",  "z", "ZZ", "Z"};

Matcher matcher_of(std::string_view n) {
  if (n == "Q" || n == "S") return Matcher::OneDigit;
  if (n == "YY" || n == "MM" || n == "DD" || n == "ww" || n == "SS" || n == "SSS" || n == "YYYY")
    return Matcher::Exact;
  if (n == "Y") return Matcher::Signed;
  if (n == "Z" || n == "ZZ") return Matcher::Offset;
  if (n == "A" || n == "a" || n == "Do" || n == "MMM" || n == "MMMM") return Matcher::Word;
  // Names such as HH and hh also end up here and may match a single digit. The strict check later
  // refuses 9:00 for HH:mm, because it is written back as 09:00.
  return Matcher::OneOrTwo;
}

// A full stop does not end a word, but a digit does, which is why match_at reads leading digits
// separately.
bool word_stop(char c) {
  return is_digit(c) || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' ||
         c == '-' || c == '_' || c == ':' || c == '/' || c == ',' || c == '(' || c == ')';
}

// Length of the match of the field at pos, 0 when none.
std::size_t match_at(const FormatToken& tok, std::string_view s, std::size_t pos) {
  const std::size_t n = s.size();
  switch (tok.matcher) {
    case Matcher::OneDigit:
      return pos < n && is_digit(s[pos]) ? 1 : 0;
    case Matcher::OneOrTwo:
      if (pos >= n || !is_digit(s[pos])) return 0;
      return pos + 1 < n && is_digit(s[pos + 1]) ? 2 : 1;
    case Matcher::Exact: {
      const std::size_t want = tok.name.size();
      for (std::size_t k = 0; k < want; ++k)
        if (pos + k >= n || !is_digit(s[pos + k])) return 0;
      return want;
    }
    case Matcher::Signed: {
      std::size_t i = pos;
      if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
      const std::size_t d = i;
      while (i < n && is_digit(s[i])) ++i;
      // A sign without digits is no match. The length includes the sign.
      return i > d ? i - pos : 0;
    }
    case Matcher::Offset: {
      if (pos < n && s[pos] == 'Z') return 1;
      if (pos >= n || (s[pos] != '+' && s[pos] != '-')) return 0;
      std::size_t i = pos + 1;
      // Two hour digits are required after the sign; the colon and the minutes are optional.
      // +05:30 gives 6, +0530 gives 5 and +05 gives 3.
      if (i + 1 >= n || !is_digit(s[i]) || !is_digit(s[i + 1])) return 0;
      i += 2;
      if (i < n && s[i] == ':') ++i;
      if (i + 1 < n && is_digit(s[i]) && is_digit(s[i + 1])) i += 2;
      return i - pos;
    }
    case Matcher::Word: {
      // Leading digits are taken along so that 21st is one match, but digits alone give 0 because
      // a word part must follow.
      std::size_t i = pos;
      while (i < n && is_digit(s[i])) ++i;
      const std::size_t w = i;
      while (i < n && !word_stop(s[i])) ++i;
      return i > w ? i - pos : 0;
    }
  }
  return 0;
}

// A parsed part that remembers whether it was given. truthy treats zero and NaN like a missing
// part, so the defaults apply to them; code that must tell a given zero apart reads set.
struct Field {
  double v = kNaN;
  bool set = false;
  void put(double x) {
    v = x;
    set = true;
  }
  bool truthy() const { return set && v != 0 && !std::isnan(v); }
};

// Writes t back and compares it with the input. This is what catches rolled-over dates: 2023-02-31
// becomes 3 March, is written as 2023-03-03 and is refused. It also checks literals and padding,
// which the matching loop does not compare.
std::optional<TimeValue> strict(TimeValue t, std::string_view input, std::string_view format) {
  if (std::isnan(t)) return std::nullopt;
  const auto s = format_date(t, format);
  if (!s || *s != input) return std::nullopt;
  return t;
}

// Finds the first closing bracket after i and sets close only on success. An empty pair does not
// count. i must be inside f.
bool bracket_at(std::string_view f, std::size_t i, std::size_t& close) {
  if (f[i] != '[') return false;
  const std::size_t c = f.find(']', i + 1);
  if (c == std::string_view::npos || c == i + 1) return false;
  close = c;
  return true;
}

}  // namespace

// Used when the accumulated parse cost goes over kWorkLimit.
CompileError work_limit_error() {
  CompileError e = CompileError::make(kErrorRefused, "The gantt chart takes too much work to schedule.");
  e.kind = "gantt";
  return e;
}

// Zeros go in front of the whole text, sign included, so -5 at width 4 gives 00-5. Longer text is
// left uncut.
std::string pad_number_start(double value, std::size_t width) {
  std::string s = num(value);
  const std::size_t len = util::utf16_length(s);
  if (len < width) s.insert(0, width - len, '0');
  return s;
}

std::string format_ordinal(double n) {
  static constexpr std::array<std::string_view, 4> kSuffix = {"th", "st", "nd", "rd"};
  const double a = std::fmod(n, 100);
  // Taking 20 off lets 21, 22 and 23 pick st, nd and rd, while 11 gives -9 and falls through to
  // th. 1 to 3 also go negative here and are caught by the second test on a. Both tests demand a
  // whole number from 0 to 3 before it is used as an index.
  const double b = std::fmod(a - 20, 10);
  std::string_view suffix = "th";
  if (b == std::trunc(b) && b >= 0 && b <= 3)
    suffix = kSuffix[static_cast<std::size_t>(b)];
  else if (a == std::trunc(a) && a >= 0 && a <= 3)
    suffix = kSuffix[static_cast<std::size_t>(a)];
  return num(n) + std::string(suffix);
}

std::string format_iso_date(TimeValue t) {
  if (std::isnan(t)) return "0NaN-NaN-NaN";
  const CalendarFields f = calendar_fields(t);
  // Years outside 1000 to 9999 go through the padding: 33 becomes 0033, while 12345 stays as it
  // is.
  std::string out = f.year >= 1000 && f.year <= 9999 ? num(f.year) : pad_number_start(f.year, 4);
  out += f.month + 1 < 10 ? "-0" : "-";
  out += num(f.month + 1);
  out += f.day < 10 ? "-0" : "-";
  out += num(f.day);
  return out;
}

std::optional<std::string> format_date(TimeValue t, std::string_view format) {
  if (std::isnan(t)) return std::string("Invalid Date");
  if (format.empty()) format = "YYYY-MM-DDTHH:mm:ssZ";
  if (format == "YYYY-MM-DD") return format_iso_date(t);
  const CalendarFields f = calendar_fields(t);
  const double h12 = std::fmod(f.hours, 12) == 0 ? 12 : std::fmod(f.hours, 12);
  // The k tokens count hours from 1 to 24, so midnight is 24.
  const double k = f.hours == 0 ? 24 : f.hours;
  const bool pm = t - f.day_number * kMsPerDay >= 43200000;
  std::string mid;
  // The first pass replaces the tokens the second does not know and copies the rest. Bracketed
  // text keeps its brackets, so the second pass still sees it as literal. Double letters are
  // tested before single ones.
  for (std::size_t i = 0; i < format.size();) {
    const std::string_view r = format.substr(i);
    std::size_t close = 0;
    if (bracket_at(format, i, close)) {
      mid.append(format.substr(i, close - i + 1));
      i = close + 1;
    } else if (r.starts_with("Q")) {
      mid += num(std::ceil((f.month + 1) / 3));
      i += 1;
    } else if (r.starts_with("w") || r.starts_with("zzz") || r.starts_with("z") || r.starts_with("gggg")) {
      // Week numbers by w, zone names and gggg have no output here, so the whole pattern is
      // refused. In brackets these letters are harmless, because the bracket test comes first.
      return std::nullopt;
    } else if (r.starts_with("WW")) {
      mid += pad_number_start(iso_week_number(t), 2);
      i += 2;
    } else if (r.starts_with("W")) {
      mid += num(iso_week_number(t));
      i += 1;
    } else if (r.starts_with("GGGG")) {
      mid += num(calendar_fields(iso_week_thursday(t)).year);
      i += 4;
    } else if (r.starts_with("Do")) {
      // The brackets protect the suffix: without them the s of 1st would be read as seconds in the
      // second pass. Do MMM on 1 March turns into [1st] MMM and then 1st Mar.
      mid += "[" + format_ordinal(f.day) + "]";
      i += 2;
    } else if (r.starts_with("X")) {
      mid += num(std::floor(t / 1000));
      i += 1;
    } else if (r.starts_with("x")) {
      mid += num(t);
      i += 1;
    } else if (r.starts_with("kk")) {
      mid += pad_number_start(k, 2);
      i += 2;
    } else if (r.starts_with("k")) {
      mid += num(k);
      i += 1;
    } else {
      mid += format[i++];
    }
  }
  std::string out;
  const std::string_view m = mid;
  // The second pass tries longer names before their prefixes, and the order of the branches must
  // keep that. Letters without a branch, such as T or a lone Y, are copied unchanged.
  for (std::size_t i = 0; i < m.size();) {
    const std::string_view r = m.substr(i);
    std::size_t close = 0;
    // Steps i past name when the rest starts with it, so a branch that takes a name must not
    // advance i again.
    auto take = [&](std::string_view name) {
      if (!r.starts_with(name)) return false;
      i += name.size();
      return true;
    };
    if (bracket_at(m, i, close)) {
      out.append(m.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (take("SSS")) {
      out += pad_number_start(f.milliseconds, 3);
    } else if (take("YYYY")) {
      out += pad_number_start(f.year, 4);
    } else if (take("YY")) {
      // Only the last two characters are kept: 2024 gives 24.
      const std::string y = num(f.year);
      out += y.size() > 2 ? y.substr(y.size() - 2) : y;
    } else if (take("MMMM")) {
      out += kMonths[static_cast<std::size_t>(f.month)];
    } else if (take("MMM")) {
      out += kMonths[static_cast<std::size_t>(f.month)].substr(0, 3);
    } else if (take("MM")) {
      out += pad_number_start(f.month + 1, 2);
    } else if (take("M")) {
      out += num(f.month + 1);
    } else if (take("DD")) {
      out += pad_number_start(f.day, 2);
    } else if (take("D")) {
      out += num(f.day);
    } else if (take("dddd")) {
      out += kWeekdays[static_cast<std::size_t>(f.weekday)];
    } else if (take("ddd")) {
      out += kWeekdays[static_cast<std::size_t>(f.weekday)].substr(0, 3);
    } else if (take("dd")) {
      out += kWeekdays[static_cast<std::size_t>(f.weekday)].substr(0, 2);
    } else if (take("d")) {
      out += num(f.weekday);
    } else if (take("HH")) {
      out += pad_number_start(f.hours, 2);
    } else if (take("H")) {
      out += num(f.hours);
    } else if (take("hh")) {
      out += pad_number_start(h12, 2);
    } else if (take("h")) {
      out += num(h12);
    } else if (take("a")) {
      out += pm ? "pm" : "am";
    } else if (take("A")) {
      out += pm ? "PM" : "AM";
    } else if (take("mm")) {
      out += pad_number_start(f.minutes, 2);
    } else if (take("m")) {
      out += num(f.minutes);
    } else if (take("ss")) {
      out += pad_number_start(f.seconds, 2);
    } else if (take("s")) {
      out += num(f.seconds);
    } else if (take("ZZ")) {
      // Time values lie on one UTC line, so the offset is fixed text.
      out += "+0000";
    } else if (take("Z")) {
      out += "+00:00";
    } else {
      out += m[i++];
    }
  }
  return out;
}

std::expected<std::optional<TimeValue>, CompileError> parse_date_with_format(double& work_counter,
                                                                             TimeValue reference_time,
                                                                             std::string_view input,
                                                                             std::string_view format) {
  // The cost is added before any parsing and kept by the caller across calls, so failed attempts
  // count too. A 10-character format and a 10-character input add 11 * 11 = 121.
  work_counter += static_cast<double>(util::utf16_length(format) + 1) *
                  static_cast<double>(util::utf16_length(input) + 1);
  if (work_counter > kWorkLimit) return std::unexpected(work_limit_error());
  if (format == "x" || format == "X") {
    // Only a leading minus is allowed here, although parse_integer_text would also take a plus.
    // Leading zeros pass this loop and are refused by strict, since 007 is written back as 7.
    std::size_t i = input.starts_with('-') ? 1 : 0;
    if (i == input.size()) return std::nullopt;
    for (std::size_t k = i; k < input.size(); ++k)
      if (!is_digit(input[k])) return std::nullopt;
    double v = parse_integer_text(input);
    if (std::isnan(v)) return std::nullopt;
    if (format == "X") v *= 1000;
    if (!std::isfinite(v) || std::fabs(v) > 8.64e15) return std::nullopt;
    return strict(time_clip(v), input, format);
  }
  // "L" outside brackets: the localised formats are not supported.
  for (std::size_t i = 0; i < format.size(); ++i) {
    std::size_t close = 0;
    if (bracket_at(format, i, close)) {
      // The loop's own increment then steps past the closing bracket.
      i = close;
      continue;
    }
    if (format[i] == 'L' || format[i] == 'l') return std::nullopt;
  }
  std::vector<FormatToken> tokens;
  for (std::size_t i = 0; i < format.size();) {
    std::size_t close = 0;
    if (format[i] == '[') {
      const std::size_t c = format.find(']', i + 1);
      const std::size_t o = format.find('[', i + 1);
      // Unlike bracket_at, this accepts an empty pair and refuses a bracket in which another one
      // opens before it closes. The literal stores only its length, since strict compares the text
      // later.
      if (c != std::string_view::npos && (o == std::string_view::npos || o > c)) {
        tokens.push_back({true, util::utf16_length(format.substr(i + 1, c - i - 1)), {}, Matcher::Word});
        i = c + 1;
        continue;
      }
    }
    (void)close;
    // A run of separators becomes one literal of the same length, so a colon and a space skip two
    // characters.
    if (is_separator(format[i])) {
      std::size_t j = i;
      while (j < format.size() && is_separator(format[j])) ++j;
      tokens.push_back({true, j - i, {}, Matcher::Word});
      i = j;
      continue;
    }
    bool found = false;
    for (std::string_view name : kFieldNames) {
      if (format.substr(i).starts_with(name)) {
        if (name == "z")
          tokens.push_back({true, 1, {}, Matcher::Word});
        else
          tokens.push_back({false, 0, name, matcher_of(name)});
        i += name.size();
        found = true;
        break;
      }
    }
    // Other characters, such as the T between date and time, make no token. The forward search for
    // the next field passes over them in the input.
    if (!found) ++i;
  }
  if (tokens.empty()) return std::nullopt;

  std::string work(input);
  std::size_t start = 0;
  // month is held from 1, and Q stores the first month of its quarter, so 2 becomes 4. offset is
  // in minutes to add to reach UTC. Two-digit years split at 68: 68 means 2068 and 69 means 1969.
  Field year, month, day, hours, minutes, seconds, ms, offset, week;
  std::optional<bool> afternoon;
  bool has_offset = false;
  // start moves only on literals, because each matched field is cut out of work. With YYYY-MM-DD,
  // 2024-03-05 becomes -03-05, start goes to 1, 03 is found there, and --05 with start 2 leaves
  // 05.
  for (const FormatToken& tok : tokens) {
    if (tok.literal) {
      start += tok.skip;
      continue;
    }
    if (start >= work.size()) return std::nullopt;
    std::size_t at = start, len = 0;
    // The field may begin later than start; the first position that matches is taken.
    for (; at < work.size(); ++at)
      if ((len = match_at(tok, work, at)) > 0) break;
    if (len == 0) return std::nullopt;
    const std::string v = work.substr(at, len);
    const std::string_view n = tok.name;
    const double iv = parse_integer_text(v);
    // A word other than the exact PM or pm counts as morning, and strict then refuses it unless it
    // is the text format_date writes. S and SS are tenths and hundredths, so 5 becomes 500 ms and
    // 50 also becomes 500 ms.
    if (n == "A")
      afternoon = v == "PM";
    else if (n == "a")
      afternoon = v == "pm";
    else if (n == "Q")
      month.put((iv - 1) * 3 + 1);
    else if (n == "S")
      ms.put(iv * 100);
    else if (n == "SS")
      ms.put(iv * 10);
    else if (n == "SSS")
      ms.put(iv);
    else if (n == "s" || n == "ss")
      seconds.put(iv);
    else if (n == "m" || n == "mm")
      minutes.put(iv);
    else if (n == "H" || n == "HH" || n == "h" || n == "hh")
      hours.put(iv);
    else if (n == "D" || n == "DD")
      day.put(iv);
    else if (n == "Do") {
      // The digits inside the word give the day. A wrong suffix such as 12nd still yields 12 here
      // and fails in strict, which writes 12th.
      std::size_t d0 = 0;
      while (d0 < v.size() && !is_digit(v[d0])) ++d0;
      if (d0 == v.size()) return std::nullopt;
      std::size_t d1 = d0;
      while (d1 < v.size() && is_digit(v[d1])) ++d1;
      day.put(parse_integer_text(std::string_view(v).substr(d0, d1 - d0)));
      for (int k = 1; k <= 31; ++k)
        if (format_ordinal(k) == v) day.put(k);
    } else if (n == "M" || n == "MM")
      month.put(iv);
    else if (n == "MMM" || n == "MMMM") {
      // Names must match in full and in case: Mar fits MMM, but mar ends the parse.
      bool ok = false;
      for (std::size_t k = 0; k < 12; ++k) {
        if ((n == "MMM" ? kMonths[k].substr(0, 3) : kMonths[k]) == v) {
          month.put(static_cast<double>(k + 1));
          ok = true;
        }
      }
      if (!ok) return std::nullopt;
    } else if (n == "Y" || n == "YYYY")
      year.put(iv);
    else if (n == "YY")
      year.put(iv + (iv > 68 ? 1900 : 2000));
    else if (n == "w" || n == "ww")
      week.put(iv);
    else if (n == "Z" || n == "ZZ") {
      has_offset = true;
      if (v == "Z") {
        offset.put(0);
      } else {
        std::vector<double> pairs;
        // Starts after the sign and steps over a colon. +05:30 gives the pairs 5 and 30.
        for (std::size_t k = 1; k + 1 < v.size();) {
          if (is_digit(v[k]) && is_digit(v[k + 1])) {
            pairs.push_back((v[k] - '0') * 10 + (v[k + 1] - '0'));
            k += 2;
          } else {
            ++k;
          }
        }
        if (pairs.empty()) {
          offset.put(kNaN);
        } else {
          const double mins = pairs[0] * 60 + (pairs.size() > 1 ? pairs[1] : 0);
          // A plus offset is ahead of UTC and must be subtracted, so +05:30 stores -330. Zero is
          // stored directly to avoid a negative zero.
          offset.put(mins == 0 ? 0 : (v[0] == '+' ? -mins : mins));
        }
      }
    }
    // Closing the gap puts the text behind the field in reach of start for the next token.
    work.erase(work.find(v), v.size());
  }
  // Without a valid reference the defaults are NaN, so a pattern that leaves a needed date part
  // open fails, while a full date still parses.
  const CalendarFields ref = std::isnan(reference_time)
                                 ? CalendarFields{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}
                                 : calendar_fields(reference_time);
  double h = hours.truthy() ? hours.v : 0;
  // hours.set is tested rather than truthy, so a given hour 0 is adjusted too. 12 PM stays 12 and
  // 12 AM becomes 0.
  if (afternoon && hours.set) {
    if (*afternoon && h < 12) h += 12;
    if (!*afternoon && h == 12) h = 0;
  }
  // Once a year or month is given, a missing day is the first. With neither, as for HH:mm, the
  // reference day is used.
  const double d = day.truthy() ? day.v : (year.truthy() || month.truthy()) ? 1 : ref.day;
  const double y = year.truthy() ? year.v : ref.year;
  // A year without a month means January. A month without a year keeps its own number, less 1 for
  // the zero-based calendar functions, and takes the reference year.
  const double mi = year.truthy() && !month.truthy() ? 0
                    : (month.set && month.v > 0)     ? month.v - 1
                                                     : ref.month;
  const double mn = minutes.truthy() ? minutes.v : 0, sc = seconds.truthy() ? seconds.v : 0;
  const double msv = ms.truthy() ? ms.v : 0;
  TimeValue t;
  if (has_offset) {
    // The offset travels in the milliseconds argument, which may be far out of range: -330 minutes
    // is -19800000. As format_date writes +00:00 for Z, strict lets only that spelling through.
    t = make_time_value(y, mi, d, h, mn, sc, offset.v * 60000 + msv);
  } else {
    // No date is built from a week number.
    if (week.truthy()) return std::nullopt;
    // make_time_value moves years 0 to 99 into the 1900s, so 0024 for YYYY comes back as 1924 and
    // strict refuses it.
    t = make_time_value(y, mi, d, h, mn, sc, msv);
  }
  t = time_clip(t);
  return strict(t, input, format);
}

std::string format_axis_date(TimeValue t, std::string_view spec) {
  std::string out;
  const bool valid = !std::isnan(t);
  // For an invalid time the numeric fields print as NaN, and the cases for names check valid first
  // because a NaN must not become an array index.
  const CalendarFields f =
      valid ? calendar_fields(t) : CalendarFields{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  // The sign comes before the padding and does not count towards the width: -5 at width 2 gives
  // -05. An empty p means no padding.
  auto pad = [&](double value, std::string_view p, std::size_t width) {
    std::string s;
    if (value < 0) s += '-';
    const std::string digits = num(std::fabs(value));
    if (digits.size() < width)
      for (std::size_t k = digits.size(); k < width; ++k) s += p;
    s += digits;
    return s;
  };
  auto midnight_jan1 = [](double year) { return time_clip(days_from_civil(year, 0) * kMsPerDay); };
  // Finds the Thursday of the Monday-to-Sunday week at midnight. Thursday to Sunday round down to
  // it. Monday to Wednesday round up: one millisecond back, down to the previous Thursday, then
  // seven days on.
  auto iso_year_thursday = [&](TimeValue x) {
    const double w = calendar_fields(x).weekday;
    if (w >= 4 || w == 0) {
      start_of_unit(TimeUnit::Week, x, 4);
      return x;
    }
    x = time_clip(x - 1);
    start_of_unit(TimeUnit::Week, x, 4);
    add_calendar_units(TimeUnit::Day, x, 7);
    return x;
  };
  auto week_count = [&](double week_start) {
    // The base is the week holding the last millisecond before 1 January, so days before the
    // year's first week start are week 0. 1 January 2023, a Sunday, is week 1 with start 0 and
    // week 0 with start 1.
    TimeValue a = t, y = time_clip(midnight_jan1(f.year) - 1);
    start_of_unit(TimeUnit::Week, a, week_start);
    start_of_unit(TimeUnit::Week, y, week_start);
    return std::floor((a - y) / kMsPerWeek);
  };
  std::size_t i = 0;
  while (i < spec.size()) {
    if (spec[i] != '%') {
      out += spec[i++];
      continue;
    }
    // A percent sign at the end of the spec, with or without a padding mark, writes nothing.
    if (++i >= spec.size()) break;
    std::optional<std::string_view> p;
    if (spec[i] == '-' || spec[i] == '_' || spec[i] == '0') {
      // The empty text is a chosen value, distinct from no mark at all, which falls back to a
      // space for e and to zero for the rest.
      p = spec[i] == '-' ? "" : spec[i] == '_' ? " " : "0";
      if (++i >= spec.size()) break;
    }
    const char c = spec[i++];
    const std::string_view use = p ? *p : (c == 'e' ? std::string_view(" ") : std::string_view("0"));
    const double h12 = std::fmod(f.hours, 12) == 0 ? 12 : std::fmod(f.hours, 12);
    switch (c) {
      case '%':
        out += '%';
        break;
      case 'a':
        if (valid) out += kWeekdays[static_cast<std::size_t>(f.weekday)].substr(0, 3);
        break;
      case 'A':
        if (valid) out += kWeekdays[static_cast<std::size_t>(f.weekday)];
        break;
      case 'b':
        if (valid) out += kMonths[static_cast<std::size_t>(f.month)].substr(0, 3);
        break;
      case 'B':
        if (valid) out += kMonths[static_cast<std::size_t>(f.month)];
        break;
      case 'c':
        // c, x and X call this function again with fixed specs. c leads to x and X, and those use
        // only plain fields, so the recursion ends.
        out += format_axis_date(t, "%x, %X");
        break;
      case 'd':
      case 'e':
        out += pad(f.day, use, 2);
        break;
      case 'f':
        out += pad(f.milliseconds, use, 3) + "000";
        break;
      case 'g':
      case 'G': {
        // The year is that of the week's Thursday: 1 January 2021 is a Friday in the week of 31
        // December 2020, so G gives 2020.
        const double y = valid ? calendar_fields(iso_year_thursday(t)).year : kNaN;
        out += c == 'g' ? pad(std::fmod(y, 100), use, 2) : pad(std::fmod(y, 10000), use, 4);
        break;
      }
      case 'H':
        out += pad(f.hours, use, 2);
        break;
      case 'I':
        out += pad(h12, use, 2);
        break;
      case 'j': {
        // Both terms are midnights, so the quotient is whole days; 1 January is 1.
        const double v =
            valid ? 1 + std::floor((f.day_number * kMsPerDay - midnight_jan1(f.year)) / kMsPerDay) : kNaN;
        out += pad(v, use, 3);
        break;
      }
      case 'L':
        out += pad(f.milliseconds, use, 3);
        break;
      case 'm':
        out += pad(f.month + 1, use, 2);
        break;
      case 'M':
        out += pad(f.minutes, use, 2);
        break;
      case 'p':
        out += valid && t - f.day_number * kMsPerDay >= 43200000 ? "PM" : "AM";
        break;
      case 'q':
        out += num(std::floor(f.month / 3) + 1);
        break;
      case 'Q':
        out += num(t);
        break;
      case 's':
        out += num(std::floor(t / 1000));
        break;
      case 'S':
        out += pad(f.seconds, use, 2);
        break;
      case 'u':
        out += num(f.weekday == 0 ? 7 : f.weekday);
        break;
      case 'U':
        out += pad(valid ? week_count(0) : kNaN, use, 2);
        break;
      case 'V': {
        double v = kNaN;
        if (valid) {
          const TimeValue d = iso_year_thursday(t);
          const TimeValue j = midnight_jan1(calendar_fields(d).year);
          TimeValue js = j;
          // js is the last Thursday on or before 1 January. If 1 January is later in the week, the
          // first Thursday is 7 days after js and gives 1. If it is a Thursday itself, js equals j
          // and the difference is 0, hence the added 1.
          start_of_unit(TimeUnit::Week, js, 4);
          v = std::floor((d - js) / kMsPerWeek) + (calendar_fields(j).weekday == 4 ? 1 : 0);
        }
        out += pad(v, use, 2);
        break;
      }
      case 'w':
        out += num(f.weekday);
        break;
      case 'W':
        out += pad(valid ? week_count(1) : kNaN, use, 2);
        break;
      case 'x':
        out += format_axis_date(t, "%-m/%-d/%Y");
        break;
      case 'X':
        out += format_axis_date(t, "%-I:%M:%S %p");
        break;
      case 'y':
        out += pad(std::fmod(f.year, 100), use, 2);
        break;
      case 'Y':
        // Only the last four digits of the year are kept: 12024 gives 2024.
        out += pad(std::fmod(f.year, 10000), use, 4);
        break;
      case 'Z':
        out += "+0000";
        break;
      default:
        // An unknown letter is written without its percent sign and padding mark.
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace orvane::diagrams::gantt
