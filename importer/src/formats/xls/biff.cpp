/*
 * Walks a BIFF stream record by record and decodes the strings, drawing anchors and checkbox
 * states held in the payloads. next_biff_record advances a BiffWalker that its callers share, and
 * read_continued_record, called right after it, gathers a record and the Continue records behind
 * it into segments. SegmentCursor reads across those segments for the string readers, while the
 * text object reader steps through them directly.
 */
#include "formats/xls/biff.h"

#include <fmt/format.h>

#include "base/log.h"
#include "importer/limits.h"
#include "package/bytes.h"
#include "text/code_page.h"
#include "text/unicode.h"

namespace folivex::formats::xls {

namespace {

constexpr std::string_view kTarget = "folivex::formats::sheet::xls";
constexpr std::uint16_t kContinue = 0x003C;

using package::bytes::u16;
using package::bytes::u32;

void append_utf16(std::string& out, const std::vector<char16_t>& units) {
  const std::size_t n = units.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = units[i];
    // A pair folds into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
    // surrogate without its partner becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    text::append_utf8(out, c);
  }
}

// Characters of an XLUnicode string; flags bit 0 of the header gives the
// width of the first run, each continuing segment starts with its own.
bool read_chars(SegmentCursor& c, std::size_t count, std::uint8_t flags, std::vector<char16_t>& units) {
  bool wide = (flags & 1) != 0;
  units.reserve(count);
  while (units.size() < count) {
    if (c.at_boundary()) {
      if (!c.next_segment()) return false;
      std::uint8_t f = 0;
      if (!c.read_u8(f)) return false;
      wide = (f & 1) != 0;
      // Going round again covers a segment that holds nothing but its flag byte.
      continue;
    }
    const std::size_t width = wide ? 2 : 1;
    const std::size_t avail = c.left_in_segment() / width;
    // Reached when a wide run has a single byte left: a character is not joined across segments.
    if (avail == 0) return false;
    const std::size_t take = std::min(avail, count - units.size());
    const std::uint8_t* p = c.here();
    for (std::size_t i = 0; i < take; ++i) {
      units.push_back(wide ? static_cast<char16_t>(u16(p + 2 * i)) : static_cast<char16_t>(p[i]));
    }
    c.advance(take * width);
  }
  return true;
}

}  // namespace

ImportResult<std::optional<BiffRecord>> next_biff_record(BiffWalker& w) {
  const std::size_t n = w.stream.size();
  if (w.pos >= n) return std::optional<BiffRecord>();
  if (n - w.pos >= 4) {
    const std::uint16_t size = u16(w.stream.data() + w.pos + 2);
    // Comparing against the bytes left avoids overflow. At pos 100 with size 8, the payload is
    // bytes 104 to 111 and the next record starts at 112.
    if (n - w.pos - 4 >= size) {
      if (++w.count > kImportLimits.max_records) {
        return std::unexpected(ImportError::resource_limit(
            "max_records", fmt::format("workbook stream exceeds {} records", kImportLimits.max_records)));
      }
      BiffRecord r;
      r.type = u16(w.stream.data() + w.pos);
      r.payload = w.stream.subspan(w.pos + 4, size);
      r.next = w.pos + 4 + size;
      w.pos = r.next;
      return std::optional<BiffRecord>(r);
    }
  }
  ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget,
                    fmt::format("workbook stream ends mid-record at byte {}; output may be partial", w.pos));
  // Moving to the end makes later calls return through the first check, so the warning is logged
  // once.
  w.pos = n;
  w.truncated = true;
  return std::optional<BiffRecord>();
}

ImportResult<Segments> read_continued_record(BiffWalker& w, Bytes first) {
  Segments segs{first};
  while (true) {
    const std::size_t start = w.pos;
    // Peek without logging a truncated tail twice: the caller's walk reports it.
    if (w.stream.size() - start < 4) break;
    // Any other type is left unread for the caller's next call.
    if (u16(w.stream.data() + start) != kContinue) break;
    auto r = next_biff_record(w);
    if (!r) return std::unexpected(r.error());
    if (!*r) break;
    segs.push_back((*r)->payload);
  }
  return segs;
}

// The cursor keeps a pointer to `segments`, which must outlive it. An offset equal to the first
// segment's size is accepted; the first read then moves on to the next segment.
std::optional<SegmentCursor> SegmentCursor::make(const Segments& segments, std::size_t offset) {
  if (segments.empty() || segments[0].size() < offset) return std::nullopt;
  return SegmentCursor(&segments, 0, offset);
}

bool SegmentCursor::next_segment() {
  // Empty segments are passed over, so success means at least one byte can be read; on failure the
  // position is unchanged.
  for (std::size_t s = seg_ + 1; s < segs_->size(); ++s) {
    if (!(*segs_)[s].empty()) {
      seg_ = s;
      pos_ = 0;
      return true;
    }
  }
  return false;
}

bool SegmentCursor::ensure() { return !at_boundary() || next_segment(); }

bool SegmentCursor::read_u8(std::uint8_t& v) {
  if (!ensure() || left_in_segment() < 1) return false;
  v = *here();
  pos_ += 1;
  return true;
}

// A value split between two segments is not put together; the read fails.
bool SegmentCursor::read_u16(std::uint16_t& v) {
  if (!ensure() || left_in_segment() < 2) return false;
  v = u16(here());
  pos_ += 2;
  return true;
}

bool SegmentCursor::read_u32(std::uint32_t& v) {
  if (!ensure() || left_in_segment() < 4) return false;
  v = u32(here());
  pos_ += 4;
  return true;
}

void SegmentCursor::skip(std::uint64_t n) {
  while (n > 0) {
    if (!ensure()) return;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_in_segment()));
    pos_ += take;
    n -= take;
  }
}

std::optional<std::string> read_biff_string(SegmentCursor& c, std::uint16_t code_page, bool biff8,
                                            bool one_byte_count) {
  std::size_t count = 0;
  if (one_byte_count) {
    std::uint8_t v = 0;
    if (!c.read_u8(v)) return std::nullopt;
    count = v;
  } else {
    std::uint16_t v = 0;
    if (!c.read_u16(v)) return std::nullopt;
    count = v;
  }
  if (biff8) {
    std::uint8_t flags = 0;
    if (!c.read_u8(flags)) return std::nullopt;
    std::vector<char16_t> units;
    if (!read_chars(c, count, flags, units)) return std::nullopt;
    std::string out;
    append_utf16(out, units);
    return out;
  }
  std::string raw;
  raw.reserve(count);
  while (raw.size() < count) {
    // Here a continuing segment has no flag byte, unlike in read_chars. It is never empty, so each
    // pass takes at least one byte.
    if (c.at_boundary() && !c.next_segment()) return std::nullopt;
    const std::size_t take = std::min(c.left_in_segment(), count - raw.size());
    raw.append(reinterpret_cast<const char*>(c.here()), take);
    c.advance(take);
  }
  return text::decode_code_page(raw, code_page);
}

std::optional<std::string> read_rich_string(SegmentCursor& c) {
  std::uint16_t count = 0;
  std::uint8_t flags = 0;
  if (!c.read_u16(count) || !c.read_u8(flags)) return std::nullopt;
  std::uint16_t runs = 0;
  std::uint32_t ext = 0;
  if ((flags & 0x08) && !c.read_u16(runs)) return std::nullopt;
  if ((flags & 0x04) && !c.read_u32(ext)) return std::nullopt;
  std::vector<char16_t> units;
  if (!read_chars(c, count, flags, units)) return std::nullopt;
  // Formatting runs of 4 bytes each and the extension data follow the characters; passing them
  // leaves the cursor at whatever comes after the string. With 2 runs and ext 10, that is 18
  // bytes. The 64-bit sum cannot wrap.
  c.skip(4ull * runs + ext);
  std::string out;
  append_utf16(out, units);
  return out;
}

// The first segment supplies only the character count, at byte 10; the text starts in the second,
// and each segment used opens with its own flag byte. If the segments run out early, the shorter
// text is returned.
std::optional<std::string> read_text_object_text(const Segments& segs) {
  if (segs.empty() || segs[0].size() <= 11) return std::nullopt;
  const std::size_t count = u16(segs[0].data() + 10);
  std::vector<char16_t> units;
  for (std::size_t s = 1; s < segs.size() && units.size() < count; ++s) {
    Bytes seg = segs[s];
    if (seg.empty()) return std::nullopt;
    const bool wide = (seg[0] & 1) != 0;
    std::size_t pos = 1;
    while (units.size() < count && pos + (wide ? 2 : 1) <= seg.size()) {
      units.push_back(wide ? static_cast<char16_t>(u16(seg.data() + pos)) : static_cast<char16_t>(seg[pos]));
      pos += wide ? 2 : 1;
    }
  }
  std::string out;
  append_utf16(out, units);
  return out;
}

std::optional<DrawingAnchor> scan_drawing_anchor(Bytes d) {
  std::optional<DrawingAnchor> anchor;
  bool hidden = false;
  std::size_t pos = 0;
  while (d.size() - pos >= 8) {
    const std::uint16_t ver_inst = u16(d.data() + pos);
    const std::uint16_t type = u16(d.data() + pos + 2);
    const std::uint32_t len = u32(d.data() + pos + 4);
    if (len > d.size() - pos - 8) break;
    // Low four bits all set mark a container: only its header is passed, so its children come next
    // in this same loop. Type 0xF004 drops what was found before it, so the last such group
    // decides the result.
    if ((ver_inst & 0x0F) == 0x0F) {
      if (type == 0xF004) {
        anchor.reset();
        hidden = false;
      }
      pos += 8;
      continue;
    }
    const std::uint8_t* data = d.data() + pos + 8;
    if (type == 0xF00B) {
      const std::size_t props = ver_inst >> 4;
      for (std::size_t i = 0; i < props && (i + 1) * 6 <= len; ++i) {
        const std::uint16_t id = u16(data + i * 6) & 0x3FFF;
        const std::uint32_t value = u32(data + i * 6 + 2);
        // Bit 17 says whether bit 1 counts: 0x00020002 hides, 0x00020000 shows, 0x00000002 changes
        // nothing.
        if (id == 0x03BF && (value & (1u << 17))) hidden = (value & 2) != 0;
      }
    } else if (type == 0xF010 && len >= 8) {
      anchor = DrawingAnchor{u16(data + 6), u16(data + 2), false};
    }
    pos += 8 + static_cast<std::size_t>(len);
  }
  // Applied after the loop because the property may come before or after the anchor.
  if (anchor) anchor->hidden = hidden;
  return anchor;
}

// The type and state sub-records may come in either order, so they are judged together at the end.
// State 1 gives true and 0 false; a larger state, or a sub-record running past the payload, gives
// no answer.
std::optional<bool> checkbox_state(Bytes obj) {
  bool is_checkbox = false;
  std::optional<std::uint16_t> state;
  std::size_t pos = 0;
  while (obj.size() - pos >= 4) {
    const std::uint16_t ft = u16(obj.data() + pos);
    const std::uint16_t cb = u16(obj.data() + pos + 2);
    if (ft == 0x0000) break;
    if (cb > obj.size() - pos - 4) return std::nullopt;
    const std::uint8_t* data = obj.data() + pos + 4;
    if (ft == 0x0015) {
      is_checkbox = cb >= 2 && u16(data) == 0x000B;
    } else if (ft == 0x0012) {
      state = cb >= 2 ? std::optional<std::uint16_t>(u16(data)) : std::nullopt;
    }
    pos += 4 + cb;
  }
  if (!is_checkbox || !state || *state > 1) return std::nullopt;
  return *state == 1;
}

}  // namespace folivex::formats::xls
