// Prints the extracted items of a PDF page (or of every page) so that the
// extraction can be read by eye: pdf-items FILE [PAGE]. With --detect first,
// it prints the type verdict and the detector's per-page evidence instead.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/log.h"
#include "extractor/extractor.h"
#include "fonts/fonts.h"
#include "object/document.h"

namespace {

// The names have at most five letters, which fits the five-character column of the item line; a
// longer one would push the later columns to the right.
const char* kind_name(pagesift::ItemKind k) {
  switch (k) {
    case pagesift::ItemKind::Text:
      return "text";
    case pagesift::ItemKind::Image:
      return "image";
    case pagesift::ItemKind::FormField:
      return "field";
    case pagesift::ItemKind::Link:
      return "link";
    default:
      return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool detect = argc > 1 && std::string_view(argv[1]) == "--detect";
  // Dropping the switch moves FILE to argv[1] and PAGE to argv[2], so the code below reads the
  // same positions in both modes. The switch is recognised only as the first argument.
  if (detect) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: pdf-items [--detect] FILE [PAGE]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pdf-items: cannot read %s\n", argv[1]);
    return 1;
  }
  // The bytes are shared with the loaded document, and this pointer keeps its own hold on them.
  // The span used for detection views the same memory, so the string must outlive it.
  auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>());
  pagesift::PageFilter filter;
  if (argc == 3) {
    std::uint32_t page = 0;
    const std::string_view arg(argv[2]);
    const auto r = std::from_chars(arg.data(), arg.data() + arg.size(), page);
    // All three tests are needed: "abc" and a number too large for 32 bits set an error code,
    // "12x" parses as 12 but stops before the end, and "0" parses fully although pages count from
    // 1.
    if (r.ec != std::errc() || r.ptr != arg.data() + arg.size() || page == 0) {
      std::fprintf(stderr, "pdf-items: PAGE must be a page number from 1\n");
      return 2;
    }
    filter = std::set<std::uint32_t>{page};
  }
  // Detection passes through this load too, so a file that cannot be loaded ends here with the
  // reader's message before a verdict is attempted.
  auto loaded = pagesift::object::Document::load(bytes, std::string_view(), true);
  if (!loaded.document) {
    std::fprintf(stderr, "pdf-items: %s\n", loaded.error.message.c_str());
    return 1;
  }
  if (detect) {
    // The sink has to be in place before process_pdf runs, because the evidence arrives as log
    // messages during that call. They therefore appear above the verdict line.
    ostrel::base::set_log_sink([](ostrel::base::LogLevel, std::string_view target, std::string_view message) {
      fmt::print("[{}] {}\n", target, message);
    });
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                             bytes->size());
    const auto r = pagesift::process_pdf(span);
    if (!r) {
      fmt::print("{}\n", pagesift::display(r.error()));
      return 1;
    }
    fmt::print("type={} confidence={:.2f} needing_ocr=[{}]\n", pagesift::pdf_type_name(r->pdf_type),
               r->confidence, fmt::join(r->pages_needing_ocr, ","));
    // The importer's second look, page by page, at the pages listed.
    std::vector<std::uint32_t> indices;
    // Reported pages count from 1 and the second call takes indices from 0, so page 3 is asked for
    // as 2; the output below adds the 1 back.
    for (const std::uint32_t page : r->pages_needing_ocr) indices.push_back(page - 1);
    if (indices.empty()) return 0;
    const auto second = pagesift::process_pdf_pages(span, std::move(indices));
    if (!second) return 1;
    for (const auto& page : second->pages) {
      fmt::print("page {} on its own: {}{}\n", page.page_index + 1, page.needs_ocr ? "needs OCR" : "text",
                 page.reason ? " (" + *page.reason + ")" : std::string{});
    }
    return 0;
  }
  const auto table = pagesift::fonts::build_font_table(*loaded.document);
  // The font table is passed as a raw pointer that `table` goes on owning, so `table` has to stay
  // alive through the call. The cast yields null when the table is of another type.
  const auto result = pagesift::extractor::extract_pages(
      *loaded.document, filter, pagesift::extractor::InterpretOptions{600}, nullptr, false,
      dynamic_cast<const pagesift::fonts::DocumentFonts*>(table.get()));
  if (!result) {
    std::fprintf(stderr, "pdf-items: %s\n", pagesift::display(result.error()).c_str());
    return 1;
  }
  const auto& ex = result->extraction;
  for (const auto& item : ex.items) {
    std::string flags;
    const auto flag = [&](bool on, const char* name) {
      // Commas go only between names, so a bold, italic item shows "bold,italic" and a plain one
      // leaves the column blank.
      if (on) flags += flags.empty() ? name : fmt::format(",{}", name);
    };
    flag(item.bold, "bold");
    flag(item.italic, "italic");
    flag(item.underline, "underline");
    flag(item.strikethrough, "strike");
    // The sign alone decides: above zero is superscript, below zero subscript, and zero sets
    // neither flag.
    flag(item.script_offset > 0, "sup");
    flag(item.script_offset < 0, "sub");
    flag(item.monospace == 1, "mono");
    flag(!item.advance_known, "estimated");
    std::string extra;
    // The test is for presence and not for value, so an mcid of 0 is still printed.
    if (item.mcid) extra += fmt::format(" mcid={}", *item.mcid);
    if (item.rotation != 0) extra += fmt::format(" rot={:.0f}", item.rotation);
    // Black is left out to keep ordinary text lines short. A fill of 255, 0, 0 prints as
    // fill=#ff0000, each part padded to two digits.
    if (item.fill_colour && *item.fill_colour != pagesift::Rgb{0, 0, 0}) {
      extra += fmt::format(" fill=#{:02x}{:02x}{:02x}", (*item.fill_colour)[0], (*item.fill_colour)[1],
                           (*item.fill_colour)[2]);
    }
    // The widths are minimums, so a long font name shifts the rest of its line and is not cut. The
    // text comes last because its length has no bound.
    fmt::print("p{} {:5} [{:7.1f} {:7.1f} {:6.1f} {:5.1f}] {:5.1f} {:20} {:12}{} | {}\n", item.page,
               kind_name(item.kind), item.x, item.y, item.width, item.height, item.font_size, item.font,
               flags, extra, item.text);
  }
  // Rectangles, and after them lines, follow the items of all the pages, so the page number at the
  // start of a row is what ties it to its page.
  for (const auto& r : ex.rects) {
    fmt::print("p{} rect  [{:7.1f} {:7.1f} {:7.1f} {:7.1f}]\n", r.page, r.x0, r.y0, r.x1, r.y1);
  }
  for (const auto& l : ex.lines) {
    fmt::print("p{} line  [{:7.1f} {:7.1f} {:7.1f} {:7.1f}]\n", l.page, l.x0, l.y0, l.x1, l.y1);
  }
  return 0;
}
