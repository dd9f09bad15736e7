// The whole-document road: detection, extraction, structure, tables and
// Markdown, then the revision of the verdict when the text is garbage.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "base/log.h"
#include "detector/text_quality.h"
#include "fonts/fonts.h"
#include "lib/page_index.h"
#include "lib/pipeline.h"
#include "lib/text_stats.h"

namespace pagesift {
namespace {

using ostrel::base::LogLevel;

void debug(const std::string& message) { ostrel::base::log(LogLevel::Debug, "pagesift", message); }

template <class T>
void drop_pages(std::vector<T>& list, const std::set<std::uint32_t>& pages) {
  std::erase_if(list, [&](const T& v) { return pages.contains(v.page); });
}

std::vector<std::uint32_t> all_pages(std::uint32_t page_count) {
  std::vector<std::uint32_t> out;
  out.reserve(page_count);
  for (std::uint32_t p = 1; p <= page_count && p != 0; ++p) out.push_back(p);
  return out;
}

void append_missing(std::vector<std::uint32_t>& list, const auto& pages) {
  std::set<std::uint32_t> listed(list.begin(), list.end());
  for (std::uint32_t p : pages) {
    if (listed.insert(p).second) list.push_back(p);
  }
  std::sort(list.begin(), list.end());
}

std::uint64_t elapsed_ms(Clock::time_point start) {
  const auto d = Clock::now() - start;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// A limit that left a page without its text, when that page would otherwise
// go to OCR or the document would end without text: the failure is the limit.
std::optional<PdfError> limit_failure(const std::vector<LimitHit>& hits,
                                      const std::vector<std::uint32_t>& ocr_pages, bool no_text) {
  for (const LimitHit& hit : hits) {
    if (no_text || std::find(ocr_pages.begin(), ocr_pages.end(), hit.page) != ocr_pages.end())
      return PdfError::resource_limit(hit.limit, hit.detail);
  }
  return std::nullopt;
}

// Pages a limit kept from being read are listed as left out, not as OCR work.
void leave_out_over_limit(const std::vector<LimitHit>& hits, const PageFilter& filter,
                          std::vector<std::uint32_t>& ocr_pages, PdfResult& result) {
  std::map<std::uint32_t, std::string_view> over, parts;
  for (const LimitHit& hit : hits) {
    if (!passes(filter, hit.page)) continue;
    // Only what the page draws from elsewhere was lost: its own text was read.
    (hit.part_only ? parts : over).emplace(hit.page, hit.limit);
  }
  std::erase_if(parts, [&](const auto& entry) { return over.contains(entry.first); });
  std::erase_if(ocr_pages, [&](std::uint32_t p) { return over.contains(p) || parts.contains(p); });
  for (const auto& [page, limit] : over) result.pages_over_limit.push_back(PageOverLimit{page, limit});
  for (const auto& [page, limit] : parts) result.parts_over_limit.push_back(PageOverLimit{page, limit});
}

void copy_info(PdfResult& r, Detection& d) {
  r.title = std::move(d.title);
  r.author = std::move(d.author);
  r.subject = std::move(d.subject);
  r.keywords = std::move(d.keywords);
  r.creator = std::move(d.creator);
  r.producer = std::move(d.producer);
  r.creation_date = std::move(d.creation_date);
  r.modification_date = std::move(d.modification_date);
}

}  // namespace

std::expected<PdfResult, PdfError> run_pipeline(LoadedDocument loaded, std::uint32_t page_count,
                                                PdfOptions options, Clock::time_point start, Services& s) {
  const object::Document& doc = loaded.document;
  const bool logging = ostrel::base::log_enabled();
  const PageFilter& filter = options.page_filter;

  // 1. Detection.
  auto detected = s.detect_pdf_type(doc, page_count, options.detection_scan, options.min_text_ops,
                                    options.text_page_ratio);
  if (!detected) return std::unexpected(std::move(detected.error()));
  Detection detection = std::move(*detected);

  PdfResult result;
  result.page_count = page_count;
  for (const object::ObjectId id : doc.objects_over_limit())
    result.objects_over_limit.push_back(ObjectOverLimit{id.number, kObjectBytesLimit});
  for (const object::ObjectId id : doc.objects_over_value_limit())
    result.objects_over_limit.push_back(ObjectOverLimit{id.number, kObjectValuesLimit});
  std::stable_sort(result.objects_over_limit.begin(), result.objects_over_limit.end(),
                   [](const ObjectOverLimit& a, const ObjectOverLimit& b) { return a.object < b.object; });
  result.pdf_type = detection.pdf_type;
  result.confidence = detection.confidence;

  // 2. Nothing to extract.
  if (options.mode == ProcessMode::DetectOnly || detection.pdf_type == PdfType::Scanned ||
      detection.pdf_type == PdfType::ImageBased) {
    if (options.mode != ProcessMode::DetectOnly) {
      leave_out_over_limit(detection.limit_hits, filter, detection.pages_needing_ocr, result);
      if (detection.pages_needing_ocr.empty()) {
        if (auto failure = limit_failure(detection.limit_hits, {}, true))
          return std::unexpected(std::move(*failure));
      }
    }
    result.pages_needing_ocr = std::move(detection.pages_needing_ocr);
    result.page_diagnoses = diagnoses_from(detection.flags);
    copy_info(result, detection);
    result.processing_time_ms = elapsed_ms(start);
    return result;
  }

  // 3. Extraction.
  const auto fonts = s.build_font_table(doc);
  const auto extract = [&](bool invisible) {
    return s.extract_text_items(doc, *fonts, filter, ExtractSwitches{600, invisible, true}, nullptr);
  };
  Extraction extraction;
  bool hidden_read = false;  // the extraction holds the hidden text of every page
  std::set<std::uint32_t> layers;
  for (const auto& [page, list] : detection.flags) {
    if (passes(filter, page) && std::find(list.begin(), list.end(), "invisible_text_layer") != list.end())
      layers.insert(page);
  }
  {
    auto first = extract(false);
    if (detection.pdf_type == PdfType::TextBased) {
      if (!first) return std::unexpected(std::move(first.error()));
      extraction = std::move(*first);
    } else {
      bool retry = !first;
      if (first) {
        std::string sample;
        std::size_t taken = 0;
        for (const auto& item : first->items) {
          if (taken == 200) break;
          if (!passes(filter, item.page)) continue;
          sample += item.text;
          ++taken;
        }
        retry = text_looks_garbled(sample) || is_blank(sample);
        if (!retry) extraction = std::move(*first);
      }
      if (retry) {
        auto second = extract(true);
        if (second) {
          hidden_read = true;
          extraction = std::move(*second);
          fit_text_layer_sizes(extraction.items, layers);
        }
      } else {
        if (!layers.empty()) {
          auto layer = s.extract_text_items(doc, *fonts, PageFilter(layers), ExtractSwitches{600, true, true},
                                            &layers);
          if (layer) take_text_layers(extraction, std::move(*layer), layers);
        }
      }
    }
  }

  // Hidden text over the image of a page whose live text is only stamps is
  // the page's layer, however many stamps there are.
  if (!hidden_read) {
    std::set<std::uint32_t> stamped;
    for (std::uint32_t p : detection.pages_with_hidden_text) {
      if (passes(filter, p) && !layers.contains(p)) stamped.insert(p);
    }
    if (!stamped.empty()) {
      auto layer =
          s.extract_text_items(doc, *fonts, PageFilter(stamped), ExtractSwitches{600, true, true}, &stamped);
      if (layer) {
        const std::set<std::uint32_t> taken = layers_under_stamps(extraction.items, layer->items, stamped);
        if (!taken.empty()) {
          take_text_layers(extraction, std::move(*layer), taken);
          layers.insert(taken.begin(), taken.end());
          for (std::uint32_t p : taken) add_page_flag(detection.flags, p, "invisible_text_layer");
        }
      }
    }
  }

  PageFlags flags;
  // 4. Garbage on the pages the detector sent to OCR.
  if (detection.pdf_type == PdfType::TextBased && !detection.pages_needing_ocr.empty()) {
    std::set<std::uint32_t> garbage;
    const PageIndex by_page = index_by_page(extraction.items);
    for (std::uint32_t p : detection.pages_needing_ocr) {
      if (!passes(filter, p)) continue;
      std::string text;
      if (const auto it = by_page.find(p); it != by_page.end()) {
        for (std::size_t i : it->second) text += extraction.items[i].text;
      }
      if (string_is_garbled(text)) garbage.insert(p);
    }
    if (!garbage.empty()) {
      if (logging) debug(fmt::format("suppressing garbage text from OCR-flagged pages: {}", garbage));
      for (std::uint32_t p : garbage) add_page_flag(flags, p, "suspected_garbled_text");
      drop_pages(extraction.items, garbage);
      drop_pages(extraction.rects, garbage);
      drop_pages(extraction.lines, garbage);
    }
  }

  // Outlined text beside the words read is left out of its page, as text.
  for (std::uint32_t p : detection.pages_with_outlined_text) extraction.unreadable_pages.insert(p);

  // 5. Page filter.
  std::erase_if(extraction.rects, [&](const Rect& r) { return !passes(filter, r.page); });
  std::erase_if(extraction.lines, [&](const LineSegment& l) { return !passes(filter, l.page); });
  std::erase_if(extraction.gid_pages, [&](std::uint32_t p) { return !passes(filter, p); });
  std::erase_if(extraction.unreadable_pages, [&](std::uint32_t p) { return !passes(filter, p); });

  // 6. Structure tree.
  std::optional<std::vector<structure_tree::StructElement>> elements =
      structure_tree::load_structure_tree(doc);
  std::optional<structure_tree::McidRoleMap> roles;
  std::vector<structure_tree::StructTable> tagged_tables;
  if (elements) {
    const auto pages = doc.pages();
    roles = structure_tree::mcid_roles_by_page(*elements, pages);
    tagged_tables = structure_tree::collect_tagged_tables(*elements, pages);
    if (roles->empty()) {
      roles.reset();
    } else if (logging) {
      debug(fmt::format("structure tree: {} pages with MCID roles, {} total MCIDs, {} tagged tables",
                        roles->size(), structure_tree::count_mcids(*elements), tagged_tables.size()));
    }
  }

  const structure_tree::PageOutline outline = structure_tree::load_outline(doc);

  // 7. Items for layout (kept) and as extracted (plain).
  // Both lists are the whole document's: each is narrowed in place and
  // moved, never copied.
  LayoutInfo info = s.collect_page_layout_info(extraction.items, page_count);
  std::vector<TextItem> kept = std::move(info.items);
  std::vector<std::uint8_t> marks = std::move(info.marks);
  {
    const std::size_t paired = std::min(kept.size(), marks.size());
    std::size_t w = 0;
    for (std::size_t i = 0; i < paired; ++i) {
      if (!passes(filter, kept[i].page)) continue;
      if (w != i) {
        kept[w] = std::move(kept[i]);
        marks[w] = marks[i];
      }
      ++w;
    }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(w), kept.end());
    marks.resize(w);
  }
  std::vector<TextItem> plain = std::move(extraction.items);  // not read again
  std::erase_if(plain, [&](const TextItem& item) { return !passes(filter, item.page); });
  extraction.items = {};

  // 8. Garbled pages.
  GarbledPages garbled = detect_garbled_pages(kept);
  // Letters that the file's own encodings bear out are not outvoted by
  // their frequencies: the fonts are looked at only when those flagged a page.
  if (flagged_by_letter_statistics(garbled))
    garbled = detect_garbled_pages(kept, fonts::fonts_with_corroborated_text(doc));
  if (logging) {
    for (const auto& [page, reason] : garbled.reasons)
      debug(fmt::format("page {}: suspected garbled text ({})", page, garbled_reason_name(reason)));
  }
  merge_page_flags(flags, std::move(garbled.flags));
  // Garbled runs of a page whose other text reads are left out of it.
  if (!garbled.left_out.empty()) {
    if (logging) debug(fmt::format("garbled runs left out of pages {}", garbled.partly_garbled));
    std::vector<bool> out(kept.size(), false);
    for (std::size_t i : garbled.left_out) {
      if (i < out.size()) out[i] = true;
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (out[i]) continue;
      if (w != i) {
        kept[w] = std::move(kept[i]);
        marks[w] = marks[i];
      }
      ++w;
    }
    kept.resize(w);
    marks.resize(w);
    extraction.unreadable_pages.insert(garbled.partly_garbled.begin(), garbled.partly_garbled.end());
  }

  // 9. Tables and columns.
  const PageLineTables line_tables = s.detect_page_line_tables(kept, extraction.rects, extraction.lines);
  result.layout = detect_layout_complexity(s, kept, plain, extraction.rects, extraction.lines, line_tables);
  // All that is asked of the plain list later; it goes before the Markdown
  // is written, which holds the kept list's text once more.
  std::set<std::uint32_t> pages_read;
  for (const auto& item : plain) {
    if (item.kind == ItemKind::Text && !is_blank(item.text)) pages_read.insert(item.page);
  }
  plain = {};

  // 10. Markdown.
  std::optional<std::string> markdown;
  if (options.mode != ProcessMode::Analyze) {
    MarkdownContext context;
    context.elements = elements ? &*elements : nullptr;
    context.tagged_tables = &tagged_tables;
    context.mcid_roles = roles ? &*roles : nullptr;
    context.outline = &outline;
    context.layout_marks = &marks;
    context.line_tables = &line_tables;
    context.page_count = page_count;
    context.line_values = &extraction.line_values;
    context.page_spans = &extraction.page_spans;
    context.painted_spaces = &extraction.painted_spaces;
    // Text layers are read apart from the typeset pages: their sizes and line
    // pitch come from a recogniser and must not change how the typeset pages
    // are read. Each run of pages of one kind is converted on its own.
    std::set<std::uint32_t> kept_pages;
    for (const auto& item : kept) kept_pages.insert(item.page);
    std::vector<std::pair<std::uint32_t, bool>> runs;  // first page, text layer
    for (std::uint32_t p : kept_pages) {
      const bool layer = layers.contains(p);
      if (runs.empty() || runs.back().second != layer) runs.emplace_back(p, layer);
    }
    if (runs.size() < 2) {
      markdown = s.convert_to_markdown(std::move(kept), options.markdown, extraction.rects, extraction.lines,
                                       context);
    } else {
      std::vector<std::uint32_t> firsts;
      for (const auto& run : runs) firsts.push_back(run.first);
      std::vector<std::vector<TextItem>> parts(runs.size());
      std::vector<std::vector<std::uint8_t>> part_marks(runs.size());
      for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto r = static_cast<std::size_t>(std::upper_bound(firsts.begin(), firsts.end(), kept[i].page) -
                                                firsts.begin() - 1);
        parts[r].push_back(std::move(kept[i]));  // kept is not read again
        part_marks[r].push_back(marks[i]);
      }
      std::string joined;
      for (std::size_t r = 0; r < runs.size(); ++r) {
        MarkdownContext part_context = context;
        part_context.layout_marks = &part_marks[r];
        std::string text = s.convert_to_markdown(std::move(parts[r]), options.markdown, extraction.rects,
                                                 extraction.lines, part_context);
        if (is_blank(text)) continue;
        while (!joined.empty() && joined.back() == '\n') joined.pop_back();
        if (!joined.empty()) joined += "\n\n";
        joined += text;
      }
      markdown = std::move(joined);
    }
  }

  // 11. Font counters.
  bool broken_counter = false;
  for (auto& [name, counters] : extraction.font_counters) {
    if (counters[2] != 0) broken_counter = true;
    if (counters[1] != 0 || counters[2] != 0) result.font_stats.push_back(FontStat{name, counters});
  }

  // 12. Broken encodings.
  bool broken = !flags.empty() || broken_counter || garbled.any;
  if (!broken && markdown) {
    TextStats stats;
    stats.add_text(*markdown);
    broken = markdown->find("\xEF\xBF\xBD") != std::string::npos || looks_like_dollar_garbage(*markdown) ||
             stats.looks_garbled();
  }

  // 13. Verdict revision.
  std::vector<std::uint32_t> ocr_pages;
  if (markdown && detection.pdf_type == PdfType::TextBased && text_looks_garbled(*markdown)) {
    if (logging) debug("TextBased PDF has garbage text — flagging all pages for OCR");
    ocr_pages = all_pages(page_count);
    markdown.reset();
    broken = true;
  } else if (markdown && detection.pdf_type == PdfType::Mixed && text_looks_garbled(*markdown)) {
    markdown.reset();
    result.pdf_type = PdfType::Scanned;
    result.confidence = 0.95f;
    ocr_pages = std::move(detection.pages_needing_ocr);
  } else {
    ocr_pages = std::move(detection.pages_needing_ocr);
  }

  // 14. More pages for OCR.
  if (!extraction.gid_pages.empty()) {
    if (logging) debug(fmt::format("pages with gid-encoded fonts (need OCR): {}", extraction.gid_pages));
    append_missing(ocr_pages, extraction.gid_pages);
  }
  if (garbled.any) {
    if (logging) {
      debug(fmt::format("pages with OCR reason {} (need OCR): {}", "suspected_garbled_text", garbled.pages));
    }
    append_missing(ocr_pages, garbled.pages);
  }

  // 15. Sparse text.
  if (result.pdf_type == PdfType::TextBased && page_count != 0 && ocr_pages.empty() && markdown) {
    const float r = static_cast<float>(markdown->size()) / static_cast<float>(page_count);
    if (markdown->size() <= 499 && r < 50.0f) {
      if (logging) {
        debug(fmt::format("sparse extraction: {:.0f} chars/page — recommending OCR for all {} pages", r,
                          page_count));
      }
      // A page whose own text was read (its page number, a running head)
      // holds nothing for OCR to recognise, however little reached the
      // Markdown.
      for (std::uint32_t p : all_pages(page_count)) {
        if (!pages_read.contains(p)) ocr_pages.push_back(p);
      }
    }
  }

  // 16. Every page glyph-id encoded.
  if (!extraction.gid_pages.empty() && extraction.gid_pages.size() >= page_count) {
    markdown.reset();
    if (logging)
      debug(fmt::format("all {} pages have gid-encoded fonts — suppressing markdown output", page_count));
  }

  // A limit, not OCR, is the reason for pages it left empty: they are left
  // out, and only a document left without text fails, naming the limit.
  {
    // The extractor keeps its own account of the document's operations and content.
    std::vector<LimitHit> hits = std::move(detection.limit_hits);
    std::erase_if(
        hits, [](const LimitHit& hit) { return hit.limit == kDocumentOperationsLimit || hit.document_wide; });
    for (LimitHit& hit : extraction.limit_hits) hits.push_back(std::move(hit));
    const bool no_text = options.mode != ProcessMode::Analyze && (!markdown || is_blank(*markdown));
    if (auto failure = limit_failure(hits, {}, no_text)) return std::unexpected(std::move(*failure));
    leave_out_over_limit(hits, filter, ocr_pages, result);
  }

  // 17. Result.
  merge_page_flags(detection.flags, std::move(flags));
  result.page_diagnoses = diagnoses_from(detection.flags);
  if (markdown) {
    for (std::uint32_t p : extraction.unreadable_pages) {
      if (std::find(ocr_pages.begin(), ocr_pages.end(), p) == ocr_pages.end())
        result.pages_with_unreadable_text.push_back(p);
    }
  }
  if (markdown) {
    for (std::uint32_t p : extraction.unknown_paint_pages) {
      if (passes(filter, p)) result.pages_with_unknown_paint.push_back(p);
    }
    for (std::uint32_t p : extraction.damaged_pages) {
      if (passes(filter, p)) result.pages_with_damaged_content.push_back(p);
    }
    for (std::uint32_t p : detection.pages_with_hidden_text) {
      if (!hidden_read && passes(filter, p) && !layers.contains(p))
        result.pages_with_hidden_text.push_back(p);
    }
  }
  result.pages_needing_ocr = std::move(ocr_pages);
  result.markdown = std::move(markdown);
  result.broken_font_encodings = broken;
  copy_info(result, detection);
  result.processing_time_ms = elapsed_ms(start);
  return result;
}

}  // namespace pagesift
