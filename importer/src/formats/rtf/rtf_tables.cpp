/*
 * Reads the tables in an RTF header into lookup maps that the rest of the import can use directly.
 * read_header_tables settles the document code page first, since font, style and list decoding all
 * fall back on it, then runs the font, style, list and list override groups in that order. Each
 * table reader runs its own lexer over a slice of the input and tracks group depth by hand,
 * committing an entry when its group closes. Styles leave with inheritance already applied, and
 * list overrides leave as full list definitions, so neither needs its base looked up later.
 */
#include "formats/rtf/rtf_tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "base/log.h"
#include "formats/rtf/rtf_lexer.h"
#include "text/code_page.h"
#include "text/unicode.h"

namespace folivex::formats::rtf {

namespace {

constexpr std::string_view kTablesTarget = "folivex::formats::rtf::tables";

// Only listed pages pass; anything else, including the 0 that the caller puts in place of a
// negative parameter, becomes 1252. The list also keeps the narrowing cast lossless, as every
// value in it fits 16 bits.
std::uint16_t ansi_code_page(std::int32_t p) {
  // Mac OS Japanese, as TextEdit names it, is Shift_JIS.
  if (p == 10001) return 932;
  if (p == 874 || p == 932 || p == 936 || p == 949 || p == 950 || (p >= 1250 && p <= 1258) || p == 437 ||
      p == 10000 || p == 10007) {
    return static_cast<std::uint16_t>(p);
  }
  return 1252;
}

// Turns a \fcharset number into a code page. A charset without a case of its own, 0 among them,
// takes the document's code page, so that page must be known before the font table is read.
std::uint16_t charset_code_page(std::int32_t charset, std::uint16_t document) {
  switch (charset) {
    case 78:  // Mac OS Japanese
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
    case 179:
    case 180:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    default:
      return document;
  }
}

// A number style word with no parameter counts as decimal.
std::uint8_t nfc_style(std::optional<std::int32_t> p) {
  return p ? model::word_number_style(*p) : model::kDecimal;
}

// A toggle word is on unless its parameter is 0: "\b" and "\b1" switch on, "\b0" switches off.
bool toggle_on(const RtfToken& t) { return !t.param || *t.param != 0; }

// Decodes UTF-16 whose byte order mark is already stripped and appends it as UTF-8. Malformed
// input never stops it: each unpaired surrogate, and an odd byte left at the end, becomes one
// U+FFFD.
void append_utf16(std::string& out, std::string_view bytes, bool little) {
  std::size_t i = 0;
  auto unit = [&](std::size_t at) {
    const auto a = static_cast<std::uint8_t>(bytes[at]);
    const auto b = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<char32_t>(little ? (a | (b << 8)) : ((a << 8) | b));
  };
  // Needs two whole bytes for a unit, as the lambda reads at + 1 unchecked.
  while (i + 1 < bytes.size()) {
    char32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
      const char32_t lo = unit(i);
      // The second unit is consumed only when it completes the pair. Otherwise i stays on it and
      // the next round decodes it by itself, so a stray high surrogate doesn't swallow the
      // character after it.
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        i += 2;
        // Worked through for D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        text::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        continue;
      }
    }
    text::append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : u);
  }
  if (i < bytes.size()) text::append_utf8(out, U'\uFFFD');
}

// A style as written, before inheritance. An unset or empty field means the style says nothing
// about it, which lets the value of its base show through; that differs from a flag explicitly
// switched off.
struct RawStyle {
  std::int32_t number = 0;
  std::optional<std::uint8_t> outline_level;
  model::TriState bold = model::kUnset;
  model::TriState italic = model::kUnset;
  // Index 0 comes from \ab, index 1 from \ai.
  std::array<model::TriState, 2> cs{model::kUnset, model::kUnset};
  model::ParagraphStyleKind style_class = model::kNoStyle;
  std::optional<std::int32_t> based_on;
};

// Works in two passes: the first gathers every style of the slice by number, the second follows
// the based-on links. They can't be merged, because a style may name a base that is defined
// further down.
void read_style_slice(std::string_view slice, std::uint16_t cp,
                      std::unordered_map<std::int32_t, ResolvedStyle>& resolved) {
  std::unordered_map<std::int32_t, RawStyle> raw;
  RtfLexer lexer(slice);
  std::size_t depth = 0;
  std::optional<RawStyle> open;
  std::string name;
  for (RtfToken t = lexer.next_token(); t.kind != TokenKind::End; t = lexer.next_token()) {
    switch (t.kind) {
      case TokenKind::GroupStart:
        ++depth;
        break;
      case TokenKind::GroupEnd:
        // Only the close of the style's own group, at depth 1, commits it. Groups nested inside
        // close at a greater depth and leave the style open, and their text stays out of the name
        // because bytes are taken at depth 1 only.
        if (depth == 1 && open) {
          std::string decoded;
          append_sniffed_text(decoded, name, cp);
          while (!decoded.empty() && decoded.back() == ';') decoded.pop_back();
          open->style_class = model::classify_style_name(decoded);
          // LibreOffice names its heading styles without an outline level.
          if (!open->outline_level) {
            // A level given by \outlinelevel wins over one derived from the name, whatever the
            // order in the group, since the name is looked at only once the group has ended.
            if (auto n = model::heading_style_level(decoded); n && *n >= 1 && *n <= 9)
              open->outline_level = *n;
          }
          // With two definitions of one number, the later one replaces the earlier.
          raw[open->number] = *open;
          open.reset();
        }
        // The guard keeps an unmatched closing brace from wrapping the unsigned depth.
        if (depth > 0) --depth;
        break;
      case TokenKind::ControlWord:
        // An entry without \s never opens a style, so its words and its name are passed over.
        if (t.name == "s") {
          open = RawStyle{};
          open->number = t.param.value_or(0);
          name.clear();
        } else if (!open) {
        } else if (t.name == "b") {
          open->bold = model::tri(toggle_on(t));
        } else if (t.name == "i") {
          open->italic = model::tri(toggle_on(t));
        } else if (t.name == "ab" || t.name == "ai") {
          open->cs[t.name == "ab" ? 0 : 1] = model::tri(toggle_on(t));
        } else if (t.name == "sbasedon") {
          // 222 stands for "based on no style" and ends the chain here, as a missing parameter
          // does.
          open->based_on = t.param && *t.param != 222 ? t.param : std::nullopt;
        } else if (t.name == "outlinelevel") {
          // The file counts from 0 and the model from 1, so \outlinelevel0 is stored as 1 and
          // \outlinelevel8 as 9. Values outside 0 to 8 leave the level unset, and the style name
          // may then supply it.
          if (t.param && *t.param >= 0 && *t.param <= 8)
            open->outline_level = static_cast<std::uint8_t>(*t.param + 1);
        }
        break;
      case TokenKind::TextByte:
      case TokenKind::HexByte:
        if (depth == 1 && open) name.push_back(static_cast<char>(t.byte));
        break;
      default:
        break;
    }
  }
  for (const auto& [number, style] : raw) {
    std::vector<const RawStyle*> chain;
    std::unordered_set<std::int32_t> visited;
    std::optional<std::int32_t> current = number;
    while (current) {
      // Stops a loop such as 1 based on 2 based on 1. The styles gathered up to that point still
      // count, so the style resolves from what it has instead of being dropped.
      if (!visited.insert(*current).second) {
        ostrel::base::log(ostrel::base::LogLevel::Warn, kTablesTarget,
                          fmt::format("style inheritance cycle at rtf style {}", *current));
        break;
      }
      auto it = raw.find(*current);
      // A base that this slice doesn't define simply ends the chain.
      if (it == raw.end()) break;
      chain.push_back(&it->second);
      current = it->second.based_on;
    }
    ResolvedStyle r;
    // The chain was built from the style up to its root, so walking it backwards applies the root
    // first and lets each derived style overwrite it. If the base sets bold and the style itself
    // has "\b0", the result is off; if the style is silent, it stays bold.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const RawStyle& s = **it;
      if (s.bold != model::kUnset) r.flags[0] = s.bold;
      if (s.italic != model::kUnset) r.flags[1] = s.italic;
      for (std::size_t k = 0; k < 2; ++k) {
        if (s.cs[k] != model::kUnset) r.cs[k] = s.cs[k];
      }
      if (s.outline_level) r.outline_level = s.outline_level;
      if (s.style_class != model::kNoStyle) r.style_class = s.style_class;
    }
    resolved[number] = r;
  }
}

// Which buffer plain bytes go to. The closing of any group resets it to None, so bytes between the
// level groups are not collected.
enum class Collect : std::uint8_t { None, Text, Numbers };

void collect_byte(Collect mode, std::string& text, std::string& numbers, std::uint8_t b) {
  if (mode == Collect::Text) text.push_back(static_cast<char>(b));
  if (mode == Collect::Numbers) numbers.push_back(static_cast<char>(b));
}

// Whether a level text as shown (its length byte first, then the text and
// the closing ";") holds nothing but white space.
bool shows_nothing(std::string_view shown) {
  // The length byte must go first, or a count such as 1 would be taken for visible text.
  if (!shown.empty()) shown.remove_prefix(1);
  while (!shown.empty() && shown.back() == ';') shown.remove_suffix(1);
  return text::is_blank(shown);
}

// Fills one ListDefinition while inside a \list group and stores it under its \listid when that
// group closes. Level text is gathered twice: text keeps the raw bytes, whose positions
// \levelnumbers refers to, while shown follows what a reader would see and serves only the blank
// test.
void read_list_slice(std::string_view slice, std::uint16_t cp,
                     std::unordered_map<std::int32_t, ListDefinition>& lists) {
  RtfLexer lexer(slice);
  std::size_t depth = 0;
  bool in_list = false;
  std::size_t list_depth = 0;
  std::optional<std::int32_t> list_id;
  std::size_t level = 0;
  bool in_level = false;
  Collect mode = Collect::None;
  std::string text;
  std::string numbers;
  // The level text with its \u characters in place of their fallbacks (the
  // only way to tell a bullet "\u8226 ?" from a blank "\u32 ?").
  std::string shown;
  std::uint32_t skip = 0;
  bool picture = false;
  bool legal = false;
  ListDefinition def{};
  for (RtfToken t = lexer.next_token(); t.kind != TokenKind::End; t = lexer.next_token()) {
    switch (t.kind) {
      case TokenKind::GroupStart:
        ++depth;
        break;
      case TokenKind::GroupEnd:
        mode = Collect::None;
        // A level closes one group deeper than its list. The groups holding \leveltext and
        // \levelnumbers lie deeper still, so their ends only reset the mode. Waiting for the
        // level's own end means the style, text and numbers are all in hand, in whatever order
        // they were written.
        if (in_level && in_list && depth == list_depth + 1) {
          // A definition has nine levels. Further ones are still counted, so the index stays in
          // step, but nothing is stored for them.
          if (level < 9) {
            ListLevel& lv = def[level];
            lv.text = lv.style == model::kBullet || lv.style == kNoNumber
                          ? std::vector<LevelTextPart>{}
                          : parse_level_text(text, numbers, cp);
            lv.legal = legal;
            lv.blank =
                (lv.style == model::kBullet || lv.style == kNoNumber) && !picture && shows_nothing(shown);
          }
          ++level;
          in_level = false;
        } else if (in_list && depth == list_depth) {
          // A list that never gave an id can't be referred to and is dropped; a repeated id
          // replaces the earlier list.
          if (list_id) lists[*list_id] = def;
          def = ListDefinition{};
          in_list = false;
        }
        if (depth > 0) --depth;
        break;
      case TokenKind::ControlWord:
        if (t.name == "list") {
          def = ListDefinition{};
          in_list = true;
          list_depth = depth;
          level = 0;
          list_id.reset();
        } else if (t.name == "listid") {
          if (in_list) list_id = t.param;
        } else if (t.name == "listlevel") {
          in_level = true;
          text.clear();
          numbers.clear();
          shown.clear();
          skip = 0;
          picture = false;
          legal = false;
          mode = Collect::None;
        } else if (!in_level) {
        } else if (t.name == "u") {
          if (mode == Collect::Text && t.param) {
            text::append_utf8(shown, static_cast<char32_t>(*t.param < 0 ? *t.param + 65536 : *t.param));
            skip = 1;
          }
        } else if (const auto c = mode == Collect::Text ? character_word(t.name) : std::nullopt) {
          // A bullet written "\bullet" is drawn as any other.
          if (skip > 0) {
            --skip;
          } else {
            text::append_utf8(shown, *c);
          }
        } else if (t.name == "levelpicture") {
          picture = true;
        } else if (t.name == "levelnfc" || t.name == "levelnfcn") {
          if (level < 9) def[level].style = nfc_style(t.param);
        } else if (t.name == "leveltext") {
          mode = Collect::Text;
        } else if (t.name == "levelnumbers") {
          mode = Collect::Numbers;
        } else if (t.name == "levellegal") {
          legal = toggle_on(t);
        } else if (t.name == "levelstartat") {
          // Clamped before the cast, since a negative start would otherwise turn into a huge
          // unsigned number.
          if (level < 9 && t.param)
            def[level].start = *t.param < 0 ? 0 : static_cast<std::uint64_t>(*t.param);
        }
        break;
      case TokenKind::ControlSymbol:
        if (in_level && mode == Collect::Text &&
            std::string_view("\\{}_~").find(static_cast<char>(t.byte)) != std::string_view::npos) {
          if (skip > 0) {
            --skip;
          } else if (t.byte != '~') {  // a no-break space is blank
            shown.push_back(t.byte == '_' ? '-' : static_cast<char>(t.byte));
          }
        }
        break;
      case TokenKind::TextByte:
      case TokenKind::HexByte:
        collect_byte(mode, text, numbers, t.byte);
        if (mode == Collect::Text) {
          if (skip > 0) {
            --skip;
          } else {
            shown.push_back(static_cast<char>(t.byte));
          }
        }
        break;
      default:
        break;
    }
  }
}

// What one \lfolevel changes. An empty optional leaves the list's own value in place; numbers and
// legal count only when text is set.
struct LevelOverride {
  std::optional<std::uint64_t> start;
  std::optional<std::uint8_t> style;
  std::optional<std::string> text;
  std::string numbers;
  bool legal = false;
};

// Reads one slice of list overrides, writing to out a copy of each referenced list with the
// changes laid over it, keyed by the \ls number. It keeps references to both maps, so they must
// outlive it, and lists must be complete before scan runs.
class OverrideScanner {
 public:
  OverrideScanner(std::uint16_t cp, const std::unordered_map<std::int32_t, ListDefinition>& lists,
                  std::unordered_map<std::int32_t, ListDefinition>& out)
      : cp_(cp), lists_(lists), out_(out) {}

  void scan(std::string_view slice) {
    RtfLexer lexer(slice);
    for (RtfToken t = lexer.next_token(); t.kind != TokenKind::End; t = lexer.next_token()) token(t);
    // Saves an override whose group the input never closed. After a proper close it does nothing,
    // as finish has already cleared the ids.
    finish();
  }

 private:
  void token(const RtfToken& t) {
    switch (t.kind) {
      case TokenKind::GroupStart:
        ++depth_;
        break;
      case TokenKind::GroupEnd:
        mode_ = Collect::None;
        if (in_lfolevel_ && depth_ == lfolevel_depth_) {
          // Once \leveltext has been read, text_ holds at least its length byte. An override that
          // only changes the start leaves it empty, and the list keeps its own text and legal
          // flag.
          if (index_ < 9 && !text_.empty()) {
            levels_[index_].text = text_;
            levels_[index_].numbers = numbers_;
            levels_[index_].legal = legal_;
          }
          // \lfolevel carries no level number here; its place within the override is the level, so
          // every one advances the index, even one that changed nothing.
          ++index_;
          in_lfolevel_ = false;
        }
        if (in_override_ && depth_ == override_depth_) {
          finish();
          in_override_ = false;
          index_ = 0;
        }
        if (depth_ > 0) --depth_;
        break;
      case TokenKind::ControlWord:
        word(t);
        break;
      case TokenKind::TextByte:
      case TokenKind::HexByte:
        collect_byte(mode_, text_, numbers_, t.byte);
        break;
      default:
        break;
    }
  }

  void word(const RtfToken& t) {
    if (t.name == "listoverride") {
      // Flushes an earlier override still pending, so its ids and levels can't leak into this one.
      finish();
      in_override_ = true;
      override_depth_ = depth_;
      index_ = 0;
    } else if (t.name == "ls") {
      if (in_override_) ls_ = t.param;
    } else if (t.name == "listid") {
      if (in_override_) list_id_ = t.param;
    } else if (t.name == "lfolevel") {
      in_lfolevel_ = true;
      lfolevel_depth_ = depth_;
      text_.clear();
      numbers_.clear();
      legal_ = false;
      mode_ = Collect::None;
    } else if (!in_lfolevel_) {
    } else if (t.name == "levelnfc" || t.name == "levelnfcn") {
      if (index_ < 9) levels_[index_].style = nfc_style(t.param);
    } else if (t.name == "leveltext") {
      mode_ = Collect::Text;
    } else if (t.name == "levelnumbers") {
      mode_ = Collect::Numbers;
    } else if (t.name == "levellegal") {
      legal_ = toggle_on(t);
    } else if (t.name == "levelstartat") {
      if (index_ < 9 && t.param)
        levels_[index_].start = *t.param < 0 ? 0 : static_cast<std::uint64_t>(*t.param);
    }
  }

  // Changes are held back until here because \ls, \listid and the levels may come in any order
  // within the group. Both ids are needed to store anything, and the state is cleared either way,
  // which makes a second call harmless.
  void finish() {
    if (ls_ && list_id_) {
      auto it = lists_.find(*list_id_);
      // An override naming an unknown list still gets an entry, built on a default definition.
      ListDefinition def = it != lists_.end() ? it->second : ListDefinition{};
      for (std::size_t i = 0; i < 9; ++i) {
        const LevelOverride& o = levels_[i];
        // The style goes in before the text is considered, because the check below must see the
        // final style: a bullet level overridden to decimal accepts its new text, while a level
        // overridden to a bullet ignores it.
        if (o.style) def[i].style = *o.style;
        if (o.start) def[i].start = *o.start;
        if (o.text && def[i].style != model::kBullet && def[i].style != kNoNumber) {
          def[i].text = parse_level_text(*o.text, o.numbers, cp_);
          def[i].legal = o.legal;
        }
      }
      out_[*ls_] = def;
    }
    ls_.reset();
    list_id_.reset();
    levels_ = {};
  }

  std::uint16_t cp_;
  const std::unordered_map<std::int32_t, ListDefinition>& lists_;
  std::unordered_map<std::int32_t, ListDefinition>& out_;
  std::size_t depth_ = 0;
  std::optional<std::int32_t> ls_;
  std::optional<std::int32_t> list_id_;
  bool in_override_ = false;
  std::size_t override_depth_ = 0;
  std::size_t index_ = 0;
  bool in_lfolevel_ = false;
  std::size_t lfolevel_depth_ = 0;
  Collect mode_ = Collect::None;
  std::string text_;
  std::string numbers_;
  bool legal_ = false;
  std::array<LevelOverride, 9> levels_{};
};

}  // namespace

// A byte order mark at the start outranks code_page, which is used only for unmarked bytes with at
// least one non-ASCII value. The mark itself is not copied to out.
void append_sniffed_text(std::string& out, std::string_view bytes, std::uint16_t code_page) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    out += text::lossy_utf8(bytes.substr(3));
  } else if (bytes.starts_with("\xFF\xFE")) {
    append_utf16(out, bytes.substr(2), true);
  } else if (bytes.starts_with("\xFE\xFF")) {
    append_utf16(out, bytes.substr(2), false);
  } else if (std::all_of(bytes.begin(), bytes.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // Every supported code page keeps ASCII as it is.
    out += bytes;
  } else {
    text::append_code_page_text(out, bytes, code_page);
  }
}

// Splits a level text into literal runs and placeholders for level numbers. The first byte of text
// is the length, and numbers lists the 1-based positions of the placeholders. For text 03 00 "."
// 01 ";" with numbers 01 03, position 1 gives level 0, position 2 the literal ".", position 3
// level 1; the ";" lies past the length and is left out.
std::vector<LevelTextPart> parse_level_text(std::string_view text, std::string_view numbers,
                                            std::uint16_t code_page) {
  std::vector<LevelTextPart> parts;
  // Also protects the subtraction below, which would wrap for an empty text.
  if (text.empty()) return parts;
  const std::size_t n = static_cast<std::uint8_t>(text[0]);
  // A length greater than the bytes present is cut down to what is there.
  const std::size_t end = std::min(n, text.size() - 1);
  std::string literal;
  auto flush = [&] {
    if (literal.empty()) return;
    LevelTextPart p;
    append_sniffed_text(p.text, literal, code_page);
    parts.push_back(std::move(p));
    literal.clear();
  };
  for (std::size_t i = 1; i <= end; ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    // Both tests matter: a small byte at an unlisted position is literal, and so is an ordinary
    // character at a listed one.
    if (b <= 8 && i <= 255 && numbers.find(static_cast<char>(i)) != std::string_view::npos) {
      // The literal before a placeholder has to be pushed first to keep the parts in reading
      // order.
      flush();
      parts.push_back(LevelTextPart{true, b, {}});
    } else {
      literal.push_back(static_cast<char>(b));
    }
  }
  flush();
  return parts;
}

HeaderTables read_header_tables(std::string_view input) {
  HeaderTables h;
  {
    RtfLexer lexer(input);
    for (RtfToken t = lexer.next_token(); t.kind != TokenKind::End; t = lexer.next_token()) {
      if (t.kind == TokenKind::ControlWord && t.name == "ansicpg" && t.param) {
        // The first \ansicpg with a parameter decides, and scanning stops there. Without one,
        // document_encoding keeps its initial value.
        h.document_encoding = ansi_code_page(*t.param < 0 ? 0 : *t.param);
        break;
      }
    }
  }
  constexpr std::string_view kWords[] = {"fonttbl", "stylesheet", "listtable", "listoverridetable"};
  // The results are indexed in the order of kWords, so reordering the words means changing the
  // indexes below.
  const auto groups = find_destination_groups(input, kWords);
  for (std::string_view slice : groups[0]) {
    RtfLexer lexer(slice);
    std::optional<std::int32_t> font;
    for (RtfToken t = lexer.next_token(); t.kind != TokenKind::End; t = lexer.next_token()) {
      if (t.kind != TokenKind::ControlWord) continue;
      if (t.name == "f") {
        // The number stays current until the next \f, which is how a following \fcharset finds its
        // font. A charset seen before any font is ignored.
        font = t.param;
      } else if (t.name == "fcharset" && t.param && font) {
        h.font_encodings[*font] = charset_code_page(*t.param, h.document_encoding);
        if (*t.param == 0) {
          h.ansi_fonts.insert(*font);
        } else {
          // A font number defined twice follows its last charset, so an earlier mark for charset 0
          // has to be taken back.
          h.ansi_fonts.erase(*font);
        }
      }
    }
  }
  for (std::string_view slice : groups[1]) {
    read_style_slice(slice, h.document_encoding, h.styles);
  }
  // Needed only while overrides are resolved. All list slices are read before the first override
  // slice, so an override can refer to a list from any of them.
  std::unordered_map<std::int32_t, ListDefinition> lists;
  for (std::string_view slice : groups[2]) {
    read_list_slice(slice, h.document_encoding, lists);
  }
  for (std::string_view slice : groups[3]) {
    OverrideScanner(h.document_encoding, lists, h.list_overrides).scan(slice);
  }
  return h;
}

}  // namespace folivex::formats::rtf
