/*
 * Turns DrawingML text into model blocks by resolving an inherited style for each paragraph and
 * then converting its runs. Style readers produce nine-level tables in which unset fields mean
 * "inherit", and merge_level_style layers them from the most general source to the most specific.
 * read_text_body drives the conversion: it resolves a paragraph's style, passes the resulting
 * flags to read_text_runs, and emits either a plain block or a pending list item. Pending items
 * collect until a paragraph that is not a list item, or the end of the body, flushes them.
 * Placeholder tables must be collected into the slide context beforehand, because resolution only
 * looks them up.
 */
#include "formats/drawingml/text.h"

#include <algorithm>

#include "tex/omml.h"
#include "text/unicode.h"

namespace folivex::formats::drawingml {

namespace xml = package::xml;
namespace rel = package::relationships;

namespace {

std::optional<std::string_view> attr(xml::XmlNode e, std::string_view local) {
  return xml::attribute(e, kDrawingNs, local);
}

// A missing attribute stays unset so that a merge keeps the inherited value. A present one always
// decides: "0" gives off and cancels an inherited on.
model::TriState on_off(std::optional<std::string_view> v) {
  if (!v) return model::kUnset;
  return (*v == "true" || *v == "on" || *v == "1") ? model::kOn : model::kOff;
}

// Yields a list start from 1 to 32767. Missing, malformed, zero and negative values give 1, while
// 40000 is capped to 32767.
std::uint64_t start_at(std::optional<std::string_view> v) {
  if (!v) return 1;
  std::string_view s = *v;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 1;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 1;
    // Tested before multiplying, so n never passes INT64_MAX. A number beyond that counts as
    // unreadable and gives 1, not the cap.
    if (n > (static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(c - '0')) / 10) return 1;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (negative || n == 0) return 1;
  return std::min<std::uint64_t>(n, 32767);
}

}  // namespace

// "+7" gives 7, while an empty string, a lone "+", "-1" and "1.5" give none, which lets callers
// choose their own default.
std::optional<std::uint64_t> parse_unsigned_attr(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Rearranged form of n * 10 + d > UINT64_MAX; the direct form could wrap around and pass
    // unnoticed.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// The code flag has no attribute here and stays unset. Any strike value other than the two tested,
// such as "noStrike", is an explicit off that overrides an inherited strike.
model::StyleFlags read_run_flags(xml::XmlNode rpr) {
  model::StyleFlags f{model::kUnset, model::kUnset, model::kUnset, model::kUnset};
  f[0] = on_off(attr(rpr, "b"));
  f[1] = on_off(attr(rpr, "i"));
  if (const auto s = attr(rpr, "strike"))
    f[2] = (*s == "sngStrike" || *s == "dblStrike") ? model::kOn : model::kOff;
  return f;
}

// Keeps the first child of each kind and then ranks them: buNone beats buAutoNum, which beats
// buChar, whatever their order in the XML. With none of the three present, the bullet stays
// unspecified and is inherited.
LevelStyle read_level_style(xml::ChildRange children) {
  LevelStyle style;
  std::optional<xml::XmlNode> none, autonum, chr, defrpr;
  for (xml::XmlNode c : children) {
    if (c.namespace_uri() != kDrawingNs) continue;
    const std::string_view n = c.name();
    if (n == "buNone" && !none) none = c;
    if (n == "buAutoNum" && !autonum) autonum = c;
    if (n == "buChar" && !chr) chr = c;
    if (n == "defRPr" && !defrpr) defrpr = c;
  }
  if (none) {
    style.bullet = kBulletNone;
  } else if (autonum) {
    style.bullet = kBulletAuto;
    const std::string_view type = attr(*autonum, "type").value_or("");
    style.number_style = model::kDecimal;
    // The prefix picks the numeral style and the suffix the punctuation: "alphaLcParenR" becomes
    // lower letters with a right parenthesis. Types without a listed prefix stay decimal, and
    // those without a listed suffix keep kPeriod.
    if (type.size() > 6) {
      if (type.starts_with("alphaLc")) style.number_style = model::kLowerLetter;
      if (type.starts_with("alphaUc")) style.number_style = model::kUpperLetter;
      if (type.starts_with("romanLc")) style.number_style = model::kLowerRoman;
      if (type.starts_with("romanUc")) style.number_style = model::kUpperRoman;
    }
    if (type.size() > 8 && type.ends_with("ParenBoth")) {
      style.punctuation = kParenBoth;
    } else if (type.ends_with("ParenR")) {
      style.punctuation = kParenRight;
    } else if (type.ends_with("Plain")) {
      style.punctuation = kPlain;
    }
    style.start = start_at(attr(*autonum, "startAt"));
  } else if (chr) {
    style.bullet = kBulletChar;
  }
  if (defrpr) {
    const model::StyleFlags f = read_run_flags(*defrpr);
    style.bold = f[0];
    style.italic = f[1];
    style.strike = f[2];
    style.code = f[3];
  }
  return style;
}

// Elements lvl1pPr to lvl9pPr land at indexes 0 to 8. A level without an element keeps the default
// LevelStyle, which changes nothing when merged over another style.
LevelStyles read_list_style(std::optional<xml::XmlNode> element) {
  LevelStyles levels{};
  if (!element) return levels;
  for (int n = 1; n <= 9; ++n) {
    const std::string name = "lvl" + std::to_string(n) + "pPr";
    if (const auto c = xml::find_child(*element, kDrawingNs, name))
      levels[n - 1] = read_level_style(c->children());
  }
  return levels;
}

bool is_title_placeholder(std::string_view type) { return type == "title" || type == "ctrTitle"; }

// Tries an equal idx first, then the type, with both title types treated as one. The result points
// into the given vector, so it is valid only while that vector stays unchanged.
const PlaceholderStyle* find_placeholder(const std::vector<PlaceholderStyle>& placeholders,
                                         std::string_view type, const std::optional<std::string>& idx) {
  if (idx && !placeholders.empty()) {
    for (const PlaceholderStyle& p : placeholders) {
      if (p.idx && *p.idx == *idx) return &p;
    }
  }
  const bool title = is_title_placeholder(type);
  for (const PlaceholderStyle& p : placeholders) {
    if (title ? is_title_placeholder(p.type) : p.type == type) return &p;
  }
  // A title without a match gets nothing, since the fallback below would lend it body formatting.
  // Other types settle for the first non-title placeholder.
  if (title) return nullptr;
  for (const PlaceholderStyle& p : placeholders) {
    if (!is_title_placeholder(p.type)) return &p;
  }
  return nullptr;
}

// Fields set in `over` win and the rest come from `base`. Explicit kBulletNone counts as set, so
// it removes an inherited bullet.
LevelStyle merge_level_style(const LevelStyle& base, const LevelStyle& over) {
  LevelStyle out = base;
  if (over.bullet != kBulletUnspecified) {
    // Numbering fields travel with the bullet kind. If they merged separately, a level switching
    // to a new automatic numbering could keep the start or punctuation of the one it replaces.
    out.bullet = over.bullet;
    out.number_style = over.number_style;
    out.punctuation = over.punctuation;
    out.start = over.start;
  }
  if (over.bold != model::kUnset) out.bold = over.bold;
  if (over.italic != model::kUnset) out.italic = over.italic;
  if (over.strike != model::kUnset) out.strike = over.strike;
  if (over.code != model::kUnset) out.code = over.code;
  return out;
}

// Applies layers from weakest to strongest: presentation defaults, the master's class style, the
// master's placeholder, the layout's placeholder, then the body's own list style. Absent layers
// are skipped, and a paragraph's own properties are left to the caller.
LevelStyle resolve_level_style(const SlideContext& ctx, const PlaceholderRef* ph,
                               const LevelStyles& body_style, std::uint64_t level) {
  // Levels past the ninth share its style: level 12 reads index 8.
  const std::size_t ix = static_cast<std::size_t>(std::min<std::uint64_t>(level, 8));
  LevelStyle result = ctx.default_styles ? (*ctx.default_styles)[ix] : LevelStyle{};
  if (ctx.master) {
    const LevelStyles& cls = !ph                              ? ctx.master->other_style
                             : is_title_placeholder(ph->type) ? ctx.master->title_style
                                                              : ctx.master->body_style;
    result = merge_level_style(result, cls[ix]);
    if (ph) {
      if (const auto* p = find_placeholder(ctx.master->placeholders, ph->type, ph->idx)) {
        result = merge_level_style(result, p->levels[ix]);
      }
    }
  }
  if (ph && ctx.layout) {
    if (const auto* p = find_placeholder(ctx.layout->placeholders, ph->type, ph->idx)) {
      result = merge_level_style(result, p->levels[ix]);
    }
  }
  return merge_level_style(result, body_style[ix]);
}

// Walks the tree depth first with an explicit stack, so nesting depth does not consume call stack.
// Results come out in document order, which matters because find_placeholder returns the first
// match.
std::vector<PlaceholderStyle> collect_placeholders(xml::ChildRange nodes) {
  std::vector<PlaceholderStyle> out;
  std::vector<xml::XmlNode> stack;
  for (xml::XmlNode n : nodes) stack.push_back(n);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    const xml::XmlNode n = stack.back();
    stack.pop_back();
    const std::size_t mark = stack.size();
    for (xml::XmlNode c : n.children()) stack.push_back(c);
    // Reverses only the children just pushed, so the first child is popped next while older
    // siblings keep their places below the mark. Children are pushed before the shape test, so
    // shapes nested in other elements are reached too.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    if (!n.is(kPresentationNs, "sp")) continue;
    const auto ph = xml::find_descendant(n, kPresentationNs, "ph");
    if (!ph) continue;
    PlaceholderStyle style;
    if (const auto body = xml::find_child(n, kPresentationNs, "txBody")) {
      style.levels = read_list_style(xml::find_child(*body, kDrawingNs, "lstStyle"));
    }
    // A placeholder without a type counts as "body", the same default PlaceholderRef uses.
    style.type = std::string(xml::attribute(*ph, kPresentationNs, "type").value_or("body"));
    if (const auto idx = xml::attribute(*ph, kPresentationNs, "idx")) style.idx = std::string(*idx);
    out.push_back(std::move(style));
  }
  return out;
}

namespace {

// Both name and namespace must match, so an id attribute from another namespace is passed over.
std::optional<std::string_view> relationship_id(xml::XmlNode e) {
  for (const xml::XmlAttribute a : e.attributes()) {
    if (a.name == "id" && a.namespace_uri == kRelationshipsNs) return a.value;
  }
  return std::nullopt;
}

// Gives none when the run has no click link or its relationship cannot be found; the caller then
// emits plain text.
std::optional<model::LinkTarget> run_link(xml::XmlNode rpr, const SlideContext& ctx) {
  const auto click = xml::find_child(rpr, kDrawingNs, "hlinkClick");
  if (!click || !ctx.relationships) return std::nullopt;
  const auto id = relationship_id(*click);
  if (!id) return std::nullopt;
  const auto it = ctx.relationships->find(std::string(*id));
  if (it == ctx.relationships->end()) return std::nullopt;
  const rel::Relationship& r = it->second;
  if (r.external) return model::classify_link_target(r.target);
  // An internal target that resolves to a part with a slide anchor links to that anchor. Otherwise
  // the relationship's target is kept as a path, exactly as written.
  if (auto resolved = rel::resolve_part_path(ctx.part_path, r.target); resolved && ctx.slide_anchors) {
    if (auto a = ctx.slide_anchors->find(resolved->path); a != ctx.slide_anchors->end()) {
      return model::LinkTarget{model::LinkKind::Internal, a->second};
    }
  }
  return model::LinkTarget{model::LinkKind::Path, r.target};
}

}  // namespace

model::Inlines read_text_runs(xml::ChildRange children, const SlideContext& ctx,
                              const model::StyleFlags& defaults) {
  model::Inlines out;
  for (xml::XmlNode c : children) {
    if (!c.is_element()) continue;
    if (c.is(kA14Ns, "m")) {
      // Formulas may sit in an oMathPara wrapper or directly under the element. Line breaks go
      // between them, so three formulas produce two breaks.
      const auto para = xml::find_child(c, tex::kOfficeMathNs, "oMathPara");
      bool first = true;
      for (std::string& t : tex::convert_omml(para.value_or(c))) {
        if (!first) out.push_back(model::LineBreak{});
        first = false;
        out.push_back(model::Math{std::move(t)});
      }
      continue;
    }
    if (c.namespace_uri() != kDrawingNs) continue;
    if (c.name() == "br") {
      out.push_back(model::LineBreak{});
      continue;
    }
    if (c.name() != "r" && c.name() != "fld") continue;
    const auto rpr = xml::find_child(c, kDrawingNs, "rPr");
    const auto t = xml::find_child(c, kDrawingNs, "t");
    std::string text = model::sanitize_text(t ? xml::descendant_text(*t) : std::string());
    // Dropped before link handling, so a link never wraps empty text.
    if (text.empty()) continue;
    model::Text run{std::move(text), defaults[0], defaults[1], defaults[2], defaults[3]};
    if (!rpr) {
      out.push_back(std::move(run));
      continue;
    }
    // Set flags replace the paragraph's defaults, including an explicit off. The code flag is not
    // copied because read_run_flags leaves it unset.
    const model::StyleFlags own = read_run_flags(*rpr);
    if (own[0] != model::kUnset) run.bold = own[0];
    if (own[1] != model::kUnset) run.italic = own[1];
    if (own[2] != model::kUnset) run.strike = own[2];
    auto target = run_link(*rpr, ctx);
    if (!target) {
      out.emplace_back(std::move(run));
      continue;
    }
    model::Inlines children;
    children.emplace_back(std::move(run));
    out.emplace_back(model::Link{std::move(*target), std::move(children)});
  }
  return out;
}

// With start 3, successive calls at one level return 3, 4, 5; `start` is ignored once the level is
// running. Levels above 8 share the last slot, and the count stops at UINT64_MAX instead of
// wrapping to 0.
std::uint64_t AutoNumbers::next(std::uint64_t level, std::uint64_t start) {
  const std::size_t ix = static_cast<std::size_t>(std::min<std::uint64_t>(level, 8));
  std::uint64_t number;
  if (started_[ix]) {
    number = counters_[ix] == UINT64_MAX ? UINT64_MAX : counters_[ix] + 1;
  } else {
    number = start;
    started_[ix] = true;
  }
  counters_[ix] = number;
  if (level < 8) {
    // Clearing the flag is enough: the stale counter is not read before the next call at that
    // level overwrites it with its start.
    for (std::size_t l = ix + 1; l < 9; ++l) started_[l] = false;
  }
  return number;
}

// For a number formatted as "3", the label is "3)", "(3)" or "3" by punctuation. With kPeriod the
// label stays empty.
model::PendingListItem numbered_item(model::Inlines inlines, const LevelStyle& style, std::uint64_t level,
                                     std::uint64_t number, std::uint64_t list_id) {
  std::optional<std::string> label;
  const std::string formatted = model::format_list_number(style.number_style, number);
  if (style.punctuation == kParenRight) label = formatted + ")";
  if (style.punctuation == kParenBoth) label = "(" + formatted + ")";
  if (style.punctuation == kPlain) label = formatted;
  model::PendingListItem item;
  item.blocks.push_back(model::paragraph(std::move(inlines)));
  item.label = std::move(label);
  item.list_id = list_id;
  item.style = style.number_style;
  item.level = level;
  item.number = number;
  return item;
}

// Appends to `out` without clearing it. The list style is located before the paragraph loop
// because each paragraph's resolution needs it.
void read_text_body(xml::ChildRange children, const SlideContext& ctx, const PlaceholderRef* ph,
                    model::Blocks& out) {
  std::optional<xml::XmlNode> lst;
  for (xml::XmlNode c : children) {
    if (c.is(kDrawingNs, "lstStyle")) {
      lst = c;
      break;
    }
  }
  const LevelStyles body_style = read_list_style(lst);
  std::uint64_t list_id = 0;
  // One id per text body, so items from different bodies carry different ids. Without a counter
  // the id is 0.
  if (ctx.text_body_counter) list_id = ++*ctx.text_body_counter;
  AutoNumbers numbers;
  std::vector<model::PendingListItem> pending;
  auto flush = [&] {
    if (pending.empty()) return;
    for (model::Block& b : model::build_lists(std::move(pending))) out.push_back(std::move(b));
    // The vector was moved from, so it is cleared to a known empty state before more items are
    // added.
    pending.clear();
  };
  for (xml::XmlNode p : children) {
    if (!p.is(kDrawingNs, "p")) continue;
    const auto ppr = xml::find_child(p, kDrawingNs, "pPr");
    std::uint64_t level = 0;
    LevelStyle style;
    if (ppr) {
      level = parse_unsigned_attr(xml::attribute(*ppr, kDrawingNs, "lvl")).value_or(0);
      // The paragraph's own properties merge last and therefore win over inherited ones. The level
      // stays uncapped here because the list item records it as read.
      style = merge_level_style(resolve_level_style(ctx, ph, body_style, level),
                                read_level_style(ppr->children()));
    } else {
      style = resolve_level_style(ctx, ph, body_style, 0);
    }
    const model::StyleFlags defaults{model::tri(style.bold == model::kOn),
                                     model::tri(style.italic == model::kOn),
                                     model::tri(style.strike == model::kOn), model::kOff};
    model::Inlines inlines = read_text_runs(p.children(), ctx, defaults);
    // A blank paragraph ends the current list and emits nothing. It takes no number and leaves
    // `numbers` alone, so a list at 2 resumes with 3 afterwards.
    if (model::inlines_blank(inlines)) {
      flush();
      continue;
    }
    if (style.bullet == kBulletAuto) {
      const std::uint64_t number = numbers.next(level, style.start);
      pending.push_back(numbered_item(std::move(inlines), style, level, number, list_id));
    } else if (style.bullet == kBulletChar) {
      // Bulleted items bypass `numbers`, so a bullet between two numbered paragraphs does not
      // disturb their count.
      model::PendingListItem item;
      item.blocks.push_back(model::paragraph(std::move(inlines)));
      item.list_id = list_id;
      item.style = model::kBullet;
      item.level = level;
      pending.push_back(std::move(item));
    } else {
      // Earlier list items must be written before this block, or the output would leave document
      // order.
      flush();
      if (auto math = model::display_math_only(inlines)) {
        for (std::string& t : *math) out.emplace_back(model::MathBlock{std::move(t)});
      } else {
        out.push_back(model::paragraph(std::move(inlines)));
      }
    }
  }
  // Writes out a list that runs to the end of the body.
  flush();
}

}  // namespace folivex::formats::drawingml
