/*
 * Turns a PowerPoint package into one document model: the main part yields the slide list, the
 * shape tree of a listed slide becomes blocks, and its speaker notes follow it as a quote. What
 * slides share (assets, expansion budget, anchors, cached layouts and masters) sits in one
 * Presentation, and base_context lends pointers to it to the DrawingML readers. Slides are
 * numbered, given anchors and searched for links to one another before the first is converted,
 * because text may refer forwards or backwards. PartBudget then decides whether a failure costs
 * one slide or notes page or ends the reading.
 */
#include "formats/pptx/pptx.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include <fmt/format.h>
#include "assets/image_assets.h"
#include "base/log.h"
#include "formats/drawingml/charts.h"
#include "formats/drawingml/text.h"

#include "formats/part_budget.h"
#include "formats/readers.h"
#include "importer/limits.h"
#include "package/archive.h"
#include "package/relationships.h"
#include "render/markdown/markdown.h"
#include "tables/table_builder.h"
#include "text/unicode.h"

namespace folivex::formats::pptx {

namespace xml = package::xml;
namespace arc = package::archive;
namespace rel = package::relationships;
namespace dml = drawingml;
using dml::kDrawingNs;
using dml::kPresentationNs;
using dml::kRelationshipsNs;

namespace {

constexpr std::string_view kLogTarget = "folivex::formats::pptx";
constexpr std::string_view kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// These strings are built during dynamic initialization, which works because kRelBase is constexpr
// and has its value before then.
const std::string kOfficeDocumentRel = std::string(kRelBase) + "officeDocument";
const std::string kSlideRel = std::string(kRelBase) + "slide";
const std::string kNotesSlideRel = std::string(kRelBase) + "notesSlide";
const std::string kSlideLayoutRel = std::string(kRelBase) + "slideLayout";
const std::string kSlideMasterRel = std::string(kRelBase) + "slideMaster";

// The namespaces the shape walk claims to understand when it picks a branch of alternate content.
// Adding one makes branches that require it eligible, so convert_shape_tree must be able to read
// what they hold.
constexpr std::string_view kShapeTreeNamespaces[] = {
    "http://schemas.openxmlformats.org/presentationml/2006/main",
    "http://schemas.openxmlformats.org/drawingml/2006/main",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://schemas.openxmlformats.org/markup-compatibility/2006",
    "http://schemas.microsoft.com/office/drawing/2010/main",
};

void warn(std::string message) { ostrel::base::log(ostrel::base::LogLevel::Warn, kLogTarget, message); }

// Matches on the namespace as well as the local name, since a slide list entry carries both a
// plain id and a relationship id: for id="256" r:id="rId2" this returns rId2. The result is a view
// and does not outlive the XML tree.
std::optional<std::string_view> rel_attr(xml::XmlNode e, std::string_view local) {
  for (const xml::XmlAttribute a : e.attributes()) {
    if (a.name == local && a.namespace_uri == kRelationshipsNs) return a.value;
  }
  return std::nullopt;
}

// Gives nothing both when no relationship has the type and when its target does not resolve
// against `base`, so callers cannot tell the two apart.
std::optional<std::string> related_path(const rel::RelationshipMap& rels, std::string_view base,
                                        std::string_view type) {
  const auto* r = rel::find_relationship_by_type(rels, type);
  if (!r) return std::nullopt;
  auto resolved = rel::resolve_part_path(base, r->second.target);
  if (!resolved) return std::nullopt;
  return std::move(resolved->path);
}

// Looks at the direct children of the tree's root alone, so an element of that name nested deeper
// does not count.
std::optional<xml::XmlNode> top_level(const xml::XmlTree& tree, std::string_view local) {
  for (xml::XmlNode n : tree.root().children()) {
    if (n.is(kPresentationNs, local)) return n;
  }
  return std::nullopt;
}

// ------------------------------------------------------------ layouts and masters

struct CachedLayout {
  dml::LayoutStyles styles;
  // Path of the master part, which is also its key in Presentation::masters; unset when the layout
  // leads to none.
  std::optional<std::string> master;
};

ImportResult<CachedLayout> load_slide_layout(arc::Package& pkg, const std::string& path) {
  CachedLayout out;
  auto tree = arc::read_optional_xml_part(pkg, path);
  if (!tree) return std::unexpected(tree.error());
  // Without a tree the placeholders stay empty, but the relationships are still read below, so the
  // master can be found all the same.
  if (*tree) {
    if (const auto sp_tree = xml::find_descendant((*tree)->root(), kPresentationNs, "spTree")) {
      out.styles.placeholders = dml::collect_placeholders(sp_tree->children());
    }
  }
  auto rels = rel::read_relationships(pkg, rel::relationships_part_path(path));
  if (!rels) return std::unexpected(rels.error());
  out.master = related_path(*rels, path, kSlideMasterRel);
  return out;
}

ImportResult<dml::MasterStyles> load_slide_master(arc::Package& pkg, const std::string& path) {
  dml::MasterStyles out;
  auto tree = arc::read_optional_xml_part(pkg, path);
  if (!tree) return std::unexpected(tree.error());
  // A master part that yields no tree gives empty styles and no error.
  if (!*tree) return out;
  const xml::XmlNode root = (*tree)->root();
  if (const auto tx = xml::find_descendant(root, kPresentationNs, "txStyles")) {
    // Called while `tx` is known to be set. A missing style element is passed on as nullopt, so
    // the three styles are read independently.
    auto first = [&](std::string_view name) -> std::optional<xml::XmlNode> {
      for (xml::XmlNode c : tx->children()) {
        if (c.is(kPresentationNs, name)) return c;
      }
      return std::nullopt;
    };
    out.title_style = dml::read_list_style(first("titleStyle"));
    out.body_style = dml::read_list_style(first("bodyStyle"));
    out.other_style = dml::read_list_style(first("otherStyle"));
  }
  if (const auto sp_tree = xml::find_descendant(root, kPresentationNs, "spTree")) {
    out.placeholders = dml::collect_placeholders(sp_tree->children());
  }
  return out;
}

// State shared by all slides of one reading. Slide contexts hold plain pointers to its members, so
// it must stay in place and outlive them.
struct Presentation {
  arc::Package* package = nullptr;
  assets::AssetStore store;
  // Copyable by design of its use here: read_pptx saves it before a slide and may put the saved
  // value back when the slide fails.
  dml::ExpansionBudget budget;
  dml::LevelStyles default_styles{};
  // Handed out by pointer, so the count runs on across slides and notes pages and does not restart
  // with a new context.
  std::uint64_t text_body_counter = 0;
  // From slide part path to anchor name, such as slide-3; filled before any slide is converted.
  dml::SlideAnchors anchors;
  // Contexts keep pointers to the values of these two maps. A std::map does not move its elements
  // on insertion; a container that does would leave those pointers dangling.
  std::map<std::string, CachedLayout> layouts;
  std::map<std::string, dml::MasterStyles> masters;
};

// ------------------------------------------------------------ graphic frames

ImportResult<std::optional<xml::XmlTree>> read_frame_part(const dml::SlideContext& ctx, std::string_view id,
                                                          std::string_view what) {
  // The result has two levels: an error goes up to the slide, while an empty optional means the
  // frame simply has nothing to show.
  auto part = rel::read_related_part(*ctx.package, *ctx.relationships, ctx.part_path, id);
  if (!part) return std::unexpected(part.error());
  if (!*part) return std::optional<xml::XmlTree>();
  auto tree = xml::parse_xml(*(*part)->bytes);
  if (!tree) {
    // A limit must reach PartBudget, so it is passed on; any other parse failure costs the chart
    // or diagram and leaves the rest of the slide.
    if (tree.error().kind() == ImportErrorKind::ResourceLimit) return std::unexpected(tree.error());
    warn("skipping corrupt " + std::string(what) + " part " + (*part)->path + ": " +
         describe_error(tree.error()));
    return std::optional<xml::XmlTree>();
  }
  return std::optional<xml::XmlTree>(std::move(*tree));
}

bool true_flag(std::optional<std::string_view> v) { return v && (*v == "true" || *v == "1"); }

std::uint32_t span_value(std::optional<std::string_view> v) {
  const auto n = dml::parse_unsigned_attr(v);
  // Absent, unreadable, zero and one all mean a single cell. A number beyond 32 bits also becomes
  // 1, because the cast would cut it: 4294967298 would turn into a span of 2.
  if (!n || *n <= 1 || *n > UINT32_MAX) return 1;
  return static_cast<std::uint32_t>(*n);
}

// Adds at most one table to `out`. Rows and cells are fed to the builder in document order, and
// the grid is laid out once all of them are in.
ImportResult<void> convert_table(xml::XmlNode tbl, const dml::SlideContext& ctx, model::Blocks& out) {
  bool header = false;
  if (const auto pr = xml::find_child(tbl, kDrawingNs, "tblPr")) {
    header = true_flag(xml::attribute(*pr, kDrawingNs, "firstRow"));
  }
  tables::TableBuilder builder;
  for (xml::XmlNode tr : tbl.children()) {
    if (!tr.is(kDrawingNs, "tr")) continue;
    builder.start_row();
    for (xml::XmlNode tc : tr.children()) {
      if (!tc.is(kDrawingNs, "tc")) continue;
      // DrawingML still lists the cells that a merge hides, and each needs a covered slot to keep
      // later cells in their columns. A row with a gridSpan="2" cell, an hMerge cell and a plain
      // cell pushes a wide cell, a covered slot and a cell that lands in the third column.
      if (true_flag(xml::attribute(tc, kDrawingNs, "hMerge")) ||
          true_flag(xml::attribute(tc, kDrawingNs, "vMerge"))) {
        tables::push_covered_slot(builder);
        continue;
      }
      const std::uint32_t cols = span_value(xml::attribute(tc, kDrawingNs, "gridSpan"));
      const std::uint32_t rows = span_value(xml::attribute(tc, kDrawingNs, "rowSpan"));
      model::Blocks blocks;
      if (const auto body = xml::find_child(tc, kDrawingNs, "txBody")) {
        // Cells pass no placeholder, so their text takes nothing from a layout placeholder.
        dml::read_text_body(body->children(), ctx, nullptr, blocks);
      }
      if (auto pushed = builder.push_table_cell(std::move(blocks), cols, rows); !pushed) {
        return std::unexpected(pushed.error());
      }
    }
  }
  // As in Word tables: the spans of all tables count against one budget.
  if (auto charged = ctx.budget->charge(builder.expansion()); !charged)
    return std::unexpected(charged.error());
  // The builder is given up here, so its expansion has to be charged before this step.
  model::Table table = tables::place_table_grid(std::move(builder), 0);
  // A table without rows leaves no block behind.
  if (table.rows.empty()) return {};
  table.header_rows = tables::finish_table(table.rows, header ? 1 : 0);
  out.emplace_back(std::move(table));
  return {};
}

// Tries table, embedded object, chart and diagram in that order and stops at the first that
// applies. The searches go through all descendants because the content sits inside wrapper
// elements. A chart element without a relationship id falls through to the diagram check, and a
// frame that matches nothing adds no block.
ImportResult<void> convert_graphic_frame(xml::XmlNode frame, const dml::SlideContext& ctx,
                                         model::Blocks& out) {
  if (const auto tbl = xml::find_descendant(frame, kDrawingNs, "tbl")) return convert_table(*tbl, ctx, out);
  if (const auto ole = xml::find_descendant(frame, kPresentationNs, "oleObj")) {
    const std::string prog(xml::attribute(*ole, kPresentationNs, "progId").value_or("object"));
    // Trimmed so that a name of spaces counts as none. An object without a name but with progId
    // Excel.Sheet.12 is labelled "Embedded object: Excel.Sheet.12"; a real name is used alone.
    const std::string name(text::trim(xml::attribute(*ole, kPresentationNs, "name").value_or("")));
    auto image =
        assets::load_embedded_object(*ctx.package, *ctx.relationships, ctx.part_path, *ctx.assets,
                                     rel_attr(*ole, "id"), name.empty() ? "Embedded object: " + prog : name);
    if (!image) return std::unexpected(image.error());
    out.push_back(model::paragraph({std::move(*image)}));
    return {};
  }
  if (const auto chart = xml::find_descendant(frame, dml::kChartNs, "chart")) {
    if (const auto id = rel_attr(*chart, "id")) {
      auto tree = read_frame_part(ctx, *id, "chart");
      if (!tree) return std::unexpected(tree.error());
      if (*tree) {
        // Charts draw on the same expansion budget as tables, so this can fail with a limit that
        // the slide has to answer for.
        auto blocks = dml::convert_chart((*tree)->root(), *ctx.budget);
        if (!blocks) return std::unexpected(blocks.error());
        for (model::Block& b : *blocks) out.push_back(std::move(b));
      }
      // Reached also when the chart part was missing or corrupt; the frame then ends without a
      // block.
      return {};
    }
  }
  if (const auto ids = xml::find_descendant(frame, dml::kDiagramNs, "relIds")) {
    if (const auto dm = rel_attr(*ids, "dm")) {
      auto tree = read_frame_part(ctx, *dm, "diagram");
      if (!tree) return std::unexpected(tree.error());
      if (*tree) {
        for (model::Block& b : dml::convert_diagram_text((*tree)->root())) out.push_back(std::move(b));
      }
    }
  }
  return {};
}

// ------------------------------------------------------------ shape tree

std::optional<dml::PlaceholderRef> placeholder_of(xml::XmlNode shape) {
  const auto ph = xml::find_descendant(shape, kPresentationNs, "ph");
  if (!ph) return std::nullopt;
  dml::PlaceholderRef ref;
  // A placeholder that names no type counts as body, which sends its text down the ordinary path
  // and not to convert_title.
  ref.type = std::string(xml::attribute(*ph, kPresentationNs, "type").value_or("body"));
  if (const auto idx = xml::attribute(*ph, kPresentationNs, "idx")) ref.idx = std::string(*idx);
  return ref;
}

// Folds all paragraphs of a title into one level 2 heading, with line breaks between them: the
// paragraphs "Sales" and "Europe" give a single heading of two lines.
void convert_title(xml::XmlNode body, const dml::SlideContext& ctx, const dml::PlaceholderRef& ph,
                   model::Blocks& out) {
  const dml::LevelStyles list_style = dml::read_list_style(xml::find_child(body, kDrawingNs, "lstStyle"));
  model::Inlines lines;
  for (xml::XmlNode p : body.children()) {
    if (!p.is(kDrawingNs, "p")) continue;
    const auto ppr = xml::find_child(p, kDrawingNs, "pPr");
    std::uint64_t level = 0;
    if (ppr) level = dml::parse_unsigned_attr(xml::attribute(*ppr, kDrawingNs, "lvl")).value_or(0);
    // The inherited style for this level comes first and the paragraph's own properties are merged
    // over it next; the other way round, inherited values would win.
    dml::LevelStyle style = dml::resolve_level_style(ctx, &ph, list_style, level);
    if (ppr) style = dml::merge_level_style(style, dml::read_level_style(ppr->children()));
    const bool bold = style.bold == model::kOn, italic = style.italic == model::kOn,
               strike = style.strike == model::kOn;
    // The paragraph's effective styles serve as the base for its runs, so a run that switches one
    // of them off still comes out different.
    model::Inlines runs = dml::read_text_runs(
        p.children(), ctx,
        {model::tri(bold), model::tri(italic), model::tri(strike), model::tri(style.code == model::kOn)});
    // Skipped before the break is added, so blank paragraphs cause neither a leading break nor a
    // doubled one.
    if (model::inlines_blank(runs)) continue;
    // Emphasis that comes from the title's style as a whole is taken off again, since the heading
    // already stands out. With a bold title style bold is cleared, while italic set on a single
    // word stays.
    model::clear_inline_styles(runs, {bold, italic, strike});
    if (!lines.empty()) lines.emplace_back(model::LineBreak{});
    for (model::Inline& i : runs) lines.push_back(std::move(i));
  }
  if (model::inlines_blank(lines)) return;
  // The heading carries the title's plain text as the name links may use.
  model::Heading h;
  std::string plain;
  model::inlines_plain_text(lines, plain);
  // The id also marks this heading as a title: start_slide_section recognises a title by level 2
  // together with an id. The plain text must be taken before `lines` is moved.
  h.id = std::move(plain);
  h.inlines = std::move(lines);
  h.level = 2;
  out.emplace_back(std::move(h));
}

// Every slide is a section of its own: its title first, or a heading with its number.
void start_slide_section(model::Blocks& blocks, std::size_t number) {
  // Takes the first title in shape order; a second one stays where it is as a further heading.
  const auto title = std::find_if(blocks.begin(), blocks.end(), [](const model::Block& b) {
    const auto* h = b.get_if<model::Heading>();
    return h && h->level == 2 && h->id;
  });
  if (title != blocks.end()) {
    // Rotation moves the title to the front and keeps the order of the rest: A, B, title, C
    // becomes title, A, B, C.
    std::rotate(blocks.begin(), title, title + 1);
    return;
  }
  model::Heading h;
  // The number is the slide's place in the slide list, so it does not shift when an earlier slide
  // is left out. This heading gets no id.
  h.inlines.push_back(model::plain("Slide " + std::to_string(number)));
  h.level = 2;
  blocks.insert(blocks.begin(), std::move(h));
}

// Falls back step by step: a stored image, an external address, then the alternative text alone,
// and nothing if that is blank too.
ImportResult<void> convert_picture(xml::XmlNode pic, const dml::SlideContext& ctx, model::Blocks& out) {
  std::string alt;
  if (const auto nv = xml::find_descendant(pic, kPresentationNs, "cNvPr")) {
    alt = model::sanitize_text(xml::attribute(*nv, kPresentationNs, "descr").value_or(""));
  }
  if (const auto blip = xml::find_descendant(pic, kDrawingNs, "blip")) {
    auto id = rel_attr(*blip, "embed");
    // A picture can name both an embedded copy and a link; the embedded one is preferred.
    if (!id) id = rel_attr(*blip, "link");
    if (id) {
      auto image =
          assets::load_related_image(*ctx.package, *ctx.relationships, ctx.part_path, *ctx.assets, *id);
      if (!image) return std::unexpected(image.error());
      if (image->kind == assets::RelatedImage::Kind::Asset) {
        out.push_back(model::paragraph({model::Image::from_asset(std::move(alt), image->asset)}));
        return {};
      }
      if (image->kind == assets::RelatedImage::Kind::External) {
        out.push_back(model::paragraph({model::Image::external(std::move(alt), image->address)}));
        return {};
      }
    }
  }
  // The text is still intact here, because the branches above move it only when they return.
  if (!text::is_blank(alt)) out.push_back(model::paragraph({model::Image::without_target(std::move(alt))}));
  return {};
}

// Groups and alternate content nest; they are walked with an explicit
// stack of child ranges.
ImportResult<void> convert_shape_tree(xml::ChildRange children, const dml::SlideContext& ctx,
                                      model::Blocks& out) {
  // Each entry is the unvisited rest of one child range. A nested range goes on top and is
  // finished before its parent resumes, which keeps document order without recursion, however deep
  // groups nest.
  std::vector<std::pair<xml::ChildRange::iterator, xml::ChildRange::iterator>> stack;
  stack.emplace_back(children.begin(), children.end());
  while (!stack.empty()) {
    auto& [it, end] = stack.back();
    if (it == end) {
      stack.pop_back();
      continue;
    }
    // The node is copied and the iterator advanced before anything is pushed. Growing the vector
    // can move its entries, after which `it` and `end` refer to freed storage, so neither may be
    // used after an emplace_back.
    const xml::XmlNode c = *it;
    ++it;
    if (!c.is_element()) continue;
    if (c.is(xml::kMarkupCompatibilityNs, "AlternateContent")) {
      // When no branch qualifies, the whole element is passed over.
      if (const auto branch = xml::select_alternate_content(c.children(), kShapeTreeNamespaces)) {
        stack.emplace_back(branch->children().begin(), branch->children().end());
      }
      continue;
    }
    if (c.namespace_uri() != kPresentationNs) continue;
    const std::string_view name = c.name();
    if (name == "sp" || name == "cxnSp") {
      const auto ph = placeholder_of(c);
      // Date, footer and slide number are page furniture, not slide content.
      if (ph && (ph->type == "dt" || ph->type == "ftr" || ph->type == "sldNum")) continue;
      const auto body = xml::find_child(c, kPresentationNs, "txBody");
      if (!body) continue;
      if (ph && dml::is_title_placeholder(ph->type)) {
        convert_title(*body, ctx, *ph, out);
      } else {
        // The placeholder lets the text body take up inherited styles; an ordinary shape has none
        // and passes null.
        dml::read_text_body(body->children(), ctx, ph ? &*ph : nullptr, out);
      }
    } else if (name == "grpSp") {
      stack.emplace_back(c.children().begin(), c.children().end());
    } else if (name == "pic") {
      // On failure `out` keeps the blocks made so far. The caller collects a slide in a vector of
      // its own and drops it whole.
      if (auto r = convert_picture(c, ctx, out); !r) return r;
    } else if (name == "graphicFrame") {
      if (auto r = convert_graphic_frame(c, ctx, out); !r) return r;
    }
  }
  return {};
}

// Fills in what all parts share. The caller must still set the relationships and part path, and
// slide_layout adds the layout and master; notes pages go without those two.
dml::SlideContext base_context(Presentation& pres) {
  dml::SlideContext ctx;
  ctx.package = pres.package;
  ctx.assets = &pres.store;
  ctx.budget = &pres.budget;
  ctx.default_styles = &pres.default_styles;
  ctx.text_body_counter = &pres.text_body_counter;
  ctx.slide_anchors = &pres.anchors;
  return ctx;
}

// A layout or master over a limit costs the slides its inherited styles,
// once, with a warning; the slides convert.
ImportResult<void> slide_layout(Presentation& pres, const rel::RelationshipMap& rels,
                                const std::string& slide, formats::PartBudget& parts,
                                dml::SlideContext& ctx) {
  const auto layout_path = related_path(rels, slide, kSlideLayoutRel);
  // The context's layout and master then stay unset.
  if (!layout_path) return {};
  auto cached = pres.layouts.find(*layout_path);
  if (cached == pres.layouts.end()) {
    auto layout = load_slide_layout(*pres.package, *layout_path);
    if (!layout) {
      if (!parts.leave_out("the slide layout " + *layout_path, layout.error()))
        return std::unexpected(layout.error());
      // The empty layout is cached like a loaded one, which keeps later slides from trying the
      // part again. It names no master, so slides using it go without the master's styles too.
      layout = CachedLayout{};
    }
    // Masters are cached apart from layouts because several layouts can share one. The entry is
    // made before the layout is cached, so a cached layout that names a master can rely on finding
    // it.
    if (layout->master && !pres.masters.contains(*layout->master)) {
      auto master = load_slide_master(*pres.package, *layout->master);
      if (!master) {
        if (!parts.leave_out("the slide master " + *layout->master, master.error()))
          return std::unexpected(master.error());
        master = dml::MasterStyles{};
      }
      pres.masters.emplace(*layout->master, std::move(*master));
    }
    cached = pres.layouts.emplace(*layout_path, std::move(*layout)).first;
  }
  ctx.layout = &cached->second.styles;
  // at() cannot throw here, since the master was stored before its layout entered the cache.
  if (cached->second.master) ctx.master = &pres.masters.at(*cached->second.master);
  return {};
}

// The speaker notes of a slide; notes over a limit, or a notes part an
// earlier slide showed, are left out and the slide stays.
ImportResult<void> convert_notes(Presentation& pres, const rel::RelationshipMap& rels,
                                 const std::string& slide, std::size_t number, formats::PartBudget& parts,
                                 model::Blocks& out) {
  const auto notes_path = related_path(rels, slide, kNotesSlideRel);
  if (!notes_path) return {};
  const std::string unit = "the notes page of slide " + std::to_string(number);
  if (parts.repeated(*notes_path, unit)) return {};
  auto tree = arc::read_optional_xml_part(*pres.package, *notes_path);
  // Released before the result is checked, so the failing paths release it as well.
  arc::release_entry(*pres.package, *notes_path);
  if (!tree) {
    if (parts.leave_out(unit, tree.error())) return {};
    return std::unexpected(tree.error());
  }
  if (!*tree) return {};
  auto notes_rels = rel::read_relationships(*pres.package, rel::relationships_part_path(*notes_path));
  if (!notes_rels) {
    if (parts.leave_out(unit, notes_rels.error())) return {};
    return std::unexpected(notes_rels.error());
  }
  // Relationship ids are local to a part: rId2 of the notes page is not rId2 of the slide. The
  // notes therefore need their own context.
  dml::SlideContext ctx = base_context(pres);
  ctx.relationships = &*notes_rels;
  ctx.part_path = *notes_path;
  model::Blocks blocks;
  std::vector<xml::XmlNode> stack;
  // Walks all descendants, so text shapes inside groups are met without special handling. Pictures
  // and tables of a notes page are not converted.
  xml::seed_descendants(stack, (*tree)->root());
  while (auto n = xml::descendants_next(stack)) {
    if (!n->is(kPresentationNs, "sp")) continue;
    if (const auto ph = placeholder_of(*n)) {
      const std::string& t = ph->type;
      // Leaves out the page furniture and the slide's thumbnail, which are not the speaker's
      // words.
      if (t == "dt" || t == "hdr" || t == "ftr" || t == "sldImg" || t == "sldNum") continue;
    }
    if (const auto body = xml::find_child(*n, kPresentationNs, "txBody")) {
      dml::read_text_body(body->children(), ctx, nullptr, blocks);
    }
  }
  // Notes without text are neither charged nor shown as an empty quote.
  if (blocks.empty()) return {};
  model::Blocks quote;
  quote.emplace_back(model::Quote{std::move(blocks)});
  // Charged as the finished quote, before it joins the document. A refusal drops the notes alone,
  // as the slide's blocks are already in place.
  if (!parts.charge_markdown(unit, quote)) return {};
  out.push_back(std::move(quote.front()));
  return {};
}

// Words the end of a warning that begins with the slide's number, as in "slide 4 was left out: the
// presentation has no part ppt/slides/slide4.xml".
std::string unusable_slide_reason(arc::Package& pkg, const std::string& path) {
  const arc::PartProblem p = arc::diagnose_unusable_part(pkg, path);
  switch (p.fault) {
    case arc::PartFault::Missing:
      return "the presentation has no part " + path;
    case arc::PartFault::NotXml:
      return "its part " + path + " is not well-formed XML (" + p.detail + ")";
    case arc::PartFault::Unreadable:
      break;
  }
  std::string why = "its part " + path + " cannot be read";
  if (!p.detail.empty()) why += " (" + p.detail + ")";
  return why;
}

}  // namespace

ImportResult<model::Document> read_pptx(std::span<const std::uint8_t> bytes) {
  auto opened = arc::open_package({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!opened) {
    // Bytes that do not open as a package may be an OLE file; if so, that finding is reported in
    // place of the archive's error.
    if (auto ole = rel::detect_ole_package(bytes)) return std::unexpected(std::move(*ole));
    return std::unexpected(opened.error());
  }
  return read_pptx(std::move(*opened));
}

// Owns the package for the whole call; the Presentation and the slide contexts point at this
// parameter.
ImportResult<model::Document> read_pptx(arc::Package opened) {
  Presentation pres;
  pres.package = &opened;
  arc::Package& pkg = opened;
  auto root_rels = rel::read_relationships(pkg, "_rels/.rels");
  if (!root_rels) return std::unexpected(root_rels.error());
  // Targets of the root relationships are resolved from the package root, hence the empty base.
  // Without a usable relationship the customary path is tried.
  const std::string pres_path =
      related_path(*root_rels, "", kOfficeDocumentRel).value_or("ppt/presentation.xml");
  auto pres_tree = arc::read_xml_part(pkg, pres_path);
  if (!pres_tree) return std::unexpected(pres_tree.error());
  auto pres_rels = rel::read_relationships(pkg, rel::relationships_part_path(pres_path));
  if (!pres_rels) return std::unexpected(pres_rels.error());
  const xml::XmlNode pres_root = pres_tree->root();
  // A Word document or a workbook under a presentation's name has no slide
  // list either; it is refused as what it is, not read as an empty deck. A
  // main part without an element is no presentation at all (a binary
  // workbook's).
  const bool has_element =
      std::ranges::any_of(pres_root.children(), [](xml::XmlNode n) { return n.is_element(); });
  if (!has_element)
    return std::unexpected(ImportError::malformed(pres_path, "main part is not a presentation"));
  for (xml::XmlNode top : pres_root.children()) {
    if (!top.is_element()) continue;
    std::optional<InputFormat> other;
    if (top.is("http://schemas.openxmlformats.org/wordprocessingml/2006/main", "document")) {
      other = InputFormat::Docx;
    } else if (top.is("http://schemas.openxmlformats.org/spreadsheetml/2006/main", "workbook")) {
      other = InputFormat::Spreadsheet;
    }
    if (other) {
      return std::unexpected(
          ImportError::unsupported(
              fmt::format("not {}: the file is {}", kind_name(InputFormat::Pptx), kind_name(*other)))
              .naming_content());
    }
    // Only the first element is judged; comments and the like before it were passed over above.
    break;
  }
  // Set before any slide is read, since the contexts point at this value.
  pres.default_styles =
      dml::read_list_style(xml::find_descendant(pres_root, kPresentationNs, "defaultTextStyle"));

  // Declared before `parts`, which is given its warnings and measures its blocks by reference, so
  // the document has to outlive it.
  model::Document doc;
  formats::PartBudget parts(doc.warnings);
  // The document holds the slides and notes pages charged, and nothing else.
  parts.measure_charged_with([&doc] { return render::markdown::markdown_bytes_bound(doc.blocks); });
  // Each slide part once, with its position in the slide list; a part the
  // list names again is not converted again.
  std::vector<std::string> slides;
  // Runs parallel to `slides`: numbers[i] is the list position of slides[i].
  std::vector<std::size_t> numbers;
  std::size_t listed = 0;
  std::size_t repeats = 0;
  if (const auto list = xml::find_descendant(pres_root, kPresentationNs, "sldIdLst")) {
    for (xml::XmlNode id : list->children()) {
      if (!id.is(kPresentationNs, "sldId")) continue;
      // Counted before the entry is checked. This separates a deck without slides, which gives an
      // empty document with a warning, from a list whose entries all lead nowhere, which is an
      // error.
      ++listed;
      const auto rid = rel_attr(id, "id");
      if (!rid) continue;
      const auto r = pres_rels->find(std::string(*rid));
      if (r == pres_rels->end()) continue;
      auto resolved = rel::resolve_part_path(pres_path, r->second.target);
      if (!resolved) continue;
      // Repeats take up a number although they are not converted. For the list A, B, A, C the
      // second A is slide 3 (2 + 0 + 1) and C is slide 4 (2 + 1 + 1). Entries that do not resolve
      // take none.
      const std::size_t number = slides.size() + repeats + 1;
      if (parts.repeated(resolved->path, "slide " + std::to_string(number))) {
        ++repeats;
        continue;
      }
      slides.push_back(std::move(resolved->path));
      numbers.push_back(number);
    }
  }
  // PowerPoint saves a deck without slides with no slide list at all.
  if (listed == 0) {
    warn("the presentation has no slides");
    model::Document empty;
    empty.warnings.push_back("the presentation has no slides");
    return empty;
  }
  if (slides.empty())
    return std::unexpected(ImportError::malformed(pres_path, "presentation has no slide list"));
  // All anchors exist before conversion starts, so a link on the first slide can name the last.
  for (std::size_t i = 0; i < slides.size(); ++i)
    pres.anchors[slides[i]] = "slide-" + std::to_string(numbers[i]);

  // slide_rels[i] belongs to slides[i]. Contexts point into this vector, so it must not change
  // once slides are being converted.
  std::vector<rel::RelationshipMap> slide_rels;
  slide_rels.reserve(slides.size());
  for (const std::string& s : slides) {
    auto r = rel::read_relationships(pkg, rel::relationships_part_path(s));
    if (!r) return std::unexpected(r.error());
    slide_rels.push_back(std::move(*r));
  }
  // The slides that another slide, or the slide itself, links to; only these get a bookmark. All
  // slides are searched first, because a later slide may link back to one already written.
  std::unordered_set<std::string> linked;
  for (std::size_t i = 0; i < slides.size(); ++i) {
    for (const auto& [id, r] : slide_rels[i]) {
      if (r.external || r.type_uri != kSlideRel) continue;
      if (auto resolved = rel::resolve_part_path(slides[i], r.target);
          resolved && pres.anchors.contains(resolved->path)) {
        linked.insert(std::move(resolved->path));
      }
    }
  }

  std::size_t skipped = 0;
  formats::SharedBudgetRefund refund(kImportLimits.max_expansion);
  for (std::size_t i = 0; i < slides.size(); ++i) {
    const std::string& path = slides[i];
    const std::string unit = "slide " + std::to_string(numbers[i]);
    auto tree = arc::read_optional_xml_part(pkg, path);
    arc::release_entry(pkg, path);
    if (!tree) {
      // A slide over a budget is one slide lost, not the presentation.
      if (!parts.leave_out(unit, tree.error())) return std::unexpected(tree.error());
      ++skipped;
      continue;
    }
    // No error but no tree either: the part is missing or unusable, so the slide is dropped with
    // the reason in the warnings.
    if (!*tree) {
      warn("skipping unusable slide " + path);
      doc.warnings.push_back(unit + " was left out: " + unusable_slide_reason(pkg, path));
      ++skipped;
      continue;
    }
    // The shape tree is looked up by its exact nesting, sld, cSld, spTree; a gap at any level ends
    // in the same warning.
    const auto sld = top_level(**tree, "sld");
    const auto csld = sld ? xml::find_child(*sld, kPresentationNs, "cSld") : std::nullopt;
    const auto sp_tree = csld ? xml::find_child(*csld, kPresentationNs, "spTree") : std::nullopt;
    if (!sp_tree) {
      warn("skipping slide " + path + ": no shape tree");
      doc.warnings.push_back(unit + " was left out: its part " + path + " has no shape tree");
      ++skipped;
      continue;
    }
    dml::SlideContext ctx = base_context(pres);
    ctx.relationships = &slide_rels[i];
    ctx.part_path = path;
    if (auto r = slide_layout(pres, slide_rels[i], path, parts, ctx); !r) return std::unexpected(r.error());
    model::Blocks slide;
    // A copy to go back to. If 100 was used before the slide and 340 when it failed, 240 is
    // offered to the refund, and on acceptance the budget stands at 100 again.
    const dml::ExpansionBudget budget_before = pres.budget;
    if (auto r = convert_shape_tree(sp_tree->children(), ctx, slide); !r) {
      if (!parts.leave_out(unit, r.error())) return std::unexpected(r.error());
      // What the slide left out spanned does not use up the slides after it.
      if (refund.give_back(pres.budget.used() - budget_before.used())) pres.budget = budget_before;
      ++skipped;
      continue;
    }
    start_slide_section(slide, numbers[i]);
    // Inserted after the title has been moved to the front, so the bookmark ends up above the
    // heading and a link lands at the start of the slide.
    if (linked.contains(path))
      slide.insert(slide.begin(), model::paragraph({model::Bookmark{pres.anchors.at(path)}}));
    // Charged with heading and bookmark included. A refused slide also loses its notes, because
    // the loop moves on before reading them.
    if (!parts.charge_markdown(unit, slide)) {
      ++skipped;
      continue;
    }
    // Added before the notes are converted, so the quote follows its slide and the document
    // measured for the notes already contains it.
    for (model::Block& b : slide) doc.blocks.push_back(std::move(b));
    if (auto r = convert_notes(pres, slide_rels[i], path, numbers[i], parts, doc.blocks); !r)
      return std::unexpected(r.error());
  }
  parts.finish();
  // With no slide left, the first limit is reported only if limits account for all the losses. If
  // two of three slides were over a limit and the third had no shape tree, 2 is not 3 and the
  // general error is returned.
  if (skipped == slides.size()) {
    if (parts.first_limit() && parts.units_over_limits() == skipped)
      return std::unexpected(std::move(*parts.first_limit()));
    return std::unexpected(ImportError::malformed("no slide in the presentation could be read"));
  }
  // Taken last, once no slide or notes page can add an asset any more.
  doc.assets = pres.store.take_assets();
  return doc;
}

}  // namespace folivex::formats::pptx
