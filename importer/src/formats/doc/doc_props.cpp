/*
 * Decodes the property modifiers of a Word 97 document and the tables that hold them: the
 * formatted pages of character and paragraph runs, and the style sheet. walk_sprms splits a
 * modifier list into opcodes and operands, and apply_char_sprms and apply_para_sprms give them
 * effect on flags or a ParaProps. read_property_runs applies paragraph modifiers at once but
 * leaves character ones as raw bytes. read_style_sheet first reads the styles one by one and then
 * resolves each along its chain of base styles.
 */
#include "formats/doc/doc_props.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "base/log.h"
#include "package/bytes.h"
#include "text/unicode.h"

namespace folivex::formats::doc {

namespace {

using package::bytes::u16_at;
using package::bytes::u32_at;

// A view without ownership; the string must outlive it and stay unchanged meanwhile.
Bytes as_bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Calls f(opcode, operand) for each modifier that fits.
template <class F>
void walk_sprms(Bytes list, F&& f) {
  std::uint64_t p = 0;
  while (list.size() - p >= 2) {
    const std::uint16_t op = u16_at(list, p);
    const std::uint64_t rest = list.size() - p - 2;
    std::uint64_t size = 0;
    // The top three bits of the opcode give the operand size: 0x2416 >> 13 is 1, so one byte;
    // 0x840F gives 4, so two bytes; 0xD62B gives 6, a variable size read from the operand itself.
    switch (op >> 13) {
      case 0:
      case 1:
        size = 1;
        break;
      case 2:
      case 4:
      case 5:
        size = 2;
        break;
      case 3:
        size = 4;
        break;
      case 7:
        size = 3;
        break;
      default:
        if (op == 0xD608) {
          // A count of 0 has no "c - 1" bytes: the operand is the count alone.
          const std::uint16_t c = rest >= 2 ? u16_at(list, p + 2) : 0;
          // This operand has a two-byte length that counts one less than the whole operand: a
          // value of 5 means 6 bytes, the length field included.
          size = rest >= 2 ? std::max<std::uint64_t>(c, 1) + 1 : 0;
        } else {
          // Other variable operands lead with a one-byte length, which stays part of the operand.
          // If the list ends right after the opcode, the size is 0 and f gets an empty operand, so
          // callbacks have to check its size.
          size = rest >= 1 ? list[p + 2] + std::uint64_t{1} : 0;
        }
        break;
    }
    // A truncated operand ends the walk, since the start of the next modifier can't be found; the
    // modifiers before it have already been applied.
    if (size > rest) return;
    f(op, list.subspan(p + 2, size));
    p += 2 + size;
  }
}

bool flag_operand(Bytes operand) { return !operand.empty() && operand[0] != 0; }

// The operand starts with its own u16 length; byte 2 is the cell count.
void read_table_def(Bytes operand, ParaProps& props) {
  if (operand.size() < 3) return;
  const std::size_t c = operand[2];
  if (c > 63) return;
  // A row of c cells has c + 1 boundaries of two bytes. With c = 2 they fill bytes 3 to 8, and the
  // 20-byte cell records start at 9.
  const std::uint64_t bounds_end = 3 + 2 * (std::uint64_t{c} + 1);
  if (bounds_end > operand.size()) return;
  TableDef def;
  def.boundaries.reserve(c + 1);
  for (std::size_t i = 0; i <= c; ++i)
    def.boundaries.push_back(static_cast<std::int16_t>(u16_at(operand, 3 + 2 * i)));
  def.cells.resize(c);
  for (std::size_t i = 0; i < c; ++i) {
    const std::uint64_t at = bounds_end + 20 * std::uint64_t{i};
    // Cell records may be fewer than the cells; a cell without one stays unmerged.
    if (at + 2 > operand.size()) continue;
    const std::uint16_t w = u16_at(operand, at);
    CellMerge& m = def.cells[i];
    // Bits 0-1 hold the horizontal merge (1 first, 2 or 3 continued) and bits 5-6 the vertical one
    // (3 first, 1 continued). So 0x0061 starts both a horizontal and a vertical merge.
    m.h_first = (w & 3) == 1;
    m.h_cont = (w & 3) >= 2;
    m.v_first = ((w >> 5) & 3) == 3;
    m.v_cont = ((w >> 5) & 3) == 1;
  }
  // The header flag comes from a modifier of its own that may precede the definition, so it is
  // carried over before the old definition is replaced.
  def.header = props.table_def ? props.table_def->header : false;
  props.table_def = std::move(def);
}

}  // namespace

// Operands 0 and 1 set a flag outright, 0x80 takes the value in style and 0x81 its opposite.
// Because these two look at style and not at current, repeating 0x81 does not toggle back. Other
// values leave the flag as it was.
CharFlags apply_char_sprms(Bytes modifiers, CharFlags current, CharFlags style) {
  walk_sprms(modifiers, [&](std::uint16_t op, Bytes operand) {
    std::size_t k = 0;
    if (op == 0x0835)
      k = 0;
    else if (op == 0x0836)
      k = 1;
    else if (op == 0x0837)
      k = 2;
    else if (op == 0x0800)
      k = 3;
    else
      return;
    if (operand.empty()) return;
    const std::uint8_t v = operand[0];
    if (v == 0 || v == 1)
      current[k] = v == 1;
    else if (v == 0x80)
      current[k] = style[k];
    else if (v == 0x81)
      current[k] = !style[k];
  });
  return current;
}

void apply_para_sprms(Bytes modifiers, Bytes data, ParaProps& props) {
  walk_sprms(modifiers, [&](std::uint16_t op, Bytes operand) {
    const auto tri = [&] { return flag_operand(operand) ? Tri::True : Tri::False; };
    switch (op) {
      case 0x2416:
        props.in_table = tri();
        break;
      case 0x2417:
        props.row_end = tri();
        break;
      case 0x244B:
        props.inner_cell = tri();
        break;
      case 0x244C:
        props.inner_row_end = tri();
        break;
      case 0x260A:
        props.list_level = operand.empty() ? std::nullopt : std::optional<std::uint8_t>(operand[0]);
        break;
      case 0x2640:
        if (operand.empty()) break;
        // Operands 0 to 8 become outline levels 1 to 9. A larger one marks the paragraph as
        // explicitly outside the outline, which differs from Unset when properties are merged.
        if (operand[0] < 9) {
          props.outline = Tri::True;
          props.outline_level = static_cast<std::uint8_t>(operand[0] + 1);
        } else {
          props.outline = Tri::False;
        }
        break;
      case 0x840F:
      case 0x845E:
        if (operand.size() >= 2) props.left_indent = static_cast<std::int16_t>(u16_at(operand, 0));
        break;
      case 0x460B:
        props.list_instance =
            operand.size() >= 2 ? std::optional<std::uint16_t>(u16_at(operand, 0)) : std::nullopt;
        break;
      case 0x3404:
        if (props.table_def) {
          props.table_def->header = flag_operand(operand);
        } else if (flag_operand(operand)) {
          // The flag can come before any table definition, so an empty one is created to hold it;
          // a cleared flag needs none.
          props.table_def = TableDef{{}, {}, true};
        }
        break;
      case 0xD608:
        read_table_def(operand, props);
        break;
      case 0xD62B:
        // Byte 0 is the operand's length, byte 1 the cell and byte 2 its merge state: 02 01 03
        // makes cell 1 the first of a vertical merge. The cells must already exist from an earlier
        // 0xD608.
        if (operand.size() >= 3 && props.table_def && operand[1] < props.table_def->cells.size()) {
          CellMerge& m = props.table_def->cells[operand[1]];
          m.v_cont = operand[2] == 1;
          m.v_first = operand[2] == 3;
        }
        break;
      // The operand is an offset into data, where a u16 length and a further modifier list stand.
      // The nested call gets no data, so a 0x6646 inside that list does nothing and the recursion
      // stops at one level.
      case 0x6646:
        if (operand.size() >= 4 && !data.empty()) {
          const std::uint64_t o = u32_at(operand, 0);
          if (o + 2 <= data.size()) {
            const std::uint64_t k = u16_at(data, o);
            if (o + 2 + k <= data.size()) apply_para_sprms(data.subspan(o + 2, k), {}, props);
          }
        }
        break;
      case 0x6649:
        props.table_depth = operand.size() >= 4
                                ? std::optional<std::int32_t>(static_cast<std::int32_t>(u32_at(operand, 0)))
                                : std::nullopt;
        break;
      case 0x664A:
        if (operand.size() >= 4) {
          const auto d = static_cast<std::int32_t>(u32_at(operand, 0));
          // This opcode changes the depth by a signed amount, whereas 0x6649 sets it. The sum is
          // formed in 64 bits and clamped to avoid signed overflow; with no depth yet, the amount
          // itself becomes the depth.
          if (props.table_depth) {
            const std::int64_t sum = std::int64_t{*props.table_depth} + d;
            props.table_depth = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
          } else {
            props.table_depth = d;
          }
        }
        break;
      default:
        break;
    }
  });
}

void walk_modifiers(Bytes list, const std::function<void(std::uint16_t, Bytes)>& f) { walk_sprms(list, f); }

// Fields set in o win and the others keep the value of base. The outline flag and its level move
// together, and a table definition is replaced whole, header flag included.
ParaProps merge_para_props(const ParaProps& base, const ParaProps& o) {
  ParaProps r = base;
  if (o.table_def) r.table_def = o.table_def;
  if (o.table_depth) r.table_depth = o.table_depth;
  if (o.list_instance) r.list_instance = o.list_instance;
  if (o.list_level) r.list_level = o.list_level;
  if (o.outline != Tri::Unset) {
    r.outline = o.outline;
    r.outline_level = o.outline_level;
  }
  if (o.in_table != Tri::Unset) r.in_table = o.in_table;
  if (o.row_end != Tri::Unset) r.row_end = o.row_end;
  if (o.inner_cell != Tri::Unset) r.inner_cell = o.inner_cell;
  if (o.inner_row_end != Tri::Unset) r.inner_row_end = o.inner_row_end;
  if (o.left_indent) r.left_indent = o.left_indent;
  return r;
}

std::vector<PropertyRun> read_property_runs(Bytes word, Bytes table, std::size_t fib_offset, bool paragraphs,
                                            Bytes data) {
  std::vector<PropertyRun> runs;
  if (word.size() < fib_offset + 8) return runs;
  const std::uint64_t fc = u32_at(word, fib_offset);
  const std::uint64_t lcb = u32_at(word, fib_offset + 4);
  if (fc > table.size() || table.size() - fc < lcb || lcb < 8) return runs;
  const Bytes bin = table.subspan(fc, lcb);
  // The bin table holds n + 1 positions and then n page numbers, four bytes each. A length of 20
  // gives n = 2, with the page numbers at 12 and 16.
  const std::uint64_t n = (lcb - 4) / 8;
  if (n < 1) return runs;
  // Each page is read once, however often the bin table names it.
  std::unordered_set<std::uint32_t> seen;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t pn_at = 4 * (n + 1) + 4 * i;
    if (pn_at + 4 > bin.size()) continue;
    const std::uint32_t pn = u32_at(bin, pn_at) & 0x3FFFFF;
    if (!seen.insert(pn).second) continue;
    const std::uint64_t off = std::uint64_t{pn} * 512;
    if (off + 512 > word.size()) continue;
    const Bytes page = word.subspan(off, 512);
    const std::uint32_t crun = page[511];
    const std::uint64_t entry_size = paragraphs ? 13 : 1;
    // The last byte of a page is its run count. The limit of 127 keeps both positions inside the
    // page, as run 126 reads bytes 504 to 511.
    for (std::uint32_t j = 0; j < crun && j < 127; ++j) {
      const std::uint64_t entry = 4 * (std::uint64_t{crun} + 1) + entry_size * j;
      if (entry >= 511) continue;
      PropertyRun run;
      run.fc_first = u32_at(page, 4 * j);
      run.fc_limit = u32_at(page, 4 * (j + 1));
      // The entry gives the offset of the properties in units of two bytes. At 0 the run has none,
      // but it is still stored so that its range can be found.
      const std::uint64_t b2 = 2 * std::uint64_t{page[entry]};
      if (b2 != 0 && b2 < 511) {
        if (!paragraphs) {
          const std::uint64_t cb = page[b2];
          if (cb <= 511 - b2)
            run.char_modifiers.assign(reinterpret_cast<const char*>(page.data() + b2 + 1), cb);
        } else {
          const std::uint64_t cb = page[b2];
          std::uint64_t start = b2 + 1;
          // A nonzero count of 3 means 5 bytes: the style index and 3 bytes of modifiers. For a
          // zero count this subtraction wraps, but the branch below replaces it with twice the
          // next byte.
          std::uint64_t len = 2 * cb - 1;
          if (cb == 0) {
            start = b2 + 2;
            len = b2 + 1 < 512 ? 2 * std::uint64_t{page[b2 + 1]} : 0;
          }
          if (len >= 2 && start + len <= 512) {
            run.istd = u16_at(page, start);
            apply_para_sprms(page.subspan(start + 2, len - 2), data, run.para);
          }
        }
      }
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

const PropertyRun* find_run(const std::vector<PropertyRun>& runs, std::uint32_t fc) {
  // The search needs runs in ascending order of fc_first. It takes the last run that starts at or
  // before fc, and the limit check then gives null for a position in a gap. The result points into
  // the vector, so it is valid only while that stays unchanged.
  auto it = std::upper_bound(runs.begin(), runs.end(), fc,
                             [](std::uint32_t v, const PropertyRun& r) { return v < r.fc_first; });
  if (it == runs.begin()) return nullptr;
  --it;
  return fc < it->fc_limit ? &*it : nullptr;
}

namespace {

// A style as stored, before anything is inherited; a base of 0xFFF means that it has none.
struct RawStyle {
  std::string para_modifiers;  // with its leading style index
  std::string char_modifiers;
  std::uint16_t sti = 0;
  std::uint16_t base = 0xFFF;
  model::ParagraphStyleKind kind = model::kNoStyle;
};

}  // namespace

std::unordered_map<std::uint16_t, DocStyle> read_style_sheet(Bytes word, Bytes table) {
  std::unordered_map<std::uint16_t, DocStyle> out;
  if (word.size() < 170) return out;
  const std::uint64_t fc = u32_at(word, 162);
  const std::uint64_t lcb = u32_at(word, 166);
  if (fc > table.size() || table.size() - fc < lcb || lcb < 6) return out;
  const Bytes st = table.subspan(fc, lcb);
  const std::uint64_t cb_stshi = u16_at(st, 0);
  const std::uint64_t cstd = u16_at(st, 2);
  const std::uint64_t base_size = u16_at(st, 4) >= 11 ? u16_at(st, 4) : 10;
  std::unordered_map<std::uint16_t, RawStyle> raw;
  std::uint64_t pos = cb_stshi + 2;
  for (std::uint64_t i = 0; i < cstd; ++i) {
    if (pos + 2 > st.size()) break;
    const std::uint64_t cb = u16_at(st, pos);
    pos += 2;
    // An empty slot still uses up an index. Since pos moves past a record before its content is
    // checked, a rejected style does not shift the indexes or offsets of later ones.
    if (cb == 0) continue;
    if (st.size() - pos < cb) break;
    const Bytes std_ = st.subspan(pos, cb);
    pos += cb;
    if (cb < 4) continue;
    const std::uint64_t upx_count = cb >= 6 ? (u16_at(std_, 4) & 0xF) : 0;
    if (cb < base_size || cb - base_size < 2) continue;
    const std::uint64_t cch = u16_at(std_, base_size);
    std::string name;
    if (2 * cch <= cb - base_size - 2) {
      for (std::uint64_t k = 0; k < cch; ++k) {
        const char32_t u = u16_at(std_, base_size + 2 + 2 * k);
        text::append_utf8(name, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : u);
      }
    }
    RawStyle r;
    r.kind = model::classify_style_name(name);
    r.sti = u16_at(std_, 0) & 0xFFF;
    const std::uint16_t type = u16_at(std_, 2) & 0xF;
    r.base = u16_at(std_, 2) >> 4;
    // Skips the name's length, its characters and a two-byte terminator: with base_size 10 and a
    // name of 4 characters, the modifier blocks start at 22.
    std::uint64_t up = base_size + 4 + 2 * cch;
    std::vector<std::string> upx;
    bool ok = true;
    for (std::uint64_t k = 0; k < upx_count; ++k) {
      // Each block starts at an even offset counted from the start of the style, so an odd-sized
      // one is followed by a padding byte.
      up += up & 1;
      if (up + 2 > cb || u16_at(std_, up) > cb - up - 2) {
        ok = false;
        break;
      }
      const std::uint64_t len = u16_at(std_, up);
      upx.emplace_back(reinterpret_cast<const char*>(std_.data() + up + 2), len);
      up += 2 + len;
    }
    if (!ok) continue;
    // Type 1 stores paragraph modifiers first and character modifiers second; for the other types
    // the first block is read as character modifiers.
    if (type == 1) {
      if (!upx.empty()) r.para_modifiers = upx[0];
      if (upx.size() >= 2) r.char_modifiers = upx[1];
    } else if (!upx.empty()) {
      r.char_modifiers = upx[0];
    }
    raw[static_cast<std::uint16_t>(i)] = std::move(r);
  }
  for (const auto& [index, s] : raw) {
    std::vector<const RawStyle*> chain;
    std::unordered_set<std::uint16_t> visited;
    std::uint16_t current = index;
    for (;;) {
      // A repeated index would loop forever, so the chain is cut there; the styles gathered up to
      // that point are still applied.
      if (!visited.insert(current).second) {
        ostrel::base::log(ostrel::base::LogLevel::Warn, "folivex::formats::doc::stsh",
                          fmt::format("style istdBase cycle at istd {}", current));
        break;
      }
      auto it = raw.find(current);
      if (it == raw.end()) break;
      chain.push_back(&it->second);
      const std::uint16_t b = it->second.base;
      if (b == 0xFFF || b == current) break;
      current = b;
    }
    DocStyle d;
    // The chain runs from the style to its root, so it is applied backwards and nearer styles
    // override what they inherit.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const RawStyle& r = **it;
      if (r.para_modifiers.size() > 1) {
        ParaProps p;
        apply_para_sprms(as_bytes(r.para_modifiers).subspan(2), {}, p);
        d.para = merge_para_props(d.para, p);
      }
      // The inherited flags serve as both start and reference: if the base sets a flag, 0x81 in
      // the derived style clears it.
      d.flags = apply_char_sprms(as_bytes(r.char_modifiers), d.flags, d.flags);
      if (r.sti >= 1 && r.sti <= 9) d.heading = static_cast<std::uint8_t>(r.sti);
      if (r.kind != model::kNoStyle) d.kind = r.kind;
    }
    out[index] = d;
  }
  return out;
}

}  // namespace folivex::formats::doc
