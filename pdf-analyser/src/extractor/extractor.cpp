/*
 * Runs the content interpreter over the selected pages of a document and gathers text, links,
 * rectangles, lines and form values into one result. extract_pages does the work in one loop over
 * the pages, which share its caches. Within a page the order matters: clipping and the link test
 * use the turned but unshifted frame, letter spacing is repaired before tables are looked for, and
 * the origin shift is added as items are handed over. Form values go in after the loop, as they
 * need the rotations, widget boxes and text sizes it recorded.
 */
#include "extractor/extractor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "extractor/content_decode.h"
#include "extractor/letter_spacing.h"
#include "extractor/text_string.h"
#include "extractor/widgets.h"
#include "extractor/xobjects.h"
#include "fonts/fonts.h"
#include "tables/detect_lines.h"
#include "tables/detect_rects.h"

namespace pagesift::extractor {
namespace {

constexpr std::string_view kTarget = "pagesift::extractor";
// Lost glyphs worth a warning: a word, not a stray bullet or mark.
constexpr std::uint64_t kUnreadableWord = 4;

void debug(const std::string& message) {
  if (ostrel::base::log_enabled()) ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget, message);
}

void warn(const std::string& message) {
  if (ostrel::base::log_enabled()) ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, message);
}

struct Area {
  float x0, y0, x1, y1;
};

// A box given by origin and signed sizes, normalised and turned into the
// page's display frame.
Area turn_box(float x, float y, float w, float h, std::uint32_t code) {
  // Code 1 maps (x, y) to (y, -x) and code 2 maps it to (-y, x), so minimum and maximum swap on
  // the negated axis. A 612 by 792 box at the origin becomes (0, -612)-(792, 0) under code 1 and
  // (-792, 0)-(0, 612) under code 2; another code leaves it unturned.
  const float x0 = std::min(x, x + w), x1 = std::max(x, x + w);
  const float y0 = std::min(y, y + h), y1 = std::max(y, y + h);
  if (code == 1) return {y0, -x1, y1, -x0};
  if (code == 2) return {-y1, x0, -y0, x1};
  return {x0, y0, x1, y1};
}

// Allows 6 units of slack on each side. A NaN coordinate fails the comparisons and so counts as
// outside.
bool inside(const Area& r, float x, float y) {
  return x >= r.x0 - 6 && x <= r.x1 + 6 && y >= r.y0 - 6 && y <= r.y1 + 6;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). Only ASCII white space is
// trimmed, and spaces inside the text still count: " é b " gives 3.
std::size_t trimmed_chars(std::string_view text) {
  const auto a = text.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string_view::npos) return 0;
  const auto b = text.find_last_not_of(" \t\r\n\f\v");
  std::size_t n = 0;
  for (std::size_t i = a; i <= b; ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return n;
}

// Items far outside the page box are left out when there are many of them,
// they read as words and none continues a line of the page.
bool clip_off_page(PageRun& run, const Area& r) {
  // Each refusal below returns before the first item is moved, so a false result leaves the run
  // untouched.
  std::vector<std::size_t> outside;
  for (std::size_t i = 0; i < run.items.size(); ++i) {
    const TextItem& it = run.items[i];
    if (!inside(r, it.x + it.width / 2, it.y)) outside.push_back(i);
  }
  if (outside.size() < 10) return false;
  std::size_t total = 0, long_words = 0;
  for (std::size_t i : outside) {
    const std::size_t n = trimmed_chars(run.items[i].text);
    total += n;
    if (n >= 4) long_words += n;
  }
  // Items of four or more characters must hold at least half of the outside characters. Six items
  // of 5 characters and twenty of 2 give 60 < 70, so nothing is clipped; the floor of 1 refuses a
  // set that is all blank.
  if (2 * long_words < std::max<std::size_t>(total, 1)) return false;
  if (r.x1 - r.x0 < 72 || r.y1 - r.y0 < 72) return false;
  std::vector<bool> is_out(run.items.size(), false);
  for (std::size_t i : outside) is_out[i] = true;
  // Items inside, by baseline, to find line continuations without a quadratic scan.
  std::vector<std::pair<float, float>> ends;  // (y, right end)
  for (std::size_t i = 0; i < run.items.size(); ++i) {
    if (!is_out[i]) ends.emplace_back(run.items[i].y, run.items[i].x + run.items[i].width);
  }
  std::sort(ends.begin(), ends.end(),
            [](const auto& a, const auto& b) { return ostrel::base::total_less(a.first, b.first); });
  for (std::size_t i : outside) {
    const TextItem& o = run.items[i];
    auto it = std::lower_bound(ends.begin(), ends.end(), o.y - 2,
                               [](const auto& e, float v) { return ostrel::base::total_less(e.first, v); });
    for (; it != ends.end() && it->first <= o.y + 2; ++it) {
      // One outside item that starts within 10 units of an inside item's right end, on a baseline
      // within 2 units, stops the whole clipping: a line running over the page edge must not lose
      // its tail.
      if (std::fabs(o.x - it->second) <= 10) return false;
    }
  }
  std::vector<TextItem> kept;
  kept.reserve(run.items.size() - outside.size());
  for (std::size_t i = 0; i < run.items.size(); ++i) {
    if (!is_out[i]) kept.push_back(std::move(run.items[i]));
  }
  const std::size_t removed = run.items.size() - kept.size();
  run.items = std::move(kept);
  // Usage records without a position cannot be judged and are kept. The dropped ones no longer
  // count in the document's glyph counters, which are summed after clipping.
  std::erase_if(run.font_usage,
                [&](const FontUsage& u) { return u.positioned && !inside(r, u.x + u.width / 2, u.y); });
  std::erase_if(run.rectangles, [&](const PageRect& p) {
    const float x0 = std::min(p.x, p.x + p.width), x1 = std::max(p.x, p.x + p.width);
    const float y0 = std::min(p.y, p.y + p.height), y1 = std::max(p.y, p.y + p.height);
    return !(x0 < r.x1 + 6 && y0 < r.y1 + 6 && x1 > r.x0 - 6 && y1 > r.y0 - 6);
  });
  std::erase_if(run.segments, [&](const Segment& s) {
    const float x0 = std::min(s.x0, s.x1), x1 = std::max(s.x0, s.x1);
    const float y0 = std::min(s.y0, s.y1), y1 = std::max(s.y0, s.y1);
    return !(x0 < r.x1 + 6 && y0 < r.y1 + 6 && x1 > r.x0 - 6 && y1 > r.y0 - 6);
  });
  debug(fmt::format("page {}: clipped {} items outside page box ({:.0f},{:.0f})-({:.0f},{:.0f})",
                    run.items.empty() ? 0 : run.items[0].page, removed, r.x0, r.y0, r.x1, r.y1));
  return true;
}

std::vector<TextItem> link_items(const object::Object& page, std::uint32_t number, std::uint32_t code) {
  std::vector<TextItem> out;
  const object::Object annots = page.get("/Annots");
  if (!annots.is_array()) return out;
  const std::size_t n = std::min<std::size_t>(annots.array_size(), 100'000);
  for (std::size_t i = 0; i < n; ++i) {
    const object::Object a = annots.array_item(i);
    if (!a.is_dictionary()) continue;
    const object::Object subtype = a.get("/Subtype");
    if (subtype.is_name() && subtype.name() != "/Link") continue;
    const object::Object rect = a.get("/Rect");
    if (!rect.is_array() || rect.array_size() < 4) continue;
    float r[4];
    for (std::size_t k = 0; k < 4; ++k)
      r[k] = static_cast<float>(rect.array_item(k).number_value().value_or(0.0));
    const object::Object action = a.get("/A");
    if (!action.is_dictionary()) continue;
    const object::Object uri = action.get("/URI");
    if (!uri.is_string() || uri.reference()) continue;
    TextItem item;
    item.kind = ItemKind::Link;
    item.text = lossy_utf8(uri.string_bytes());
    item.link_target = item.text;
    // /Rect may name its two opposite corners in either order, so the sizes can be negative;
    // turn_box puts them in order.
    const Area b = turn_box(r[0], r[1], r[2] - r[0], r[3] - r[1], code);
    item.x = b.x0;
    item.y = b.y0;
    item.width = b.x1 - b.x0;
    item.height = b.y1 - b.y0;
    item.page = number;
    out.push_back(std::move(item));
  }
  return out;
}

// Interactive form fields with values, after the last page.
// A field whose widget appearance was drawn already stands on its page.
// Each page's boxes are sorted by their left side.
bool drawn(const std::map<std::uint32_t, std::vector<Box>>& widgets, const TextItem& item) {
  const auto it = widgets.find(item.page);
  if (it == widgets.end()) return false;
  const std::vector<Box>& boxes = it->second;
  // Finds the first box with x0 above item.x - 0.5; the loop then reads on while x0 is less than
  // 0.5 to the right of the item. The boxes must have been sorted by x0 first, or matches are
  // missed.
  auto b = std::lower_bound(boxes.begin(), boxes.end(), item.x - 0.5f,
                            [](const Box& box, float x) { return box.x0 <= x; });
  for (; b != boxes.end() && b->x0 - item.x < 0.5f; ++b) {
    if (std::fabs(b->y0 - item.y) < 0.5f && std::fabs(b->x1 - b->x0 - item.width) < 0.5f &&
        std::fabs(b->y1 - b->y0 - item.height) < 0.5f)
      return true;
  }
  return false;
}

void form_field_items(const object::Document& document, const std::vector<object::ObjectId>& pages,
                      const PageFilter& filter, bool normalise_origin,
                      std::map<std::uint32_t, std::vector<Box>>& widgets,
                      const std::map<std::uint32_t, float>& text_sizes, ExtractionResult& result) {
  const object::Object root = document.trailer().get("/Root");
  if (!root.reference() || !root.is_dictionary()) return;
  const auto form = fonts::resolve_dictionary(document, root.get("/AcroForm"));
  if (!form) return;
  const auto fields = fonts::resolve_object_payload(document, form->get("/Fields"));
  if (!fields || fields->empty()) return;
  fonts::PageNumbers page_ids;
  for (std::size_t i = 0; i < pages.size(); ++i) page_ids[pages[i]] = static_cast<std::uint32_t>(i + 1);
  const fonts::PageNumbers annotations = fonts::collect_annotations(document, page_ids);
  fonts::FormWalk walk;
  std::uint32_t steps = 0;
  std::vector<TextItem> found;
  for (const object::Object& field : *fields) {
    if (walk.visited.size() > 99'999 || steps > 99'999) break;
    ++steps;
    const auto id = field.reference();
    if (!id) continue;
    fonts::collect_form_fields(document, *id, std::nullopt, 0, page_ids, annotations, found, walk);
  }
  for (auto& [page, boxes] : widgets) {
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
  }
  std::map<std::uint32_t, std::vector<TextItem>> by_page;
  for (TextItem& item : found) {
    // The box test must come before the turn and shift below: widget boxes were stored as the
    // interpreter gave them, and a moved item would no longer match.
    if (!passes(filter, item.page) || drawn(widgets, item)) continue;
    const auto size = text_sizes.find(item.page);
    extractor::set_as_field(item, size == text_sizes.end() ? 0 : size->second);
    const auto rot = result.page_rotations.find(item.page);
    const std::uint32_t code = rot == result.page_rotations.end() ? 0 : rot->second;
    const Area b = turn_box(item.x, item.y, item.width, item.height, code);
    item.x = b.x0;
    item.y = b.y0;
    item.width = b.x1 - b.x0;
    item.height = b.y1 - b.y0;
    // The same shift as dx and dy in extract_pages; both must change together or values drift off
    // their page's text. The range test protects the index pages[item.page - 1].
    if (normalise_origin && item.page >= 1 && item.page <= pages.size()) {
      const PageBox box = page_box(document.object(pages[item.page - 1]));
      const float ox0 = box ? box->x0 : 0;
      const float oy0 = box ? box->y0 : 0;
      item.x += code == 0 ? -ox0 : code == 1 ? -oy0 : oy0;
      item.y += code == 0 ? -oy0 : code == 1 ? ox0 : -ox0;
    }
    by_page[item.page].push_back(std::move(item));
  }
  // Items are in page order; a value joins its own page's.
  auto& items = result.extraction.items;
  // by_page is ordered too, so `begin` only moves forward and the merge is one pass. Where a page
  // has no items, begin equals end and marks the place where its values go in.
  std::size_t begin = 0;
  for (auto& [page, values] : by_page) {
    while (begin < items.size() && items[begin].page < page) ++begin;
    std::size_t end = begin;
    while (end < items.size() && items[end].page == page) ++end;
    // Counted before the vector is moved away; the next search starts after the old items and the
    // values just placed.
    const std::size_t count = values.size();
    place_fields(items, begin, end, std::move(values));
    begin = end + count;
  }
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void gather_accepted(const std::vector<tables::Table>& found, std::vector<bool>& in_table) {
  for (const tables::Table& t : found) {
    std::size_t filled = 0, long_cells = 0;
    for (const auto& row : t.cells) {
      for (const std::string& cell : row) {
        if (trimmed_chars(cell) == 0) continue;
        ++filled;
        if (char_count(cell) > 100) ++long_cells;
      }
    }
    // A table counts when under 30% of its filled cells are longer than 100 characters: of 10
    // filled cells, 2 long ones pass and 3 do not. A table with no filled cell fails too, as 0 > 0
    // is false.
    if (!(0.3 * static_cast<double>(filled) > static_cast<double>(long_cells))) continue;
    for (std::size_t i : t.item_indices) {
      if (i < in_table.size()) in_table[i] = true;
    }
  }
}

// Adds in 64 bits and stops at 0xFFFFFFFF, so a counter near its top stays there rather than
// wrapping round to a small number.
void add_saturating(std::array<std::uint32_t, 3>& sum, const std::array<std::uint32_t, 3>& add) {
  for (std::size_t k = 0; k < 3; ++k)
    sum[k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{sum[k]} + add[k], 0xFFFFFFFFu));
}

}  // namespace

void clear_decorations_in_tables(std::vector<TextItem>& items, const std::vector<PageRect>& rectangles,
                                 const std::vector<Segment>& segments, std::uint32_t page) {
  if (std::none_of(items.begin(), items.end(),
                   [](const TextItem& it) { return it.underline || it.strikethrough; })) {
    return;
  }
  std::vector<bool> in_table(items.size(), false);
  if (!rectangles.empty()) {
    std::vector<tables::CellRect> rects;
    rects.reserve(rectangles.size());
    for (const PageRect& r : rectangles) {
      if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height)) continue;
      rects.push_back({r.x, r.y, r.width, r.height, r.page});
    }
    // Marks gather in one vector, so being in a table of either kind is enough. The detectors
    // return indices into `items`, whose order must not change until the flags are cleared.
    gather_accepted(tables::detect_rect_tables(items, rects, page), in_table);
  }
  if (!segments.empty()) {
    std::vector<tables::SegmentLine> lines;
    lines.reserve(segments.size());
    for (const Segment& s : segments) lines.push_back({s.x0, s.y0, s.x1, s.y1, s.page});
    gather_accepted(tables::detect_ruled_tables(items, lines, page, true, true), in_table);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!in_table[i]) continue;
    items[i].underline = false;
    items[i].strikethrough = false;
  }
}

std::expected<ExtractionResult, PdfError> extract_pages(const object::Document& document,
                                                        const PageFilter& filter, InterpretOptions options,
                                                        const std::set<std::uint32_t>* targets,
                                                        bool normalise_origin,
                                                        const fonts::DocumentFonts* document_fonts) {
  ExtractionResult result;
  Extraction& ex = result.extraction;
  FontCache fonts;
  ResourceCache shared;
  const std::vector<object::ObjectId> pages = document.pages();
  std::map<std::uint32_t, std::vector<Box>> widgets;
  std::map<std::uint32_t, float> text_sizes;
  std::uint64_t spent = 0;
  ContentBudget content;
  // Pages drawn from the same streams share one parsing of them.
  ContentCache parsed;
  FormParses form_parses;
  {
    // A counting pass ahead of the main loop, under the same filter, finds content that more than
    // one page uses. The key keeps order and repeats, as they change what is drawn; stream_uses
    // counts a stream once per page. With pages [5 6], [5 6] and [5 7], the key [5 6] has 2 uses,
    // stream 5 has 3 and stream 6 has 2; stream 7 and key [5 7] get no entry.
    std::map<std::vector<object::ObjectId>, std::size_t> uses;
    std::map<object::ObjectId, std::size_t> stream_uses;
    for (std::size_t index = 0; index < pages.size(); ++index) {
      if (!passes(filter, static_cast<std::uint32_t>(index + 1))) continue;
      auto key = content_key(document.object(pages[index]));
      std::vector<object::ObjectId> ids = key;
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      for (const object::ObjectId id : ids) ++stream_uses[id];
      if (!key.empty()) ++uses[std::move(key)];
    }
    for (auto& [key, n] : uses) {
      if (n > 1) parsed.entries.emplace(key, std::pair{n, nullptr});
    }
    for (auto& [id, n] : stream_uses) {
      if (n > 1) parsed.stream_uses.emplace(id, n);
    }
  }
  for (std::size_t index = 0; index < pages.size(); ++index) {
    const auto number = static_cast<std::uint32_t>(index + 1);
    if (!passes(filter, number)) continue;
    // Tested before a page starts, so the page that passes the limit is still finished and the
    // selected ones after it are skipped.
    if (spent > kMaxDocumentOperations) {
      // Each skipped page gets its own LimitHit, but only the first one logs: after that the last
      // hit is already this limit.
      if (ex.limit_hits.empty() || ex.limit_hits.back().limit != kDocumentOperationsLimit) {
        warn(fmt::format("page {}: stopping extraction — the document exceeds {} operations", number,
                         kMaxDocumentOperations));
      }
      ex.limit_hits.push_back(LimitHit{
          number, kDocumentOperationsLimit,
          fmt::format("page {}: the document exceeds {} operations", number, kMaxDocumentOperations)});
      continue;
    }
    const object::Object page = document.object(pages[index]);
    // The expansion budget starts afresh on each page, while the content budget and form parses it
    // points to last for the whole call.
    ExpansionBudget budget;
    budget.content = &content;
    budget.form_parses = &form_parses;
    auto run =
        interpret_page(document, page, number, options, fonts, budget, document_fonts, &shared, &parsed);
    if (!run) {
      // Without `targets` a failure on any selected page ends the extraction and gives up the
      // pages already done.
      if (targets == nullptr || targets->contains(number)) return std::unexpected(std::move(run.error()));
      debug(fmt::format("page {}: skipping context-only extraction error: {}", number, display(run.error())));
      continue;
    }
    spent += run->operations;
    if (run->limit) ex.limit_hits.push_back(std::move(*run->limit));
    if (run->form_limit) ex.limit_hits.push_back(std::move(*run->form_limit));
    if (!run->widget_rects.empty()) widgets[number] = std::move(run->widget_rects);
    text_sizes[number] = run->text_size;
    const std::uint32_t code = run->rotation;
    if (code != 0) result.page_rotations[number] = code;
    const PageBox box = page_box(page);
    bool clipped = false;
    Area frame{};
    if (box) {
      // The items are already in the turned frame, so the page box is turned to match before the
      // two are compared. A page without a box is not clipped.
      frame = turn_box(box->x0, box->y0, box->x1 - box->x0, box->y1 - box->y0, code);
      clipped = clip_off_page(*run, frame);
    }
    if (run->light_text_on_unknown_paint) ex.unknown_paint_pages.insert(number);
    if (run->damaged_text) ex.damaged_pages.insert(number);
    if (run->gid_encoded) {
      ex.gid_pages.insert(number);
    } else if (run->unreadable_glyphs >= kUnreadableWord) {
      ex.unreadable_pages.insert(number);
    }
    for (const FontUsage& u : run->font_usage) {
      if (u.font < run->usage_fonts.size())
        add_saturating(result.font_glyph_counts[run->usage_fonts[u.font]], u.counters);
    }
    debug(fmt::format("page {}: {} text items, {} rects, {} lines{}", number, run->items.size(),
                      run->rectangles.size(), run->segments.size(),
                      run->gid_encoded ? " [gid-encoded fonts]" : ""));
    // 0.1 is the answer for nothing found, so only larger, measured gaps are stored. The repair
    // also rewrites item texts, so the table detectors below see the joined words.
    if (const float gap = repair_letter_spaced_items(run->items); gap > 0.1f)
      result.gap_factors[number] = gap;
    clear_decorations_in_tables(run->items, run->rectangles, run->segments, number);
    const float ox0 = box ? box->x0 : 0;
    const float oy0 = box ? box->y0 : 0;
    float dx = 0, dy = 0;
    // Moves the turned box so that it touches the origin. A box (10, 20)-(110, 220) under code 1
    // turns to (20, -110)-(220, -10); dx = -20 and dy = 10 make it (0, -100)-(200, 0).
    if (normalise_origin) {
      if (code == 0) {
        dx = -ox0;
        dy = -oy0;
      } else if (code == 1) {
        dx = -oy0;
        dy = ox0;
      } else {
        dx = oy0;
        dy = -ox0;
      }
    }
    if (box) ex.page_spans[number] = {frame.x0 + dx, frame.x1 + dx};
    for (TextItem& item : run->items) {
      item.x += dx;
      item.y += dy;
      ex.items.push_back(std::move(item));
    }
    for (const PageRect& r : run->rectangles) {
      ex.rects.push_back(Rect{std::min(r.x, r.x + r.width) + dx, std::min(r.y, r.y + r.height) + dy,
                              std::max(r.x, r.x + r.width) + dx, std::max(r.y, r.y + r.height) + dy, r.page});
    }
    // A turned page's items are turned after their spaces were seen.
    if (code == 0) {
      for (const PageRect& r : run->painted_spaces)
        ex.painted_spaces.push_back(Rect{r.x + dx, r.y + dy, r.x + r.width + dx, r.y + dy, r.page});
    }
    for (const Segment& s : run->segments) {
      ex.lines.push_back(LineSegment{s.x0 + dx, s.y0 + dy, s.x1 + dx, s.y1 + dy, s.page});
    }
    for (TextItem& link : link_items(page, number, code)) {
      // `frame` has no shift in it, so the test comes before dx and dy are added. Links are
      // dropped only where the page's text was clipped too.
      if (clipped && !inside(frame, link.x + link.width / 2, link.y + link.height / 2)) continue;
      link.x += dx;
      link.y += dy;
      // Links follow their page's own items, which keeps ex.items in page order; form_field_items
      // relies on that.
      ex.items.push_back(std::move(link));
    }
  }
  form_field_items(document, pages, filter, normalise_origin, widgets, text_sizes, result);
  return result;
}

std::expected<Extraction, PdfError> extract_text_items(const object::Document& document,
                                                       const FontTable& fonts, const PageFilter& filter,
                                                       ExtractSwitches switches,
                                                       const std::set<std::uint32_t>* pages) {
  // The count is clamped before the cast: 65536 would otherwise wrap to 0 in 16 bits.
  const auto options =
      InterpretOptions::make(static_cast<std::uint16_t>(std::min<std::uint32_t>(switches.count, 65535)),
                             switches.include_invisible_text, false, true);
  // The cast gives null when `fonts` is some other FontTable, and extract_pages then gets no
  // document fonts, as by default. Coordinates keep the page's own origin here.
  auto result = extract_pages(document, filter, options, pages, false,
                              dynamic_cast<const fonts::DocumentFonts*>(&fonts));
  if (!result) return std::unexpected(std::move(result.error()));
  result->extraction.font_counters.assign(result->font_glyph_counts.begin(), result->font_glyph_counts.end());
  result->extraction.line_values = std::move(result->gap_factors);  // the writer's per-page line values
  // Returning a member would copy it without the explicit move.
  return std::move(result->extraction);
}

}  // namespace pagesift::extractor
