/*
 * Accepts bytes that carry a "%PDF-" marker near their start and otherwise names what they look
 * like instead. check_pdf_bytes asks find_pdf_header first and reaches the guesses about other
 * formats when that finds nothing. Those tests run in a fixed order and the first match gives the
 * error message, so the loose tests, such as the share of text bytes, stand last.
 */
#include <string_view>

#include "pagesift/analyser.h"
#include "xref_repair/repair.h"

namespace pagesift {
namespace {

// Folds A-Z of `text` but not `prefix`, so the prefix must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

bool text_like(unsigned char c) {
  return (c >= 0x21 && c <= 0x7E) || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

}  // namespace

std::optional<std::size_t> find_pdf_header(std::string_view bytes) {
  // A header may start at offset 1023 at the latest; the ten bytes from there on hold the marker,
  // a version and its line end.
  const std::size_t window = std::min<std::size_t>(bytes.size(), 1033);
  if (window < 5) return std::nullopt;
  const std::string_view w = bytes.substr(0, window);
  const std::size_t last = std::min<std::size_t>(1023, window - 5);
  std::optional<std::size_t> best;
  int best_grade = 3;
  for (std::size_t pos = 0; pos <= last; ++pos) {
    if (w.compare(pos, 5, "%PDF-") != 0) continue;
    const bool line_start = pos == 0 || w[pos - 1] == '\n' || w[pos - 1] == '\r';
    const std::size_t v = pos + 5;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(w[i]); };
    // A marker at a line start with a full version and a line end, or the end of the data, wins at
    // once: "%PDF-1.7\n" needs no further search.
    if (line_start && v + 2 < window && xref_repair::is_digit(at(v)) && at(v + 1) == '.' &&
        xref_repair::is_digit(at(v + 2)) && (v + 3 == window || at(v + 3) == '\n' || at(v + 3) == '\r')) {
      return pos;
    }
    // Weaker markers are graded, and the first of the better grade is kept: "%PDF-x" at 0 loses to
    // "%PDF-1.4 abc" at 20.
    const int grade = (v < window && xref_repair::is_digit(at(v))) ? 1 : 2;
    if (grade < best_grade) {
      best_grade = grade;
      best = pos;
    }
  }
  return best;
}

std::expected<void, PdfError> check_pdf_bytes(std::span<const std::uint8_t> data) {
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (find_pdf_header(bytes)) return {};
  if (bytes.empty()) return std::unexpected(PdfError::not_pdf("file is empty"));
  std::size_t start = 0;
  // The markup tests skip a byte order mark and white space; the image and ZIP signatures are
  // compared with the unskipped bytes.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  while (start < bytes.size() && xref_repair::is_white(static_cast<unsigned char>(bytes[start]))) ++start;
  const std::string_view text = bytes.substr(start);
  const auto html = [] { return std::unexpected(PdfError::not_pdf("file appears to be HTML")); };
  if (starts_with_nocase(text, "<!doctype html")) return html();
  if (starts_with_nocase(text, "<body") || starts_with_nocase(text, "<head") ||
      starts_with_nocase(text, "<html")) {
    return html();
  }
  bool magic = false;
  if (!text.empty() && text[0] == '<') {
    if (starts_with_nocase(text, "<?xml"))
      return std::unexpected(PdfError::not_pdf("file appears to be XML"));
    // Text opening with "<%" is not called XML and falls through to the last tests.
    if (text.starts_with("<%")) {
      magic = true;
    } else {
      return std::unexpected(PdfError::not_pdf("file appears to be XML"));
    }
  }
  // RTF opens with a brace too, but is no JSON.
  if (text.starts_with("{\\rtf")) return std::unexpected(PdfError::not_pdf("file appears to be RTF"));
  if (!magic && !text.empty() && (text[0] == '[' || text[0] == '{')) {
    return std::unexpected(PdfError::not_pdf("file appears to be JSON"));
  }
  if (bytes.starts_with("\x89PNG"))
    return std::unexpected(PdfError::not_pdf("file appears to be a PNG image"));
  if (bytes.starts_with("\xFF\xD8\xFF"))
    return std::unexpected(PdfError::not_pdf("file appears to be a JPEG image"));
  if (bytes.starts_with(std::string_view("PK\x03\x04", 4))) {
    return std::unexpected(
        PdfError::not_pdf("file appears to be a ZIP archive (possibly an Office document)"));
  }
  const std::size_t n = std::min<std::size_t>(bytes.size(), 512);
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += text_like(static_cast<unsigned char>(bytes[i])) ? 1 : 0;
  // More than three quarters must be text: of 512 bytes, 385 are enough and 384 are not.
  if (count > 3 * n / 4) return std::unexpected(PdfError::not_pdf("file appears to be plain text"));
  return std::unexpected(PdfError::not_pdf("file is not a PDF"));
}

}  // namespace pagesift
