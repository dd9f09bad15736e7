#include "formats/doc/doc_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <unordered_set>
#include <utility>

#include "assets/image_assets.h"
#include "base/log.h"
#include "formats/doc/doc_drawing.h"
#include "formats/doc/doc_lists.h"
#include "formats/doc/doc_props.h"
#include "formats/officeart.h"
#include "formats/part_budget.h"
#include "importer/limits.h"
#include "model/lists.h"
#include "package/bytes.h"
#include "package/compound_file.h"
#include "tables/table_builder.h"
#include "text/code_page.h"
#include "text/symbol_font.h"
#include "text/unicode.h"

namespace folivex::formats::doc {

namespace {

constexpr std::string_view kTarget = "folivex::formats::doc";
// Fields nested deeper than this are read as plain text of the field around them.
constexpr std::size_t kMaxFieldDepth = 64;

using package::bytes::u16_at;
using package::bytes::u32_at;

ImportError malformed(std::string detail) { return ImportError::malformed(std::move(detail)); }

ImportError text_budget_error() {
  return ImportError::resource_limit(
      "max_expansion_text_bytes",
      fmt::format("document text exceeds {} bytes", kImportLimits.max_expansion_text_bytes));
}

// ---------------------------------------------------------------- decoding

std::expected<DocText, ImportError> decode_pieces(Bytes word, const std::vector<Piece>& pieces,
                                                  std::uint64_t total) {
  DocText text;
  const std::size_t expected = static_cast<std::size_t>(std::min<std::uint64_t>(total, word.size()));
  text.chars.reserve(expected);
  text.fc.reserve(expected);
  text.cp.reserve(expected);
  text.piece.reserve(expected);
  std::uint64_t cp = 0;
  std::uint64_t budget = 0;
  auto push = [&](char32_t c, std::uint64_t fc, std::uint32_t piece) -> bool {
    budget += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (budget > kImportLimits.max_expansion_text_bytes) return false;
    text.chars.push_back(c);
    text.fc.push_back(static_cast<std::uint32_t>(fc));
    text.cp.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(cp, 0xFFFFFFFFu)));
    text.piece.push_back(piece);
    return true;
  };
  for (std::size_t i = 0; i < pieces.size() && cp < total; ++i) {
    const Piece& p = pieces[i];
    std::uint64_t len = p.cp_limit > p.cp_first ? p.cp_limit - p.cp_first : 0;
    len = std::min(len, total - cp);
    const std::uint64_t need = p.compressed ? std::uint64_t{p.fc} + len : std::uint64_t{p.fc} + 2 * len;
    if (need > word.size()) continue;
    const auto piece = static_cast<std::uint32_t>(i);
    if (p.compressed) {
      // Compressed text is code page 1252 by the file format's definition,
      // whatever the document's language.
      static const std::array<char32_t, 256> kCp1252 = [] {
        std::array<char32_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
          const char byte = static_cast<char>(b);
          const std::string u = text::decode_code_page({&byte, 1}, 1252);
          std::size_t pos = 0;
          t[b] = u.empty() ? U'\uFFFD' : text::next_char(u, pos);
        }
        return t;
      }();
      for (std::uint64_t k = 0; k < len; ++k) {
        if (!push(kCp1252[word[p.fc + k]], p.fc + k, piece)) return std::unexpected(text_budget_error());
        ++cp;
      }
    } else {
      for (std::uint64_t k = 0; k < len; ++k) {
        const std::uint64_t at = p.fc + 2 * k;
        const char32_t u = u16_at(word, at);
        char32_t c = u;
        bool pair = false;
        if (u >= 0xD800 && u <= 0xDBFF) {
          const char32_t lo = k + 1 < len ? u16_at(word, at + 2) : 0;
          if (lo >= 0xDC00 && lo <= 0xDFFF) {
            c = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            pair = true;
          } else {
            c = U'\uFFFD';
          }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
          c = U'\uFFFD';
        }
        if (!push(c, at, piece)) return std::unexpected(text_budget_error());
        if (pair) {
          ++k;
          cp += 2;
        } else {
          ++cp;
        }
      }
    }
  }
  return text;
}

// ---------------------------------------------------------------- conversion

struct FieldFrame {
  std::string instruction;
  model::Inlines result;
  bool in_result = false;
};

// The arguments of the first parenthesised list at or after `at`, split at
// its top-level commas; a backslash makes the next character literal (and
// stays, for eq_text to remove).
std::vector<std::string> eq_arguments(std::string_view s, std::size_t at) {
  std::vector<std::string> args;
  at = s.find('(', at);
  if (at == std::string_view::npos) return args;
  std::size_t depth = 0;
  std::string cur;
  for (std::size_t i = at; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\' && i + 1 < s.size() && std::string_view(",()\\").find(s[i + 1]) != std::string_view::npos) {
      cur += c;
      cur += s[++i];
      continue;
    }
    if (c == '(') {
      if (depth++ > 0) cur += c;
    } else if (c == ')') {
      if (--depth == 0) {
        args.push_back(std::move(cur));
        return args;
      }
      cur += c;
    } else if (c == ',' && depth == 1) {
      args.push_back(std::exchange(cur, {}));
    } else {
      cur += c;
    }
  }
  return {};
}

// The text of an EQ argument: a raised or lowered "\s\up n(text)" gives its text.
std::string eq_text(std::string_view arg) {
  std::string inner;
  if (const std::size_t s = arg.find("\\s"); s != std::string_view::npos) {
    if (std::vector<std::string> args = eq_arguments(arg, s); args.size() == 1) {
      inner = std::move(args[0]);
      arg = inner;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    if (arg[i] == '\\' && i + 1 < arg.size()) ++i;
    out += arg[i];
  }
  return out;
}

// A phonetic guide, which Word writes as an overstrike EQ field of the
// raised reading over the base text: the base followed by its reading.
std::optional<std::string> phonetic_guide(std::string_view instruction) {
  const std::size_t start = instruction.find_first_not_of(' ');
  if (start == std::string_view::npos || instruction.size() - start < 2 ||
      (instruction[start] | 0x20) != 'e' || (instruction[start + 1] | 0x20) != 'q')
    return std::nullopt;
  const std::size_t o = instruction.find("\\o", start);
  if (o == std::string_view::npos) return std::nullopt;
  const std::vector<std::string> args = eq_arguments(instruction, o);
  if (args.size() != 2 || args[0].find("\\up") == std::string::npos) return std::nullopt;
  const std::string reading(text::trim(eq_text(args[0])));
  const std::string base(text::trim(eq_text(args[1])));
  if (base.empty()) return std::nullopt;
  if (reading.empty()) return base;
  return base + " (" + reading + ")";
}

// A paragraph's text, or the blocks shown between its parts.
struct Segment {
  model::Inlines inlines;
  model::Blocks blocks;
  bool is_blocks = false;
};
using Segments = std::vector<Segment>;

bool segments_blank(const Segments& segs) {
  return std::all_of(segs.begin(), segs.end(),
                     [](const Segment& s) { return s.is_blocks || model::inlines_blank(s.inlines); });
}

// Each part in order: text that is not blank as a paragraph, blocks as they are.
void append_segments(Segments segs, model::Blocks& out) {
  for (Segment& s : segs) {
    if (s.is_blocks) {
      for (model::Block& b : s.blocks) out.push_back(std::move(b));
    } else if (!model::inlines_blank(s.inlines)) {
      out.push_back(model::paragraph(std::move(s.inlines)));
    }
  }
}

class InlineBuilder {
 public:
  void add_char(char32_t c) { text::append_utf8(pending_, c); }
  void set_flags(const CharFlags& f) {
    // Compared as one word: this runs for every character.
    if (std::bit_cast<std::uint32_t>(f) == std::bit_cast<std::uint32_t>(flags_)) return;
    flush_run();
    flags_ = f;
  }
  void flush_run() {
    if (pending_.empty()) return;
    std::string t = model::sanitize_text(std::exchange(pending_, {}));
    if (t.empty()) return;
    place_text(std::move(t));
  }
  void push_inline(model::Inline inl) {
    flush_run();
    place(std::move(inl));
  }
  void begin_field() {
    flush_run();
    if (fields_.size() >= kMaxFieldDepth) {
      ++overflow_;
      return;
    }
    fields_.emplace_back();
  }
  void separate_field() {
    flush_run();
    if (overflow_ == 0 && !fields_.empty()) fields_.back().in_result = true;
  }
  void end_field() {
    flush_run();
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (fields_.empty()) return;
    FieldFrame f = std::move(fields_.back());
    fields_.pop_back();
    if (auto ruby = phonetic_guide(f.instruction)) {
      place_text(std::move(*ruby));
      return;
    }
    for (model::Inline& inl : model::parse_field_instruction(f.instruction, std::move(f.result)))
      place(std::move(inl));
  }
  bool in_instruction() const { return overflow_ > 0 || (!fields_.empty() && !fields_.back().in_result); }
  // Blocks shown at this place of the paragraph (a text box at its anchor);
  // inside a field they follow the paragraph's text.
  void push_blocks(model::Blocks blocks) {
    flush_run();
    boxes_.push_back({fields_.empty() ? inlines_.size() : SIZE_MAX, std::move(blocks)});
  }
  // The paragraph's text, split where blocks were pushed.
  Segments finish_segments() {
    model::Inlines inl = finish();
    Segments out;
    if (boxes_.empty()) {
      out.push_back({std::move(inl), {}});
      return out;
    }
    std::size_t taken = 0;
    for (auto& [at, blocks] : std::exchange(boxes_, {})) {
      const std::size_t cut = std::clamp(at, taken, inl.size());
      if (cut > taken || out.empty())
        out.push_back(
            {model::Inlines(std::make_move_iterator(inl.begin() + static_cast<std::ptrdiff_t>(taken)),
                            std::make_move_iterator(inl.begin() + static_cast<std::ptrdiff_t>(cut))),
             {}});
      taken = cut;
      out.push_back({{}, std::move(blocks), true});
    }
    out.push_back({model::Inlines(std::make_move_iterator(inl.begin() + static_cast<std::ptrdiff_t>(taken)),
                                  std::make_move_iterator(inl.end())),
                   {}});
    return out;
  }
  model::Inlines finish() {
    flush_run();
    while (!fields_.empty()) end_field();
    overflow_ = 0;
    flags_ = {};
    return std::exchange(inlines_, {});
  }

 private:
  void place_text(std::string t) {
    if (!fields_.empty() && !fields_.back().in_result) {
      fields_.back().instruction += t;
      return;
    }
    place(model::Text{std::move(t), model::tri(flags_[0]), model::tri(flags_[1]), model::tri(flags_[2]),
                      model::kOff});
  }
  void place(model::Inline inl) {
    if (fields_.empty()) {
      inlines_.push_back(std::move(inl));
    } else if (fields_.back().in_result) {
      fields_.back().result.push_back(std::move(inl));
    } else if (const auto* t = inl.get_if<model::Text>()) {
      fields_.back().instruction += t->text;
    }
  }

  std::string pending_;
  std::vector<FieldFrame> fields_;
  std::size_t overflow_ = 0;
  CharFlags flags_{};
  model::Inlines inlines_;
  std::vector<std::pair<std::size_t, model::Blocks>> boxes_;
};

struct DocContext {
  const DocText& text;
  const std::vector<Piece>& pieces;
  const std::vector<std::string>& modifiers;
  Bytes data;
  std::vector<PropertyRun> char_runs;
  std::vector<PropertyRun> para_runs;
  std::unordered_map<std::uint16_t, DocStyle> styles;
  ListInstances lists;
  std::unordered_map<std::size_t, std::string> note_refs;
  // Shared by the main text and the note bodies.
  ListCounters counters;
  assets::AssetStore assets;
  std::vector<std::string> fonts;  // names by font number
  DrawingPictures drawing;
  Bytes word;
  Bytes table;
  // Blip store entry to its asset; none for an entry without a picture.
  std::unordered_map<std::uint32_t, std::optional<assets::AssetRef>> shape_assets;
  // Where the text-box story starts, and the boxes already shown.
  std::uint64_t box_base = 0;
  std::unordered_set<std::uint32_t> boxes_shown;
  // Characters converted: note and box ranges may overlap, so they are charged to the text budget.
  std::uint64_t converted = 0;
};

// The index of the first character at or after character position `cp`.
std::size_t index_of_cp(const DocText& text, std::uint64_t cp) {
  return static_cast<std::size_t>(
      std::lower_bound(text.cp.begin(), text.cp.end(), std::min<std::uint64_t>(cp, 0xFFFFFFFFu)) -
      text.cp.begin());
}

// Characters of [first, end) that a reader sees: not the marks and control
// characters of the story, nor the instruction text of a field.
bool story_shows_text(const DocText& text, std::size_t first, std::size_t end) {
  end = std::min(end, text.chars.size());
  std::vector<bool> instruction;  // per open field: still before its separator
  for (std::size_t i = first; i < end; ++i) {
    const char32_t c = text.chars[i];
    if (c == 0x13) {
      instruction.push_back(true);
    } else if (c == 0x14) {
      if (!instruction.empty()) instruction.back() = false;
    } else if (c == 0x15) {
      if (!instruction.empty()) instruction.pop_back();
    } else if (c > 0x20 && c != 0xA0 && (instruction.empty() || !instruction.back())) {
      return true;
    }
  }
  return false;
}

Bytes modifier_bytes(const DocContext& ctx, std::size_t i) {
  const Piece& p = ctx.pieces[ctx.text.piece[i]];
  if (!p.has_modifiers) return {};
  const std::string& m = ctx.modifiers[p.modifier_index];
  return {reinterpret_cast<const std::uint8_t*>(m.data()), m.size()};
}

Bytes as_bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

const DocStyle& style_of(const DocContext& ctx, std::uint16_t istd) {
  static const DocStyle kDefault{};
  auto it = ctx.styles.find(istd);
  return it == ctx.styles.end() ? kDefault : it->second;
}

// The flags depend only on the two runs and the piece, so consecutive
// characters of one run reuse them.
struct FlagsCache {
  const PropertyRun* para = nullptr;
  const PropertyRun* chr = nullptr;
  std::uint32_t piece = 0;
  CharFlags flags{};
  bool valid = false;
};

CharFlags char_flags_at(const DocContext& ctx, std::size_t i, FlagsCache& cache) {
  const std::uint32_t fc = ctx.text.fc[i];
  const PropertyRun* para = find_run(ctx.para_runs, fc);
  const PropertyRun* chr = find_run(ctx.char_runs, fc);
  if (cache.valid && cache.para == para && cache.chr == chr && cache.piece == ctx.text.piece[i])
    return cache.flags;
  std::uint16_t istd = para ? para->istd : 0;
  const Bytes mods = chr ? as_bytes(chr->char_modifiers) : Bytes{};
  // A character style named in the run replaces the paragraph's style.
  walk_modifiers(mods, [&](std::uint16_t op, Bytes operand) {
    if (op == 0x4A30 && operand.size() == 2)
      istd = static_cast<std::uint16_t>(operand[0] | (operand[1] << 8));
  });
  const CharFlags style = style_of(ctx, istd).flags;
  CharFlags flags = apply_char_sprms(mods, style, style);
  if (Bytes piece = modifier_bytes(ctx, i); !piece.empty()) flags = apply_char_sprms(piece, flags, style);
  cache = {para, chr, ctx.text.piece[i], flags, true};
  return flags;
}

struct ParaAt {
  ParaProps props;
  std::uint16_t istd = 0;
};

ParaAt para_at(const DocContext& ctx, std::size_t i) {
  const PropertyRun* run = find_run(ctx.para_runs, ctx.text.fc[i]);
  ParaAt r;
  r.istd = run ? run->istd : 0;
  r.props = merge_para_props(style_of(ctx, r.istd).para, run ? run->para : ParaProps{});
  if (Bytes piece = modifier_bytes(ctx, i); !piece.empty()) {
    ParaProps p;
    apply_para_sprms(piece, {}, p);
    r.props = merge_para_props(r.props, p);
  }
  return r;
}

// The first supported picture below [begin, end) of the Data stream; the
// walk keeps its own bounded stack of ranges.
std::optional<assets::BlipPicture> find_blip(Bytes data, std::uint64_t begin, std::uint64_t end) {
  struct Range {
    std::uint64_t s, e;
  };
  std::vector<Range> stack{{begin, end}};
  std::size_t records = 0;
  while (!stack.empty()) {
    Range& top = stack.back();
    if (top.e <= top.s || top.e - top.s < 8 || u32_at(data, top.s + 4) > top.e - top.s - 8) {
      stack.pop_back();
      continue;
    }
    const std::uint16_t ver_inst = u16_at(data, top.s);
    const std::uint16_t type = u16_at(data, top.s + 2);
    const std::uint64_t body = top.s + 8;
    const std::uint64_t body_end = body + u32_at(data, top.s + 4);
    top.s = body_end;
    if (++records > 10000 || stack.size() > 16) return std::nullopt;
    if (auto img = assets::blip_image(ver_inst, type, data.subspan(body, body_end - body))) return img;
    if (type == officeart::kFbse) {
      if (body_end - body > 33) {
        const std::uint64_t start = body + 36 + data[body + 33];
        if (start < body_end) stack.push_back({start, body_end});
      }
    } else if ((ver_inst & 0xF) == 0xF) {
      stack.push_back({body, body_end});
    }
  }
  return std::nullopt;
}

struct TableRowState {
  std::vector<model::Blocks> cells;
  std::optional<TableDef> def;
};

class Converter {
 public:
  // A text box's own text never shows further boxes.
  explicit Converter(DocContext& ctx, bool show_boxes = true) : ctx_(ctx), show_boxes_(show_boxes) {}

  std::expected<model::Blocks, ImportError> convert_range(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const char32_t c = ctx_.text.chars[i];
      if (auto ref = ctx_.note_refs.find(i); ref != ctx_.note_refs.end()) {
        b_.push_inline(model::NoteRef{ref->second});
        continue;
      }
      // A tracked deletion is left out: a deleted paragraph mark joins its
      // text to the next paragraph. Cell marks keep the table's shape; a row
      // whose text is all deleted is left out when it ends.
      flags_ = char_flags_at(ctx_, i, flags_cache_);
      if (flags_[3]) {
        row_deleted_ = true;
        if (c != 0x07) continue;
      } else if (c != 0x07 && c != 0x0D) {
        row_kept_ = true;
      }
      switch (c) {
        case 0x01:
          if (auto r = picture(i); !r) return std::unexpected(r.error());
          break;
        case 0x07:
        case 0x0C:
        case 0x0D:
        case 0x0E:
          if (auto r = paragraph_mark(c, i); !r) return std::unexpected(r.error());
          break;
        case 0x08:
          if (auto r = floating_picture(i); !r) return std::unexpected(r.error());
          break;
        case 0x0B:
          b_.push_inline(model::LineBreak{});
          break;
        case 0x13:
          b_.begin_field();
          break;
        case 0x14:
          b_.separate_field();
          break;
        case 0x15:
          b_.end_field();
          break;
        case 0x1E:
          append(U'-');
          break;
        case 0x09:
        case 0xA0:
          append(U' ');
          break;
        default:
          if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) break;
          if (c == U'(') {
            if (auto symbol = symbol_at(i)) {
              append(*symbol);
              break;
            }
          }
          append(c);
          break;
      }
    }
    Segments rest = b_.finish_segments();
    model::flush_styled_run(cell_acc_, cell_);
    if (auto r = close_table(); !r) return std::unexpected(r.error());
    if (rest.size() > 1 || !segments_blank(rest)) {
      model::flush_styled_run(acc_, out_);
      flush_items();
      append_segments(std::move(rest), out_);
    }
    model::flush_styled_run(acc_, out_);
    flush_items();
    return std::move(out_);
  }

 private:
  void append(char32_t c) {
    b_.set_flags(flags_);
    b_.add_char(c);
  }

  // Insert Symbol writes "(" in place of the character; its run names the font and the code.
  std::optional<char32_t> symbol_at(std::size_t i) const {
    std::optional<char32_t> out;
    auto look = [&](Bytes modifiers) {
      walk_modifiers(modifiers, [&](std::uint16_t op, Bytes operand) {
        if (op != 0x6A09 || operand.size() != 4) return;
        const std::uint16_t font = u16_at(operand, 0);
        const std::string_view name = font < ctx_.fonts.size() ? ctx_.fonts[font] : std::string_view();
        out = text::symbol_font_char(name, u16_at(operand, 2));
      });
    };
    if (const PropertyRun* run = find_run(ctx_.char_runs, ctx_.text.fc[i]))
      look(as_bytes(run->char_modifiers));
    look(modifier_bytes(ctx_, i));
    return out;
  }

  // The list of the pending item that a new item at `level` follows, past
  // the deeper items between them; none when a shallower item comes first.
  struct ItemList {
    std::uint16_t number = 0;
    const ListInstance* instance = nullptr;  // none for a substitute
  };
  ItemList previous_item_list(std::uint64_t level) const {
    for (std::size_t j = items_.size(); j-- > 0;) {
      if (items_[j].continuation || items_[j].level > level) continue;
      return items_[j].level == level ? item_lists_[j] : ItemList{};
    }
    return {};
  }

  // A floating shape's anchor shows the picture of its shape, once per
  // entry of the drawing's blip store however many shapes show it.
  std::expected<void, ImportError> floating_picture(std::size_t i) {
    if (b_.in_instruction()) return {};
    if (auto r = text_boxes(i); !r) return r;
    const auto anchor = ctx_.drawing.anchors.find(ctx_.text.cp[i]);
    if (anchor == ctx_.drawing.anchors.end()) return {};
    // Each entry is decoded once, however many anchors show it.
    auto [known, fresh] = ctx_.shape_assets.try_emplace(anchor->second);
    if (fresh) {
      auto img = drawing_picture(ctx_.drawing, ctx_.word, ctx_.table, anchor->second);
      if (!img) {
        ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget, "skipping shape with no supported picture");
        return {};
      }
      auto ref = ctx_.assets.register_asset(
          std::string(img->mime), fmt::format("data/shape{}.{}", anchor->second, img->extension), img->bytes);
      if (!ref) return std::unexpected(ref.error());
      known->second = std::move(*ref);
    }
    if (known->second) b_.push_inline(model::Image::from_asset("", *known->second));
    return {};
  }

  // The text boxes a shape anchor shows, each box once in the document.
  std::expected<void, ImportError> text_boxes(std::size_t i) {
    if (!show_boxes_) return {};
    const auto boxes = ctx_.drawing.boxes.find(ctx_.text.cp[i]);
    if (boxes == ctx_.drawing.boxes.end()) return {};
    for (const DrawingPictures::Box& box : boxes->second) {
      if (!ctx_.boxes_shown.insert(box.first).second) continue;
      const std::size_t first = index_of_cp(ctx_.text, ctx_.box_base + box.first);
      const std::size_t end = index_of_cp(ctx_.text, ctx_.box_base + box.limit);
      if (first >= end) continue;
      ctx_.converted += end - first;
      if (ctx_.converted > kImportLimits.max_expansion_text_bytes)
        return std::unexpected(text_budget_error());
      auto blocks = Converter(ctx_, false).convert_range(first, end);
      if (!blocks) return std::unexpected(blocks.error());
      b_.push_blocks(std::move(*blocks));
    }
    return {};
  }

  // A paragraph's left indent (twips): its own or its style's, else its
  // list level's.
  std::optional<std::int32_t> paragraph_indent(const ParaProps& p) const {
    if (p.left_indent) return p.left_indent;
    const std::optional<std::uint16_t> n = list_instance(p);
    if (!n) return std::nullopt;
    auto it = ctx_.lists.find(*n);
    if (it == ctx_.lists.end()) return std::nullopt;
    return it->second.level(std::min<std::uint64_t>(p.list_level.value_or(0), 8)).indent;
  }

  // An unmarked paragraph right after a list item, indented at least as far
  // as the item's text, is more of that item: a paragraph of a list level
  // that shows no marker, or one of no list at all. The level is that of the
  // last item not indented further than the paragraph.
  std::optional<std::uint64_t> continued_level(const ParaProps& p, const DocStyle& style) const {
    if (items_.empty() || style.heading || p.outline == Tri::True) return std::nullopt;
    if (const std::optional<std::uint16_t> n = list_instance(p)) {
      auto it = ctx_.lists.find(*n);
      if (it == ctx_.lists.end() ||
          !it->second.level(std::min<std::uint64_t>(p.list_level.value_or(0), 8)).blank)
        return std::nullopt;
    }
    const std::optional<std::int32_t> indent = paragraph_indent(p);
    if (!indent || *indent <= 0) return std::nullopt;
    for (std::size_t j = items_.size(); j-- > 0;) {
      if (items_[j].continuation) continue;
      if (item_indents_[j] && *item_indents_[j] <= *indent) return items_[j].level;
      if (!item_indents_[j]) return std::nullopt;
    }
    return std::nullopt;
  }

  void push_continuation(std::uint64_t level, model::ParagraphStyleKind kind, Segments segs) {
    model::PendingListItem item;
    item.continuation = true;
    item.level = level;
    if (kind == model::kCodeStyle || kind == model::kQuoteStyle) {
      // Code keeps its lines and indentation, and quotes stay quotes, as
      // outside a list.
      model::StyleRunAccumulator run;
      for (Segment& s : segs) {
        if (!s.is_blocks) {
          model::push_styled_paragraph(run, kind, std::move(s.inlines), item.blocks);
          continue;
        }
        model::flush_styled_run(run, item.blocks);
        for (model::Block& b : s.blocks) item.blocks.push_back(std::move(b));
      }
      model::flush_styled_run(run, item.blocks);
    } else {
      append_segments(std::move(segs), item.blocks);
    }
    items_.push_back(std::move(item));
    item_lists_.push_back({});
    item_indents_.push_back(std::nullopt);
  }

  void flush_items() {
    item_lists_.clear();
    item_indents_.clear();
    if (items_.empty()) return;
    for (model::Block& b : model::build_list_blocks(std::exchange(items_, {}))) out_.push_back(std::move(b));
  }

  std::expected<void, ImportError> picture(std::size_t i) {
    // A picture inside a field instruction never shows, so it is not stored.
    if (b_.in_instruction()) return {};
    const PropertyRun* run = find_run(ctx_.char_runs, ctx_.text.fc[i]);
    if (!run || run->char_modifiers.size() < 2) return {};
    std::optional<std::uint64_t> loc;
    walk_modifiers(as_bytes(run->char_modifiers), [&](std::uint16_t op, Bytes operand) {
      if (op == 0x6A03 && operand.size() == 4) loc = u32_at(operand, 0);
    });
    const Bytes data = ctx_.data;
    if (!loc || *loc > data.size() || data.size() - *loc < 6) return {};
    const std::uint64_t lcb = u32_at(data, *loc);
    if (lcb > data.size() - *loc) {
      ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget,
                        "picture data out of bounds in the Data stream");
      return {};
    }
    std::uint64_t header = std::min<std::uint64_t>(u16_at(data, *loc + 4), lcb);
    // A linked picture (mapping mode 0x66) names its file before the drawing records.
    if (header == 68 && u16_at(data, *loc + 6) == 0x66 && lcb > header)
      header = std::min<std::uint64_t>(header + 1 + data[*loc + header], lcb);
    auto img = find_blip(data, *loc + header, *loc + lcb);
    if (!img) {
      ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget,
                        "skipping picture with no supported blip payload");
      return {};
    }
    auto ref = ctx_.assets.register_asset(std::string(img->mime),
                                          fmt::format("data/pic{}.{}", *loc, img->extension), img->bytes);
    if (!ref) return std::unexpected(ref.error());
    b_.push_inline(model::Image::from_asset("", *ref));
    return {};
  }

  void push_cell_paragraph(std::uint16_t istd, model::Inlines inl) {
    const DocStyle& style = style_of(ctx_, istd);
    if (style.kind == model::kQuoteStyle || style.kind == model::kCodeStyle) {
      model::push_styled_paragraph(cell_acc_, style.kind, std::move(inl), cell_);
      return;
    }
    model::flush_styled_run(cell_acc_, cell_);
    if (!model::inlines_blank(inl)) cell_.push_back(model::paragraph(std::move(inl)));
  }

  void push_cell_segments(std::uint16_t istd, Segments segs) {
    for (Segment& s : segs) {
      if (!s.is_blocks) {
        push_cell_paragraph(istd, std::move(s.inlines));
        continue;
      }
      model::flush_styled_run(cell_acc_, cell_);
      for (model::Block& b : s.blocks) cell_.push_back(std::move(b));
    }
  }

  void table_paragraph(char32_t m, const ParaAt& p, Segments segs) {
    model::flush_styled_run(acc_, out_);
    flush_items();
    const ParaProps& pp = p.props;
    if ((pp.table_depth && *pp.table_depth > 1) || pp.inner_cell == Tri::True ||
        pp.inner_row_end == Tri::True || m != 0x07) {
      push_cell_segments(p.istd, std::move(segs));
      return;
    }
    if (pp.row_end != Tri::True) {
      push_cell_segments(p.istd, std::move(segs));
      model::flush_styled_run(cell_acc_, cell_);
      row_.push_back(std::exchange(cell_, {}));
      return;
    }
    model::flush_styled_run(cell_acc_, cell_);
    const bool deleted = row_deleted_ && !row_kept_;
    row_deleted_ = row_kept_ = false;
    if (deleted) {
      row_.clear();
      return;
    }
    if (!row_.empty()) rows_.push_back({std::exchange(row_, {}), pp.table_def});
  }

  std::expected<void, ImportError> close_table() {
    model::flush_styled_run(cell_acc_, cell_);
    if (!cell_.empty()) row_.push_back(std::exchange(cell_, {}));
    if (!row_.empty()) rows_.push_back({std::exchange(row_, {}), std::nullopt});
    if (rows_.empty()) return {};
    std::vector<tables::BoundaryRow> rows;
    rows.reserve(rows_.size());
    for (TableRowState& r : std::exchange(rows_, {})) {
      tables::BoundaryRow row;
      row.header = r.def && r.def->header;
      for (std::size_t i = 0; i < r.cells.size(); ++i) {
        tables::BoundaryCell cell;
        cell.blocks = std::move(r.cells[i]);
        cell.right_edge = r.def && i + 1 < r.def->boundaries.size() ? std::int64_t{r.def->boundaries[i + 1]}
                                                                    : 1000 * static_cast<std::int64_t>(i + 1);
        if (r.def && i < r.def->cells.size()) {
          const CellMerge& mg = r.def->cells[i];
          cell.h_merge_first = mg.h_first;
          cell.h_merge_cont = mg.h_cont;
          cell.v_merge_first = mg.v_first;
          cell.v_merge_cont = mg.v_cont;
        }
        row.cells.push_back(std::move(cell));
      }
      rows.push_back(std::move(row));
    }
    auto table = tables::assemble_row_table(std::move(rows));
    if (!table) return std::unexpected(table.error());
    if (*table) out_.push_back(std::move(**table));
    return {};
  }

  // The list instance a paragraph names, when it names one.
  std::optional<std::uint16_t> list_instance(const ParaProps& p) const {
    if (!p.list_instance || *p.list_instance == 0 || *p.list_instance == 0xF801) return std::nullopt;
    return p.list_instance;
  }

  std::expected<void, ImportError> paragraph_mark(char32_t m, std::size_t i) {
    const ParaAt p = para_at(ctx_, i);
    Segments segs = b_.finish_segments();
    if (m == 0x07 || p.props.in_table == Tri::True) {
      table_paragraph(m, p, std::move(segs));
      return {};
    }
    row_deleted_ = row_kept_ = false;
    if (auto r = close_table(); !r) return r;
    const DocStyle& style = style_of(ctx_, p.istd);
    if (!segments_blank(segs)) {
      if (const auto level = continued_level(p.props, style)) {
        push_continuation(*level, style.kind, std::move(segs));
        return {};
      }
    }
    if (style.kind == model::kQuoteStyle || style.kind == model::kCodeStyle) {
      flush_items();
      for (Segment& s : segs) {
        if (!s.is_blocks) {
          model::push_styled_paragraph(acc_, style.kind, std::move(s.inlines), out_);
          continue;
        }
        model::flush_styled_run(acc_, out_);
        for (model::Block& b : s.blocks) out_.push_back(std::move(b));
      }
      return {};
    }
    if (segments_blank(segs)) {
      model::flush_styled_run(acc_, out_);
      flush_items();
      append_segments(std::move(segs), out_);
      return {};
    }
    // The paragraph's own text is its first part that is not blank.
    Segment& main = *std::find_if(segs.begin(), segs.end(), [](const Segment& s) {
      return !s.is_blocks && !model::inlines_blank(s.inlines);
    });
    model::Inlines& inl = main.inlines;
    const std::uint64_t level = p.props.list_level.value_or(0);
    const std::optional<std::uint16_t> n = list_instance(p.props);
    std::optional<std::uint8_t> heading = style.heading;
    if (!heading && p.props.outline == Tri::True) heading = p.props.outline_level;
    if (heading) {
      model::flush_styled_run(acc_, out_);
      flush_items();
      model::clear_inline_styles(inl, {style.flags[0], style.flags[1], style.flags[2]});
      if (n) {
        if (auto it = ctx_.lists.find(*n); it != ctx_.lists.end()) {
          const std::uint8_t st = it->second.level(std::min<std::uint64_t>(level, 8)).style;
          if (st != model::kBullet && st != kNoNumber) {
            ListNumber num = next_list_number(ctx_.counters, *n, it->second, level);
            std::string prefix = num.marker ? *num.marker : model::list_marker(st, num.number);
            inl.insert(inl.begin(), model::plain(prefix + " "));
          }
        }
      }
      for (Segment& s : segs) {
        if (&s == &main) {
          out_.push_back(model::Heading{std::move(inl), std::nullopt, *heading});
        } else {
          append_segments({std::move(s)}, out_);
        }
      }
      return {};
    }
    if (n) {
      // A missing instance reads as a bullet list of its own.
      const ListInstance substitute = ListInstance::empty(~static_cast<std::uint32_t>(*n));
      const ListInstance* inst = &substitute;
      if (auto it = ctx_.lists.find(*n); it != ctx_.lists.end()) inst = &it->second;
      const std::uint8_t st = inst->level(std::min<std::uint64_t>(level, 8)).style;
      // A level that shows no marker, with no item to go on with, holds
      // plain paragraphs.
      if (st != kNoNumber && !inst->level(std::min<std::uint64_t>(level, 8)).blank) {
        ListNumber num;
        if (st != model::kBullet) {
          if (const ItemList previous = previous_item_list(level); previous.instance)
            join_restart_copy(ctx_.counters, previous.number, *previous.instance, *n, *inst, level);
          num = next_list_number(ctx_.counters, *n, *inst, level);
        }
        model::flush_styled_run(acc_, out_);
        model::PendingListItem item;
        append_segments(std::move(segs), item.blocks);
        item.label = std::move(num.marker);
        item.list_id = ctx_.counters.counting_list(inst->list_id);
        item.style = st;
        item.level = level;
        item.number = num.number;
        items_.push_back(std::move(item));
        item_lists_.push_back({*n, inst == &substitute ? nullptr : inst});
        item_indents_.push_back(paragraph_indent(p.props));
        return {};
      }
    }
    model::flush_styled_run(acc_, out_);
    flush_items();
    append_segments(std::move(segs), out_);
    return {};
  }

  DocContext& ctx_;
  bool show_boxes_ = true;
  // Whether the table row being read has deleted and kept text.
  bool row_deleted_ = false;
  bool row_kept_ = false;
  FlagsCache flags_cache_;
  CharFlags flags_{};  // of the character being read
  InlineBuilder b_;
  model::Blocks out_;
  std::vector<model::PendingListItem> items_;
  std::vector<ItemList> item_lists_;                       // beside items_
  std::vector<std::optional<std::int32_t>> item_indents_;  // beside items_
  model::StyleRunAccumulator acc_;
  std::vector<TableRowState> rows_;
  std::vector<model::Blocks> row_;
  model::Blocks cell_;
  model::StyleRunAccumulator cell_acc_;
};

// The n + 1 character positions of a PLC whose elements have `element_size` bytes.
std::vector<std::uint32_t> read_plc_positions(Bytes word, Bytes table, std::size_t fib_offset,
                                              std::uint64_t element_size) {
  std::vector<std::uint32_t> out;
  if (word.size() < fib_offset + 8) return out;
  const std::uint64_t fc = u32_at(word, fib_offset);
  const std::uint64_t lcb = u32_at(word, fib_offset + 4);
  if (fc > table.size() || table.size() - fc < lcb || lcb < 8) return out;
  const std::uint64_t n = element_size == 0 ? lcb / 4 - 1 : (lcb - 4) / (element_size + 4);
  for (std::uint64_t i = 0; i <= n; ++i) out.push_back(u32_at(table, fc + 4 * i));
  return out;
}

// The font names of the SttbfFfn, by font number; empty where unreadable.
std::vector<std::string> read_font_names(Bytes word, Bytes table) {
  std::vector<std::string> names;
  if (word.size() < 282) return names;
  const std::uint64_t fc = u32_at(word, 274);
  const std::uint64_t lcb = u32_at(word, 278);
  if (lcb < 4 || fc > table.size() || table.size() - fc < lcb) return names;
  const Bytes sttb = table.subspan(fc, lcb);
  const std::uint16_t count = u16_at(sttb, 0);
  std::uint64_t at = 4;
  for (std::uint16_t i = 0; i < count && at < sttb.size(); ++i) {
    const std::uint64_t size = sttb[at];
    const std::uint64_t end = std::min<std::uint64_t>(at + 1 + size, sttb.size());
    std::string name;
    // The name (UTF-16, ended by a zero) follows 39 bytes of font properties.
    for (std::uint64_t p = at + 40; p + 1 < end; p += 2) {
      const char16_t u = u16_at(sttb, p);
      if (u == 0) break;
      text::append_utf8(name, u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : char32_t{u});
    }
    names.push_back(std::move(name));
    at = end;
  }
  return names;
}

ImportError word95_unsupported() {
  return ImportError::unsupported("Word 6.0/95 documents are not supported");
}

std::optional<std::vector<std::uint8_t>> table_stream(const package::cfb::CompoundFile& cf, bool one_table) {
  for (std::string_view name : {one_table ? "1Table" : "0Table", one_table ? "0Table" : "1Table"}) {
    if (auto s = package::cfb::read_cfb_stream(cf, name)) return std::move(*s);
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<Piece>, ImportError> parse_piece_table(Bytes plc,
                                                                 std::vector<std::string>& modifiers) {
  const std::uint64_t m = plc.size();
  if (m < 16) return std::unexpected(malformed("empty piece table"));
  const std::uint64_t n = (m - 4) / 12;
  std::vector<Piece> pieces;
  pieces.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    if (4 * (i + 2) > m) return std::unexpected(malformed("bad cp"));
    const std::uint64_t pcd = 4 * (n + 1) + 8 * i;
    if (pcd + 6 > m) return std::unexpected(malformed("bad pcd"));
    Piece p;
    p.cp_first = u32_at(plc, 4 * i);
    p.cp_limit = u32_at(plc, 4 * (i + 1));
    const std::uint32_t v = u32_at(plc, pcd + 2);
    p.fc = v & 0x3FFFFFFF;
    if (v & 0x40000000) {
      p.compressed = true;
      p.fc /= 2;
    }
    const std::uint16_t prm = pcd + 8 <= m ? u16_at(plc, pcd + 6) : 0;
    if (prm & 1) {
      if ((prm >> 1) < modifiers.size()) {
        p.has_modifiers = true;
        p.modifier_index = prm >> 1;
      }
    } else if (prm != 0) {
      std::uint16_t op = 0;
      switch ((prm >> 1) & 0x7F) {
        case 12:
          op = 0x260A;
          break;
        case 24:
          op = 0x2416;
          break;
        case 25:
          op = 0x2417;
          break;
        case 85:
          op = 0x0835;
          break;
        case 86:
          op = 0x0836;
          break;
        case 87:
          op = 0x0837;
          break;
        case 120:
          op = 0x2640;
          break;
        default:
          ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget,
                            fmt::format("Prm0 sprm outside the converted model: 0x{:04X}", prm));
          break;
      }
      if (op != 0) {
        modifiers.push_back(
            {static_cast<char>(op & 0xFF), static_cast<char>(op >> 8), static_cast<char>(prm >> 8)});
        p.has_modifiers = true;
        p.modifier_index = modifiers.size() - 1;
      }
    }
    pieces.push_back(p);
  }
  return pieces;
}

ReadResult read_doc(Bytes bytes) {
  // Word for Windows 1 and 2 wrote their FIB at the start of a plain file.
  if (bytes.size() >= 2 && (u16_at(bytes, 0) == 0xA59B || u16_at(bytes, 0) == 0xA5DB)) {
    return std::unexpected(ImportError::unsupported("Word 2 documents are not supported"));
  }
  auto cf = package::cfb::CompoundFile::open(bytes);
  if (!cf) return std::unexpected(malformed(fmt::format("not an OLE2 compound file: {}", cf.error())));
  // Word 2007 and later encrypt the whole package into EncryptedPackage, and
  // some write a zero-filled WordDocument stream beside it.
  const bool encrypted_package = cf->find_root_child("EncryptionInfo").has_value();
  auto word_stream = package::cfb::read_cfb_stream(*cf, "WordDocument");
  if (!word_stream) {
    if (encrypted_package) return std::unexpected(ImportError::encrypted());
    return std::unexpected(word_stream.error());
  }
  const Bytes word(*word_stream);
  // Word 6.0/95 wrote 0xA5DC; its Far East editions 0xA699.
  if (word.size() >= 2 && (u16_at(word, 0) == 0xA5DC || u16_at(word, 0) == 0xA699))
    return std::unexpected(word95_unsupported());
  if (word.size() < 2 || u16_at(word, 0) != 0xA5EC) {
    if (encrypted_package) return std::unexpected(ImportError::encrypted());
    return std::unexpected(ImportError::malformed("WordDocument", "invalid FIB magic"));
  }
  const std::uint16_t flags = word.size() >= 12 ? u16_at(word, 10) : 0;
  if (flags & 0x0100) return std::unexpected(ImportError::encrypted());
  if (word.size() >= 4 && u16_at(word, 2) < kWord97Fib) {
    return std::unexpected(word95_unsupported());
  }
  const std::vector<std::uint8_t> table_bytes =
      table_stream(*cf, flags & 0x0200).value_or(std::vector<std::uint8_t>{});
  const Bytes table(table_bytes);
  auto count = [&](std::uint64_t off) -> std::uint64_t {
    return word.size() >= off + 4 ? u32_at(word, off) : 0;
  };
  const std::uint64_t ccp_text = count(76);
  const std::uint64_t endnote_base = ccp_text + count(80) + count(84) + count(88) + count(92);
  const std::uint64_t total = endnote_base + count(96) + count(100);

  std::vector<std::string> modifiers;
  std::vector<Piece> pieces;
  const std::uint64_t fc_clx = word.size() >= 426 ? u32_at(word, 418) : 0;
  const std::uint64_t lcb_clx = word.size() >= 426 ? u32_at(word, 422) : 0;
  if (lcb_clx != 0) {
    if (table.size() < fc_clx || table.size() - fc_clx < lcb_clx)
      return std::unexpected(malformed("Clx out of bounds"));
    const Bytes clx = table.subspan(fc_clx, lcb_clx);
    std::uint64_t pos = 0;
    for (;;) {
      if (pos >= clx.size()) return std::unexpected(malformed("malformed Clx"));
      if (clx[pos] == 0x01) {
        if (clx.size() - pos < 3) return std::unexpected(malformed("bad Prc"));
        const std::uint64_t len = u16_at(clx, pos + 1);
        if (pos + 3 + len <= clx.size()) {
          modifiers.emplace_back(reinterpret_cast<const char*>(clx.data() + pos + 3), len);
        }
        pos += 3 + len;
        if (pos > clx.size()) return std::unexpected(malformed("malformed Clx"));
      } else if (clx[pos] == 0x02) {
        if (clx.size() - pos < 5) return std::unexpected(malformed("bad Pcdt"));
        const std::uint64_t len = u32_at(clx, pos + 1);
        if (clx.size() - pos - 5 < len) return std::unexpected(malformed("PlcPcd out of bounds"));
        auto parsed = parse_piece_table(clx.subspan(pos + 5, len), modifiers);
        if (!parsed) return std::unexpected(parsed.error());
        pieces = std::move(*parsed);
        break;
      } else {
        return std::unexpected(malformed("malformed Clx"));
      }
    }
  } else if (word.size() >= 32 && u32_at(word, 28) > u32_at(word, 24)) {
    Piece p;
    p.fc = u32_at(word, 24);
    p.cp_limit = u32_at(word, 28) - p.fc;
    p.compressed = true;
    pieces.push_back(p);
  }
  auto text = decode_pieces(word, pieces, total);
  if (!text) return std::unexpected(text.error());
  const std::size_t main_end = index_of_cp(*text, ccp_text);
  auto data_stream = package::cfb::read_cfb_stream(*cf, "Data");
  const std::vector<std::uint8_t> data_bytes =
      data_stream ? std::move(*data_stream) : std::vector<std::uint8_t>{};
  DocContext ctx{*text,
                 pieces,
                 modifiers,
                 Bytes(data_bytes),
                 read_property_runs(word, table, 250, false, data_bytes),
                 read_property_runs(word, table, 258, true, data_bytes),
                 read_style_sheet(word, table),
                 read_list_instances(word, table),
                 {},
                 {},
                 {},
                 read_font_names(word, table),
                 read_drawing_pictures(word, table),
                 word,
                 table,
                 {},
                 0,
                 {},
                 main_end};
  struct PendingNote {
    std::string id;
    std::size_t first = 0;
    std::size_t end = 0;
    bool endnote = false;
  };
  std::vector<PendingNote> pending;
  ctx.box_base = endnote_base + count(96);
  auto lower = [&](std::uint64_t cp) { return index_of_cp(*text, cp); };
  for (int kind = 0; kind < 2; ++kind) {
    const bool endnote = kind == 1;
    const std::vector<std::uint32_t> refs = read_plc_positions(word, table, endnote ? 522 : 170, 2);
    const std::vector<std::uint32_t> texts = read_plc_positions(word, table, endnote ? 530 : 178, 0);
    const std::uint64_t base = endnote ? endnote_base : ccp_text;
    for (std::size_t i = 0; i + 1 < refs.size(); ++i) {
      std::string id = fmt::format("{}{}", endnote ? "en" : "fn", i);
      ctx.note_refs[lower(refs[i])] = id;
      if (i + 1 < texts.size())
        pending.push_back({std::move(id), lower(base + texts[i]), lower(base + texts[i + 1]), endnote});
    }
  }
  model::Document doc;
  auto main_blocks = Converter(ctx).convert_range(0, main_end);
  if (!main_blocks) return std::unexpected(main_blocks.error());
  doc.blocks = std::move(*main_blocks);
  for (const PendingNote& n : pending) {
    const std::size_t end = std::min(n.end, text->chars.size());
    if (n.first >= end) continue;
    ctx.converted += end - n.first;
    if (ctx.converted > kImportLimits.max_expansion_text_bytes) return std::unexpected(text_budget_error());
    model::Note note;
    note.id = n.id;
    auto blocks = Converter(ctx).convert_range(n.first, end);
    if (!blocks) return std::unexpected(blocks.error());
    note.blocks = std::move(*blocks);
    note.endnote = n.endnote;
    doc.notes.push_back(std::move(note));
  }
  if (auto limit = fit_markdown_budget(doc)) return std::unexpected(std::move(*limit));
  doc.assets = ctx.assets.take_assets();
  // Nothing in the body: an empty document, which names the header and
  // comment stories when they hold what a reader sees there.
  const bool blank_body = std::all_of(doc.blocks.begin(), doc.blocks.end(), [](const model::Block& b) {
    const auto* p = b.get_if<model::Paragraph>();
    return p != nullptr && model::inlines_blank(p->inlines);
  });
  if (blank_body && doc.notes.empty() && doc.assets.empty() && doc.warnings.empty()) {
    UnconvertedText where;
    const std::uint64_t headers = ccp_text + count(80);
    const std::uint64_t comments = headers + count(84) + count(88);
    where.furniture = story_shows_text(*text, lower(headers), lower(headers + count(84)));
    where.comments = story_shows_text(*text, lower(comments), lower(comments + count(92)));
    if (where.any()) return std::unexpected(empty_body(where));
  }
  return doc;
}

}  // namespace folivex::formats::doc
