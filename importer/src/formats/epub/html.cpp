#include "formats/epub/html.h"

#include <algorithm>

#include "tables/table_builder.h"
#include "tex/mathml.h"
#include "text/unicode.h"

namespace folivex::formats::epub {

namespace xml = package::xml;
using model::Block;
using model::Blocks;
using model::Inline;
using model::Inlines;
using model::kOn;
using model::kUnset;
using xml::XmlNode;

namespace {

std::optional<std::string_view> attr(XmlNode el, std::string_view name) {
  return xml::attribute_any_namespace(el, name);
}

model::Text styled_text(std::string t, const InlineStyle& s) {
  model::Text r;
  r.text = std::move(t);
  r.bold = model::tri(model::is_on(s[0]));
  r.italic = model::tri(model::is_on(s[1]));
  r.strike = model::tri(model::is_on(s[2]));
  r.code = model::tri(model::is_on(s[3]));
  return r;
}

// The decision of one inline for the backward whitespace scan, or none when
// it is skipped. Links are scanned into without recursion.
std::optional<bool> inline_decision(const Inline& root) {
  std::vector<std::pair<const Inlines*, std::size_t>> stack;  // (run, inlines left)
  const Inline* cur = &root;
  while (true) {
    if (cur) {
      const Inline& i = *cur;
      cur = nullptr;
      if (auto* t = i.get_if<model::Text>()) {
        if (!t->text.empty()) {
          std::size_t pos = t->text.size();
          while (pos > 0 && (static_cast<unsigned char>(t->text[pos - 1]) & 0xC0) == 0x80) --pos;
          if (pos > 0) --pos;
          std::size_t p = pos;
          return text::is_white_space(text::next_char(t->text, p));
        }
      } else if (i.get_if<model::Bookmark>()) {
      } else if (i.get_if<model::LineBreak>()) {
        return true;
      } else if (auto* l = i.get_if<model::Link>()) {
        if (!model::inlines_blank(l->children)) {
          // A link with non-blank children decides inside them, false when nothing there does.
          stack.emplace_back(&l->children, l->children.size());
        }
      } else {
        return false;
      }
    }
    if (stack.empty()) return std::nullopt;
    auto& [run, left] = stack.back();
    if (left == 0) {
      stack.pop_back();
      // A non-blank link whose children decide nothing decides false.
      return false;
    }
    --left;
    cur = &(*run)[left];
  }
}

// Where the run's closing line breaks begin (with blank text among them);
// the run's size when it does not end with a break.
std::size_t trailing_breaks_start(const Inlines& run) {
  std::size_t start = run.size();
  bool any_break = false;
  while (start > 0) {
    const Inline& i = run[start - 1];
    if (i.get_if<model::LineBreak>()) {
      any_break = true;
    } else if (const auto* t = i.get_if<model::Text>(); !t || !text::is_blank(t->text)) {
      break;
    }
    --start;
  }
  return any_break ? start : run.size();
}

void push_element_anchors(HtmlContext& ctx, XmlNode el) {
  if (auto id = attr(el, "id"); id && !id->empty())
    ctx.pending.push_back(model::Bookmark{ctx.resolver->anchor_name(*id)});
  if (el.name() == "a") {
    if (auto n = attr(el, "name"); n && !n->empty())
      ctx.pending.push_back(model::Bookmark{ctx.resolver->anchor_name(*n)});
  }
}

bool is_html_container(std::string_view n) {
  static constexpr std::string_view kNames[] = {
      "li",     "dl",     "dt",     "dd",     "div",     "nav",     "main",    "body",    "aside",
      "header", "footer", "figure", "center", "section", "article", "details", "summary", "figcaption"};
  return std::find(std::begin(kNames), std::end(kNames), n) != std::end(kNames);
}

bool is_heading(std::string_view n) { return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6'; }

bool is_block_name(std::string_view n) {
  return is_html_container(n) || n == "p" || n == "ul" || n == "ol" || n == "hr" || is_heading(n) ||
         n == "pre" || n == "table" || n == "blockquote";
}

std::optional<std::int64_t> parse_signed(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (neg) {
    if (v > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return v == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(v);
  }
  if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

std::optional<std::uint64_t> parse_u32(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  std::string_view s = *v;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 4294967295ULL) return std::nullopt;
  }
  return n;
}

ImportResult<void> convert_element(HtmlContext& ctx, XmlNode el, const InlineStyle& parent_style);

constexpr std::string_view kOpsNs = "http://www.idpf.org/2007/ops";

bool has_token(std::optional<std::string_view> list, std::string_view token) {
  if (!list) return false;
  std::string_view v = *list;
  while (!v.empty()) {
    const std::size_t start = v.find_first_not_of(" \t\r\n\f");
    if (start == std::string_view::npos) break;
    v.remove_prefix(start);
    const std::size_t end = std::min(v.find_first_of(" \t\r\n\f"), v.size());
    if (v.substr(0, end) == token) return true;
    v.remove_prefix(end);
  }
  return false;
}

// The note semantics of an element: EPUB 3's `epub:type` or the
// digital-publishing `role` (as "doc-" plus the same word).
bool marked_as(XmlNode el, std::string_view word) {
  for (const auto& a : el.attributes()) {
    if (a.name == "type" && a.namespace_uri && *a.namespace_uri == kOpsNs && has_token(a.value, word))
      return true;
  }
  return has_token(attr(el, "role"), "doc-" + std::string(word));
}

enum class NoteKind : std::uint8_t { None, Footnote, Endnote };

NoteKind note_kind(XmlNode el) {
  if (marked_as(el, "footnote")) return NoteKind::Footnote;
  if (marked_as(el, "endnote") || marked_as(el, "rearnote")) return NoteKind::Endnote;
  return NoteKind::None;
}

bool is_notes_section(XmlNode el) {
  return marked_as(el, "footnotes") || marked_as(el, "endnotes") || marked_as(el, "rearnotes");
}

// A note that opens with a link showing its reference's number, that
// link leads back to the reference.
void drop_leading_backlink(Blocks& blocks, const std::unordered_map<std::string, std::string>& texts,
                           const std::string& note) {
  const auto it = texts.find(note);
  if (it == texts.end() || blocks.empty()) return;
  auto* p = blocks.front().get_if<model::Paragraph>();
  if (!p) return;
  auto first = std::find_if(p->inlines.begin(), p->inlines.end(), [](const Inline& i) {
    const auto* t = i.get_if<model::Text>();
    return !i.get_if<model::Bookmark>() && !(t && text::is_blank(t->text));
  });
  if (first == p->inlines.end()) return;
  const auto* link = first->get_if<model::Link>();
  if (!link || link->target.kind != model::LinkKind::Internal) return;
  std::string shown;
  model::inlines_plain_text(link->children, shown);
  if (text::trim(shown) == it->second) p->inlines.erase(first);
}

ImportResult<void> convert_note(HtmlContext& ctx, XmlNode el, const InlineStyle& style, bool endnote) {
  auto id = attr(el, "id");
  // A note nested in its list item (an aside in an li) is the note itself.
  for (XmlNode c : el.children()) {
    if (c.is_element() && note_kind(c) != NoteKind::None) return convert_note(ctx, c, style, endnote);
  }
  auto blocks = html_children_to_blocks(ctx, el, style, true);
  if (!blocks) return std::unexpected(blocks.error());
  if (!id || id->empty()) {
    flush_html_paragraph(ctx);
    for (Block& b : *blocks) ctx.blocks.push_back(std::move(b));
    return {};
  }
  std::string name = ctx.resolver->anchor_name(*id);
  drop_leading_backlink(*blocks, ctx.notes->reference_texts, name);
  ctx.notes->notes.push_back(model::Note{std::move(name), std::move(*blocks), endnote});
  return {};
}

// A section of notes: its items are the notes; the rule that sets it off goes.
ImportResult<void> convert_notes_section(HtmlContext& ctx, XmlNode el, const InlineStyle& style) {
  const bool endnotes = !marked_as(el, "footnotes");
  for (XmlNode c : el.children()) {
    if (!c.is_element() || c.name() == "hr") continue;
    if (const NoteKind k = note_kind(c); k != NoteKind::None) {
      if (auto r = convert_note(ctx, c, style, k == NoteKind::Endnote); !r) return r;
    } else if (c.name() == "ol" || c.name() == "ul") {
      for (XmlNode li : c.children()) {
        if (!li.is_element() || li.name() != "li") continue;
        const NoteKind lk = note_kind(li);
        if (auto r = convert_note(ctx, li, style, lk == NoteKind::None ? endnotes : lk == NoteKind::Endnote);
            !r)
          return r;
      }
    } else if (auto r = convert_element(ctx, c, style); !r) {
      return r;
    }
  }
  return {};
}

ImportResult<void> convert_heading(HtmlContext& ctx, XmlNode el, const InlineStyle& style) {
  flush_html_paragraph(ctx);
  auto content = html_children_to_inlines(ctx, el, style, true);
  if (!content) return std::unexpected(content.error());
  model::clear_inline_styles(*content,
                             {model::is_on(style[0]), model::is_on(style[1]), model::is_on(style[2])});
  std::optional<std::string> anchor;
  if (auto id = attr(el, "id")) anchor = ctx.resolver->anchor_name(*id);
  if (model::inlines_blank(*content)) {
    Inlines anchors;
    if (anchor) anchors.push_back(model::Bookmark{*anchor});
    for (const Inline& i : *content) {
      if (i.get_if<model::Bookmark>()) anchors.push_back(i);
    }
    if (!anchors.empty()) ctx.blocks.push_back(model::Paragraph{std::move(anchors)});
    return {};
  }
  model::Heading h;
  h.inlines = std::move(*content);
  h.id = std::move(anchor);
  h.level = static_cast<std::uint8_t>(el.name()[1] - '0');
  ctx.blocks.push_back(std::move(h));
  return {};
}

ImportResult<void> convert_list(HtmlContext& ctx, XmlNode el, const InlineStyle& style) {
  flush_html_paragraph(ctx);
  std::vector<XmlNode> lis;
  for (XmlNode c : el.children()) {
    if (c.is_element() && c.name() == "li") lis.push_back(c);
  }
  if (lis.empty()) return {};
  std::vector<Blocks> items;
  for (XmlNode li : lis) {
    auto b = html_children_to_blocks(ctx, li, style, true);
    if (!b) return std::unexpected(b.error());
    items.push_back(std::move(*b));
  }
  if (el.name() == "ul") {
    model::List l;
    for (Blocks& b : items) l.items.push_back(model::ListItem{std::move(b), std::nullopt});
    ctx.blocks.push_back(std::move(l));
    return {};
  }
  model::ListNumberStyle ns = model::kDecimal;
  if (auto t = attr(el, "type"); t && t->size() == 1) {
    switch ((*t)[0]) {
      case 'a':
        ns = model::kLowerLetter;
        break;
      case 'A':
        ns = model::kUpperLetter;
        break;
      case 'i':
        ns = model::kLowerRoman;
        break;
      case 'I':
        ns = model::kUpperRoman;
        break;
      default:
        break;
    }
  }
  bool reversed = false;
  for (const auto& a : el.attributes()) {
    if (a.name == "reversed") reversed = true;
  }
  std::optional<std::int64_t> start;
  if (auto s = attr(el, "start")) start = parse_signed(*s);
  std::int64_t running = start ? *start : (reversed ? static_cast<std::int64_t>(lis.size()) : 1);
  std::vector<std::int64_t> numbers;
  for (XmlNode li : lis) {
    std::int64_t n = running;
    if (auto v = attr(li, "value")) {
      if (auto p = parse_signed(*v)) n = *p;
    }
    numbers.push_back(n);
    if (reversed) {
      running = n == INT64_MIN ? INT64_MIN : n - 1;
    } else {
      running = n == INT64_MAX ? INT64_MAX : n + 1;
    }
  }
  const bool all_positive = std::all_of(numbers.begin(), numbers.end(), [](std::int64_t n) { return n > 0; });
  if (!all_positive) {
    model::List l;
    l.style = ns;
    for (std::size_t i = 0; i < items.size(); ++i) {
      l.items.push_back(model::ListItem{std::move(items[i]), std::to_string(numbers[i]) + "."});
    }
    ctx.blocks.push_back(std::move(l));
    return {};
  }
  model::List cur;
  cur.style = ns;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && (numbers[i - 1] == INT64_MAX || numbers[i] != numbers[i - 1] + 1)) {
      ctx.blocks.push_back(std::move(cur));
      cur = model::List{};
      cur.style = ns;
    }
    if (cur.items.empty()) cur.start = static_cast<std::uint64_t>(numbers[i]);
    cur.items.push_back(model::ListItem{std::move(items[i]), std::nullopt});
  }
  ctx.blocks.push_back(std::move(cur));
  return {};
}

ImportResult<void> convert_table(HtmlContext& ctx, XmlNode el, const InlineStyle& style) {
  flush_html_paragraph(ctx);
  if (auto cap = std::find_if(el.children().begin(), el.children().end(),
                              [](XmlNode c) { return c.is_element() && c.name() == "caption"; });
      cap != el.children().end()) {
    auto inl = html_children_to_inlines(ctx, *cap, style, true);
    if (!inl) return std::unexpected(inl.error());
    const bool has_anchor =
        std::any_of(inl->begin(), inl->end(), [](const Inline& i) { return i.get_if<model::Bookmark>(); });
    if (!model::inlines_blank(*inl) || has_anchor) ctx.blocks.push_back(model::Paragraph{std::move(*inl)});
  }
  struct Group {
    std::vector<XmlNode> rows;
    bool header = false;
    bool direct = false;
  };
  std::vector<Group> groups;
  for (XmlNode c : el.children()) {
    if (!c.is_element()) continue;
    const std::string_view n = c.name();
    if (n == "tr") {
      if (groups.empty() || !groups.back().direct) groups.push_back({{}, false, true});
      groups.back().rows.push_back(c);
    } else if (n == "thead" || n == "tbody" || n == "tfoot") {
      Group g{{}, n == "thead", false};
      for (XmlNode r : c.children()) {
        if (r.is_element() && r.name() == "tr") g.rows.push_back(r);
      }
      groups.push_back(std::move(g));
    }
  }
  tables::TableBuilder builder(false);
  std::size_t header_count = 0;
  bool counting_header = true;
  std::size_t row_index = 0;
  bool any_row = false;
  for (const Group& g : groups) {
    for (std::size_t r = 0; r < g.rows.size(); ++r, ++row_index) {
      any_row = true;
      builder.start_row();
      std::size_t cells = 0;
      bool all_th = true;
      for (XmlNode cell : g.rows[r].children()) {
        if (!cell.is_element() || (cell.name() != "td" && cell.name() != "th")) continue;
        ++cells;
        if (cell.name() != "th") all_th = false;
        std::uint64_t colspan = parse_u32(attr(cell, "colspan")).value_or(1);
        if (colspan == 0) colspan = 1;
        colspan = std::min<std::uint64_t>(colspan, 1000);
        auto rs = parse_u32(attr(cell, "rowspan"));
        std::uint64_t rowspan = rs.value_or(1);
        if (rs && *rs == 0) rowspan = g.rows.size() - r;
        rowspan = std::min<std::uint64_t>(rowspan, 65534);
        auto blocks = html_children_to_blocks(ctx, cell, style, true);
        if (!blocks) return std::unexpected(blocks.error());
        if (auto p = builder.push_table_cell(std::move(*blocks), static_cast<std::uint32_t>(colspan),
                                             static_cast<std::uint32_t>(rowspan));
            !p) {
          return std::unexpected(p.error());
        }
      }
      const bool header = g.header || (cells > 0 && all_th);
      if (counting_header && header) {
        ++header_count;
      } else {
        counting_header = false;
      }
    }
  }
  if (!any_row) return {};
  model::Table t = tables::place_table_grid(std::move(builder), 0);
  if (t.rows.empty()) return {};
  t.header_rows = tables::finish_table(t.rows, header_count);
  ctx.blocks.push_back(std::move(t));
  return {};
}

ImportResult<void> convert_link(HtmlContext& ctx, XmlNode el, const InlineStyle& style) {
  std::optional<model::LinkTarget> target;
  if (auto href = attr(el, "href")) target = ctx.resolver->link_target(*href);
  if (ctx.notes) {
    // The note's number is the reference's own; the way back is the reader's.
    if (marked_as(el, "backlink") || has_token(attr(el, "class"), "footnote-back")) return {};
    if (target && target->kind == model::LinkKind::Internal && marked_as(el, "noteref")) {
      ctx.notes->reference_texts.emplace(target->text, text::trim(xml::descendant_text(el)));
      ctx.pending.push_back(model::NoteRef{target->text});
      return {};
    }
  }
  const bool ends_space = pending_ends_with_space(ctx);
  auto content = html_children_to_inlines(ctx, el, style, ends_space);
  if (!content) return std::unexpected(content.error());
  if (!target) {
    for (Inline& i : *content) ctx.pending.push_back(std::move(i));
    return {};
  }
  // A break that ends the link's text follows the link, so that no address
  // written next to it takes the break's backslash.
  const std::size_t kept = trailing_breaks_start(*content);
  Inlines tail(std::make_move_iterator(content->begin() + static_cast<std::ptrdiff_t>(kept)),
               std::make_move_iterator(content->end()));
  content->erase(content->begin() + static_cast<std::ptrdiff_t>(kept), content->end());
  ctx.pending.push_back(model::Link{std::move(*target), std::move(*content)});
  for (Inline& i : tail) {
    if (i.get_if<model::LineBreak>()) ctx.pending.push_back(std::move(i));
  }
  return {};
}

ImportResult<void> convert_image(HtmlContext& ctx, XmlNode el) {
  std::string alt = model::sanitize_text(attr(el, "alt").value_or(""));
  std::string_view src;
  if (auto s = attr(el, "src")) {
    src = *s;
  } else if (auto h = attr(el, "href")) {
    src = *h;
  }
  auto target = ctx.resolver->image_target(src);
  if (!target) return std::unexpected(target.error());
  if (*target) {
    model::Image img = std::move(**target);
    img.alt = std::move(alt);
    ctx.pending.push_back(std::move(img));
  } else if (!text::is_blank(alt)) {
    ctx.pending.push_back(model::Image::without_target(std::move(alt)));
  }
  return {};
}

ImportResult<void> convert_text(HtmlContext& ctx, std::string_view raw, const InlineStyle& style) {
  std::string t = model::collapse_whitespace(model::sanitize_text(raw));
  if (t.empty()) return {};
  if (pending_ends_with_space(ctx)) {
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    t.erase(0, first);
  }
  ctx.pending.push_back(styled_text(std::move(t), style));
  return {};
}

// Annotated text: the base, whatever it holds (a link, emphasis), then its
// reading in parentheses; the fallback parentheses of rp are the reader's.
ImportResult<void> convert_ruby(HtmlContext& ctx, XmlNode el, const InlineStyle& style) {
  std::string reading;
  for (XmlNode c : el.children()) {
    if (c.is_text()) {
      if (auto r = convert_text(ctx, c.text(), style); !r) return r;
      continue;
    }
    const std::string_view n = c.name();
    if (n == "rt" || n == "rtc") {
      reading += xml::descendant_text(c);
    } else if (n != "rp") {
      if (auto r = convert_element(ctx, c, style); !r) return r;
    }
  }
  std::string t = model::collapse_whitespace(model::sanitize_text(reading));
  const std::string_view trimmed = text::trim(t);
  if (!trimmed.empty()) ctx.pending.push_back(styled_text(" (" + std::string(trimmed) + ")", style));
  return {};
}

ImportResult<void> convert_element(HtmlContext& ctx, XmlNode el, const InlineStyle& parent_style) {
  const std::string_view n = el.name();
  const CssStyle css = ctx.rules->cascade(n, attr(el, "class"), attr(el, "style"));
  if (css.hidden()) return {};
  InlineStyle style = parent_style;
  if (n == "b" || n == "strong") style[0] = kOn;
  if (n == "i" || n == "em" || n == "cite" || n == "dfn" || n == "var") style[1] = kOn;
  if (n == "s" || n == "strike" || n == "del") style[2] = kOn;
  if (n == "code" || n == "kbd" || n == "samp" || n == "tt") style[3] = kOn;
  for (std::size_t i = 0; i < 4; ++i) {
    if (css.values[i] != kUnset) style[i] = css.values[i];
  }

  if (ctx.notes) {
    if (is_notes_section(el)) {
      flush_html_paragraph(ctx);
      auto r = convert_notes_section(ctx, el, style);
      flush_html_paragraph(ctx);
      return r;
    }
    if (const NoteKind k = note_kind(el); k != NoteKind::None && attr(el, "id")) {
      return convert_note(ctx, el, style, k == NoteKind::Endnote);
    }
  }
  if (n == "p") {
    flush_html_paragraph(ctx);
    push_element_anchors(ctx, el);
    Inlines run = std::move(ctx.pending);
    ctx.pending.clear();
    auto content = html_children_to_inlines(ctx, el, style, true);
    if (!content) return std::unexpected(content.error());
    for (Inline& i : *content) run.push_back(std::move(i));
    run.erase(run.begin() + static_cast<std::ptrdiff_t>(trailing_breaks_start(run)), run.end());
    const bool has_anchor =
        std::any_of(run.begin(), run.end(), [](const Inline& i) { return i.get_if<model::Bookmark>(); });
    if (!model::inlines_blank(run) || has_anchor) ctx.blocks.push_back(model::Paragraph{std::move(run)});
    return {};
  }
  if (is_heading(n)) return convert_heading(ctx, el, style);
  if (n == "ul" || n == "ol") return convert_list(ctx, el, style);
  if (n == "hr") {
    flush_html_paragraph(ctx);
    ctx.blocks.push_back(model::Rule{});
    return {};
  }
  if (n == "pre") {
    flush_html_paragraph(ctx);
    std::string t = xml::descendant_text(el);
    if (!text::is_blank(t)) ctx.blocks.push_back(model::CodeBlock{std::move(t), std::nullopt});
    return {};
  }
  if (n == "blockquote") {
    flush_html_paragraph(ctx);
    auto b = html_children_to_blocks(ctx, el, style, true);
    if (!b) return std::unexpected(b.error());
    if (!b->empty()) ctx.blocks.push_back(model::Quote{std::move(*b)});
    return {};
  }
  if (n == "math") {
    std::string tex = tex::mathml_children_to_tex(el.children());
    if (tex.empty()) return {};
    if (attr(el, "display").value_or("") == "block") {
      flush_html_paragraph(ctx);
      ctx.blocks.push_back(model::MathBlock{std::move(tex)});
    } else {
      ctx.pending.push_back(model::Math{std::move(tex)});
    }
    return {};
  }
  if (n == "table") return convert_table(ctx, el, style);
  if (n == "head" || n == "style" || n == "script" || n == "template" || n == "noscript") return {};
  if (is_html_container(n)) {
    // A term and each of its descriptions are blocks of their own, even when
    // they hold only words: run together they would read as one sentence.
    // Their anchors start their own block, where a link to the term lands.
    const bool definition = n == "dt" || n == "dd";
    bool block_level = definition;
    for (XmlNode c : el.children()) {
      if (block_level) break;
      block_level = c.is_element() && is_block_name(c.name());
    }
    if (definition) flush_html_paragraph(ctx);
    push_element_anchors(ctx, el);
    if (block_level && !definition) flush_html_paragraph(ctx);
    if (auto r = convert_html_children(ctx, el, style); !r) return r;
    if (block_level) flush_html_paragraph(ctx);
    return {};
  }
  push_element_anchors(ctx, el);
  if (n == "a") return convert_link(ctx, el, style);
  if (n == "ruby") return convert_ruby(ctx, el, style);
  if (n == "br") {
    ctx.pending.emplace_back().value.emplace<model::LineBreak>();
    return {};
  }
  if (n == "img" || n == "image") return convert_image(ctx, el);
  // A task list's box; other form fields show nothing of their own.
  if (n == "input") {
    if (text::ascii_iequals(text::trim(attr(el, "type").value_or("")), "checkbox"))
      ctx.pending.push_back(model::Checkbox{attr(el, "checked").has_value()});
    return {};
  }
  return convert_html_children(ctx, el, style);
}

}  // namespace

bool run_ends_with_space(const Inlines& run, bool at_break) {
  for (std::size_t i = run.size(); i > 0; --i) {
    if (auto d = inline_decision(run[i - 1])) return *d;
  }
  return at_break;
}

bool pending_ends_with_space(HtmlContext& ctx) {
  if (ctx.scanned > ctx.pending.size()) {
    ctx.scanned = 0;
    ctx.scanned_decision.reset();
  }
  std::optional<bool> d;
  for (std::size_t i = ctx.pending.size(); i > ctx.scanned; --i) {
    if ((d = inline_decision(ctx.pending[i - 1]))) break;
  }
  if (!d) d = ctx.scanned_decision;
  ctx.scanned = ctx.pending.size();
  ctx.scanned_decision = d;
  return d ? *d : ctx.at_break;
}

void flush_html_paragraph(HtmlContext& ctx) {
  if (!ctx.pending.empty()) {
    Inlines run = std::move(ctx.pending);
    ctx.pending.clear();
    // A break at the end of a block shows nothing.
    if (!ctx.keep_closing_breaks)
      run.erase(run.begin() + static_cast<std::ptrdiff_t>(trailing_breaks_start(run)), run.end());
    const bool has_anchor =
        std::any_of(run.begin(), run.end(), [](const Inline& i) { return i.get_if<model::Bookmark>(); });
    if (!model::inlines_blank(run) || has_anchor) ctx.blocks.push_back(model::Paragraph{std::move(run)});
  }
  ctx.scanned = 0;
  ctx.scanned_decision.reset();
  ctx.at_break = true;
}

ImportResult<void> convert_html_children(HtmlContext& ctx, XmlNode node, const InlineStyle& style) {
  for (XmlNode c : node.children()) {
    if (c.is_text()) {
      if (auto r = convert_text(ctx, c.text(), style); !r) return r;
    } else if (auto r = convert_element(ctx, c, style); !r) {
      return r;
    }
  }
  return {};
}

namespace {

ImportResult<Blocks> child_blocks(HtmlContext& parent, XmlNode element, const InlineStyle& style,
                                  bool at_break, bool keep_closing_breaks) {
  HtmlContext ctx;
  ctx.rules = parent.rules;
  ctx.resolver = parent.resolver;
  ctx.at_break = at_break;
  ctx.keep_closing_breaks = keep_closing_breaks;
  ctx.notes = parent.notes;
  if (auto r = convert_html_children(ctx, element, style); !r) return std::unexpected(r.error());
  flush_html_paragraph(ctx);
  return std::move(ctx.blocks);
}

}  // namespace

ImportResult<Blocks> html_children_to_blocks(HtmlContext& parent, XmlNode element, const InlineStyle& style,
                                             bool at_break) {
  return child_blocks(parent, element, style, at_break, false);
}

ImportResult<Inlines> html_children_to_inlines(HtmlContext& parent, XmlNode element, const InlineStyle& style,
                                               bool at_break) {
  auto blocks = child_blocks(parent, element, style, at_break, true);
  if (!blocks) return std::unexpected(blocks.error());
  Inlines out;
  if (blocks->size() == 1) {
    if (auto* p = (*blocks)[0].get_if<model::Paragraph>()) return std::move(p->inlines);
  }
  for (std::size_t i = 0; i < blocks->size(); ++i) {
    if (i > 0) out.emplace_back().value.emplace<model::LineBreak>();
    Block& b = (*blocks)[i];
    Inlines* src = nullptr;
    if (auto* p = b.get_if<model::Paragraph>()) src = &p->inlines;
    if (auto* h = b.get_if<model::Heading>()) src = &h->inlines;
    if (src) {
      for (Inline& x : *src) out.push_back(std::move(x));
    } else {
      out.push_back(model::plain(model::collapse_whitespace(model::block_plain_text(b))));
    }
  }
  return out;
}

ImportResult<Blocks> convert_html_body(XmlNode body, const CssRuleSet& rules, HtmlResolver& resolver,
                                       HtmlNotes* notes) {
  HtmlContext ctx;
  ctx.notes = notes;
  ctx.rules = &rules;
  ctx.resolver = &resolver;
  ctx.at_break = true;
  const InlineStyle unset{kUnset, kUnset, kUnset, kUnset};
  if (auto r = convert_html_children(ctx, body, unset); !r) return std::unexpected(r.error());
  flush_html_paragraph(ctx);
  return std::move(ctx.blocks);
}

}  // namespace folivex::formats::epub
