#pragma once
// Loading PDF bytes through the object reader, with repaired copies of
// damaged containers tried in a fixed order.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "object/document.h"
#include "pagesift/analyser.h"

namespace pagesift {

struct LoadedDocument {
  object::Document document;
  std::uint32_t page_count = 1;  // at least 1
};

// Offset of the "%PDF-" header within the first 1033 bytes, if any.
std::optional<std::size_t> find_pdf_header(std::string_view bytes);

// Loads a copy of `bytes`.
std::expected<LoadedDocument, PdfError> load_document(std::string_view bytes,
                                                      std::optional<std::string_view> password);
// Loads `bytes` in place: the caller keeps them alive while the document lives.
std::expected<LoadedDocument, PdfError> load_document(object::SharedBytes bytes,
                                                      std::optional<std::string_view> password);

namespace xref_repair {

std::expected<object::Document, object::ReaderError> load_once(object::SharedBytes bytes,
                                                               std::optional<std::string_view> password,
                                                               bool recover = false);

// Candidate builders: a repaired copy, or nothing when the pattern does not fit.
std::optional<std::string> complete_eof_marker(std::string_view bytes);
std::optional<std::string> append_startxref(std::string_view bytes);
std::optional<std::string> rebuild_xref_tables(std::string_view bytes);

void push_candidate(std::vector<std::string>& list, std::optional<std::string> candidate,
                    std::string_view input);

// Scanning helpers over raw bytes.
std::optional<std::size_t> find_dict_key(std::string_view dict, std::string_view key);
std::optional<std::size_t> extract_dictionary_end(std::string_view bytes, std::size_t start);
std::optional<std::size_t> skip_value(std::string_view bytes, std::size_t pos, int depth);
std::size_t skip_whitespace_and_comments(std::string_view bytes, std::size_t pos);

inline bool is_white(unsigned char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
inline bool is_delimiter(unsigned char c) {
  return is_white(c) || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '{' || c == '}';
}
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace xref_repair
}  // namespace pagesift
