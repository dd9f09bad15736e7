/*
 * Turns the text of a ToUnicode CMap into a map from 16-bit codes to UTF-8 text and answers
 * lookups on it. parse_tounicode_cmap reads the bfchar and bfrange sections through a Cursor,
 * filling direct entries and ranges, then settles the code length and merges in a parent named by
 * usecmap. finish must run after the ranges change, because lookup binary searches them in sorted
 * order; it also rebuilds inferred_map, which fills small gaps between known letters or digits.
 * The last functions look up CIDs and test which codes yield usable text.
 */
#include "tounicode/cmap.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/log.h"
#include "base/utf8.h"

namespace pagesift::tounicode {
namespace {

constexpr std::string_view kTarget = "pagesift::tounicode";

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_scalar(std::uint64_t v) { return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

// Tab, line feed and carriage return are left out, so text made of them is not treated as control
// text.
bool is_control_char(char32_t c) {
  return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    out.push_back(c);
    pos += len;
  }
  return out;
}

char32_t first_char(std::string_view text) {
  std::size_t len = 0;
  return ostrel::base::decode_utf8(text, 0, &len);
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte of the last character, then
// decodes from there. Callers rule out empty text first.
char32_t last_char(std::string_view text) {
  std::size_t pos = text.size();
  while (pos > 0 && (static_cast<unsigned char>(text[pos - 1]) & 0xC0) == 0x80) --pos;
  if (pos > 0) --pos;
  std::size_t len = 0;
  return ostrel::base::decode_utf8(text, pos, &len);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_white_space(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && is_white_space(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A cursor over one section of the program text.
struct Cursor {
  std::string_view text;
  std::size_t pos = 0;
  bool at_end() const { return pos >= text.size(); }
  // ASCII bytes are judged directly; bytes from 0x80 up are decoded first, since a Unicode space
  // takes several bytes.
  void skip_ws() {
    while (pos < text.size()) {
      const auto b = static_cast<unsigned char>(text[pos]);
      if (b < 0x80) {
        if (!is_white_space(b)) return;
        ++pos;
        continue;
      }
      std::size_t len = 0;
      const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
      if (len == 0 || !is_white_space(c)) return;
      pos += len;
    }
  }
  char peek() const { return text[pos]; }
  // After "<": the text up to the next ">" (or the end), consuming the ">".
  std::string_view until_close() {
    const std::size_t start = pos;
    const std::size_t close = text.find('>', pos);
    if (close == std::string_view::npos) {
      pos = text.size();
      return text.substr(start);
    }
    pos = close + 1;
    return text.substr(start, close - start);
  }
  void skip_past(char c) {
    const std::size_t at = text.find(c, pos);
    pos = at == std::string_view::npos ? text.size() : at + 1;
  }
};

// Gives the byte length of the last non-empty hex string in the first codespace section, so with
// mixed lengths the last one decides. Two digits make a byte and an odd digit rounds up: <FFFF>
// gives 2, <000> also gives 2. A missing begin or end keyword gives no length.
std::optional<std::uint8_t> declared_length(std::string_view text) {
  const std::size_t begin = text.find("begincodespacerange");
  if (begin == std::string_view::npos) return std::nullopt;
  const std::size_t end = text.find("endcodespacerange", begin);
  if (end == std::string_view::npos) return std::nullopt;
  std::optional<std::uint8_t> out;
  bool in_hex = false;
  std::size_t count = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c == '<') {
      in_hex = true;
      count = 0;
    } else if (c == '>') {
      if (in_hex && count > 0) out = static_cast<std::uint8_t>((count + 1) / 2);
      in_hex = false;
    } else if (in_hex && hex_value(c) >= 0) {
      ++count;
    }
  }
  return out;
}

// Returns the first name that directly precedes usecmap on the same line, without its slash:
// "/Base usecmap" gives "Base". A name on the line before is not found.
std::optional<std::string> parent_name(std::string_view text) {
  std::size_t line_start = 0;
  while (line_start <= text.size()) {
    std::size_t nl = text.find('\n', line_start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(line_start, nl - line_start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find("usecmap") != std::string_view::npos) {
      std::vector<std::string_view> tokens;
      std::size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && is_white_space(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t s = i;
        while (i < line.size() && !is_white_space(static_cast<unsigned char>(line[i]))) ++i;
        if (i > s) tokens.push_back(line.substr(s, i - s));
      }
      for (std::size_t t = 1; t < tokens.size(); ++t) {
        if (tokens[t] == "usecmap" && tokens[t - 1].starts_with('/'))
          return std::string(tokens[t - 1].substr(1));
      }
    }
    if (nl >= text.size()) break;
    line_start = nl + 1;
  }
  return std::nullopt;
}

// Calls f with the text between each pair of keywords, in file order. A section whose closing
// keyword is missing is not passed on, and the walk ends there.
template <typename F>
void for_each_section(std::string_view text, std::string_view open, std::string_view close, F&& f) {
  std::size_t from = 0;
  while (true) {
    const std::size_t b = text.find(open, from);
    if (b == std::string_view::npos) return;
    const std::size_t start = b + open.size();
    const std::size_t e = text.find(close, start);
    if (e == std::string_view::npos) return;
    f(text.substr(start, e - start));
    from = e;
  }
}

// The code length rule needs only whether any source was seen and the longest.
struct SourceLengths {
  std::size_t count = 0;
  std::size_t longest = 0;
};

// Lengths are in hex characters, not bytes, so <41> counts as 2. Blank sources are not counted.
void record_length(SourceLengths& lengths, std::string_view source) {
  const std::size_t n = trim(source).size();
  if (n > 0) {
    ++lengths.count;
    lengths.longest = std::max(lengths.longest, n);
  }
}

// Reads pairs of <code> <text> until something other than "<" turns up. Both strings are consumed
// before either is judged, so a bad pair is skipped and the next one still lines up. A code given
// twice keeps its later text.
void read_bfchar(std::string_view section, ToUnicodeCMap& map, SourceLengths& lengths) {
  Cursor c{section};
  while (true) {
    c.skip_ws();
    if (c.at_end() || c.peek() != '<') return;
    ++c.pos;
    const std::string_view source = c.until_close();
    record_length(lengths, source);
    if (c.at_end()) return;
    c.skip_ws();
    if (c.at_end() || c.peek() != '<') return;
    ++c.pos;
    const std::string_view dest = c.until_close();
    const auto code = parse_hex_code(source);
    auto text = decode_cmap_destination(dest);
    if (code && text) map.char_map[*code] = std::move(*text);
  }
}

// Reads triples of <low> <high> and a destination, which is either one start text or an array with
// one text per code. Ranges stay unsorted here; finish puts them in order. Only the low code feeds
// the length statistics.
void read_bfrange(std::string_view section, ToUnicodeCMap& map, SourceLengths& lengths) {
  Cursor c{section};
  while (true) {
    c.skip_ws();
    if (c.at_end() || c.peek() != '<') return;
    ++c.pos;
    const std::string_view lo_text = c.until_close();
    record_length(lengths, lo_text);
    c.skip_ws();
    if (c.at_end() || c.peek() != '<') return;
    ++c.pos;
    const std::string_view hi_text = c.until_close();
    c.skip_ws();
    if (c.at_end()) return;
    const auto lo = parse_hex_code(lo_text);
    const auto hi = parse_hex_code(hi_text);
    if (c.peek() == '<') {
      ++c.pos;
      const auto dest = decode_cmap_destination(c.until_close());
      if (lo && hi && dest) {
        const auto cs = chars_of(*dest);
        // A range counts up from one code point, so a destination of several characters, such as a
        // ligature spelled out, is not stored.
        if (cs.size() == 1) map.ranges.push_back({*lo, *hi, static_cast<std::uint32_t>(cs[0])});
      }
    } else if (c.peek() == '[') {
      ++c.pos;
      if (!lo || !hi) {
        c.skip_past(']');
        continue;
      }
      // Reversed bounds shrink to a single entry: low 5 and high 3 give end 5, so the first array
      // text goes to code 5 and the rest is skipped.
      const std::uint32_t end = std::max(*lo, *hi);
      std::uint32_t code = *lo;
      while (true) {
        c.skip_ws();
        if (c.at_end()) return;
        const char ch = c.peek();
        if (ch == ']') {
          ++c.pos;
          break;
        }
        if (ch != '<') return;
        ++c.pos;
        // An entry that cannot be decoded leaves its code unmapped, but the code still advances,
        // so later entries keep their places.
        if (auto text = decode_cmap_destination(c.until_close())) {
          map.char_map[static_cast<std::uint16_t>(code)] = std::move(*text);
        }
        // Leaving before the increment keeps code at or below 0xFFFF, so the narrowing cast above
        // cannot wrap. Surplus array entries are skipped.
        if (code == end) {
          c.skip_past(']');
          break;
        }
        ++code;
      }
    } else {
      return;
    }
  }
}

enum class CaseClass : std::uint8_t { None, Digit, Upper, Lower };
struct LetterClass {
  CaseClass cls = CaseClass::None;
  int script = -1;
};

// Sorts a character into digit, upper or lower case plus a number for its Unicode block, with ICU
// deciding case outside ASCII. Characters outside the listed blocks, or without case, get None and
// so take no part in gap filling.
LetterClass letter_class(char32_t c) {
  if (c >= '0' && c <= '9') return {CaseClass::Digit, -1};
  if (c >= 'A' && c <= 'Z') return {CaseClass::Upper, 0};
  if (c >= 'a' && c <= 'z') return {CaseClass::Lower, 0};
  int script = -1;
  if (c >= 0xC0 && c <= 0xFF)
    script = 1;
  else if (c >= 0x100 && c <= 0x17F)
    script = 2;
  else if (c >= 0x180 && c <= 0x24F)
    script = 3;
  else if (c >= 0x1E00 && c <= 0x1EFF)
    script = 4;
  else if (c >= 0x370 && c <= 0x3FF)
    script = 5;
  else if (c >= 0x400 && c <= 0x4FF)
    script = 6;
  else if (c >= 0x500 && c <= 0x52F)
    script = 7;
  else if (c >= 0x531 && c <= 0x587)
    script = 8;
  else if ((c >= 0x10A0 && c <= 0x10FF) || (c >= 0x1C90 && c <= 0x1CBF))
    script = 9;
  if (script < 0) return {};
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE)) return {CaseClass::Upper, script};
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE)) return {CaseClass::Lower, script};
  return {};
}

// Two None values would compare equal here, so finish rules out None before it asks.
bool same_class(const LetterClass& a, const LetterClass& b) {
  if (a.cls != b.cls) return false;
  return a.cls == CaseClass::Digit || a.script == b.script;
}

}  // namespace

bool is_control_text(std::string_view text) {
  if (text.empty()) return false;
  // Asked of every code looked up: walked in place, without a decoded copy.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    if (!is_control_char(c)) return false;
    pos += len;
  }
  return true;
}

// Accepts surrounding white space and one leading plus sign. Leading zeros do not matter: 0041 and
// 41 both give 0x41. The limit is checked after each digit, so the 32-bit value cannot overflow
// however long the text is.
std::optional<std::uint16_t> parse_hex_code(std::string_view text) {
  text = trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const int d = hex_value(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Decodes hex digits into UTF-8. One byte is taken as a code point of its own, two or more as
// big-endian UTF-16. Empty input, an odd number of digits, a stray character or a broken surrogate
// pair gives no text, and the map entry is then skipped.
std::optional<std::string> decode_cmap_destination(std::string_view hex) {
  // Called once per map entry: the common short destinations use no heap.
  std::array<std::uint8_t, 64> small{};
  std::vector<std::uint8_t> large;
  std::size_t n = 0;
  int high = -1;
  const auto push = [&](std::uint8_t b) {
    if (n < small.size()) {
      small[n] = b;
    } else {
      // On the 65th byte the first 64 move to the heap, so an empty large means that small holds
      // everything.
      if (large.empty()) large.assign(small.begin(), small.end());
      large.push_back(b);
    }
    ++n;
  };
  for (char c : hex) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    const int d = hex_value(c);
    if (d < 0) return std::nullopt;
    if (high < 0) {
      high = d;
    } else {
      push(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (n == 0 || high >= 0) return std::nullopt;
  const std::uint8_t* bytes = large.empty() ? small.data() : large.data();
  std::string out;
  if (n == 1) {
    const std::uint8_t b = bytes[0];
    // Of the C0 controls only tab and line feed pass as single bytes.
    if (b <= 0x08 || (b >= 0x0B && b <= 0x1F) || (b >= 0x7F && b <= 0x9F)) return std::nullopt;
    ostrel::base::append_utf8(out, b);
    return out;
  }
  if (n % 2 != 0) return std::nullopt;
  std::size_t count = 0;
  bool all_ws = true, has_break = false, has_tab = false, soft = false, dashes = true;
  for (std::size_t i = 0; i < n; i += 2) {
    char32_t u = static_cast<char32_t>((bytes[i] << 8) | bytes[i + 1]);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= n) return std::nullopt;
      const char32_t lo = static_cast<char32_t>((bytes[i + 2] << 8) | bytes[i + 3]);
      if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
      // of i then passes over the low half.
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    }
    ++count;
    if (!is_white_space(u)) all_ws = false;
    if (u == '\t' || u == '\n' || u == '\r') has_break = true;
    if (u == '\t') has_tab = true;
    if (u == 0xAD) soft = true;
    if (!(u == 0x2D || u == 0xAD || u == 0x2010 || u == 0x2011 || u == 0x2012 || u == 0x2013 ||
          u == 0x2212)) {
      dashes = false;
    }
    ostrel::base::append_utf8(out, u);
  }
  // Several characters can stand for one glyph. A blank run holding a tab or line break becomes
  // one tab or space, and dashes that include a soft hyphen become "-": 002D 00AD gives "-".
  // Single characters are left as they are.
  if (count > 1) {
    if (all_ws && has_break) return std::string(has_tab ? "\t" : " ");
    if (soft && dashes) return std::string("-");
  }
  return out;
}

// Direct entries win over ranges. Otherwise the last range starting at or before the code is
// tried: first 0x03 and start 0x20 map code 0x10 to 0x2D. The ranges must already be sorted, and
// inferred_map is not consulted.
std::optional<std::string> ToUnicodeCMap::lookup(std::uint16_t code) const {
  if (const auto it = char_map.find(code); it != char_map.end()) return it->second;
  if (ranges.empty()) return std::nullopt;
  auto it = std::upper_bound(ranges.begin(), ranges.end(), code,
                             [](std::uint16_t c, const ToUnicodeRange& r) { return c < r.first; });
  if (it == ranges.begin()) return std::nullopt;
  --it;
  const auto try_range = [&](const ToUnicodeRange& r) -> std::optional<std::string> {
    if (code < r.first || code > r.last) return std::nullopt;
    // Added in 64 bits so that a large start cannot wrap; results above 0x10FFFF or in the
    // surrogate block give no text.
    const std::uint64_t v = std::uint64_t{r.start} + (code - r.first);
    if (!is_scalar(v)) return std::nullopt;
    std::string out;
    ostrel::base::append_utf8(out, static_cast<char32_t>(v));
    return out;
  };
  if (auto t = try_range(*it)) return t;
  // When the chosen range starts exactly at this code but gives nothing, the range sorted before
  // it gets a try, as it may start at the same code or reach over it.
  if (it->first == code && it != ranges.begin()) return try_range(*std::prev(it));
  return std::nullopt;
}

// Lists the codes that have a direct entry or lie in a range, as sorted intervals that neither
// overlap nor touch. A range with reversed bounds covers nothing.
std::vector<std::pair<std::uint16_t, std::uint16_t>> ToUnicodeCMap::covered_intervals() const {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> all;
  all.reserve(ranges.size());
  for (const auto& r : ranges) {
    if (r.first <= r.last) all.emplace_back(r.first, r.last);
  }
  std::sort(all.begin(), all.end());
  // Direct entries come in code order from a bitmap of the 65,536 codes, as
  // runs of neighbouring codes (merging would join them anyway).
  std::vector<std::pair<std::uint16_t, std::uint16_t>> singles;
  if (!char_map.empty()) {
    std::vector<std::uint64_t> bits(1024, 0);
    for (const auto& [k, v] : char_map) bits[k >> 6] |= std::uint64_t{1} << (k & 63);
    std::int32_t run_start = -1;
    for (std::uint32_t code = 0; code < 65'536; ++code) {
      const std::uint64_t word = bits[code >> 6];
      // An empty or full word cannot hold a run boundary inside it, so 64 codes are handled
      // together; the loop's own increment adds the last step.
      if ((code & 63) == 0 && (word == 0 || word == ~std::uint64_t{0})) {
        // Whole words at once.
        if (word == 0 && run_start >= 0) {
          singles.emplace_back(static_cast<std::uint16_t>(run_start), static_cast<std::uint16_t>(code - 1));
          run_start = -1;
        } else if (word != 0 && run_start < 0) {
          run_start = static_cast<std::int32_t>(code);
        }
        code += 63;
        continue;
      }
      const bool set = (word >> (code & 63)) & 1;
      if (set && run_start < 0) run_start = static_cast<std::int32_t>(code);
      if (!set && run_start >= 0) {
        singles.emplace_back(static_cast<std::uint16_t>(run_start), static_cast<std::uint16_t>(code - 1));
        run_start = -1;
      }
    }
    if (run_start >= 0) singles.emplace_back(static_cast<std::uint16_t>(run_start), std::uint16_t{0xFFFF});
  }
  std::vector<std::pair<std::uint16_t, std::uint16_t>> merged;
  merged.reserve(all.size() + singles.size());
  std::merge(all.begin(), all.end(), singles.begin(), singles.end(), std::back_inserter(merged));
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  for (const auto& iv : merged) {
    if (!out.empty()) {
      // Touching intervals join as well: 1..3 and 4..6 become 1..6. Widening before adding 1 keeps
      // 0xFFFF from wrapping to 0.
      const std::uint32_t limit = std::min<std::uint32_t>(std::uint32_t{out.back().second} + 1, 0xFFFF);
      if (iv.first <= limit) {
        out.back().second = std::max(out.back().second, iv.second);
        continue;
      }
    }
    out.push_back(iv);
  }
  return out;
}

// Sorts the ranges for lookup, then fills gaps between covered intervals where codes and
// characters advance in step. If 0x26 is C and 0x29 is F, then 0x27 and 0x28 become D and E.
// Because a wrong guess would yield wrong text, the intervals on both sides and their outer
// neighbours must also ascend. Repeated calls are fine, since inferred_map is rebuilt.
void ToUnicodeCMap::finish() {
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const ToUnicodeRange& a, const ToUnicodeRange& b) { return a.first < b.first; });
  inferred_map.clear();
  if (code_byte_length == 1 || identity_fallback) return;
  const auto iv = covered_intervals();
  if (iv.size() < 2) return;
  // One interval can be asked about for several gaps, so the answer is kept: -1 unknown, 0 no, 1
  // yes.
  std::vector<std::int8_t> memo(iv.size(), -1);
  const auto ascends = [&](std::size_t k) {
    if (memo[k] >= 0) return memo[k] == 1;
    bool ok = true;
    std::optional<char32_t> prev_last;
    // A 32-bit counter is needed: a 16-bit one would wrap at 0xFFFF and never pass an interval
    // that ends there.
    for (std::uint32_t c = iv[k].first; c <= iv[k].second; ++c) {
      const auto t = lookup(static_cast<std::uint16_t>(c));
      if (!t || t->empty() || is_control_text(*t)) {
        ok = false;
        break;
      }
      if (prev_last && !(first_char(*t) > *prev_last)) {
        ok = false;
        break;
      }
      prev_last = last_char(*t);
    }
    memo[k] = ok ? 1 : 0;
    return ok;
  };
  const auto single = [&](std::uint16_t c) -> std::optional<char32_t> {
    const auto t = lookup(c);
    if (!t) return std::nullopt;
    const auto cs = chars_of(*t);
    if (cs.size() != 1 || is_control_char(cs[0]) || cs[0] == 0xFFFD) return std::nullopt;
    return cs[0];
  };
  const auto usable = [&](const std::optional<std::string>& t) {
    return t && !t->empty() && !is_control_text(*t);
  };
  for (std::size_t k = 0; k + 1 < iv.size(); ++k) {
    const auto& a = iv[k];
    const auto& b = iv[k + 1];
    const std::uint32_t gap = std::uint32_t{b.first} - a.second;
    if (gap < 2 || gap > 33) continue;
    const auto ca = single(a.second);
    const auto cb = single(b.first);
    if (!ca || !cb) continue;
    const auto la = letter_class(*ca);
    if (la.cls == CaseClass::None || !same_class(la, letter_class(*cb))) continue;
    // The step in characters must equal the step in codes. C to F over three codes fits; C to G
    // over three does not, as no one-to-one filling exists.
    if (!(*cb > *ca) || *cb - *ca != gap) continue;
    bool between = true;
    for (char32_t v = *ca + 1; v < *cb; ++v) {
      if (!is_scalar(v) || !same_class(la, letter_class(v))) {
        between = false;
        break;
      }
    }
    if (!between || !ascends(k) || !ascends(k + 1)) continue;
    // The text before and after the pair must also run in ascending order, which shows that the
    // font's codes follow character order around the gap.
    if (k > 0) {
      if (!ascends(k - 1)) continue;
      const auto p = lookup(iv[k - 1].second);
      const auto q = lookup(a.first);
      if (!usable(p) || !usable(q) || !(last_char(*p) < first_char(*q))) continue;
    }
    if (k + 2 < iv.size()) {
      if (!ascends(k + 2)) continue;
      const auto p = lookup(b.second);
      const auto q = lookup(iv[k + 2].first);
      if (!usable(p) || !usable(q) || !(last_char(*p) < first_char(*q))) continue;
    }
    for (std::uint32_t j = 1; j < gap; ++j) inferred_map[static_cast<std::uint16_t>(a.second + j)] = *ca + j;
  }
}

// The child's direct entries replace the parent's. Its ranges are appended after the parent's, and
// since finish sorts stably and lookup takes the last of equal starts, the child's range is tried
// first there too. The longer code length is kept, and the remaining fields come from the parent.
ToUnicodeCMap merge_usecmap(ToUnicodeCMap parent, ToUnicodeCMap own) {
  for (auto& [k, v] : own.char_map) parent.char_map[k] = std::move(v);
  parent.ranges.insert(parent.ranges.end(), own.ranges.begin(), own.ranges.end());
  parent.code_byte_length = std::max(parent.code_byte_length, own.code_byte_length);
  parent.finish();
  return parent;
}

std::optional<ToUnicodeCMap> parse_tounicode_cmap(std::string_view bytes) {
  // Most programs are ASCII: read them in place, and copy only to repair bad UTF-8.
  std::string repaired;
  // This view may point into repaired, so that string has to outlive it.
  std::string_view text = bytes;
  if (!ostrel::base::is_valid_utf8(bytes)) {
    repaired.reserve(bytes.size());
    ostrel::base::append_utf8_lossy(repaired, bytes);
    text = repaired;
  }
  ToUnicodeCMap map;
  // Roughly one entry per 14 bytes of program text.
  map.char_map.reserve(std::min<std::size_t>(text.size() / 14, 65'536));
  const auto declared = declared_length(text);
  const auto parent = parent_name(text);
  SourceLengths lengths;
  for_each_section(text, "beginbfchar", "endbfchar",
                   [&](std::string_view s) { read_bfchar(s, map, lengths); });
  for_each_section(text, "beginbfrange", "endbfrange",
                   [&](std::string_view s) { read_bfrange(s, map, lengths); });
  if (map.char_map.empty() && map.ranges.empty()) return std::nullopt;
  if (declared) {
    map.code_byte_length = *declared;
    // The sources overrule a declared length of 2 when none has more than two hex characters: <41>
    // means one-byte codes. Without a declaration, the longest source decides in the same way.
    if (*declared == 2 && lengths.count > 0 && lengths.longest < 3) map.code_byte_length = 1;
  } else {
    map.code_byte_length = lengths.count == 0 ? 2 : (lengths.longest < 3 ? 1 : 2);
  }
  std::stable_sort(map.ranges.begin(), map.ranges.end(),
                   [](const ToUnicodeRange& a, const ToUnicodeRange& b) { return a.first < b.first; });
  if (parent) {
    // If the parent cannot be loaded, a warning is logged and the program's own entries are used
    // alone. merge_usecmap calls finish itself, so this path does not.
    if (auto p = load_predefined_unicode_cmap(*parent)) {
      return merge_usecmap(std::move(*p), std::move(map));
    }
    ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget,
                      fmt::format("usecmap={} could not be loaded", *parent));
  }
  map.finish();
  return map;
}

// An explicit entry wins over the identity rule, which maps each remaining code to itself.
std::optional<std::uint32_t> CidCMap::lookup(std::uint32_t code) const {
  if (const auto it = code_to_cid.find(code); it != code_to_cid.end()) return it->second;
  if (identity) return code;
  return std::nullopt;
}

// Unlike is_control_text, a tab or line break counts as text here.
bool code_has_usable_text(const ToUnicodeCMap& cmap, std::uint32_t code) {
  // Checked before the cast, which would otherwise fold 0x10041 onto 0x41.
  if (code > 0xFFFF) return false;
  const auto text = cmap.lookup(static_cast<std::uint16_t>(code));
  if (!text || text->empty()) return false;
  // These bytes are U+FFFD in UTF-8; a single replacement character rejects the whole text, even
  // beside good ones.
  if (text->find("\xEF\xBF\xBD") != std::string::npos) return false;
  std::size_t pos = 0;
  while (pos < text->size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(*text, pos, &len);
    if (len == 0) break;
    const bool control = c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
    if (!control) return true;
    pos += len;
  }
  return false;
}

// Keeps the codes in ascending order. The wider counter lets the loop end when last is 255, and a
// first above last gives an empty list.
std::vector<std::uint8_t> usable_simple_font_codes(const ToUnicodeCMap& cmap, std::uint8_t first,
                                                   std::uint8_t last) {
  std::vector<std::uint8_t> out;
  for (unsigned code = first; code <= last && first <= last; ++code) {
    if (code_has_usable_text(cmap, code)) out.push_back(static_cast<std::uint8_t>(code));
  }
  return out;
}

}  // namespace pagesift::tounicode
