// OpenDocument text containers, lists, frames, tables, sheets and pages to
// the document model. The converters call each other; their nesting follows
// the XML nesting, which the parser bounds.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_store.h"
#include "formats/odf/styles.h"
#include "formats/part_budget.h"
#include "importer/error.h"
#include "model/lists.h"
#include "model/model.h"
#include "package/archive.h"
#include "package/xml.h"

namespace folivex::formats::odf {

struct OutlineCounters {
  std::array<std::uint64_t, 10> counters{};
  std::array<bool, 10> seen{};
};

struct OdfContext {
  const OdfStyleSheet& styles;
  package::archive::Package& package;
  assets::AssetStore& assets;
  std::vector<model::Note> notes;
  std::map<std::pair<std::string, std::uint64_t>, std::uint64_t> numbered_lists;
  std::unordered_map<std::string, std::uint64_t> list_ids;
  OutlineCounters outline;
  // Weight (text bytes, plus one per block and inline) of every copy that
  // table repetition made in this conversion, across all tables.
  std::uint64_t repeat_weight = 0;
  // Sheets, pages and embedded objects over a limit are left out through it.
  formats::PartBudget* parts = nullptr;
  std::uint64_t embedded_objects = 0;  // object references met, to name them
  std::uint32_t object_depth = 0;      // embedded documents entered
  // The content part being converted: an embedded object's references are
  // relative to its own folder.
  std::string content_part = "content.xml";
  // The list last placed in a block list, that a list with a blank bullet
  // right after it goes on in; the vector and the list's items identify it.
  struct LastList {
    const model::Blocks* blocks = nullptr;
    std::size_t index = 0;
    const model::ListItem* items = nullptr;
    std::size_t item_count = 0;
    std::string style;
    std::optional<double> indent;
    bool extended = false;
  } last_list{};
  // Lists and items whose deeper content the XML parser left out.
  std::uint64_t lists_cut = 0;
};

// What an embedded object gives: a formula, or the blocks of an embedded
// text document or the table of a spreadsheet or chart; nothing when
// neither was read (its frame then shows the replacement picture).
struct EmbeddedObject {
  std::optional<std::string> tex;
  model::Blocks blocks;
};

using StyledRun = model::StyleRunAccumulator;

ImportResult<model::Blocks> convert_odf_children(package::xml::XmlNode container, OdfContext& ctx);
ImportResult<void> convert_odf_block(package::xml::XmlNode element, OdfContext& ctx, model::Blocks& out,
                                     StyledRun& run);
ImportResult<std::pair<model::Inlines, model::Blocks>> convert_paragraph_content(package::xml::XmlNode p,
                                                                                 OdfContext& ctx);
ImportResult<void> convert_odf_inlines(package::xml::XmlNode element, OdfContext& ctx,
                                       const InlineStyle& style, model::Inlines& out, model::Blocks& extra);

// Lists and outline numbering.
ImportResult<model::Blocks> convert_odf_list(package::xml::XmlNode list, OdfContext& ctx, std::uint64_t depth,
                                             std::optional<std::string> inherited,
                                             const std::vector<std::uint64_t>& enclosing);
std::optional<std::string> heading_number_label(package::xml::XmlNode h, std::uint8_t level, OdfContext& ctx);

// Frames and embedded objects.
ImportResult<void> convert_odf_frame(package::xml::XmlNode frame, OdfContext& ctx, model::Inlines& out,
                                     model::Blocks& extra);
ImportResult<EmbeddedObject> convert_embedded_object(OdfContext& ctx, package::xml::XmlNode object);
// The image rule of a frame alone (its picture, else its alternative text).
ImportResult<void> convert_frame_image(package::xml::XmlNode frame, OdfContext& ctx, model::Inlines& out);

// Tables.
ImportResult<model::Blocks> convert_odf_table(package::xml::XmlNode table, OdfContext& ctx);
// Empty rows and columns of a sheet that its table leaves out, as the
// workbook readers do: those before its first data, and runs between its
// data longer than the workbook readers keep (the ones counted here).
struct ClosedRuns {
  std::uint64_t rows = 0;
  std::uint64_t columns = 0;
};
ImportResult<model::Blocks> convert_odf_sheet_table(package::xml::XmlNode table, OdfContext& ctx,
                                                    ClosedRuns& closed);
std::string format_odf_duration(std::string_view text);
// Shortest round-trip decimal, never in exponent form; none when not a number.
std::optional<std::string> odf_number_text(std::string_view text, double scale = 1.0);

// Spreadsheets and presentations: the office:spreadsheet / office:presentation element.
ImportResult<model::Blocks> convert_spreadsheet_tables(package::xml::XmlNode spreadsheet, OdfContext& ctx);
ImportResult<model::Blocks> convert_draw_page(package::xml::XmlNode presentation, OdfContext& ctx);

}  // namespace folivex::formats::odf
