/*
 * Decides which URLs may appear in output and writes the anchors that carry them. sanitize_url
 * peels off layers of encoding until the text is stable, then inspects the scheme and returns
 * either a usable URL or "about:blank". Separately, write_link_attributes checks a URL against a
 * list of allowed schemes, escapes it and records the link; it does not call sanitize_url. The
 * cleaning steps work on UTF-16 code units, while the scheme checks work on UTF-8.
 */
#include "text/url_policy.h"

#include <cmath>

#include "base/html.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::text {
namespace {

// The range test comes before the narrowing cast, which would otherwise turn U+0141 into 'A'.
bool is_word16(char16_t c) { return c < 0x80 && util::is_word_byte(static_cast<unsigned char>(c)); }

char16_t lower16(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Only s is folded, so word must be given in lower case.
bool starts_with_ci16(std::u16string_view s, std::size_t pos, std::u16string_view word) {
  if (pos + word.size() > s.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower16(s[pos + i]) != word[i]) return false;
  return true;
}

std::u16string trim16(std::u16string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && util::is_js_whitespace(s[a])) ++a;
  while (b > a && util::is_js_whitespace(s[b - 1])) --b;
  return std::u16string(s.substr(a, b - a));
}

// ECMAScript Number() of a reference word, reduced to one code unit.
char16_t reference_unit(std::u16string_view word) {
  // Narrowing loses nothing here, because decode_numeric_url_refs passes only ASCII word
  // characters.
  std::string w;
  for (char16_t c : word) w.push_back(static_cast<char>(c));
  double v = std::nan("");
  if (w.size() >= 2 && w[0] == '0' &&
      (w[1] == 'x' || w[1] == 'X' || w[1] == 'o' || w[1] == 'O' || w[1] == 'b' || w[1] == 'B')) {
    const char r = util::ascii_lower(w[1]);
    const int radix = r == 'x' ? 16 : r == 'o' ? 8 : 2;
    const std::string_view digits = std::string_view(w).substr(2);
    bool ok = !digits.empty();
    double acc = 0;
    for (char c : digits) {
      const auto u = static_cast<unsigned char>(c);
      // 99 exceeds every radix, so a character that is no hex digit fails the same test as a digit
      // too large for the base.
      const int d = util::is_hex_digit(u) ? util::hex_value(u) : 99;
      if (d >= radix)
        ok = false;
      else
        acc = acc * radix + d;
    }
    if (ok) v = acc;
  } else if (w == "Infinity") {
    v = INFINITY;
  } else if (auto n = util::parse_js_number(w);
             n && w != "inf" && util::is_ascii_digit(static_cast<unsigned char>(w[0]))) {
    v = *n;
  }
  // Words that are no number, or an infinite one, give unit 0, which sanitize_url strips in its
  // next control-character step.
  if (!std::isfinite(v)) return 0;
  // Wraps to 16 bits as JavaScript's String.fromCharCode does: 65601 becomes 65, the letter 'A'.
  double m = std::fmod(std::trunc(v), 65536.0);
  if (m < 0) m += 65536.0;
  return static_cast<char16_t>(static_cast<unsigned>(m));
}

std::u16string percent_decode_once(std::u16string_view s) { return decode_uri_component(s); }

}  // namespace

// Drops C0 and C1 controls, DEL, U+2000 to U+200D and the byte order mark. An ordinary space
// stays.
std::u16string strip_url_control_chars(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x2000 && c <= 0x200D) || c == 0xFEFF) continue;
    out.push_back(c);
  }
  return out;
}

// Takes the longest run of word characters after "&#" and an optional semicolon, so "&#106;a"
// becomes "ja". Without such a run the '&' is copied as it is.
std::u16string decode_numeric_url_refs(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == u'&' && i + 1 < s.size() && s[i + 1] == u'#') {
      std::size_t e = i + 2;
      while (e < s.size() && is_word16(s[e])) ++e;
      if (e > i + 2) {
        out.push_back(reference_unit(s.substr(i + 2, e - i - 2)));
        if (e < s.size() && s[e] == u';') ++e;
        i = e;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

// Removes the named line break and tab references in any letter case, so "java&Tab;script" closes
// up to "javascript".
std::u16string strip_url_ctrl_entities(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (starts_with_ci16(s, i, u"&newline;")) {
      i += 9;
    } else if (starts_with_ci16(s, i, u"&tab;")) {
      i += 5;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// Removes a backslash, plain or as "%5c", together with a following n, r or t, plain or escaped. A
// backslash before anything else is kept.
std::u16string strip_url_whitespace_escapes(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t lead = 0;
    if (s[i] == u'\\')
      lead = 1;
    else if (starts_with_ci16(s, i, u"%5c"))
      lead = 3;
    if (lead) {
      // j is at most s.size(), where substr still returns an empty view, so the tests below need
      // no extra bound.
      const std::size_t j = i + lead;
      std::size_t tail = 0;
      if (j < s.size() && (s[j] == u'n' || s[j] == u'r' || s[j] == u't'))
        tail = 1;
      else if (starts_with_ci16(s, j, u"%6e") || s.substr(j, 3) == u"%72" || s.substr(j, 3) == u"%74")
        tail = 3;
      if (tail) {
        i = j + tail;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

// Decodes all escapes or none: one malformed or invalid UTF-8 sequence returns the whole input
// unchanged, where JavaScript's function of this name would throw.
std::u16string decode_uri_component(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  // Gives the byte value of the escape at i, or -1 when it is cut short or not hex.
  auto byte_at = [&s](std::size_t i) -> int {
    if (i + 2 >= s.size()) return -1;
    if (s[i] != u'%' || s[i + 1] >= 0x80 || s[i + 2] >= 0x80) return -1;
    const auto h = static_cast<unsigned char>(s[i + 1]), l = static_cast<unsigned char>(s[i + 2]);
    if (!util::is_hex_digit(h) || !util::is_hex_digit(l)) return -1;
    return util::hex_value(h) * 16 + util::hex_value(l);
  };
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != u'%') {
      out.push_back(s[i++]);
      continue;
    }
    const int b0 = byte_at(i);
    if (b0 < 0) return std::u16string(s);
    i += 3;
    if (b0 < 0x80) {
      out.push_back(static_cast<char16_t>(b0));
      continue;
    }
    // The lead byte sets how many bytes follow and the smallest value that needs this length. The
    // minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    int need;
    char32_t cp, min;
    if (b0 >= 0xC0 && b0 <= 0xDF)
      need = 1, cp = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
      need = 2, cp = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF7)
      need = 3, cp = b0 & 0x07, min = 0x10000;
    else
      return std::u16string(s);
    for (int k = 0; k < need; ++k) {
      const int b = i < s.size() ? byte_at(i) : -1;
      if (b < 0x80 || b > 0xBF) return std::u16string(s);
      cp = (cp << 6) | static_cast<char32_t>(b & 0x3F);
      i += 3;
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::u16string(s);
    // Splits into a surrogate pair: 0x1F600 leaves 0xF600, which gives D83D and DE00.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string blank_url() { return "about:blank"; }

// Returns "about:blank" for empty or refused input. Text without a scheme, or starting with '.' or
// '/', is returned after cleaning alone.
std::string sanitize_url(std::string_view url) {
  if (url.empty()) return blank_url();
  std::u16string u = percent_decode_once(util::to_utf16(util::js_trim(url)));
  // Percent escapes are not part of this test, so an ordinary one that can't be decoded doesn't
  // keep the loop running.
  auto needs_cleaning = [](const std::u16string& s) {
    return strip_url_control_chars(s) != s || decode_numeric_url_refs(s) != s ||
           strip_url_ctrl_entities(s) != s || strip_url_whitespace_escapes(s) != s;
  };
  bool clean = false;
  // Each pass ends by decoding, which can expose new text to strip. "java%250ascript" is
  // "java%0ascript" on entry, gains a line break in the first pass and loses it in the second.
  // Input that hasn't settled after 32 passes is refused.
  for (int pass = 0; pass < 32; ++pass) {
    u = strip_url_control_chars(u);
    u = decode_numeric_url_refs(u);
    u = strip_url_ctrl_entities(u);
    // Repeated because the references decoded just above can produce control characters.
    u = strip_url_control_chars(u);
    u = strip_url_whitespace_escapes(u);
    u = trim16(u);
    u = percent_decode_once(u);
    if (!needs_cleaning(u)) {
      clean = true;
      break;
    }
  }
  if (!clean) return blank_url();
  const std::string text = util::from_utf16(u);
  if (text.empty()) return blank_url();
  if (text[0] == '.' || text[0] == '/') return text;
  const std::string_view t = util::js_trim_start(text);
  // The scheme runs from the start of the first line holding a colon (or
  // "&colon;") after its first character, through the last one on it.
  std::optional<std::string_view> scheme;
  for (std::size_t ls = 0; ls < t.size();) {
    std::size_t le = ls;
    std::size_t term = 0;
    while (le < t.size()) {
      if (t[le] == '\n' || t[le] == '\r') {
        term = 1;
        break;
      }
      // These two separators take three bytes in UTF-8, hence the length of 3.
      if (t.substr(le, 3) == "\u2028" || t.substr(le, 3) == "\u2029") {
        term = 3;
        break;
      }
      ++le;
    }
    const std::string_view line = t.substr(ls, le - ls);
    // Skips the whole first character, not just its first byte, so a colon in first place doesn't
    // count.
    const std::size_t first_len = line.empty() ? 0 : util::decode_utf8(line, 0).len;
    std::size_t last_end = std::string_view::npos;
    // Runs on after a match so that the last colon wins: "a:b:c" gives "a:b:".
    for (std::size_t k = first_len; k < line.size(); ++k) {
      if (line[k] == ':')
        last_end = k + 1;
      else if (util::starts_with_ignore_ascii_case(line.substr(k), "&colon;"))
        last_end = k + 7;
    }
    if (last_end != std::string_view::npos) {
      scheme = t.substr(ls, last_end);
      break;
    }
    if (le >= t.size()) break;
    ls = le + term;
  }
  if (!scheme) return text;
  const std::string lowered = util::unicode_lower(*scheme);
  const std::string_view sch = util::js_trim(lowered);
  // Leading punctuation is skipped so that it can't hide a refused scheme. The comparison below is
  // by prefix, so "dataset:" is refused along with "data:".
  std::size_t k = 0;
  while (k < sch.size() && !util::is_word_byte(static_cast<unsigned char>(sch[k]))) ++k;
  const std::string_view head = sch.substr(k);
  if (util::starts_with_ignore_ascii_case(head, "javascript") ||
      util::starts_with_ignore_ascii_case(head, "data") ||
      util::starts_with_ignore_ascii_case(head, "vbscript"))
    return blank_url();
  // Changes backslashes throughout the text, including the query and fragment.
  std::string slashed(t);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  if (sch == "mailto:" || sch.find("://") != std::string_view::npos) return slashed;
  if (sch == "http:" || sch == "https:") {
    auto n = normalize_http_url(slashed);
    return n ? std::move(*n) : blank_url();
  }
  return slashed;
}

// Built once on first use, so the returned reference stays valid for callers. Entries are lower
// case to match the comparison in filter_url_by_scheme.
const std::vector<std::string>& default_image_schemes() {
  static const std::vector<std::string> v{"http", "https"};
  return v;
}
const std::vector<std::string>& default_link_schemes() {
  static const std::vector<std::string> v{"http", "https", "mailto", "tel"};
  return v;
}

// Returns the same view when the URL is allowed and nullopt when it is refused, so an empty URL is
// still a success. Names in schemes must be lower case, as only the URL's scheme is folded.
std::optional<std::string_view> filter_url_by_scheme(std::string_view url,
                                                     const std::vector<std::string>& schemes) {
  if (url.empty()) return url;
  // Two leading slashes of either kind name another host without giving a scheme to check, so they
  // are refused.
  if (url.size() >= 2 && (url[0] == '/' || url[0] == '\\') && (url[1] == '/' || url[1] == '\\'))
    return std::nullopt;
  if (!util::is_ascii_alpha(static_cast<unsigned char>(url[0]))) return url;
  std::size_t i = 1;
  while (i < url.size() && (util::is_ascii_alnum(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                            url[i] == '-' || url[i] == '.'))
    ++i;
  // If the run of scheme characters stops at anything but a colon, the URL is relative: in
  // "docs/a:b" it stops at the slash.
  if (i >= url.size() || url[i] != ':') return url;
  std::string scheme(url.substr(0, i));
  for (char& c : scheme) c = util::ascii_lower(c);
  for (const auto& s : schemes)
    if (s == scheme) return url;
  return std::nullopt;
}

// A null pointer selects "noopener", while an empty string leaves the attribute out. The leading
// space lets the result follow other attributes directly.
std::string link_rel_value(const std::string* link_rel) {
  if (link_rel && link_rel->empty()) return {};
  std::string out = " rel=\"";
  ostrel::base::append_html_escaped(out,
                                    link_rel ? std::string_view(*link_rel) : std::string_view("noopener"),
                                    ostrel::base::EscapeMode::Xml);
  out.push_back('"');
  return out;
}

// Wraps inner in an anchor, or returns it alone and records nothing when links are off or the
// scheme is refused. inner and extra_attributes are inserted unescaped, so they must already be
// markup, and extra_attributes must bring its own leading space.
std::string write_link_attributes(std::string_view inner, std::string_view url, std::string_view companion,
                                  std::vector<LinkRecord>& links, const UrlPolicy& policy,
                                  std::string_view extra_attributes) {
  const auto& schemes = policy.link_schemes ? *policy.link_schemes : default_link_schemes();
  if (!policy.links || !filter_url_by_scheme(url, schemes)) return std::string(inner);
  // Added only after the checks, so links gains one entry for each anchor written, in writing
  // order.
  links.push_back(LinkRecord{std::string(url), std::string(companion), false});
  std::string out = "<a href=\"";
  ostrel::base::append_html_escaped(out, url, ostrel::base::EscapeMode::Xml);
  out.push_back('"');
  out += extra_attributes;
  out += link_rel_value(policy.link_rel);
  out.push_back('>');
  out += inner;
  out += "</a>";
  return out;
}

}  // namespace orvane::text
