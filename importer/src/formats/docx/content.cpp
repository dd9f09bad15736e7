/*
 * Turns WordprocessingML body content into document model blocks. walk_docx_block_children goes
 * through a container's children, classify_docx_paragraph decides what a paragraph is and reads
 * its text, and flush writes out what still waits in the BlockAccumulator. Paragraph and run
 * readers call each other and gather text in a ParagraphAccumulator with a stack of open fields;
 * text boxes lead back to the block walker. DocxContext carries the shared state: depth, caches,
 * list counters, budget and the left_out_deep flag. Paragraphs must be read in document order,
 * since numbering, lists, drop caps and joined paragraphs build on what came before.
 */
#include "formats/docx/content.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include <fmt/format.h>

#include "assets/image_assets.h"
#include "base/log.h"
#include "importer/limits.h"
#include "tables/table_builder.h"
#include "tex/omml.h"
#include "tex/tex.h"
#include "text/symbol_font.h"
#include "text/unicode.h"

namespace folivex::formats::docx {

namespace xml = package::xml;
namespace rel = package::relationships;
using model::Blocks;
using model::Inline;
using model::Inlines;

namespace {

constexpr std::string_view kContentLog = "folivex::formats::docx::content";
constexpr std::string_view kWpNs = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::string_view kVmlNs = "urn:schemas-microsoft-com:vml";
constexpr std::string_view kOfficeVmlNs = "urn:schemas-microsoft-com:office:office";

// Decides which branch of an mc:AlternateContent is read: chosen_branch passes this list to the
// selector. Adding a namespace can move documents from their Fallback to a Choice, so the readers
// below must be able to handle what such a Choice holds.
constexpr std::string_view kUnderstood[] = {
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "http://schemas.openxmlformats.org/drawingml/2006/main",
    "http://schemas.openxmlformats.org/drawingml/2006/picture",
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    "http://schemas.openxmlformats.org/markup-compatibility/2006",
    "http://schemas.openxmlformats.org/drawingml/2006/chart",
    "http://schemas.openxmlformats.org/drawingml/2006/diagram",
    "urn:schemas-microsoft-com:vml",
    "urn:schemas-microsoft-com:office:office",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
};

// Counts one nested reader for as long as it runs.
class DepthGuard {
 public:
  // The count goes up before exceeded() is asked, so a reader counts itself: with a bound of 10,
  // the tenth nested reader runs and the eleventh is refused.
  explicit DepthGuard(DocxContext& ctx) : ctx_(ctx) { ++ctx_.depth; }
  ~DepthGuard() { --ctx_.depth; }
  // A copy would lower the depth a second time when it is destroyed, so the guard stays tied to
  // one scope.
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool exceeded() const { return ctx_.depth > kMaxContentDepth; }

 private:
  DocxContext& ctx_;
};

ImportError too_deep() {
  return ImportError::resource_limit(
      "max_xml_depth", "content nests deeper than " + std::to_string(kMaxContentDepth) + " levels");
}

// An element entered past the depth bound is left out with what it holds;
// the paragraph or table around it warns. Without warnings to give, the
// document fails.
ImportResult<void> leave_out_past_bound(DocxContext& ctx) {
  // drawing_parts doubles as the sign that warnings can be given. The success returned below lets
  // the caller go on with the next sibling, and the flag tells the enclosing paragraph or table
  // that something is missing.
  if (ctx.drawing_parts == nullptr) return std::unexpected(too_deep());
  ctx.left_out_deep = true;
  return {};
}

// The error of a part whose elements nest deeper than the parser reads.
ImportError too_deep_xml() {
  return ImportError::resource_limit(
      "max_xml_depth", "element nesting exceeds " + std::to_string(kImportLimits.max_xml_depth));
}

// Whether the parser cut content from the element's own content: the
// elements named in `own_readers` read theirs themselves and are passed over.
bool lost_to_the_parser(xml::XmlNode element, std::initializer_list<std::string_view> own_readers) {
  // The element itself is checked even when its name is among own_readers; the names just stop the
  // search below it. A table can thus be asked about its own rows while nested tables are passed
  // over.
  if (element.cut()) return true;
  // An explicit stack keeps the search from using call stack in proportion to the nesting, which
  // is large in the very documents this is asked about.
  std::vector<xml::XmlNode> stack;
  for (xml::XmlNode c : element.children()) {
    if (c.is_element()) stack.push_back(c);
  }
  while (!stack.empty()) {
    const xml::XmlNode n = stack.back();
    stack.pop_back();
    if (n.namespace_uri() == kWordNs && std::ranges::find(own_readers, n.name()) != own_readers.end())
      continue;
    if (n.cut()) return true;
    for (xml::XmlNode c : n.children()) {
      if (c.is_element()) stack.push_back(c);
    }
  }
  return false;
}

// What leaving out an element loses: the paragraphs and tables it holds.
std::string holding(xml::XmlNode element) {
  std::size_t paragraphs = 0;
  std::size_t tables = 0;
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, element);
  while (auto n = xml::descendants_next(stack)) {
    if (n->is(kWordNs, "p")) ++paragraphs;
    if (n->is(kWordNs, "tbl")) ++tables;
  }
  // Gives "1 table" but "3 tables", and also "0 paragraphs" when an element holds tables alone.
  const auto count = [](std::size_t n, std::string_view what) {
    return n == 1 ? fmt::format("1 {}", what) : fmt::format("{} {}s", n, what);
  };
  // What the parser cut away is not counted.
  if (paragraphs == 0 && tables == 0) return "nested content";
  if (tables == 0) return "content holding " + count(paragraphs, "paragraph");
  return "content holding " + count(paragraphs, "paragraph") + " and " + count(tables, "table");
}

// Leaves out content past a depth bound with a warning naming `unit`; false
// where the conversion has no warnings to give (the caller then fails).
bool leave_out_deep(DocxContext& ctx, std::string_view unit, const ImportError& why) {
  // The null test has to come first, as the budget is reached through drawing_parts. ctx.where is
  // appended to the unit, so the warning text reads as one phrase.
  return ctx.drawing_parts != nullptr &&
         ctx.drawing_parts->budget->leave_out(std::string(unit) + ctx.where, why);
}

bool is_mc(xml::XmlNode n) { return n.is(xml::kMarkupCompatibilityNs, "AlternateContent"); }

std::optional<xml::XmlNode> chosen_branch(xml::XmlNode alternate) {
  return xml::select_alternate_content(alternate.children(), kUnderstood);
}

// A missing child, a child without a value and a value parse_unsigned gives nothing for all end as
// nullopt, so callers treat bad numbers as if they had not been written.
std::optional<std::uint64_t> child_number(xml::XmlNode parent, std::string_view local,
                                          std::uint64_t max = UINT64_MAX) {
  if (const auto c = word_child(parent, local)) {
    if (const auto v = word_val(*c)) return parse_unsigned(*v, max);
  }
  return std::nullopt;
}

std::optional<std::string_view> child_val_text(xml::XmlNode parent, std::string_view local) {
  if (const auto c = word_child(parent, local)) return word_val(*c);
  return std::nullopt;
}

// ------------------------------------------------------------ style chains

ParagraphStyleInfo own_style_info(const StyleEntry& entry) {
  // Reads what the style states itself and leaves the rest unset or undecided, because inherit
  // fills just those gaps from the base style.
  ParagraphStyleInfo info;
  if (const auto name_el = word_child(entry.element, "name")) {
    if (const auto name = word_val(*name_el)) {
      const std::string lower = text::ascii_lower(*name);
      // A title counts as a level 1 heading. The name is compared in lower case, so "Title" and
      // "title" give the same result.
      if (lower == "title") {
        info.heading = ParagraphStyleInfo::Heading::Level;
        info.heading_level = 1;
      } else if (const auto n = model::heading_style_level(*name)) {
        info.heading = ParagraphStyleInfo::Heading::Level;
        info.heading_level = *n;
      }
      info.kind = model::classify_style_name(*name);
    }
  }
  const auto ppr = word_child(entry.element, "pPr");
  // The outline level is consulted when the name has not settled the matter, so a style with a
  // heading name keeps that level whatever its outlineLvl says.
  if (ppr && info.heading == ParagraphStyleInfo::Heading::Undecided) {
    if (const auto v = child_number(*ppr, "outlineLvl", 255)) {
      // Outline levels count from 0 and headings from 1: a value of 2 gives heading level 3. From
      // 9 upwards the style is body text, and NotHeading, unlike Undecided, stops a base style's
      // heading from being inherited.
      if (*v < 9) {
        info.heading = ParagraphStyleInfo::Heading::Level;
        info.heading_level = static_cast<std::uint8_t>(*v + 1);
      } else {
        info.heading = ParagraphStyleInfo::Heading::NotHeading;
      }
    }
  }
  if (ppr) {
    // A numId of 0 is kept as a value. It keeps inherit from taking the base style's number, and
    // classify_docx_paragraph then reads it as no numbering.
    if (const auto numpr = word_child(*ppr, "numPr")) info.num_id = child_number(*numpr, "numId");
    info.indent = paragraph_left_indent(*ppr);
  }
  if (const auto rpr = word_child(entry.element, "rPr")) {
    const auto props = rpr->children();
    info.bold = read_toggle(props, "b");
    info.italic = read_toggle(props, "i");
    info.bold_cs = read_toggle(props, "bCs");
    info.italic_cs = read_toggle(props, "iCs");
    const model::TriState strike = read_toggle(props, "strike");
    // Single and double strike share one flag. Single strike wins when on; otherwise a stated
    // dstrike decides, and an explicit "off" for strike survives when dstrike is absent. So strike
    // off with dstrike on gives on.
    if (strike == model::kOn) {
      info.strike = strike;
    } else {
      const model::TriState d = read_toggle(props, "dstrike");
      info.strike = d != model::kUnset ? d : strike;
    }
  }
  return info;
}

// The derived style's decisions first, the base's where it decides nothing.
void inherit(ParagraphStyleInfo& info, const ParagraphStyleInfo& base) {
  // Heading state and level move together, since the level means something just for the state it
  // came with.
  if (info.heading == ParagraphStyleInfo::Heading::Undecided) {
    info.heading = base.heading;
    info.heading_level = base.heading_level;
  }
  if (info.kind == model::kNoStyle) info.kind = base.kind;
  if (!info.num_id) info.num_id = base.num_id;
  if (!info.indent) info.indent = base.indent;
  if (info.bold == model::kUnset) info.bold = base.bold;
  if (info.italic == model::kUnset) info.italic = base.italic;
  if (info.strike == model::kUnset) info.strike = base.strike;
  if (info.bold_cs == model::kUnset) info.bold_cs = base.bold_cs;
  if (info.italic_cs == model::kUnset) info.italic_cs = base.italic_cs;
}

// Resolves a style's chain once; later paragraphs of the style (and of
// styles based on it) reuse the result, so long chains cost linear time.
// A chain that runs into a cycle is cut where it closes: the styles read so
// far are the chain (a style based on itself is a style with no base).
ImportResult<const ParagraphStyleInfo*> paragraph_style_info(DocxContext& ctx, std::string_view id) {
  // Returns a pointer into the cache, or to one shared empty record for an unknown id. Callers
  // hold that pointer while further styles are resolved, for example across the reading of a
  // paragraph's runs, so the cache must keep its entries in place when others are added.
  static const ParagraphStyleInfo kEmpty;
  StyleCache& cache = *ctx.cache;
  if (auto it = cache.paragraph.find(id); it != cache.paragraph.end()) return &it->second;
  if (!ctx.styles->find(id)) return &kEmpty;
  std::vector<std::string_view> chain;
  std::unordered_set<std::string_view> on_chain;
  std::string_view current = id;
  const ParagraphStyleInfo* base = &kEmpty;
  while (true) {
    // A cached ancestor already includes all it inherits, so the walk can stop there and use it as
    // the base.
    if (auto it = cache.paragraph.find(current); it != cache.paragraph.end()) {
      base = &it->second;
      break;
    }
    // With A based on B and B based on A, asking for A collects A and B, then meets A again and
    // stops. B is then resolved as the root and A on top of it.
    if (!on_chain.insert(current).second) break;
    chain.push_back(current);
    const StyleEntry* entry = ctx.styles->find(current);
    // A base that is named but not defined ends the chain. This also keeps the lookup above from
    // giving null: the first id was checked on entry and each later one here.
    if (!entry->based_on || !ctx.styles->find(*entry->based_on)) break;
    current = *entry->based_on;
  }
  // The chain was gathered from the derived style to the root and is resolved the other way round,
  // so that the base passed to inherit is already complete. Each style on the way is cached, not
  // just the one asked for.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ParagraphStyleInfo info = own_style_info(*ctx.styles->find(*it));
    inherit(info, *base);
    base = &cache.paragraph.insert_or_assign(std::string(*it), info).first->second;
  }
  return base;
}

// The key holds the instance's number and the style, not the instance, so inst must be the one
// that num_id names.
ImportResult<std::uint8_t> cached_level_for_style(DocxContext& ctx, std::uint64_t num_id,
                                                  const NumberingInstance& inst, std::string_view style) {
  std::string key = std::to_string(num_id);
  // The separator keeps number and style apart: without it, instance 1 with style "2x" and
  // instance 12 with style "x" would share the key "12x".
  key += '\x1f';
  key += style;
  if (auto it = ctx.cache->numbering_level.find(key); it != ctx.cache->numbering_level.end()) {
    return it->second;
  }
  auto level = level_for_style(inst, style, *ctx.styles);
  // An error is returned without being cached, so the next call looks the level up again.
  if (!level) return level;
  ctx.cache->numbering_level.emplace(std::move(key), *level);
  return level;
}

// ------------------------------------------------------------ paragraph content

Inline text_inline(std::string text, const RunFlags& f) {
  // RunFlags is ordered bold, italic, strike, code; the index is the sole link between a flag and
  // its meaning here and in the functions below.
  model::Text t{std::move(text)};
  t.bold = f[0];
  t.italic = f[1];
  t.strike = f[2];
  t.code = f[3];
  return t;
}

std::optional<model::LinkTarget> hyperlink_target(const DocxContext& ctx, xml::XmlNode link) {
  // The id is matched by namespace, not by prefix, since a document may bind any prefix to the
  // relationships namespace.
  std::optional<std::string_view> id;
  for (const xml::XmlAttribute a : link.attributes()) {
    if (a.name == "id" && a.namespace_uri == kRelationshipsNs) {
      id = a.value;
      break;
    }
  }
  if (id) {
    // A relationship takes precedence over an anchor. An id that is not in the table does not end
    // the search: the anchor below is still tried, and without one the caller writes the link's
    // text with no link.
    if (auto it = ctx.relationships->find(std::string(*id)); it != ctx.relationships->end()) {
      if (it->second.external) return model::classify_link_target(it->second.target);
      return model::LinkTarget{model::LinkKind::Path, it->second.target};
    }
  }
  if (const auto anchor = xml::attribute(link, kWordNs, "anchor")) {
    return model::LinkTarget{model::LinkKind::Internal, std::string(*anchor)};
  }
  return std::nullopt;
}

std::optional<std::string_view> relationship_attribute(xml::XmlNode e, std::string_view local) {
  for (const xml::XmlAttribute a : e.attributes()) {
    if (a.name == local && a.namespace_uri == kRelationshipsNs) return a.value;
  }
  return std::nullopt;
}

// Three layers meet here: the paragraph's base flags, the character style toggled over them, and
// the run's own properties, which are merged with that result. Without an rPr the base flags are
// the answer.
ImportResult<RunFlags> run_flags(ParagraphAccumulator& acc, xml::XmlNode run) {
  const auto rpr = word_child(run, "rPr");
  if (!rpr) return acc.base_flags;
  StyleFlags character;
  if (const auto style = child_val_text(*rpr, "rStyle")) {
    // Same resolution as resolve_style_flags, cached per style.
    auto info = paragraph_style_info(*acc.context, *style);
    if (!info) return std::unexpected(info.error());
    // Just an explicit "on" toggles. A character style that says "off" or nothing leaves the
    // paragraph's flags as they are.
    character = {(*info)->bold == model::kOn, (*info)->italic == model::kOn, (*info)->strike == model::kOn};
  }
  const RunFlags inherited = toggle_style_flags(character, acc.base_flags);
  return model::merge_style_flags(read_run_properties(rpr->children()), inherited);
}

}  // namespace

std::span<const std::string_view> understood_namespaces() { return kUnderstood; }

RunFlags read_run_properties(xml::ChildRange props) {
  // The fourth flag, code, stays unset, as no run property sets it here.
  RunFlags f{model::kUnset, model::kUnset, model::kUnset, model::kUnset};
  f[0] = read_toggle(props, "b");
  f[1] = read_toggle(props, "i");
  const model::TriState strike = read_toggle(props, "strike");
  if (strike == model::kOn) {
    f[2] = strike;
  } else {
    const model::TriState d = read_toggle(props, "dstrike");
    f[2] = d != model::kUnset ? d : strike;
  }
  return f;
}

// Word's style toggles cancel each other out: a bold character style within a bold paragraph style
// gives text that is not bold. An unset base counts as off and becomes on; the code flag passes
// through unchanged.
RunFlags toggle_style_flags(const StyleFlags& style, const RunFlags& base) {
  auto flip = [](model::TriState b, bool on) {
    if (!on) return b;
    return model::is_on(b) ? model::kOff : model::kOn;
  };
  return {flip(base[0], style.bold), flip(base[1], style.italic), flip(base[2], style.strike), base[3]};
}

namespace {

// Bold and italic that a run has for complex scripts alone (w:bCs, w:iCs):
// its own, else what its character style toggles on the paragraph's.
ImportResult<std::array<bool, 2>> complex_script_flags(ParagraphAccumulator& acc, xml::XmlNode run) {
  std::array<bool, 2> cs = acc.base_cs;
  const auto rpr = word_child(run, "rPr");
  if (!rpr) return cs;
  if (const auto style = child_val_text(*rpr, "rStyle")) {
    auto info = paragraph_style_info(*acc.context, *style);
    if (!info) return std::unexpected(info.error());
    // The style toggles the paragraph's value, while the run's own bCs and iCs further down
    // replace the result. With base on and style on, bold goes off, and a bCs on the run turns it
    // on again.
    if ((*info)->bold_cs == model::kOn) cs[0] = !cs[0];
    if ((*info)->italic_cs == model::kOn) cs[1] = !cs[1];
  }
  if (const model::TriState b = read_toggle(rpr->children(), "bCs"); b != model::kUnset)
    cs[0] = b == model::kOn;
  if (const model::TriState i = read_toggle(rpr->children(), "iCs"); i != model::kUnset)
    cs[1] = i == model::kOn;
  return cs;
}

// The run's right-to-left text shows the complex-script bold and italic, as
// Word shows it; its other text keeps the run's own.
void apply_complex_script(Inlines& run, std::size_t from, std::array<bool, 2> cs) {
  // `from` is the length of the list before the run was read, so only inlines that the run itself
  // added are touched. When it added none there is nothing to split.
  if ((!cs[0] && !cs[1]) || from >= run.size()) return;
  // One text may be pushed back as several, so the tail is moved out, the list cut to its old
  // length, and the pieces appended in order.
  Inlines tail(std::make_move_iterator(run.begin() + static_cast<std::ptrdiff_t>(from)),
               std::make_move_iterator(run.end()));
  run.resize(from);
  for (Inline& i : tail) {
    if (auto* t = i.get_if<model::Text>(); t && !model::is_on(t->code)) {
      // The text is moved out first and *t is then used for its flags, which the move leaves
      // intact.
      std::string text = std::move(t->text);
      model::push_text_with_complex_script(run, std::move(text), *t, cs);
    } else {
      run.push_back(std::move(i));
    }
  }
}

}  // namespace

// Goes to the innermost open field, or to the paragraph when none is open. Before the field's
// separator the inline is dropped, because what stands there belongs to the instruction and not to
// the visible result.
void push_inline(ParagraphAccumulator& acc, Inline inl) {
  if (acc.fields.empty()) {
    acc.inlines.push_back(std::move(inl));
    return;
  }
  FieldFrame& top = acc.fields.back();
  if (top.separated) top.result.push_back(std::move(inl));
}

// The inlines gathered so far are closed off as a segment first, which keeps text before the
// blocks ahead of them. An open field's result is not part of that: it stays in its frame and is
// placed once the field ends.
void push_block_segment(ParagraphAccumulator& acc, Blocks blocks) {
  if (blocks.empty()) return;
  if (!acc.inlines.empty()) acc.segments.push_back(ContentSegment{std::move(acc.inlines)});
  // A moved-from vector holds unspecified content, so it is cleared before new inlines are added.
  acc.inlines.clear();
  acc.segments.push_back(ContentSegment{std::move(blocks)});
}

// The field's frame must be off the stack before this is called. push_inline then hands the result
// to the enclosing field or the paragraph, and not back to the field that has just ended.
void emit_field_result(ParagraphAccumulator& acc, std::string_view instruction, Inlines result) {
  for (Inline& i : model::parse_field_instruction(instruction, std::move(result))) {
    push_inline(acc, std::move(i));
  }
}

ContentSegments finish_paragraph_content(ParagraphAccumulator& acc) {
  // Fields still open at the paragraph's end are unwound from the innermost outwards. Their
  // results are kept as ordinary inlines and their instructions are dropped; a result inside a
  // field that has not reached its separator is lost with that field's instruction.
  while (!acc.fields.empty()) {
    FieldFrame frame = std::move(acc.fields.back());
    acc.fields.pop_back();
    for (Inline& i : frame.result) {
      if (acc.fields.empty()) {
        acc.inlines.push_back(std::move(i));
      } else if (acc.fields.back().separated) {
        acc.fields.back().result.push_back(std::move(i));
      }
    }
  }
  if (!acc.inlines.empty()) acc.segments.push_back(ContentSegment{std::move(acc.inlines)});
  acc.inlines.clear();
  return std::move(acc.segments);
}

// Puts all inlines first and all blocks after them, so the order between the two kinds is given
// up. Links and simple fields need this, as they take inlines and their blocks have to follow
// behind.
std::pair<Inlines, Blocks> split_segments(ContentSegments segments) {
  std::pair<Inlines, Blocks> out;
  for (ContentSegment& s : segments) {
    if (auto* r = std::get_if<Inlines>(&s.value)) {
      for (Inline& i : *r) out.first.push_back(std::move(i));
    } else {
      for (model::Block& b : std::get<Blocks>(s.value)) out.second.push_back(std::move(b));
    }
  }
  return out;
}

namespace {

// A hyperlink or simple-field body: read into its own accumulator.
ImportResult<std::pair<Inlines, Blocks>> read_nested_body(ParagraphAccumulator& acc, xml::XmlNode element) {
  // The fresh accumulator has a field stack of its own. A field character inside a hyperlink can
  // therefore not end a field opened outside it, while the flags still carry over from the
  // paragraph.
  ParagraphAccumulator inner;
  inner.context = acc.context;
  inner.base_flags = acc.base_flags;
  inner.base_cs = acc.base_cs;
  if (auto r = read_docx_paragraph_content(inner, element); !r) return std::unexpected(r.error());
  return split_segments(finish_paragraph_content(inner));
}

}  // namespace

ImportResult<void> read_docx_paragraph_content(ParagraphAccumulator& acc, xml::XmlNode element) {
  const DepthGuard guard(*acc.context);
  if (guard.exceeded()) return leave_out_past_bound(*acc.context);
  for (xml::XmlNode c : element.children()) {
    if (!c.is_element()) continue;
    if (is_mc(c)) {
      if (const auto branch = chosen_branch(c)) {
        // The branch is read into the same accumulator, as if its children stood in place of the
        // AlternateContent.
        if (auto r = read_docx_paragraph_content(acc, *branch); !r) return r;
      }
      continue;
    }
    if (c.is(kMathNs, "oMath")) {
      tex::TexWriter w;
      tex::omml_to_tex(c, w, tex::OmmlMode::Normal);
      std::string t = tex::tidy_tex(std::move(w.text));
      if (!t.empty()) push_inline(acc, model::Math{std::move(t)});
      continue;
    }
    if (c.is(kMathNs, "oMathPara")) {
      // Display math is a block and splits the paragraph, whereas oMath above stays in the line of
      // text. Both are tested before the namespace check below, which would otherwise skip them.
      Blocks math;
      for (std::string& t : tex::convert_omml(c)) math.emplace_back(model::MathBlock{std::move(t)});
      push_block_segment(acc, std::move(math));
      continue;
    }
    if (c.namespace_uri() != kWordNs) continue;
    const std::string_view name = c.name();
    if (name == "r") {
      auto flags = run_flags(acc, c);
      if (!flags) return std::unexpected(flags.error());
      // Remembers which list this run's inlines go to and how long it was, so that the
      // complex-script styling can be applied afterwards to the new part alone.
      Inlines* target = acc.fields.empty() ? &acc.inlines : &acc.fields.back().result;
      const std::size_t from = target->size();
      if (auto r = read_docx_run_content(acc, c, *flags); !r) return r;
      // A run may itself hold a field's begin or end, after which inlines go to another list and
      // `from` no longer marks the run's start. The styling is left out in that case.
      if (target == (acc.fields.empty() ? &acc.inlines : &acc.fields.back().result)) {
        auto cs = complex_script_flags(acc, c);
        if (!cs) return std::unexpected(cs.error());
        apply_complex_script(*target, from, *cs);
      }
    } else if (name == "hyperlink") {
      // A hyperlink without a usable target still gives its text, as plain inlines. Blocks found
      // inside, such as a text box, come after the link.
      const auto target = hyperlink_target(*acc.context, c);
      auto body = read_nested_body(acc, c);
      if (!body) return std::unexpected(body.error());
      if (target) {
        push_inline(acc, model::Link{*target, std::move(body->first)});
      } else {
        for (Inline& i : body->first) push_inline(acc, std::move(i));
      }
      push_block_segment(acc, std::move(body->second));
    } else if (name == "fldSimple") {
      // The instruction stands in an attribute here, not in runs, so the field is complete at once
      // and needs no frame on the stack.
      const std::string instruction(xml::attribute(c, kWordNs, "instr").value_or(""));
      auto body = read_nested_body(acc, c);
      if (!body) return std::unexpected(body.error());
      emit_field_result(acc, instruction, std::move(body->first));
      push_block_segment(acc, std::move(body->second));
    } else if (name == "bookmarkStart") {
      const std::string_view bm = xml::attribute(c, kWordNs, "name").value_or("");
      // Word sets _GoBack itself to remember the last place of editing, so it is no target of the
      // document's own.
      if (bm != "_GoBack") push_inline(acc, model::Bookmark{std::string(bm)});
    } else if (name == "ins" || name == "moveTo" || name == "smartTag" || name == "customXml" ||
               name == "bdo" || name == "dir") {
      // These wrappers are passed through as if they were not there. Elements not named in this
      // chain, w:del and w:moveFrom among them, are skipped with their content, so the text reads
      // as if the tracked changes were accepted.
      if (auto r = read_docx_paragraph_content(acc, c); !r) return r;
    } else if (name == "sdt") {
      // Just sdtContent is read, which keeps the control's properties out of the text.
      if (const auto content = word_child(c, "sdtContent")) {
        if (auto r = read_docx_paragraph_content(acc, *content); !r) return r;
      }
    }
  }
  return {};
}

ImportResult<void> read_docx_run_content(ParagraphAccumulator& acc, xml::XmlNode element,
                                         const RunFlags& flags) {
  const DepthGuard guard(*acc.context);
  if (guard.exceeded()) return leave_out_past_bound(*acc.context);
  for (xml::XmlNode c : element.children()) {
    if (!c.is_element()) continue;
    if (is_mc(c)) {
      if (const auto branch = chosen_branch(c)) {
        if (auto r = read_docx_run_content(acc, *branch, flags); !r) return r;
      }
      continue;
    }
    if (c.namespace_uri() != kWordNs) continue;
    const std::string_view name = c.name();
    if (name == "t") {
      // Text that is empty after sanitizing adds no inline, so a run of removed characters does
      // not make the paragraph look filled.
      std::string t = model::sanitize_text(xml::descendant_text(c));
      if (!t.empty()) push_inline(acc, text_inline(std::move(t), flags));
    } else if (name == "sym") {
      // Insert Symbol: a code of the named font, 0x20-0xFF or F020-F0FF in hexadecimal.
      const std::string_view code = xml::attribute(c, kWordNs, "char").value_or("");
      std::uint32_t value = 0;
      const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value, 16);
      // The whole attribute must be hexadecimal: "F0B7" is taken, while "0xB7" is refused because
      // the parse stops at the x. Larger values than 0xFFFF are refused too.
      if (ec == std::errc() && end == code.data() + code.size() && !code.empty() && value <= 0xFFFF) {
        std::string t;
        text::append_utf8(t, text::symbol_font_char(xml::attribute(c, kWordNs, "font").value_or(""),
                                                    static_cast<char32_t>(value)));
        t = model::sanitize_text(t);
        if (!t.empty()) push_inline(acc, text_inline(std::move(t), flags));
      }
    } else if (name == "noBreakHyphen") {
      // A hyphen Word keeps on one line with its neighbours, written as the
      // RTF and Word 97 readers write theirs; a soft hyphen writes nothing.
      push_inline(acc, text_inline("-", flags));
    } else if (name == "br" || name == "cr") {
      push_inline(acc, model::LineBreak{});
    } else if (name == "tab" || name == "ptab") {
      push_inline(acc, model::plain(" "));
    } else if (name == "drawing" || name == "pict" || name == "object") {
      if (auto r = convert_docx_drawing(acc, c); !r) return r;
    } else if (name == "fldChar") {
      const std::string_view type = xml::attribute(c, kWordNs, "fldCharType").value_or("");
      if (type == "begin") {
        // A field spreads over runs as begin, instruction, separator, result and end. Each begin
        // opens a frame, so nested fields end from the inside out, and a separator or end without
        // a begin changes nothing.
        acc.fields.emplace_back();
      } else if (type == "separate") {
        if (!acc.fields.empty()) acc.fields.back().separated = true;
      } else if (type == "end") {
        if (!acc.fields.empty()) {
          FieldFrame frame = std::move(acc.fields.back());
          // Popped before the result is emitted, so that a nested field's result lands in the
          // field around it.
          acc.fields.pop_back();
          emit_field_result(acc, frame.instruction, std::move(frame.result));
        }
      }
    } else if (name == "ruby") {
      // Annotated text: the base, then its reading in parentheses.
      if (const auto base = word_child(c, "rubyBase")) {
        // The base holds runs of its own, so it goes through the paragraph reader and takes flags
        // from those runs, not from the run around the ruby.
        if (auto r = read_docx_paragraph_content(acc, *base); !r) return r;
      }
      if (const auto reading = word_child(c, "rt")) {
        std::string t;
        std::vector<xml::XmlNode> stack;
        xml::seed_descendants(stack, *reading);
        while (auto n = xml::descendants_next(stack)) {
          if (n->is(kWordNs, "t")) t += xml::descendant_text(*n);
        }
        t = model::sanitize_text(text::trim(t));
        if (!t.empty()) push_inline(acc, model::plain(" (" + t + ")"));
      }
    } else if (name == "instrText") {
      // Appended, since one instruction may be split over several instrText elements and runs.
      if (!acc.fields.empty()) acc.fields.back().instruction += xml::descendant_text(c);
    } else if (name == "footnoteReference" || name == "endnoteReference") {
      if (const auto id = xml::attribute(c, kWordNs, "id")) {
        // The prefix keeps the two kinds of note apart, as their ids are counted separately:
        // footnote 2 becomes "fn2" and endnote 2 becomes "en2".
        push_inline(acc, model::NoteRef{(name == "footnoteReference" ? "fn" : "en") + std::string(*id)});
      }
    }
  }
  return {};
}

// ------------------------------------------------------------ drawings

std::vector<xml::XmlNode> collect_text_box_contents(xml::XmlNode element) {
  std::vector<xml::XmlNode> out;
  std::vector<xml::XmlNode> stack;
  auto push_children = [&](xml::XmlNode n) {
    const std::size_t mark = stack.size();
    for (xml::XmlNode c : n.children()) {
      if (c.is_element()) stack.push_back(c);
    }
    // The stack is popped from the back, so the children a, b, c are stored as c, b, a and a is
    // visited first.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  };
  push_children(element);
  while (!stack.empty()) {
    const xml::XmlNode n = stack.back();
    stack.pop_back();
    if (n.is(kWordNs, "txbxContent")) {
      out.push_back(n);
      continue;
    }
    // A Fallback repeats the drawing in an older form, so reading it as well would duplicate the
    // text box.
    if (n.is(xml::kMarkupCompatibilityNs, "Fallback")) continue;
    push_children(n);
  }
  return out;
}

namespace {

// Uses the alternative text when it says something, then the object's ProgID, and with neither
// gives "Embedded object: object".
std::string embedded_object_label(std::string_view alt, xml::XmlNode ole) {
  if (!text::is_blank(alt)) return std::string(alt);
  const auto prog = xml::attribute_any_namespace(ole, "ProgID");
  return "Embedded object: " + std::string(prog.value_or("object"));
}

// Chart and diagram parts: a missing part gives nothing, a corrupt one is
// skipped with a record; one over a limit, or one an earlier drawing showed,
// is left out with a warning.
ImportResult<std::optional<xml::XmlTree>> read_drawing_part(DocxContext& ctx, std::string_view id,
                                                            std::string_view what, std::string& unit) {
  formats::PartBudget* parts = ctx.drawing_parts ? ctx.drawing_parts->budget : nullptr;
  // Charts and diagrams share one count, so a chart met after two diagrams is "chart 3". The
  // number goes up even when the part then turns out to be missing.
  unit = fmt::format("{} {}", what, ctx.drawing_parts ? ++ctx.drawing_parts->met : 0);
  // Asked before the part is read, so a part that has already been shown costs no second read or
  // parse.
  if (const auto r = ctx.relationships->find(std::string(id)); parts && r != ctx.relationships->end()) {
    if (auto path = rel::resolve_part_path(ctx.part_path, r->second.target);
        path && !r->second.external && parts->repeated(path->path, unit)) {
      return std::optional<xml::XmlTree>();
    }
  }
  auto part = rel::read_related_part(*ctx.package, *ctx.relationships, ctx.part_path, id);
  if (!part) {
    // A false answer from leave_out means the drawing may not be skipped, and the error goes up to
    // the caller instead.
    if (parts && parts->leave_out(unit, part.error())) return std::optional<xml::XmlTree>();
    return std::unexpected(part.error());
  }
  if (!*part) return std::optional<xml::XmlTree>();
  unit += fmt::format(" ({})", (*part)->path);
  auto tree = xml::parse_xml(*(*part)->bytes);
  if (!tree) {
    // Running into a limit is kept apart from malformed XML: the first needs a warning or fails
    // the document, the second is logged and skipped.
    if (tree.error().kind() == ImportErrorKind::ResourceLimit) {
      if (parts && parts->leave_out(unit, tree.error())) return std::optional<xml::XmlTree>();
      return std::unexpected(tree.error());
    }
    ostrel::base::log(ostrel::base::LogLevel::Warn, kContentLog,
                      "skipping corrupt " + std::string(what) + " part " + (*part)->path + ": " +
                          describe_error(tree.error()));
    return std::optional<xml::XmlTree>();
  }
  return std::optional<xml::XmlTree>(std::move(*tree));
}

}  // namespace

// The cases are tried in order and the first that applies returns. A case whose relationship id is
// missing falls through to the next, down to the alternative text.
ImportResult<void> convert_docx_drawing(ParagraphAccumulator& acc, xml::XmlNode element) {
  DocxContext& ctx = *acc.context;
  // 1. Text boxes.
  if (const auto boxes = collect_text_box_contents(element); !boxes.empty()) {
    Blocks all;
    for (xml::XmlNode box : boxes) {
      // Each box is converted with a block accumulator of its own, so a list in a text box is not
      // merged with the list around the drawing.
      auto blocks = convert_docx_blocks(box, ctx);
      if (!blocks) return std::unexpected(blocks.error());
      for (model::Block& b : *blocks) all.push_back(std::move(b));
    }
    push_block_segment(acc, std::move(all));
    return {};
  }
  // 2. Alternative text.
  std::string alt;
  if (const auto doc_pr = xml::find_descendant(element, kWpNs, "docPr")) {
    alt = model::sanitize_text(xml::attribute(*doc_pr, kWpNs, "descr").value_or(""));
  }
  // 3. Chart.
  if (const auto chart = xml::find_descendant(element, drawingml::kChartNs, "chart")) {
    if (const auto id = relationship_attribute(*chart, "id")) {
      std::string unit;
      auto tree = read_drawing_part(ctx, *id, "chart", unit);
      if (!tree) return std::unexpected(tree.error());
      if (*tree) {
        // A chart's table grows with its part, so what a left-out one
        // charged is given back.
        const drawingml::ExpansionBudget before = *ctx.budget;
        auto blocks = drawingml::convert_chart((*tree)->root(), *ctx.budget);
        if (!blocks) {
          if (!ctx.drawing_parts || !ctx.drawing_parts->budget->leave_out(unit, blocks.error()))
            return std::unexpected(blocks.error());
          *ctx.budget = before;
          return {};
        }
        push_block_segment(acc, std::move(*blocks));
      }
      // Returns even when no tree was read. A chart that was skipped is therefore not replaced by
      // a picture or alternative text found further down.
      return {};
    }
  }
  // 4. Diagram.
  if (const auto ids = xml::find_descendant(element, drawingml::kDiagramNs, "relIds")) {
    if (const auto dm = relationship_attribute(*ids, "dm")) {
      std::string unit;
      auto tree = read_drawing_part(ctx, *dm, "diagram", unit);
      if (!tree) return std::unexpected(tree.error());
      if (*tree) push_block_segment(acc, drawingml::convert_diagram_text((*tree)->root()));
      return {};
    }
  }
  // 5. Embedded object.
  if (const auto ole = xml::find_descendant(element, kOfficeVmlNs, "OLEObject")) {
    auto image =
        assets::load_embedded_object(*ctx.package, *ctx.relationships, ctx.part_path, *ctx.assets,
                                     relationship_attribute(*ole, "id"), embedded_object_label(alt, *ole));
    if (!image) return std::unexpected(image.error());
    push_inline(acc, std::move(*image));
    return {};
  }
  // 6. Picture.
  std::optional<std::string_view> id;
  if (const auto blip = xml::find_descendant(element, drawingml::kDrawingNs, "blip")) {
    id = relationship_attribute(*blip, "embed");
    // An embedded copy is preferred, and a linked picture is used just when there is none.
    if (!id) id = relationship_attribute(*blip, "link");
  }
  if (!id) {
    if (const auto data = xml::find_descendant(element, kVmlNs, "imagedata")) {
      id = relationship_attribute(*data, "id");
    }
  }
  if (id) {
    auto image =
        assets::load_related_image(*ctx.package, *ctx.relationships, ctx.part_path, *ctx.assets, *id);
    if (!image) return std::unexpected(image.error());
    switch (image->kind) {
      case assets::RelatedImage::Kind::Asset:
        push_inline(acc, model::Image::from_asset(std::move(alt), image->asset));
        return {};
      case assets::RelatedImage::Kind::External:
        push_inline(acc, model::Image::external(std::move(alt), image->address));
        return {};
      case assets::RelatedImage::Kind::None:
        // No usable image: control falls through to the alternative text, which has not been moved
        // from in this case.
        break;
    }
  }
  // 7. Only the alternative text.
  if (!text::is_blank(alt)) push_inline(acc, model::Image::without_target(std::move(alt)));
  return {};
}

// ------------------------------------------------------------ paragraphs and containers

Blocks segments_to_blocks(ContentSegments segments) {
  Blocks out;
  for (ContentSegment& s : segments) {
    if (auto* r = std::get_if<Inlines>(&s.value)) {
      out.push_back(model::paragraph(std::move(*r)));
    } else {
      for (model::Block& b : std::get<Blocks>(s.value)) out.push_back(std::move(b));
    }
  }
  return out;
}

// Works in a fixed order: style, heading level, number, base flags, content, and last the kind.
// Content depends on the heading and flags found before it, and the kind depends on all of them.
ImportResult<ParagraphKind> classify_docx_paragraph(xml::XmlNode p, DocxContext& ctx) {
  const auto ppr = word_child(p, "pPr");
  std::optional<std::string_view> style_id;
  std::optional<std::uint64_t> outline, own_num_id, own_ilvl;
  if (ppr) {
    style_id = child_val_text(*ppr, "pStyle");
    outline = child_number(*ppr, "outlineLvl", 255);
    if (const auto numpr = word_child(*ppr, "numPr")) {
      own_num_id = child_number(*numpr, "numId");
      own_ilvl = child_number(*numpr, "ilvl");
    }
  }
  const ParagraphStyleInfo* info = nullptr;
  if (style_id) {
    auto resolved = paragraph_style_info(ctx, *style_id);
    if (!resolved) return std::unexpected(resolved.error());
    info = *resolved;
  }
  // Heading.
  std::optional<std::uint8_t> heading;
  if (outline) {
    // An outline level on the paragraph outranks its style in both directions: 0 makes it a level
    // 1 heading, and 9 leaves it body text even under a heading style.
    if (*outline < 9) heading = static_cast<std::uint8_t>(*outline + 1);
  } else if (info && info->heading == ParagraphStyleInfo::Heading::Level) {
    heading = info->heading_level;
  }
  // Numbering.
  std::optional<ParagraphNumber> number;
  std::uint64_t num_id = 0, level = 0;
  // The paragraph's own numId comes before the style's. A value of 0 counts as stated, so it
  // switches off numbering that the style would give.
  std::optional<std::uint64_t> nid = own_num_id;
  if (!nid && info) nid = info->num_id;
  if (nid && *nid != 0) {
    auto inst = ctx.numbering->find(*nid);
    // An undefined instance leaves the paragraph unnumbered and does not fail the document.
    if (inst == ctx.numbering->end()) {
      ostrel::base::log(ostrel::base::LogLevel::Debug, kContentLog,
                        "paragraph references undefined numbering instance " + std::to_string(*nid));
    } else {
      if (own_ilvl) {
        level = *own_ilvl;
      } else {
        auto l = cached_level_for_style(ctx, *nid, inst->second, style_id.value_or(""));
        if (!l) return std::unexpected(l.error());
        level = *l;
      }
      num_id = *nid;
      // Takes the next number from the shared counters, so it must run once for each numbered
      // paragraph in document order, headings included. It also runs before the content is read,
      // which places list items in a text box after the paragraph that holds the box.
      number = next_paragraph_number(*ctx.counters, *nid, inst->second, level);
    }
  }
  // Base run flags.
  RunFlags base{model::tri(ctx.styles->default_bold), model::tri(ctx.styles->default_italic),
                model::tri(ctx.styles->default_strike), model::kOff};
  if (info) {
    auto flip = [](model::TriState& f, model::TriState on) {
      if (on == model::kOn) f = model::is_on(f) ? model::kOff : model::kOn;
    };
    flip(base[0], info->bold);
    flip(base[1], info->italic);
    flip(base[2], info->strike);
  }
  // Content.
  ParagraphAccumulator acc;
  acc.context = &ctx;
  acc.base_flags = base;
  // A heading's style gives its look, not emphasis.
  if (info && !heading) acc.base_cs = {info->bold_cs == model::kOn, info->italic_cs == model::kOn};
  if (auto r = read_docx_paragraph_content(acc, p); !r) return std::unexpected(r.error());
  ParagraphKind out;
  out.segments = finish_paragraph_content(acc);
  if (heading) {
    HeadingKind h;
    h.level = *heading;
    // Kept so that emit_heading can take off again the emphasis that came from the defaults and
    // the style.
    h.flags = base;
    // The model's heading has no number of its own, so the marker goes into its text, followed by
    // a space. Bullets are left out.
    if (number && number->format != model::kBullet) {
      h.prefix = (number->label ? *number->label : model::list_marker(number->format, number->number)) + " ";
    }
    out.kind = std::move(h);
  } else if (number) {
    // `number` is set just where the instance was found, and num_id was set beside it, so this
    // lookup succeeds.
    const auto& inst = ctx.numbering->at(num_id);
    const std::uint64_t list_id = model_list_id(*ctx.counters, number->list);
    // The level comes from the file and has no upper bound, while the index stops at 8: level 12
    // takes the description of level 8. The item itself keeps the level as given.
    const NumberingLevel& lvl = inst.levels[std::min<std::uint64_t>(level, 8)];
    // A bullet of white space alone (or none) marks nothing: writers give
    // an item's further paragraphs such a level to indent them with it.
    const bool blank = number->format == model::kBullet && lvl.blank_bullet;
    out.kind = ListItemKind{std::move(number->label),
                            num_id,
                            list_id,
                            level,
                            number->format,
                            number->number,
                            lvl.indent,
                            blank,
                            info ? info->kind : model::kNoStyle};
  } else if (info && info->kind != model::kNoStyle) {
    out.kind = StyledKind{info->kind};
  } else {
    std::optional<std::int64_t> indent = ppr ? paragraph_left_indent(*ppr) : std::nullopt;
    // The paragraph's own indentation comes first, then the style's. continues_list_item uses it
    // to tell whether the paragraph belongs to the list item before it.
    if (!indent && info) indent = info->indent;
    out.kind = PlainKind{indent};
  }
  if (ppr) {
    if (const auto frame = word_child(*ppr, "framePr")) {
      const auto cap = xml::attribute(*frame, kWordNs, "dropCap");
      // Other values of dropCap, such as "none", leave the frame an ordinary paragraph.
      out.drop_cap = cap && (*cap == "drop" || *cap == "margin");
    }
  }
  return out;
}

namespace {

// Word's built-in list styles ("List Bullet", "List Bullet 2", ...) give
// each depth its own numbering instance at level 0 and show the depth by the
// level's indentation alone. When one run of list paragraphs mixes
// instances, their nesting is taken from the indentation (then the level),
// so such lists keep the structure the document shows.
void nest_by_indentation(BlockAccumulator& acc) {
  if (acc.pending.size() < 2) return;
  bool mixed = false;
  for (std::size_t i = 0; i < acc.pending.size(); ++i) {
    // Levels are reassigned for all entries or for none, as an entry without indentation could not
    // be ranked against the others.
    if (!acc.indents[i]) return;
    // Continuations carry no list id of their own and are passed over. The first entry is a real
    // item, since a continuation is added only when something is already pending.
    mixed |= !acc.pending[i].continuation && acc.pending[i].list_id != acc.pending[0].list_id;
  }
  if (!mixed) return;
  std::vector<std::pair<std::int64_t, std::uint64_t>> keys;
  for (std::size_t i = 0; i < acc.pending.size(); ++i)
    keys.emplace_back(*acc.indents[i], acc.pending[i].level);
  std::vector<std::pair<std::int64_t, std::uint64_t>> distinct = keys;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (std::size_t i = 0; i < acc.pending.size(); ++i) {
    // The new level is the rank among the distinct pairs of indentation and level. Level 0 items
    // at 360, 720 and 360 give the pairs (360, 0) and (720, 0) and so the levels 0, 1, 0.
    acc.pending[i].level = static_cast<std::uint64_t>(
        std::lower_bound(distinct.begin(), distinct.end(), keys[i]) - distinct.begin());
  }
}

void flush_list_only(Blocks& out, BlockAccumulator& acc) {
  if (acc.pending.empty()) return;
  nest_by_indentation(acc);
  for (model::Block& b : model::build_lists(std::move(acc.pending))) out.push_back(std::move(b));
  // `indents` runs parallel to `pending`, one entry each, so the two must be emptied together.
  acc.pending.clear();
  acc.indents.clear();
}

void flush(Blocks& out, BlockAccumulator& acc) {
  // The styled run and the pending list are not filled at the same time, because each branch that
  // adds to one flushes the other first. The drop cap and joined text left here found no later
  // paragraph and become blocks of their own.
  model::flush_styled_run(acc.styled, out);
  flush_list_only(out, acc);
  if (!acc.drop_cap.empty()) out.push_back(model::paragraph(std::exchange(acc.drop_cap, {})));
  if (!acc.joined.empty()) {
    for (model::Block& b : segments_to_blocks(std::exchange(acc.joined, {}))) out.push_back(std::move(b));
  }
}

// A paragraph mark whose deletion is tracked: with the deletion accepted,
// the paragraph's text runs on into the next paragraph.
bool mark_deleted(xml::XmlNode p) {
  const auto ppr = word_child(p, "pPr");
  const auto rpr = ppr ? word_child(*ppr, "rPr") : std::nullopt;
  return rpr && word_child(*rpr, "del");
}

void place_joined(BlockAccumulator& acc, ContentSegments& segments) {
  if (acc.joined.empty()) return;
  ContentSegments merged = std::exchange(acc.joined, {});
  auto next = segments.begin();
  if (next != segments.end()) {
    // The last held segment and the first new one become a single run of text when both are
    // inlines. When either is blocks, the segments just follow one another.
    auto* tail = std::get_if<Inlines>(&merged.back().value);
    auto* head = std::get_if<Inlines>(&next->value);
    if (tail && head) {
      for (Inline& i : *head) tail->push_back(std::move(i));
      ++next;
    }
  }
  std::move(next, segments.end(), std::back_inserter(merged));
  segments = std::move(merged);
}

// A drop cap is a framed paragraph of its own holding the first letters of
// the next paragraph; they join that paragraph's text.
void place_drop_cap(BlockAccumulator& acc, ContentSegments& segments) {
  if (acc.drop_cap.empty()) return;
  // The letters go before the first run that is not blank. If the paragraph has none, they stay in
  // the accumulator until a later paragraph or flush takes them.
  for (ContentSegment& s : segments) {
    if (auto* run = std::get_if<Inlines>(&s.value); run && !model::inlines_blank(*run)) {
      run->insert(run->begin(), std::make_move_iterator(acc.drop_cap.begin()),
                  std::make_move_iterator(acc.drop_cap.end()));
      acc.drop_cap.clear();
      return;
    }
  }
}

// An indented paragraph after a list item, at least as far in as the item's
// text, goes on with that item.
bool continues_list_item(const BlockAccumulator& acc, const PlainKind& plain) {
  // A paragraph without a positive indentation ends the list. With an item at 720, one at 720 or
  // 1080 goes on with the item and one at 360 does not; an item whose indentation is unknown
  // accepts any positive value.
  if (acc.pending.empty() || !plain.indent || *plain.indent <= 0) return false;
  const std::optional<std::int64_t>& item = acc.indents.back();
  return !item || *plain.indent >= *item;
}

// The blocks of an item's unmarked paragraph; code keeps its lines and
// indentation, as a code paragraph outside a list does.
Blocks continuation_blocks(model::ParagraphStyleKind style, ContentSegments segments) {
  if (style == model::kNoStyle) return segments_to_blocks(std::move(segments));
  Blocks out;
  model::StyleRunAccumulator run;
  for (ContentSegment& s : segments) {
    if (auto* inlines = std::get_if<Inlines>(&s.value)) {
      model::push_styled_paragraph(run, style, std::move(*inlines), out);
    } else {
      // The run collects consecutive styled paragraphs, so it is written out before other blocks
      // to keep the order, and once more at the end because it is local.
      model::flush_styled_run(run, out);
      for (model::Block& b : std::get<Blocks>(s.value)) out.push_back(std::move(b));
    }
  }
  model::flush_styled_run(run, out);
  return out;
}

// The first text that is not blank becomes the heading, and later text becomes ordinary
// paragraphs. Blocks are written where they stand, so a picture frame's text box ahead of the
// heading text comes out ahead of the heading. A heading with blank text alone writes no heading,
// though its number has been counted.
void emit_heading(HeadingKind& h, ContentSegments& segments, Blocks& out) {
  bool placed = false;
  for (ContentSegment& s : segments) {
    if (auto* blocks = std::get_if<Blocks>(&s.value)) {
      for (model::Block& b : *blocks) out.push_back(std::move(b));
      continue;
    }
    Inlines& run = std::get<Inlines>(s.value);
    if (model::inlines_blank(run)) continue;
    // Content was read with these flags as its base; they are cleared because the heading level
    // already conveys that look.
    model::clear_inline_styles(
        run, {model::is_on(h.flags[0]), model::is_on(h.flags[1]), model::is_on(h.flags[2])});
    if (placed) {
      out.push_back(model::paragraph(std::move(run)));
      continue;
    }
    placed = true;
    model::Heading heading;
    if (h.prefix) heading.inlines.push_back(model::plain(std::move(*h.prefix)));
    for (Inline& i : run) heading.inlines.push_back(std::move(i));
    heading.level = h.level;
    out.emplace_back(std::move(heading));
  }
}

}  // namespace

// `out` and `acc` are passed on unchanged when containers are entered, so a list may run from
// inside a content control to outside it. The caller has to flush once the walk is over.
ImportResult<void> walk_docx_block_children(xml::XmlNode container, DocxContext& ctx, Blocks& out,
                                            BlockAccumulator& acc) {
  const DepthGuard guard(ctx);
  if (guard.exceeded()) return leave_out_past_bound(ctx);
  // A child whose text would be read past the bound is left out here, where
  // it is known what it holds: a paragraph's text is read two levels below
  // it (its content, its runs), a container's paragraphs one below that.
  const bool paragraph_at_bound = ctx.depth + 2 > kMaxContentDepth;
  const bool at_bound = ctx.depth + 3 > kMaxContentDepth;
  for (xml::XmlNode c : container.children()) {
    if (!c.is_element()) continue;
    if (at_bound && (is_mc(c) || c.is(kWordNs, "sdt") || c.is(kWordNs, "customXml"))) {
      if (!leave_out_deep(ctx, holding(c), too_deep())) return std::unexpected(too_deep());
      continue;
    }
    if (is_mc(c)) {
      if (const auto branch = chosen_branch(c)) {
        if (auto r = walk_docx_block_children(*branch, ctx, out, acc); !r) return r;
      }
      continue;
    }
    if (c.is(kMathNs, "oMathPara") || c.is(kMathNs, "oMath")) {
      // Block math ends the list or styled run before it, so what is pending must be written
      // first.
      flush(out, acc);
      for (std::string& t : tex::convert_omml(c)) out.emplace_back(model::MathBlock{std::move(t)});
      continue;
    }
    if (c.namespace_uri() != kWordNs) continue;
    const std::string_view name = c.name();
    if (name == "tbl") {
      flush(out, acc);
      // A table whose cells are past the bound, or whose rows the parser cut
      // (its paragraphs and nested tables answer for their own), is lost alone.
      if (at_bound) {
        if (!leave_out_deep(ctx, "a table", too_deep())) return std::unexpected(too_deep());
        continue;
      }
      // The count of cut nodes is tested first, which spares documents the parser read in full a
      // search through every table.
      if (ctx.cut_nodes > 0 && lost_to_the_parser(c, {"p", "tbl", "txbxContent"})) {
        if (!leave_out_deep(ctx, "a table", too_deep_xml())) return std::unexpected(too_deep_xml());
        continue;
      }
      // The flag is put aside and cleared, so that after the conversion it speaks for this table
      // alone. The exchange further down restores the outer value, which an enclosing paragraph
      // may still need.
      const bool left_before = std::exchange(ctx.left_out_deep, false);
      auto table = convert_docx_table(c, ctx);
      if (!table) return std::unexpected(table.error());
      if (std::exchange(ctx.left_out_deep, left_before) &&
          !leave_out_deep(ctx, "part of a table", too_deep()))
        return std::unexpected(too_deep());
      for (model::Block& b : *table) out.push_back(std::move(b));
    } else if (name == "sdt") {
      if (const auto content = word_child(c, "sdtContent")) {
        if (auto r = walk_docx_block_children(*content, ctx, out, acc); !r) return r;
      }
    } else if (name == "customXml") {
      if (auto r = walk_docx_block_children(c, ctx, out, acc); !r) return r;
    } else if (name == "p") {
      if (paragraph_at_bound) {
        if (!leave_out_deep(ctx, "a paragraph", too_deep())) return std::unexpected(too_deep());
        continue;
      }
      const bool left_before = std::exchange(ctx.left_out_deep, false);
      auto para = classify_docx_paragraph(c, ctx);
      if (!para) return std::unexpected(para.error());
      // What the bound or the parser cut from the paragraph is warned about
      // once, here; a text box's paragraphs answer for their own.
      const bool past_bound = std::exchange(ctx.left_out_deep, left_before);
      if (past_bound) {
        // drawing_parts is not null here: the flag is raised in leave_out_past_bound, which
        // returns an error instead when there are no parts.
        ++ctx.drawing_parts->paragraphs_past_bound;
      } else if (ctx.cut_nodes > 0 && lost_to_the_parser(c, {"txbxContent"})) {
        // The other cause of lost text, counted apart because its warning gives a different
        // reason.
        if (ctx.drawing_parts == nullptr) return std::unexpected(too_deep_xml());
        ++ctx.drawing_parts->paragraphs_cut;
      }
      if (para->drop_cap && std::holds_alternative<PlainKind>(para->kind)) {
        // Held until the next paragraph with text; several such paragraphs in a row add up.
        for (ContentSegment& s : para->segments) {
          if (auto* run = std::get_if<Inlines>(&s.value)) {
            for (Inline& i : *run) acc.drop_cap.push_back(std::move(i));
          }
        }
        continue;
      }
      // Comes before the deletion check, so that a chain grows: with the marks of A and B deleted,
      // A is held, then A and B, and C receives both and gives the whole its own kind.
      place_joined(acc, para->segments);
      if (mark_deleted(c)) {
        acc.joined = std::move(para->segments);
        continue;
      }
      place_drop_cap(acc, para->segments);
      if (auto* plain = std::get_if<PlainKind>(&para->kind); plain && continues_list_item(acc, *plain)) {
        // Text that goes on with an item is added to the item's blocks, and the list stays open
        // for the items that follow.
        model::flush_styled_run(acc.styled, out);
        for (model::Block& b : segments_to_blocks(std::move(para->segments)))
          acc.pending.back().blocks.push_back(std::move(b));
        continue;
      }
      if (auto* h = std::get_if<HeadingKind>(&para->kind)) {
        flush(out, acc);
        emit_heading(*h, para->segments, out);
      } else if (auto* item = std::get_if<ListItemKind>(&para->kind);
                 item && item->marker_blank && !acc.pending.empty()) {
        // An item with a blank bullet joins the open list as a continuation at its own level. With
        // no list pending it is handled by the next branch as an item in its own right.
        model::flush_styled_run(acc.styled, out);
        model::PendingListItem more;
        more.continuation = true;
        more.level = item->level;
        more.blocks = continuation_blocks(item->style, std::move(para->segments));
        acc.pending.push_back(std::move(more));
        // Every entry added to `pending` needs its indentation added here as well, since both are
        // read by the same index.
        acc.indents.push_back(item->indent);
      } else if (auto* item = std::get_if<ListItemKind>(&para->kind)) {
        model::flush_styled_run(acc.styled, out);
        model::PendingListItem pending;
        pending.blocks = segments_to_blocks(std::move(para->segments));
        pending.label = std::move(item->label);
        pending.list_id = item->list_id;
        pending.style = item->format;
        pending.level = item->level;
        pending.number = item->number;
        acc.pending.push_back(std::move(pending));
        acc.indents.push_back(item->indent);
      } else if (auto* styled = std::get_if<StyledKind>(&para->kind)) {
        // Flushes the list alone, not the styled run, so that consecutive paragraphs of one style
        // can be gathered together.
        flush_list_only(out, acc);
        for (ContentSegment& s : para->segments) {
          if (auto* run = std::get_if<Inlines>(&s.value)) {
            model::push_styled_paragraph(acc.styled, styled->kind, std::move(*run), out);
          } else {
            model::flush_styled_run(acc.styled, out);
            for (model::Block& b : std::get<Blocks>(s.value)) out.push_back(std::move(b));
          }
        }
      } else {
        // A plain paragraph that no list item claimed ends the list and the styled run.
        flush(out, acc);
        for (model::Block& b : segments_to_blocks(std::move(para->segments))) out.push_back(std::move(b));
      }
    }
  }
  return {};
}

// Gives one warning for each cause with a count, not one for each paragraph: three cut paragraphs
// read "part of each of 3 paragraphs". The counts are complete only after the walk, so it belongs
// behind the conversion.
void warn_paragraphs_left_out(DrawingParts& parts) {
  const auto warn = [&](std::uint64_t n, const ImportError& why) {
    if (n == 0) return;
    parts.budget->leave_out(
        n == 1 ? std::string("part of a paragraph") : fmt::format("part of each of {} paragraphs", n), why);
  };
  warn(parts.paragraphs_past_bound, too_deep());
  warn(parts.paragraphs_cut, too_deep_xml());
}

ImportResult<Blocks> convert_docx_blocks(xml::XmlNode container, DocxContext& ctx) {
  Blocks out;
  BlockAccumulator acc;
  if (auto r = walk_docx_block_children(container, ctx, out, acc); !r) return std::unexpected(r.error());
  // Writes what no later child has ended, such as a list at the very end of the container; without
  // it that content would be lost.
  flush(out, acc);
  return out;
}

}  // namespace folivex::formats::docx
