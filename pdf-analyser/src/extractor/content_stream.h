#pragma once
// The page interpreter: runs a page's content (forms included) through a
// graphics and text state into text items, rules and rectangles.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "extractor/geometry.h"
#include "extractor/page_fonts.h"
#include "extractor/text_item.h"
#include "extractor/xobjects.h"
#include "lib/content_budget.h"
#include "lib/resource_limits.h"
#include "object/document.h"
#include "pagesift/analyser.h"

namespace pagesift::extractor {

// Interpreter options, one word: bits 0-15 the weight threshold, bit 16 keep
// invisible text, bit 24 the weight rule, bits 32-47 the font usage switch.
struct InterpretOptions {
  std::uint64_t bits = 600;
  std::uint16_t weight_threshold() const { return static_cast<std::uint16_t>(bits & 0xFFFF); }
  bool keep_invisible_text() const { return (bits >> 16) & 1; }
  bool weight_rule() const { return (bits >> 24) & 1; }
  bool font_usage() const { return ((bits >> 32) & 0xFFFF) != 0; }
  // Forms that the content paints itself show only what stands in their
  // box (a widget's appearance drawn within its rectangle).
  bool clip_forms() const { return (bits >> 48) & 1; }
  InterpretOptions with_clipped_forms() const { return {bits | (std::uint64_t{1} << 48)}; }
  static InterpretOptions make(std::uint16_t threshold, bool keep_invisible, bool weight_rule,
                               bool font_usage = false) {
    return {threshold | (std::uint64_t{keep_invisible} << 16) | (std::uint64_t{weight_rule} << 24) |
            (std::uint64_t{font_usage} << 32)};
  }
};

// Forms that more than one page draws, parsed once: the second page that
// draws one keeps its parsing (and decoded size) for the pages after it.
struct ContentOps;
struct FormParses {
  std::set<object::ObjectId> drawn;  // on an earlier page
  std::map<object::ObjectId, std::pair<std::uint64_t, std::shared_ptr<const ContentOps>>> kept;
};

// Work that forms may do on one page. Their decoded bytes count against the
// document's content budget: a form painted many times is decoded once per
// page, served from a cache, and counted once.
struct ExpansionBudget {
  std::uint64_t forms_entered = 0;
  std::uint64_t operations = 0;
  std::uint64_t max_forms = 10'000;
  std::uint64_t max_operations = 1'000'000;
  // The document's decoded content, pages and forms together; a run lent
  // none keeps its own, for the one page.
  ContentBudget* content = nullptr;
  ContentBudget own_content;
  ContentBudget& content_budget() { return content != nullptr ? *content : own_content; }
  // The document's forms parsed for later pages, when lent.
  FormParses* form_parses = nullptr;
  // Forms within forms: deeper than real files nest them, shallow enough
  // that a hostile chain stays cheap.
  std::uint32_t max_form_depth = 32;
  bool exhausted = false;
};

// Decoding counters of the strings shown in one font (codes, codes without a
// usable reading, replacement characters), at the run they made when they
// made one, so that runs clipped off the page take their counts along.
struct FontUsage {
  std::uint32_t font = 0;  // index into PageRun::usage_fonts
  std::array<std::uint32_t, 3> counters{};
  bool positioned = false;
  float x = 0, y = 0, width = 0;
};

struct PageRun {
  std::vector<TextItem> items;
  std::vector<PageRect> rectangles;
  std::vector<Segment> segments;
  std::vector<StrokedSegment> stroked;
  // Runs of nothing but spaces painted right after the text before them
  // on its baseline (a browser paints the space where it wraps a line).
  std::vector<PageRect> painted_spaces;
  // More glyphs of fonts without any text mapping than readable characters,
  // or nothing readable at all: the page's text is for OCR.
  bool gid_encoded = false;
  std::uint64_t unreadable_glyphs = 0;
  std::uint64_t unmapped_font_glyphs = 0;  // of those, shown in fonts that have no map at all
  std::uint64_t readable_chars = 0;
  bool invisible_text_seen = false;
  // Light text kept although the paints under it were past the record's
  // limit: it may stand on white.
  bool light_text_on_unknown_paint = false;
  // A string literal that swallowed the operators after it (a damaged
  // stream) was left out.
  bool damaged_text = false;
  std::uint8_t rotation = 0;          // 0 none, 1 text turned counterclockwise, 2 clockwise
  bool logical_order = false;         // right-to-left texts were put into reading order
  std::vector<FontUsage> font_usage;  // only when the options ask for it
  std::vector<std::string> usage_fonts;
  std::optional<LimitHit> limit;       // set when a limit left the page empty
  std::optional<LimitHit> form_limit;  // a form or annotation appearance a limit left out
  std::vector<Box> widget_rects;       // form widgets whose appearance was drawn
  float text_size = 0;                 // the commonest size of the page's own text, 0 when none
  std::uint64_t operations = 0;        // counted in the page's content and its forms
};

// Nesting caps of the state stacks (q, marked content); deeper pushes are
// ignored together with their pops.
inline constexpr std::size_t kMaxStateDepth = 4'096;

// The resources of a page: fonts, colours and XObjects. Pages that share a
// resource dictionary (by reference) share them through the cache.
struct Resources;
using ResourceCache = std::map<object::ObjectId, std::shared_ptr<const Resources>>;
// The parsed content of pages drawn from the same streams, for the pages
// still to come that draw them: each entry counts those pages down.
struct ParsedContent;
struct StreamPiece;
struct ContentCache {
  std::map<std::vector<object::ObjectId>, std::pair<std::size_t, std::shared_ptr<const ParsedContent>>>
      entries;
  // Streams that several pages draw, by the pages still to draw them, and
  // their parsing alone (or only whether content after them reads alike).
  std::map<object::ObjectId, std::size_t> stream_uses;
  std::map<object::ObjectId, std::shared_ptr<const StreamPiece>> pieces;
  // What the first page drawing an entry's streams was counted for them.
  std::map<std::vector<object::ObjectId>, std::uint64_t> entry_bytes;
};
// The streams a page's content is made of, when every one is an indirect
// object; empty otherwise.
std::vector<object::ObjectId> content_key(const object::Object& page);

std::expected<PageRun, PdfError> interpret_page(const object::Document& document, const object::Object& page,
                                                std::uint32_t page_number, InterpretOptions options,
                                                FontCache& fonts, ExpansionBudget& budget,
                                                const fonts::DocumentFonts* document_fonts = nullptr,
                                                ResourceCache* shared = nullptr,
                                                ContentCache* parsed = nullptr);

// Content without resources: for tests and fuzzing of the parser and the
// interpreter together.
std::expected<PageRun, PdfError> interpret_content(std::string_view content, std::uint32_t page_number,
                                                   InterpretOptions options);

// Whether a shown string's bytes are content-stream syntax rather than
// text: a literal whose closing parenthesis went missing runs on over line
// breaks, a text operator and the end of its text object or an operator
// after its operands.
bool string_holds_stream_syntax(std::string_view bytes);

}  // namespace pagesift::extractor
