#pragma once
// A fixture document read the way the analyser reads it: loaded, its fonts
// through the font stage, every page extracted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "extractor/extractor.h"
#include "fonts/fonts.h"
#include "support/pdf_builder.h"

namespace pagesift::testing {

// `name` is relative to the fixture folder, e.g. "tables/lo_grid.pdf".
inline Extraction extract_fixture(const std::string& name) {
  auto loaded =
      object::Document::load(std::make_shared<const std::string>(fixture(name)), std::nullopt, true);
  EXPECT_TRUE(loaded.document.has_value()) << name;
  if (!loaded.document) return {};
  const auto fonts = fonts::build_font_table(*loaded.document);
  auto r = extractor::extract_pages(*loaded.document, std::nullopt, extractor::InterpretOptions{600}, nullptr,
                                    false, dynamic_cast<const fonts::DocumentFonts*>(fonts.get()));
  EXPECT_TRUE(r.has_value()) << name;
  return r ? std::move(r->extraction) : Extraction{};
}

}  // namespace pagesift::testing
