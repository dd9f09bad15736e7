#pragma once
// A light scan of page content: counts of text, path, image and font
// operations, hidden text, the shown byte values and how much of the page
// images cover. Forms drawn with Do are followed on an explicit stack.
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/content_budget.h"
#include "object/document.h"

namespace pagesift::detector {

inline constexpr std::uint64_t kFormByteBudget = 33'554'432;
inline constexpr std::uint64_t kFormReadLimit = 8'388'608;
inline constexpr std::uint32_t kFormsEnteredLimit = 1000;
inline constexpr std::size_t kSaveStackLimit = 256;
inline constexpr std::size_t kPageContentLimit = 67'108'864;
inline constexpr std::size_t kGlyphBoxLimit = 200'000;

struct ScanCounters {
  std::uint32_t text_ops = 0;
  std::uint32_t image_count = 0;
  std::uint32_t path_ops = 0;
  std::uint32_t font_changes = 0;
  // Path operations of filled paths that could be glyph outlines: glyph-sized,
  // with a subpath of curves or of more than four corners. Rules, boxes,
  // cells and dots are not.
  std::uint32_t outline_ops = 0;
  ScanCounters& operator+=(const ScanCounters& o) {
    text_ops += o.text_ops;
    image_count += o.image_count;
    path_ops += o.path_ops;
    font_changes += o.font_changes;
    outline_ops += o.outline_ops;
    return *this;
  }
};

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  bool empty() const { return !(x1 > x0 && y1 > y0); }
};

using ShownBytes = std::bitset<256>;
using FontNames = std::set<std::string>;
using ResourceList = std::vector<object::Object>;

struct ContentScan {
  ScanCounters counters;
  std::uint32_t executed_text_ops = 0;
  std::uint32_t hidden_text_ops = 0;
  bool image_shown = false;
  bool image_drawn = false;
  double image_area = 0;
  std::uint64_t form_bytes = 0;
  bool form_bytes_exceeded = false;
  bool incomplete = false;
  bool content_over_limit = false;     // the page's content passed kPageContentLimit
  bool content_over_document = false;  // ... or what the document's budget had left
  std::uint64_t page_operators = 0;    // operators of the page's own content
  std::array<std::uint64_t, 64> coverage{};
  Box page_box{0, 0, 612, 792};
  std::uint32_t forms_entered = 0;
  // Boxes of the glyph-like subpaths of filled outline paths (at most
  // kGlyphBoxLimit).
  std::vector<Box> outline_glyphs;

  std::uint32_t covered_cells() const;
};

// How many of `glyphs` stand in rows as set letters do: several on one
// baseline, of several widths. A chart's markers are of one size; glyphs of
// a line of text are not.
std::uint32_t glyphs_in_rows(std::span<const Box> glyphs);

// The page's box: MediaBox (inherited) cut by CropBox, or US Letter.
Box page_box(const object::Object& page);
// The page's own resources followed by those inherited from its parents.
ResourceList page_resources(const object::Object& page);
// The decoded content streams of the page, joined; nothing past the cap, nor
// past what `budget`, when given, has left (then `over_budget` is set).
std::optional<std::string> page_content(const object::Object& page, std::size_t limit,
                                        ContentBudget* budget = nullptr, bool* over_budget = nullptr);

ContentScan scan_page_content(const object::Document& document, const object::Object& page, ShownBytes& shown,
                              FontNames& font_names);
// The same, drawing the page's content from the document's `budget`.
ContentScan scan_page_content(const object::Document& document, const object::Object& page, ShownBytes& shown,
                              FontNames& font_names, ContentBudget& budget);
// A form listed in resources but not necessarily drawn: its own counters.
ScanCounters scan_resource_form(std::string_view content, ShownBytes& shown, FontNames& font_names,
                                const ResourceList& resources);

// Strings shown by the page and by the forms it draws (breadth first, each
// form once, at most 1000 forms), each with the font value its Tf selected
// (null when none). Stops at `budget` bytes of content in all or 1,000,000
// operators in one stream. False when the page content cannot be read.
using ShownTextVisitor = std::function<void(const object::Object& font, std::string_view bytes)>;
bool walk_shown_text(const object::Object& page, std::size_t budget, const ShownTextVisitor& visit);

}  // namespace pagesift::detector
