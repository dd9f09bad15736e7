// Programs decoded once per document must give the maps that decoding them
// afresh gives, for every producer's fonts.
#include <gtest/gtest.h>

#include "fonts/font_support.h"
#include "fonts/program_maps.h"

namespace pagesift::fonts {
namespace {

// Compares two maps by what they answer as well as by their stored counts, since equal counts
// alone could hide different texts.
void expect_same_map(const tounicode::ToUnicodeCMap& a, const tounicode::ToUnicodeCMap& b,
                     const std::string& what) {
  EXPECT_EQ(a.code_byte_length, b.code_byte_length) << what;
  EXPECT_EQ(a.identity_fallback, b.identity_fallback) << what;
  EXPECT_EQ(a.entry_count(), b.entry_count()) << what;
  std::uint32_t differing = 0;
  // The counter is wider than the 16-bit code on purpose: a 16-bit one would wrap from 0xFFFF to 0
  // and never end the loop. Differences are counted so that a bad map gives one failure, not
  // thousands.
  for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
    if (a.lookup(static_cast<std::uint16_t>(c)) != b.lookup(static_cast<std::uint16_t>(c))) ++differing;
  }
  EXPECT_EQ(differing, 0U) << what;
}

// The presence checks must be fatal because the lines after them dereference both optionals. A
// fatal failure leaves only this helper, and the calling test goes on.
void expect_same_maps(const tounicode::FontCodeMaps& a, const tounicode::FontCodeMaps& b,
                      const std::string& what) {
  expect_same_map(a.primary, b.primary, what + " primary");
  ASSERT_EQ(a.secondary.has_value(), b.secondary.has_value()) << what;
  if (a.secondary) expect_same_map(*a.secondary, *b.secondary, what + " secondary");
  ASSERT_EQ(a.tertiary.has_value(), b.tertiary.has_value()) << what;
  if (a.tertiary) expect_same_map(*a.tertiary, *b.tertiary, what + " tertiary");
}

TEST(SharedPrograms, CachedDecodingGivesTheFreshMaps) {
  for (const char* file : {"fonts/libreoffice_fonts.pdf", "fonts/reportlab_truetype.pdf",
                           "fonts/reportlab_truetype_no_tounicode.pdf", "fonts/reportlab_cjk.pdf",
                           "fonts/pdftex_cm.pdf", "fonts/pdftex_cm_tounicode.pdf"}) {
    SCOPED_TRACE(file);
    const auto pdf = testing::load_fixture(file);
    ASSERT_TRUE(pdf.document);
    FontProgramCaches caches;
    // The document pass first, as the analyser runs it, then the page pass.
    const auto fresh_document = collect_document_font_code_maps(*pdf.document);
    const auto cached_document = collect_document_font_code_maps(*pdf.document, &caches);
    // Equal sizes together with the contains check on every fresh key prove that both sides hold
    // the same keys.
    ASSERT_EQ(fresh_document.size(), cached_document.size());
    for (const auto& [key, maps] : fresh_document) {
      ASSERT_TRUE(cached_document.contains(key)) << key;
      expect_same_maps(maps, cached_document.at(key), "document key " + std::to_string(key));
    }
    // Kept apart from the caches that went through the document pass, so the comparisons below set
    // results from a warmed cache against ones that owe nothing to that pass or to the map
    // builders.
    FontProgramCaches fresh_caches;
    // Page numbers start at 1, hence the inclusive bound.
    for (std::uint32_t p = 1; p <= pdf.document->pages().size(); ++p) {
      const auto fonts = testing::page_fonts(pdf.document->page(p));
      const auto fresh = build_font_code_map(*pdf.document, fonts);
      const auto cached = build_font_code_map(*pdf.document, fonts, &caches);
      ASSERT_EQ(fresh.size(), cached.size());
      for (const auto& [name, maps] : fresh) {
        ASSERT_TRUE(cached.contains(name)) << name;
        expect_same_maps(maps, cached.at(name), name);
      }
      for (const auto& [name, font] : fonts) {
        EXPECT_EQ(blank_glyph_codes(*pdf.document, font, caches),
                  blank_glyph_codes(*pdf.document, font, fresh_caches))
            << name;
        EXPECT_EQ(load_font_info(*pdf.document, font, caches),
                  load_font_info(*pdf.document, font, fresh_caches))
            << name;
      }
    }
  }
}

// Asks for the tables of page 1 twice through the same document-wide font store and expects the
// very same objects back, not just equal ones.
TEST(SharedPrograms, PagesShareTheTablesOfOneFont) {
  const auto pdf = testing::load_fixture("fonts/libreoffice_fonts.pdf");
  ASSERT_TRUE(pdf.document);
  const auto fonts = testing::page_fonts(pdf.document->page(1));
  ASSERT_FALSE(fonts.empty());
  const auto first = build_page_font_tables(*pdf.document, fonts, pdf.fonts());
  const auto again = build_page_font_tables(*pdf.document, fonts, pdf.fonts());
  // Without an entry here the width loop would pass without comparing anything.
  ASSERT_FALSE(first.widths.empty());
  // Addresses are compared, not contents. The first result is still alive while the second is
  // built, so equal addresses cannot come from freed memory being used again.
  for (const auto& [name, widths] : first.widths)
    EXPECT_EQ(widths.get(), again.widths.at(name).get()) << name;
  for (const auto& [name, maps] : first.page_code_maps)
    EXPECT_EQ(maps.get(), again.page_code_maps.at(name).get());
}

}  // namespace
}  // namespace pagesift::fonts
