/*
 * Gives the font tests a document to work on and a way to read its text back. make_doc builds a
 * document in memory from object bodies, while load_fixture opens a stored file and also builds
 * its font table. From there page_text joins a page's content streams, lets shown_strings pair
 * each string with the font resource in force, and decodes each pair with that page's tables.
 * shown_strings is a small scanner and not a full content parser: it tracks the last name, the
 * pending strings and the current font. comparable then folds the text for matching.
 */
#pragma once
// Reads the shown strings of a real PDF's pages and decodes them through the
// font stage, the way content extraction will.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "support/pdf_builder.h"

namespace pagesift::fonts::testing {

// A one-page document: objects 1 catalog, 2 pages, 3 page; the test's from 4.
struct Doc {
  std::optional<object::Document> document;
  // Dereferences the document unchecked, so a test must assert that it loaded before calling this.
  object::Object at(std::uint32_t n) const { return document->object({n, 0}); }
};

// The bodies in extra become objects 4, 5 and so on in order, so references written inside them
// must match their position; a body inserted in the middle shifts all later numbers. page_extra
// lands inside the page dictionary, for entries such as /Annots.
inline Doc make_doc(const std::vector<std::string>& extra, const std::string& page_extra = "") {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_extra + " >>"};
  bodies.insert(bodies.end(), extra.begin(), extra.end());
  Doc d;
  d.document = std::move(
      object::Document::load(std::make_shared<const std::string>(pagesift::testing::build_pdf(bodies)),
                             std::nullopt, false)
          .document);
  return d;
}

// The font is the resource name without its slash, and is empty before the first Tf. The bytes are
// character codes with the string escapes resolved, not yet text.
struct Shown {
  std::string font;
  std::string bytes;
};

// Strings of Tj, TJ, ' and " with the font of the last Tf, in stream order.
inline std::vector<Shown> shown_strings(std::string_view s) {
  std::vector<Shown> out;
  std::vector<std::string> strings;  // operands since the last operator
  std::string last_name, font;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '(') {
      std::string b;
      int depth = 1;
      ++i;
      while (i < s.size() && depth > 0) {
        char x = s[i++];
        if (x == '\\' && i < s.size()) {
          const char e = s[i++];
          if (e >= '0' && e <= '7') {
            int v = e - '0';
            // An octal escape has one to three digits: \101 gives 1, then 8, then 65, the code of
            // A.
            for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k)
              v = v * 8 + (s[i++] - '0');
            b.push_back(static_cast<char>(v));
          } else {
            const std::string_view from = "nrtbf", to = "\n\r\t\b\f";
            const auto at = from.find(e);
            // A backslash before a line end continues the string on the next line and adds no
            // byte.
            if (e == '\n' || e == '\r') continue;
            b.push_back(at != std::string_view::npos ? to[at] : e);
          }
          // Skips the parenthesis count below, so an escaped parenthesis does not change the
          // nesting depth.
          continue;
        }
        if (x == '(') ++depth;
        // Balanced inner parentheses belong to the string; only the one that brings the depth to 0
        // ends it, and it is not stored.
        if (x == ')' && --depth == 0) break;
        b.push_back(x);
      }
      strings.push_back(b);
    } else if (c == '<' && i + 1 < s.size() && s[i + 1] != '<') {
      std::string hex, b;
      ++i;
      while (i < s.size() && s[i] != '>') {
        if (std::isxdigit(static_cast<unsigned char>(s[i]))) hex.push_back(s[i]);
        ++i;
      }
      ++i;
      // A missing last digit counts as 0, so <414> gives the bytes 0x41 and 0x40.
      if (hex.size() % 2) hex.push_back('0');
      for (std::size_t k = 0; k < hex.size(); k += 2)
        b.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
      strings.push_back(b);
    } else if (c == '/') {
      std::size_t j = i + 1;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) &&
             std::string_view("/[]()<>").find(s[j]) == std::string_view::npos)
        ++j;
      // Held until an operator uses it: in "/F1 12 Tf" the size comes between the name and Tf.
      last_name = std::string(s.substr(i + 1, j - i - 1));
      i = j;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '*')) ++j;
      const std::string_view op = s.substr(i, j - i);
      if (op == "Tf") font = last_name;
      if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
        // A TJ array gives one entry per string; the spacing numbers between them are passed over.
        for (auto& b : strings) out.push_back({font, std::move(b)});
      }
      // Inline image data can hold bytes that look like strings or operators, so the scan jumps
      // past the next EI, or to the end if there is none.
      if (op == "BI") {
        const auto ei = s.find("EI", j);
        j = ei == std::string_view::npos ? s.size() : ei + 2;
      }
      // Operands belong to one operator only, so strings given to a non-showing operator must not
      // reach the next Tj.
      strings.clear();
      i = j;
    } else {
      ++i;
    }
  }
  return out;
}

struct LoadedPdf {
  std::optional<object::Document> document;
  std::unique_ptr<FontTable> table;
  // Valid only after a successful load, since table stays null without a document. The cast relies
  // on build_font_table returning a DocumentFonts.
  const DocumentFonts& fonts() const { return static_cast<const DocumentFonts&>(*table); }
};

inline LoadedPdf load_fixture(const std::string& name) {
  LoadedPdf pdf;
  auto result = object::Document::load(std::make_shared<const std::string>(pagesift::testing::fixture(name)),
                                       std::nullopt, true);
  pdf.document = std::move(result.document);
  if (pdf.document) pdf.table = build_font_table(*pdf.document);
  return pdf;
}

inline FontResources page_fonts(const object::Object& page) { return font_resources(page_resources(page)); }

inline std::string page_content(const object::Object& page) {
  const auto c = page.get("/Contents");
  std::string out;
  if (c.is_stream()) return c.decode(1 << 24).data.value_or("");
  // The newline keeps the last token of one stream from running into the first of the next. A
  // stream that does not decode adds no content.
  for (std::size_t i = 0; i < c.array_size(); ++i)
    out += c.array_item(i).decode(1 << 24).data.value_or("") + "\n";
  return out;
}

// The decoded text of a page's shown strings, joined without separators;
// page 0 joins all pages.
inline std::string page_text(const LoadedPdf& pdf, std::uint32_t page_number) {
  if (page_number == 0) {
    std::string all;
    for (std::uint32_t p = 1; p <= pdf.document->pages().size(); ++p) all += page_text(pdf, p);
    return all;
  }
  const auto page = pdf.document->page(page_number);
  const auto tables = build_page_font_tables(*pdf.document, page_fonts(page), pdf.fonts());
  std::string out;
  for (const auto& s : shown_strings(page_content(page))) {
    // A string without a decoding is dropped silently, so a failure shows up only as text missing
    // from the result.
    if (auto t = decode_shown_string(s.bytes, s.font, tables)) out += *t;
  }
  return out;
}

// Spaces dropped and the Latin ligature characters spelt out, for comparing
// with the text the fixture was written from.
inline std::string comparable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    static constexpr std::pair<std::string_view, std::string_view> kLig[] = {{"\xEF\xAC\x80", "ff"},
                                                                             {"\xEF\xAC\x81", "fi"},
                                                                             {"\xEF\xAC\x82", "fl"},
                                                                             {"\xEF\xAC\x83", "ffi"},
                                                                             {"\xEF\xAC\x84", "ffl"}};
    bool done = false;
    for (const auto& [lig, plain] : kLig) {
      if (text.substr(i).starts_with(lig)) {
        out += plain;
        // The loop adds the last step itself: a three-byte ligature moves i by 2 here and by 1
        // there.
        i += lig.size() - 1;
        done = true;
        break;
      }
    }
    if (!done) out += text[i];
  }
  return out;
}

}  // namespace pagesift::fonts::testing
