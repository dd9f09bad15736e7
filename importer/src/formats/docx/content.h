// WordprocessingML content: block containers (body, cells, text boxes,
// notes), paragraphs and their runs and fields, tables and drawings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "assets/asset_store.h"
#include "formats/docx/numbering.h"
#include "formats/docx/styles.h"
#include "formats/drawingml/charts.h"
#include "formats/part_budget.h"
#include "importer/error.h"
#include "model/lists.h"
#include "model/model.h"
#include "package/archive.h"
#include "package/relationships.h"
#include "package/xml.h"

namespace folivex::formats::docx {

inline constexpr std::string_view kMathNs = "http://schemas.openxmlformats.org/officeDocument/2006/math";

// Bold, italic, strike, code.
using RunFlags = model::StyleFlags;

// What a paragraph style passes on through its basedOn chain, resolved once
// per style.
struct ParagraphStyleInfo {
  enum class Heading : std::uint8_t { Undecided, Level, NotHeading };
  Heading heading = Heading::Undecided;
  std::uint8_t heading_level = 0;
  model::ParagraphStyleKind kind = model::kNoStyle;
  std::optional<std::uint64_t> num_id;
  model::TriState bold = model::kUnset;
  model::TriState italic = model::kUnset;
  model::TriState strike = model::kUnset;
  // Bold and italic of complex scripts (w:bCs, w:iCs).
  model::TriState bold_cs = model::kUnset;
  model::TriState italic_cs = model::kUnset;
  std::optional<std::int64_t> indent;  // left indentation, twips
};

// The lookup tables that one conversion fills as it meets styles.
struct StyleCache {
  std::unordered_map<std::string, ParagraphStyleInfo, StringHash, std::equal_to<>> paragraph;
  std::unordered_map<std::string, std::uint8_t, StringHash, std::equal_to<>> numbering_level;
};

// Chart and diagram parts met by one conversion, body and notes together:
// one over a limit, or named again, is that drawing left out.
struct DrawingParts {
  formats::PartBudget* budget = nullptr;
  std::uint64_t met = 0;
  // Paragraphs that lost part of their content past the depth bound, and to
  // the parser's cut, told in one warning each at the end.
  std::uint64_t paragraphs_past_bound = 0;
  std::uint64_t paragraphs_cut = 0;
};

// Writes the warnings for the paragraphs counted in `parts`.
void warn_paragraphs_left_out(DrawingParts& parts);

// Shared by every container, paragraph and run of one conversion. The part
// fields change for notes; the rest is the document's.
struct DocxContext {
  std::string part_path;
  package::archive::Package* package = nullptr;
  const package::relationships::RelationshipMap* relationships = nullptr;
  const StyleMap* styles = nullptr;
  const NumberingDefinitions* numbering = nullptr;
  NumberingCounters* counters = nullptr;
  assets::AssetStore* assets = nullptr;
  drawingml::ExpansionBudget* budget = nullptr;
  StyleCache* cache = nullptr;
  DrawingParts* drawing_parts = nullptr;
  // Nested readers currently entered (containers, wrappers, runs).
  std::uint32_t depth = 0;
  // Elements of the part that lost content nesting too deep for the parser.
  std::size_t cut_nodes = 0;
  // Content past the depth bound was left out since the paragraph or table
  // that holds it last looked, which warns about it.
  bool left_out_deep = false;
  // Where the part being read sits, for warnings: " in footnote 2 in
  // word/footnotes.xml"; empty for the body.
  std::string where;
};

// How deep the readers follow nested content (tables in cells, text boxes,
// content controls, hyperlinks and other wrappers); the element past it is
// left out with what it holds: real documents nest a handful of levels, and
// the readers call each other for every level.
inline constexpr std::uint32_t kMaxContentDepth = 48;

struct ContentSegment {
  std::variant<model::Inlines, model::Blocks> value;
};
using ContentSegments = std::vector<ContentSegment>;

struct FieldFrame {
  std::string instruction;
  model::Inlines result;
  bool separated = false;
};

struct ParagraphAccumulator {
  ContentSegments segments;
  model::Inlines inlines;
  std::vector<FieldFrame> fields;
  DocxContext* context = nullptr;
  RunFlags base_flags{model::kOff, model::kOff, model::kOff, model::kOff};
  // The complex-script bold and italic the paragraph's style gives its runs.
  std::array<bool, 2> base_cs{false, false};
};

struct HeadingKind {
  std::uint8_t level = 1;
  std::optional<std::string> prefix;
  RunFlags flags{};
};
struct ListItemKind {
  std::optional<std::string> label;
  std::uint64_t num_id = 0;
  std::uint64_t list_id = 0;
  std::uint64_t level = 0;
  model::ListNumberStyle format = model::kBullet;
  std::uint64_t number = 0;
  std::optional<std::int64_t> indent;
  // The level's bullet is blank: the paragraph shows no marker.
  bool marker_blank = false;
  // Code or quote by the paragraph's style, else none.
  model::ParagraphStyleKind style = model::kNoStyle;
};
struct StyledKind {
  model::ParagraphStyleKind kind = model::kQuoteStyle;
};
struct PlainKind {
  // Direct left indentation (twips), when stated: a list's continuation.
  std::optional<std::int64_t> indent;
};

struct ParagraphKind {
  std::variant<HeadingKind, ListItemKind, StyledKind, PlainKind> kind;
  ContentSegments segments;
  bool drop_cap = false;
};

struct BlockAccumulator {
  model::StyleRunAccumulator styled;
  std::vector<model::PendingListItem> pending;
  std::vector<std::optional<std::int64_t>> indents;  // one per pending item
  // A drop cap's letters, waiting for the paragraph they begin.
  model::Inlines drop_cap;
  // The content of paragraphs whose mark is a tracked deletion, waiting for
  // the paragraph it joins.
  ContentSegments joined;
};

// The namespaces whose alternate-content branches this reader understands.
std::span<const std::string_view> understood_namespaces();

ImportResult<model::Blocks> convert_docx_blocks(package::xml::XmlNode container, DocxContext& context);
ImportResult<void> walk_docx_block_children(package::xml::XmlNode container, DocxContext& context,
                                            model::Blocks& out, BlockAccumulator& acc);
ImportResult<ParagraphKind> classify_docx_paragraph(package::xml::XmlNode p, DocxContext& context);
model::Blocks segments_to_blocks(ContentSegments segments);

ImportResult<void> read_docx_paragraph_content(ParagraphAccumulator& acc, package::xml::XmlNode element);
ImportResult<void> read_docx_run_content(ParagraphAccumulator& acc, package::xml::XmlNode element,
                                         const RunFlags& flags);
void push_inline(ParagraphAccumulator& acc, model::Inline inl);
void push_block_segment(ParagraphAccumulator& acc, model::Blocks blocks);
void emit_field_result(ParagraphAccumulator& acc, std::string_view instruction, model::Inlines result);
ContentSegments finish_paragraph_content(ParagraphAccumulator& acc);
std::pair<model::Inlines, model::Blocks> split_segments(ContentSegments segments);
RunFlags read_run_properties(package::xml::ChildRange rpr_children);
RunFlags toggle_style_flags(const StyleFlags& style, const RunFlags& base);

ImportResult<model::Blocks> convert_docx_table(package::xml::XmlNode tbl, DocxContext& context);

ImportResult<void> convert_docx_drawing(ParagraphAccumulator& acc, package::xml::XmlNode element);
std::vector<package::xml::XmlNode> collect_text_box_contents(package::xml::XmlNode element);

}  // namespace folivex::formats::docx
