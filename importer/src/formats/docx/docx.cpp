/*
 * Opens a Word package and turns it into a document model, going from the relationships to the
 * main part, then styles, numbering, the body, and last the footnotes and endnotes. Styles are
 * read before numbering because a list definition can lead to its levels through a style. The
 * readers share one DocxContext that points at locals of read_docx, so list counters, assets and
 * the expansion budget carry on from the body into the notes. Errors in the styles, numbering and
 * note parts go first to PartBudget::leave_out, which settles whether that piece is dropped or the
 * import ends; a main part without a body ends it.
 */
#include "formats/docx/docx.h"

#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "formats/docx/content.h"
#include "formats/part_budget.h"
#include "importer/limits.h"
#include "package/archive.h"
#include "package/relationships.h"
#include "render/markdown/markdown.h"

namespace folivex::formats::docx {

namespace xml = package::xml;
namespace arc = package::archive;
namespace rel = package::relationships;

namespace {

// The tree's root sits above the part's own outermost element, so that element is looked for among
// the root's children; the first match is taken.
std::optional<xml::XmlNode> top_level(const xml::XmlTree& tree, std::string_view local) {
  for (xml::XmlNode n : tree.root().children()) {
    if (n.is(kWordNs, local)) return n;
  }
  return std::nullopt;
}

}  // namespace

ImportResult<model::Document> read_docx(std::span<const std::uint8_t> bytes) {
  auto opened = arc::open_package({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!opened) {
    // Bytes that do not open as a package may still be recognised as an OLE file, and that error
    // then replaces the plain one from opening.
    if (auto ole = rel::detect_ole_package(bytes)) return std::unexpected(std::move(*ole));
    return std::unexpected(opened.error());
  }
  return read_docx(std::move(*opened));
}

ImportResult<model::Document> read_docx(arc::Package opened) {
  // The package is held by value until the function returns, since the context and the note loop
  // go on reading parts through it.
  arc::Package& pkg = opened;
  auto package_rels = rel::read_relationships(pkg, "_rels/.rels");
  if (!package_rels) return std::unexpected(package_rels.error());
  std::string main_part = "word/document.xml";
  // The default path stays in force when the package has no such relationship or its target cannot
  // be resolved.
  if (const auto* r = rel::find_relationship_by_type(*package_rels, kOfficeDocumentRel)) {
    if (auto resolved = rel::resolve_part_path("", r->second.target)) main_part = std::move(resolved->path);
  }
  auto main_rels = rel::read_relationships(pkg, rel::relationships_part_path(main_part));
  if (!main_rels) return std::unexpected(main_rels.error());

  model::Document doc;
  formats::PartBudget parts(doc.warnings);
  // Styles or numbering over a limit cost their formatting, not the text.
  auto read_formatting_part = [&](std::string_view rel_type, std::string_view fallback,
                                  std::string_view what) -> ImportResult<std::optional<xml::XmlTree>> {
    const std::string path = load_docx_related_parts(*main_rels, main_part, rel_type, fallback);
    auto tree = arc::read_optional_xml_part(pkg, path);
    // An error the budget agrees to leave out becomes an empty optional, so the callers treat a
    // dropped part like one that yielded no tree. Other errors pass through and end the import.
    if (!tree && parts.leave_out(fmt::format("the {} part {}", what, path), tree.error()))
      return std::optional<xml::XmlTree>();
    return tree;
  };
  auto styles_tree = read_formatting_part(kStylesRel, "styles.xml", "styles");
  if (!styles_tree) return std::unexpected(styles_tree.error());
  // The entries hold nodes of styles_tree, which is kept in scope as long as the map. Without a
  // tree the map is still built, so ctx.styles is set in either case.
  const StyleMap styles =
      build_style_map(*styles_tree ? std::optional<xml::XmlNode>((*styles_tree)->root()) : std::nullopt);

  NumberingDefinitions numbering;
  auto numbering_tree = read_formatting_part(kNumberingRel, "numbering.xml", "numbering");
  if (!numbering_tree) return std::unexpected(numbering_tree.error());
  if (*numbering_tree) {
    // A part without a numbering element leaves the definitions empty, and the import goes on.
    if (const auto root = top_level(**numbering_tree, "numbering")) {
      auto read = read_numbering(root->children(), styles);
      if (!read) return std::unexpected(read.error());
      numbering = std::move(*read);
    }
  }

  // Content nested too deep is cut from the tree, so that the paragraph or
  // table holding it loses that alone.
  auto main_tree = arc::read_xml_part_cutting_deep(pkg, main_part);
  if (!main_tree) return std::unexpected(main_tree.error());
  const auto document = top_level(*main_tree, "document");
  const auto body = document ? word_child(*document, "body") : std::nullopt;
  if (!body) return std::unexpected(ImportError::malformed(main_part, "no document body"));

  NumberingCounters counters;
  assets::AssetStore store;
  drawingml::ExpansionBudget budget;
  StyleCache cache;
  DocxContext ctx;
  ctx.part_path = main_part;
  ctx.package = &pkg;
  ctx.relationships = &*main_rels;
  ctx.styles = &styles;
  ctx.numbering = &numbering;
  ctx.counters = &counters;
  ctx.assets = &store;
  ctx.budget = &budget;
  ctx.cache = &cache;
  DrawingParts drawing_parts{&parts};
  ctx.drawing_parts = &drawing_parts;

  ctx.cut_nodes = main_tree->cut_count();
  auto blocks = convert_docx_blocks(*body, ctx);
  if (!blocks) return std::unexpected(blocks.error());
  doc.blocks = std::move(*blocks);
  // The body is charged before the first note, or alone after the notes.
  bool body_charged = false;
  std::unordered_set<std::string> gone;
  // The captures are by reference, so a call measures what the document holds at that moment: the
  // notes kept so far, and the body only once it has been charged.
  parts.measure_charged_with([&doc, &body_charged] {
    std::uint64_t bytes = body_charged ? render::markdown::markdown_bytes_bound(doc.blocks) : 0;
    for (const model::Note& n : doc.notes) bytes += render::markdown::note_markdown_bytes_bound(n.blocks);
    return bytes;
  });

  struct NoteKind {
    std::string_view rel_type;
    std::string_view fallback;
    std::string_view root;
    std::string_view element;
    std::string_view prefix;
    bool endnote;
  };
  // The prefix keeps the two kinds apart in one list of notes: footnote 2 becomes "fn2" and
  // endnote 2 becomes "en2".
  static constexpr NoteKind kNotes[] = {
      {kFootnotesRel, "footnotes.xml", "footnotes", "footnote", "fn", false},
      {kEndnotesRel, "endnotes.xml", "endnotes", "endnote", "en", true},
  };
  // Notes over a limit are those notes lost, not the document: a part that
  // cannot be read goes whole, a note that cannot be converted goes alone.
  formats::SharedBudgetRefund refund(kImportLimits.max_expansion);
  for (const NoteKind& kind : kNotes) {
    const std::string path = load_docx_related_parts(*main_rels, main_part, kind.rel_type, kind.fallback);
    const std::string part_unit = fmt::format("the {} part {}", kind.root, path);
    auto tree = arc::read_optional_xml_part(pkg, path);
    if (!tree) {
      if (parts.leave_out(part_unit, tree.error())) continue;
      return std::unexpected(tree.error());
    }
    if (!*tree) continue;
    const auto root = top_level(**tree, kind.root);
    if (!root) continue;
    auto note_rels = rel::read_relationships(pkg, rel::relationships_part_path(path));
    if (!note_rels) {
      if (parts.leave_out(part_unit, note_rels.error())) continue;
      return std::unexpected(note_rels.error());
    }
    // A copy, so the part path, relationships and warning text of the notes do not reach ctx. The
    // copied pointers still lead to the same counters, assets and budget.
    DocxContext note_ctx = ctx;
    note_ctx.part_path = path;
    note_ctx.relationships = &*note_rels;
    for (xml::XmlNode n : root->children()) {
      if (!n.is(kWordNs, kind.element)) continue;
      const std::string_view type = xml::attribute(n, kWordNs, "type").value_or("");
      // These types hold the rules and notices Word draws around notes, not the text of a note.
      if (type == "separator" || type == "continuationSeparator" || type == "continuationNotice") continue;
      const auto id = xml::attribute(n, kWordNs, "id");
      if (!id) continue;
      const std::string unit = fmt::format("{} {} in {}", kind.element, *id, path);
      note_ctx.where = " in " + unit;
      // What a left-out note spanned does not use up the notes after it.
      const drawingml::ExpansionBudget budget_before = budget;
      auto note_blocks = convert_docx_blocks(n, note_ctx);
      if (!note_blocks) {
        if (!parts.leave_out(unit, note_blocks.error())) return std::unexpected(note_blocks.error());
        // The failed note's use is the difference between the budget now and the copy taken before
        // it. The budget returns to that copy only if the refund accepts the amount.
        if (refund.give_back(budget.used() - budget_before.used())) budget = budget_before;
        continue;
      }
      if (!body_charged) {
        // Notes referred to only from the part of the body left out go with it.
        gone = formats::notes_left_with(doc.blocks, parts.charge_body_markdown(doc.blocks));
        body_charged = true;
      }
      std::string note_id = std::string(kind.prefix) + std::string(*id);
      // The set holds identifiers in the prefixed form, so the lookup has to come after note_id is
      // built.
      if (gone.contains(note_id)) continue;
      if (!parts.charge_note_markdown(unit, *note_blocks)) continue;
      doc.notes.push_back(model::Note{std::move(note_id), std::move(*note_blocks), kind.endnote});
    }
  }
  if (!body_charged) parts.charge_body_markdown(doc.blocks);
  warn_paragraphs_left_out(drawing_parts);
  parts.finish();
  // Nothing but what was left out: the limit is the answer.
  if (doc.blocks.empty() && doc.notes.empty() && parts.first_limit())
    return std::unexpected(std::move(*parts.first_limit()));
  // Taken last, because body and notes put their assets into the same store.
  doc.assets = store.take_assets();
  return doc;
}

}  // namespace folivex::formats::docx
