/*
 * Turns the body of an ODF text document into the model's blocks and inlines. A container is
 * walked element by element; paragraphs, headings, lists, tables and index sections are dispatched
 * to their converters, and paragraph content is gathered by a recursive inline walk. Blocks met
 * inside a line, such as the contents of a text box, travel in a separate `extra` list and are
 * placed after the paragraph or heading they were found in. The context carries notes, list and
 * outline counters, the last list seen and object limits from one call to the next, so elements
 * have to be converted in document order. Failures travel up as error results, except for embedded
 * objects that may be left out and images that are missing.
 */
#include "formats/odf/text.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/log.h"
#include "package/relationships.h"
#include "tex/mathml.h"
#include "tex/tex.h"
#include "text/unicode.h"

namespace folivex::formats::odf {

namespace xml = package::xml;
namespace rel = package::relationships;
using model::Block;
using model::Blocks;
using model::Inline;
using model::Inlines;
using xml::XmlNode;

namespace {

constexpr std::string_view kTextTarget = "folivex::formats::odf::text";

void warn(const std::string& message) {
  ostrel::base::log(ostrel::base::LogLevel::Warn, kTextTarget, message);
}

// The flags are read by position: 0 is bold, 1 italic, 2 strike, 3 code. Code that builds or
// merges an InlineStyle has to keep this order.
model::Text styled_text(std::string text, const InlineStyle& s) {
  model::Text t;
  t.text = std::move(text);
  t.bold = model::tri(model::is_on(s[0]));
  t.italic = model::tri(model::is_on(s[1]));
  t.strike = model::tri(model::is_on(s[2]));
  t.code = model::tri(model::is_on(s[3]));
  return t;
}

bool all_blank(const Inlines& run) { return model::inlines_blank(run); }

// Quote and code paragraphs are handed to `run`, which the caller keeps open between calls so that
// neighbours can be gathered together. Any other paragraph first flushes the run, or the gathered
// paragraphs would come out after text that follows them.
ImportResult<void> convert_paragraph_rule(XmlNode p, OdfContext& ctx, Blocks& out, StyledRun& run) {
  auto content = convert_paragraph_content(p, ctx);
  if (!content) return std::unexpected(content.error());
  auto& [inlines, extra] = *content;
  model::ParagraphStyleKind kind = model::kNoStyle;
  if (auto sn = xml::attribute(p, kTextNs, "style-name")) kind = paragraph_style_class(ctx.styles, *sn);
  if (kind == model::kQuoteStyle || kind == model::kCodeStyle) {
    model::push_styled_paragraph(run, kind, std::move(inlines), out);
  } else {
    model::flush_styled_run(run, out);
    out.push_back(model::Paragraph{std::move(inlines)});
  }
  // Blocks found inside the paragraph follow it. A quote or code paragraph may still be waiting in
  // the run at this point, so the run is flushed first to keep that order.
  if (!extra.empty()) {
    model::flush_styled_run(run, out);
    for (Block& b : extra) out.push_back(std::move(b));
  }
  return {};
}

// `list_label`: the number the heading has as the paragraph of a numbered
// list item, which it shows in place of an outline number.
ImportResult<void> convert_heading_rule(XmlNode h, OdfContext& ctx, Blocks& out,
                                        std::optional<std::string> list_label = std::nullopt) {
  // Level 1 stands when the outline level is absent or cannot be parsed. The limit of 255 is the
  // largest value a uint8_t holds.
  std::uint8_t level = 1;
  if (auto lv = xml::attribute(h, kTextNs, "outline-level")) {
    if (auto n = parse_odf_unsigned(*lv, 255)) level = static_cast<std::uint8_t>(*n);
  }
  auto content = convert_paragraph_content(h, ctx);
  if (!content) return std::unexpected(content.error());
  auto& [inlines, extra] = *content;
  // A blank heading gives no Heading block, and as its label is not requested either, it does not
  // use up an outline number. Blocks found inside it are still passed on below.
  if (!all_blank(inlines)) {
    auto style =
        resolve_style_flags(ctx.styles, "paragraph", xml::attribute(h, kTextNs, "style-name").value_or(""));
    if (!style) return std::unexpected(style.error());
    // Bold, italic and strike that come from the heading's own paragraph style are taken off the
    // inlines, since they belong to the heading's look and are not emphasis within it. The code
    // flag is not among those passed.
    model::clear_inline_styles(
        inlines, {model::is_on((*style)[0]), model::is_on((*style)[1]), model::is_on((*style)[2])});
    // The anchor text is taken before a number is put in front, so the id does not depend on
    // numbering: "Scope" shown as "2.1 Scope" keeps the id "Scope".
    std::string anchor;
    model::inlines_plain_text(inlines, anchor);
    // A list label wins over the outline number. In that case heading_number_label is not called,
    // so the outline counters stay as they were.
    if (list_label) {
      inlines.insert(inlines.begin(), Inline(model::plain(std::move(*list_label))));
    } else if (auto label = heading_number_label(h, level, ctx)) {
      inlines.insert(inlines.begin(), Inline(model::plain(std::move(*label))));
    }
    model::Heading hd;
    hd.inlines = std::move(inlines);
    hd.id = std::move(anchor);
    hd.level = level;
    out.push_back(std::move(hd));
  }
  for (Block& b : extra) out.push_back(std::move(b));
  return {};
}

// These elements are transparent: convert_odf_block converts their children and puts the result in
// the surrounding flow.
bool is_index_container(std::string_view n) {
  return n == "section" || n == "index-body" || n == "index-title" || n == "bibliography" ||
         n == "table-of-content" || n == "alphabetical-index" || n == "illustration-index";
}

// The link's content is converted first, with the surrounding style, so its text is kept even when
// no usable target is found. Blocks inside the link go to the same `extra` as those of the
// paragraph.
ImportResult<void> convert_link(XmlNode a, OdfContext& ctx, const InlineStyle& style, Inlines& out,
                                Blocks& extra) {
  const std::string_view href = xml::attribute(a, kXlinkNs, "href").value_or("");
  Inlines children;
  if (auto r = convert_odf_inlines(a, ctx, style, children, extra); !r) return r;
  std::optional<model::LinkTarget> target;
  if (!href.empty()) {
    // An internal target is what stands between '#' and the first '|', percent-decoded:
    // "#Part%20A|outline" gives "Part A". A bare "#", or one followed directly by '|', leaves the
    // link without a target.
    if (href.front() == '#') {
      std::string_view rest = href.substr(1);
      rest = rest.substr(0, rest.find('|'));
      if (!rest.empty()) target = model::LinkTarget{model::LinkKind::Internal, rel::percent_decode(rest)};
    } else if (model::has_uri_scheme(href)) {
      target = model::LinkTarget{model::LinkKind::Url, std::string(href)};
    } else {
      target = model::LinkTarget{model::LinkKind::Path, std::string(href)};
    }
  }
  // Without a target, or with nothing visible to click on, the children are passed on unwrapped.
  // Bookmarks among them are kept that way.
  if (!target || all_blank(children)) {
    for (Inline& i : children) out.push_back(std::move(i));
    return {};
  }
  out.push_back(model::Link{std::move(*target), std::move(children)});
  return {};
}

// The note's body is converted as blocks of its own and stored in the context; the line of text
// receives a reference carrying the same id. A note with no body is still stored, with no blocks,
// so that its reference has something to point to.
ImportResult<void> convert_note(XmlNode note, OdfContext& ctx, Inlines& out) {
  std::string id;
  if (auto v = xml::attribute(note, kTextNs, "id")) {
    id = std::string(*v);
  } else {
    id = "odt" + std::to_string(ctx.notes.size());
  }
  const bool endnote = xml::attribute(note, kTextNs, "note-class").value_or("") == "endnote";
  Blocks blocks;
  if (auto body = xml::find_child(note, kTextNs, "note-body")) {
    auto r = convert_odf_children(*body, ctx);
    if (!r) return std::unexpected(r.error());
    blocks = std::move(*r);
  }
  // The note takes a copy of the id here because the reference below moves the string away.
  ctx.notes.push_back(model::Note{id, std::move(blocks), endnote});
  out.push_back(model::NoteRef{std::move(id)});
  return {};
}

// Whether a list's first item holds only a deeper list: it shows no marker.
bool opens_bare(const model::List& l) {
  return !l.items.empty() && !l.items.front().label && l.items.front().blocks.size() == 1 &&
         l.items.front().blocks.front().get_if<model::List>() != nullptr;
}

// Places a deeper list under an item's blocks: where it opens with an item
// of no marker and the item ends with a list, one level further in. Depth
// is bounded by the nesting the document's own XML had.
void place_under(Blocks& item_blocks, model::List nested) {
  // `inner` points into the last block of item_blocks. It stays usable through the recursion
  // below, which changes the blocks of inner's last item but not item_blocks itself.
  auto* inner = item_blocks.empty() ? nullptr : item_blocks.back().get_if<model::List>();
  if (inner && !inner->items.empty() && opens_bare(nested)) {
    Block deeper = std::move(nested.items.front().blocks.front());
    nested.items.erase(nested.items.begin());
    // The removed first item had used a number. With start 1 and a second item numbered 2, the
    // start becomes 2, so the remaining item keeps its number.
    if (nested.style != model::kBullet && nested.start < UINT64_MAX) ++nested.start;
    place_under(inner->items.back().blocks, std::move(*deeper.get_if<model::List>()));
    if (nested.items.empty()) return;
  }
  // Items that go on with the list there, as the page shows them, join it.
  if (inner && inner->style == nested.style &&
      (nested.style == model::kBullet || (inner->items.size() <= UINT64_MAX - inner->start &&
                                          nested.start == inner->start + inner->items.size()))) {
    // Numbered lists join when the new one starts where the other stops: an inner list from 1 with
    // 3 items takes on a nested list that starts at 4. The subtraction in the test keeps that sum
    // from wrapping around.
    for (model::ListItem& item : nested.items) inner->items.push_back(std::move(item));
    return;
  }
  item_blocks.push_back(std::move(nested));
}

// Moves the items of a list of blank bullets into the item they go on with.
// An item holding only a deeper list of blank bullets goes on with the last
// item one level further in. Depth is bounded by the document's own XML.
void continue_item(Blocks& dst, model::List& blank, const OdfListStyle* style, std::size_t depth) {
  for (model::ListItem& item : blank.items) {
    // Looked up afresh for each item, because appending to `dst` can move its blocks in memory or
    // put a different block at the end.
    auto* inner = dst.empty() ? nullptr : dst.back().get_if<model::List>();
    const bool bare = item.blocks.size() == 1 && item.blocks.front().get_if<model::List>() != nullptr;
    // A list style has ten levels, indexed 0 to 9, so the depth is checked before the next level
    // is read. If one of these conditions fails, the item's blocks are appended to `dst` as they
    // are.
    if (bare && inner && !inner->items.empty() && style && depth + 1 <= 9 &&
        (*style)[depth + 1].blank_bullet) {
      continue_item(inner->items.back().blocks, *item.blocks.front().get_if<model::List>(), style, depth + 1);
      continue;
    }
    for (Block& b : item.blocks) model::append_item_block(dst, std::move(b));
  }
}

// A list whose first level shows a blank bullet, right after a list and
// indented at least as far as its text, holds more of that list's last item
// (LibreOffice writes an item's further paragraphs and code so); a list of
// the same style after it goes on with the list.
ImportResult<void> convert_block_list(XmlNode el, OdfContext& ctx, Blocks& out) {
  const std::string style(xml::attribute(el, kTextNs, "style-name").value_or(""));
  // Stays at its defaults when the style name is not found; otherwise it is a copy of the style's
  // first level, since this function handles outermost lists.
  OdfListLevel level;
  const OdfListStyle* list_style = nullptr;
  if (auto it = ctx.styles.list_styles.find(style); it != ctx.styles.list_styles.end()) {
    list_style = &it->second;
    level = it->second[0];
  }
  // Copied before the conversion below, because a list in, say, a text box inside an item comes
  // through this function too and replaces ctx.last_list.
  const OdfContext::LastList last = ctx.last_list;
  model::List* before = nullptr;
  // The remembered list is used if it is still the last block of this very vector and has the same
  // item storage and count. The vector's address alone proves little, as another vector may occupy
  // it by now.
  if (last.blocks == &out && !out.empty() && last.index + 1 == out.size()) {
    before = out.back().get_if<model::List>();
    if (before && (before->items.data() != last.items || before->items.size() != last.item_count))
      before = nullptr;
  }
  // The new list is built apart from `out`, so `before` remains a valid pointer until blocks are
  // pushed onto `out`.
  auto blocks = convert_odf_list(el, ctx, 0, std::nullopt, {});
  if (!blocks) return std::unexpected(blocks.error());
  // Records the list now at the end of `out`, or clears the record if something else stands there.
  // When that is still the earlier list, its style and indent are kept, so that a chain of
  // continuations is measured against the list that began it.
  auto remember = [&](bool extended) {
    auto* l = out.empty() ? nullptr : out.back().get_if<model::List>();
    if (l == nullptr) {
      ctx.last_list = {};
      return;
    }
    const bool same = l == before;
    ctx.last_list = {&out,
                     out.size() - 1,
                     l->items.data(),
                     l->items.size(),
                     same ? last.style : style,
                     same ? last.indent : level.text_indent,
                     extended};
  };
  // An unknown indent on either side counts as indented. The 0.5 absorbs rounding: against a
  // previous indent of 36, a value of 35.6 passes (36.1) and 35.4 does not (35.9).
  const bool indented = !level.text_indent || !last.indent || *level.text_indent + 0.5 >= *last.indent;
  if (before && !before->items.empty() && level.blank_bullet && indented) {
    Blocks& dst = before->items.back().blocks;
    for (Block& b : *blocks) {
      if (auto* l = b.get_if<model::List>()) {
        continue_item(dst, *l, list_style, 0);
      } else {
        model::append_item_block(dst, std::move(b));
      }
    }
    remember(true);
    return {};
  }
  if (level.blank_bullet) {
    // No item to go on with: what the list holds shows as plain blocks.
    for (Block& b : *blocks) {
      if (auto* l = b.get_if<model::List>()) {
        for (model::ListItem& item : l->items) {
          for (Block& ib : item.blocks) model::append_item_block(out, std::move(ib));
        }
      } else {
        out.push_back(std::move(b));
      }
    }
    remember(false);
    return {};
  }
  auto next = blocks->begin();
  // A first item holding only a deeper list shows no marker of its own: that
  // list goes on under the last item of the list before.
  bool nested_moved = false;
  // Runs before the joining step below on purpose: once the bare item is gone and the start has
  // moved up by one, the remaining items can still be found to go on with the earlier list.
  if (before && !before->items.empty() && next != blocks->end()) {
    auto* l = next->get_if<model::List>();
    if (l && opens_bare(*l)) {
      Block deeper = std::move(l->items.front().blocks.front());
      place_under(before->items.back().blocks, std::move(*deeper.get_if<model::List>()));
      l->items.erase(l->items.begin());
      if (l->style != model::kBullet && l->start < UINT64_MAX) ++l->start;
      if (l->items.empty()) ++next;
      nested_moved = true;
    }
  }
  // Joining asks for a list of the same style that was extended by a blank-bullet list just
  // before. Bullets join freely, numbers if they follow on: a list from 1 with 2 items takes one
  // that starts at 3. Without this step the interrupted list would come out as two.
  if (before && last.extended && style == last.style && next != blocks->end()) {
    auto* l = next->get_if<model::List>();
    if (l && l->style == before->style &&
        (l->style == model::kBullet || (before->items.size() <= UINT64_MAX - before->start &&
                                        l->start == before->start + before->items.size()))) {
      for (model::ListItem& item : l->items) before->items.push_back(std::move(item));
      ++next;
    }
  }
  // Blocks not merged above follow as they are. Pushing may reallocate `out`, so `before` must not
  // be dereferenced from here on.
  for (; next != blocks->end(); ++next) out.push_back(std::move(*next));
  // The list stays marked as extended if it was so already and a deeper list was moved under it
  // now; otherwise the next list of the same style stands by itself.
  remember(nested_moved && last.extended);
  return {};
}

}  // namespace

// Each container has its own run, so quote or code paragraphs are not gathered across its edges.
// Nodes that are not elements, such as the white space between paragraphs, are skipped.
ImportResult<Blocks> convert_odf_children(XmlNode container, OdfContext& ctx) {
  Blocks out;
  StyledRun run;
  for (XmlNode c : container.children()) {
    if (!c.is_element()) continue;
    if (auto r = convert_odf_block(c, ctx, out, run); !r) return std::unexpected(r.error());
  }
  // Quote or code paragraphs at the very end have nothing after them to trigger a flush; without
  // this call they would be lost.
  model::flush_styled_run(run, out);
  return out;
}

ImportResult<void> convert_odf_block(XmlNode el, OdfContext& ctx, Blocks& out, StyledRun& run) {
  const auto ns = el.namespace_uri();
  if (ns == kTextNs) {
    const std::string_view n = el.name();
    // A paragraph is handled before the flush below because it may itself extend the open run. The
    // other text elements end the run.
    if (n == "p") return convert_paragraph_rule(el, ctx, out, run);
    model::flush_styled_run(run, out);
    if (n == "h") return convert_heading_rule(el, ctx, out);
    // Starts as an empty success, so a text element with no case here adds no blocks, though it
    // has already ended the run.
    ImportResult<Blocks> blocks = Blocks{};
    if (n == "list") {
      return convert_block_list(el, ctx, out);
    } else if (is_index_container(n)) {
      blocks = convert_odf_children(el, ctx);
    }
    if (!blocks) return std::unexpected(blocks.error());
    for (Block& b : *blocks) out.push_back(std::move(b));
    return {};
  }
  // Elements that are neither in the text namespace nor a table fall through: they add nothing and
  // leave the run open.
  if (el.is(kTableNs, "table")) {
    model::flush_styled_run(run, out);
    auto blocks = convert_odf_table(el, ctx);
    if (!blocks) return std::unexpected(blocks.error());
    for (Block& b : *blocks) out.push_back(std::move(b));
  }
  return {};
}

// Returns the inlines first and the blocks met among them second; the caller decides where those
// blocks go. The flags of the paragraph style are the base on which spans are layered.
ImportResult<std::pair<Inlines, Blocks>> convert_paragraph_content(XmlNode p, OdfContext& ctx) {
  auto style =
      resolve_style_flags(ctx.styles, "paragraph", xml::attribute(p, kTextNs, "style-name").value_or(""));
  if (!style) return std::unexpected(style.error());
  std::pair<Inlines, Blocks> out;
  if (auto r = convert_odf_inlines(p, ctx, *style, out.first, out.second); !r)
    return std::unexpected(r.error());
  return out;
}

// Appends to `out` and `extra` in document order and calls itself for nested elements, handing
// down the style in force. A case that handles an element ends in `continue`; what reaches the
// bottom of the loop is treated as a wrapper.
ImportResult<void> convert_odf_inlines(XmlNode element, OdfContext& ctx, const InlineStyle& style,
                                       Inlines& out, Blocks& extra) {
  for (XmlNode c : element.children()) {
    if (c.is_text()) {
      // White space is collapsed within each text node and a node that ends up empty is dropped.
      // Spaces meant to be kept arrive as text:s elements, handled below.
      std::string t = model::collapse_whitespace(model::sanitize_text(c.text()));
      if (!t.empty()) out.push_back(styled_text(std::move(t), style));
      continue;
    }
    const auto ns = c.namespace_uri();
    const std::string_view n = c.name();
    if (ns == kTextNs) {
      if (n == "s") {
        // A text:s without a readable count is one space. The count is capped at 20, so c="500"
        // gives 20 spaces and an attribute cannot make the output grow without bound.
        std::uint64_t count = 1;
        if (auto v = xml::attribute(c, kTextNs, "c")) {
          if (auto k = parse_odf_unsigned(*v)) count = std::min<std::uint64_t>(*k, 20);
        }
        out.push_back(model::plain(std::string(count, ' ')));
        continue;
      }
      if (n == "tab") {
        out.push_back(model::plain(" "));
        continue;
      }
      if (n == "line-break") {
        out.push_back(model::LineBreak{});
        continue;
      }
      if (n == "a") {
        if (auto r = convert_link(c, ctx, style, out, extra); !r) return r;
        continue;
      }
      if (n == "span") {
        // The span's flags are layered over the inherited ones, and the result holds for its
        // children. A span without a style name passes the surrounding style on unchanged.
        InlineStyle merged = style;
        if (auto sn = xml::attribute(c, kTextNs, "style-name")) {
          auto s = resolve_style_flags(ctx.styles, "text", *sn);
          if (!s) return std::unexpected(s.error());
          merged = merge_over(*s, style);
        }
        if (auto r = convert_odf_inlines(c, ctx, merged, out, extra); !r) return r;
        continue;
      }
      if (n == "note") {
        if (auto r = convert_note(c, ctx, out); !r) return r;
        continue;
      }
      if (n == "bookmark" || n == "bookmark-start") {
        if (auto name = xml::attribute(c, kTextNs, "name"))
          out.push_back(model::Bookmark{std::string(*name)});
        continue;
      }
      // Skipped outright: tracked-changes holds text that was deleted, and the fallback at the end
      // of the loop would bring it back into the paragraph.
      if (n == "soft-page-break" || n == "tracked-changes") continue;
    } else if (c.is(kOfficeNs, "annotation")) {
      // A comment's author, date and text are not part of the line; without this skip the fallback
      // below would read them as text.
      continue;
    } else if (c.is(kDrawNs, "frame")) {
      if (auto r = convert_odf_frame(c, ctx, out, extra); !r) return r;
      continue;
    }
    // An element with no case of its own is looked through, so the text in an unfamiliar wrapper
    // is kept. Empty elements, such as the end of a bookmark, add nothing this way.
    if (auto r = convert_odf_inlines(c, ctx, style, out, extra); !r) return r;
  }
  return {};
}

// ------------------------------------------------------------------ lists

namespace {

// One piece of a label: fixed text, or the place where the number of a zero-based level goes.
struct LabelPart {
  std::string literal;
  int level = -1;  // a placeholder when >= 0
};

// Builds the label pattern for zero-based level `d`. With d = 2, two display levels and the suffix
// ")", the loop covers levels 1 and 2 and the pattern is number, ".", number, ")". A display count
// of 0 is taken as 1, and capping it at d + 1 keeps the unsigned subtraction from wrapping at the
// outer levels.
std::vector<LabelPart> list_label_parts(const OdfListLevel& L, std::uint64_t d) {
  std::vector<LabelPart> parts;
  if (!L.prefix.empty()) parts.push_back({L.prefix, -1});
  std::uint64_t count = L.display_levels == 0 ? 1 : L.display_levels;
  count = std::min(count, d + 1);
  for (std::uint64_t l = d + 1 - count; l <= d; ++l) {
    if (l != d + 1 - count) parts.push_back({".", -1});
    parts.push_back({{}, static_cast<int>(l)});
  }
  if (L.suffix && !L.suffix->empty()) parts.push_back({*L.suffix, -1});
  return parts;
}

// Fills in a pattern. Each number is formatted in the style of its own level, and the caller says
// through number_of where the numbers come from: list items and headings keep separate counters.
template <class NumberOf>
std::string compose_label(const std::vector<LabelPart>& parts, const OdfListStyle& style,
                          NumberOf number_of) {
  std::string out;
  for (const LabelPart& p : parts) {
    if (p.level < 0) {
      out += p.literal;
    } else {
      out += model::format_list_number(style[static_cast<std::size_t>(p.level)].number_style,
                                       number_of(p.level));
    }
  }
  return out;
}

// Stops at the largest value, where plain unsigned addition would wrap round to a small number.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Items gathered for one model list. A model list has a single start number, so a jump in
// numbering closes the run and begins another. With start 3 and two items, next() is 5.
struct ListRun {
  std::vector<model::ListItem> items;
  std::uint64_t start = 1;
  model::ListNumberStyle style = model::kBullet;
  std::uint64_t next() const { return sat_add(start, items.size()); }
};

// Emits the gathered items, if there are any, and readies the run for items from next_start on;
// the number style stays. A caller that passes run.next() gets the value from before the items are
// cleared, as arguments are evaluated first.
void close_list_run(ListRun& run, Blocks& out, std::uint64_t next_start) {
  if (!run.items.empty()) {
    model::List l;
    l.items = std::move(run.items);
    l.start = run.start;
    l.style = run.style;
    out.push_back(std::move(l));
  }
  run.items.clear();
  run.start = next_start;
}

}  // namespace

// `depth` is zero-based and `enclosing` holds the number of the item around this list at each
// outer depth, so its size equals `depth`. The result can be several blocks, since headings, list
// headers and new start values break a list into pieces.
ImportResult<Blocks> convert_odf_list(XmlNode list, OdfContext& ctx, std::uint64_t depth,
                                      std::optional<std::string> inherited,
                                      const std::vector<std::uint64_t>& enclosing) {
  std::string style_name;
  if (auto sn = xml::attribute(list, kTextNs, "style-name")) {
    style_name = std::string(*sn);
  } else if (inherited) {
    style_name = *inherited;
  }
  const OdfListStyle* list_style = nullptr;
  if (auto it = ctx.styles.list_styles.find(style_name); it != ctx.styles.list_styles.end()) {
    list_style = &it->second;
  }
  OdfListLevel level;
  // Levels beyond the ten a style defines fall back to a default OdfListLevel, while the label
  // lookup further down uses the last defined level.
  if (list_style && depth <= 9) level = (*list_style)[depth];
  const bool numbered = level.number_style != model::kBullet;
  std::uint64_t start = level.start_value;
  // The number of the last item counted at this depth, that an item with no
  // paragraph of its own goes on under.
  std::optional<std::uint64_t> last_number;
  // The stored values are the number the next item would take. After a list ending at 3 the value
  // is 4, so this one starts at 4, and last_number becomes 3 for an opening item that has no
  // paragraph. A continue-list attribute takes precedence: when its id is unknown,
  // continue-numbering is not consulted.
  if (numbered) {
    std::optional<std::uint64_t> continued;
    if (auto cl = xml::attribute(list, kTextNs, "continue-list")) {
      if (auto it = ctx.list_ids.find(std::string(*cl)); it != ctx.list_ids.end()) continued = it->second;
    } else if (xml::attribute(list, kTextNs, "continue-numbering").value_or("") == "true") {
      if (auto it = ctx.numbered_lists.find({style_name, depth}); it != ctx.numbered_lists.end())
        continued = it->second;
    }
    if (continued) {
      start = *continued;
      if (start > 0) last_number = start - 1;
    }
  }
  // label_level is null for bullets and for lists without a known style; their items then get no
  // label.
  const std::size_t label_index = static_cast<std::size_t>(std::min<std::uint64_t>(depth, 9));
  const OdfListLevel* label_level = list_style && (*list_style)[label_index].number_style != model::kBullet
                                        ? &(*list_style)[label_index]
                                        : nullptr;

  Blocks out;
  ListRun run{{}, start, level.number_style};
  bool first = true;
  // The blocks from the first heading on leave the list: a heading is a
  // heading wherever it stands. Blocks before it stay in the item.
  auto split_at_heading = [](Blocks& blocks) {
    Blocks rest;
    const auto h = std::find_if(blocks.begin(), blocks.end(),
                                [](const Block& b) { return b.get_if<model::Heading>() != nullptr; });
    if (h == blocks.end()) return rest;
    rest.assign(std::make_move_iterator(h), std::make_move_iterator(blocks.end()));
    blocks.erase(h, blocks.end());
    return rest;
  };
  if (list.cut()) ++ctx.lists_cut;
  for (XmlNode c : list.children()) {
    const bool is_item = c.is(kTextNs, "list-item");
    if (!is_item && !c.is(kTextNs, "list-header")) continue;
    // What the parser left out of an item nested too deep is warned about
    // once for the document; an item it emptied shows nothing.
    if (c.cut()) {
      ++ctx.lists_cut;
      if (std::none_of(c.children().begin(), c.children().end(), [](XmlNode k) { return k.is_element(); }))
        continue;
    }
    // The first child element decides how the item is counted: a heading takes the item's number,
    // and a deeper list may mean that no number is used.
    std::optional<XmlNode> lead;
    for (XmlNode k : c.children()) {
      if (k.is_element()) {
        lead = k;
        break;
      }
    }
    const bool heading_lead = is_item && lead && lead->is(kTextNs, "h");
    // As LibreOffice numbers them, an item whose first child is a deeper
    // list has no paragraph to count at this depth: after a counted item its
    // list goes on under that item's number.
    const bool bare = is_item && lead && lead->is(kTextNs, "list") && last_number;
    if (is_item && numbered && !bare) {
      // Before any item is counted, the start value simply replaces that of the empty run. Later
      // it needs a new list: items 1 and 2 followed by an item with start value 7 give a list of
      // two and then a list starting at 7.
      if (auto sv = xml::attribute(c, kTextNs, "start-value")) {
        if (auto n = parse_odf_unsigned(*sv)) {
          const std::uint64_t v = std::min<std::uint64_t>(*n, 4294967295ULL);
          if (first) {
            run.start = v;
          } else {
            close_list_run(run, out, v);
          }
        }
      }
    }
    const std::uint64_t number = bare ? *last_number : run.next();
    // The numbers a deeper list needs for labels that show outer levels: this item's number is
    // added behind those of the items around it.
    std::vector<std::uint64_t> inner = enclosing;
    inner.push_back(number);
    std::optional<std::string> label;
    if (is_item && !bare && numbered) {
      // A new item at this depth begins the deeper counts afresh, in the
      // lists that continue this one's numbering too.
      for (auto it = ctx.numbered_lists.upper_bound({style_name, depth});
           it != ctx.numbered_lists.end() && it->first.first == style_name;) {
        // The keys are ordered by style name and then depth, so upper_bound lands on the first
        // deeper level of this style and the loop stops at another style. erase returns the
        // following entry, which keeps the iterator valid.
        it = ctx.numbered_lists.erase(it);
      }
    }
    // Outer levels take their numbers from `enclosing`, this level its own. With enclosing {2},
    // number 3 and two display levels, the label reads "2.3".
    if (label_level && !bare) {
      auto parts = list_label_parts(*label_level, label_index);
      label = compose_label(parts, *list_style, [&](int l) -> std::uint64_t {
        const auto lu = static_cast<std::size_t>(l);
        if (lu < enclosing.size()) return enclosing[lu];
        if (lu == enclosing.size()) return number;
        return (*list_style)[lu].start_value;
      });
    }
    Blocks item_blocks;
    StyledRun styled;
    bool lead_done = false;
    for (XmlNode k : c.children()) {
      if (!k.is_element()) continue;
      const bool is_lead = !lead_done;
      lead_done = true;
      // A deeper list gets this list's style name for the case that it has none, and `inner` for
      // its labels. The flush keeps quote or code paragraphs ahead of it.
      if (k.is(kTextNs, "list")) {
        model::flush_styled_run(styled, item_blocks);
        auto nested = convert_odf_list(k, ctx, depth + 1, style_name, inner);
        if (!nested) return std::unexpected(nested.error());
        for (Block& b : *nested) item_blocks.push_back(std::move(b));
      } else if (heading_lead && is_lead) {
        // The item's paragraph is a heading: it shows the item's number.
        model::flush_styled_run(styled, item_blocks);
        std::optional<std::string> shown;
        // The space separates the number from the heading's text. With no label, as in a bullet
        // list, `shown` stays empty and the heading falls back to its outline number.
        if (label) shown = *label + " ";
        if (auto r = convert_heading_rule(k, ctx, item_blocks, std::move(shown)); !r) {
          return std::unexpected(r.error());
        }
      } else if (auto r = convert_odf_block(k, ctx, item_blocks, styled); !r) {
        return std::unexpected(r.error());
      }
    }
    model::flush_styled_run(styled, item_blocks);
    // A list header is not an item: the list is closed, the header's blocks stand on their own,
    // and the unused number passes to the next item.
    if (!is_item) {
      close_list_run(run, out, number);
      for (Block& b : item_blocks) out.push_back(std::move(b));
      continue;
    }
    Blocks rest = split_at_heading(item_blocks);
    // The content goes under the last gathered item. If the run is empty, because the list opens
    // this way or a heading has just closed it, there is no item to hold it and the blocks stand
    // by themselves.
    if (bare) {
      if (!item_blocks.empty()) {
        if (run.items.empty()) {
          close_list_run(run, out, run.next());
          for (Block& b : item_blocks) out.push_back(std::move(b));
        } else {
          for (Block& b : item_blocks) run.items.back().blocks.push_back(std::move(b));
        }
      }
    } else {
      // An item with no content at all is kept, so that its number still shows. An item that held
      // nothing but a heading and what follows it does not become a list item.
      if (!item_blocks.empty() || rest.empty()) {
        // A label that the model would show anyway from number style and number is dropped; labels
        // with anything beyond that are kept as text.
        if (label && model::is_plain_list_label(label_level->number_style, number, *label)) label.reset();
        run.items.push_back(model::ListItem{std::move(item_blocks), std::move(label)});
      } else {
        // The heading took the item's number.
        close_list_run(run, out, sat_add(number, 1));
      }
      last_number = number;
      first = false;
    }
    // The heading and what follows it leave the list. The numbering does not start over: the next
    // run begins at the number this one had reached.
    if (!rest.empty()) {
      close_list_run(run, out, run.next());
      for (Block& b : rest) out.push_back(std::move(b));
    }
  }
  const std::uint64_t next = run.next();
  close_list_run(run, out, next);
  // Saved for later lists that continue this one, by style and depth and also by xml:id. The
  // number is read before the run is closed; a list that gave no blocks leaves the earlier entries
  // untouched.
  if (numbered && !out.empty()) {
    ctx.numbered_lists[{style_name, depth}] = next;
    for (const auto& a : list.attributes()) {
      if (a.name == "id" && a.namespace_uri == kXmlNs) {
        ctx.list_ids[std::string(a.value)] = next;
        break;
      }
    }
  }
  return out;
}

// Besides building the label this advances the outline counters, so it must be called once per
// numbered heading, in document order. An unnumbered level or a list header returns early and
// leaves the counters alone.
std::optional<std::string> heading_number_label(XmlNode h, std::uint8_t level, OdfContext& ctx) {
  // Turns the level into an index from 0 to 9: level 0 counts as 1, and level 12 as 10.
  const std::size_t b = std::clamp<std::size_t>(level, 1, 10) - 1;
  if (!ctx.styles.outline_style) return std::nullopt;
  const OdfListStyle& os = *ctx.styles.outline_style;
  if (os[b].number_style == model::kBullet) return std::nullopt;
  if (xml::attribute(h, kTextNs, "is-list-header").value_or("") == "true") return std::nullopt;
  OutlineCounters& oc = ctx.outline;
  std::uint64_t number;
  std::optional<std::uint64_t> sv;
  if (auto a = xml::attribute(h, kTextNs, "start-value")) sv = parse_odf_unsigned(*a);
  // An explicit start value comes first, then counting on from the previous heading of this level.
  // The level's start value is used when no such heading has been seen since the last higher one,
  // or when a restart is asked for.
  if (sv) {
    number = std::min<std::uint64_t>(*sv, 4294967295ULL);
  } else if (oc.seen[b] && xml::attribute(h, kTextNs, "restart-numbering").value_or("") != "true") {
    number = sat_add(oc.counters[b], 1);
  } else {
    number = os[b].start_value;
  }
  oc.counters[b] = number;
  oc.seen[b] = true;
  // A heading resets the levels below it: after 2.3, a level 1 heading gives 3, and the level 2
  // heading after that is 3.1 when its level starts at 1.
  for (std::size_t d = b + 1; d < 10; ++d) oc.seen[d] = false;
  auto parts = list_label_parts(os[b], b);
  // An outer level that has had no heading yet shows its start value, so a document opening with a
  // level 2 heading can read "1.1". That does not mark the outer level as seen.
  std::string text = compose_label(parts, os, [&](int l) -> std::uint64_t {
    const auto lu = static_cast<std::size_t>(l);
    return oc.seen[lu] ? oc.counters[lu] : os[lu].start_value;
  });
  return text + " ";
}

// ------------------------------------------------------------------ frames

namespace {

constexpr std::string_view kChartNs = "urn:oasis:names:tc:opendocument:xmlns:chart:1.0";

// The paragraphs of the chart's chart:title, joined by a space; empty
// without one. Axis titles belong to their axes and are not read here.
std::string chart_title(XmlNode office_chart) {
  std::string out;
  const auto chart = xml::find_child(office_chart, kChartNs, "chart");
  if (!chart) return out;
  const auto title = xml::find_child(*chart, kChartNs, "title");
  if (!title) return out;
  for (XmlNode p : title->children()) {
    if (!p.is(kTextNs, "p")) continue;
    std::string t = model::sanitize_text(text::trim(xml::descendant_text(p)));
    if (t.empty()) continue;
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

// The body of an embedded text document, spreadsheet or chart, converted
// with the object's own styles.
ImportResult<Blocks> convert_object_body(OdfContext& ctx, const xml::XmlTree& content,
                                         const std::string& content_path) {
  // An object with no body, or of a kind other than text, spreadsheet or chart, gives no blocks;
  // convert_odf_frame then falls back to the frame's picture.
  std::optional<XmlNode> body;
  for (XmlNode c : content.root().children()) {
    if (c.is(kOfficeNs, "document-content")) {
      body = xml::find_child(c, kOfficeNs, "body");
      break;
    }
  }
  if (!body) return Blocks{};
  const auto text = xml::find_child(*body, kOfficeNs, "text");
  const auto spreadsheet = xml::find_child(*body, kOfficeNs, "spreadsheet");
  const auto chart = xml::find_child(*body, kOfficeNs, "chart");
  if (!text && !spreadsheet && !chart) return Blocks{};
  // The sheet refers to the styles tree, which lives as long as it. Styles
  // that cannot be read cost the object its formatting only.
  std::optional<xml::XmlTree> styles;
  OdfStyleSheet sheet;
  if (auto path = rel::resolve_part_path(content_path, "styles.xml")) {
    if (auto read = package::archive::read_optional_xml_part(ctx.package, path->path); read && *read) {
      styles = std::move(*read);
      read_odf_styles(sheet, styles->root());
    }
  }
  // The content part has styles of its own, which are read into the same sheet after those of
  // styles.xml.
  read_odf_styles(sheet, content.root());
  // The object starts with empty notes and numbering, so its lists and headings neither continue
  // nor disturb those outside. The package, assets and part bookkeeping are passed on, the depth
  // grows by one, and content_path becomes the base for references to objects further in.
  OdfContext sub{
      sheet,     ctx.package,          ctx.assets,           {},          {}, {}, {}, ctx.repeat_weight,
      ctx.parts, ctx.embedded_objects, ctx.object_depth + 1, content_path};
  Blocks out;
  if (text) {
    auto blocks = convert_odf_children(*text, sub);
    if (!blocks) return std::unexpected(blocks.error());
    out = std::move(*blocks);
  } else {
    // A spreadsheet's sheets, or the table that holds a chart's data.
    std::vector<XmlNode> tables;
    if (spreadsheet) {
      for (XmlNode c : spreadsheet->children()) {
        if (c.is(kTableNs, "table")) tables.push_back(c);
      }
    } else {
      // The chart's own title, bold above its data as a DrawingML chart's.
      if (auto title = chart_title(*chart); !title.empty()) {
        model::Text run{std::move(title)};
        run.bold = model::kOn;
        out.push_back(model::paragraph({std::move(run)}));
      }
      if (auto t = xml::find_descendant(*chart, kTableNs, "table")) tables.push_back(*t);
    }
    for (XmlNode t : tables) {
      auto blocks = convert_odf_table(t, sub);
      if (!blocks) return std::unexpected(blocks.error());
      for (Block& b : *blocks) out.push_back(std::move(b));
    }
  }
  // The running totals go back to the outer context, so that they count across the whole document
  // and not per object. The object's notes join the outer ones, since the references to them are
  // in the blocks returned.
  ctx.repeat_weight = sub.repeat_weight;
  ctx.embedded_objects = sub.embedded_objects;
  for (model::Note& n : sub.notes) ctx.notes.push_back(std::move(n));
  return out;
}

}  // namespace

// Returns a formula as TeX, converted blocks, or neither. Neither is not an error: it tells
// convert_odf_frame to use the frame's image. A formula written directly inside the element is
// tried first and needs no package part.
ImportResult<EmbeddedObject> convert_embedded_object(OdfContext& ctx, XmlNode object) {
  EmbeddedObject nothing;
  if (auto m = xml::find_child(object, kMathNs, "math")) {
    std::string tex = tex::mathml_children_to_tex(m->children());
    if (!tex.empty()) nothing.tex = std::move(tex);
    return nothing;
  }
  const std::string_view href = xml::attribute(object, kXlinkNs, "href").value_or("");
  // Without a reference, or with one that points outside the package, there is no part to read.
  if (href.empty() || model::has_uri_scheme(href)) return nothing;
  // An object inside an object lives in its parent's folder; one that a
  // producer stored from the package's root is found there.
  auto path = rel::resolve_part_path(ctx.content_part, std::string(href) + "/content.xml");
  if (!path) {
    warn("skipping unresolvable object reference " + debug_quoted(href) + ": " +
         describe_error(path.error()));
    return nothing;
  }
  // For the main content part both bases are the same, so the second lookup is for nested objects.
  // It replaces the path when the first part is known to be absent; if reading it failed, the path
  // stays and the failure is dealt with below.
  if (ctx.content_part != "content.xml") {
    auto from_root = rel::resolve_part_path("content.xml", std::string(href) + "/content.xml");
    auto here = package::archive::read_optional_part(ctx.package, path->path);
    if (from_root && here && !*here) path = std::move(from_root);
  }
  // An object part over a limit, or named again, is that object left out.
  const std::string unit = fmt::format("embedded object {}", ++ctx.embedded_objects);
  if (ctx.parts && ctx.parts->repeated(path->path, unit)) return nothing;
  auto tree = package::archive::read_optional_xml_part(ctx.package, path->path);
  // leave_out decides whether the failure costs just this object. If it does not accept the error,
  // or there is no part bookkeeping, the import fails with it.
  if (!tree) {
    if (ctx.parts && ctx.parts->leave_out(unit + " (" + path->path + ")", tree.error())) return nothing;
    return std::unexpected(tree.error());
  }
  if (!*tree) return nothing;
  // Formulas are recognised before the depth check, as converting one does not lead to further
  // objects.
  if (auto m = xml::find_descendant((*tree)->root(), kMathNs, "math")) {
    std::string tex = tex::mathml_children_to_tex(m->children());
    if (!tex.empty()) nothing.tex = std::move(tex);
    return nothing;
  }
  // An object's body can hold frames that lead back to this function, so the depth must be limited
  // before the body is converted.
  if (ctx.object_depth >= kImportLimits.max_object_depth) {
    // Left out as a unit over a limit is: the frame shows its picture.
    const auto too_deep = ImportError::resource_limit(
        "max_object_depth",
        fmt::format("embedded objects nest more than {} deep", kImportLimits.max_object_depth));
    if (ctx.parts) ctx.parts->leave_out(unit + " (" + path->path + ")", too_deep);
    return nothing;
  }
  auto blocks = convert_object_body(ctx, **tree, path->path);
  if (!blocks) {
    if (ctx.parts && ctx.parts->leave_out(unit + " (" + path->path + ")", blocks.error())) return nothing;
    return std::unexpected(blocks.error());
  }
  nothing.blocks = std::move(*blocks);
  return nothing;
}

// A frame may hold several forms of the same content, tried in this order: text box, object,
// picture. Text box and object blocks go to `extra`, a formula or picture stays in the line.
ImportResult<void> convert_odf_frame(XmlNode frame, OdfContext& ctx, Inlines& out, Blocks& extra) {
  if (auto box = xml::find_child(frame, kDrawNs, "text-box")) {
    auto blocks = convert_odf_children(*box, ctx);
    if (!blocks) return std::unexpected(blocks.error());
    for (Block& b : *blocks) extra.push_back(std::move(b));
    return {};
  }
  if (auto obj = xml::find_child(frame, kDrawNs, "object")) {
    auto embedded = convert_embedded_object(ctx, *obj);
    if (!embedded) return std::unexpected(embedded.error());
    if (embedded->tex) {
      out.push_back(model::Math{std::move(*embedded->tex)});
      return {};
    }
    // An object that gave neither a formula nor blocks falls through to the picture stored beside
    // it in the frame.
    if (!embedded->blocks.empty()) {
      for (Block& b : embedded->blocks) extra.push_back(std::move(b));
      return {};
    }
  }
  return convert_frame_image(frame, ctx, out);
}

ImportResult<void> convert_frame_image(XmlNode frame, OdfContext& ctx, Inlines& out) {
  std::string alt;
  if (auto t = xml::find_descendant(frame, kSvgNs, "title")) {
    alt = xml::descendant_text(*t);
  } else if (auto d = xml::find_descendant(frame, kSvgNs, "desc")) {
    alt = xml::descendant_text(*d);
  }
  alt = model::sanitize_text(text::trim(alt));
  // Used where no picture can be shown: the alternative text is kept as an image without a target,
  // and with no such text nothing is added.
  auto alt_only = [&] {
    if (!alt.empty()) out.push_back(model::Image::without_target(alt));
  };
  auto image = xml::find_descendant(frame, kDrawNs, "image");
  if (!image) {
    alt_only();
    return {};
  }
  const std::string_view href = xml::attribute(*image, kXlinkNs, "href").value_or("");
  if (href.empty()) {
    alt_only();
    return {};
  }
  // An image outside the package is referenced by its address and not fetched.
  if (model::has_uri_scheme(href)) {
    out.push_back(model::Image::external(alt, std::string(href)));
    return {};
  }
  auto path = rel::resolve_part_path("content.xml", href);
  if (!path) {
    warn("skipping unresolvable image reference " + debug_quoted(href) + ": " + describe_error(path.error()));
    alt_only();
    return {};
  }
  auto bytes = package::archive::read_optional_part(ctx.package, path->path);
  // Two outcomes are kept apart: a part that cannot be read ends the conversion with an error,
  // while one that is absent costs a warning and leaves the alternative text.
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) {
    warn("image part " + path->path + " is missing");
    alt_only();
    return {};
  }
  // Three layers are unwrapped: the result, the optional and the handle to the bytes. The span
  // passed below is a view into this string, so `bytes` has to outlive the register_asset call.
  const std::string& data = ***bytes;
  auto ref = ctx.assets.register_asset(
      std::string(assets::mime_from_extension(path->path)), path->path,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (!ref) return std::unexpected(ref.error());
  out.push_back(model::Image::from_asset(alt, *ref));
  return {};
}

}  // namespace folivex::formats::odf
