/*
 * Reads RTF bytes into a model::Document. read_rtf() collects the header tables first; then
 * RtfReader::run() feeds the tokens to token(), which changes the formatting state of the current
 * group or gathers text into inlines_. A "{" saves that state and a "}" restores it, and the end
 * of a group also finishes fields, notes, pictures and math opened in it. Paragraph ends move
 * inlines_ into blocks_, a pending list or a table cell. Text bytes wait undecoded in
 * pending_bytes_, so a change of font, character style or destination has to come after
 * flush_pending_text().
 */
#include "formats/rtf/rtf_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_store.h"
#include "base/log.h"
#include "formats/part_budget.h"
#include "formats/rtf/rtf_lexer.h"
#include "formats/rtf/rtf_math.h"
#include "formats/rtf/rtf_tables.h"
#include "model/lists.h"
#include "tables/table_builder.h"
#include "text/code_page.h"
#include "text/unicode.h"

namespace folivex::formats::rtf {

namespace {

using model::Blocks;
using model::Inlines;
using model::StyleFlags;
using model::StyleRunAccumulator;

constexpr std::string_view kTarget = "folivex::formats::rtf";
// The text of bytes under an ANSI font of a document in another code page,
// decided character by character: what reads as one character of that code
// page (a lead byte and its trail, or a single byte) is that character, and
// a byte that starts none is the font's Windows-1252 character.
std::string ansi_font_text(std::string_view bytes, std::uint16_t code_page) {
  std::string out;
  // Accepts a unit only if it decodes to exactly one code point: no U+FFFD (EF BF BD in UTF-8),
  // and nothing left after the first character's continuation bytes.
  auto one_character = [code_page](std::string_view unit) -> std::optional<std::string> {
    std::string t = text::decode_code_page(unit, code_page);
    if (t.empty() || t.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;
    std::size_t lead = 1;
    while (lead < t.size() && (static_cast<unsigned char>(t[lead]) & 0xC0) == 0x80) ++lead;
    if (lead != t.size()) return std::nullopt;
    return t;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out += bytes[i++];
      continue;
    }
    // The single byte is tried before the pair, so a byte that is a character by itself doesn't
    // swallow the next one. A lead byte fails alone and is tried again with its trail; the last
    // byte has no pair to try.
    if (auto c = one_character(bytes.substr(i, 1))) {
      out += *c;
      ++i;
    } else if (auto pair = i + 1 < bytes.size() ? one_character(bytes.substr(i, 2)) : std::nullopt) {
      out += *pair;
      i += 2;
    } else {
      text::append_code_page_text(out, bytes.substr(i, 1), 1252);
      ++i;
    }
  }
  return out;
}

// Key in counters_ for "pn" numbering, which has no "\ls" number. The largest value keeps it apart
// from ordinary list numbers.
constexpr std::int32_t kLegacyListKey = std::numeric_limits<std::int32_t>::max();

// Where append_text() sends decoded text. Body is the only destination whose text `ignorable`
// drops; a field instruction is collected although its group is ignorable.
enum class Destination : std::uint8_t { Body, ListText, FieldInstruction, BookmarkName, Picture, Math };
enum class LegacyNumbering : std::uint8_t { None, Bullet, Numbered };
enum class CharClass : std::uint8_t { Unmarked, RightToLeft, DoubleByte, SingleByte };

// What a group inherits and its end undoes. It is copied whole at "{", so anything that has to
// outlive a group, such as inlines_ or the list text, belongs in the reader instead.
struct GroupState {
  std::optional<std::int32_t> font;
  std::optional<std::int32_t> list_ref;
  // Nesting level set by "\itap", 1 for the outermost table. A 0 is stored as given and read as 1
  // where the level is used.
  std::uint64_t table_depth = 1;
  std::uint64_t list_level = 0;
  StyleFlags char_flags{0, 0, 0, 0};
  // char_flags as they stood right after the last "\s". end_paragraph() takes these styles off a
  // heading.
  StyleFlags style_flags{0, 0, 0, 0};
  // Bold and italic of right-to-left text (\ab, \ai).
  std::array<bool, 2> cs_flags{false, false};
  // The character class that "\dbch", "\loch", "\hich" and "\rtlch" mark
  // the following text as, and the associated bold and italic of the first
  // two ("\dbch\ab"); those of right-to-left text are `cs_flags`.
  CharClass char_class = CharClass::Unmarked;
  std::array<bool, 2> double_byte_flags{false, false};
  std::array<bool, 2> single_byte_flags{false, false};
  std::uint32_t unicode_skip = 1;
  std::optional<std::uint8_t> outline_level;
  std::int32_t left_indent = 0;  // twips
  bool in_table = false;
  bool ignorable = false;
  model::ParagraphStyleKind style_class = model::kNoStyle;
  bool in_note = false;
  Destination destination = Destination::Body;
  LegacyNumbering legacy_numbering = LegacyNumbering::None;
  // The number style and start of "pn" numbering ("pnucrm", "pnstart" ...).
  model::ListNumberStyle legacy_style = model::kDecimal;
  std::uint64_t legacy_start = 1;
};

// An open field. What stands in inlines_ from inline_start on is its result, and the field ends
// when the group depth falls below `depth`.
struct FieldRecord {
  std::string instruction;
  std::size_t depth = 0;
  std::size_t inline_start = 0;
};

struct NoteRecord {
  std::size_t depth = 0;
  std::size_t inline_start = 0;
  bool endnote = false;
};

struct PictureState {
  std::optional<std::string> hex;  // present while a picture is read
  std::optional<std::string> binary;
  std::size_t depth = 0;
  std::optional<std::string> mime;
  std::string extension;
};

// Cells are defined ahead of their text: `pending` gathers merge flags until "\cellx" moves it to
// `boundaries`, and next_cell is the index of the definition that the next finished cell takes.
struct TableState {
  std::vector<tables::BoundaryRow> rows;
  std::vector<tables::BoundaryCell> boundaries;  // the current row definition (no blocks)
  std::vector<tables::BoundaryCell> row_cells;
  tables::BoundaryCell pending;
  std::size_t next_cell = 0;
  bool header = false;
};

// One nesting level of tables: its rows so far, and the blocks of the cell being filled.
struct TableLevel {
  TableState state;
  Blocks content;
  StyleRunAccumulator acc;
};

// Numbering of one list, with a counter for each of nine levels. A level that is not `set` begins
// at its start value again.
struct Counters {
  std::array<std::uint64_t, 9> value{};
  std::array<bool, 9> set{};
};

using Status = std::expected<void, ImportError>;

bool toggle_on(const RtfToken& t) { return !t.param || *t.param != 0; }

// The paragraph numbering that one of the older "pn" words sets.
void legacy_numbering_word(GroupState& g, std::string_view w, std::optional<std::int32_t> param) {
  if (w == "pnlvlblt") {
    g.legacy_numbering = LegacyNumbering::Bullet;
  } else if (w == "pnstart") {
    // A negative start counts as 0, since the counter is unsigned.
    if (param) g.legacy_start = static_cast<std::uint64_t>(std::max(*param, 0));
  } else if (w == "pndec" || w == "pnlvlbody") {
    if (w == "pndec") g.legacy_style = model::kDecimal;
    g.legacy_numbering = LegacyNumbering::Numbered;
  } else {
    g.legacy_style = w == "pnucrm"    ? model::kUpperRoman
                     : w == "pnlcrm"  ? model::kLowerRoman
                     : w == "pnucltr" ? model::kUpperLetter
                                      : model::kLowerLetter;
    // A number style named after "pnlvlblt" leaves the bullet in place, whereas "pndec" and
    // "pnlvlbody" replace it.
    if (g.legacy_numbering != LegacyNumbering::Bullet) g.legacy_numbering = LegacyNumbering::Numbered;
  }
}

class RtfReader {
 public:
  RtfReader(std::string_view input, HeaderTables tables) : lexer_(input), h_(std::move(tables)) {}

  std::expected<model::Document, ImportError> run();

 private:
  // Flattened groups count as well, so the value goes up by one at "{" whether or not a state was
  // saved.
  std::size_t depth() const { return stack_.size() + flattened_; }

  Status token(const RtfToken& t);
  Status group_end();
  Status control_word(const RtfToken& t);
  void control_symbol(std::uint8_t c);
  void data_byte(std::uint8_t b);
  void unicode_char(const RtfToken& t);

  void flush_pending_text();
  void push_literal_char(char32_t c);
  void append_text(std::string_view text);

  Status end_paragraph();
  void flush_pending_lists();
  void push_item(model::PendingListItem item);
  std::optional<std::uint64_t> continued_level(const std::optional<std::string>& list_text,
                                               const std::optional<std::string>& lead) const;
  std::uint64_t advance_list_counter(std::int32_t key, std::uint64_t level, std::uint64_t start);

  TableState& table_at_level(std::size_t level);
  void add_cell_paragraph(std::size_t level, model::ParagraphStyleKind cls, Inlines inlines);
  Status end_cell(std::size_t level);
  Status end_row(std::size_t level);
  std::expected<std::optional<model::Block>, ImportError> take_table(std::size_t level);
  Status close_nested_table(std::size_t level);
  Status close_document_table();
  Status table_word(std::string_view name, const RtfToken& t);

  void close_fields_and_notes(std::size_t d);
  Status finish_picture();

  RtfLexer lexer_;
  HeaderTables h_;
  // States of the enclosing groups: stack_[n - 1] is what comes back when the group at depth n
  // closes.
  std::vector<GroupState> stack_;
  // Open groups beyond kMaxGroupDepth, which saved no state.
  std::size_t flattened_ = 0;
  bool warned_depth_ = false;
  GroupState g_;
  // Raw bytes under the current font, kept together so that a double-byte character written as two
  // "\'" escapes is decoded as one.
  std::string pending_bytes_;
  std::uint32_t skip_count_ = 0;
  std::optional<std::uint16_t> pending_high_surrogate_;
  Inlines inlines_;
  Blocks blocks_;
  StyleRunAccumulator acc_;
  std::vector<model::PendingListItem> pending_items_;
  std::vector<std::int32_t> pending_indents_;  // twips, one per pending item
  std::unordered_map<std::int32_t, Counters> counters_;
  // Index 0 is the outermost table level.
  std::vector<TableLevel> tables_;
  // Text of "\listtext" or "\pntext". An empty string means that such a group was there without
  // text, nullopt that there was none.
  std::optional<std::string> list_text_;
  std::vector<FieldRecord> fields_;
  std::vector<NoteRecord> note_stack_;
  std::vector<model::Note> notes_;
  std::string bookmark_;
  PictureState picture_;
  MathBuilder math_;
  bool display_math_seen_ = false;
  assets::AssetStore assets_;
  bool unbalanced_ = false;
  std::optional<std::size_t> pn_depth_;  // depth of the open "pn" group
  // The last text handed over, for the one after it.
  struct LastPiece {
    std::size_t end = 0;  // the number of inlines after it
    model::TriState bold = model::kOff, italic = model::kOff, strike = model::kOff;
    std::array<bool, 2> cs{false, false};
    bool in_stretch = false;
  } last_piece_;
  bool group_opened_ = false;  // nothing but white space since the last group opened
  // A paragraph whose text opens with a bullet, dash or number and a tab is a
  // list item written without list tables.
  std::optional<std::string> lead_mark_;
  struct LeadLevel {
    std::int32_t indent;  // twips
    model::ListNumberStyle style;
  };
  std::vector<LeadLevel> lead_levels_;  // the open levels of such items
};

// ---------------------------------------------------------------- text

void RtfReader::flush_pending_text() {
  if (pending_bytes_.empty()) return;
  std::uint16_t cp = h_.document_encoding;
  bool ansi_font = false;
  // The font's encoding goes before the document's; a font without an entry leaves the document's
  // in force.
  if (g_.font) {
    auto it = h_.font_encodings.find(*g_.font);
    if (it != h_.font_encodings.end()) cp = it->second;
    ansi_font = h_.ansi_fonts.contains(*g_.font);
  }
  std::string text;
  append_sniffed_text(text, pending_bytes_, cp);
  // "Copyright \'a9" under an ANSI font of a Big5 document: a lone lead byte
  // is the font's Windows-1252 character, and the Big5 text beside it stays.
  if (ansi_font && cp != 1252 && text.find("\xEF\xBF\xBD") != std::string::npos) {
    text = ansi_font_text(pending_bytes_, cp);
  }
  pending_bytes_.clear();
  append_text(text);
}

void RtfReader::append_text(std::string_view raw) {
  std::string text = model::sanitize_text(raw);
  if (text.empty()) return;
  switch (g_.destination) {
    case Destination::Body: {
      if (g_.ignorable) return;
      model::Text style{{}, g_.char_flags[0], g_.char_flags[1], g_.char_flags[2], model::kOff};
      // The associated flags can only add bold or italic to what "\b" and "\i" set, not take it
      // away. Those of right-to-left text go along separately as cs_flags.
      const std::array<bool, 2>* associated = g_.char_class == CharClass::DoubleByte   ? &g_.double_byte_flags
                                              : g_.char_class == CharClass::SingleByte ? &g_.single_byte_flags
                                                                                       : nullptr;
      if (associated && (*associated)[0]) style.bold = model::kOn;
      if (associated && (*associated)[1]) style.italic = model::kOn;
      // "\u" characters come one at a time: a right-to-left stretch goes on
      // over the punctuation and spaces between its words.
      const bool in_stretch = last_piece_.end == inlines_.size() && last_piece_.in_stretch &&
                              last_piece_.cs == g_.cs_flags && last_piece_.bold == style.bold &&
                              last_piece_.italic == style.italic && last_piece_.strike == style.strike;
      last_piece_ = {0, style.bold, style.italic, style.strike, g_.cs_flags, false};
      last_piece_.in_stretch =
          model::push_text_with_complex_script(inlines_, std::move(text), style, g_.cs_flags, in_stretch);
      // Set after the push: the next call compares it with the size of inlines_ to notice that
      // something else, such as a line break, came in between.
      last_piece_.end = inlines_.size();
      break;
    }
    case Destination::ListText:
      if (list_text_) *list_text_ += text;
      break;
    case Destination::FieldInstruction:
      if (!fields_.empty()) fields_.back().instruction += text;
      break;
    case Destination::BookmarkName:
      bookmark_ += text;
      break;
    // The digits of a picture are taken in data_byte(); decoded characters inside it are no image
    // data.
    case Destination::Picture:
      break;
    case Destination::Math:
      math_.text(text);
      break;
  }
}

void RtfReader::push_literal_char(char32_t c) {
  if (g_.destination == Destination::Body && g_.ignorable) return;
  if (skip_count_ > 0) {
    --skip_count_;
    return;
  }
  // Bytes read before this character have to reach their destination first, or the text would
  // change its order.
  flush_pending_text();
  std::string s;
  text::append_utf8(s, c);
  append_text(s);
}

void RtfReader::data_byte(std::uint8_t b) {
  if (g_.destination == Destination::Picture) {
    // Only bytes directly in the picture's own group count. Groups nested in it hold properties,
    // whose letters and digits would end up in the image data.
    if (picture_.hex && depth() == picture_.depth) picture_.hex->push_back(static_cast<char>(b));
    return;
  }
  if (g_.destination == Destination::Body && g_.ignorable) return;
  // A "\'" escape arrives here as one byte, so it uses up one fallback character, as a plain byte
  // does.
  if (skip_count_ > 0) {
    --skip_count_;
    return;
  }
  pending_bytes_.push_back(static_cast<char>(b));
}

void RtfReader::unicode_char(const RtfToken& t) {
  if (g_.destination == Destination::Body && g_.ignorable) return;
  flush_pending_text();
  skip_count_ = 0;
  if (!t.param) return;
  const std::optional<std::uint16_t> high = std::exchange(pending_high_surrogate_, std::nullopt);
  const std::int32_t n = *t.param;
  const auto low16 = static_cast<std::uint32_t>(n) & 0xFFFF;
  std::optional<char32_t> c;
  if (high && low16 >= 0xDC00 && low16 <= 0xDFFF) {
    c = static_cast<char32_t>(0x10000 + ((*high - 0xD800u) << 10) + (low16 - 0xDC00));
  } else if (!high && low16 >= 0xD800 && low16 <= 0xDBFF) {
    pending_high_surrogate_ = static_cast<std::uint16_t>(low16);
  } else {
    const std::int64_t cp = n < 0 ? static_cast<std::int64_t>(n) + 65536 : n;
    if (cp >= 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) c = static_cast<char32_t>(cp);
  }
  if (c) {
    std::string s;
    text::append_utf8(s, *c);
    append_text(s);
  }
  // Also set when no character came out, because half of a surrogate pair is followed by fallback
  // characters of its own.
  skip_count_ = g_.unicode_skip;
}

// ---------------------------------------------------------------- dispatch

void RtfReader::control_symbol(std::uint8_t c) {
  switch (c) {
    case '\\':
    case '{':
    case '}':
      push_literal_char(c);
      break;
    case '~':
      push_literal_char(U'\u00A0');
      break;
    case '_':
      // The non-breaking hyphen becomes a plain one.
      push_literal_char(U'-');
      break;
    case '*':
      // Text of the group stays out unless a word that is known here, such as "\shptxt" or
      // "\footnote", makes it visible again.
      g_.ignorable = true;
      break;
    default:
      break;
  }
}

// Destinations whose contents are not body text. Nested groups inherit the ignorable state that
// these words set, but "\shptxt", "\result", "\shppict" or "\footnote" can lift it there:
// "\shpinst" is in this list, yet the text box inside it is read.
constexpr std::string_view kSkippedDestinations[] = {"fonttbl",    "colortbl",
                                                     "stylesheet", "info",
                                                     "object",     "header",
                                                     "footer",     "headerl",
                                                     "headerr",    "headerf",
                                                     "footerl",    "footerr",
                                                     "footerf",    "ftnsep",
                                                     "ftnsepc",    "aftnsep",
                                                     "aftnsepc",   "xmlnstbl",
                                                     "themedata",  "colorschememapping",
                                                     "datastore",  "latentstyles",
                                                     "listtable",  "listoverridetable",
                                                     "rsidtbl",    "generator",
                                                     "filetbl",    "revtbl",
                                                     "datafield",  "bkmkend",
                                                     "annotation", "atnid",
                                                     "atnauthor",  "template",
                                                     "defchp",     "defpap",
                                                     "panose",     "falt",
                                                     "objdata",    "blipuid",
                                                     "nonshppict", "wgrffmtfilter",
                                                     "pgdsctbl",   "docvar",
                                                     "sp",         "sn",
                                                     "sv",         "shpinst",
                                                     "background", "userprops",
                                                     "operator",   "author",
                                                     "title",      "subject",
                                                     "keywords",   "doccomm",
                                                     "creatim",    "revtim",
                                                     "printim"};

bool is_skipped_destination(std::string_view name) {
  return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), name) !=
         std::end(kSkippedDestinations);
}

Status RtfReader::token(const RtfToken& t) {
  const bool white = t.kind == TokenKind::TextByte && (t.byte == ' ' || t.byte == '\r' || t.byte == '\n');
  // True when nothing but white space stands between the last "{" and this token. In "{ \*\pn" the
  // star still opens its group; in "{\b\*" it doesn't, because "\b" has cleared the member.
  const bool group_opened =
      std::exchange(group_opened_, t.kind == TokenKind::GroupStart || (group_opened_ && white));
  switch (t.kind) {
    case TokenKind::GroupStart:
      flush_pending_text();
      // Beyond the limit the state isn't saved, which keeps stack_ bounded; formatting changed in
      // such a group therefore lasts past its end.
      if (stack_.size() >= kMaxGroupDepth) {
        if (!warned_depth_) {
          ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget,
                            fmt::format("rtf groups nested deeper than {} are flattened", kMaxGroupDepth));
          warned_depth_ = true;
        }
        ++flattened_;
      } else {
        stack_.push_back(g_);
      }
      // Comes after the push, so the math entry carries the depth of the new group itself and
      // closes when the depth falls below it.
      if (g_.destination == Destination::Math && math_.active()) math_.open_group(depth());
      return {};
    case TokenKind::GroupEnd:
      return group_end();
    case TokenKind::TextByte:
    case TokenKind::HexByte:
      data_byte(t.byte);
      return {};
    case TokenKind::Binary:
      // A binary block in the picture's own group is kept beside the hex digits, and
      // finish_picture() prefers it. Elsewhere binary data is dropped.
      if (g_.destination == Destination::Picture && picture_.hex && depth() == picture_.depth) {
        picture_.binary = std::string(t.data);
      } else {
        ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget,
                          fmt::format("skipping {} bytes of embedded binary data", t.data.size()));
      }
      return {};
    case TokenKind::ControlSymbol:
      // "\*" marks a destination only where it opens its group; elsewhere (StarWriter) it marks nothing.
      if (t.byte == '*' && !group_opened) return {};
      control_symbol(t.byte);
      return {};
    case TokenKind::ControlWord:
      return control_word(t);
    case TokenKind::End:
      return {};
  }
  return {};
}

Status RtfReader::group_end() {
  // The waiting bytes belong to the closing group, so they are decoded with its font and sent to
  // its destination before its state goes.
  flush_pending_text();
  // The flattened groups are the deepest ones, so they close first. They saved no state, and there
  // is none to bring back.
  if (flattened_ > 0) {
    --flattened_;
    return {};
  }
  if (stack_.empty()) {
    // A "}" too many leaves the current state as it is, and run() logs a warning at the end.
    unbalanced_ = true;
  } else {
    g_ = std::move(stack_.back());
    stack_.pop_back();
  }
  const std::size_t d = depth();
  if (pn_depth_ && d < *pn_depth_) pn_depth_.reset();
  close_fields_and_notes(d);
  // The name is complete once the restored state no longer collects one. A group nested inside the
  // name restores the same destination and so leaves it open.
  if (g_.destination != Destination::BookmarkName && !bookmark_.empty()) {
    std::string name(text::trim(std::exchange(bookmark_, {})));
    if (!name.empty()) inlines_.push_back(model::Bookmark{std::move(name)});
  }
  // finish_picture() puts the image into inlines_ at this point, after the text that came before
  // the picture.
  if (picture_.hex && d < picture_.depth) {
    if (auto s = finish_picture(); !s) return s;
  }
  if (math_.active()) {
    // Below the zone's depth the whole formula is done; otherwise only a group inside it has
    // closed and joins its parent. Several TeX strings stay in the same paragraph, with line
    // breaks between them.
    if (d < math_.math_depth()) {
      if (auto m = math_.finish()) {
        for (std::size_t i = 0; i < m->tex.size(); ++i) {
          if (i > 0) inlines_.push_back(model::LineBreak{});
          inlines_.push_back(model::Math{m->tex[i]});
        }
        if (m->display) display_math_seen_ = true;
      }
    } else {
      math_.close_elements(d);
    }
  }
  return {};
}

Status RtfReader::control_word(const RtfToken& t) {
  const std::string_view w = t.name;
  // Math words carry an "m" before the element name: "\mr" is the element "r". Words that aren't
  // element names go on to the general chain below, so formatting and characters still work inside
  // a zone.
  if (g_.destination == Destination::Math && math_.active()) {
    // Holds a picture of the same formula, which would otherwise appear a second time.
    if (w == "mmathPict") {
      flush_pending_text();
      g_.destination = Destination::Body;
      g_.ignorable = true;
      return {};
    }
    if (w.size() > 1 && w[0] == 'm' && is_omml_element_name(w.substr(1))) {
      flush_pending_text();
      math_.element_word(w.substr(1), t.param);
      return {};
    }
  }
  if (w == "b" || w == "i" || w == "strike" || w == "striked") {
    flush_pending_text();
    const std::size_t k = w == "b" ? 0 : w == "i" ? 1 : 2;
    g_.char_flags[k] = model::tri(toggle_on(t));
  } else if (w == "ab" || w == "ai") {
    flush_pending_text();
    // The class marked last decides which flags change: after "\dbch" the double-byte ones, after
    // "\loch" or "\hich" the single-byte ones, and otherwise the right-to-left ones.
    std::array<bool, 2>& flags = g_.char_class == CharClass::DoubleByte   ? g_.double_byte_flags
                                 : g_.char_class == CharClass::SingleByte ? g_.single_byte_flags
                                                                          : g_.cs_flags;
    flags[w == "ab" ? 0 : 1] = toggle_on(t);
  } else if (w == "rtlch" || w == "dbch" || w == "loch" || w == "hich") {
    flush_pending_text();
    g_.char_class = w == "rtlch"  ? CharClass::RightToLeft
                    : w == "dbch" ? CharClass::DoubleByte
                                  : CharClass::SingleByte;
  } else if (w == "plain") {
    flush_pending_text();
    g_.char_flags = {0, 0, 0, 0};
    g_.cs_flags = {false, false};
    g_.double_byte_flags = {false, false};
    g_.single_byte_flags = {false, false};
  } else if (w == "f") {
    flush_pending_text();
    g_.font = t.param;
  } else if (w == "s") {
    if (!t.param) return {};
    auto it = h_.styles.find(*t.param);
    // A style number without an entry changes nothing, not even the outline level.
    if (it == h_.styles.end()) return {};
    flush_pending_text();
    const ResolvedStyle& s = it->second;
    g_.outline_level = s.outline_level;
    g_.style_class = s.style_class;
    for (std::size_t k = 0; k < 4; ++k) {
      // A style changes only what it defines; a flag it leaves unset keeps its present value.
      if (s.flags[k] != model::kUnset) g_.char_flags[k] = s.flags[k];
    }
    for (std::size_t k = 0; k < 2; ++k) {
      if (s.cs[k] != model::kUnset) g_.cs_flags[k] = s.cs[k] == model::kOn;
    }
    g_.style_flags = g_.char_flags;
  } else if (w == "pard") {
    // Resets paragraph properties only: the font and the bold, italic and strike set on characters
    // stay on.
    flush_pending_text();
    g_.in_table = false;
    g_.table_depth = 1;
    g_.list_level = 0;
    g_.list_ref.reset();
    g_.legacy_numbering = LegacyNumbering::None;
    g_.legacy_style = model::kDecimal;
    g_.legacy_start = 1;
    g_.outline_level.reset();
    g_.style_class = model::kNoStyle;
    g_.style_flags = {0, 0, 0, 0};
    g_.left_indent = 0;
  } else if (w == "li") {
    g_.left_indent = t.param.value_or(0);
  } else if (w == "ls") {
    g_.list_ref = t.param;
  } else if (w == "ilvl") {
    // Clamped to the nine levels that the list definitions and counters hold.
    g_.list_level = t.param ? static_cast<std::uint64_t>(std::clamp(*t.param, 0, 8)) : 0;
  } else if (w == "outlinelevel") {
    // "\outlinelevel0" gives heading level 1. Values outside 0 to 8 leave the level as it was.
    if (t.param && *t.param >= 0 && *t.param <= 8) g_.outline_level = static_cast<std::uint8_t>(*t.param + 1);
  } else if (w == "pn") {
    // Remembered so that the numbering words can find the state saved just outside this group.
    pn_depth_ = depth();
  } else if (w == "pndec" || w == "pnlvlbody" || w == "pnlvlblt" || w == "pnucrm" || w == "pnlcrm" ||
             w == "pnucltr" || w == "pnlcltr" || w == "pnstart") {
    // Applies the word to the current group and then to the state that returns when the "\pn"
    // group closes. With that group at depth 3 this is stack_[2], so the numbering is still in
    // force at "\par". The checks keep the index inside stack_ and leave the step out while groups
    // are flattened.
    legacy_numbering_word(g_, w, t.param);
    // A "{\*\pn ...}" group numbers the paragraph it stands in.
    if (pn_depth_ && depth() >= *pn_depth_ && flattened_ == 0 && *pn_depth_ >= 1 &&
        *pn_depth_ <= stack_.size())
      legacy_numbering_word(stack_[*pn_depth_ - 1], w, t.param);
  } else if (w == "listtext" || w == "pntext") {
    flush_pending_text();
    g_.destination = Destination::ListText;
    // Kept if it exists, so the text of several such groups in one paragraph adds up.
    if (!list_text_) list_text_ = std::string();
  } else if (w == "uc") {
    g_.unicode_skip = t.param ? static_cast<std::uint32_t>(std::max(*t.param, 0)) : 1;
  } else if (w == "u") {
    unicode_char(t);
  } else if (w == "par" || w == "sect") {
    flush_pending_text();
    // A note is stored as a single paragraph, so the paragraph ends inside it become line breaks.
    if (g_.in_note) {
      inlines_.push_back(model::LineBreak{});
    } else if (!g_.ignorable) {
      return end_paragraph();
    }
  } else if (w == "line" || w == "lbr" || w == "page" || w == "column") {
    flush_pending_text();
    if (!g_.ignorable) inlines_.push_back(model::LineBreak{});
  } else if (w == "tab" || w == "enspace" || w == "emspace" || w == "qmspace") {
    if (w == "tab" && g_.destination == Destination::Body && !g_.ignorable && !g_.in_note) {
      // A tab may close a typed list marker, which can still be waiting as bytes. The text
      // qualifies only if it is the one inline so far; end_paragraph() decides whether it reads as
      // a marker.
      flush_pending_text();
      const auto* only = inlines_.size() == 1 ? inlines_[0].get_if<model::Text>() : nullptr;
      if (!lead_mark_ && only) lead_mark_ = only->text;
    }
    push_literal_char(U' ');
  } else if (const auto c = character_word(w)) {
    push_literal_char(*c);
  } else if (w == "intbl") {
    g_.in_table = true;
  } else if (w == "itap") {
    g_.table_depth = t.param ? static_cast<std::uint64_t>(std::clamp(*t.param, 0, 8)) : 1;
    // A nested level implies being in a table, also without "\intbl".
    if (g_.table_depth > 1) g_.in_table = true;
  } else if (w == "trowd" || w == "trhdr" || w == "clmgf" || w == "clmrg" || w == "clvmgf" || w == "clvmrg" ||
             w == "cellx" || w == "cell" || w == "nestcell" || w == "row" || w == "nestrow") {
    return table_word(w, t);
  } else if (w == "shptxt" || w == "result" || w == "nesttableprops" || w == "shppict") {
    // These groups can stand inside skipped ones but hold content to keep: the text of a shape,
    // the shown result of an object, a picture, or the definition of a nested row, which
    // table_word() would pass over while ignorable.
    g_.ignorable = false;
  } else if (w == "field") {
    flush_pending_text();
    // The start index lets close_fields_and_notes() cut the field's result out of inlines_ later.
    // A field in a skipped group gets no record.
    if (!g_.ignorable) fields_.push_back(FieldRecord{{}, depth(), inlines_.size()});
  } else if (w == "fldinst") {
    flush_pending_text();
    // Without an open field the destination isn't changed, so the instruction can't be added to a
    // record that doesn't exist.
    if (!fields_.empty()) g_.destination = Destination::FieldInstruction;
    g_.ignorable = true;
  } else if (w == "fldrslt") {
    flush_pending_text();
    g_.destination = Destination::Body;
    // A result marked "{\*\fldrslt" (AbiWord) is still the field's visible text.
    if (!stack_.empty()) g_.ignorable = stack_.back().ignorable;
  } else if (w == "footnote") {
    flush_pending_text();
    g_.in_note = true;
    g_.destination = Destination::Body;
    g_.ignorable = false;
    // The text of the note goes into inlines_ like any other; the recorded start is what separates
    // it from the paragraph when the group closes.
    note_stack_.push_back(NoteRecord{depth(), inlines_.size(), false});
  } else if (w == "ftnalt") {
    // Stands after "\footnote" in the same group and turns the innermost open note into an
    // endnote.
    if (!note_stack_.empty()) note_stack_.back().endnote = true;
  } else if (w == "bkmkstart") {
    flush_pending_text();
    g_.destination = Destination::BookmarkName;
    g_.ignorable = false;
  } else if (w == "pict") {
    // A "\nonshppict" group is ignorable, so a picture written both there and under "\shppict" is
    // read once.
    if (g_.ignorable) return {};
    flush_pending_text();
    g_.destination = Destination::Picture;
    // The empty hex string marks a picture as being read; the word that names its format comes
    // later in the group.
    picture_ = PictureState{std::string(), std::nullopt, depth(), std::nullopt, {}};
  } else if (w == "pngblip" || w == "jpegblip" || w == "emfblip" || w == "wmetafile" || w == "macpict" ||
             w == "dibitmap" || w == "wbitmap") {
    if (!picture_.hex) return {};
    // Formats that get no type below, such as "\macpict" and "\dibitmap", leave it empty, and
    // finish_picture() then passes the picture over.
    picture_.mime.reset();
    if (w == "pngblip") picture_.mime = "image/png", picture_.extension = "png";
    if (w == "jpegblip") picture_.mime = "image/jpeg", picture_.extension = "jpg";
    if (w == "emfblip") picture_.mime = "image/emf", picture_.extension = "emf";
    if (w == "wmetafile") picture_.mime = "image/wmf", picture_.extension = "wmf";
  } else if (w == "mmath") {
    // Starting again inside an open zone would throw away what has been collected, so a second
    // "\mmath" has no effect there.
    if (math_.active() || g_.ignorable) return {};
    flush_pending_text();
    g_.destination = Destination::Math;
    math_.start(depth());
  } else if (is_skipped_destination(w)) {
    flush_pending_text();
    g_.ignorable = true;
    g_.destination = Destination::Body;
  }
  return {};
}

// ---------------------------------------------------------------- fields, notes, pictures

Inlines take_tail(Inlines& inlines, std::size_t start) {
  // A paragraph end may have emptied the inlines since `start` was recorded. With start 5 and 2
  // inlines the tail is empty and both inlines stay where they are.
  start = std::min(start, inlines.size());
  Inlines tail(std::make_move_iterator(inlines.begin() + static_cast<std::ptrdiff_t>(start)),
               std::make_move_iterator(inlines.end()));
  inlines.erase(inlines.begin() + static_cast<std::ptrdiff_t>(start), inlines.end());
  return tail;
}

void RtfReader::close_fields_and_notes(std::size_t d) {
  // Innermost first, so the result of a nested field is already back in inlines_ when the outer
  // field takes its tail.
  while (!fields_.empty() && fields_.back().depth > d) {
    FieldRecord f = std::move(fields_.back());
    fields_.pop_back();
    Inlines result = model::parse_field_instruction(f.instruction, take_tail(inlines_, f.inline_start));
    std::move(result.begin(), result.end(), std::back_inserter(inlines_));
  }
  while (!note_stack_.empty() && note_stack_.back().depth > d) {
    NoteRecord n = note_stack_.back();
    note_stack_.pop_back();
    Inlines body = take_tail(inlines_, n.inline_start);
    // A blank note leaves neither a note nor a reference.
    if (model::inlines_blank(body)) continue;
    // notes_ only grows while the file is read, so its size gives a unique id: "rtf0", "rtf1" and
    // so on.
    std::string id = fmt::format("rtf{}", notes_.size());
    model::Note note;
    note.id = id;
    note.blocks.push_back(model::paragraph(std::move(body)));
    note.endnote = n.endnote;
    notes_.push_back(std::move(note));
    // The reference takes the place that the body had in the paragraph.
    inlines_.push_back(model::NoteRef{std::move(id)});
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Status RtfReader::finish_picture() {
  // Resetting the member first ends the picture on every path, the early returns included.
  PictureState p = std::exchange(picture_, PictureState{});
  if (!p.mime) {
    ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget, "skipping picture in an unsupported format");
    return {};
  }
  std::string data;
  if (p.binary) {
    data = std::move(*p.binary);
  } else {
    int high = -1;
    for (char c : *p.hex) {
      const int v = hex_digit(c);
      // Line breaks and other non-digits between the digits are passed over. "4d5a7" gives the
      // bytes 4D and 5A; an unpaired last digit adds nothing.
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        data.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
    }
  }
  if (data.empty()) return {};
  std::string name = fmt::format("pict/{}.{}", assets_.assets().size(), p.extension);
  auto ref = assets_.register_asset(*p.mime, name,
                                    {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  // A refused asset ends the whole import: the error goes up through group_end() and token() to
  // run().
  if (!ref) return std::unexpected(ref.error());
  inlines_.push_back(model::Image::from_asset("", *ref));
  return {};
}

// ---------------------------------------------------------------- paragraphs and lists

void RtfReader::flush_pending_lists() {
  // Only one of acc_ and pending_items_ can hold content: push_item() empties the run before
  // adding an item, and a code or quote paragraph builds the lists before it joins the run. So the
  // order of the two flushes here can't swap anything.
  model::flush_styled_run(acc_, blocks_);
  lead_levels_.clear();
  pending_indents_.clear();
  if (pending_items_.empty()) return;
  Blocks lists = model::build_list_blocks(std::exchange(pending_items_, {}));
  std::move(lists.begin(), lists.end(), std::back_inserter(blocks_));
}

void RtfReader::push_item(model::PendingListItem item) {
  // Code or quotes since the last item stand before this one.
  model::flush_styled_run(acc_, blocks_);
  pending_items_.push_back(std::move(item));
  // Has to stay in step with pending_items_, because continued_level() reads both with one index.
  pending_indents_.push_back(g_.left_indent);
}

// An unmarked paragraph right after a list item, indented at least as far as
// the item's text, is more of that item: a paragraph of a list level that
// shows no marker, or one of no list at all. The level is that of the last
// item not indented further than the paragraph.
std::optional<std::uint64_t> RtfReader::continued_level(const std::optional<std::string>& list_text,
                                                        const std::optional<std::string>& lead) const {
  // A heading, or a paragraph at the left margin, can't continue an item.
  if (pending_items_.empty() || g_.outline_level || g_.left_indent <= 0) return std::nullopt;
  if (g_.list_ref) {
    auto it = h_.list_overrides.find(*g_.list_ref);
    if (it == h_.list_overrides.end() || !it->second[std::min<std::uint64_t>(g_.list_level, 8)].blank)
      return std::nullopt;
  } else if (g_.legacy_numbering != LegacyNumbering::None || lead ||
             (list_text && !text::is_blank(*list_text))) {
    return std::nullopt;
  }
  // Continuations are passed over, as the level comes from a real item. With items at 360 (level
  // 0) and 1080 (level 1), a paragraph at 720 skips the second and continues the first.
  for (std::size_t i = pending_items_.size(); i-- > 0;) {
    if (pending_items_[i].continuation) continue;
    if (pending_indents_[i] <= g_.left_indent) return pending_items_[i].level;
  }
  return std::nullopt;
}

// Gives the first item of a level its start value and each later one the value before plus one.
// Deeper levels are unset on the way: after items 1, 1.1 and 1.2, the item 2 makes the next
// sub-item 2.1 again.
std::uint64_t RtfReader::advance_list_counter(std::int32_t key, std::uint64_t level, std::uint64_t start) {
  const std::size_t l = std::min<std::uint64_t>(level, 8);
  Counters& c = counters_[key];
  std::uint64_t v = start;
  // At the largest value the counter stands still instead of wrapping to 0.
  if (c.set[l]) v = c.value[l] == std::numeric_limits<std::uint64_t>::max() ? c.value[l] : c.value[l] + 1;
  c.value[l] = v;
  c.set[l] = true;
  for (std::size_t k = l + 1; k < 9; ++k) c.set[k] = false;
  return v;
}

// Leading ASCII digits of a list text, if any.
std::optional<std::uint64_t> leading_number(std::string_view s) {
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const auto d = static_cast<std::uint64_t>(s[i] - '0');
    // Tested before multiplying, so v can't wrap; a number too large for 64 bits counts as none.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (i == 0) return std::nullopt;
  // Values above 32 bits are capped at 4294967295.
  return std::min<std::uint64_t>(v, 4294967295u);
}

// Lists without an "\ls" number get negative ids cast to unsigned: -1 for "pn" numbering, -2 for
// items known only by their list text, -3 for typed markers.
constexpr std::uint64_t kLeadListId = static_cast<std::uint64_t>(std::int64_t{-3});

// The marker of a paragraph that opens with it and a tab: a bullet or en
// dash, or a number, letter or roman numeral closed by "." or ")". A letter
// that is also a roman numeral reads as the level it continues reads it;
// "i" starts roman numbers, any other single letter starts letters.
std::optional<std::pair<model::ListNumberStyle, std::uint64_t>> read_lead_mark(
    std::string_view mark, std::optional<model::ListNumberStyle> same_level) {
  mark = text::trim(mark);
  if (mark == "\u2022" || mark == "\u2013") return std::pair{model::kBullet, std::uint64_t{0}};
  // Leaves one to eight characters before the closing sign. The digits can then neither be missing
  // nor overflow, so the result of leading_number() below can be used without a check.
  if (mark.size() < 2 || mark.size() > 9 || (mark.back() != '.' && mark.back() != ')')) return std::nullopt;
  const std::string_view core = mark.substr(0, mark.size() - 1);
  if (std::all_of(core.begin(), core.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::pair{model::kDecimal, *leading_number(core)};
  const bool upper = core.front() >= 'A' && core.front() <= 'Z';
  const char low = upper ? 'A' : 'a';
  if (!std::all_of(core.begin(), core.end(), [&](char c) { return c >= low && c <= low + 25; }))
    return std::nullopt;
  const model::ListNumberStyle letter = upper ? model::kUpperLetter : model::kLowerLetter;
  const model::ListNumberStyle roman = upper ? model::kUpperRoman : model::kLowerRoman;
  std::uint64_t as_letter_value = 0;
  // Counts in base 26 with "a" as 1, so "c" is 3.
  for (char c : core) as_letter_value = as_letter_value * 26 + static_cast<std::uint64_t>(c - low + 1);
  constexpr std::string_view kRomanDigits = "ivxlcdm";
  constexpr std::uint64_t kRomanValues[] = {1, 5, 10, 50, 100, 500, 1000};
  auto digit = [&](char c) -> std::uint64_t {
    const std::size_t at = kRomanDigits.find(static_cast<char>(c | 0x20));
    return at == std::string_view::npos ? 0 : kRomanValues[at];
  };
  std::uint64_t as_roman_value = 0;
  for (std::size_t i = 0; i < core.size(); ++i) {
    const std::uint64_t d = digit(core[i]);
    if (d == 0) {
      as_roman_value = 0;
      break;
    }
    const std::uint64_t next = i + 1 < core.size() ? digit(core[i + 1]) : 0;
    // A digit before a larger one is subtracted: "iv" is 0 - 1 + 5 = 4, where the unsigned sum
    // wraps and comes back, and "xl" is 0 - 10 + 50 = 40.
    as_roman_value = next > d ? as_roman_value - d : as_roman_value + d;
  }
  // The sum may wrap below zero on the way; malformed numerals fail here.
  auto value_as = [&](model::ListNumberStyle st, std::uint64_t v) -> std::optional<std::uint64_t> {
    // Writing the value out again must give the same text. This rejects "iiii", which adds up to
    // 4, because 4 is written "iv".
    if (v == 0 || v > 3999 || model::format_list_number(st, v) != core) return std::nullopt;
    return v;
  };
  const auto as_roman = value_as(roman, as_roman_value);
  // Three or more letters are not tried as a letter mark, so a short word with a full stop can
  // pass only as a roman numeral.
  const auto as_letter = core.size() <= 2 ? value_as(letter, as_letter_value) : std::nullopt;
  if (as_roman && as_letter) {
    // "v." after "iv." on the same level is roman 5; with no level to continue it is the letter
    // with value 22. Two-letter marks that fit both ways start as roman.
    const bool roman_first =
        same_level ? *same_level == roman : (core.size() > 1 || core == "i" || core == "I");
    return roman_first ? std::pair{roman, *as_roman} : std::pair{letter, *as_letter};
  }
  if (as_roman) return std::pair{roman, *as_roman};
  if (as_letter) return std::pair{letter, *as_letter};
  return std::nullopt;
}

Status RtfReader::end_paragraph() {
  // All that was gathered for this paragraph is taken out first, so that no return below leaves a
  // marker or text to the next one.
  Inlines inl = std::exchange(inlines_, {});
  const std::optional<std::string> lead = std::exchange(lead_mark_, std::nullopt);
  std::optional<std::string> list_text = std::exchange(list_text_, std::nullopt);
  const bool display = std::exchange(display_math_seen_, false);
  // A paragraph in a table goes to the open cell, and its list markers are not used.
  if (g_.in_table) {
    add_cell_paragraph(std::max<std::uint64_t>(g_.table_depth, 1), g_.style_class, std::move(inl));
    return {};
  }
  // The first paragraph outside ends the table, which has to reach blocks_ before this paragraph
  // does.
  if (auto s = close_document_table(); !s) return s;
  // Blank text is no continuation; it goes on to the branches below.
  if (auto more = continued_level(list_text, lead); more && !inl.empty() && !model::inlines_blank(inl)) {
    model::PendingListItem item;
    item.continuation = true;
    item.level = *more;
    if (g_.style_class == model::kCodeStyle || g_.style_class == model::kQuoteStyle) {
      // Code keeps its lines and indentation, and quotes stay quotes, as
      // outside a list.
      StyleRunAccumulator run;
      model::push_styled_paragraph(run, g_.style_class, std::move(inl), item.blocks);
      model::flush_styled_run(run, item.blocks);
    } else {
      item.blocks.push_back(model::paragraph(std::move(inl)));
    }
    pending_items_.push_back(std::move(item));
    pending_indents_.push_back(g_.left_indent);
    return {};
  }
  if (g_.style_class == model::kQuoteStyle || g_.style_class == model::kCodeStyle) {
    // The lists read so far stand before this paragraph. acc_ then joins it with neighbouring
    // paragraphs of the same kind.
    if (!pending_items_.empty()) {
      Blocks lists = model::build_list_blocks(std::exchange(pending_items_, {}));
      pending_indents_.clear();
      std::move(lists.begin(), lists.end(), std::back_inserter(blocks_));
    }
    model::push_styled_paragraph(acc_, g_.style_class, std::move(inl), blocks_);
    return {};
  }
  // A blank paragraph adds no block but ends the list. Past this point inl holds at least one
  // inline, which the access to inl[0] below relies on.
  if (inl.empty() || model::inlines_blank(inl)) {
    flush_pending_lists();
    return {};
  }
  std::optional<model::PendingListItem> item;
  const std::uint64_t level = g_.list_level;
  if (g_.list_ref) {
    const std::int32_t ls = *g_.list_ref;
    auto it = h_.list_overrides.find(ls);
    if (it != h_.list_overrides.end()) {
      const ListDefinition& def = it->second;
      const std::size_t l = std::min<std::uint64_t>(level, 8);
      const ListLevel& lv = def[l];
      // A level that shows no marker, with no item to go on with, holds
      // plain paragraphs.
      if (lv.blank) {
      } else if (lv.style == model::kBullet) {
        item = model::PendingListItem{};
        item->style = model::kBullet;
      } else if (lv.style != kNoNumber) {
        item = model::PendingListItem{};
        item->style = lv.style;
        // The counter moves before the label is built, because the label shows this item's own
        // number as well.
        item->number = advance_list_counter(ls, l, lv.start);
        if (!lv.text.empty()) {
          std::string built;
          const Counters& c = counters_[ls];
          // A level text made of level 0, ".", level 1 and "." with the counters at 2 and 3 builds
          // "2.3.".
          for (const LevelTextPart& part : lv.text) {
            if (!part.placeholder) {
              built += part.text;
              continue;
            }
            const std::size_t k = std::min<std::uint8_t>(part.level, 8);
            // A legal level shows its placeholders as decimals, so a parent counted as "II"
            // appears as "2". A level without a number style falls back to decimal too.
            std::uint8_t st = lv.legal ? model::kDecimal : def[k].style;
            if (st == kNoNumber) st = model::kDecimal;
            // A level that has had no item since it was last unset shows its start value.
            const std::uint64_t value = c.set[k] ? c.value[k] : def[k].start;
            built += model::format_list_number(st, value);
          }
          // A label is stored only where the style and number alone would not give the same
          // marker.
          if (!model::is_plain_list_label(item->style, item->number, built)) item->label = std::move(built);
        }
      }
      if (item) item->list_id = static_cast<std::uint64_t>(static_cast<std::int64_t>(ls));
    } else {
      // No definition belongs to this "\ls" number, so the marker text written in the file is all
      // there is to go by.
      item = model::PendingListItem{};
      item->list_id = static_cast<std::uint64_t>(static_cast<std::int64_t>(ls));
      if (list_text) {
        std::string trimmed(text::trim(*list_text));
        if (!trimmed.empty()) item->label = std::move(trimmed);
      }
    }
  } else if (g_.legacy_numbering == LegacyNumbering::Bullet) {
    item = model::PendingListItem{};
    item->list_id = static_cast<std::uint64_t>(std::int64_t{-1});
  } else if (g_.legacy_numbering == LegacyNumbering::Numbered) {
    item = model::PendingListItem{};
    item->list_id = static_cast<std::uint64_t>(std::int64_t{-1});
    item->style = g_.legacy_style;
    // For decimal numbering the number shown in the file wins over the counter, and the counter is
    // set to it: after a "7." the next item without list text gets 8.
    std::optional<std::uint64_t> n =
        list_text && g_.legacy_style == model::kDecimal ? leading_number(*list_text) : std::nullopt;
    if (n) {
      const std::size_t l = std::min<std::uint64_t>(level, 8);
      Counters& c = counters_[kLegacyListKey];
      c.value[l] = *n;
      c.set[l] = true;
      for (std::size_t k = l + 1; k < 9; ++k) c.set[k] = false;
      item->number = *n;
    } else {
      item->number = advance_list_counter(kLegacyListKey, level, g_.legacy_start);
    }
  } else if (list_text) {
    // With neither "\ls" nor "pn" words the written marker itself makes the paragraph an item; a
    // blank one doesn't.
    std::string trimmed(text::trim(*list_text));
    if (!trimmed.empty()) {
      item = model::PendingListItem{};
      item->list_id = static_cast<std::uint64_t>(std::int64_t{-2});
      item->label = std::move(trimmed);
    }
  } else if (lead && !g_.outline_level) {
    // The mark and the tab are the item's marker; deeper indents nest.
    std::optional<model::ListNumberStyle> same_level;
    const auto last_item = std::find_if(pending_items_.rbegin(), pending_items_.rend(),
                                        [](const model::PendingListItem& p) { return !p.continuation; });
    // Open levels carry on only if the last real item had a typed marker too. After another kind
    // of list, or none, they start afresh.
    const bool continuing = last_item != pending_items_.rend() && last_item->list_id == kLeadListId;
    std::size_t open = continuing ? lead_levels_.size() : 0;
    if (continuing) {
      while (open > 0 && lead_levels_[open - 1].indent > g_.left_indent) --open;
      // Only a level at exactly this indent can tell how an ambiguous letter is to be read.
      if (open > 0 && lead_levels_[open - 1].indent == g_.left_indent)
        same_level = lead_levels_[open - 1].style;
    }
    // The mark was the paragraph's only text at the tab; what came later
    // (a field's result, a cell's end) may have taken or wrapped it.
    auto* first_text = inl[0].get_if<model::Text>();
    auto mark = first_text != nullptr && first_text->text.starts_with(*lead)
                    ? read_lead_mark(*lead, same_level)
                    : std::nullopt;
    if (mark) {
      auto& first = first_text->text;
      const std::size_t start = first.find_first_not_of(' ', first.find(' '));
      first.erase(0, start == std::string::npos ? first.size() : start);
      // Items still pending here are of another kind and form a list of their own before this one.
      if (!continuing) flush_pending_lists();
      lead_levels_.resize(open);
      // A deeper indent opens a level, an equal one stays on it. With levels at 360 and 720, a
      // paragraph at 540 closes the second and opens its own below the first, so it gets level 1.
      if (lead_levels_.empty() || lead_levels_.back().indent < g_.left_indent)
        lead_levels_.push_back({g_.left_indent, mark->first});
      lead_levels_.back().style = mark->first;
      item = model::PendingListItem{};
      item->list_id = kLeadListId;
      item->style = mark->first;
      item->number = mark->second;
      item->level = lead_levels_.size() - 1;
      item->blocks.push_back(model::paragraph(std::move(inl)));
      push_item(std::move(*item));
      return {};
    }
  }
  // With an outline level the paragraph becomes a heading further down, even if it is numbered.
  if (item && !g_.outline_level) {
    item->level = level;
    item->blocks.push_back(model::paragraph(std::move(inl)));
    push_item(std::move(*item));
    return {};
  }
  if (!g_.outline_level) {
    flush_pending_lists();
    if (display) {
      // A display formula turns the paragraph into math blocks, one for each TeX string collected
      // from it.
      for (std::string& tex : model::collect_inline_math_tex(inl))
        blocks_.push_back(model::MathBlock{std::move(tex)});
    } else {
      blocks_.push_back(model::paragraph(std::move(inl)));
    }
    return {};
  }
  flush_pending_lists();
  // Removes bold, italic and strike that came with the paragraph style, which would otherwise mark
  // the heading text as emphasised.
  model::clear_inline_styles(inl, {g_.style_flags[0] == model::kOn, g_.style_flags[1] == model::kOn,
                                   g_.style_flags[2] == model::kOn});
  // Bold set directly on the whole heading is the heading's look, not emphasis.
  model::clear_covering_emphasis(inl);
  // A heading is no list item, so its number is put in front as text, and a bullet is left out.
  // The counter has already moved, so later numbers take the heading into account.
  if (item && item->style != model::kBullet) {
    std::string marker = item->label ? *item->label : model::list_marker(item->style, item->number);
    inl.insert(inl.begin(), model::plain(marker + " "));
  }
  blocks_.push_back(model::Heading{std::move(inl), std::nullopt, *g_.outline_level});
  return {};
}

// ---------------------------------------------------------------- tables

TableState& RtfReader::table_at_level(std::size_t level) {
  // Levels count from 1. Growing the vector may move its elements, so a reference into tables_ has
  // to be taken after this call.
  if (tables_.size() < level) tables_.resize(level);
  return tables_[level - 1].state;
}

void RtfReader::add_cell_paragraph(std::size_t level, model::ParagraphStyleKind cls, Inlines inlines) {
  table_at_level(level);
  TableLevel& t = tables_[level - 1];
  if (cls == model::kQuoteStyle || cls == model::kCodeStyle) {
    model::push_styled_paragraph(t.acc, cls, std::move(inlines), t.content);
    return;
  }
  // A normal paragraph ends the run of code or quote lines before it, which has to enter the cell
  // first.
  model::flush_styled_run(t.acc, t.content);
  if (!model::inlines_blank(inlines)) t.content.push_back(model::paragraph(std::move(inlines)));
}

Status RtfReader::end_cell(std::size_t level) {
  Inlines inl = std::exchange(inlines_, {});
  // List markers are not kept in cells, and they must not pass on to the paragraph after the
  // table.
  list_text_.reset();
  lead_mark_.reset();
  add_cell_paragraph(level, g_.style_class, std::move(inl));
  model::flush_styled_run(tables_[level - 1].acc, tables_[level - 1].content);
  // Puts a table nested in this cell into the cell's content, so it has to come before that
  // content is moved out below.
  if (auto s = close_nested_table(level + 1); !s) return s;
  TableLevel& t = tables_[level - 1];
  tables::BoundaryCell cell;
  // Copied rather than moved, so the next row can use the definition again if it has no "\trowd"
  // of its own. A cell beyond the last definition keeps default values.
  if (t.state.next_cell < t.state.boundaries.size()) cell = t.state.boundaries[t.state.next_cell];
  cell.blocks = std::exchange(t.content, {});
  ++t.state.next_cell;
  t.state.row_cells.push_back(std::move(cell));
  return {};
}

Status RtfReader::end_row(std::size_t level) {
  table_at_level(level);
  {
    TableLevel& t = tables_[level - 1];
    model::flush_styled_run(t.acc, t.content);
    // Content after the last "\cell" becomes one more cell instead of running into the next row.
    if (!t.content.empty() || !model::inlines_blank(inlines_)) {
      if (auto s = end_cell(level); !s) return s;
    }
  }
  TableState& st = tables_[level - 1].state;
  std::vector<tables::BoundaryCell> cells = std::exchange(st.row_cells, {});
  st.next_cell = 0;
  // A row without cells is left out.
  if (!cells.empty()) st.rows.push_back(tables::BoundaryRow{std::move(cells), st.header});
  return {};
}

std::expected<std::optional<model::Block>, ImportError> RtfReader::take_table(std::size_t level) {
  // No rows simply means no table, which is not an error.
  if (level == 0 || level > tables_.size() || tables_[level - 1].state.rows.empty()) {
    return std::optional<model::Block>{};
  }
  // The whole state goes, so the next table begins without old cell definitions or a header mark.
  TableState st = std::exchange(tables_[level - 1].state, TableState{});
  return tables::assemble_row_table(std::move(st.rows));
}

Status RtfReader::close_nested_table(std::size_t level) {
  auto table = take_table(level);
  if (!table) return std::unexpected(table.error());
  if (!*table) return {};
  // Needs a level of at least 2. end_cell() passes its own level plus one, and the loop in run()
  // stops at 2.
  TableLevel& up = tables_[level - 2];
  model::flush_styled_run(up.acc, up.content);
  up.content.push_back(std::move(**table));
  return {};
}

Status RtfReader::close_document_table() {
  auto table = take_table(1);
  if (!table) return std::unexpected(table.error());
  if (!*table) return {};
  // Lists and code or quote runs read before the table have to stand before it.
  flush_pending_lists();
  blocks_.push_back(std::move(**table));
  return {};
}

Status RtfReader::table_word(std::string_view w, const RtfToken& t) {
  // No table is built in a note or a skipped group; the text of cells inside a note runs on in the
  // note.
  if (g_.ignorable || g_.in_note) return {};
  const std::size_t level = std::max<std::uint64_t>(g_.table_depth, 1);
  if (w == "cell" || w == "nestcell" || w == "row" || w == "nestrow") flush_pending_text();
  // These words fix the level themselves: "\cell" and "\row" belong to the outermost table
  // whatever "\itap" says, and "\nestcell" and "\nestrow" to level 2 or deeper.
  if (w == "cell") return end_cell(1);
  if (w == "nestcell") return end_cell(std::max<std::size_t>(level, 2));
  if (w == "row") return end_row(1);
  if (w == "nestrow") return end_row(std::max<std::size_t>(level, 2));
  TableState& st = table_at_level(level);
  if (w == "trowd") {
    // Only the row definition is cleared. Rows already finished stay, so they and the coming row
    // form one table.
    st.boundaries.clear();
    st.pending = {};
    st.next_cell = 0;
    st.header = false;
  } else if (w == "trhdr") {
    st.header = true;
  } else if (w == "clmgf") {
    st.pending.h_merge_first = true;
  } else if (w == "clmrg") {
    st.pending.h_merge_cont = true;
  } else if (w == "clvmgf") {
    st.pending.v_merge_first = true;
  } else if (w == "clvmrg") {
    st.pending.v_merge_cont = true;
  } else if (w == "cellx") {
    // Ends one cell definition: the merge flags gathered since the last "\cellx" go with it, and
    // the next cell starts without any.
    tables::BoundaryCell b = std::exchange(st.pending, {});
    b.right_edge = t.param.value_or(0);
    st.boundaries.push_back(std::move(b));
  }
  return {};
}

// ---------------------------------------------------------------- run

std::expected<model::Document, ImportError> RtfReader::run() {
  for (RtfToken t = lexer_.next_token(); t.kind != TokenKind::End; t = lexer_.next_token()) {
    if (auto s = token(t); !s) return std::unexpected(s.error());
  }
  if (!stack_.empty() || unbalanced_) {
    ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, "recovered unbalanced rtf groups");
  }
  flush_pending_text();
  // The file ended inside a math zone, so no group end has finished it; what was read so far is
  // still converted.
  if (math_.active()) {
    if (auto m = math_.finish()) {
      for (std::size_t i = 0; i < m->tex.size(); ++i) {
        if (i > 0) inlines_.push_back(model::LineBreak{});
        inlines_.push_back(model::Math{m->tex[i]});
      }
      if (m->display) display_math_seen_ = true;
    }
  }
  // Text after the last "\par" is a paragraph as well.
  if (auto s = end_paragraph(); !s) return std::unexpected(s.error());
  // Completes rows that the file left open, deepest level first: finishing a cell takes in the
  // table one level deeper, which must have all its rows by then.
  for (std::size_t level = tables_.size(); level >= 1; --level) {
    const TableLevel& t = tables_[level - 1];
    if (!t.content.empty() || !t.state.row_cells.empty()) {
      if (auto s = end_row(level); !s) return std::unexpected(s.error());
    }
  }
  for (std::size_t level = tables_.size(); level >= 2; --level) {
    if (auto s = close_nested_table(level); !s) return std::unexpected(s.error());
  }
  if (auto s = close_document_table(); !s) return std::unexpected(s.error());
  // Comes last, since neither a paragraph nor a table follows that would write out the pending
  // items.
  flush_pending_lists();
  // Groups still open at the end with nothing read: the file was cut off
  // before its text, which the user is told beside its being empty.
  if (!stack_.empty() && blocks_.empty() && notes_.empty())
    return std::unexpected(ImportError::empty("the file is damaged: it ends before its text"));
  model::Document doc;
  doc.blocks = std::move(blocks_);
  doc.notes = std::move(notes_);
  doc.assets = assets_.take_assets();
  return doc;
}

}  // namespace

ReadResult read_rtf(std::span<const std::uint8_t> bytes) {
  const std::string_view input = as_chars(bytes);
  if (!input.starts_with("{\\rtf")) return std::unexpected(ImportError::malformed("not an RTF file"));
  // The header tables come from a pass of their own over the input, because the reader skips
  // "\fonttbl", "\stylesheet" and the list tables.
  RtfReader reader(input, read_header_tables(input));
  auto doc = reader.run();
  if (doc) {
    // A document that doesn't pass the budget check is returned as that error instead.
    if (auto limit = fit_markdown_budget(*doc)) return std::unexpected(std::move(*limit));
  }
  return doc;
}

}  // namespace folivex::formats::rtf
