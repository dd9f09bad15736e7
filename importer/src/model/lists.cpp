/*
 * Builds the lists, quotes, code blocks, links and cleaned text of the document model from flat
 * input. Pending list items go to build_lists, which evens out their levels and lets the recursive
 * build_range nest them. Styled paragraphs gather in an accumulator owned by the caller and are
 * written out when the kind changes, so the caller must end with flush_styled_run or lose the last
 * run. Field instructions are cut into tokens and become link targets through
 * classify_link_target. Nothing is kept between calls except in what the caller passes in.
 */
#include "model/lists.h"

#include <algorithm>

#include "text/unicode.h"

namespace folivex::model {

// ------------------------------------------------------------ list numbers

std::uint8_t word_number_style(std::int64_t nfc) {
  switch (nfc) {
    case 1:
      return kUpperRoman;
    case 2:
      return kLowerRoman;
    case 3:
      return kUpperLetter;
    case 4:
      return kLowerLetter;
    case 5:
      return kOrdinal;
    case 23:
      return kBullet;
    case 255:
      return kNoListNumber;
    // Codes not listed above, 0 and negative ones included, are numbered in decimal rather than
    // refused.
    default:
      return kDecimal;
  }
}

std::string format_list_number(ListNumberStyle style, std::uint64_t n) {
  switch (style) {
    case kDecimal:
      return std::to_string(n);
    case kOrdinal: {
      // The last two digits are looked at first, since 11 to 13 take "th" whatever their last
      // digit: 112 gives "112th" but 122 gives "122nd".
      const std::uint64_t tens = n % 100, ones = n % 10;
      const char* suffix = tens >= 11 && tens <= 13 ? "th"
                           : ones == 1              ? "st"
                           : ones == 2              ? "nd"
                           : ones == 3              ? "rd"
                                                    : "th";
      return std::to_string(n) + suffix;
    }
    case kLowerLetter:
    case kUpperLetter: {
      if (n == 0) return "0";
      std::string rev;
      while (true) {
        // The letters count without a zero digit, hence the n - 1 in each round. For 28, b is 27,
        // which gives "b" and leaves n = 1; then b is 0, which gives "a" and ends the loop. The
        // letters come out last first, so "ba" is reversed to "ab".
        const std::uint64_t b = n - 1;
        rev += static_cast<char>((style == kLowerLetter ? 'a' : 'A') + b % 26);
        n = b / 26;
        if (b < 26) break;
      }
      return std::string(rev.rbegin(), rev.rend());
    }
    case kLowerRoman:
    case kUpperRoman: {
      // Zero has no Roman numeral, and the table ends at 1000, so 0 and numbers from 4000 up are
      // written in decimal.
      if (n == 0 || n >= 4000) return std::to_string(n);
      // The order must stay descending with the subtractive pairs in between, because the loop
      // takes the largest value that fits: 1994 becomes m, cm, xc, iv.
      static constexpr std::pair<unsigned, const char*> kPairs[] = {
          {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
          {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
      std::string out;
      for (const auto& [value, letters] : kPairs) {
        while (n >= value) {
          out += letters;
          n -= value;
        }
      }
      if (style == kUpperRoman) {
        for (char& c : out) c = static_cast<char>(c - 32);
      }
      return out;
    }
    default:
      return "-";
  }
}

std::string list_marker(ListNumberStyle style, std::uint64_t n) {
  if (style == kBullet) return "-";
  return format_list_number(style, n) + ".";
}

// Tells whether a label says no more than the style and number already do. Besides the generated
// marker, letters, Roman numerals and ordinals also match with a closing parenthesis: "b)" is
// plain for lower-case letter 2, while "2)" for a decimal item is not.
bool is_plain_list_label(ListNumberStyle style, std::uint64_t n, std::string_view label) {
  if (label == list_marker(style, n)) return true;
  return style != kBullet && style != kDecimal && label.ends_with(')') &&
         label.substr(0, label.size() - 1) == format_list_number(style, n);
}

// ------------------------------------------------------------ list assembly

namespace {

// A list without items is dropped instead of written. The reset is needed in both cases, since
// moving out of the optional does not empty it.
void flush_list(std::optional<List>& cur, Blocks& out) {
  if (cur && !cur->items.empty()) out.emplace_back(std::move(*cur));
  cur.reset();
}

// Recursion depth is bounded by the number of distinct levels, which the
// caller has clamped to kMaxListLevel + 1.
Blocks build_range(std::vector<PendingListItem>& items, std::size_t begin, std::size_t end) {
  Blocks out;
  if (begin == end) return out;
  // The shallowest level in the range belongs to this call; runs of deeper items are left to
  // recursive calls.
  std::uint64_t top = items[begin].level;
  for (std::size_t i = begin; i < end; ++i) top = std::min(top, items[i].level);
  std::optional<List> cur;
  bool synthetic = false;
  std::uint64_t cur_id = 0;
  std::uint64_t prev_number = 0;
  std::size_t i = begin;
  while (i < end) {
    // The whole run of deeper items becomes the content of the item before it. For levels 0, 2, 2,
    // 1, 0 the middle three go into one nested call, whose own top level is 1.
    if (items[i].level > top) {
      std::size_t j = i;
      while (j < end && items[j].level > top) ++j;
      Blocks nested = build_range(items, i, j);
      if (!nested.empty()) {
        // Deeper items can come before any item of this level. They then need a parent, so a
        // bullet list with one empty item is made to hold them, and `synthetic` keeps real items
        // from joining that list later.
        if (!cur) {
          cur = List{{}, 1, kBullet};
          synthetic = true;
        }
        if (cur->items.empty()) cur->items.emplace_back();
        Blocks& dst = cur->items.back().blocks;
        for (Block& b : nested) dst.push_back(std::move(b));
      }
      i = j;
      continue;
    }
    PendingListItem& item = items[i];
    if (item.continuation) {
      // An open list has at least one item here, because both places that create a list add an
      // item right away. With no list open, the blocks go straight to the output. prev_number
      // stays as it is, so the numbering runs on after a continuation.
      Blocks& dst = cur ? cur->items.back().blocks : out;
      for (Block& b : item.blocks) append_item_block(dst, std::move(b));
      ++i;
      continue;
    }
    const bool numbered = item.style != kBullet;
    // An item joins the open list only with the same id and style and, if numbered, the next
    // number: 1, 2, 5 gives two lists, the second starting at 5. The test against UINT64_MAX keeps
    // prev_number + 1 from wrapping to 0.
    const bool continues = cur && !synthetic && cur_id == item.list_id && cur->style == item.style &&
                           (!numbered || (prev_number != UINT64_MAX && item.number == prev_number + 1));
    if (!continues) {
      flush_list(cur, out);
      cur = List{{}, numbered ? item.number : 1, item.style};
      synthetic = false;
      cur_id = item.list_id;
    }
    cur->items.push_back(ListItem{std::move(item.blocks), std::move(item.label)});
    prev_number = item.number;
    ++i;
  }
  flush_list(cur, out);
  return out;
}

}  // namespace

Blocks build_lists(std::vector<PendingListItem> items) {
  if (items.empty()) return {};
  std::uint64_t top = items.front().level;
  for (const PendingListItem& it : items) top = std::min(top, it.level);
  // Levels become relative to the shallowest item, so 3, 4, 3 turns into 0, 1, 0. The subtraction
  // cannot wrap because top is the minimum, and the cap is what bounds the recursion in
  // build_range.
  for (PendingListItem& it : items) it.level = std::min(it.level - top, kMaxListLevel);
  return build_range(items, 0, items.size());
}

void append_item_block(Blocks& dst, Block b) {
  // So do quoted paragraphs the quote before them.
  if (auto* quote = b.get_if<Quote>(); quote && !dst.empty()) {
    if (auto* prev = dst.back().get_if<Quote>()) {
      for (Block& inner : quote->blocks) prev->blocks.push_back(std::move(inner));
      return;
    }
  }
  auto* code = b.get_if<CodeBlock>();
  auto* prev = dst.empty() ? nullptr : dst.back().get_if<CodeBlock>();
  // Neighbouring code blocks join with a line break only when neither names a language; otherwise
  // the new one stays a block of its own.
  if (code && prev && !prev->language && !code->language) {
    prev->text += '\n';
    prev->text += code->text;
    return;
  }
  dst.push_back(std::move(b));
}

void flush_pending_list(std::optional<List>& pending, Blocks& out) { flush_list(pending, out); }

// ------------------------------------------------------------ styled runs

void flush_styled_run(StyleRunAccumulator& acc, Blocks& out) {
  // The accumulator is emptied before anything is written, so it can be used again after every way
  // out, including the early return for blank code.
  StyleRunAccumulator taken = std::move(acc);
  acc = std::monostate{};
  if (auto* q = std::get_if<QuoteRun>(&taken)) {
    if (!q->blocks.empty()) out.emplace_back(Quote{std::move(q->blocks)});
  } else if (auto* c = std::get_if<CodeRun>(&taken)) {
    // Finds the first and last line with content. Blank lines at both ends are cut off and those
    // in between stay: "", "a", "", "b", "" has first = 1 and last = 3 and gives "a", an empty
    // line and "b".
    std::size_t first = c->lines.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < c->lines.size(); ++i) {
      if (!text::is_blank(c->lines[i])) {
        first = std::min(first, i);
        last = i;
      }
    }
    // `first` still has its starting value, so there is no line with content and no block to
    // write.
    if (first == c->lines.size()) return;
    std::string joined;
    for (std::size_t i = first; i <= last; ++i) {
      if (i > first) joined += '\n';
      joined += c->lines[i];
    }
    out.emplace_back(CodeBlock{std::move(joined), std::nullopt});
  }
}

// Adds a paragraph to the open run, or closes that run and starts another when the kind differs,
// which keeps the blocks in paragraph order. Every kind other than kQuoteStyle is treated as code,
// so callers must not pass kNoStyle.
void push_styled_paragraph(StyleRunAccumulator& acc, ParagraphStyleKind kind, Inlines inlines, Blocks& out) {
  const bool want_quote = kind == kQuoteStyle;
  const bool matches =
      want_quote ? std::holds_alternative<QuoteRun>(acc) : std::holds_alternative<CodeRun>(acc);
  if (!matches) {
    flush_styled_run(acc, out);
    if (want_quote) {
      acc = QuoteRun{};
    } else {
      acc = CodeRun{};
    }
  }
  if (want_quote) {
    // A blank paragraph is dropped from a quote but does not end it, while a code run keeps it as
    // a line.
    if (inlines_blank(inlines)) return;
    std::get<QuoteRun>(acc).blocks.push_back(paragraph(std::move(inlines)));
  } else {
    std::string line;
    inlines_plain_text(inlines, line);
    std::get<CodeRun>(acc).lines.push_back(std::move(line));
  }
}

ParagraphStyleKind classify_style_name(std::string_view name) {
  std::string s;
  for (std::size_t i = 0; i < name.size();) {
    // OpenDocument encodes a space in a style name as "_20_", so "Block_20_Text" matches "block
    // text".
    if (name.substr(i, 4) == "_20_") {
      s += ' ';
      i += 4;
    } else {
      s += name[i++];
    }
  }
  const std::string n = text::ascii_lower(text::trim(s));
  if (n == "quote" || n == "quotations" || n == "block text" || n == "intense quote") {
    return kQuoteStyle;
  }
  if (n == "source code" || n == "html preformatted" || n == "preformatted text") return kCodeStyle;
  return kNoStyle;
}

std::optional<std::uint8_t> heading_style_level(std::string_view name) {
  const std::string lower = text::ascii_lower(name);
  // Takes "heading", one space and a number, in any ASCII case: "Heading 2" gives 2, while
  // "Heading 1 Char" gives none because of the letters behind the digit. The level is not held to
  // the range of real heading levels, so callers must expect values from 0 to 255.
  if (!lower.starts_with("heading ")) return std::nullopt;
  std::string_view rest = text::trim(std::string_view(lower).substr(8));
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  unsigned v = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    // 255 is the largest value the result type holds; testing in each round also keeps a long
    // number from overflowing v.
    if (v > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(v);
}

StyleFlags merge_style_flags(const StyleFlags& direct, const StyleFlags& inherited) {
  StyleFlags out{};
  // Only kUnset inherits, so a direct kOff still switches off an inherited kOn.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = direct[i] == kUnset ? inherited[i] : direct[i];
  return out;
}

// ------------------------------------------------------------ links and text

bool push_text_with_complex_script(Inlines& out, std::string text, const Text& style, std::array<bool, 2> cs,
                                   bool in_stretch) {
  const bool adds_bold = cs[0] && !is_on(style.bold);
  const bool adds_italic = cs[1] && !is_on(style.italic);
  // Nothing would be added that the style does not already have, so the text stays in one piece
  // and no stretch is reported.
  if (!adds_bold && !adds_italic) {
    Text t = style;
    t.text = std::move(text);
    out.emplace_back(std::move(t));
    return false;
  }
  auto push = [&](std::string_view piece, bool rtl) {
    if (piece.empty()) return;
    Text t = style;
    t.text = std::string(piece);
    if (rtl && adds_bold) t.bold = kOn;
    if (rtl && adds_italic) t.italic = kOn;
    out.emplace_back(std::move(t));
  };
  std::size_t start = 0;
  bool rtl = in_stretch;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const char32_t c = text::next_char(text, pos);
    const bool letter = text::is_alphanumeric(c);
    // Only letters and digits decide the direction. Punctuation and spaces stay with the stretch
    // they follow, apart from the white space cut off below.
    if (!letter) continue;
    const bool r = text::is_right_to_left_letter(c);
    if (r == rtl) continue;
    // White space between the scripts stays out of the right-to-left stretch.
    std::size_t cut = at;
    if (!r) {
      while (cut > start && text::is_white_space(static_cast<unsigned char>(text[cut - 1]))) --cut;
    }
    push(std::string_view(text).substr(start, cut - start), rtl);
    start = cut;
    rtl = r;
  }
  push(std::string_view(text).substr(start), rtl);
  return rtl;
}

bool has_uri_scheme(std::string_view t) {
  const std::size_t colon = t.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!text::is_ascii_alpha(static_cast<unsigned char>(t[0]))) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (!text::is_ascii_alpha(c) && !text::is_ascii_digit(c) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  // One letter, a colon and a slash or backslash is a drive path such as "C:/docs", not a URI with
  // the scheme "C".
  if (colon == 1 && t.size() >= 3 && (t[2] == '/' || t[2] == '\\')) return false;
  return true;
}

namespace {

// The next character of a link destination as a Markdown reader decodes it:
// a backslash escape or a character reference gives the character it names.
char32_t next_decoded(std::string_view t, std::size_t& pos) {
  const char c = t[pos];
  // A backslash counts as an escape only before ASCII punctuation; otherwise it stands for itself.
  // The caller must make sure that pos is inside the text.
  if (c == '\\' && pos + 1 < t.size() && text::is_ascii_punct(static_cast<unsigned char>(t[pos + 1]))) {
    pos += 2;
    return static_cast<unsigned char>(t[pos - 1]);
  }
  if (c == '&') {
    const std::size_t semi = t.find(';', pos);
    // The semicolon has to come within ten bytes of the ampersand, otherwise the ampersand is an
    // ordinary character.
    if (semi != std::string_view::npos && semi - pos <= 10) {
      const std::string_view ref = t.substr(pos + 1, semi - pos - 1);
      std::optional<char32_t> v;
      if (ref == "colon") v = U':';
      if (ref == "Tab") v = U'\t';
      if (ref == "NewLine") v = U'\n';
      if (ref.size() >= 2 && ref[0] == '#') {
        const bool hex = ref[1] == 'x' || ref[1] == 'X';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        char32_t n = 0;
        // Seven digits at most keep n within 32 bits even in hex. For "&#x6A;" the loop gives 6 *
        // 16 + 10 = 106, the letter j.
        bool ok = !digits.empty() && digits.size() <= 7;
        for (char d : digits) {
          int dv = -1;
          if (d >= '0' && d <= '9') dv = d - '0';
          if (hex && d >= 'a' && d <= 'f') dv = d - 'a' + 10;
          if (hex && d >= 'A' && d <= 'F') dv = d - 'A' + 10;
          if (dv < 0) ok = false;
          if (ok) n = n * (hex ? 16 : 10) + static_cast<char32_t>(dv);
        }
        if (ok) v = n;
      }
      // A reference that yields no value, such as a name other than the three above, falls through
      // and is read literally from the ampersand on.
      if (v) {
        pos = semi + 1;
        return *v;
      }
    }
  }
  return text::next_char(t, pos);
}

}  // namespace

// Tells whether a link would run or open active content, judged by its scheme as a browser would
// read it after Markdown decoding: "java&#115;cript:x" is found as well as the plain spelling.
// Data links count too, unless their type starts with "image/".
bool is_script_link(std::string_view t) {
  std::size_t pos = 0;
  std::string scheme;
  char32_t c = 0;
  // Leading blanks and controls, and tabs and line breaks anywhere, are
  // dropped by browsers before the scheme is read.
  bool leading = true;
  while (pos < t.size()) {
    c = next_decoded(t, pos);
    if (leading && c <= 0x20) continue;
    leading = false;
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // The schemes compared below have at most ten letters, so a longer one need not be read to its
    // end.
    if (c == ':' || c >= 0x80 || scheme.size() > 16) break;
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  if (c != ':') return false;
  if (scheme == "javascript" || scheme == "vbscript") return true;
  if (scheme != "data") return false;
  std::string type;
  // Six characters are enough to compare with "image/": "data:image/png" gives false, while
  // "data:text/html" stops at "text/h" and gives true. A type that ends sooner gives true as well.
  while (pos < t.size() && type.size() < 6) {
    c = next_decoded(t, pos);
    if (c == '\t' || c == '\n' || c == '\r' || (type.empty() && c == ' ')) continue;
    type += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : (c < 0x80 ? c : 0));
  }
  return type != "image/";
}

LinkTarget classify_link_target(std::string_view t) {
  // The leading "#" is not part of an internal target: "#top" gives "top".
  if (!t.empty() && t[0] == '#') return {LinkKind::Internal, std::string(t.substr(1))};
  return {has_uri_scheme(t) ? LinkKind::Url : LinkKind::Path, std::string(t)};
}

// A target that is not external is always a path, even when it starts with "#" or looks like a
// URI.
LinkTarget link_target_for(bool external, std::string_view t) {
  if (external) return classify_link_target(t);
  return {LinkKind::Path, std::string(t)};
}

namespace {

struct FieldToken {
  bool is_switch = false;
  std::string text;
};

// Cuts a field instruction into words, quoted strings and switches: HYPERLINK "a b" \l x gives the
// words "HYPERLINK" and "a b", the switch "l" and the word "x". A switch is the one character
// after the backslash, in lower case, so "\lx" gives the switch "l" and the word "x" too.
std::vector<FieldToken> tokenize_field(std::string_view s) {
  std::vector<FieldToken> out;
  std::size_t pos = 0;
  auto peek = [&](std::size_t p, std::size_t& after) {
    after = p;
    return text::next_char(s, after);
  };
  while (pos < s.size()) {
    std::size_t after;
    const char32_t c = peek(pos, after);
    if (text::is_white_space(c)) {
      pos = after;
      continue;
    }
    if (c == '\\') {
      pos = after;
      if (pos >= s.size()) break;
      char32_t sw = text::next_char(s, pos);
      if (sw >= 'A' && sw <= 'Z') sw += 32;
      FieldToken t{true, {}};
      text::append_utf8(t.text, sw);
      out.push_back(std::move(t));
      continue;
    }
    if (c == '"') {
      pos = after;
      FieldToken t{false, {}};
      // A quote that is not closed runs to the end of the instruction.
      while (pos < s.size()) {
        const char32_t q = text::next_char(s, pos);
        if (q == '"') break;
        // Inside quotes a backslash escapes only a quote or another backslash, so a path such as
        // "C:\dir" keeps its single backslash.
        if (q == '\\' && pos < s.size()) {
          std::size_t a2;
          const char32_t n = peek(pos, a2);
          if (n == '"' || n == '\\') {
            text::append_utf8(t.text, n);
            pos = a2;
            continue;
          }
          t.text += '\\';
          continue;
        }
        text::append_utf8(t.text, q);
      }
      out.push_back(std::move(t));
      continue;
    }
    FieldToken t{false, {}};
    // A bare word ends only at white space; quotes and backslashes inside it belong to the word.
    while (pos < s.size()) {
      std::size_t a2;
      const char32_t w = peek(pos, a2);
      if (text::is_white_space(w)) break;
      text::append_utf8(t.text, w);
      pos = a2;
    }
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

// Wraps `result` in a link when the instruction is a HYPERLINK field. It comes back unchanged for
// any other field, for one that names no target, and when its content is blank.
Inlines parse_field_instruction(std::string_view instruction, Inlines result) {
  const std::vector<FieldToken> toks = tokenize_field(instruction);
  if (toks.empty() || toks[0].is_switch || !text::ascii_iequals(toks[0].text, "hyperlink")) {
    return result;
  }
  std::optional<std::string> address;
  std::optional<std::string> location;
  for (std::size_t i = 1; i < toks.size(); ++i) {
    const FieldToken& t = toks[i];
    if (t.is_switch) {
      // These switches take an argument, which has to be stepped over here or it would be read as
      // the address. Only the one of "l", the place within the target, is used.
      if ((t.text == "l" || t.text == "o" || t.text == "t") && i + 1 < toks.size() &&
          !toks[i + 1].is_switch) {
        ++i;
        if (t.text == "l") {
          const std::string_view arg = text::trim(toks[i].text);
          if (!arg.empty()) location = std::string(arg);
        }
      }
      continue;
    }
    const std::string_view arg = text::trim(t.text);
    if (!address && !arg.empty()) address = std::string(arg);
  }
  LinkTarget target;
  if (address && location) {
    // The address "a.html" with the location "intro" is classified as "a.html#intro".
    target = classify_link_target(*address + "#" + *location);
  } else if (address) {
    target = classify_link_target(*address);
  } else if (location) {
    target = {LinkKind::Internal, *location};
  } else {
    return result;
  }
  if (inlines_blank(result)) return result;
  Inlines out;
  out.push_back(Link{std::move(target), std::move(result)});
  return out;
}

// Tabs stay, line breaks and no-break spaces become a space, and soft hyphens, zero-width spaces,
// byte order marks and other control characters are dropped. Tabs and line breaks are control
// characters themselves, so their branches must come before the one that drops those.
std::string sanitize_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = text::next_char(s, pos);
    if (c == '\t') {
      out += '\t';
    } else if (c == '\n' || c == 0xA0) {
      out += ' ';
    } else if (c == '\r') {
      out += ' ';
      // A carriage return and line feed together give one space, not two.
      if (pos < s.size() && s[pos] == '\n') ++pos;
    } else if (c == 0xAD || c == 0x200B || c == 0xFEFF || text::is_control(c)) {
      // dropped
    } else {
      out.append(s.substr(start, pos - start));
    }
  }
  return out;
}

void sanitize_text_in_place(std::string& s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // Printable ASCII passes sanitize_text unchanged, so a string made only of it is left alone,
    // and the first other byte triggers one full rewrite.
    if (b < 0x20 || b >= 0x7F) {
      s = sanitize_text(std::string_view(s));
      return;
    }
  }
}

// White space at the ends shrinks to one space but is not removed, so callers that need a trimmed
// string must trim it themselves.
std::string collapse_whitespace(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  bool in_ws = false;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_char(s, pos);
    if (text::is_white_space(c)) {
      if (!in_ws) out += ' ';
      in_ws = true;
    } else {
      in_ws = false;
      out.append(s.substr(start, pos - start));
    }
  }
  return out;
}

void clear_inline_styles(Inlines& run, std::array<bool, 3> mask) {
  if (!mask[0] && !mask[1] && !mask[2]) return;
  // An explicit stack reaches the text inside links, nested ones included. Its pointers stay valid
  // because the loop changes flags only and resizes no list.
  std::vector<Inlines*> stack{&run};
  while (!stack.empty()) {
    Inlines* cur = stack.back();
    stack.pop_back();
    for (Inline& i : *cur) {
      if (auto* t = i.get_if<Text>()) {
        if (mask[0]) t->bold = kOff;
        if (mask[1]) t->italic = kOff;
        if (mask[2]) t->strike = kOff;
      } else if (auto* l = i.get_if<Link>()) {
        stack.push_back(&l->children);
      }
    }
  }
}

// Removes bold or italic when all the visible text has it, link text included. If two pieces are
// bold and one of them is also italic, bold is cleared and italic stays. Strike-through is left
// alone, since its entry starts as false.
void clear_covering_emphasis(Inlines& run) {
  std::array<bool, 3> covering{true, true, false};
  bool any = false;
  std::vector<const Inlines*> stack{&run};
  while (!stack.empty()) {
    const Inlines* cur = stack.back();
    stack.pop_back();
    for (const Inline& i : *cur) {
      if (const auto* t = i.get_if<Text>(); t && !text::is_blank(t->text)) {
        any = true;
        covering[0] = covering[0] && is_on(t->bold);
        covering[1] = covering[1] && is_on(t->italic);
      } else if (const auto* l = i.get_if<Link>()) {
        stack.push_back(&l->children);
      }
    }
  }
  // Without visible text the two flags would still have their starting value of true, so nothing
  // is cleared then.
  if (any) clear_inline_styles(run, covering);
}

// Gives the formulas of a run that holds nothing else but line breaks and blank text. Any other
// content makes the result none, and so does a run without a formula.
std::optional<std::vector<std::string>> display_math_only(const Inlines& run) {
  std::vector<std::string> out;
  for (const Inline& i : run) {
    if (const auto* m = i.get_if<Math>()) {
      out.push_back(m->tex);
    } else if (i.get_if<LineBreak>()) {
      continue;
    } else if (const auto* t = i.get_if<Text>(); t && text::is_blank(t->text)) {
      continue;
    } else {
      return std::nullopt;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Unlike display_math_only, this passes over other content instead of giving up. Formulas inside
// links are not collected.
std::vector<std::string> collect_inline_math_tex(const Inlines& run) {
  std::vector<std::string> out;
  for (const Inline& i : run) {
    if (const auto* m = i.get_if<Math>()) out.push_back(m->tex);
  }
  return out;
}

}  // namespace folivex::model
