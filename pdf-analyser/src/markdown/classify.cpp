// Small questions about one line: list item, caption, code, leaders,
// formula fragment, contents heading, roman numeral.
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "base/utf8.h"

#include "layout/text_util.h"
#include "markdown/internal.h"
#include "markdown/line_text.h"

namespace pagesift::markdown {

using text::chars_of;
using text::trim;
using text::trim_end;
using text::trim_start;

Switches switches_of(const MarkdownOptions& o) {
  const auto& s = o.switches;
  return Switches{s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[12], s[13]};
}

std::string plain_text(const TextLine& line) {
  return std::string(trim(line_text(line, false, false, false)));
}

bool has_links(const TextLine& line) {
  return std::any_of(line.items.begin(), line.items.end(),
                     [](const TextItem& it) { return !it.link_target.empty() || !it.link_pieces.empty(); });
}

std::string shown_text(const TextLine& line) {
  if (!has_links(line)) return plain_text(line);
  TextLine bare = line;
  for (auto& it : bare.items) {
    it.link_target.clear();
    it.link_pieces.clear();
  }
  return plain_text(bare);
}

namespace {
// The en dash is the second-level bullet of common word processors; the
// triangles, squares and arrows are the marks of slide and TeX classes.
constexpr std::string_view kBullets[] = {"\u2022", "\u25CB", "\u25CF", "\u25E6", "\u2013", "\u2023", "\u2043",
                                         "\u2217", "\u25B6", "\u25B8", "\u25BA", "\u25B9", "\u25A0", "\u25AA",
                                         "\u25A1", "\u25C6", "\u2756", "\u27A2", "\u27A4"};

bool starts_with_mark(std::string_view t) {
  for (auto b : kBullets) {
    if (t.starts_with(b) && t.substr(b.size()).starts_with(' ')) return true;
  }
  return t.starts_with("- ") || t.starts_with("* ");
}
}  // namespace

bool starts_with_bullet(std::string_view text) { return starts_with_mark(trim_start(text)); }

std::string_view leading_bullet_glyph(std::string_view text) {
  const auto t = trim_start(text);
  for (auto b : kBullets) {
    if (t.starts_with(b) && (t.size() == b.size() || t.substr(b.size()).starts_with(' '))) return b;
  }
  return {};
}

bool is_list_item(std::string_view text) {
  const auto t = trim_start(text);
  if (starts_with_mark(t)) return true;
  // A note opening with its raised number in brackets ("(¹) OJ C 229, …"),
  // as the text refers to it.
  if (constexpr std::string_view kOpen = "(<sup>", kClose = "</sup>)"; t.starts_with(kOpen)) {
    const auto rest = t.substr(kOpen.size());
    std::size_t d = 0;
    while (d < rest.size() && d < 4 && rest[d] >= '0' && rest[d] <= '9') ++d;
    if (d > 0 && rest.substr(d).starts_with(kClose)) return true;
  }
  // Only the first five characters count; they lie within 20 bytes.
  const auto cs = chars_of(t.substr(0, 20));
  const std::size_t n = std::min<std::size_t>(cs.size(), 5);
  bool digit = false;
  std::size_t mark = n;
  for (std::size_t i = 0; i < n; ++i) {
    digit |= cs[i] >= '0' && cs[i] <= '9';
    if (mark == n && (cs[i] == '.' || cs[i] == ')')) mark = i;
  }
  if (digit && mark < n) {
    bool ok = true;
    for (std::size_t i = 0; i < mark; ++i) ok &= cs[i] >= '0' && cs[i] <= '9';
    if (ok) return true;
  }
  if (cs.size() < 2) return false;
  const bool ascii_letter = (cs[0] >= 'a' && cs[0] <= 'z') || (cs[0] >= 'A' && cs[0] <= 'Z');
  // Four letters or more each closed by a stop ("Y.A.M.D.E") are a name, no
  // enumerator. Shorter ones ("U.S.", "R.M.") are left as they read: lines
  // that open with them (a menu's entries, a signature's initials) stand
  // apart by reading as items where no gap sets them apart.
  bool initialism = cs.size() >= 8;
  for (std::size_t i = 0; initialism && i < 8; i += 2) initialism = text::is_alpha(cs[i]) && cs[i + 1] == '.';
  if (ascii_letter && (cs[1] == '.' || cs[1] == ')') && !initialism) return true;
  return cs[0] == '(' && cs.size() >= 3 && cs[2] == ')';
}

std::string format_list_item(std::string_view text) {
  const auto t = trim_start(text);
  for (auto b : kBullets) {
    if (t.starts_with(b)) return "- " + std::string(trim_start(t.substr(b.size())));
    for (std::string_view pre : {"**", "*", "<u>"}) {
      if (t.starts_with(pre) && t.substr(pre.size()).starts_with(b)) {
        auto rest = t.substr(pre.size() + b.size());
        // A bullet drawn in a bold or symbol font is the item's mark, not
        // the start of emphasis.
        const std::string_view close = pre == "<u>" ? std::string_view("</u>") : pre;
        if (rest.starts_with(close)) return "- " + std::string(trim_start(rest.substr(close.size())));
        return "- " + std::string(pre) + std::string(trim_start(rest));
      }
    }
  }
  return std::string(t);
}

namespace {

// A check box or a radio button set as a glyph before its label, by what
// it shows: a box (checked or empty) or a radio (selected or not).
enum class FormMark { None, CheckedBox, EmptyBox, SelectedRadio, EmptyRadio };

FormMark form_mark_of(char32_t c) {
  switch (c) {
    case U'\u25A0':  // black square
    case U'\u2611':  // ballot box with check
    case U'\u2612':  // ballot box with x
      return FormMark::CheckedBox;
    case U'\u25A1':  // white square
    case U'\u2610':  // ballot box
    case U'\u274F':  // shadowed white squares
    case U'\u2750':
    case U'\u2751':
    case U'\u2752':
      return FormMark::EmptyBox;
    case U'\u25CF':  // black circle
    case U'\u25C9':  // fisheye
    case U'\u29BF':  // circled bullet
      return FormMark::SelectedRadio;
    case U'\u25CB':  // white circle
    case U'\u274D':  // shadowed white circle
    case U'\u25EF':  // large circle
      return FormMark::EmptyRadio;
    default:
      return FormMark::None;
  }
}

// Marks that only a form sets; the others are read as form marks where a
// checked and an empty one of the same kind lead lines at one indent.
bool only_form_mark(char32_t c) {
  return c == U'\u2610' || c == U'\u2611' || c == U'\u2612' || c == U'\u274D' || c == U'\u25C9' ||
         c == U'\u29BF';
}

bool is_box(FormMark m) { return m == FormMark::CheckedBox || m == FormMark::EmptyBox; }

std::string_view shown_mark(FormMark m) {
  switch (m) {
    case FormMark::CheckedBox:
      return "\u2612";
    case FormMark::EmptyBox:
      return "\u2610";
    case FormMark::SelectedRadio:
      return "\u25C9";
    default:
      return "\u25CB";
  }
}

// The leading character of a line's first item and its byte span there.
std::optional<std::pair<char32_t, std::size_t>> leading_char(const TextLine& l) {
  if (l.items.empty()) return std::nullopt;
  const std::string& t = l.items.front().text;
  const std::size_t start = t.size() - trim_start(t).size();
  if (start >= t.size()) return std::nullopt;
  std::size_t len = 0;
  const char32_t c = ostrel::base::decode_utf8(t, start, &len);
  return std::pair{c, len};
}

// Check boxes and radio buttons that lead lines become list items that
// show their state ("- ☒ Newsletter:", "- ○ Letter"), never bare list
// markers: a box kept as a bullet loses whether it was checked, and an
// empty radio read as a bullet "•" reads as a selected one.
void mark_form_marks(std::vector<TextLine>& lines) {
  const auto label_after = [](const TextLine& l) {
    std::size_t letters = 0;
    const std::string plain = plain_text(l);
    for (char32_t ch : text::code_points(plain)) letters += text::is_alpha(ch);
    return letters >= 2;
  };
  // Lines by page and indent, with the kinds of mark that lead them.
  std::map<std::pair<std::uint32_t, long>, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto c = leading_char(lines[i]);
    if (!c || form_mark_of(c->first) == FormMark::None || !std::isfinite(lines[i].items.front().x)) continue;
    if (!label_after(lines[i])) continue;
    groups[{lines[i].page, std::lround(lines[i].items.front().x)}].push_back(i);
  }
  // A mark after a label on its line, at a group's indent: the group is
  // that label's choices, set under its first, and no list.
  std::map<std::uint32_t, std::vector<float>> inner;  // such marks' x by page
  for (const TextLine& l : lines) {
    for (std::size_t k = 1; k < l.items.size(); ++k) {
      const std::string_view t = trim_start(l.items[k].text);
      std::size_t len = 0;
      if (!t.empty() && std::isfinite(l.items[k].x) &&
          form_mark_of(ostrel::base::decode_utf8(t, 0, &len)) != FormMark::None)
        inner[l.page].push_back(l.items[k].x);
    }
  }
  const auto follows_label = [&](const std::pair<std::uint32_t, long>& key) {
    const auto it = inner.find(key.first);
    return it != inner.end() && std::any_of(it->second.begin(), it->second.end(), [&](float x) {
             return std::fabs(x - static_cast<float>(key.second)) <= 1.5f;
           });
  };
  for (const auto& [key, idx] : groups) {
    if (follows_label(key)) continue;
    bool checked_box = false, empty_box = false, selected = false, empty_radio = false;
    for (std::size_t i : idx) {
      const FormMark m = form_mark_of(leading_char(lines[i])->first);
      checked_box |= m == FormMark::CheckedBox;
      empty_box |= m == FormMark::EmptyBox;
      selected |= m == FormMark::SelectedRadio;
      empty_radio |= m == FormMark::EmptyRadio;
    }
    for (std::size_t i : idx) {
      const auto [c, len] = *leading_char(lines[i]);
      const FormMark m = form_mark_of(c);
      const bool mixed = is_box(m) ? (checked_box && empty_box) : (selected && empty_radio);
      if (!mixed && !only_form_mark(c)) continue;
      std::string& t = lines[i].items.front().text;
      const std::size_t start = t.size() - trim_start(t).size();
      t.replace(start, len, "\u2022 " + std::string(shown_mark(m)));
    }
  }
}

// A number drawn light on a darker ball or box (a slide's enumeration) is
// the item's number: it reads "1. Data may…", not glued to the text as a
// raised "1" in small type would be.
void mark_ball_numbers(std::vector<TextLine>& lines) {
  const auto light = [](const std::optional<Rgb>& c) {
    return c && (*c)[0] >= 0xD0 && (*c)[1] >= 0xD0 && (*c)[2] >= 0xD0;
  };
  for (auto& l : lines) {
    if (l.items.size() < 2) continue;
    TextItem& ball = l.items[0];
    const TextItem& next = l.items[1];
    const std::string_view t = trim(ball.text);
    if (ball.kind != ItemKind::Text || next.kind != ItemKind::Text || t.empty() || t.size() > 2 ||
        !text::all_ascii_digits(t) || !light(ball.fill_colour) || light(next.fill_colour))
      continue;
    const float fs = next.font_size;
    const float gap = next.x - (ball.x + std::max(ball.width, 0.0f));
    // A ball sized to the line's type, a word space or so before the text;
    // a tiny number further off is a figure's label (an element's number).
    if (!(ball.font_size < 0.9f * fs) || !(ball.font_size >= 0.4f * fs) || !(gap >= 0) || !(gap <= 1.5f * fs))
      continue;
    std::size_t letters = 0;
    for (std::size_t k = 1; k < l.items.size(); ++k)
      for (char32_t ch : text::code_points(l.items[k].text)) letters += text::is_alpha(ch);
    if (letters < 3) continue;
    ball.text = std::string(t) + ".";
    ball.font_size = fs;
    ball.bold = false;
    ball.italic = false;
    ball.script_offset = 0;
    ball.script_mark = false;
    ball.fill_colour = next.fill_colour;
  }
}

}  // namespace

void mark_glyph_bullets(std::vector<TextLine>& lines) {
  mark_form_marks(lines);
  mark_ball_numbers(lines);
  // A symbol glyph without a text meaning (a bitmap font's code, a private
  // use point of a symbol font) that starts several lines at one indent,
  // text after it, marks list items.
  const auto lead = [](const TextLine& l) -> std::optional<char32_t> {
    if (l.items.empty()) return std::nullopt;
    const std::string_view t = trim_start(l.items.front().text);
    const auto cs = chars_of(t.substr(0, 8));
    if (cs.empty() || cs[0] < 0x80) return std::nullopt;
    const bool alone = cs.size() == 1 && l.items.size() > 1;
    if (!alone && !(cs.size() >= 2 && text::is_space(cs[1]))) return std::nullopt;
    for (auto b : kBullets) {
      if (t.starts_with(b)) return std::nullopt;
    }
    // Math symbols are formula pieces (a matrix's bracket parts), arrows aside.
    if (cs[0] >= 0x2190 && cs[0] <= 0x21FF) return cs[0];
    // A picture character shown as one by default is the author's text
    // ("\U0001F680 Enhancement" over each release's notes), however often
    // it opens a line.
    if (u_hasBinaryProperty(static_cast<UChar32>(cs[0]), UCHAR_EMOJI_PRESENTATION)) return std::nullopt;
    switch (u_charType(static_cast<UChar32>(cs[0]))) {
      case U_OTHER_SYMBOL:
      case U_MODIFIER_SYMBOL:
      case U_MODIFIER_LETTER:
      case U_PRIVATE_USE_CHAR:
      case U_CONTROL_CHAR:
        return cs[0];
      default:
        return std::nullopt;
    }
  };
  using Key = std::tuple<std::uint32_t, char32_t, long>;
  std::map<Key, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto c = lead(lines[i]);
    if (!c || !std::isfinite(lines[i].items.front().x)) continue;
    const float x = lines[i].items.front().x;
    std::size_t letters = 0;
    const std::string plain = plain_text(lines[i]);
    for (char32_t ch : text::code_points(plain)) letters += text::is_alpha(ch);
    if (letters < 3) continue;
    groups[{lines[i].page, *c, std::lround(x)}].push_back(i);
  }
  for (const auto& [key, idx] : groups) {
    if (idx.size() < 2) continue;
    for (std::size_t i : idx) {
      std::string& t = lines[i].items.front().text;
      const std::size_t start = t.size() - trim_start(t).size();
      std::size_t len = 0;
      ostrel::base::decode_utf8(t, start, &len);
      t.replace(start, len, "\u2022");
    }
  }
}

bool is_caption(std::string_view text) {
  const auto t = trim(text);
  for (auto p : {"Figura ", "Fig. ", "Fig ", "Tabela ", "Source:", "Fonte:", "Source ", "Fonte ",
                 "Note:", "Nota:", "Chart ", "Gr\u00E1fico ", "Graph ", "Diagram ", "Image ", "Imagem ",
                 "Photo ", "Foto "}) {
    if (t.starts_with(p)) return true;
  }
  auto numbered_rest = [](std::string_view rest) {
    rest = trim_start(rest);
    return !rest.empty() && ((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '#' || rest[0] == '(');
  };
  for (std::string_view p : {"Figure ", "Table "}) {
    if (t.starts_with(p) && numbered_rest(t.substr(p.size()))) return true;
  }
  const std::string l = text::to_lower(t);
  for (std::string_view p : {"figure ", "table "}) {
    if (std::string_view(l).starts_with(p) && numbered_rest(std::string_view(l).substr(p.size())))
      return true;
  }
  return l.starts_with("source:");
}

namespace {

bool named_monospace(std::string_view name) {
  const std::string l = text::to_lower(name);
  if (l.find("monotype") != std::string::npos) return false;
  for (auto k : {"courier", "consolas", "monaco", "menlo", "mono", "fixed", "terminal", "typewriter", "cmtt",
                 "source code", "fira code", "jetbrains", "inconsolata", "dejavu sans mono",
                 "liberation mono", "mplus1mn", "mplus-1mn"}) {
    if (l.find(k) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Asked of every item, many times over, of the few fonts a document names:
// the answers are kept per thread, a bounded number of them.
bool is_monospace_font(std::string_view name) {
  thread_local std::map<std::string, bool, std::less<>> known;
  if (const auto it = known.find(name); it != known.end()) return it->second;
  if (known.size() >= 256) known.clear();
  const bool mono = named_monospace(name);
  known.emplace(std::string(name), mono);
  return mono;
}

bool monospace_line(const TextLine& line) {
  return std::any_of(line.items.begin(), line.items.end(), [](const TextItem& it) {
    return it.monospace == kSpacedToPitch || is_monospace_font(it.font);
  });
}

std::string_view spread_font(const std::vector<TextItem>& items) {
  for (const auto& it : items) {
    if (it.monospace == kSpacedToPitch) return it.font;
  }
  return {};
}

namespace {

// A line led by a list marker that is no part of a listing's text: drawn as
// a shape, a check box, or a bullet in a text face before its own item. Such
// a line is an item whose text is code ("• .request()").
bool led_by_item_marker(const std::vector<TextItem>& items) {
  if (items.empty()) return false;
  const TextItem& m = items.front();
  const auto t = trim(m.text);
  if (t.empty()) return false;
  std::size_t len = 0;
  const char32_t c = ostrel::base::decode_utf8(t, 0, &len);
  // A drawn marker may have joined its text's run, and so may a bullet set
  // in the body's face with the item's first words ("• A:" before a code
  // span).
  const bool alone = t.size() == len && items.size() >= 2;
  const bool spaced = t.size() > len && t[len] == ' ';
  const bool bullet = c == U'\u2022' || c == U'\u25E6' || c == U'\u25AA' || c == U'\u2023';
  if (!alone && !(m.drawn_mark && spaced) && !(bullet && spaced && items.size() >= 2)) return false;
  if (m.drawn_mark || c == U'\u2610' || c == U'\u2611' || c == U'\u2612') return true;
  if (!bullet) return false;
  return !is_monospace_font(m.font);
}

}  // namespace

bool is_pictographs(std::string_view text) {
  bool any = false;
  for (char32_t c : text::code_points(text)) {
    if (!text::is_pictograph(c)) return false;
    any = true;
  }
  return any;
}

bool is_code_line(const std::vector<TextItem>& items, bool in_code_run, std::string_view spread_font) {
  if (items.empty() || led_by_item_marker(items)) return false;
  std::size_t total = 0, mono = 0, urls = 0, spread = 0;
  bool spaced = false, letters = false, brackets = false;
  // A pictograph (an emoji) comes from a fallback face whatever the
  // line's face: among code it tells nothing, beside prose (a heading's
  // number) it counts as the prose's.
  bool only_code_and_pictographs = true;
  for (const auto& it : items) {
    const auto t = trim(it.text);
    if (!t.empty() && !is_monospace_font(it.font) && !is_pictographs(t)) only_code_and_pictographs = false;
  }
  for (const auto& it : items) {
    const auto t = trim(it.text);
    const std::size_t n = text::char_count(t);
    if (only_code_and_pictographs && !is_monospace_font(it.font) && is_pictographs(t)) continue;
    total += n;
    for (char32_t c : text::code_points(t)) {
      if (letters && brackets) break;
      // ASCII letters are all the letters ASCII has.
      letters = letters || (c < 0x80 ? (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                                     : u_isalpha(static_cast<UChar32>(c)) != 0);
      brackets = brackets || std::u32string_view(U"{}()[];").find(c) != std::u32string_view::npos;
    }
    if (it.underline || it.kind == ItemKind::Other) continue;
    // Letters spread over the cells of a pitch read as a listing's line
    // whatever the font; a line of such a listing may show only some words
    // spaced, in the listing's font.
    if ((it.monospace == kSpacedToPitch || it.monospace == kLetterSpaced) && !spread_font.empty() &&
        it.font == spread_font) {
      spaced = true;
    }
    if (it.monospace == kSpacedToPitch) spread += n;
    if (!is_monospace_font(it.font)) continue;
    // A link set in a monospace font is no code by itself; beside code on
    // its line (curl https://…) or within a code block it is.
    std::size_t url = 0;
    for (auto w : text::words(t)) {
      if (w.find("://") != std::string_view::npos || w.starts_with("www.")) url += text::char_count(w);
    }
    url = std::min(url, n);
    urls += url;
    mono += n - url;
  }
  if (total == 0) return false;
  if (2 * spread >= total) return true;
  // Within a listing spread to a pitch, its lines of spaced letters and its
  // lines of closing brackets alone.
  if (in_code_run && (spaced || (!letters && brackets))) return true;
  if (mono > 0 || in_code_run) mono += urls;
  return 10 * mono >= 9 * total;
}

namespace {

// Text of a fallback face for letters a code face lacks: Han, kana,
// hangul, Thai and other scripts written left to right, with the
// punctuation, spaces and emoji such a run carries; Latin letters are the
// line's own face's, and a right-to-left run is read apart.
bool is_fallback_script_run(std::string_view text) {
  bool any = false;
  for (char32_t c : text::code_points(text)) {
    const auto u = static_cast<UChar32>(c);
    if (c < 0x80) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
      continue;
    }
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF65) || (c >= 0x2000 && c <= 0x206F))
      continue;
    if (u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(u, UCHAR_EMOJI_COMPONENT))
      continue;
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode sc = uscript_getScript(u, &err);
    if (U_FAILURE(err)) return false;
    if (sc == USCRIPT_LATIN || sc == USCRIPT_COMMON || sc == USCRIPT_INHERITED || sc == USCRIPT_UNKNOWN ||
        uscript_isRightToLeft(sc))
      return false;
    any = true;
  }
  return any;
}

}  // namespace

float prose_face_size(const std::vector<TextLine>& lines) {
  // Lines with no code-face text at all: a listing's comment lines, all
  // in a fallback face beside the code, may outnumber the prose's.
  std::map<int, std::size_t> chars;  // by tenths of a point
  for (const auto& line : lines) {
    if (std::any_of(line.items.begin(), line.items.end(),
                    [](const TextItem& it) { return is_monospace_font(it.font); }))
      continue;
    for (const auto& it : line.items) {
      if (!(it.font_size > 0)) continue;
      chars[static_cast<int>(std::lround(it.font_size * 10))] += text::char_count(trim(it.text));
    }
  }
  int best = 0;
  std::size_t most = 0;
  for (const auto& [size, n] : chars) {
    if (n > most) {
      most = n;
      best = size;
    }
  }
  return best / 10.0f;
}

bool is_code_line_with_cjk(const std::vector<TextItem>& items, float prose_size, bool in_code_run,
                           std::string_view spread_font) {
  // A listing's comment or string in CJK or Thai is drawn from a fallback
  // face, but at the listing's size on its baseline; a paragraph's CJK
  // around a code span takes the paragraph's larger size.
  float code_size = 0;
  bool cjk = false;
  std::vector<char> keep(items.size(), 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    const auto t = trim(it.text);
    if (t.empty()) continue;
    if (is_monospace_font(it.font)) {
      if (code_size == 0) code_size = it.font_size;
      if (std::fabs(it.font_size - code_size) > 0.03f * code_size) return false;
      continue;
    }
    if (!is_fallback_script_run(t)) continue;
    // Only after code-face text on the line, at that text's size.
    if (code_size == 0 || std::fabs(it.font_size - code_size) > 0.03f * code_size) return false;
    keep[i] = 0;
    cjk = true;
  }
  if (!cjk || !(code_size < 0.95f * prose_size)) return false;
  std::vector<TextItem> code;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (keep[i]) code.push_back(items[i]);
  return is_code_line(code, in_code_run, spread_font);
}

bool has_dot_leaders(std::string_view text) {
  if (text.find("....") != std::string_view::npos) return true;
  char32_t prev = ' ';
  int counter = 0;
  for (char32_t c : text::code_points(text)) {
    if (c == '.') {
      counter = prev == ' ' ? counter + 1 : 0;
    } else if (c == ' ') {
      if (prev != '.') counter = 0;
    } else {
      counter = 0;
    }
    if (counter > 3) return true;
    prev = c;
  }
  int runs = 0;
  std::size_t run = 0;
  for (char c : text) {
    if (c == '.') {
      ++run;
      continue;
    }
    runs += run >= 3;
    run = 0;
  }
  runs += run >= 3;
  return runs >= 2;
}

bool ends_with_leader_page_number(std::string_view text) {
  auto t = trim_end(text);
  std::size_t n = 0;
  while (n < t.size() && t[t.size() - 1 - n] >= '0' && t[t.size() - 1 - n] <= '9') ++n;
  if (n < 1 || n > 4) return false;
  const auto rest = trim_end(t.substr(0, t.size() - n));
  return rest.ends_with("...");
}

std::optional<std::uint32_t> roman_numeral_value(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  auto val = [](char c) -> int {
    switch (c) {
      case 'C':
        return 100;
      case 'L':
        return 50;
      case 'X':
        return 10;
      case 'V':
        return 5;
      case 'I':
        return 1;
      default:
        return 0;
    }
  };
  int sum = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int v = val(text[i]);
    if (v == 0) return std::nullopt;
    const int next = i + 1 < text.size() ? val(text[i + 1]) : 0;
    sum += next > v ? -v : v;
  }
  if (sum <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(sum);
}

bool heading_name(std::string_view text) {
  const auto t = text::trim(text);
  // The end of a sentence or a clause carried over from the line above.
  if (t.empty() || t.ends_with('.') || t.ends_with(',') || t.ends_with(';') || t.ends_with(':')) return false;
  if (t.find("://") != std::string_view::npos || t.starts_with("www.")) return false;
  std::size_t letters = 0, run = 0, longest = 0;
  bool upper = false;
  for (char32_t c : text::code_points(t)) {
    run = text::is_alpha(c) ? run + 1 : 0;
    longest = std::max(longest, run);
    if (text::is_alpha(c)) ++letters;
    upper = upper || text::is_upper(c);
    for (char32_t m : {U'=', U'<', U'>', U'+', U'^', U'\u00B1', U'\u00D7', U'\u2211', U'\u221A', U'\u222B',
                       U'\u2248', U'\u2260', U'\u2264', U'\u2265', U'\u2208'}) {
      if (c == m) return false;
    }
  }
  // A word of three letters at least; in lower case, four letters in all
  // (a logo's or a symbol's few letters are no title).
  return longest >= 3 && (upper || letters >= 4);
}

namespace {
// "2.0.0-rc.1": a dotted release number with its pre-release tag.
bool prerelease_version(std::string_view w) {
  std::size_t i = 0, dots = 0;
  while (i < w.size() && ((w[i] >= '0' && w[i] <= '9') || (w[i] == '.' && i > 0 && w[i - 1] != '.'))) {
    dots += w[i] == '.';
    ++i;
  }
  // A tag of two letters at least ("rc", "next"): "3.5-x" is a difference.
  const auto letter = [&](std::size_t k) {
    return k < w.size() && text::is_alpha(static_cast<unsigned char>(w[k]));
  };
  return dots >= 1 && w[i - 1] != '.' && i < w.size() && w[i] == '-' && letter(i + 1) && letter(i + 2);
}
}  // namespace

bool opens_with_release_number(std::string_view text) {
  auto w = text::trim(text);
  if (w.starts_with('[')) w.remove_prefix(1);
  if (w.starts_with('v')) w.remove_prefix(1);
  std::size_t i = 0, parts = 0;
  while (true) {
    const std::size_t from = i;
    while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i;
    if (i == from || i - from > 4) return false;
    ++parts;
    if (i + 1 < w.size() && w[i] == '.' && w[i + 1] >= '0' && w[i + 1] <= '9') {
      ++i;
      continue;
    }
    break;
  }
  return parts >= 3 && (i == w.size() || w[i] == ' ' || w[i] == ']' || w[i] == '-');
}

bool looks_like_formula_text(std::string_view text) {
  const auto t = trim_end(text);
  const auto ws = text::words(t);
  if (!t.empty() && ws.size() <= 2 && (ws.empty() || !prerelease_version(ws.front()))) {
    for (char32_t c : text::code_points(t)) {
      if (text::is_alpha(c)) {
        if (text::is_lower(c)) return true;
        break;
      }
    }
  }
  std::vector<std::string_view> toks;
  {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
      if (i == t.size() || t[i] == ' ') {
        toks.push_back(t.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  auto eq_number = [](std::string_view tok) -> std::optional<std::uint32_t> {
    if (tok.size() < 3 || tok.size() > 5 || tok.front() != '(' || tok.back() != ')') return std::nullopt;
    const auto d = tok.substr(1, tok.size() - 2);
    if (!text::all_ascii_digits(d)) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(std::string(d)));
  };
  if (!toks.empty()) {
    if (auto num = eq_number(toks.back())) {
      if (toks.size() >= 2) {
        std::string_view prev = toks[toks.size() - 2];
        std::string_view digits = prev.starts_with('+') ? prev.substr(1) : prev;
        if (text::all_ascii_digits(digits) && digits.size() <= 10) {
          const unsigned long long v = std::stoull(std::string(digits));
          if (v <= 0xFFFFFFFFull && v <= *num) return true;
        }
      }
      for (auto sym : {"\u2211", "\u221A", "\u221D", "\u222B", "\u2248", "\u2260", "\u2264", "\u2265",
                       "\u226A", "\u226B", "<", "=", ">", "\u00B1"}) {
        if (t.find(sym) != std::string_view::npos) return true;
      }
      if (toks.size() >= 2 && (toks[toks.size() - 2].ends_with(':') || toks[toks.size() - 2].ends_with(',')))
        return true;
    }
  }
  if (t.ends_with(':')) {
    for (auto w : ws) {
      if (eq_number(w)) return true;
    }
  }
  if (!t.empty()) {
    const char last = t.back();
    if (last == ':' || last == ';' || last == '!' || last == ')' || last == '.' || last == '?' || last == ']')
      return false;
  }
  static const std::set<std::string> kSmall = {"a",   "an",   "of",   "or",   "to",   "in",  "on",
                                               "at",  "by",   "as",   "is",   "the",  "and", "for",
                                               "are", "with", "from", "that", "than", "into"};
  std::size_t counted = 0, caps = 0;
  for (auto w : ws) {
    std::string letters;
    char32_t first = 0;
    for (char32_t c : text::code_points(w)) {
      if (!text::is_alpha(c)) continue;
      if (!first) first = c;
      ostrel::base::append_utf8(letters, c);
    }
    if (letters.empty() || kSmall.contains(text::to_lower(letters))) continue;
    ++counted;
    caps += text::is_upper(first);
  }
  if (counted == 0 || caps == counted) return false;
  if (!ws.empty()) {
    const auto w0 = ws[0];
    std::string_view stem = w0;
    while (!stem.empty() && (stem.back() == ')' || stem.back() == '.' || stem.back() == ':'))
      stem.remove_suffix(1);
    const bool marked = w0.ends_with(')') || w0.ends_with('.') || w0.ends_with(':');
    if (!stem.empty()) {
      std::size_t parts = 0;
      bool all_num = true;
      std::size_t start = 0;
      for (std::size_t i = 0; i <= stem.size(); ++i) {
        if (i == stem.size() || stem[i] == '.') {
          const auto part = stem.substr(start, i - start);
          all_num &= part.size() >= 1 && part.size() <= 3 && text::all_ascii_digits(part);
          ++parts;
          start = i + 1;
        }
      }
      if (all_num) {
        if (parts > 1 || marked) return false;
      } else if (marked && roman_numeral_value(stem)) {
        return false;
      }
    }
  }
  if (ws.empty()) return false;
  const auto cs = chars_of(ws.back());
  std::size_t a = 0, b = cs.size();
  while (a < b && !text::is_alnum(cs[a])) ++a;
  while (b > a && !text::is_alnum(cs[b - 1])) --b;
  std::string cut;
  for (std::size_t i = a; i < b; ++i) ostrel::base::append_utf8(cut, cs[i]);
  cut = text::to_lower(cut);
  return cut == "equals" || cut == "denotes" || cut == "implies" || cut == "satisfies" || cut == "signifies";
}

bool is_contents_heading(std::string_view text) {
  auto t = trim(text);
  while (t.ends_with(':')) t.remove_suffix(1);
  const std::string l = text::to_lower(trim(t));
  return l == "contents" || l == "table of contents";
}

}  // namespace pagesift::markdown
