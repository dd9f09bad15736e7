#pragma once
// Public entry of the PDF analyser: PDF bytes in, a verdict, page diagnoses
// and Markdown out. Nothing here throws; results are owned values.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace pagesift {

// Which pages the type detector examines (page numbers from 1).
struct DetectionScan {
  struct Full {};
  struct Exhaustive {};
  struct Sample {
    std::uint32_t count = 8;
  };
  struct Pages {
    std::vector<std::uint32_t> pages;
  };
  std::variant<Full, Exhaustive, Sample, Pages> value = Sample{8};
};

// The page numbers a scan covers in a document of `page_count` pages, in the
// order the detector visits them.
std::vector<std::uint32_t> scanned_pages(const DetectionScan& scan, std::uint32_t page_count);

enum class ProcessMode : std::uint8_t { DetectOnly = 0, Analyze = 1, Complete = 2 };

enum class PdfType : std::uint8_t { TextBased = 0, Scanned = 1, ImageBased = 2, Mixed = 3 };
std::string_view pdf_type_name(PdfType type);

// The switches of the Markdown writer; the front end only carries them.
struct MarkdownOptions {
  std::optional<float> body_font_size;
  std::array<bool, 14> switches = {false, true, true, true,  true, true,  true,
                                   true,  true, true, false, true, false, true};
};

struct PdfOptions {
  std::optional<std::string> password;
  DetectionScan detection_scan;
  std::uint32_t min_text_ops = 3;
  float text_page_ratio = 0.6f;
  MarkdownOptions markdown;
  std::optional<std::set<std::uint32_t>> page_filter;
  ProcessMode mode = ProcessMode::Complete;
};

struct PageDiagnosis {
  std::uint32_t page = 0;
  std::vector<std::string> flags;
  friend bool operator==(const PageDiagnosis&, const PageDiagnosis&) = default;
};

// Working form of the diagnoses: page number to its flags, in order added.
using PageFlags = std::map<std::uint32_t, std::vector<std::string>>;
void add_page_flag(PageFlags& flags, std::uint32_t page, std::string_view flag);
void merge_page_flags(PageFlags& target, PageFlags source);
std::vector<PageDiagnosis> diagnoses_from(const PageFlags& flags);

struct LayoutComplexity {
  std::vector<std::uint32_t> table_pages;
  std::vector<std::uint32_t> multi_column_pages;
  bool is_complex = false;
};

struct FontStat {
  std::string font_name;
  std::array<std::uint32_t, 3> counters{};
};

// A page left out of the Markdown because reading it passed a limit.
struct PageOverLimit {
  std::uint32_t page = 0;
  std::string_view limit;  // the limit's name (static text)
  friend bool operator==(const PageOverLimit&, const PageOverLimit&) = default;
};

// An object of the file read as null because its text passed a limit.
struct ObjectOverLimit {
  std::uint32_t object = 0;  // its number
  std::string_view limit;    // the limit's name (static text)
  friend bool operator==(const ObjectOverLimit&, const ObjectOverLimit&) = default;
};

struct PdfResult {
  std::vector<std::uint32_t> pages_needing_ocr;
  std::vector<PageOverLimit> pages_over_limit;  // ascending, one entry per page
  // Pages read without a form or an annotation appearance that a limit left
  // out (their own content is in the Markdown); ascending, one entry per page.
  std::vector<PageOverLimit> parts_over_limit;
  std::vector<ObjectOverLimit> objects_over_limit;  // in object order
  // Pages read without a part that does not decode (glyphs without a text
  // mapping, garbled runs): that part needs OCR; ascending.
  std::vector<std::uint32_t> pages_with_unreadable_text;
  // Pages whose light text was kept although what lies under it is unknown
  // (more paints than the record holds): it may stand on white; ascending.
  std::vector<std::uint32_t> pages_with_unknown_paint;
  // Pages whose content stream lost its way (a string literal running on
  // over operators): the damaged stretch was left out; ascending.
  std::vector<std::uint32_t> pages_with_damaged_content;
  // Pages read without hidden text that lies over their image (more live
  // text than hidden, so not taken for a recogniser's layer); ascending.
  std::vector<std::uint32_t> pages_with_hidden_text;
  std::vector<PageDiagnosis> page_diagnoses;
  LayoutComplexity layout;
  std::vector<FontStat> font_stats;
  std::optional<std::string> markdown;
  std::optional<std::string> title, author, subject, keywords, creator, producer, creation_date,
      modification_date;
  std::uint64_t processing_time_ms = 0;
  std::uint32_t page_count = 0;
  float confidence = 0;
  bool broken_font_encodings = false;
  PdfType pdf_type = PdfType::TextBased;
};

struct PageResult {
  std::uint32_t page_index = 0;  // as requested, from 0
  std::string markdown;
  std::optional<std::string> reason;
  bool needs_ocr = false;
  // With `needs_ocr`: the live text the page shows beside what needs OCR
  // (a stamp over its image), or empty.
  std::string live_text;
};

struct PagesResult {
  std::vector<PageResult> pages;
  std::vector<std::uint32_t> table_pages;
  std::vector<std::uint32_t> multi_column_pages;
  bool is_complex = false;
  std::vector<std::uint32_t> pages_needing_ocr;
  // Pages read from their live text alone: their hidden text layer did not
  // read as text and was left out (those pages still need OCR for the rest).
  std::vector<std::uint32_t> pages_with_unread_layer;
  // Pages read without hidden text that lies over their image (not their layer).
  std::vector<std::uint32_t> pages_with_hidden_text;
  // Pages a limit left without their text (not for OCR), and pages read
  // without a part a limit left out (a form nested too deep); ascending.
  std::vector<PageOverLimit> pages_over_limit;
  std::vector<PageOverLimit> parts_over_limit;
  std::vector<PageDiagnosis> page_diagnoses;
};

enum class PdfErrorKind : std::uint8_t { Io, Parse, Encrypted, InvalidStructure, NotPdf, ResourceLimit };

// The analyser's one error. `message` is the payload of Io, Parse and NotPdf,
// and the detail of ResourceLimit, whose `limit` names the limit (static text).
struct PdfError {
  PdfErrorKind kind = PdfErrorKind::Parse;
  std::string message;
  std::string_view limit;

  static PdfError io(std::string m) { return {PdfErrorKind::Io, std::move(m), {}}; }
  static PdfError parse(std::string m) { return {PdfErrorKind::Parse, std::move(m), {}}; }
  static PdfError encrypted() { return {PdfErrorKind::Encrypted, {}, {}}; }
  static PdfError invalid_structure() { return {PdfErrorKind::InvalidStructure, {}, {}}; }
  static PdfError not_pdf(std::string m) { return {PdfErrorKind::NotPdf, std::move(m), {}}; }
  static PdfError resource_limit(std::string_view limit, std::string detail) {
    return {PdfErrorKind::ResourceLimit, std::move(detail), limit};
  }
};

// "IO error: …", "PDF parsing error: …", "PDF is encrypted", "Invalid PDF
// structure", "Not a PDF: …", "PDF resource limit exceeded (…): …".
std::string display(const PdfError& error);

// Whether the bytes can be a PDF at all; names what they look like otherwise.
std::expected<void, PdfError> check_pdf_bytes(std::span<const std::uint8_t> bytes);

std::expected<PdfResult, PdfError> process_pdf(std::span<const std::uint8_t> bytes);
std::expected<PdfResult, PdfError> process_pdf_with_options(std::span<const std::uint8_t> bytes,
                                                            PdfOptions options);
// Page indices from 0; absent means every page in order.
std::expected<PagesResult, PdfError> process_pdf_pages(
    std::span<const std::uint8_t> bytes, std::optional<std::vector<std::uint32_t>> page_indices);

}  // namespace pagesift
