#include "base/json.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::base {
namespace {

bool needs_escape(unsigned char b) { return b < 0x20 || b == '"' || b == '\\'; }

// The first byte at or after `p` that needs an escape (or, when asked, that
// is not ASCII), or `end`. Pages are megabytes of markup with an attribute
// quote every few dozen bytes, so the runs between are skipped sixteen bytes
// at a time.
const char* run_end(const char* p, const char* end, bool stop_at_non_ascii) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i reverse_solidus = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // max(b, 0x1F) == 0x1F exactly when b <= 0x1F, unsigned.
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
    const __m128i hits = _mm_or_si128(
        control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, reverse_solidus)));
    int mask = _mm_movemask_epi8(hits);
    if (stop_at_non_ascii) mask |= _mm_movemask_epi8(bytes);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (needs_escape(b) || (stop_at_non_ascii && b >= 0x80)) return p;
  }
  return end;
}

const char* next_to_escape(const char* p, const char* end) { return run_end(p, end, false); }

// The escape of one byte that needs one; returns its length.
size_t escape(unsigned char b, char* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  char short_form = 0;
  switch (b) {
    case '"':
      short_form = '"';
      break;
    case '\\':
      short_form = '\\';
      break;
    case '\b':
      short_form = 'b';
      break;
    case '\t':
      short_form = 't';
      break;
    case '\n':
      short_form = 'n';
      break;
    case '\f':
      short_form = 'f';
      break;
    case '\r':
      short_form = 'r';
      break;
    default:
      std::memcpy(out, "\\u00", 4);
      out[4] = kHex[b >> 4];
      out[5] = kHex[b & 0xF];
      return 6;
  }
  out[0] = '\\';
  out[1] = short_form;
  return 2;
}

size_t escape_size(unsigned char b) {
  char unused[6];
  return escape(b, unused);
}

}  // namespace

const char* json_plain_run_end(const char* p, const char* end) { return run_end(p, end, true); }

void write_json_string(std::string& out, std::string_view text) {
  const size_t from = out.size();
  out.resize(from + json_string_size(text));
  char* w = out.data() + from;
  *w++ = '"';
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* special = next_to_escape(p, end);
    if (special != p) std::memcpy(w, p, static_cast<size_t>(special - p));
    w += special - p;
    if (special == end) break;
    w += escape(static_cast<unsigned char>(*special), w);
    p = special + 1;
  }
  *w = '"';
}

size_t json_string_size(std::string_view text) {
  size_t size = text.size() + 2;
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  // Counted a block at a time, without stopping at each escape: one extra
  // byte for every escape, four more for those without a short form.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i reverse_solidus = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i backspace = _mm_set1_epi8('\b');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i form_feed = _mm_set1_epi8('\f');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i one = _mm_set1_epi8(1);
  const __m128i four = _mm_set1_epi8(4);
  __m128i sums = _mm_setzero_si128();
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
    const __m128i escaped = _mm_or_si128(
        control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, reverse_solidus)));
    const __m128i short_control = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, backspace), _mm_cmpeq_epi8(bytes, tab)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, line_feed), _mm_cmpeq_epi8(bytes, form_feed)),
                     _mm_cmpeq_epi8(bytes, carriage_return)));
    // Each byte's extra length (0, 1 or 5), summed across the block.
    const __m128i extra = _mm_or_si128(_mm_and_si128(escaped, one),
                                       _mm_and_si128(_mm_andnot_si128(short_control, control), four));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(extra, _mm_setzero_si128()));
    p += 16;
  }
  size += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
          static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
  for (; p < end; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (needs_escape(b)) size += escape_size(b) - 1;
  }
  return size;
}

}  // namespace ostrel::base
