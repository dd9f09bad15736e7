/*
 * Turns character codes in label text into UTF-8 in up to two passes. The first resolves
 * placeholders and rewrites bodies it cannot name as ampersand references; the second resolves
 * ampersand references in the first one's output, so the order matters. A pass runs only when a
 * quick search finds its marker. Both passes check numeric codes in the same way and look names up
 * in one sorted table.
 */
#include "text/entities.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "util/unicode.h"

namespace orvane::text {
namespace {

struct Entity {
  std::string_view name;
  char32_t value;
};
constexpr Entity kEntities[] = {
#include "text/entity_table.inc"
};
// Editing the table include means updating this count. Entries must stay in ascending byte order
// of name, because lookup_entity_name does a binary search over them.
static_assert(std::size(kEntities) == 176);

bool valid_scalar(std::uint64_t v) { return v < 0x110000 && !(v >= 0xD800 && v <= 0xDFFF); }

// Clamps at UINT64_MAX instead of wrapping, and stays there on further digits. Wrapping could turn
// an overlong code into a small valid one; the clamped value fails valid_scalar.
std::uint64_t saturating_accumulate(std::uint64_t v, unsigned base, unsigned digit) {
  if (v > (UINT64_MAX - digit) / base) return UINT64_MAX;
  return v * base + digit;
}

// The closer's two characters: a pilcrow alone does not close.
constexpr std::string_view kPilcrow = kPlaceholderClose.substr(0, 2);
constexpr std::string_view kSharpS = kPlaceholderClose.substr(2);

std::string decode_placeholders(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (true) {
    const std::size_t open = s.find(kPlaceholderOpen, i);
    if (open == std::string_view::npos) break;
    const std::size_t content = open + kPlaceholderOpen.size();
    const std::size_t pil = s.find(kPilcrow, content);
    if (pil == std::string_view::npos) break;
    if (s.substr(pil + kPilcrow.size(), kSharpS.size()) != kSharpS) {
      // Not a closer: the opener search resumes after this pilcrow.
      out.append(s.substr(i, pil + kPilcrow.size() - i));
      i = pil + kPilcrow.size();
      continue;
    }
    out.append(s.substr(i, open - i));
    const std::string_view body = s.substr(content, pil - content);
    const std::size_t end = pil + kPlaceholderClose.size();
    if (body.starts_with(kPlaceholderDigits)) {
      const std::string_view digits = body.substr(kPlaceholderDigits.size());
      // An empty digit string, a non-digit or an invalid code leaves the whole placeholder,
      // markers included, in the output.
      bool ok = !digits.empty();
      std::uint64_t v = 0;
      for (char c : digits) {
        if (!util::is_ascii_digit(static_cast<unsigned char>(c)))
          ok = false;
        else
          v = saturating_accumulate(v, 10, static_cast<unsigned>(c - '0'));
      }
      if (ok && valid_scalar(v))
        util::append_utf8(out, static_cast<char32_t>(v));
      else
        out.append(s.substr(open, end - open));
    } else if (auto cp = lookup_entity_name(body)) {
      util::append_utf8(out, *cp);
    } else {
      // An unknown name becomes a reference for decode_references to judge: a body of #65 turns
      // into an ampersand, #65 and a semicolon, which the next pass reads as the letter A.
      out.push_back('&');
      out.append(body);
      out.push_back(';');
    }
    i = end;
  }
  out.append(s.substr(i));
  return out;
}

std::string decode_references(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(s.substr(i, amp - i));
    std::size_t p = amp + 1;
    std::optional<std::uint64_t> value;
    bool matched = false;
    if (p < s.size() && s[p] == '#') {
      ++p;
      if (p < s.size() && (s[p] == 'x' || s[p] == 'X')) {
        const std::size_t d0 = p + 1;
        std::size_t q = d0;
        std::uint64_t v = 0;
        while (q < s.size() && util::is_hex_digit(static_cast<unsigned char>(s[q])))
          v = saturating_accumulate(
              v, 16, static_cast<unsigned>(util::hex_value(static_cast<unsigned char>(s[q++]))));
        if (q > d0) {
          matched = true;
          p = q;
          if (valid_scalar(v)) value = v;
        }
      }
      // Reached for a decimal code, and also for an x without hex digits; there the x stops the
      // digit scan at once and nothing matches.
      if (!matched) {
        const std::size_t d0 = amp + 2;
        std::size_t q = d0;
        std::uint64_t v = 0;
        while (q < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[q])))
          v = saturating_accumulate(v, 10, static_cast<unsigned>(s[q++] - '0'));
        if (q > d0) {
          matched = true;
          p = q;
          if (valid_scalar(v)) value = v;
        }
      }
    } else {
      std::size_t q = p;
      while (q < s.size() && util::is_word_byte(static_cast<unsigned char>(s[q]))) ++q;
      if (q > p) {
        matched = true;
        if (auto cp = lookup_entity_name(s.substr(p, q - p))) value = *cp;
        p = q;
      }
    }
    // The semicolon is required. A well-formed reference with an unknown name or invalid code is
    // copied whole; otherwise only the ampersand is emitted and scanning resumes right behind it,
    // so a later reference is still found.
    if (matched && p < s.size() && s[p] == ';') {
      if (value)
        util::append_utf8(out, static_cast<char32_t>(*value));
      else
        out.append(s.substr(amp, p + 1 - amp));
      i = p + 1;
    } else {
      out.push_back('&');
      i = amp + 1;
    }
  }
  out.append(s.substr(std::min(i, s.size())));
  return out;
}

}  // namespace

std::optional<char32_t> lookup_entity_name(std::string_view name) {
  const auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                                   [](const Entity& e, std::string_view n) { return e.name < n; });
  if (it != std::end(kEntities) && it->name == name) return it->value;
  return std::nullopt;
}

// A result means that a marker was found, not that the text changed: a lone ampersand gives back
// an equal copy.
std::optional<std::string> decode_html_entities(std::string_view text) {
  std::optional<std::string> staged;
  if (text.find(kPlaceholderClose) != std::string_view::npos) staged = decode_placeholders(text);
  const std::string_view cur = staged ? std::string_view(*staged) : text;
  if (cur.find('&') != std::string_view::npos) return decode_references(cur);
  return staged;
}

std::string decoded(std::string_view text) {
  auto d = decode_html_entities(text);
  return d ? std::move(*d) : std::string(text);
}

}  // namespace orvane::text
