#include "formats/doc/doc_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/log.h"
#include "importer/limits.h"
#include "model/lists.h"
#include "package/compound_file.h"
#include "text/code_page.h"
#include "text/unicode.h"

namespace folivex::formats::doc {

namespace {

constexpr std::string_view kTarget = "folivex::formats::doc";
// Fields nested deeper than this are read as plain text of the field around them.
constexpr std::size_t kMaxFieldDepth = 64;

using Bytes = std::span<const std::uint8_t>;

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
    return std::exchange(inlines_, {});
  }

 private:
  void place_text(std::string t) {
    if (!fields_.empty() && !fields_.back().in_result) {
      fields_.back().instruction += t;
      return;
    }
    place(model::plain(std::move(t)));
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
  model::Inlines inlines_;
};

model::Blocks convert_range(const DocText& text, std::size_t begin, std::size_t end) {
  model::Blocks blocks;
  InlineBuilder b;
  auto end_paragraph = [&] {
    model::Inlines inl = b.finish();
    if (!inl.empty() && !model::inlines_blank(inl)) blocks.push_back(model::paragraph(std::move(inl)));
  };
  for (std::size_t i = begin; i < end; ++i) {
    const char32_t c = text.chars[i];
    switch (c) {
      case 0x07:
      case 0x0C:
      case 0x0D:
      case 0x0E:
        end_paragraph();
        break;
      case 0x0B:
        b.push_inline(model::LineBreak{});
        break;
      case 0x13:
        b.begin_field();
        break;
      case 0x14:
        b.separate_field();
        break;
      case 0x15:
        b.end_field();
        break;
      case 0x09:
        b.add_char(c);
        break;
      default:
        if (c < 0x20) break;
        b.add_char(c);
        break;
    }
  }
  end_paragraph();
  return blocks;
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
  model::Document doc;
  doc.blocks = convert_range(*text, 0, main_end);
  return doc;
}

}  // namespace folivex::formats::doc
