/*
 * Turns a scan request into page numbers, gathers flags per page and turns failures into messages.
 * Flags enter through one function that drops repeats, merging goes through it too, and the result
 * is copied out as a list of diagnoses. A reader's error is first tested for encryption and then
 * sorted by kind into the analyser's own error, whose kind picks the displayed text.
 */
#include <fmt/format.h>
#include <algorithm>

#include "lib/reader_error.h"
#include "pagesift/analyser.h"

namespace pagesift {

std::vector<std::uint32_t> scanned_pages(const DetectionScan& scan, std::uint32_t page_count) {
  std::vector<std::uint32_t> out;
  const auto all = [&] {
    out.reserve(page_count);
    // With the largest 32-bit page count the increment wraps to 0, which still passes the first
    // test; the second one ends the loop.
    for (std::uint32_t p = 1; p <= page_count && p != 0; ++p) out.push_back(p);
  };
  if (std::holds_alternative<DetectionScan::Full>(scan.value) ||
      std::holds_alternative<DetectionScan::Exhaustive>(scan.value)) {
    all();
  } else if (const auto* sample = std::get_if<DetectionScan::Sample>(&scan.value)) {
    const std::uint32_t n = sample->count;
    const std::uint32_t s = std::min(n, page_count);
    if (s == 0) return out;
    if (n >= page_count) {
      all();
      return out;
    }
    out.push_back(1);
    // One page sampled is the first page; the spread below needs two or more
    // (s - 1 is its divisor).
    if (s == 1) return out;
    out.push_back(page_count);
    // Here 2 <= s < page_count, so the subtraction cannot wrap and the step is at least 1. For 10
    // pages and a count of 4 the step is 8 / 3 = 2, giving 1, 10, 3, 5: the last page stands
    // second, so the result is not ascending.
    const std::uint32_t step = (page_count - 2) / (s - 1);
    for (std::uint32_t i = 1; i + 2 <= s; ++i) {
      const std::uint64_t p = static_cast<std::uint64_t>(i) * step + 1;
      if (p < 2 || p > page_count - 1) continue;
      const auto page = static_cast<std::uint32_t>(p);
      if (std::find(out.begin(), out.end(), page) == out.end()) out.push_back(page);
    }
  } else if (const auto* pages = std::get_if<DetectionScan::Pages>(&scan.value)) {
    // Requested pages keep their order and their duplicates; numbers outside 1 to page_count are
    // dropped silently.
    for (std::uint32_t p : pages->pages) {
      if (p >= 1 && p <= page_count) out.push_back(p);
    }
  }
  return out;
}

std::string_view pdf_type_name(PdfType type) {
  switch (type) {
    case PdfType::TextBased:
      return "TextBased";
    case PdfType::Scanned:
      return "Scanned";
    case PdfType::ImageBased:
      return "ImageBased";
    case PdfType::Mixed:
      return "Mixed";
  }
  return "TextBased";
}

void add_page_flag(PageFlags& flags, std::uint32_t page, std::string_view flag) {
  auto& list = flags[page];
  // The lookup above has already created the page's entry; flags stay in order of first arrival.
  if (std::find(list.begin(), list.end(), flag) == list.end()) list.emplace_back(flag);
}

void merge_page_flags(PageFlags& target, PageFlags source) {
  for (auto& [page, list] : source) {
    for (auto& flag : list) add_page_flag(target, page, flag);
  }
}

std::vector<PageDiagnosis> diagnoses_from(const PageFlags& flags) {
  std::vector<PageDiagnosis> out;
  out.reserve(flags.size());
  for (const auto& [page, list] : flags) out.push_back(PageDiagnosis{page, list});
  return out;
}

std::string display(const PdfError& error) {
  switch (error.kind) {
    case PdfErrorKind::Io:
      return fmt::format("IO error: {}", error.message);
    case PdfErrorKind::Parse:
      return fmt::format("PDF parsing error: {}", error.message);
    case PdfErrorKind::Encrypted:
      return "PDF is encrypted";
    case PdfErrorKind::InvalidStructure:
      return "Invalid PDF structure";
    case PdfErrorKind::NotPdf:
      return fmt::format("Not a PDF: {}", error.message);
    case PdfErrorKind::ResourceLimit:
      return fmt::format("PDF resource limit exceeded ({}): {}", error.limit, error.message);
  }
  return "PDF parsing error";
}

bool is_encryption_error(const object::ReaderError& error) {
  using K = object::ReaderErrorKind;
  switch (error.kind) {
    case K::AlreadyEncrypted:
    case K::Decryption:
    case K::WrongPassword:
    case K::UnsupportedSecurity:
      return true;
    case K::Unimplemented:
      // This kind also covers failures unrelated to encryption, so the message decides, by a
      // case-sensitive search.
      return error.message.find("encrypted") != std::string::npos;
    default:
      return false;
  }
}

PdfError pdf_error_from_reader(object::ReaderError error) {
  using K = object::ReaderErrorKind;
  // Must precede the switch, whose default would report these kinds as parse errors.
  if (is_encryption_error(error)) return PdfError::encrypted();
  switch (error.kind) {
    case K::Syntax:
      if (error.message.find("invalid file header") != std::string::npos) {
        return PdfError::not_pdf("invalid PDF file header");
      }
      // Other syntax errors leave the switch and keep their message as parse errors.
      break;
    case K::Structure:
      return PdfError::invalid_structure();
    case K::Io:
      return PdfError::io(std::move(error.message));
    default:
      break;
  }
  return PdfError::parse(std::move(error.message));
}

}  // namespace pagesift
