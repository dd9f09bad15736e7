/*
 * Builds import errors and turns them into text. Each factory wraps one import_error struct in an
 * ImportError, and two functions read it back: describe_error gives a plain sentence, debug_string
 * a structured form with quoted strings. A new kind must be added to both. The visitor in
 * describe_error does not compile without an overload for it, while the switch in debug_string
 * would leave the result empty.
 */
#include "importer/error.h"

#include <cstdio>

namespace folivex {

ImportError ImportError::unsupported(std::string detail) {
  return ImportError(import_error::Unsupported{std::move(detail)});
}

ImportError ImportError::needs_ocr(std::vector<std::uint32_t> pages, std::uint32_t page_count) {
  return ImportError(import_error::NeedsOcr{std::move(pages), page_count});
}

ImportError ImportError::malformed(std::string detail) {
  return ImportError(import_error::Malformed{std::nullopt, std::move(detail)});
}

ImportError ImportError::malformed(std::string part, std::string detail) {
  return ImportError(import_error::Malformed{std::move(part), std::move(detail)});
}

// Takes a part that may be absent, for callers that cannot choose between the two malformed
// overloads beforehand.
ImportError ImportError::malformed_at(std::optional<std::string> part, std::string detail) {
  return ImportError(import_error::Malformed{std::move(part), std::move(detail)});
}

ImportError ImportError::encrypted() { return ImportError(import_error::Encrypted{}); }

ImportError ImportError::resource_limit(std::string_view limit, std::string detail) {
  return ImportError(import_error::ResourceLimit{limit, std::move(detail)});
}

ImportError ImportError::missing_part(std::string part) {
  return ImportError(import_error::MissingPart{std::move(part)});
}

// The message is stored beside the code, so describe_error can print it without looking at the
// code.
ImportError ImportError::io(std::error_code code) {
  std::string message = code.message();
  return ImportError(import_error::Io{code, std::move(message)});
}

// The default error_code has value zero and tests false, which makes debug_string print the bare
// message instead of the "Os" form.
ImportError ImportError::io(std::string message) {
  return ImportError(import_error::Io{std::error_code{}, std::move(message)});
}

ImportError ImportError::empty(std::string detail) {
  return ImportError(import_error::Empty{std::move(detail)});
}

namespace {

// The verb follows the number of listed pages, not the page count: "page 3 of 10 needs OCR", but
// "pages 3-4 of 10 need OCR".
std::string needs_ocr_text(const import_error::NeedsOcr& e) {
  return describe_pages(e.pages, e.page_count) + (e.pages.size() == 1 ? " needs OCR" : " need OCR");
}

}  // namespace

// Folds consecutive pages into runs: 1, 2, 3, 7, 9, 10 of 12 gives "pages 1-3, 7, 9-10 of 12". The
// numbers are expected in ascending order without duplicates, since each is compared just with its
// neighbour.
std::string describe_pages(const std::vector<std::uint32_t>& pages, std::uint32_t page_count) {
  const std::size_t n = pages.size();
  const std::string total = std::to_string(page_count);
  // Comes before the "all" case, so a document of one page reads "page 1 of 1" and not "all 1
  // pages".
  if (n == 1) return "page " + std::to_string(pages[0]) + " of " + total;
  // Compares counts alone and does not look at the page numbers, so it relies on the list having
  // no duplicates.
  if (page_count <= n) return "all " + total + " pages";
  std::string runs;
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    // Compare in 64 bits so a run cannot wrap past the largest page number.
    while (j + 1 < n && std::uint64_t{pages[j + 1]} == std::uint64_t{pages[j]} + 1) ++j;
    if (!runs.empty()) runs += ", ";
    runs += std::to_string(pages[i]);
    // A run of one page has j equal to i and is printed without a dash.
    if (pages[j] > pages[i]) {
      runs += '-';
      runs += std::to_string(pages[j]);
    }
    i = j + 1;
  }
  return "pages " + runs + " of " + total;
}

namespace {

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  // Reading the bytes as unsigned keeps those from 0x80 up out of the control range below. As
  // signed values they would be negative and be escaped, which would break up UTF-8 text.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Keeps an absent text, None, distinct from a present but empty one, Some("").
void append_optional(std::string& out, const std::optional<std::string>& text) {
  if (!text) {
    out += "None";
    return;
  }
  out += "Some(";
  append_quoted(out, *text);
  out += ')';
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

std::string describe_error(const ImportError& error) {
  using namespace import_error;
  struct Visitor {
    std::string operator()(const Unsupported& e) const { return "unsupported input: " + e.detail; }
    std::string operator()(const NeedsOcr& e) const { return needs_ocr_text(e); }
    std::string operator()(const Malformed& e) const {
      // The part is named in parentheses when known, and the parentheses are dropped altogether
      // when it is not.
      if (e.part) return "malformed document (" + *e.part + "): " + e.detail;
      return "malformed document: " + e.detail;
    }
    std::string operator()(const Encrypted&) const { return "document is encrypted"; }
    std::string operator()(const ResourceLimit& e) const {
      return "resource limit exceeded (" + std::string(e.limit) + "): " + e.detail;
    }
    std::string operator()(const MissingPart& e) const { return "missing required part: " + e.part; }
    std::string operator()(const Io& e) const { return "io error: " + e.message; }
    std::string operator()(const Empty& e) const {
      return e.detail.empty() ? "document is empty" : "document is empty: " + e.detail;
    }
  };
  return std::visit(Visitor{}, error.variant());
}

// Each case dereferences get_if without a null check, so kind() has to agree with the alternative
// the error holds.
std::string debug_string(const ImportError& error) {
  using namespace import_error;
  std::string out;
  switch (error.kind()) {
    case ImportErrorKind::Unsupported: {
      out = "Unsupported(";
      append_quoted(out, error.get_if<Unsupported>()->detail);
      out += ')';
      break;
    }
    case ImportErrorKind::NeedsOcr: {
      const auto& e = *error.get_if<NeedsOcr>();
      out = "NeedsOcr { pages: [";
      // Lists every page on its own, without the runs of describe_pages: pages 3 and 4 of 9 give
      // "NeedsOcr { pages: [3, 4], page_count: 9 }".
      for (std::size_t i = 0; i < e.pages.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(e.pages[i]);
      }
      out += "], page_count: " + std::to_string(e.page_count) + " }";
      break;
    }
    case ImportErrorKind::Malformed: {
      const auto& e = *error.get_if<Malformed>();
      out = "Malformed { part: ";
      append_optional(out, e.part);
      out += ", detail: ";
      append_quoted(out, e.detail);
      out += " }";
      break;
    }
    case ImportErrorKind::Encrypted:
      out = "Encrypted";
      break;
    case ImportErrorKind::ResourceLimit: {
      const auto& e = *error.get_if<ResourceLimit>();
      out = "ResourceLimit { limit: ";
      append_quoted(out, e.limit);
      out += ", detail: ";
      append_quoted(out, e.detail);
      out += " }";
      break;
    }
    case ImportErrorKind::MissingPart: {
      out = "MissingPart { part: ";
      append_quoted(out, error.get_if<MissingPart>()->part);
      out += " }";
      break;
    }
    case ImportErrorKind::Io: {
      const auto& e = *error.get_if<Io>();
      out = "Io(";
      // An error_code tests true when its value is not zero, so the number is printed just for
      // errors that carry one.
      if (e.code) {
        out += "Os { code: " + std::to_string(e.code.value()) + ", message: ";
        append_quoted(out, e.message);
        out += " }";
      } else {
        append_quoted(out, e.message);
      }
      out += ')';
      break;
    }
    case ImportErrorKind::Empty: {
      out = "Empty(";
      append_quoted(out, error.get_if<Empty>()->detail);
      out += ')';
      break;
    }
  }
  return out;
}

}  // namespace folivex
