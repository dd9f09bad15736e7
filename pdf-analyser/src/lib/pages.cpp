// Chosen pages analysed one by one: is the page's own text usable, or does it
// need OCR, and why.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "base/log.h"
#include "detector/text_quality.h"
#include "fonts/fonts.h"
#include "lib/page_index.h"
#include "lib/pipeline.h"
#include "lib/text_stats.h"

namespace pagesift {
namespace {

// Page number of a 0-based index; the largest index has no page number of
// its own and stays at the largest value instead of wrapping to 0.
std::uint32_t page_number(std::uint32_t index) { return index == UINT32_MAX ? UINT32_MAX : index + 1; }

// The test that judges a page's Markdown garbled, or null.
const char* markdown_garbled_reason(const std::string& markdown) {
  // The first test that matches gives the reason, so the order decides which one is reported for
  // text that fails several.
  if (text_looks_garbled(markdown)) return "letters and digits below half";
  if (has_latin1_debris(markdown)) return "Latin-1 debris";
  // A single such character anywhere in the page is enough.
  if (markdown.find("\xEF\xBF\xBD") != std::string::npos) return "replacement character";
  if (looks_like_dollar_garbage(markdown)) return "dollar garbage";
  TextStats stats;
  stats.add_text(markdown);
  return stats.garbled_reason();
}

}  // namespace

// Rescales invisible text (render mode 3) of the given pages in place. It works through pointers
// into `items`, so the list must not grow or shrink meanwhile. Items on other pages, in other
// render modes or without a positive size stay as they are.
void fit_text_layer_sizes(std::vector<TextItem>& items, const std::set<std::uint32_t>& pages) {
  std::map<std::uint32_t, std::vector<TextItem*>> by_page;
  for (auto& item : items) {
    if (pages.contains(item.page) && item.render_mode == 3 && item.font_size > 0)
      by_page[item.page].push_back(&item);
  }
  for (auto& [page, list] : by_page) {
    // A recogniser that sets its whole layer in a bold face shows no emphasis.
    if (std::all_of(list.begin(), list.end(), [](const TextItem* item) { return item->bold; }))
      for (TextItem* item : list) item->bold = false;
    std::vector<float> baselines;
    std::map<long, std::size_t> sizes;
    for (const TextItem* item : list) {
      baselines.push_back(item->y);
      // Sizes are grouped in tenths, so 11.96 and 12.04 both count under 120. Each is weighted by
      // its bytes of text, with 1 for an empty item so that it still counts.
      sizes[std::lround(item->font_size * 10.0f)] += std::max<std::size_t>(item->text.size(), 1);
    }
    std::sort(baselines.begin(), baselines.end(), std::greater<>());
    std::vector<float> pitches;
    for (std::size_t i = 0; i + 1 < baselines.size(); ++i) {
      const float d = baselines[i] - baselines[i + 1];
      // Smaller steps are items on the same line: baselines 700, 700, 686 and 672 give the pitches
      // 14 and 14, not 0.
      if (d > 1.0f) pitches.push_back(d);
    }
    // One gap is too little to judge by; the sizes then stay, though the bold flags above may
    // already be cleared.
    if (pitches.size() < 2) continue;
    std::sort(pitches.begin(), pitches.end());
    // The middle value, the upper one for an even count, keeps paragraph gaps from counting as the
    // pitch: 12, 14, 14, 28 gives 14.
    const float pitch = pitches[pitches.size() / 2];
    long dominant = 0;
    std::size_t weight = 0;
    for (const auto& [k, w] : sizes) {
      // Keys come in ascending order and a tie does not replace, so of two equally heavy sizes the
      // smaller wins.
      if (w > weight) {
        weight = w;
        dominant = k;
      }
    }
    // Recognisers size the invisible glyphs to the whole line box, so the
    // size can exceed the line pitch, and a blank line between paragraphs
    // is no wider than a line of such type. Typeset body text stands about
    // 1.2 sizes apart: the layer's sizes are brought to that ratio, each
    // keeping its proportion to the others.
    const float size = static_cast<float>(dominant) / 10.0f;
    const float fitted = pitch / 1.2f;
    // Sizes shrink but never grow. With pitch 14.4 the fitted size is 12: a dominant size of 18 is
    // scaled by 2/3, one of 10 is left alone.
    if (!(size > 0) || !(fitted < size)) continue;
    const float factor = fitted / size;
    for (TextItem* item : list) {
      item->font_size *= factor;
      item->height *= factor;
    }
  }
}

// Replaces what `into` holds on `pages` with the content of `layer`, which is used up. Sizes are
// fitted first, while the layer's items are still a list of their own.
void take_text_layers(Extraction& into, Extraction layer, const std::set<std::uint32_t>& pages) {
  fit_text_layer_sizes(layer.items, pages);
  const auto on = [&](const auto& v) { return pages.contains(v.page); };
  const auto by_page = [](const auto& a, const auto& b) { return a.page < b.page; };
  const auto off = [&](const auto& v) { return !pages.contains(v.page); };
  // The old entries go first; otherwise text found by both extractions would stand twice on the
  // page.
  std::erase_if(into.items, on);
  std::erase_if(into.rects, on);
  std::erase_if(into.lines, on);
  // Only the layer pages are taken, whatever else the extraction gave.
  std::erase_if(layer.items, off);
  std::erase_if(layer.rects, off);
  std::erase_if(layer.lines, off);
  into.items.insert(into.items.end(), std::make_move_iterator(layer.items.begin()),
                    std::make_move_iterator(layer.items.end()));
  into.rects.insert(into.rects.end(), layer.rects.begin(), layer.rects.end());
  into.lines.insert(into.lines.end(), layer.lines.begin(), layer.lines.end());
  // Appending put the layer pages at the end. A stable sort by page brings them back into place
  // and keeps the reading order within each page.
  std::stable_sort(into.items.begin(), into.items.end(), by_page);
  std::stable_sort(into.rects.begin(), into.rects.end(), by_page);
  std::stable_sort(into.lines.begin(), into.lines.end(), by_page);
  // Cleared even where the layer brings nothing new, so that no value of the replaced content
  // survives.
  for (std::uint32_t p : pages) {
    into.gid_pages.erase(p);
    into.line_values.erase(p);
  }
  for (std::uint32_t p : layer.gid_pages) {
    if (pages.contains(p)) into.gid_pages.insert(p);
  }
  for (const auto& [p, v] : layer.line_values) {
    if (pages.contains(p)) into.line_values[p] = v;
  }
  // Spans already known are kept; the layer fills in just the pages that have none.
  for (const auto& [p, v] : layer.page_spans) into.page_spans.try_emplace(p, v);
  for (const LimitHit& hit : layer.limit_hits) {
    if (pages.contains(hit.page)) into.limit_hits.push_back(hit);
  }
}

// Picks the candidate pages whose hidden text is the text of a scanned image. Such a page needs an
// image, hidden text that lies almost wholly over it, and visible text made up of stamps alone.
std::set<std::uint32_t> layers_under_stamps(const std::vector<TextItem>& visible,
                                            const std::vector<TextItem>& layer,
                                            const std::set<std::uint32_t>& candidates) {
  constexpr std::size_t kStampChars = 120;  // a stamp's run is no longer
  constexpr float kMarginShare = 0.15f;     // of the image's height or width: its margin
  const auto is_text = [](const TextItem& it) {
    // Non-finite positions are kept out because they would spoil the boxes and comparisons below.
    return it.kind == ItemKind::Text && !is_blank(it.text) && std::isfinite(it.x) && std::isfinite(it.y) &&
           std::isfinite(it.width) && std::isfinite(it.height);
  };
  // Runs seen on every page of the document: a stamp's words, its digits aside.
  const auto key = [](const std::string& text) {
    // "Page 3 of 12" and "Page 4 of 12" both become "Pageof", so a running number does not hide a
    // repeated stamp. A run of digits alone gives an empty key, which on_every_page refuses.
    std::string k;
    for (char c : text)
      if (!std::isdigit(static_cast<unsigned char>(c)) && !std::isspace(static_cast<unsigned char>(c)))
        k += c;
    return k;
  };
  // Pages without visible text get no entry, so "every page" below means each page that has some
  // in `visible`.
  std::map<std::uint32_t, std::set<std::string>> runs;
  for (const auto& it : visible) {
    if (is_text(it)) runs[it.page].insert(key(it.text));
  }
  const auto on_every_page = [&](const std::string& text) {
    // With a single page any run would be on every page, which proves nothing.
    if (runs.size() < 2) return false;
    const std::string k = key(text);
    return !k.empty() &&
           std::all_of(runs.begin(), runs.end(), [&](const auto& r) { return r.second.contains(k); });
  };
  struct Box {
    // Starts inside out, so the first box added sets all four edges.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(float a0, float b0, float a1, float b1) {
      x0 = std::min(x0, a0), y0 = std::min(y0, b0), x1 = std::max(x1, a1), y1 = std::max(y1, b1);
    }
  };
  std::set<std::uint32_t> out;
  for (std::uint32_t p : candidates) {
    // The page's largest image.
    std::optional<Box> image;
    float area = 0;
    for (const auto& it : visible) {
      // Width and height may be negative, hence the absolute area. An image without area is never
      // chosen, and of equal ones the first stays.
      if (it.page != p || it.kind != ItemKind::Image || !(std::fabs(it.width * it.height) > area)) continue;
      area = std::fabs(it.width * it.height);
      image = Box{};
      image->add(std::min(it.x, it.x + it.width), std::min(it.y, it.y + it.height),
                 std::max(it.x, it.x + it.width), std::max(it.y, it.y + it.height));
    }
    if (!image) continue;
    Box hidden;
    std::size_t hidden_items = 0, over_image = 0;
    for (const auto& it : layer) {
      // In PDF, mode 3 paints nothing and mode 7 just adds the glyphs to the clipping path, so
      // neither shows.
      if (it.page != p || !is_text(it) || (it.render_mode != 3 && it.render_mode != 7)) continue;
      ++hidden_items;
      const float cx = it.x + it.width * 0.5f, cy = it.y;
      // An item counts by the middle of its baseline, with two units of slack around the image.
      over_image += cx >= image->x0 - 2 && cx <= image->x1 + 2 && cy >= image->y0 - 2 && cy <= image->y1 + 2;
      hidden.add(it.x, it.y, it.x + it.width, it.y + std::max(it.font_size, 0.0f));
    }
    // Nine tenths in whole numbers: 18 of 20 items over the image pass, 17 do not.
    if (hidden_items == 0 || 10 * over_image < 9 * hidden_items) continue;
    // On an image 600 wide and 800 high the margins are 90 at the sides and 120 at top and bottom.
    const float mx = kMarginShare * (image->x1 - image->x0), my = kMarginShare * (image->y1 - image->y0);
    bool stamps = false, only_stamps = true;
    for (const auto& it : visible) {
      if (it.page != p || !is_text(it)) continue;
      stamps = true;
      // The run's box, turned with it (a stamp up the page's edge).
      const float w = std::max(it.width, 0.0f), h = std::max(it.font_size, 0.0f);
      float x0 = it.x, x1 = it.x + w, y0 = it.y, y1 = it.y + h;
      // The second fmod follows an added full turn, so negative angles land in range too: -90
      // becomes 270.
      const float turn = std::fmod(std::fmod(it.rotation, 360.0f) + 360.0f, 360.0f);
      // A quarter turn makes the run climb from its origin with its height to the left: origin
      // (30, 100), width 200 and size 10 give x 20 to 30 and y 100 to 300.
      if (turn > 45 && turn <= 135) {
        x0 = it.x - h, x1 = it.x, y0 = it.y, y1 = it.y + w;
      } else if (turn > 135 && turn <= 225) {
        x0 = it.x - w, x1 = it.x, y0 = it.y - h, y1 = it.y;
      } else if (turn > 225 && turn <= 315) {
        x0 = it.x, x1 = it.x + h, y0 = it.y - w, y1 = it.y;
      }
      // Clear of the hidden text on at least one side; touching edges still count as clear.
      const bool beside = y1 <= hidden.y0 || y0 >= hidden.y1 || x1 <= hidden.x0 || x0 >= hidden.x1;
      const bool margin =
          y1 <= image->y0 + my || y0 >= image->y1 - my || x1 <= image->x0 + mx || x0 >= image->x1 - mx;
      // Counts characters rather than bytes by passing over UTF-8 continuation bytes, so accented
      // stamps are not measured as longer.
      const auto chars = std::count_if(it.text.begin(), it.text.end(),
                                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
      // A short run is a stamp by its place, beside the layer and within the margin, or by being
      // repeated throughout the document wherever it stands.
      const bool stamp =
          static_cast<std::size_t>(chars) <= kStampChars && ((beside && margin) || on_every_page(it.text));
      if (!stamp) {
        only_stamps = false;
        break;
      }
    }
    // A page without any visible text is not added here, since there is no stamp to judge by.
    if (stamps && only_stamps) out.insert(p);
  }
  return out;
}

// Gives one result per requested 0-based index, in request order and with repeats. Loading or
// extraction failures end the whole call, while an index outside the document only yields an entry
// of its own. Text layers are merged before garbling, layout and Markdown are judged, so those
// steps see the text that will be returned.
std::expected<PagesResult, PdfError> process_pdf_pages_with_services(
    std::span<const std::uint8_t> bytes, std::optional<std::vector<std::uint32_t>> page_indices,
    Services& s) {
  if (auto ok = check_pdf_bytes(bytes); !ok) return std::unexpected(std::move(ok.error()));
  auto loaded = load_document(object::SharedBytes::borrowed(std::string_view(
                                  reinterpret_cast<const char*>(bytes.data()), bytes.size())),
                              std::nullopt);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  const object::Document& doc = loaded->document;
  const std::uint32_t page_count = loaded->page_count;

  std::vector<std::uint32_t> requested;
  if (page_indices) {
    requested = std::move(*page_indices);
  } else {
    for (std::uint32_t i = 0; i < page_count; ++i) requested.push_back(i);
  }

  const auto fonts = s.build_font_table(doc);
  std::set<std::uint32_t> page_set;
  for (std::uint32_t i : requested) {
    // The largest index would wrap to page 0; it is answered later as out of range.
    if (i != UINT32_MAX) page_set.insert(i + 1);
  }
  const auto pages = doc.pages();
  std::map<std::uint32_t, PageScan> scans;
  std::set<std::uint32_t> layer_pages;
  for (std::uint32_t p : page_set) {
    if (p > page_count || p > pages.size()) continue;
    const PageScan& scan = scans[p] = s.scan_page_resources(doc, pages[p - 1]);
    if (scan.invisible_text_layer) layer_pages.insert(p);
  }
  auto extracted = s.extract_text_items(doc, *fonts, std::nullopt, ExtractSwitches{600, false, false},
                                        page_set.empty() ? nullptr : &page_set);
  if (!extracted) return std::unexpected(std::move(extracted.error()));
  Extraction& ex = *extracted;
  // Hidden text over the image of a page whose live text is only stamps is
  // the page's layer, however many stamps there are.
  std::set<std::uint32_t> stamped;
  for (const auto& [p, scan] : scans) {
    // Pages with a known layer are read below in any case; the rest need the stamp test before
    // their hidden text is trusted.
    if (scan.hidden_text_left_out && !layer_pages.contains(p)) stamped.insert(p);
  }
  if (!stamped.empty()) {
    auto layer =
        s.extract_text_items(doc, *fonts, PageFilter(stamped), ExtractSwitches{600, true, false}, &stamped);
    if (!layer) return std::unexpected(std::move(layer.error()));
    // The scan record is changed along with the set: further down the page then counts as having a
    // layer and is not listed as having hidden text left out.
    for (std::uint32_t p : layers_under_stamps(ex.items, layer->items, stamped)) {
      layer_pages.insert(p);
      scans[p].invisible_text_layer = true;
      scans[p].hidden_text_left_out = false;
    }
  }
  // One extraction covers the layers known from the scan and those just found under stamps.
  if (!layer_pages.empty()) {
    auto layer = s.extract_text_items(doc, *fonts, PageFilter(layer_pages), ExtractSwitches{600, true, false},
                                      &layer_pages);
    if (!layer) return std::unexpected(std::move(layer.error()));
    take_text_layers(ex, std::move(*layer), layer_pages);
  }

  // The first limit that cut each page's content short.
  std::map<std::uint32_t, std::string_view> limited;
  // try_emplace ignores later hits, so each page keeps the first in list order.
  for (const LimitHit& hit : ex.limit_hits) limited.try_emplace(hit.page, hit.limit);
  GarbledPages garbled = detect_garbled_pages(ex.items);
  // The second run replaces the first result entirely, this time knowing the fonts whose text is
  // corroborated. It is made only when letter statistics raised the flag.
  if (flagged_by_letter_statistics(garbled))
    garbled = detect_garbled_pages(ex.items, fonts::fonts_with_corroborated_text(doc));
  // Garbled runs of a page whose other text reads are left out of it.
  if (!garbled.left_out.empty()) {
    // The indices refer to the unshortened list, so the items are marked first and dropped in one
    // go; erasing one by one would shift the rest.
    std::vector<bool> out(ex.items.size(), false);
    for (std::size_t i : garbled.left_out) {
      if (i < out.size()) out[i] = true;
    }
    std::vector<TextItem> items;
    items.reserve(ex.items.size());
    for (std::size_t i = 0; i < ex.items.size(); ++i) {
      if (!out[i]) items.push_back(std::move(ex.items[i]));
    }
    ex.items = std::move(items);
  }
  // Works on a copy, because ex.items with its page numbers still in place is needed for the table
  // detection below.
  LayoutInfo info = s.collect_page_layout_info(ex.items, page_count);
  std::vector<TextItem> kept;
  // Marks belong to items by position, so both lists are cut to the shorter length.
  const std::size_t paired = std::min(info.items.size(), info.marks.size());
  kept.assign(std::make_move_iterator(info.items.begin()),
              std::make_move_iterator(info.items.begin() + static_cast<std::ptrdiff_t>(paired)));
  info.marks.resize(paired);

  const PageLineTables line_tables = s.detect_page_line_tables(ex.items, ex.rects, ex.lines);
  const LayoutComplexity layout =
      detect_layout_complexity(s, ex.items, kept, ex.rects, ex.lines, line_tables);
  // Measured over the whole document and handed to each conversion, so a page of small print is
  // not judged by its own type size.
  const float body = s.dominant_font_size(kept);

  const PageIndex kept_index = index_by_page(kept);
  const PageIndex rect_index = index_by_page(ex.rects);
  const PageIndex line_index = index_by_page(ex.lines);
  PagesResult result;
  PageFlags flags;
  for (std::uint32_t i : requested) {
    // Such a page is reported as needing OCR, with no text and no reason.
    if (i >= page_count) {
      result.pages.push_back(PageResult{i, {}, std::nullopt, true, {}});
      result.pages_needing_ocr.push_back(page_number(i));
      continue;
    }
    const std::uint32_t p = i + 1;
    std::vector<TextItem> items;
    std::vector<std::uint8_t> marks;
    // The marks index the kept list (page numbers already stripped).
    const std::size_t n = std::min(kept.size(), info.marks.size());
    if (const auto it = kept_index.find(p); it != kept_index.end()) {
      for (std::size_t k : it->second) {
        if (k >= n) break;
        items.push_back(kept[k]);
        marks.push_back(info.marks[k]);
      }
    }
    const std::vector<Rect> rects = page_entries(ex.rects, rect_index, p);
    const std::vector<LineSegment> lines = page_entries(ex.lines, line_index, p);
    const bool gid = ex.gid_pages.contains(p);
    const bool listed_garbled = std::binary_search(garbled.pages.begin(), garbled.pages.end(), p);

    bool scanned = false;
    bool invisible = false;
    bool vector_text = false;
    bool no_marks = false;
    if (const auto it = scans.find(p); it != scans.end()) {
      const PageScan& scan = it->second;
      // Under 10 text operators a template page counts as scanned outright. From 10 to 49 it also
      // takes fewer than two images, fewer than 10 letters and digits, and no decodable font: 30
      // operators, one image and 4 letters without such a font is scanned.
      scanned = scan.template_page &&
                (scan.text_ops < 10 || (scan.text_ops < 50 && scan.images < 2 && scan.letters_digits < 10 &&
                                        (!scan.decodable_fonts || scan.text_ops < 10)));
      invisible = scan.invisible_text_layer;
      vector_text = scan.vector_text;
      if (scan.hidden_text_left_out) result.pages_with_hidden_text.push_back(p);
      no_marks = scan.text_ops == 0 && scan.images == 0 && !scan.template_page;
    }
    // The marks go in by pointer and must match page_items index by index, which is why each
    // caller fills both lists together.
    const auto convert = [&](const std::vector<TextItem>& page_items, std::vector<std::uint8_t>& page_marks) {
      MarkdownOptions options;
      options.body_font_size = body;
      options.switches[13] = false;
      MarkdownContext context;
      context.layout_marks = &page_marks;
      context.page_count = page_count;
      return s.convert_to_markdown(page_items, options, rects, lines, context);
    };
    std::string markdown;
    bool is_garbled = false;
    const char* garbled_by = nullptr;
    // Pages already listed as garbled are not converted, so their Markdown stays empty unless live
    // text replaces it below.
    if (listed_garbled) {
      is_garbled = true;
      if (const auto it = garbled.reasons.find(p); it != garbled.reasons.end())
        garbled_by = garbled_reason_name(it->second);
    } else {
      markdown = convert(items, marks);
      // Empty output is not called garbled; the blank test below sends it to OCR instead.
      if (!markdown.empty()) {
        garbled_by = markdown_garbled_reason(markdown);
        is_garbled = garbled_by != nullptr;
      }
    }
    // A recogniser's layer that does not read leaves the page's live text
    // (a footer, a stamp) standing: that is read, and the layer left out.
    bool layer_left_out = false;
    if (is_garbled && invisible) {
      std::vector<TextItem> live;
      std::vector<std::uint8_t> live_marks;
      for (std::size_t k = 0; k < items.size(); ++k) {
        // Items and marks are skipped together to keep them paired.
        if (items[k].render_mode == 3) continue;
        live.push_back(items[k]);
        live_marks.push_back(marks[k]);
      }
      if (!live.empty()) {
        std::string text = convert(live, live_marks);
        if (!is_blank(text) && markdown_garbled_reason(text) == nullptr && !text_looks_garbled(text)) {
          // The page stays flagged as garbled, yet this text is returned for it: layer_left_out
          // overrides the grounds for OCR.
          markdown = std::move(text);
          layer_left_out = true;
        }
      }
    }
    if (is_garbled && ostrel::base::log_enabled()) {
      ostrel::base::log(ostrel::base::LogLevel::Debug, "pagesift",
                        fmt::format("page {}: suspected garbled text ({})", p,
                                    garbled_by != nullptr ? garbled_by : "garbled items"));
    }

    // The reason reported for a page is the front of its flag list, so the order of these calls
    // matters.
    if (invisible) add_page_flag(flags, p, "invisible_text_layer");
    if (is_garbled) add_page_flag(flags, p, "suspected_garbled_text");
    if (scanned) add_page_flag(flags, p, "scanned");
    if (vector_text) add_page_flag(flags, p, "vector_text");
    // A text layer over the scan was read as the page's text: the scan asks
    // for OCR only when the layer gave none.
    const bool needs_ocr = !layer_left_out && (is_garbled || vector_text || (scanned && !invisible) ||
                                               is_blank(markdown) || gid || text_looks_garbled(markdown));
    if (layer_left_out) result.pages_with_unread_layer.push_back(p);
    // Neither text nor an image: a page of drawings, with nothing to recognise.
    if (needs_ocr && no_marks && !gid && !flags.contains(p) && is_blank(markdown))
      add_page_flag(flags, p, "no_text");
    std::optional<std::string> reason;
    if (const auto it = flags.find(p); it != flags.end() && !it->second.empty()) reason = it->second.front();
    // A page a limit left without text is over that limit, not for OCR:
    // what it holds lay past the limit (text nested in forms too deep).
    if (const auto hit = limited.find(p); hit != limited.end()) {
      if (is_blank(markdown) && !gid) {
        result.pages_over_limit.push_back(PageOverLimit{p, hit->second});
        result.pages.push_back(PageResult{i, {}, std::move(reason), false, {}});
        continue;
      }
      // Some text was read before the limit, so the page is noted as partial and still gets the
      // usual verdict.
      result.parts_over_limit.push_back(PageOverLimit{p, hit->second});
    }
    if (needs_ocr) {
      // The live text of a page that waits for OCR for its image (a stamp
      // over a photo or a scan) is kept beside the verdict: a document with
      // no other text is read from it rather than refused.
      const bool keeps_live = scanned && !is_garbled && !vector_text && !gid && !is_blank(markdown) &&
                              !text_looks_garbled(markdown);
      result.pages.push_back(
          PageResult{i, {}, std::move(reason), true, keeps_live ? std::move(markdown) : std::string{}});
      result.pages_needing_ocr.push_back(p);
    } else {
      // A page that reads gives no reason, even if it carries flags; those still reach
      // page_diagnoses.
      result.pages.push_back(PageResult{i, std::move(markdown), std::nullopt, false, {}});
    }
  }
  result.page_diagnoses = diagnoses_from(flags);
  result.table_pages = layout.table_pages;
  result.multi_column_pages = layout.multi_column_pages;
  result.is_complex = layout.is_complex;
  return result;
}

std::expected<PagesResult, PdfError> process_pdf_pages(
    std::span<const std::uint8_t> bytes, std::optional<std::vector<std::uint32_t>> page_indices) {
  return process_pdf_pages_with_services(bytes, std::move(page_indices), default_services());
}

std::expected<PdfResult, PdfError> process_pdf_with_services(std::span<const std::uint8_t> bytes,
                                                             PdfOptions options, Services& services) {
  // Taken before the check and the loading, so the start time handed to the pipeline covers both.
  const Clock::time_point start = Clock::now();
  if (auto ok = check_pdf_bytes(bytes); !ok) return std::unexpected(std::move(ok.error()));
  std::optional<std::string_view> password;
  // This view points into `options`, which therefore must not be moved until load_document has
  // returned.
  if (options.password) password = *options.password;
  auto loaded = load_document(object::SharedBytes::borrowed(std::string_view(
                                  reinterpret_cast<const char*>(bytes.data()), bytes.size())),
                              password);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // Read before the call below, because arguments have no fixed order of evaluation and the count
  // could otherwise be read after the document was moved out.
  const std::uint32_t page_count = loaded->page_count;
  return run_pipeline(std::move(*loaded), page_count, std::move(options), start, services);
}

std::expected<PdfResult, PdfError> process_pdf_with_options(std::span<const std::uint8_t> bytes,
                                                            PdfOptions options) {
  return process_pdf_with_services(bytes, std::move(options), default_services());
}

std::expected<PdfResult, PdfError> process_pdf(std::span<const std::uint8_t> bytes) {
  return process_pdf_with_options(bytes, PdfOptions{});
}

}  // namespace pagesift
