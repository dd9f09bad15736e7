/*
 * Turns character maps, in a compact binary format or as CMap text, into in-memory lookup tables.
 * Binary maps come from a directory set in the environment or from the built-in list; a shared
 * record walker decodes them item by item and a callback stores CIDs or Unicode text. A record may
 * name a parent map, which is loaded one level deeper and combined with the child. The text parser
 * takes a separate path and loads no parent.
 */
#include "tounicode/predefined.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "tounicode/builtin_cmaps.h"

namespace pagesift::tounicode {
namespace {

constexpr std::string_view kTarget = "pagesift::tounicode";
constexpr std::string_view kEof = "unexpected EOF in bcmap";

// A code or destination of at most 16 bytes, big-endian; kept inline so that
// reading a map does not allocate per item.
struct Bytes {
  std::array<std::uint8_t, 16> v{};
  std::size_t n = 0;
  Bytes() = default;
  // The fill reaches the whole array, but only the first n bytes count. Record widths are at most
  // 16, so the clamp leaves them unchanged.
  Bytes(std::size_t size, std::uint8_t fill) : n(std::min<std::size_t>(size, 16)) { v.fill(fill); }
  std::size_t size() const { return n; }
  bool empty() const { return n == 0; }
  std::uint8_t& operator[](std::size_t i) { return v[i]; }
  std::uint8_t operator[](std::size_t i) const { return v[i]; }
  std::uint8_t back() const { return v[n - 1]; }
  const std::uint8_t* data() const { return v.data(); }
  std::uint8_t* begin() { return v.data(); }
  std::uint8_t* end() { return v.data() + n; }
  const std::uint8_t* begin() const { return v.data(); }
  const std::uint8_t* end() const { return v.data() + n; }
};

// Cursor over the map bytes. pos must not pass data.size(), because raw() subtracts the two as
// unsigned values.
struct Reader {
  std::string_view data;
  std::size_t pos = 0;

  bool more() const { return pos < data.size(); }
  std::expected<std::uint8_t, std::string> byte() {
    if (pos >= data.size()) return std::unexpected(std::string(kEof));
    return static_cast<std::uint8_t>(data[pos++]);
  }
  // Big-endian groups of seven bits, where a set top bit means another byte follows: 0x81 0x00
  // gives 128. Bits beyond 32 are shifted out.
  std::expected<std::uint32_t, std::string> number() {
    std::uint32_t v = 0;
    while (true) {
      auto b = byte();
      if (!b) return std::unexpected(b.error());
      v = (v << 7) | (*b & 0x7F);
      if ((*b & 0x80) == 0) return v;
    }
  }
  // The lowest bit carries the sign: 0, 1, 2, 3 stand for 0, -1, 1, -2.
  std::expected<std::int64_t, std::string> signed_number() {
    auto n = number();
    if (!n) return std::unexpected(n.error());
    return (*n % 2 == 0) ? std::int64_t{*n / 2} : -std::int64_t{*n / 2} - 1;
  }
  std::expected<Bytes, std::string> raw(std::size_t w) {
    if (data.size() - pos < w) return std::unexpected(std::string(kEof));
    Bytes out(w, 0);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(data[pos + i]);
    pos += w;
    return out;
  }
  // Same grouping as number(), but into w big-endian bytes, so values may be wider than 32 bits:
  // with w = 2, 0x81 0x00 gives 00 80.
  std::expected<Bytes, std::string> hex(std::size_t w) {
    Bytes out(w, 0);
    while (true) {
      auto b = byte();
      if (!b) return std::unexpected(b.error());
      // Shift the w-byte value left by 7 bits and add the group.
      unsigned carry = *b & 0x7F;
      for (std::size_t i = w; i-- > 0;) {
        const unsigned v = (unsigned{out[i]} << 7) | carry;
        out[i] = static_cast<std::uint8_t>(v & 0xFF);
        carry = v >> 8;
      }
      if ((*b & 0x80) == 0) return out;
    }
  }
  // The sign rule of signed_number() on w bytes. The value is shifted right by one bit across the
  // bytes, then inverted if its lowest bit was set: 00 03 becomes 00 01, then FF FE, which is -2
  // in two's complement. Since add() wraps, adding it subtracts 2.
  std::expected<Bytes, std::string> signed_hex(std::size_t w) {
    auto v = hex(w);
    if (!v) return v;
    const bool negative = !v->empty() && (v->back() & 1);
    Bytes out(w, 0);
    unsigned carry = 0;
    for (std::size_t i = 0; i < w; ++i) {
      out[i] = static_cast<std::uint8_t>(((*v)[i] >> 1) | (carry << 7));
      carry = (*v)[i] & 1;
    }
    if (negative) {
      for (auto& b : out) b = static_cast<std::uint8_t>(~b);
    }
    return out;
  }
  std::expected<std::string, std::string> string() {
    auto n = number();
    if (!n) return std::unexpected(n.error());
    std::string s;
    for (std::uint32_t i = 0; i < *n; ++i) {
      auto c = number();
      if (!c) return std::unexpected(c.error());
      s.push_back(static_cast<char>(*c & 0xFF));
    }
    if (!ostrel::base::is_valid_utf8(s)) return std::unexpected(std::string("invalid utf-8 sequence"));
    return s;
  }
};

// Adds from the last byte backwards and drops a carry out of the first, so the sum wraps within
// the width of a. Bytes are paired by index from the front, so both operands need the same width.
Bytes add(Bytes a, const Bytes& b) {
  unsigned carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    const unsigned v = unsigned{a[i]} + (i < b.size() ? b[i] : 0) + carry;
    a[i] = static_cast<std::uint8_t>(v & 0xFF);
    carry = v >> 8;
  }
  return a;
}

// The carry moves left only while a byte wraps to 0: 00 FF becomes 01 00, and FF FF becomes 00 00.
Bytes add_one(Bytes a) {
  for (std::size_t i = a.size(); i-- > 0;) {
    if (++a[i] != 0) break;
  }
  return a;
}

// Values longer than four bytes keep their last four.
std::uint32_t value_of(const Bytes& b) {
  std::uint32_t v = 0;
  for (std::uint8_t x : b) v = (v << 8) | x;
  return v;
}

// One item of a code-to-CID or code-to-text record.
struct Item {
  // For types 2 and 4 end equals start; dest is filled for types 4 and 5, cid for types 1, 2 and
  // 3.
  Bytes start, end, dest;
  std::uint32_t cid = 0;
};

// Reads the records after the header byte; `on_item` gets (type, item).
template <typename F>
std::expected<std::optional<std::string>, std::string> walk_records(std::string_view bytes,
                                                                    std::uint8_t& width, F&& on_item) {
  // After an error partway, items already handed to on_item stay with the caller, so callers must
  // discard what they have built.
  if (bytes.empty()) return std::unexpected(std::string("unexpected EOF in bcmap header"));
  Reader r{bytes, 1};
  std::optional<std::string> parent;
  while (r.more()) {
    const std::uint8_t rec = *r.byte();
    // The top three bits give the type, the next one the sequence flag and the low four the width
    // minus one: 0x61 is type 3, no sequence, width 2.
    const int type = rec >> 5;
    if (type == 7) {
      const int sub = rec & 0x1F;
      // Both strings must be read to reach the next record, though the one of sub-type 0 is
      // discarded. If several records name a parent, the last wins.
      if (sub == 0 || sub == 1) {
        auto s = r.string();
        if (!s) return std::unexpected(s.error());
        if (sub == 1) parent = std::move(*s);
      }
      continue;
    }
    if (type == 6) return std::unexpected(std::string("unknown bcmap record"));
    const bool sequence = (rec & 0x10) != 0;
    const std::size_t w = (rec & 0x0F) + 1U;
    // In types 4 and 5 the width sizes the destination, and codes take two bytes.
    const std::size_t cw = (type == 4 || type == 5) ? 2 : w;
    if (type <= 3) width = std::max<std::uint8_t>(width, static_cast<std::uint8_t>(w));
    auto count = r.number();
    if (!count) return std::unexpected(count.error());
    Item prev;
    for (std::uint32_t i = 0; i < *count; ++i) {
      Item it;
      const bool first = i == 0;
      std::expected<Bytes, std::string> v = Bytes{};
      if (first) {
        v = r.raw(cw);
        if (!v) return std::unexpected(v.error());
        it.start = *v;
      } else if (type == 2 || type == 4) {
        it.start = add_one(prev.start);
        if (!sequence) {
          v = r.hex(cw);
          if (!v) return std::unexpected(v.error());
          it.start = add(it.start, *v);
        }
      } else {
        // A later start is the previous end plus one plus a delta: end 0x20 and delta 3 give 0x24.
        // Sequence records omit the delta, except in types 0 and 1, which carry it regardless.
        it.start = add_one(prev.end);
        if (!sequence || type <= 1) {
          v = r.hex(cw);
          if (!v) return std::unexpected(v.error());
          it.start = add(it.start, *v);
        }
      }
      if (type == 0 || type == 1 || type == 3 || type == 5) {
        v = r.hex(cw);
        if (!v) return std::unexpected(v.error());
        it.end = add(it.start, *v);
      } else {
        it.end = it.start;
      }
      if (type == 1 || type == 3) {
        auto n = r.number();
        if (!n) return std::unexpected(n.error());
        it.cid = *n;
      } else if (type == 2) {
        if (first) {
          auto n = r.number();
          if (!n) return std::unexpected(n.error());
          it.cid = *n;
        } else {
          auto d = r.signed_number();
          if (!d) return std::unexpected(d.error());
          // Deltas count from the previous CID plus one, so consecutive CIDs are coded as 0. The
          // destinations of type 4 follow the same rule.
          it.cid = static_cast<std::uint32_t>(std::int64_t{prev.cid} + 1 + *d);
        }
      } else if (type == 4) {
        if (first) {
          v = r.raw(w);
        } else {
          auto d = r.signed_hex(w);
          if (d) d = add(add_one(prev.dest), *d);
          v = d;
        }
        if (!v) return std::unexpected(v.error());
        it.dest = *v;
      } else if (type == 5) {
        v = r.raw(w);
        if (!v) return std::unexpected(v.error());
        it.dest = *v;
      }
      on_item(type, it);
      prev = std::move(it);
    }
  }
  return parent;
}

// Rejects names that are empty, hold a separator or NUL, or mean a directory, because the name is
// joined to a path.
bool safe_file_name(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         name != "." && name != "..";
}

std::optional<CidCMap> load_cid(std::string_view name, int depth) {
  // The limit also ends a chain of parents that loops back on itself.
  if (depth > kUsecmapDepthLimit) return std::nullopt;
  const auto data = bcmap_data(fmt::format("{}.bcmap", name));
  if (!data) return std::nullopt;
  CidCMap map;
  map.code_length = 1;
  auto parent = walk_records(data->bytes(), map.code_length, [&](int type, const Item& it) {
    if (type == 2) {
      map.code_to_cid[value_of(it.start) & 0xFFFF] = it.cid & 0xFFFF;
    } else if (type == 3) {
      const std::uint32_t s = value_of(it.start) & 0xFFFF;
      const std::uint32_t e = value_of(it.end) & 0xFFFF;
      // Codes get consecutive CIDs, capped at 0xFFFF: start 0x20, end 0x22 and CID 5 give 5, 6, 7.
      // The 32-bit counter lets a range end at 0xFFFF.
      for (std::uint32_t c = s; c <= e && s <= e; ++c) {
        map.code_to_cid[c] = std::min<std::uint32_t>(it.cid + (c - s), 0xFFFF);
      }
    }
  });
  if (!parent) return std::nullopt;
  if (*parent) {
    if (auto p = load_cid(**parent, depth + 1)) {
      // The child's entries overwrite the parent's. If the parent cannot be loaded, the child is
      // returned alone.
      for (const auto& [k, v] : map.code_to_cid) p->code_to_cid[k] = v;
      p->code_length = std::max(p->code_length, map.code_length);
      p->identity = false;
      return p;
    }
  }
  return map;
}

// Declared early because load_unicode and read_unicode call each other to follow parents.
std::expected<ToUnicodeCMap, std::string> read_unicode(std::string_view bytes, int depth);

std::optional<ToUnicodeCMap> load_unicode(std::string_view name, int depth) {
  if (name.size() <= 3 || !name.ends_with("UCS2") || depth > kUsecmapDepthLimit) return std::nullopt;
  const auto data = bcmap_data(fmt::format("{}.bcmap", name));
  if (!data) return std::nullopt;
  auto map = read_unicode(data->bytes(), depth);
  // A map that parses but holds no entries counts as not found.
  if (!map || (map->char_map.empty() && map->ranges.empty())) return std::nullopt;
  map->code_byte_length = 2;
  return std::move(*map);
}

std::expected<ToUnicodeCMap, std::string> read_unicode(std::string_view bytes, int depth) {
  ToUnicodeCMap map;
  std::uint8_t width = 1;
  auto parent = walk_records(bytes, width, [&](int type, const Item& it) {
    if (type != 4 && type != 5) return;
    auto text = decode_bcmap_destination(
        std::string_view(reinterpret_cast<const char*>(it.dest.data()), it.dest.size()));
    if (!text) return;
    const auto s = static_cast<std::uint16_t>(value_of(it.start));
    if (type == 4) {
      map.char_map[s] = std::move(*text);
      return;
    }
    const auto e = static_cast<std::uint16_t>(value_of(it.end));
    std::vector<char32_t> cs;
    for (std::size_t pos = 0; pos < text->size();) {
      std::size_t len = 0;
      cs.push_back(ostrel::base::decode_utf8(*text, pos, &len));
      pos += std::max<std::size_t>(len, 1);
    }
    if (cs.size() == 1) {
      map.ranges.push_back({s, e, static_cast<std::uint32_t>(cs[0])});
      return;
    }
    // Several characters are dealt out one per code: start 0x10, end 0x12 and destination "AB" map
    // 0x10 to A and 0x11 to B, leaving 0x12 without an entry from this item. Characters past the
    // end code are dropped.
    std::uint32_t code = s;
    for (char32_t c : cs) {
      std::string one;
      ostrel::base::append_utf8(one, c);
      map.char_map[static_cast<std::uint16_t>(code)] = std::move(one);
      if (code >= e) break;
      code = std::min<std::uint32_t>(code + 1, 0xFFFF);
    }
  });
  if (!parent) return std::unexpected(parent.error());
  // Stable, so ranges with the same first code keep their record order.
  std::stable_sort(map.ranges.begin(), map.ranges.end(),
                   [](const ToUnicodeRange& a, const ToUnicodeRange& b) { return a.first < b.first; });
  if (*parent) {
    // A parent that cannot be loaded is no error: a warning is logged and the child's own entries
    // are kept.
    if (auto p = load_unicode(**parent, depth + 1)) {
      map = merge_usecmap(std::move(*p), std::move(map));
    } else {
      ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget,
                        fmt::format("bcmap usecmap={} could not be loaded", **parent));
    }
  }
  map.finish();
  return map;
}

bool is_ws(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::optional<std::uint16_t> parse_decimal(std::string_view t) {
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    // Testing after each digit keeps v from overflowing: 65535 passes, 65536 gives none.
    if (v > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(v);
}

}  // namespace

// A file in the directory named by PAGESIFT_BCMAPS_DIR wins over the built-in one of the same
// name. An unset variable, a rejected name or a file that cannot be read leads to the built-in
// list. File bytes are owned by the result, while built-in data is only viewed.
std::optional<BcmapData> bcmap_data(std::string_view file_name) {
  if (const char* dir = std::getenv("PAGESIFT_BCMAPS_DIR"); dir != nullptr && safe_file_name(file_name)) {
    std::ifstream in(std::string(dir) + "/" + std::string(file_name), std::ios::binary);
    if (in) {
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.bad()) {
        BcmapData d;
        d.owned = std::move(bytes);
        return d;
      }
    }
  }
  const auto& files = builtin_cmap_files();
  // Binary search, so the built-in list must stay sorted by name or entries will be missed.
  const auto it = std::lower_bound(files.begin(), files.end(), file_name,
                                   [](const BuiltinFile& f, std::string_view n) { return f.name < n; });
  if (it == files.end() || it->name != file_name) return std::nullopt;
  BcmapData d;
  d.view = it->data;
  return d;
}

std::optional<std::string> decode_bcmap_destination(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  std::string out;
  // An odd length cannot be made of 16-bit units, so each byte becomes one code point: a lone E9
  // gives U+00E9.
  if (bytes.size() % 2 != 0) {
    for (char b : bytes) ostrel::base::append_utf8(out, static_cast<unsigned char>(b));
    return out;
  }
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char32_t u =
        (char32_t{static_cast<unsigned char>(bytes[i])} << 8) | static_cast<unsigned char>(bytes[i + 1]);
    // Surrogate units add nothing; if no other unit remains, the result is none.
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    ostrel::base::append_utf8(out, u);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<CidCMap> load_predefined_cid_cmap(std::string_view name) { return load_cid(name, 0); }

std::expected<ToUnicodeCMap, std::string> read_bcmap_unicode(std::string_view bytes) {
  return read_unicode(bytes, 0);
}

std::optional<ToUnicodeCMap> load_predefined_unicode_cmap(std::string_view name) {
  return load_unicode(name, 0);
}

std::optional<ToUnicodeCMap> load_predefined_ucs2_cmap(std::string_view ordering) {
  const std::string file = fmt::format("Adobe-{}-UCS2.bcmap", ordering);
  const auto data = bcmap_data(file);
  if (!data) return std::nullopt;
  // Unlike load_unicode, this path starts from an ordering: Japan1 reads Adobe-Japan1-UCS2.bcmap.
  auto map = read_unicode(data->bytes(), 0);
  if (!map || (map->char_map.empty() && map->ranges.empty())) return std::nullopt;
  map->code_byte_length = 2;
  if (ostrel::base::log_enabled()) {
    ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget,
                      fmt::format("Built-in CMap {}: char_map={} ranges={}", file, map->char_map.size(),
                                  map->ranges.size()));
  }
  return std::move(*map);
}

// Works in three passes: the declared code width, then single characters, then ranges, which
// overwrite earlier entries for the same code. The bytes are first converted lossily so that the
// decoding below works on UTF-8. The result is none when no entry was taken.
std::optional<CidCMap> parse_cid_cmap_text(std::string_view bytes) {
  std::string text;
  ostrel::base::append_utf8_lossy(text, bytes);
  std::optional<std::uint8_t> declared;
  if (const auto b = text.find("begincodespacerange"); b != std::string::npos) {
    if (const auto e = text.find("endcodespacerange", b); e != std::string::npos) {
      bool in = false;
      std::size_t n = 0;
      for (std::size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (c == '<') {
          in = true;
          n = 0;
        } else if (c == '>') {
          // Two hex digits make a byte, rounded up. The last code in the first codespace block
          // decides, so 00 followed by FFFF declares 2.
          if (in && n > 0) declared = static_cast<std::uint8_t>((n + 1) / 2);
          in = false;
        } else if (in && std::isxdigit(static_cast<unsigned char>(c))) {
          ++n;
        }
      }
    }
  }
  CidCMap map;
  std::size_t inserted = 0;
  std::size_t widest = 0;
  bool any_width = false;
  bool stop = false;
  const auto skip_ws = [&](std::string_view s, std::size_t& p) {
    while (p < s.size()) {
      std::size_t len = 0;
      const char32_t c = ostrel::base::decode_utf8(s, p, &len);
      if (len == 0 || !is_ws(c)) return;
      p += len;
    }
  };
  // Expects p at the opening bracket and leaves it past the closing one, or at the end of the
  // section if there is none.
  const auto hex_token = [&](std::string_view s, std::size_t& p) {
    ++p;
    const std::size_t close = s.find('>', p);
    const std::size_t end = close == std::string_view::npos ? s.size() : close;
    std::string_view t = s.substr(p, end - p);
    p = close == std::string_view::npos ? s.size() : close + 1;
    while (!t.empty() && is_ws(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && is_ws(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
  };
  const auto word = [&](std::string_view s, std::size_t& p) {
    const std::size_t start = p;
    while (p < s.size() && !is_ws(static_cast<unsigned char>(s[p]))) ++p;
    return s.substr(start, p - start);
  };
  // Runs entry over the blocks between open and close. An entry that returns false ends its block;
  // setting stop ends this scan and later ones. A block without its closing word is not read.
  const auto sections = [&](std::string_view open, std::string_view close, auto&& entry) {
    std::size_t from = 0;
    while (!stop) {
      const auto b = text.find(open, from);
      if (b == std::string::npos) return;
      const auto e = text.find(close, b + open.size());
      if (e == std::string::npos) return;
      const std::string_view s = std::string_view(text).substr(b + open.size(), e - b - open.size());
      std::size_t p = 0;
      while (!stop) {
        skip_ws(s, p);
        if (p >= s.size() || s[p] != '<') break;
        if (!entry(s, p)) break;
      }
      from = e + close.size();
    }
  };
  const auto note_width = [&](std::string_view t) {
    if (!t.empty()) {
      any_width = true;
      widest = std::max(widest, t.size());
    }
  };
  sections("begincidchar", "endcidchar", [&](std::string_view s, std::size_t& p) {
    const auto code_text = hex_token(s, p);
    note_width(code_text);
    skip_ws(s, p);
    const auto cid_text = word(s, p);
    const auto code = parse_hex_code(code_text);
    const auto cid = parse_decimal(cid_text);
    if (code && cid) {
      // The cap counts insertions, not distinct codes, and both passes share it. Entries gathered
      // before it is reached are still returned.
      if (inserted >= 65'536) {
        stop = true;
        return false;
      }
      map.code_to_cid[*code] = *cid;
      ++inserted;
    }
    return true;
  });
  sections("begincidrange", "endcidrange", [&](std::string_view s, std::size_t& p) {
    const auto lo_text = hex_token(s, p);
    note_width(lo_text);
    skip_ws(s, p);
    if (p >= s.size() || s[p] != '<') return false;
    const auto hi_text = hex_token(s, p);
    skip_ws(s, p);
    const auto cid = parse_decimal(word(s, p));
    const auto lo = parse_hex_code(lo_text);
    const auto hi = parse_hex_code(hi_text);
    if (lo && hi && cid && *lo <= *hi) {
      // The 32-bit counter lets a range ending at 0xFFFF finish. Codes 0x10 to 0x12 with CID 100
      // give 100, 101, 102.
      for (std::uint32_t c = *lo; c <= *hi; ++c) {
        if (inserted >= 65'536) {
          stop = true;
          return false;
        }
        map.code_to_cid[c] = std::min<std::uint32_t>(*cid + (c - *lo), 0xFFFF);
        ++inserted;
      }
    }
    return true;
  });
  if (map.code_to_cid.empty()) return std::nullopt;
  // A declared width wins. Otherwise codes of up to two hex digits mean one byte and longer ones
  // two; two is also used when no code text was seen.
  map.code_length = declared ? *declared : (!any_width ? 2 : (widest <= 2 ? 1 : 2));
  map.identity = false;
  return map;
}

}  // namespace pagesift::tounicode
