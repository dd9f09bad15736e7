#include "formats/doc/doc_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/log.h"
#include "formats/doc/doc_props.h"
#include "importer/limits.h"
#include "model/lists.h"
#include "package/compound_file.h"
#include "tables/table_builder.h"
#include "text/code_page.h"
#include "text/unicode.h"

namespace folivex::formats::doc {

namespace {

constexpr std::string_view kTarget = "folivex::formats::doc";
// Fields nested deeper than this are read as plain text of the field around them.
constexpr std::size_t kMaxFieldDepth = 64;

std::uint16_t u16_at(Bytes b, std::uint64_t off) {
  if (off + 2 > b.size()) return 0;
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
std::uint32_t u32_at(Bytes b, std::uint64_t off) {
  if (off + 4 > b.size()) return 0;
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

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

class InlineBuilder {
 public:
  void add_char(char32_t c) { text::append_utf8(pending_, c); }
  void set_flags(const CharFlags& f) {
    if (f == flags_) return;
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
    for (model::Inline& inl : model::parse_field_instruction(f.instruction, std::move(f.result)))
      place(std::move(inl));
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
};

struct DocContext {
  const DocText& text;
  const std::vector<Piece>& pieces;
  const std::vector<std::string>& modifiers;
  std::vector<PropertyRun> char_runs;
  std::vector<PropertyRun> para_runs;
  std::unordered_map<std::uint16_t, DocStyle> styles;
  std::unordered_map<std::size_t, std::string> note_refs;
};

Bytes modifier_bytes(const DocContext& ctx, std::size_t i) {
  const Piece& p = ctx.pieces[ctx.text.piece[i]];
  if (!p.has_modifiers) return {};
  const std::string& m = ctx.modifiers[p.modifier_index];
  return {reinterpret_cast<const std::uint8_t*>(m.data()), m.size()};
}

const DocStyle& style_of(const DocContext& ctx, std::uint16_t istd) {
  static const DocStyle kDefault{};
  auto it = ctx.styles.find(istd);
  return it == ctx.styles.end() ? kDefault : it->second;
}

CharFlags char_flags_at(const DocContext& ctx, std::size_t i) {
  const std::uint32_t fc = ctx.text.fc[i];
  const PropertyRun* para = find_run(ctx.para_runs, fc);
  std::uint16_t istd = para ? para->istd : 0;
  const PropertyRun* chr = find_run(ctx.char_runs, fc);
  Bytes mods;
  if (chr)
    mods = {reinterpret_cast<const std::uint8_t*>(chr->char_modifiers.data()), chr->char_modifiers.size()};
  // A character style named in the run replaces the paragraph's style.
  for (std::size_t p = 0; p + 4 <= mods.size(); ++p) {
    if (mods[p] == 0x30 && mods[p + 1] == 0x4A)
      istd = static_cast<std::uint16_t>(mods[p + 2] | (mods[p + 3] << 8));
  }
  const CharFlags style = style_of(ctx, istd).flags;
  CharFlags flags = apply_char_sprms(mods, style, style);
  if (Bytes piece = modifier_bytes(ctx, i); !piece.empty()) flags = apply_char_sprms(piece, flags, style);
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

class Converter {
 public:
  explicit Converter(const DocContext& ctx) : ctx_(ctx) {}

  model::Blocks convert_range(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const char32_t c = ctx_.text.chars[i];
      if (auto ref = ctx_.note_refs.find(i); ref != ctx_.note_refs.end()) {
        b_.push_inline(model::NoteRef{ref->second});
        continue;
      }
      switch (c) {
        case 0x07:
        case 0x0C:
        case 0x0D:
        case 0x0E:
          paragraph_mark(c, i);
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
          append(U'-', i);
          break;
        case 0x09:
        case 0xA0:
          append(U' ', i);
          break;
        default:
          if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) break;
          append(c, i);
          break;
      }
    }
    model::Inlines rest = b_.finish();
    close_table();
    if (!model::inlines_blank(rest)) {
      flush_lists();
      out_.push_back(model::paragraph(std::move(rest)));
    }
    model::flush_styled_run(acc_, out_);
    return std::move(out_);
  }

 private:
  void append(char32_t c, std::size_t i) {
    const CharFlags f = char_flags_at(ctx_, i);
    b_.set_flags(f);
    b_.add_char(c);
  }

  void flush_lists() { model::flush_styled_run(acc_, out_); }

  void close_table() {
    if (!cell_.empty() || !row_.empty()) {
      if (!cell_.empty()) row_.push_back(std::exchange(cell_, {}));
      rows_.push_back(std::exchange(row_, {}));
    }
    if (rows_.empty()) return;
    model::flush_styled_run(acc_, out_);
    out_.push_back(tables::table_from_rows(std::exchange(rows_, {}), 0));
  }

  void paragraph_mark(char32_t m, std::size_t i) {
    const ParaAt p = para_at(ctx_, i);
    model::Inlines inl = b_.finish();
    if (m == 0x07 || p.props.in_table == Tri::True) {
      if (p.props.row_end == Tri::True) {
        if (!cell_.empty()) row_.push_back(std::exchange(cell_, {}));
        rows_.push_back(std::exchange(row_, {}));
        return;
      }
      if (!model::inlines_blank(inl)) cell_.push_back(model::paragraph(std::move(inl)));
      if (m == 0x07) row_.push_back(std::exchange(cell_, {}));
      return;
    }
    close_table();
    const DocStyle& style = style_of(ctx_, p.istd);
    if (style.kind == model::kQuoteStyle || style.kind == model::kCodeStyle) {
      model::push_styled_paragraph(acc_, style.kind, std::move(inl), out_);
      return;
    }
    model::flush_styled_run(acc_, out_);
    if (inl.empty() || model::inlines_blank(inl)) return;
    std::optional<std::uint8_t> level = style.heading;
    if (!level && p.props.outline == Tri::True) level = p.props.outline_level;
    if (level) {
      model::clear_inline_styles(inl, {style.flags[0], style.flags[1], style.flags[2]});
      out_.push_back(model::Heading{std::move(inl), std::nullopt, *level});
      return;
    }
    out_.push_back(model::paragraph(std::move(inl)));
  }

  const DocContext& ctx_;
  InlineBuilder b_;
  model::Blocks out_;
  model::StyleRunAccumulator acc_;
  std::vector<std::vector<model::Blocks>> rows_;
  std::vector<model::Blocks> row_;
  model::Blocks cell_;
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
  auto cf = package::cfb::CompoundFile::open(bytes);
  if (!cf) return std::unexpected(malformed(fmt::format("not an OLE2 compound file: {}", cf.error())));
  auto word_stream = package::cfb::read_cfb_stream(*cf, "WordDocument");
  if (!word_stream) return std::unexpected(word_stream.error());
  const Bytes word(*word_stream);
  if (word.size() < 2 || u16_at(word, 0) != 0xA5EC) {
    return std::unexpected(ImportError::malformed("WordDocument", "invalid FIB magic"));
  }
  const std::uint16_t flags = word.size() >= 12 ? u16_at(word, 10) : 0;
  if (flags & 0x0100) return std::unexpected(ImportError::encrypted());
  if (word.size() >= 4 && u16_at(word, 2) < kWord97Fib) {
    return std::unexpected(ImportError::unsupported("Word 6.0 and Word 95 documents (older than Word 97)"));
  }
  const std::vector<std::uint8_t> table_bytes =
      table_stream(*cf, flags & 0x0200).value_or(std::vector<std::uint8_t>{});
  const Bytes table(table_bytes);
  auto count = [&](std::uint64_t off) -> std::uint64_t {
    return word.size() >= off + 4 ? u32_at(word, off) : 0;
  };
  const std::uint64_t ccp_text = count(76);
  const std::uint64_t total = ccp_text + count(80) + count(84) + count(88) + count(92) + count(96);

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
  const std::size_t main_end = static_cast<std::size_t>(
      std::lower_bound(text->cp.begin(), text->cp.end(), std::min<std::uint64_t>(ccp_text, 0xFFFFFFFFu)) -
      text->cp.begin());
  auto data_stream = package::cfb::read_cfb_stream(*cf, "Data");
  const std::vector<std::uint8_t> data_bytes =
      data_stream ? std::move(*data_stream) : std::vector<std::uint8_t>{};
  DocContext ctx{*text,
                 pieces,
                 modifiers,
                 read_property_runs(word, table, 250, false, data_bytes),
                 read_property_runs(word, table, 258, true, data_bytes),
                 read_style_sheet(word, table),
                 {}};
  struct PendingNote {
    std::string id;
    std::size_t first = 0;
    std::size_t end = 0;
    bool endnote = false;
  };
  std::vector<PendingNote> pending;
  const std::uint64_t endnote_base = ccp_text + count(80) + count(84) + count(88) + count(92);
  auto lower = [&](std::uint64_t cp) {
    return static_cast<std::size_t>(
        std::lower_bound(text->cp.begin(), text->cp.end(), std::min<std::uint64_t>(cp, 0xFFFFFFFFu)) -
        text->cp.begin());
  };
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
  doc.blocks = Converter(ctx).convert_range(0, main_end);
  // Note ranges may overlap or repeat; what they convert is charged to the text budget.
  std::uint64_t converted = main_end;
  for (const PendingNote& n : pending) {
    const std::size_t end = std::min(n.end, text->chars.size());
    if (n.first >= end) continue;
    converted += end - n.first;
    if (converted > kImportLimits.max_expansion_text_bytes) return std::unexpected(text_budget_error());
    model::Note note;
    note.id = n.id;
    note.blocks = Converter(ctx).convert_range(n.first, end);
    note.endnote = n.endnote;
    doc.notes.push_back(std::move(note));
  }
  return doc;
}

}  // namespace folivex::formats::doc
