/*
 * Rebuilds an http or https URL in one canonical form, or returns nullopt when a part can't be
 * accepted. normalize_http_url cleans the text, cuts out the authority, userinfo, port, path,
 * query and fragment as views into its cleaned copy, and joins them again with an escape set for
 * each part. The host goes through parse_url_host, which lowercases it, turns non-ASCII labels
 * into punycode and writes numeric hosts as four decimal bytes. The functions share no mutable
 * state, so control simply runs down from the normalizer to the helpers.
 */
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "text/url_policy.h"
#include "util/unicode.h"

namespace orvane::text {
namespace {

// RFC 3492 parameters.
constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                        kInitialN = 128;
// Overflow tests divide this limit before multiplying or adding, because unsigned arithmetic would
// wrap silently and give a wrong but valid-looking result.
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();

// Derives the next bias from the delta just coded. The encoder and decoder must pass the same
// values here, or their digit thresholds drift apart and later characters decode wrongly. A first
// delta of 745 with 6 points becomes 745 / 700 = 1, then 1 + 1 / 6 = 1, and gives 36 * 1 / 39 = 0.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t numpoints, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / numpoints;
  std::uint32_t k = 0;
  // The limit works out to 35 * 26 / 2 = 455; each division by 35 moves the bias up one whole
  // digit position.
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Needs d below 36: 0 to 25 give letters and 26 to 35 give decimal digits, so 10 becomes 'k'.
char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Inverse of encode_digit that also takes upper case, so both cases of a letter give the same
// value.
std::optional<std::uint32_t> decode_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  return std::nullopt;
}

enum class Set { query, fragment, path, userinfo };

// Control bytes, DEL and every byte of a non-ASCII character are escaped in all parts. '%' is in
// none of the sets, so escapes already in the input pass through and are not encoded twice.
bool in_set(unsigned char b, Set set) {
  if (b <= 0x1F || b >= 0x7F) return true;
  auto any = [b](std::string_view chars) {
    return chars.find(static_cast<char>(b)) != std::string_view::npos;
  };
  switch (set) {
    case Set::query:
      return any(" \"#'<>");
    case Set::fragment:
      return any(" \"<>`");
    case Set::path:
      return any(" \"#<>?^`{}");
    case Set::userinfo:
      return any(" \"#<>?^`{}/:;=@[\\]|");
  }
  return false;
}

// Works on UTF-8 bytes, high nibble first, so a two-byte character such as C3 A9 becomes "%C3%A9".
void percent_encode(std::string& out, std::string_view s, Set set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char b : s) {
    if (in_set(b, set)) {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
}

// The escaped spelling counts as a dot because percent_encode leaves "%2e" as it was; without
// this, "/a/%2e%2e/b" would keep its parent step.
bool is_single_dot(std::string_view s) { return s == "." || util::equals_ignore_ascii_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || util::equals_ignore_ascii_case(s, ".%2e") ||
         util::equals_ignore_ascii_case(s, "%2e.") || util::equals_ignore_ascii_case(s, "%2e%2e");
}

// Returns at least one part, even for empty input, and keeps empty parts between adjacent
// separators: "a//b" gives "a", "" and "b". The parts are views into s, which must outlive them.
std::vector<std::string_view> split_any(std::string_view s, std::string_view seps) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find_first_of(seps, start);
    if (p == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// Applied after percent-decoding, so a delimiter that was written as an escape is refused as well.
bool is_forbidden_host_char(char32_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case ' ':
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Returns the encoded label without the "xn--" prefix. ASCII characters are copied first, then the
// others are coded in ascending code point order as distances from the previous insertion state.
// For "bücher" the copy is "bcher-", the distance is (252 - 128) * 6 + 1 = 745, and its digits 10,
// 21 and 0 append "kva".
std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string out;
  for (char32_t c : input)
    if (c < 0x80) out.push_back(static_cast<char>(c));
  const auto b = static_cast<std::uint32_t>(out.size());
  std::uint32_t h = b;
  // The separator is written only when there were ASCII characters, which is how the decoder tells
  // whether a copied part exists.
  if (b > 0) out.push_back('-');
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (h < input.size()) {
    // Finds the smallest code point not yet handled; everything below n is already in the output.
    std::uint32_t m = kMaxInt;
    for (char32_t c : input)
      if (c >= n && c < m) m = c;
    // Tested before the multiplication, as delta could no longer show an overflow afterwards.
    if (m - n > (kMaxInt - delta) / (h + 1)) return std::nullopt;
    delta += (m - n) * (h + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n) {
        if (++delta == 0) return std::nullopt;
      }
      if (c == n) {
        // Writes delta as a variable-length number, lowest digit first. Every digit but the last
        // is at least t, so a digit below t tells the decoder where the number ends.
        std::uint32_t q = delta;
        for (std::uint32_t k = kBase;; k += kBase) {
          const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
          if (q < t) break;
          out.push_back(encode_digit(t + (q - t) % (kBase - t)));
          q = (q - t) / (kBase - t);
        }
        out.push_back(encode_digit(q));
        // h == b holds only for the first non-ASCII character, which gets the stronger damping.
        bias = adapt(delta, h + 1, h == b);
        delta = 0;
        ++h;
      }
    }
    // Steps delta and n past the code point just finished, keeping them in line with the decoder's
    // state.
    ++delta;
    ++n;
  }
  return out;
}

// Takes the label without "xn--" and splits it at the last hyphen, since the copied ASCII part may
// contain hyphens itself. Returns nullopt on a bad digit, a number cut short, an overflow or an
// invalid code point.
std::optional<std::u32string> punycode_decode(std::string_view input) {
  std::u32string out;
  std::size_t basic_end = input.rfind('-');
  if (basic_end == std::string_view::npos) basic_end = 0;
  for (std::size_t j = 0; j < basic_end; ++j) {
    if (static_cast<unsigned char>(input[j]) >= 0x80) return std::nullopt;
    out.push_back(static_cast<unsigned char>(input[j]));
  }
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  for (std::size_t in = basic_end > 0 ? basic_end + 1 : 0; in < input.size();) {
    const std::uint32_t oldi = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const auto digit = decode_digit(input[in++]);
      if (!digit) return std::nullopt;
      // Guards the addition below; the test on w further down guards the weight in the same way.
      if (*digit > (kMaxInt - i) / w) return std::nullopt;
      i += *digit * w;
      const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
      if (*digit < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // There are len insertion places, including the end. The quotient advances the code point and
    // the remainder is the position: for "bcher-kva", 745 / 6 = 124 gives 128 + 124 = 252, and the
    // remainder 1 puts it after the 'b'.
    const auto len = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - oldi, len, oldi == 0);
    if (i / len > kMaxInt - n) return std::nullopt;
    n += i / len;
    i %= len;
    // Surrogates and values past the Unicode range are not characters and must not reach the
    // output.
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    // The next search starts after the inserted character, matching the encoder's count.
    ++i;
  }
  return out;
}

// Reads decimal, octal after a leading 0, or hex after 0x, so "010" is 8. A lone "0x" gives 0,
// while an empty part or a digit outside the base gives nullopt.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  std::uint64_t v = 0;
  for (char c : part) {
    const auto u = static_cast<unsigned char>(c);
    unsigned d;
    if (base == 16 && util::is_hex_digit(u))
      d = static_cast<unsigned>(util::hex_value(u));
    else if (base == 10 && util::is_ascii_digit(u))
      d = static_cast<unsigned>(c - '0');
    else if (base == 8 && c >= '0' && c <= '7')
      d = static_cast<unsigned>(c - '0');
    else
      return std::nullopt;
    // Sticks at the maximum instead of wrapping, so a huge number still fails the caller's range
    // checks.
    v = v > (UINT64_MAX - d) / base ? UINT64_MAX : v * base + d;
  }
  return v;
}

// Counts separators plus one, so an empty path has one segment, just as split_any would return.
std::size_t count_path_segments(std::string_view path) {
  std::size_t n = 1;
  for (char c : path) n += c == '/' || c == '\\';
  return n;
}

// Decodes, lowercases and splits the host, converts each label, then checks the joined result and
// treats it as an IPv4 address if its last label is numeric. The order matters: the character
// check must see the text after all decoding.
std::optional<std::string> parse_url_host(std::string_view host_text) {
  std::string bytes;
  for (std::size_t i = 0; i < host_text.size(); ++i) {
    // A malformed escape keeps its '%', which is_forbidden_host_char later refuses.
    if (host_text[i] == '%' && i + 2 < host_text.size() &&
        util::is_hex_digit(static_cast<unsigned char>(host_text[i + 1])) &&
        util::is_hex_digit(static_cast<unsigned char>(host_text[i + 2]))) {
      bytes.push_back(static_cast<char>(util::hex_value(static_cast<unsigned char>(host_text[i + 1])) * 16 +
                                        util::hex_value(static_cast<unsigned char>(host_text[i + 2]))));
      i += 2;
    } else {
      bytes.push_back(host_text[i]);
    }
  }
  std::string decoded;
  for (std::size_t i = 0; i < bytes.size();) {
    const util::Decoded d = util::decode_utf8(bytes, i);
    i += d.len;
    // Must happen before punycode, which would hide such a space inside ASCII letters; ASCII
    // spaces are caught by the later check.
    if (d.cp >= 0x80 && util::is_js_whitespace(d.cp)) return std::nullopt;
    util::append_utf8(decoded, d.cp);
  }
  std::u32string lower;
  {
    const std::string l = util::unicode_lower(decoded);
    for (std::size_t i = 0; i < l.size();) {
      const util::Decoded d = util::decode_utf8(l, i);
      i += d.len;
      // These three East Asian full stops separate labels like '.', so they are mapped before
      // splitting; otherwise they would be encoded into a label.
      lower.push_back(d.cp == 0x3002 || d.cp == 0xFF0E || d.cp == 0xFF61 ? U'.' : d.cp);
    }
  }
  std::string host;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = lower.find(U'.', start);
    const std::u32string_view label = std::u32string_view(lower).substr(
        start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    bool ascii = true;
    for (char32_t c : label) ascii = ascii && c < 0x80;
    if (!ascii) {
      auto enc = punycode_encode(label);
      if (!enc) return std::nullopt;
      host += "xn--";
      host += *enc;
    } else {
      std::string a;
      for (char32_t c : label) a.push_back(static_cast<char>(c));
      // A label that is already punycode is decoded only to check it, and its own text is kept. It
      // must hold at least one non-ASCII character and no C1 control.
      if (a.starts_with("xn--")) {
        auto dec = punycode_decode(std::string_view(a).substr(4));
        if (!dec || dec->empty()) return std::nullopt;
        bool only_ascii = true;
        for (char32_t c : *dec) {
          only_ascii = only_ascii && c < 0x80;
          if (c >= 0x80 && c <= 0x9F) return std::nullopt;
        }
        if (only_ascii) return std::nullopt;
      }
      host += a;
    }
    if (dot == std::u32string::npos) break;
    host.push_back('.');
    start = dot + 1;
  }
  if (host.empty()) return std::nullopt;
  for (std::size_t i = 0; i < host.size();) {
    const util::Decoded d = util::decode_utf8(host, i);
    if (is_forbidden_host_char(d.cp)) return std::nullopt;
    i += d.len;
  }
  std::vector<std::string_view> labels = split_any(host, ".");
  std::string_view last = labels.back();
  // One trailing dot is allowed, so the label before it decides whether the host is numeric.
  if (last.empty() && labels.size() > 1) last = labels[labels.size() - 2];
  bool digits = !last.empty();
  for (char c : last) digits = digits && util::is_ascii_digit(static_cast<unsigned char>(c));
  if (!digits && !parse_ipv4_number(last)) return host;
  std::vector<std::string_view> parts = labels;
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.empty() || parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> nums;
  for (auto p : parts) {
    auto v = parse_ipv4_number(p);
    if (!v) return std::nullopt;
    nums.push_back(*v);
  }
  for (std::size_t i = 0; i + 1 < nums.size(); ++i)
    if (nums[i] > 255) return std::nullopt;
  // The last number fills all bytes the others leave. In "127.1" it may use three bytes, so the
  // limit is 2^24 and the address becomes 127.0.0.1.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - nums.size()));
  if (nums.back() >= limit) return std::nullopt;
  std::uint64_t addr = nums.back();
  for (std::size_t i = 0; i + 1 < nums.size(); ++i) addr += nums[i] << (8 * (3 - i));
  std::string out;
  for (int k = 3; k >= 0; --k) {
    out += std::to_string((addr >> (8 * k)) & 0xFF);
    if (k > 0) out.push_back('.');
  }
  return out;
}

// Returns nullopt for another scheme, an empty or invalid host, a bracketed host or a bad port.
// Otherwise the result has a lowercase scheme, no default port and a path starting with '/'.
std::optional<std::string> normalize_http_url(std::string_view url) {
  std::size_t a = 0, b = url.size();
  while (a < b && static_cast<unsigned char>(url[a]) <= 0x20) ++a;
  while (b > a && static_cast<unsigned char>(url[b - 1]) <= 0x20) --b;
  std::string s;
  // Tabs and line breaks go from the middle too, before the colon is sought, so a scheme split
  // over two lines is still recognized.
  for (char c : url.substr(a, b - a))
    if (c != '\t' && c != '\n' && c != '\r') s.push_back(c);
  const std::size_t colon = s.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string scheme = s.substr(0, colon);
  for (char& c : scheme) c = util::ascii_lower(c);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  // Skips any number of slashes of either kind, even none, so "http:host" and "http:\\host" lead
  // to the same authority.
  std::size_t p = colon + 1;
  while (p < s.size() && (s[p] == '/' || s[p] == '\\')) ++p;
  std::size_t auth_end = s.find_first_of("/\\?#", p);
  if (auth_end == std::string::npos) auth_end = s.size();
  const std::string_view authority = std::string_view(s).substr(p, auth_end - p);
  std::optional<std::string_view> userinfo;
  std::string_view host_part = authority;
  // The last '@' ends the userinfo; earlier ones belong to it and come out as "%40".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    userinfo = authority.substr(0, at);
    host_part = authority.substr(at + 1);
  }
  if (host_part.find('[') != std::string_view::npos) return std::nullopt;
  std::optional<std::uint64_t> port;
  std::string_view host_text = host_part;
  // Cuts at the first colon, so a second one lands in the port text and fails the digit test. An
  // empty port counts as no port.
  if (const std::size_t pc = host_part.find(':'); pc != std::string_view::npos) {
    const std::string_view port_text = host_part.substr(pc + 1);
    host_text = host_part.substr(0, pc);
    if (!port_text.empty()) {
      std::uint64_t v = 0;
      for (char c : port_text) {
        if (!util::is_ascii_digit(static_cast<unsigned char>(c))) return std::nullopt;
        // The clamp stops a long digit string from wrapping round to a valid port.
        v = std::min<std::uint64_t>(v * 10 + static_cast<unsigned>(c - '0'), 4294967295ULL);
      }
      if (v >= 65536) return std::nullopt;
      port = v;
    }
  }
  if (host_text.empty()) return std::nullopt;
  auto host = parse_url_host(host_text);
  if (!host) return std::nullopt;

  std::string_view rest = std::string_view(s).substr(auth_end);
  std::optional<std::string_view> fragment, query;
  // The fragment is cut off first, so a '?' after '#' stays in the fragment and starts no query.
  if (const std::size_t h = rest.find('#'); h != std::string_view::npos) {
    fragment = rest.substr(h + 1);
    rest = rest.substr(0, h);
  }
  if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string_view path = rest;
  // Dropping the leading slash avoids an empty first segment. An empty path still splits into one
  // empty segment, which is written as "/".
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) path.remove_prefix(1);
  std::vector<std::string> segments;
  const std::vector<std::string_view> raw = split_any(path, "/\\");
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string seg;
    percent_encode(seg, raw[i], Set::path);
    const bool last = i + 1 == raw.size();
    if (is_single_dot(seg)) {
      // A final dot segment leaves an empty one to keep the trailing slash: "/a/b/.." becomes
      // "/a/". Going up from the root has no effect.
      if (last) segments.emplace_back();
    } else if (is_double_dot(seg)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else {
      segments.push_back(std::move(seg));
    }
  }

  std::string out = scheme + "://";
  if (userinfo) {
    const std::size_t uc = userinfo->find(':');
    const std::string_view user = userinfo->substr(0, uc);
    const std::string_view pass =
        uc == std::string_view::npos ? std::string_view{} : userinfo->substr(uc + 1);
    // Empty userinfo disappears with its '@', and an empty password loses its colon.
    if (!user.empty() || !pass.empty()) {
      percent_encode(out, user, Set::userinfo);
      if (!pass.empty()) {
        out.push_back(':');
        percent_encode(out, pass, Set::userinfo);
      }
      out.push_back('@');
    }
  }
  out += *host;
  if (port && *port != (scheme == "http" ? 80u : 443u)) {
    out.push_back(':');
    out += std::to_string(*port);
  }
  for (const auto& seg : segments) {
    out.push_back('/');
    out += seg;
  }
  if (segments.empty()) out.push_back('/');
  // Tests presence, not length, so a bare '?' is kept.
  if (query) {
    out.push_back('?');
    percent_encode(out, *query, Set::query);
  }
  if (fragment) {
    out.push_back('#');
    percent_encode(out, *fragment, Set::fragment);
  }
  return out;
}

}  // namespace orvane::text
