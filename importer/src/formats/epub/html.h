// XHTML bodies (already parsed) to the document model, with the CSS subset.
// What depends on where the XHTML came from is asked of an HtmlResolver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/epub/css.h"
#include "importer/error.h"
#include "model/lists.h"
#include "model/model.h"
#include "package/xml.h"

namespace folivex::formats::epub {

using InlineStyle = model::StyleFlags;

class HtmlResolver {
 public:
  virtual ~HtmlResolver() = default;
  virtual std::optional<model::LinkTarget> link_target(std::string_view href) = 0;
  // A URL (src set, no asset) or a registered asset; none when it cannot be placed.
  virtual ImportResult<std::optional<model::Image>> image_target(std::string_view source) = 0;
  virtual std::string anchor_name(std::string_view id) = 0;
};

// Notes found while converting, and the text of the references to them
// by note: a note that opens with a link of that text links back to it.
struct HtmlNotes {
  std::vector<model::Note> notes;
  std::unordered_map<std::string, std::string> reference_texts;
};

struct HtmlContext {
  model::Blocks blocks;
  model::Inlines pending;
  const CssRuleSet* rules = nullptr;
  HtmlResolver* resolver = nullptr;
  bool at_break = true;
  // Inline content (a link's text) keeps the breaks that close it; its caller places them.
  bool keep_closing_breaks = false;
  // Where footnotes and endnotes go; without it they stay in the text.
  HtmlNotes* notes = nullptr;
  // What the scan of run_ends_with_space learnt about pending[0, scanned):
  // the decision of its last deciding inline, or none when all were skipped.
  std::size_t scanned = 0;
  std::optional<bool> scanned_decision;
};

ImportResult<void> convert_html_children(HtmlContext& ctx, package::xml::XmlNode node,
                                         const InlineStyle& style);
ImportResult<model::Blocks> html_children_to_blocks(HtmlContext& parent, package::xml::XmlNode element,
                                                    const InlineStyle& style, bool at_break);
ImportResult<model::Inlines> html_children_to_inlines(HtmlContext& parent, package::xml::XmlNode element,
                                                      const InlineStyle& style, bool at_break);
void flush_html_paragraph(HtmlContext& ctx);
// Whether text following the run should lose its leading spaces.
bool run_ends_with_space(const model::Inlines& run, bool at_break);
// The same for a context's pending run; each inline is examined once.
bool pending_ends_with_space(HtmlContext& ctx);

// Converts one body: the blocks, or the first error.
// Notes marked as such (`epub:type` or `role`) are moved to `notes` when given.
ImportResult<model::Blocks> convert_html_body(package::xml::XmlNode body, const CssRuleSet& rules,
                                              HtmlResolver& resolver, HtmlNotes* notes = nullptr);

}  // namespace folivex::formats::epub
